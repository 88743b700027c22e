/*
 * An About dialog with an info tab (a drawn program icon, the product name, the version and two
 * links) and a thanks tab of credits with links. TLinkLabel shows a bold blue, clickable and
 * focusable label that opens its target through the replaceable Open pointer. Every caption goes
 * through Translate by a numeric id: the constructor sets English defaults first, then
 * Translator().Translate(this) may replace them, and the destructor removes the dialog again with
 * RemoveForm. ShowAbout shows the dialog modally.
 */
#include "ui/form_about.h"

#include "shell/utils.h"
#include "ui/entry_messages.h"
#include "ui/help_links.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Ids that Translate maps to captions; any other id is ignored.
enum TextId : quint16
{
    idCaption = 10001,
    idOK = 10002,
    idInfo = 10003,
    idThanks = 10004,
    idVersion = 10005,
    idIconCredit = 10010,
    idToolbarCredit = 10011,
    idDrawnBy = 10012,
};

void openInBrowser(const QString &url)
{
    OpenUrl(url);
}

} // namespace

// Every link label opens its target through this pointer, which starts as the browser opener and
// can be reassigned.
void (*TLinkLabel::Open)(const QString &url) = openInBrowser;

TLinkLabel::TLinkLabel(const QString &text, const QString &hint, QWidget *parent)
    : QLabel(text, parent)
{
    // The hint is both the tool tip and the link's target.
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    setPalette(p);
}

QString TLinkLabel::Target() const
{
    // Example: laMaker gets an empty hint, so it opens its own text.
    return toolTip().isEmpty() ? text() : toolTip();
}

void TLinkLabel::setUnderlined(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    // Underlined only while the pointer is over the label.
    setUnderlined(true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    setUnderlined(false);
    QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after dragging away, opens nothing.
    if (rect().contains(event->position().toPoint()))
        Open(Target());
}

void TLinkLabel::keyPressEvent(QKeyEvent *event)
{
    // The strong focus lets the keyboard open a link with Return, Enter or Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Open(Target());
        return;
    }
    QLabel::keyPressEvent(event);
}

// Drawn from size alone, so any size works: at 48 the pen is 2 pixels wide and the coin's radius
// is about 8.2.
QPixmap ProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A green purse with a gold coin.
    p.setPen(QPen(QColor(0x1E, 0x6B, 0x2E), s / 24));
    p.setBrush(QColor(0x3C, 0xB3, 0x71));
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.22, s * 0.84, s * 0.68), s * 0.14, s * 0.14);
    p.setBrush(QColor(0x2E, 0x8B, 0x57));
    QPainterPath flap;
    flap.moveTo(s * 0.08, s * 0.36);
    flap.quadTo(s * 0.5, s * 0.62, s * 0.92, s * 0.36);
    flap.lineTo(s * 0.92, s * 0.30);
    flap.quadTo(s * 0.5, s * 0.10, s * 0.08, s * 0.30);
    flap.closeSubpath();
    p.drawPath(flap);
    p.setPen(QPen(QColor(0xB8, 0x86, 0x0B), s / 24));
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    p.drawEllipse(QPointF(s * 0.5, s * 0.64), s * 0.17, s * 0.17);
    return pixmap;
}

TfmAbout::TfmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    // Takes away the title bar's context help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    pcAbout = new QTabWidget(this);
    tsInfo = new QWidget(pcAbout);
    tsThanks = new QWidget(pcAbout);
    pcAbout->addTab(tsInfo, QString());
    pcAbout->addTab(tsThanks, QString());

    laIcon = new QLabel(tsInfo);
    laIcon->setPixmap(ProgramIcon(48));
    laIcon->setFixedSize(48, 48);
    laProduct = new QLabel(GetProductName(), tsInfo);
    QFont bold = laProduct->font();
    bold.setBold(true);
    // The product name is bold and 1.3 times the normal point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    laProduct->setFont(bold);
    laVersion = new QLabel(tsInfo);
    const QString site = HelpLinks::VendorWebSite();
    laVendor = new TLinkLabel(site, HelpLinks::AboutUrl(), tsInfo);
    laMaker = new TLinkLabel(site + QStringLiteral("team"), QString(), tsInfo);
    auto *info = new QGridLayout(tsInfo);
    info->addWidget(laIcon, 0, 0, 3, 1, Qt::AlignTop);
    info->addWidget(laProduct, 0, 1);
    info->addWidget(laVersion, 1, 1);
    info->addItem(new QSpacerItem(0, 12), 2, 1);
    info->addWidget(laVendor, 3, 1);
    info->addWidget(laMaker, 4, 1);
    info->setColumnStretch(1, 1);
    info->setRowStretch(5, 1);
    info->setHorizontalSpacing(16);

    laIconCredit = new QLabel(tsThanks);
    laToolbarCredit = new QLabel(tsThanks);
    // Their text stays empty until idDrawnBy arrives; each opens the vendor site.
    laIconCreditLink = new TLinkLabel(QString(), site, tsThanks);
    laToolbarCreditLink = new TLinkLabel(QString(), site, tsThanks);
    auto *thanks = new QVBoxLayout(tsThanks);
    thanks->addWidget(laIconCredit);
    thanks->addWidget(laIconCreditLink);
    thanks->addSpacing(10);
    thanks->addWidget(laToolbarCredit);
    thanks->addWidget(laToolbarCreditLink);
    thanks->addStretch();

    btOK = new QPushButton(this);
    btOK->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcAbout);
    layout->addLayout(bottom);
    // A fixed size: the dialog cannot be resized.
    setFixedSize(352, 311);

    // English defaults, set before Translator().Translate(this) may call Translate again with the
    // language's texts.
    Translate(idCaption, QStringLiteral("About"));
    Translate(idOK, QStringLiteral("&OK"));
    Translate(idInfo, QStringLiteral("Info"));
    Translate(idThanks, QStringLiteral("Thanks"));
    Translate(idVersion, QStringLiteral("Version %s"));
    Translate(idIconCredit, QStringLiteral("Application icon:"));
    Translate(idToolbarCredit, QStringLiteral("Toolbar icons:"));
    Translate(idDrawnBy, QStringLiteral("drawn by the %s team"));
    Translator().Translate(this);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfmAbout::~TfmAbout()
{
    // Paired with Translator().Translate(this) in the constructor.
    Translator().RemoveForm(this);
}

void TfmAbout::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idOK:
        btOK->setText(value);
        break;
    case idInfo:
        pcAbout->setTabText(0, value);
        break;
    case idThanks:
        pcAbout->setTabText(1, value);
        break;
    case idVersion:
        // The product version fills the %s marker.
        laVersion->setText(FillMarkers(value, {GetProductVersion()}));
        break;
    case idIconCredit:
        laIconCredit->setText(value);
        break;
    case idToolbarCredit:
        laToolbarCredit->setText(value);
        break;
    case idDrawnBy: {
        // Both credit links show the same text, with the product name in its marker.
        const QString credit = FillMarkers(value, {GetProductName()});
        laIconCreditLink->setText(credit);
        laToolbarCreditLink->setText(credit);
        break;
    }
    default:
        break;
    }
}

void TfmAbout::ShowAbout(QWidget *parent)
{
    // A stack object: exec blocks until the dialog closes, and the dialog is destroyed when
    // ShowAbout returns.
    TfmAbout about(parent);
    about.exec();
}
