/*
 * Builds the Auto Update dialog and its link label and keeps their texts in the current language
 * through the translator. ShowUpdate fills the dialog and runs it modally; "Update Now" calls the
 * proceed action, which calls Failure, CheckForCancel and ProgressStatus back while it works, and
 * the dialog's result tells the caller whether the download started, was put off or failed.
 * Because those callbacks pump events, "Later" or Escape can be pressed during the download and
 * then only set a flag the next cancel check reads. The two standalone messages come from a
 * windowless translatable object.
 */
#include "update/form_selfupdate.h"

#include "shell/utils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Ids of this section's texts in the translation file; each is paired with an English default
// where it is used.
enum TextId : int
{
    idCaption = 31001,
    idNewVersion = 31002,
    idDetails = 31003,
    idUpdateNow = 31004,
    idLater = 31005,
    idUpToDate = 31006,
    idNotAvailable = 31007,
};

// The section's messages, read through the translator without a window.
class TSelfUpdateTexts : public ITranslatable
{
public:
    // Registering with the translator fills m_texts with the section's entries; an id the language
    // lacks yields the English text passed to text.
    TSelfUpdateTexts() { Translator().Translate(this); }
    ~TSelfUpdateTexts() override { Translator().RemoveForm(this); }
    void Translate(quint16 id, const QString &value) override { m_texts.insert(id, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfUpdate"); }
    QString text(quint16 id, const QString &english) const { return m_texts.value(id, english); }

private:
    QHash<quint16, QString> m_texts;
};
} // namespace

TUpdateLinkLabel::TUpdateLinkLabel(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTextFormat(Qt::PlainText); // the address comes from the settings file
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    setPalette(p);
}

void TUpdateLinkLabel::setBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void TUpdateLinkLabel::enterEvent(QEnterEvent *event)
{
    setBold(true);
    QLabel::enterEvent(event);
}

void TUpdateLinkLabel::leaveEvent(QEvent *event)
{
    setBold(false);
    QLabel::leaveEvent(event);
}

void TUpdateLinkLabel::open()
{
    // With no address set, the label's text is opened, so that text then has to be the address
    // itself.
    OpenUrl(Address.isEmpty() ? text() : Address);
}

void TUpdateLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Opens only when the left button is released inside the label, so pressing on it and dragging
    // out does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void TUpdateLinkLabel::keyPressEvent(QKeyEvent *event)
{
    // The label takes focus by Tab only; these keys open the link and are not passed on, so Enter
    // here does not also press the default button.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        open();
        return;
    }
    QLabel::keyPressEvent(event);
}

TfmSelfUpdate::TfmSelfUpdate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelfUpdate"));
    laVersion = new QLabel(this);
    laVersion->setTextFormat(Qt::PlainText);
    QFont big = laVersion->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    laVersion->setFont(big);
    laDescription = new QLabel(this);
    meDescription = new QPlainTextEdit(this);
    meDescription->setReadOnly(true);
    laDescription->setBuddy(meDescription);
    www = new TUpdateLinkLabel(this);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setVisible(false);
    btUpdate = new QPushButton(this);
    btUpdate->setDefault(true);
    btUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    btLater = new QPushButton(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(www);
    buttons->addStretch();
    buttons->addWidget(btUpdate);
    buttons->addWidget(btLater);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laVersion);
    layout->addWidget(laDescription);
    layout->addWidget(meDescription, 1);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    resize(388, 291);

    // Each English default goes through Translate first, so every widget has text even when the
    // language has no entry; the translator call then overwrites what it has.
    Translate(idCaption, QStringLiteral("Auto Update"));
    Translate(idNewVersion, QStringLiteral("New version %s is available!"));
    Translate(idDetails, QStringLiteral("Additional details:"));
    Translate(idUpdateNow, QStringLiteral("Update Now"));
    Translate(idLater, QStringLiteral("Later"));
    Translator().Translate(this);

    connect(btUpdate, &QPushButton::clicked, this, &TfmSelfUpdate::btUpdateClick);
    connect(btLater, &QPushButton::clicked, this, &TfmSelfUpdate::btLaterClick);
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    Translator().RemoveForm(this);
}

