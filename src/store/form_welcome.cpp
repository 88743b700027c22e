/*
 * Runs the Add or Edit dialog for one budget file entry: its alias, the database path and one of
 * three actions, create a new database, use an existing one, or restore one from a backup. For
 * wkAdd the fields start from a suggested file name and alias with Create chosen; for wkEdit they
 * start from the entry with Use existing chosen. btProceedClick checks the input against the other
 * entries and the file system, and only when every check passes writes the path and alias into the
 * entry and accepts. doWelcome returns the chosen Action, or waCancel, together with the backup
 * path; the action itself is carried out by the caller.
 */
#include "store/form_welcome.h"

#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/budget_file_list.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Ids run consecutively from 26001; the constructor loops over them and reads englishTexts by
// offset from idAddCaption.
enum TextId : int
{
    idAddCaption = 26001,
    idEditCaption,
    idAlias,
    idLocation,
    idBackup,
    idCreate,
    idExisting,
    idRestore,
    idProceed,
    idExit,
    idCancel,
    idAliasUsed,
    idFileNameUsed,
    idFileExists,
    idNoDirectory,
    idFileMissing,
};

// One English text per id in the enum's order; both lists must change together.
const char *const englishTexts[] = {
    "Add New File",
    "Edit Existing File",
    "Alias:",
    "Database Location:",
    "Backup Location:",
    "&Create New Database",
    "&Use existing Database",
    "&Restore Database From Backup",
    "&Proceed",
    "Exit",
    "Cance&l",
    "This alias is already used for another file.",
    "This file name is already used for another file.",
    "This file name already exists.",
    "Directory does not exist.",
    "This file name does not exist.",
};

// The filter names the product and accepts .pnrc and .mdb files.
QString fileFilter()
{
    return GetProductName() + QStringLiteral(" Files (*.pnrc *.mdb)");
}
} // namespace

TfmWelcome::TfmWelcome(const TBudgetFileList &files, TBudgetFile &entry, Kind kind,
                       const QString &dataFolder, QWidget *parent)
    : QDialog(parent)
    , m_files(files)
    , m_entry(entry)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("fmWelcome"));
    laAlias = new QLabel(this);
    edAlias = new QLineEdit(this);
    laAlias->setBuddy(edAlias);
    laLocation = new QLabel(this);
    edLocation = new QLineEdit(this);
    edLocation->setMinimumWidth(380);
    laLocation->setBuddy(edLocation);
    btBrowseLocation = new QPushButton(QStringLiteral("..."), this);
    btBrowseLocation->setAutoDefault(false);
    // One and a half times the button's height hint, keeping "..." narrow.
    btBrowseLocation->setFixedWidth(btBrowseLocation->sizeHint().height() * 3 / 2);
    laBackup = new QLabel(this);
    edBackup = new QLineEdit(this);
    laBackup->setBuddy(edBackup);
    btBrowseBackup = new QPushButton(QStringLiteral("..."), this);
    btBrowseBackup->setAutoDefault(false);
    btBrowseBackup->setFixedWidth(btBrowseBackup->sizeHint().height() * 3 / 2);
    rbCreate = new QRadioButton(this);
    rbExisting = new QRadioButton(this);
    rbRestore = new QRadioButton(this);
    // The group's button ids are the Action values, so idClicked passes an id that casts straight
    // to Action.
    auto *choices = new QButtonGroup(this);
    choices->addButton(rbCreate, waCreate);
    choices->addButton(rbExisting, waUseExisting);
    choices->addButton(rbRestore, waRestore);
    btProceed = new QPushButton(this);
    btProceed->setDefault(true);
    btExit = new QPushButton(this);

    auto *grid = new QGridLayout;
    grid->addWidget(laAlias, 0, 0);
    grid->addWidget(edAlias, 0, 1, 1, 2);
    grid->addWidget(laLocation, 1, 0);
    grid->addWidget(edLocation, 1, 1);
    grid->addWidget(btBrowseLocation, 1, 2);
    grid->addWidget(laBackup, 2, 0);
    grid->addWidget(edBackup, 2, 1);
    grid->addWidget(btBrowseBackup, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btProceed);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbCreate);
    layout->addWidget(rbExisting);
    layout->addWidget(rbRestore);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Both caption ids pass through Translate, but only the one matching m_kind becomes the window
    // title.
    for (int id = idAddCaption; id <= idFileMissing; ++id)
        Translate(id, QString::fromUtf8(englishTexts[id - idAddCaption]));

    Translator().Translate(this);

    connect(choices, &QButtonGroup::idClicked, this, [this](int id) { setAction(Action(id)); });
    connect(btProceed, &QPushButton::clicked, this, &TfmWelcome::btProceedClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btBrowseLocation, &QPushButton::clicked, this, &TfmWelcome::btBrowseLocationClick);
    connect(btBrowseBackup, &QPushButton::clicked, this, &TfmWelcome::btBrowseBackupClick);

    if (kind == wkAdd) {
        // For a new entry the path is a suggested new file name in `dataFolder` and the alias a
        // free one built from "My Finances".
        edLocation->setText(TBudgetFileList::GetNewBudgetFileName(dataFolder, false));
        edAlias->setText(files.GetNewBudgetAlias(QStringLiteral("My Finances")));
        setAction(waCreate);
    } else {
        edLocation->setText(entry.FFileName);
        edAlias->setText(entry.FAlias);
        setAction(waUseExisting);
    }
}

