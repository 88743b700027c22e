/*
 * Builds and runs a modal dialog that edits a TBackupSettings: the backup folder, the suffix for
 * backup names and how many history copies to keep (0 to 20). GetSettings creates the dialog on
 * the stack, fills it with setSettings, runs it, and reads the fields back with settings() only
 * when Save was pressed, so Cancel leaves the caller's values as they were. The folder is shown
 * with native separators but handed back with forward slashes and a trailing '/'. Every caption
 * goes through Translate, keyed by the TextId numbers, first with English texts and then through
 * the translator.
 */
#include "store/form_backup_setup.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Ids of this window's texts within its translation section; Translate switches on them, so a new
// text needs both an id here and a case there.
enum TextId : int
{
    idCaption = 12001,
    idLocation = 12002,
    idSuffix = 12003,
    idHistories = 12004,
    idSave = 12005,
    idCancel = 12006,
};
} // namespace

TfmBackupSetup::TfmBackupSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBackupSetup"));
    edLocation = new QLineEdit(this);
    btBrowse = new QPushButton(QStringLiteral("..."), this);
    // Keeps the browse button from taking over Enter when it has focus, so Enter stays with Save,
    // the default button.
    btBrowse->setAutoDefault(false);
    // Width is one and a half times the button's height hint, so a hint of 24 px gives 36 px, just
    // wide enough for "...".
    btBrowse->setFixedWidth(btBrowse->sizeHint().height() * 3 / 2);
    edSuffix = new QLineEdit(this);
    edHistories = new QSpinBox(this);
    // Zero is a valid count and is passed back as 0 by settings().
    edHistories->setRange(0, 20);
    laLocation = new QLabel(this);
    laSuffix = new QLabel(this);
    laHistories = new QLabel(this);
    // Each label is tied to its field so that a mnemonic in a translated label moves focus to that
    // field.
    laLocation->setBuddy(edLocation);
    laSuffix->setBuddy(edSuffix);
    laHistories->setBuddy(edHistories);
    btSave = new QPushButton(this);
    btSave->setDefault(true);
    btCancel = new QPushButton(this);

    auto *locationRow = new QHBoxLayout;
    locationRow->addWidget(edLocation, 1);
    locationRow->addWidget(btBrowse);
    auto *form = new QFormLayout;
    form->addRow(laLocation, locationRow);
    form->addRow(laSuffix, edSuffix);
    form->addRow(laHistories, edHistories);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edLocation->setMinimumWidth(320);

    Translate(idCaption, QStringLiteral("Backup Settings"));
    Translate(idLocation, QStringLiteral("Backup location:"));
    Translate(idSuffix, QStringLiteral("Backup Name Suffix:"));
    Translate(idHistories, QStringLiteral("History Copies:"));
    Translate(idSave, QStringLiteral("&Save"));
    Translate(idCancel, QStringLiteral("&Cancel"));

    // Runs after the English texts are set, so any text the translator supplies replaces them
    // through Translate.
    Translator().Translate(this);

    connect(btBrowse, &QPushButton::clicked, this, &TfmBackupSetup::btBrowseClick);
    connect(btSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmBackupSetup::~TfmBackupSetup()
{
    Translator().RemoveForm(this);
}

QString TfmBackupSetup::GetTranslateSectionName() const
{
    return QStringLiteral("TfmBackupSetup");
}

// Ids without a case are ignored, so unknown entries in a translation have no effect.
void TfmBackupSetup::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idLocation:
        laLocation->setText(value);
        break;
    case idSuffix:
        laSuffix->setText(value);
        break;
    case idHistories:
        laHistories->setText(value);
        break;
    case idSave:
        btSave->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    default:
        break;
    }
}

void TfmBackupSetup::setSettings(const TBackupSettings &settings)
{
    // Stored paths use '/'; they are shown in the platform's own form and converted back in
    // settings().
    edLocation->setText(QDir::toNativeSeparators(settings.Location));
    edSuffix->setText(settings.Suffix);
    edHistories->setValue(settings.Histories);
}

TBackupSettings TfmBackupSetup::settings() const
{
    TBackupSettings result;
    // Trimmed and converted back to '/', then closed with a slash: " C:\Backups " becomes
    // "C:/Backups/". An empty field stays empty and gets no slash.
    result.Location = QDir::fromNativeSeparators(edLocation->text().trimmed());
    if (!result.Location.isEmpty() && !result.Location.endsWith(QLatin1Char('/')))
        result.Location += QLatin1Char('/');
    result.Suffix = edSuffix->text();
    // Only a spin box whose text has been cleared reads as 1; otherwise its value is used as is, 0
    // included.
    result.Histories = edHistories->cleanText().trimmed().isEmpty() ? 1 : edHistories->value();
    return result;
}

void TfmBackupSetup::btBrowseClick()
{
    // The folder picker is titled with the location label and starts at the folder already typed;
    // a cancelled picker returns an empty string, which leaves the field unchanged.
    const QString folder =
        QFileDialog::getExistingDirectory(this, laLocation->text(), edLocation->text());
    if (!folder.isEmpty())
        edLocation->setText(QDir::toNativeSeparators(folder));
}

bool TfmBackupSetup::GetSettings(TBackupSettings &settings, QWidget *parent)
{
    TfmBackupSetup dialog(parent);
    dialog.setSettings(settings);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.settings();
    return true;
}
