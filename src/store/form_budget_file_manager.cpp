/*
 * Lists the known budget files (alias and path) of a TBudgetFileStore and lets the user add, edit,
 * remove, mark one as default and open one. Table rows follow the order of the TBudgetFileList, so
 * a row number is used directly as the list index, and every change rebuilds the table with
 * FillList. AskForDatabase is the step shared by Add and Edit: it runs the TfmWelcome dialog on an
 * entry and then carries out the chosen action. GetBudgetFile runs the manager modally and returns
 * the selected entry only when it was closed with Open.
 */
#include "store/form_budget_file_manager.h"

#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/backup.h"
#include "store/budget_file_store.h"
#include "store/database.h"
#include "store/form_welcome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Ids run consecutively from 13001 so the constructor can loop over them and index englishTexts by
// id - idCaption; idMissing (13011) reads englishTexts[11].
enum TextId : int
{
    idCaption = 13001,
    idFiles,
    idAliasColumn,
    idFileNameColumn,
    idAdd,
    idRemove,
    idEdit,
    idOpen,
    idDefault,
    idAskDelete,
    idLocked,
    idMissing,
};

// One English text per id, in the enum's order; the two must be kept in step.
const char *const englishTexts[] = {
    "Database File Manager",
    "Database files:",
    "Alias",
    "File Name",
    "&Add",
    "&Remove",
    "&Edit",
    "&Open selected",
    "&Mark selected as default",
    "Would you like also delete the budget file",
    "The file %s is locked and cannot be deleted right now.",
    "Selected budget file is missing. Please click the Edit button to locate it",
};
} // namespace

// TfmWelcome writes the chosen path and alias into `entry` before it accepts, so `entry` has
// changed even when the action that follows fails.
bool AskForDatabase(TDatabase &db, TBudgetFileStore &files, TBudgetFile &entry, int kind,
                    QWidget *parent)
{
    QString backup;
    const int action =
        TfmWelcome::doWelcome(files.BudgetFiles(), entry, backup, TfmWelcome::Kind(kind),
                              TBudgetFileStore::DataFolder(), parent);
    switch (action) {
    case TfmWelcome::waCreate:
        return files.CreateDataBaseFile(entry.FFileName);
    case TfmWelcome::waUseExisting:
        // "Use existing" counts as success only if the file still exists at the chosen path.
        return QFileInfo::exists(entry.FFileName);
    case TfmWelcome::waRestore:
        // Copies the chosen backup over the entry's file, passing a callback that closes the open
        // database connection and the current connection's password.
        return TBackupStore::RestoreDatabase(
            backup, entry.FFileName, [&db] { db.DBConnectionClose(); }, nullptr, nullptr,
            db.ConnectionParameters().Password);
    default:
        // A cancelled dialog (waCancel) or any other action yields false.
        return false;
    }
}

TfmBudgetFileManager::TfmBudgetFileManager(TDatabase &db, TBudgetFileStore &files,
                                           TBudgetFile *current, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_files(files)
{
    setObjectName(QStringLiteral("fmBudgetFileManager"));
    laFiles = new QLabel(this);
    // Two columns, alias then file name, filled row by row in FillList.
    lvFiles = new QTableWidget(0, 2, this);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole-row, single selection lets SelectedEntry map the current row straight to one list
    // entry.
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setShowGrid(true);
    lvFiles->verticalHeader()->hide();
    lvFiles->horizontalHeader()->setStretchLastSection(true);
    lvFiles->setColumnWidth(0, 150);
    lvFiles->setMinimumWidth(400);
    laFiles->setBuddy(lvFiles);
    btAdd = new QPushButton(this);
    btRemove = new QPushButton(this);
    btEdit = new QPushButton(this);
    btOpen = new QPushButton(this);
    btOpen->setDefault(true);
    ckDefault = new QCheckBox(this);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btAdd);
    buttons->addWidget(btRemove);
    buttons->addWidget(btEdit);
    buttons->addStretch();
    buttons->addWidget(btOpen);
    auto *middle = new QHBoxLayout;
    middle->addWidget(lvFiles, 1);
    middle->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laFiles);
    layout->addLayout(middle);
    layout->addWidget(ckDefault);
    resize(640, 320);

    // The loop depends on the ids being consecutive from idCaption to idMissing.
    for (int id = idCaption; id <= idMissing; ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    Translator().Translate(this);

    connect(lvFiles, &QTableWidget::itemSelectionChanged, this,
            &TfmBudgetFileManager::UpdateDefaultCheckBox);
    // A double click behaves like Open selected.
    connect(lvFiles, &QTableWidget::cellDoubleClicked, this, &TfmBudgetFileManager::btOpenClick);
    connect(ckDefault, &QCheckBox::toggled, this, &TfmBudgetFileManager::ckDefaultClick);
    connect(btAdd, &QPushButton::clicked, this, &TfmBudgetFileManager::btAddClick);
    connect(btRemove, &QPushButton::clicked, this, &TfmBudgetFileManager::btRemoveClick);
    connect(btEdit, &QPushButton::clicked, this, &TfmBudgetFileManager::btEditClick);
    connect(btOpen, &QPushButton::clicked, this, &TfmBudgetFileManager::btOpenClick);

    // Preselects `current`, or the first row when it is not in the list.
    FillList(current);
}

