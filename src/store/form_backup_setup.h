#pragma once

#include "store/backup.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;
class QPushButton;
class QLabel;

// "Backup Settings": backup folder, name suffix and the number of earlier copies kept.
class TfmBackupSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmBackupSetup(QWidget *parent = nullptr);

    // Shows the dialog filled from `settings`; on "Save" writes the values back and returns true.
    static bool GetSettings(TBackupSettings &settings, QWidget *parent = nullptr);

    void setSettings(const TBackupSettings &settings);
    // The values as entered; an empty history count reads as 1.
    TBackupSettings settings() const;

    // Applies one text of this window's section.
    void Translate(int id, const QString &value);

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
