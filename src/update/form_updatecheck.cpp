/*
 * Builds the "Check for updates" dialog, which asks before a check and shows the two update
 * settings as check boxes. CheckForUpdate loads the settings into the boxes, runs the dialog
 * modally and copies the boxes back only when one of its two buttons ended it; the texts come from
 * the translator over English defaults.
 */
#include "update/form_updatecheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum TextId : int
{
    idCaption = 64001,
    idMessage = 64002,
    idDoQuietly = 64003,
    idDoChecks = 64004,
    idCheck = 64005,
    idClose = 64006,
};
} // namespace

TfmUpdateCheck::TfmUpdateCheck(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdateCheck"));
    laMessage = new QLabel(this);
    laMessage->setWordWrap(true);
    ckDoChecks = new QCheckBox(this);
    ckDoQuietly = new QCheckBox(this);
    btCheck = new QPushButton(this);
    btCheck->setDefault(true);
    btClose = new QPushButton(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCheck);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laMessage);
    layout->addSpacing(8);
    layout->addWidget(ckDoChecks);
    layout->addWidget(ckDoQuietly);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(443);

    // The English defaults are set first; the translator call afterwards replaces only the texts
    // its language has.
    Translate(idCaption, QStringLiteral("Check for updates"));
    Translate(idMessage,
              QStringLiteral("Would you like to check if an updated version is available "
                             "(internet connection is required)? If you have a firewall active, "
                             "please check its messages to let the application access the "
                             "update page."));
    Translate(idDoQuietly, QStringLiteral("Quietly check once a month"));
    Translate(idDoChecks, QStringLiteral("Remind to check for updates"));
    Translate(idCheck, QStringLiteral("Check"));
    Translate(idClose, QStringLiteral("Close"));
    Translator().Translate(this);

    // ResultClose (7) differs from QDialog's Rejected (0), which the window's close box produces,
    // so CheckForUpdate can tell the Close button from that box.
    connect(btCheck, &QPushButton::clicked, this, [this] { done(ResultCheck); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(ResultClose); });
}

TfmUpdateCheck::~TfmUpdateCheck()
{
    Translator().RemoveForm(this);
}

QString TfmUpdateCheck::GetTranslateSectionName() const
{
    return QStringLiteral("TfmUpdateCheck");
}

void TfmUpdateCheck::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idMessage:
        laMessage->setText(value);
        break;
    case idDoQuietly:
        ckDoQuietly->setText(value);
        break;
    case idDoChecks:
        ckDoChecks->setText(value);
        break;
    case idCheck:
        btCheck->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    default:
        break;
    }
}

void TfmUpdateCheck::keyPressEvent(QKeyEvent *event)
{
    // Escape is the "Close" button, as its cancel key; the window's close box keeps the values.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Escape ends the dialog with ResultClose and the boxes are
        // stored like a Close press.
        btClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmUpdateCheck::setSettings(const TUpdateSettings &settings)
{
    ckDoChecks->setChecked(settings.DoChecks);
    ckDoQuietly->setChecked(settings.DoQuietly);
}

// Only the two fields shown by the boxes are filled; any other field keeps its default value.
TUpdateSettings TfmUpdateCheck::settings() const
{
    TUpdateSettings values;
    values.DoChecks = ckDoChecks->isChecked();
    values.DoQuietly = ckDoQuietly->isChecked();
    return values;
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings &settings, QWidget *parent)
{
    TfmUpdateCheck dialog(parent);
    dialog.setSettings(settings);
    const int result = dialog.exec();
    // Any other result, such as 0 from the close box, leaves the caller's settings as they were.
    if (result == ResultCheck || result == ResultClose)
        settings = dialog.settings();
    return result == ResultCheck;
}