QString TfmSelfUpdate::GetTranslateSectionName() const
{
    return QStringLiteral("TfmSelfUpdate");
}

void TfmSelfUpdate::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idNewVersion:
        FVersionFormat = value;
        // Every "%s" in the format becomes the version; setOffer repeats the same replace when the
        // version arrives after the format.
        laVersion->setText(QString(FVersionFormat).replace(QLatin1String("%s"), FVersion));
        break;
    case idDetails:
        laDescription->setText(value);
        break;
    case idUpdateNow:
        btUpdate->setText(value);
        break;
    case idLater:
        btLater->setText(value);
        break;
    default:
        break;
    }
}

QString TfmSelfUpdate::UpToDateText()
{
    return TSelfUpdateTexts().text(idUpToDate, QStringLiteral("The application is up to date"));
}

QString TfmSelfUpdate::NotAvailableText()
{
    return TSelfUpdateTexts().text(idNotAvailable,
                                   QStringLiteral("Updates are not available at this moment"));
}

void TfmSelfUpdate::setOffer(const QString &version, const QString &description,
                             const QString &linkText, const QString &linkAddress)
{
    FVersion = version;
    www->setText(linkText);
    www->Address = linkAddress;
    laVersion->setText(QString(FVersionFormat).replace(QLatin1String("%s"), FVersion));
    meDescription->setPlainText(description);
}

void TfmSelfUpdate::btUpdateClick()
{
    if (PackageManaged) {
        // The package manager updates this copy; the product page tells how.
        www->open();
        // Closing as Later tells the caller that no download was started.
        done(ResultLater);
        return;
    }
    btUpdate->setEnabled(false);
    // FResult is reset and FBusy raised before the proceed action runs, so a Later press during it
    // only records ResultLater instead of closing the dialog under the running download.
    FResult = 0;
    FBusy = true;
    const bool started =
        ProceedProc && ProceedProc([this] { Failure(); }, [this] { return CheckForCancel(); },
                                   [this](int position) { ProgressStatus(position); });
    FBusy = false;
    // Without a proceed action, started is false; a false return counts as Later only when a
    // cancel was recorded, and as Failed in every other case.
    if (started)
        done(ResultStarted);
    else
        done(FResult == ResultLater ? ResultLater : ResultFailed);
}

void TfmSelfUpdate::btLaterClick()
{
    if (FBusy)
        FResult = ResultLater; // the download stops at its next step
    else
        done(ResultLater);
}

// Escape and the window's close box take the same path as Later, so during a download they too
// only raise the flag.
void TfmSelfUpdate::reject()
{
    btLaterClick();
}

void TfmSelfUpdate::Failure()
{
    FResult = ResultFailed;
}

bool TfmSelfUpdate::CheckForCancel()
{
    // Pumps events so a click on Later can reach btLaterClick before the flag is read.
    QApplication::processEvents();
    return FResult == ResultLater;
}

void TfmSelfUpdate::ProgressStatus(int position)
{
    if (progressBar->isHidden())
        progressBar->setVisible(true);
    // The value is set only when it changes, but events are pumped on every call so the bar
    // repaints and the buttons stay live.
    if (progressBar->value() != position)
        progressBar->setValue(position);
    QApplication::processEvents();
}

int TfmSelfUpdate::ShowUpdate(const QString &version, const QString &description,
                              const QString &linkText, const QString &linkAddress,
                              const TUpdateProceedProc &proceed, TSelfUpdater *updater,
                              bool packageManaged, QWidget *parent)
{
    Q_UNUSED(updater);
    TfmSelfUpdate dialog(parent);
    dialog.setOffer(version, description, linkText, linkAddress);
    dialog.ProceedProc = proceed;
    dialog.PackageManaged = packageManaged;
    return dialog.exec();
}
