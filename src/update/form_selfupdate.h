#pragma once

#include "i18n/translator.h"
#include "update/self_updater.h"

#include <QDialog>
#include <QLabel>

#include <functional>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// A link label: underlined, hand cursor, bold while the mouse is over it; a click opens its
// address, or its text when no address is set, in the web browser.
class TUpdateLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TUpdateLinkLabel(QWidget *parent = nullptr);
    QString Address;
    // Opens the address (or the text) in the web browser.
    void open();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setBold(bool bold);
};

using TUpdateProceedProc = std::function<bool(const TUpdateFailureProc &, const TUpdateCancelProc &,
                                              const TUpdateProgressProc &)>;

// "Auto Update": offers a newer version and downloads it with progress; "Later" stops a
// running download.
class TfmSelfUpdate : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    enum Result
    {
        ResultStarted = 1,
        ResultLater = 2,
        ResultFailed = 3,
    };

    explicit TfmSelfUpdate(QWidget *parent = nullptr);
    ~TfmSelfUpdate() override;

    // Fills the dialog, shows it modally and returns its result.
    static int ShowUpdate(const QString &version, const QString &description,
                          const QString &linkText, const QString &linkAddress,
                          const TUpdateProceedProc &proceed, TSelfUpdater *updater,
                          bool packageManaged = false, QWidget *parent = nullptr);

    void setOffer(const QString &version, const QString &description, const QString &linkText,
                  const QString &linkAddress);
    TUpdateProceedProc ProceedProc;
    // The program belongs to the package manager: "Update Now" opens the product page.
    bool PackageManaged = false;

    // The callbacks handed to the proceed action.
    void Failure();
    bool CheckForCancel();
    void ProgressStatus(int position);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;
    // The two messages of this section as the current language has them.
    static QString UpToDateText();
    static QString NotAvailableText();

    QLabel *laVersion = nullptr;
    QLabel *laDescription = nullptr;
    QPlainTextEdit *meDescription = nullptr;
    TUpdateLinkLabel *www = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *btUpdate = nullptr;
    QPushButton *btLater = nullptr;

public slots:
    void reject() override;

private:
    void btUpdateClick();
    void btLaterClick();

    QString FVersionFormat;
    QString FVersion;
    int FResult = 0;
    bool FBusy = false;
};
