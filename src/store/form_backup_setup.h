#pragma once

#include "store/backup.h"

#include "i18n/translator.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;
class QPushButton;
class QLabel;

// "Backup Settings": backup folder, name suffix and the number of earlier copies kept.
class TfmBackupSetup : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmBackupSetup(QWidget *parent = nullptr);
    ~TfmBackupSetup() override;

    // Shows the dialog filled from `settings`; on "Save" writes the values back and returns true.
    static bool GetSettings(TBackupSettings &settings, QWidget *parent = nullptr);

    void setSettings(const TBackupSettings &settings);
    // The values as entered; an empty history count reads as 1.
    TBackupSettings settings() const;

    // Applies one text of this window's section.
    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QLineEdit *edLocation = nullptr;
    QLineEdit *edSuffix = nullptr;
    QSpinBox *edHistories = nullptr;
    QPushButton *btBrowse = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void btBrowseClick();

    QLabel *laLocation = nullptr;
    QLabel *laSuffix = nullptr;
    QLabel *laHistories = nullptr;
};
