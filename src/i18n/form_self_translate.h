#pragma once

#include "i18n/translator.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Lets the user start a translation from an existing one or edit one: the texts of the base
// language beside the editable translation, saved as a user language file in the data folder.
class TfmSelfTranslate : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmSelfTranslate(QWidget *parent = nullptr);
    ~TfmSelfTranslate() override;

    // Shows the dialog for the current language; `selected` is `language`, or the language
    // saved when the dialog ends with OK.
    static bool ShowSelfTranslate(const QString &language, QString &selected,
                                  QWidget *parent = nullptr);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfTranslate"); }

    // The code of the language that "Save" writes: the new one, or the existing one edited.
    QString SelectedLanguage() const;
    // Chooses the mode; only shows or hides the base language list.
    void SetCreateNew(bool createNew);
    // Selects a language by code in the list of new languages / of existing translations.
    bool SelectNewLanguage(const QString &code);
    bool SelectExistingLanguage(const QString &code);
    // Fills the grid from the target language's file, else from the base language's.
    void btLoadClick();
    // Writes the grid to the data folder (asking for another place while that fails), then
    // offers to mail the file. True when a file was written.
    bool btSaveClick();
    // The file the last save wrote.
    QString SavedFileName() const { return FSavedFileName; }
    // The lines the grid would save.
    QStringList GridLines() const;
    bool Dirty() const { return FDirty; }

    // Where a saved file can be mailed to; the user's mail program opens with it.
    QString MailAddress;

    QRadioButton *rbCreateNewTranslation = nullptr;
    QRadioButton *rbEditExistingTranslation = nullptr;
    QComboBox *cbLanguageLocale = nullptr;
    QComboBox *cbExistingLanguageLocale = nullptr;
    QLabel *laBasedOn = nullptr;
    QLabel *laStep3 = nullptr;
    QPushButton *btLoad = nullptr;
    QPushButton *btSave = nullptr;
    QTableWidget *listTranslation = nullptr;

private:
    void fillLanguageLists();
    void listChanged();
    bool writeFile(const QString &fileName);
    void offerToSend(const QString &fileName);

    bool FDirty = false;
    bool FLoading = false;
    QString FSavedFileName;
    QString FTextSaveAs = QStringLiteral("Save the language file");
    QString FTextCannotSave =
        QStringLiteral("Could not save the language file. Please select another location");
    QString FTextAskSend = QStringLiteral("Would you like to send the language file to us to be "
                                          "included on the official release?");
};
