#pragma once

#include "i18n/translator.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TBudgetFile;
class TBudgetFileStore;
class TDatabase;

// Runs the add/edit dialog for `entry` and then the chosen action (create the file, use the
// existing one, restore it from a copy). True when the entry now names a usable file.
bool AskForDatabase(TDatabase &db, TBudgetFileStore &files, TBudgetFile &entry, int kind,
                    QWidget *parent = nullptr);

// "Database File Manager": the known budget files, which one is the default, and which one to
// open.
class TfmBudgetFileManager : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    TfmBudgetFileManager(TDatabase &db, TBudgetFileStore &files, TBudgetFile *current,
                         QWidget *parent = nullptr);
    ~TfmBudgetFileManager() override;

    // The entry chosen with "Open selected", or nullptr when the dialog was closed otherwise.
    static TBudgetFile *GetBudgetFile(TDatabase &db, TBudgetFileStore &files, TBudgetFile *current,
                                      QWidget *parent = nullptr);

    TBudgetFile *SelectedEntry() const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QTableWidget *lvFiles = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btRemove = nullptr;
    QPushButton *btEdit = nullptr;
    QPushButton *btOpen = nullptr;
    QCheckBox *ckDefault = nullptr;

private:
    void FillList(const TBudgetFile *select);
    void UpdateDefaultCheckBox();
    void ckDefaultClick(bool checked);
    void btAddClick();
    void btRemoveClick();
    void btEditClick();
    void btOpenClick();

    TDatabase &m_db;
    TBudgetFileStore &m_files;
    QLabel *laFiles = nullptr;
    QHash<int, QString> m_texts;
    bool m_updating = false;
};
