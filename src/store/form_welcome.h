#pragma once

#include "i18n/translator.h"

#include <QDialog>

class TBudgetFileList;
class TBudgetFile;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Adds a budget file to the list or edits an entry: alias, location and what to do with the
// file (create it, use an existing one, or restore it from a backup copy).
class TfmWelcome : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Kind
    {
        wkAdd = 2,
        wkEdit = 3
    };
    enum Action
    {
        waCancel = 0,
        waCreate = 1,
        waUseExisting = 2,
        waRestore = 3
    };

    TfmWelcome(const TBudgetFileList &files, TBudgetFile &entry, Kind kind,
               const QString &dataFolder, QWidget *parent = nullptr);
    ~TfmWelcome() override;

    // Runs the dialog. Returns the chosen action, or waCancel; on success the entry holds the
    // trimmed path and alias and `backupPath` the copy to restore from.
    static int doWelcome(const TBudgetFileList &files, TBudgetFile &entry, QString &backupPath,
                         Kind kind, const QString &dataFolder, QWidget *parent = nullptr);

    int action() const { return m_action; }
    QString backupPath() const;
    void setAction(Action action);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QLineEdit *edAlias = nullptr;
    QLineEdit *edLocation = nullptr;
    QLineEdit *edBackup = nullptr;
    QPushButton *btBrowseLocation = nullptr;
    QPushButton *btBrowseBackup = nullptr;
    QRadioButton *rbCreate = nullptr;
    QRadioButton *rbExisting = nullptr;
    QRadioButton *rbRestore = nullptr;
    QPushButton *btProceed = nullptr;
    QPushButton *btExit = nullptr;

private:
    void btProceedClick();
    void btBrowseLocationClick();
    void btBrowseBackupClick();
    QString message(int id) const;

    const TBudgetFileList &m_files;
    TBudgetFile &m_entry;
    Kind m_kind;
    int m_action = waCreate;
    QLabel *laAlias = nullptr;
    QLabel *laLocation = nullptr;
    QLabel *laBackup = nullptr;
    QHash<int, QString> m_texts;
};