TfmBudgetFileManager::~TfmBudgetFileManager()
{
    Translator().RemoveForm(this);
}

QString TfmBudgetFileManager::GetTranslateSectionName() const
{
    return QStringLiteral("TfmBudgetFileManager");
}

void TfmBudgetFileManager::Translate(quint16 id, const QString &value)
{
    // Every text is kept because the two column headers are set together and the messages for
    // delete, locked and missing files are only read later.
    m_texts.insert(id, value);
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idFiles:
        laFiles->setText(value);
        break;
    case idAliasColumn:
    case idFileNameColumn:
        // Both headers are set from m_texts at once; until the second of them arrives its header
        // is an empty string.
        lvFiles->setHorizontalHeaderLabels(
            {m_texts.value(idAliasColumn), m_texts.value(idFileNameColumn)});
        break;
    case idAdd:
        btAdd->setText(value);
        break;
    case idRemove:
        btRemove->setText(value);
        break;
    case idEdit:
        btEdit->setText(value);
        break;
    case idOpen:
        btOpen->setText(value);
        break;
    case idDefault:
        ckDefault->setText(value);
        break;
    default:
        break;
    }
}

// Returns nullptr when no row is current or when nothing is selected, since the current row can
// stay set after the selection is cleared.
TBudgetFile *TfmBudgetFileManager::SelectedEntry() const
{
    const int row = lvFiles->currentRow();
    if (row < 0 || lvFiles->selectedItems().isEmpty())
        return nullptr;
    return m_files.BudgetFiles().GetBudgetFileByIndex(row);
}

// Rebuilds all rows from the list and then selects `select`, or the first row when IndexOf gives a
// negative index; an empty list selects nothing and UpdateDefaultCheckBox then disables the check
// box.
void TfmBudgetFileManager::FillList(const TBudgetFile *select)
{
    const TBudgetFileList &files = m_files.BudgetFiles();
    // While rows are replaced, selection signals would run UpdateDefaultCheckBox against a
    // half-built table; m_updating makes it return early until the rows are in place.
    m_updating = true;
    lvFiles->setRowCount(files.Count());
    for (int row = 0; row < files.Count(); ++row) {
        const TBudgetFile *entry = files.GetBudgetFileByIndex(row);
        lvFiles->setItem(row, 0, new QTableWidgetItem(entry->FAlias));
        lvFiles->setItem(row, 1, new QTableWidgetItem(QDir::toNativeSeparators(entry->FFileName)));
    }
    m_updating = false;
    const int selected = files.IndexOf(select);
    if (files.Count() > 0)
        lvFiles->selectRow(selected >= 0 ? selected : 0);
    UpdateDefaultCheckBox();
}

void TfmBudgetFileManager::UpdateDefaultCheckBox()
{
    if (m_updating)
        return;
    // Blocks toggled while the box is set from the data; otherwise setChecked would run
    // ckDefaultClick and write the default back.
    const QSignalBlocker block(ckDefault);
    const TBudgetFile *entry = SelectedEntry();
    ckDefault->setEnabled(entry != nullptr);
    ckDefault->setChecked(entry && m_files.BudgetFiles().IsBudgetFileDefault(entry));
}

