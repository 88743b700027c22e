#pragma once

#include "i18n/translator.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class Tdm;

// The patterns learned from the user's category choices during imports: a line whose notes
// contain a pattern is filed under its category. The user can refile, delete or add them.
class TfmImportRules : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmImportRules(Tdm &dm, QWidget *parent = nullptr);
    ~TfmImportRules() override;

    static void ShowRules(Tdm &dm, QWidget *parent = nullptr);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmImportRules"); }

    // Fills the list from the budget file.
    void Reload();
    // Files the pattern of the row under another category.
    void SetCategory(int row, int catid);
    void DeleteRow(int row);
    // A new pattern; false (and a message) when the text is empty or already a pattern.
    bool AddPattern(const QString &text, int catid);

    QTableWidget *grRules = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btClose = nullptr;

private:
    void fillCategoryBox(int row, int catid);

    Tdm &m_dm;
    QString m_textPatternTitle = QStringLiteral("New pattern");
    QString m_textPatternPrompt =
        QStringLiteral("Lines whose notes contain this text are filed under the category:");
    QString m_textExists = QStringLiteral("There is already a pattern with this text.");
};