TfmWelcome::~TfmWelcome()
{
    Translator().RemoveForm(this);
}

QString TfmWelcome::GetTranslateSectionName() const
{
    return QStringLiteral("TfmWelcome");
}

void TfmWelcome::Translate(quint16 id, const QString &value)
{
    // Messages are kept for message() to show when a check in btProceedClick fails.
    m_texts.insert(id, value);
    switch (id) {
    case idAddCaption:
        if (m_kind == wkAdd)
            setWindowTitle(value);
        break;
    case idEditCaption:
        if (m_kind == wkEdit)
            setWindowTitle(value);
        break;
    case idAlias:
        laAlias->setText(value);
        break;
    case idLocation:
        laLocation->setText(value);
        break;
    case idBackup:
        laBackup->setText(value);
        break;
    case idCreate:
        rbCreate->setText(value);
        break;
    case idExisting:
        rbExisting->setText(value);
        break;
    case idRestore:
        rbRestore->setText(value);
        break;
    case idProceed:
        btProceed->setText(value);
        break;
    case idCancel:
        // Both kinds offer cancelling, so "Exit" reads "Cancel".
        btExit->setText(value);
        break;
    default:
        break;
    }
}

QString TfmWelcome::message(int id) const
{
    return m_texts.value(id);
}

// Sets the radio buttons as well, so code and clicks leave the same state; the backup row is
// visible only for Restore.
void TfmWelcome::setAction(Action action)
{
    m_action = action;
    rbCreate->setChecked(action == waCreate);
    rbExisting->setChecked(action == waUseExisting);
    rbRestore->setChecked(action == waRestore);
    const bool restore = action == waRestore;
    laBackup->setVisible(restore);
    edBackup->setVisible(restore);
    btBrowseBackup->setVisible(restore);
}

QString TfmWelcome::backupPath() const
{
    return edBackup->text().trimmed();
}

void TfmWelcome::btProceedClick()
{
    const QString alias = edAlias->text().trimmed();
    const QString path = edLocation->text().trimmed();
    auto refuse = [this](int id) { ShowMessageBox(message(id), Mb::Ok | Mb::IconInformation); };
    // Each check passes the entry being edited along with the value; the first check that fails
    // shows its message and the dialog stays open with the entry unchanged.
    if (m_files.IsBudgetFileAliasExists(alias, &m_entry))
        return refuse(idAliasUsed);
    if (m_files.IsBudgetFileFileNameExists(path, &m_entry))
        return refuse(idFileNameUsed);
    // Create needs a path that does not exist yet inside a folder that does: "/data/new.pnrc" is
    // refused with idNoDirectory when "/data" is missing.
    if (m_action == waCreate && QFileInfo::exists(path))
        return refuse(idFileExists);
    if (m_action == waCreate && !QFileInfo(path).absoluteDir().exists())
        return refuse(idNoDirectory);
    // Use existing needs the file to exist; Restore checks only the backup, not the target path.
    if (m_action == waUseExisting && !QFileInfo::exists(path))
        return refuse(idFileMissing);
    // A restore needs a copy to restore from.
    if (m_action == waRestore && !QFileInfo(backupPath()).isFile())
        return refuse(idFileMissing);
    // Written only after every check has passed, so a refused Proceed leaves the caller's entry
    // untouched.
    m_entry.FFileName = path;
    m_entry.FAlias = alias;
    accept();
}

void TfmWelcome::btBrowseLocationClick()
{
    const QString start = edLocation->text().trimmed();
    QString picked;
    // Create uses a save dialog whose default suffix turns "budget" into "budget.pnrc"; the other
    // actions use an open dialog that picks an existing file.
    if (m_action == waCreate) {
        QFileDialog dialog(this, laLocation->text(), start, fileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pnrc"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            picked = dialog.selectedFiles().first();
    } else {
        picked = QFileDialog::getOpenFileName(this, laLocation->text(), start, fileFilter());
    }
    // A cancelled picker returns an empty string and leaves the field as it was.
    if (!picked.isEmpty())
        edLocation->setText(QDir::toNativeSeparators(picked));
}

void TfmWelcome::btBrowseBackupClick()
{
    const QString picked = QFileDialog::getOpenFileName(this, laBackup->text(),
                                                        edBackup->text().trimmed(), fileFilter());
    if (!picked.isEmpty())
        edBackup->setText(QDir::toNativeSeparators(picked));
}

int TfmWelcome::doWelcome(const TBudgetFileList &files, TBudgetFile &entry, QString &backupPath,
                          Kind kind, const QString &dataFolder, QWidget *parent)
{
    TfmWelcome dialog(files, entry, kind, dataFolder, parent);
    if (dialog.exec() != QDialog::Accepted)
        return waCancel;
    // The backup path is passed back for every accepted action; it is checked only for Restore and
    // may be empty for the others.
    backupPath = dialog.backupPath();
    return dialog.action();
}