void TfmBudgetFileManager::ckDefaultClick(bool checked)
{
    TBudgetFileList &files = m_files.BudgetFiles();
    // Checking marks the selected entry as default; unchecking clears the default by passing
    // nullptr.
    files.SetDefaultBudgetFileName(checked ? SelectedEntry() : nullptr);
}

void TfmBudgetFileManager::btAddClick()
{
    // The new entry stays owned here until Add takes it, so a cancelled dialog or a file that does
    // not exist frees it on return.
    auto entry = std::make_unique<TBudgetFile>();
    if (!AskForDatabase(m_db, m_files, *entry, TfmWelcome::wkAdd, this) ||
        entry->FFileName.isEmpty() || !QFileInfo::exists(entry->FFileName))
        return;
    TBudgetFileList &files = m_files.BudgetFiles();
    TBudgetFile *added = files.Add(std::move(entry));
    FillList(added);
    files.SaveBudgetFiles();
}

void TfmBudgetFileManager::btEditClick()
{
    // The entry is edited in place; the list is saved only when the chosen action succeeded.
    TBudgetFile *entry = SelectedEntry();
    if (!entry)
        return;
    if (AskForDatabase(m_db, m_files, *entry, TfmWelcome::wkEdit, this)) {
        m_files.BudgetFiles().SaveBudgetFiles();
        FillList(entry);
    } else {
        FillList(entry); // the dialog may have renamed it before its action failed
    }
}

void TfmBudgetFileManager::btRemoveClick()
{
    TBudgetFile *entry = SelectedEntry();
    if (!entry)
        return;
    TBudgetFileStore &store = m_files;
    // The check box reflects the selected entry, because UpdateDefaultCheckBox runs on every
    // selection change.
    const bool wasDefault = ckDefault->isChecked();
    const QString path = entry->FFileName;
    // When the open file is the one removed, the store forgets it and the connection is closed
    // before the file may be deleted.
    if (entry == store.CurrentBudgetFile) {
        store.CurrentBudgetFile = nullptr;
        m_db.DBConnectionClose();
    }
    // The question is asked only when the file exists; answering No removes just the list entry
    // and keeps the file on disk.
    if (QFileInfo::exists(path) &&
        ShowMessageBox(m_texts.value(idAskDelete), Mb::YesNo | Mb::IconQuestion) == Id::Yes) {
        const QFileInfo info(path);
        // A link is removed as a link, never followed into what it points to.
        const bool removed = info.isSymLink() ? QFile::remove(path)
                             : info.isDir()   ? false
                                              : QFile::remove(path);
        // A directory is never removed and counts as a failed removal, so it also gets the locked
        // message.
        if (!removed)
            ShowMessageBox(QString(m_texts.value(idLocked)).replace(QStringLiteral("%s"), path),
                           Mb::Ok | Mb::IconError);
    }
    if (wasDefault)
        store.BudgetFiles().SetDefaultBudgetFileName(nullptr);
    store.RemoveBudgetFile(entry);
    // Nothing is selected by name, so FillList selects the first remaining row.
    FillList(nullptr);
}

void TfmBudgetFileManager::btOpenClick()
{
    const TBudgetFile *entry = SelectedEntry();
    if (!entry)
        return;
    // Open accepts only when the file exists; otherwise the missing message is shown and the
    // dialog stays open for Edit.
    if (QFileInfo::exists(entry->FFileName)) {
        accept();
        return;
    }
    ShowMessageBox(m_texts.value(idMissing), Mb::Ok | Mb::IconError);
}

TBudgetFile *TfmBudgetFileManager::GetBudgetFile(TDatabase &db, TBudgetFileStore &files,
                                                 TBudgetFile *current, QWidget *parent)
{
    TfmBudgetFileManager dialog(db, files, current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // The dialog still exists after exec, so its table still holds the row chosen when Open was
    // pressed.
    return dialog.SelectedEntry();
}
