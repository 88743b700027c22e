#pragma once

#include "i18n/translator.h"
#include "update/update_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// "Check for updates": asks before a check and edits the two update settings.
class TfmUpdateCheck : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Result
    {
        ResultCheck = 1,
        ResultClose = 7,
    };

    explicit TfmUpdateCheck(QWidget *parent = nullptr);
    ~TfmUpdateCheck() override;

    // Shows the dialog with `settings`; "Check" and "Close" store the boxes back into it,
    // closing the window otherwise keeps it. True when "Check" was pressed.
    static bool CheckForUpdate(TUpdateSettings &settings, QWidget *parent = nullptr);

    void setSettings(const TUpdateSettings &settings);
    TUpdateSettings settings() const;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QLabel *laMessage = nullptr;
    QCheckBox *ckDoChecks = nullptr;
    QCheckBox *ckDoQuietly = nullptr;
    QPushButton *btCheck = nullptr;
    QPushButton *btClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
