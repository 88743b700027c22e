/*
 * Keeps the main window's user-visible texts in a hash from numeric id to string. The constructor
 * fills it from a built-in English table, Set later swaps in other texts, and lookups read from
 * it. Set replaces only ids that are already present, so the set of ids never changes after
 * construction. Format looks a text up and passes it to FormatMarkers, which walks the pattern
 * once and fills each "%s" or "%d" with the next value.
 */
#include "ui/main_texts.h"

namespace {

// One row of the built-in table: an id from TMainTexts::Id and its English text as a UTF-8
// literal.
struct English
{
    quint16 id;
    const char *text;
};

// Every row is inserted by the constructor, so an id missing here is unknown to Set and looks up
// as an empty string. If an id appeared twice, QHash::insert would keep the later row. Texts with
// "%s" are meant to go through Format, which fills the markers in order; "&About %s" with one
// value gives "&About " followed by that value.
const English EnglishTexts[] = {
    {TMainTexts::idToday, "Today"},
    {TMainTexts::idAbout, "&About %s"},
    {TMainTexts::idFileMenu, "&File"},
    {TMainTexts::idOpenFileManager, "&Open File Manager..."},
    {TMainTexts::idOpenCurrent, "Open &current"},
    {TMainTexts::idBackup, "&Backup"},
    {TMainTexts::idCompact, "Co&mpact"},
    {TMainTexts::idSetPassword, "Set &Password..."},
    {TMainTexts::idRestore, "&Restore from backup..."},
    {TMainTexts::idSaveCopy, "&Save Copy to..."},
    {TMainTexts::idExit, "E&xit"},
    {TMainTexts::idCategory, "Category"},
    {TMainTexts::idViewMenu, "&View"},
    {TMainTexts::idViewTransactions, "&Transactions"},
    {TMainTexts::idViewRecurring, "Rec&urring"},
    {TMainTexts::idViewCategories, "Cate&gories"},
    {TMainTexts::idViewOverview, "&Overview"},
    {TMainTexts::idNetbook, "&Netbook"},
    {TMainTexts::idSettingsMenu, "&Settings"},
    {TMainTexts::idGridBackground, "&Grid Background Color"},
    {TMainTexts::idBackupSettings, "&Backup Settings..."},
    {TMainTexts::idLanguage, "&Language"},
    {TMainTexts::idToolsMenu, "&Tools"},
    {TMainTexts::idCategoriesSetup, "&Categories Setup"},
    {TMainTexts::idDeleteTransactions, "&Delete Transactions"},
    {TMainTexts::idCategoriesPage, "Categories"},
    {TMainTexts::idOverviewPage, "Overview"},
    {TMainTexts::idDelete, "Delete"},
    {TMainTexts::idProcess, "Process"},
    {TMainTexts::idProcessToday, "Process Today"},
    {TMainTexts::idChangeCategoryTo, "Change Category To..."},
    {TMainTexts::idSetCategory, "Set Category"},
    {TMainTexts::idChangeBackground, "Change Background"},
    {TMainTexts::idActual, "Actual"},
    {TMainTexts::idExpected, "Expected"},
    {TMainTexts::idIncomeColon, "income:"},
    {TMainTexts::idExpensesColon, "expenses:"},
    {TMainTexts::idNetIncomeColon, "net income:"},
    {TMainTexts::idRunningTotalColon, "Running Total:"},
    {TMainTexts::idIncome, "Income"},
    {TMainTexts::idTotalsOverview, "Totals Overview"},
    {TMainTexts::idExpensesOverview, "Expenses Overview"},
    {TMainTexts::idPasswordSet, "New password has been set for current database."},
    {TMainTexts::idCompacted, "The database is compacted."},
    {TMainTexts::idCopySaved, "The database copy was saved."},
    {TMainTexts::idCopyFailed, "The database copy was not completed."},
    {TMainTexts::idBackupFailed, "The backup was not made."},
    {TMainTexts::idFileUnavailable,
     "The budget file was removed, replaced or cannot be read any more."},
    {TMainTexts::idReadOnly,
     "The budget file is read-only: changes cannot be saved. Nothing was changed."},
    {TMainTexts::idCalendarHint,
     "Click a day to go to it; double-click a day to list only that day, double-click again "
     "for the whole month."},
    {TMainTexts::idSearchHint, "Search by category, notes or amount (Ctrl+F)"},
    {TMainTexts::idSaveBack, "Save the open budget file back to its place?"},
    {TMainTexts::idAllDates, "All Dates"},
    {TMainTexts::idAllDatesHint, "Search the transactions of every date, newest first"},
    {TMainTexts::idRecurring, "Recurring"},
    {TMainTexts::idTransactions, "Transactions"},
    {TMainTexts::idAddNewCategory, "Add New Category"},
    {TMainTexts::idDeleteSelectedItem, "Delete selected item?"},
    {TMainTexts::idDeleteSelectedTransactions, "Delete selected transaction(s)?"},
    {TMainTexts::idHold, "Hold"},
    {TMainTexts::idNetIncome, "Net Income"},
    {TMainTexts::idRefunds, "Refunds"},
    {TMainTexts::idRunningTotal, "Running Total"},
    {TMainTexts::idBackupDone, "The backup for your database is complete."},
    {TMainTexts::idRestoreFailed, "The database was not restored."},
    {TMainTexts::idRestored,
     "The database was restored from selected source. Previous database is moved to the "
     "Recycle Bin."},
    {TMainTexts::idOwnBackups, "Backups of %s"},
    {TMainTexts::idRestoreOtherFile,
     "\"%s\" is not a backup of the open budget file \"%s\". Replace the data of \"%s\" with "
     "this copy?"},
    {TMainTexts::idRestoreDropsPassword,
     "The open budget file \"%s\" is protected by a password, but the copy \"%s\" is not. "
     "After the restore the budget file has no password. Restore anyway?"},
    {TMainTexts::idOpenOnlineHelp, "Open Online Help..."},
    {TMainTexts::idHideHelpPanel, "Hide help panel"},
    {TMainTexts::idType, "Type"},
    {TMainTexts::idYesterday, "Yesterday"},
    {TMainTexts::idExpenses, "Expenses"},
    {TMainTexts::idFiles, "%s Files"},
    {TMainTexts::idSearch, "Search..."},
    // Commands that open the entry, import, report, chart, help and update windows, and the
    // texts of the charts.
    {TMainTexts::idNew, "&New"},
    {TMainTexts::idEdit, "&Edit"},
    {TMainTexts::idRecur, "&Recur"},
    {TMainTexts::idPrint, "&Print"},
    {TMainTexts::idImport, "&Import"},
    {TMainTexts::idViewMonth, "&Month"},
    {TMainTexts::idViewYear, "&Year"},
    {TMainTexts::idViewTwelveMonths, "12 M&onths"},
    {TMainTexts::idHelpMenu, "&Help"},
    {TMainTexts::idOnlineHelp, "Online &Help..."},
    {TMainTexts::idDocumentation, "&Documentation"},
    {TMainTexts::idFeedback, "&Submit Bug/Suggestion..."},
    {TMainTexts::idCheckForUpdates, "Check for &updates..."},
    {TMainTexts::idImportStatement, "&Import from a Bank Statement..."},
    {TMainTexts::idExportCsv, "&Export to CSV..."},
    {TMainTexts::idEditTranslation, "&Add/Edit Translation..."},
    {TMainTexts::idImportRules, "&Learned Import Rules..."},
    {TMainTexts::idSummaryYtd, "Summary by Group (YTD)"},
    {TMainTexts::idSummary12Months, "Summary by Group (last 12 months)"},
    {TMainTexts::idSummaryByColor, "Summary by Color"},
    {TMainTexts::idSummary, "Summary"},
    {TMainTexts::idYearToDate, "Year To Date"},
    {TMainTexts::idByCategories, "by categories"},
    {TMainTexts::idByGroups, "by groups"},
    {TMainTexts::idOverviewTitle, "Actual Plus Expected Overview"},
    {TMainTexts::idCategoryNumber, "Category #"},
    {TMainTexts::idExpensesFor, "Expenses for"},
    {TMainTexts::idLast12Months, "Last 12 Months"},
    {TMainTexts::idOther, "Other"},
    {TMainTexts::idUnassigned, "Unassigned"},
    {TMainTexts::idOverspent, "Overspent"},
    {TMainTexts::idEditMenu, "&Edit"},
    {TMainTexts::idUndoNamed, "&Undo \"%s\""},
    {TMainTexts::idRedoNamed, "&Redo \"%s\""},
    {TMainTexts::idUndo, "&Undo"},
    {TMainTexts::idRedo, "&Redo"},
    {TMainTexts::idHistory, "&History..."},
    {TMainTexts::idBudget, "Budget"},
    {TMainTexts::idBudgetActual, "Actual"},
    {TMainTexts::idBudgetLeft, "Left"},
    {TMainTexts::idBudgetUsed, "Used"},
    {TMainTexts::idBudgetYtd, "YTD Budget"},
    {TMainTexts::idBudgetLeftYtd, "YTD Left"},
    {TMainTexts::idBudgetWindow, "Budget..."},
    {TMainTexts::idSideBudget, "budget:"},
    {TMainTexts::idChartBudget, "Budgeted expenses"},
    {TMainTexts::idExpense, "Expense"},
};

} // namespace

// Converts each literal with fromUtf8, so a non-ASCII English text would survive the conversion
// intact.
TMainTexts::TMainTexts()
{
    for (const English &e : EnglishTexts)
        m_texts.insert(e.id, QString::fromUtf8(e.text));
}

// The lookup comes before the write so that an id outside the table is refused rather than added.
// Set(idToday, "Heute") returns true and changes the text; Set(1, "x") returns false and leaves
// the hash as it was. Because of this, a translation cannot add ids the window does not use.
bool TMainTexts::Set(quint16 id, const QString &value)
{
    const auto it = m_texts.find(id);
    if (it == m_texts.end())
        return false;
    *it = value;
    return true;
}

// An unknown id gives an empty pattern, so the result is empty whatever values are passed.
QString TMainTexts::Format(quint16 id, const QStringList &values) const
{
    return FormatMarkers((*this)(id), values);
}

// Reads the pattern once, left to right, and copies every other character unchanged. Only a '%'
// directly followed by 's' or 'd' counts as a marker, and only while values remain. For example,
// "\"%s\" is not a backup of \"%s\"" with values A and B gives "\"A\" is not a backup of \"B\"".
// With a single value, the second "%s" stays in the text as written. A '%' at the very end is
// copied as is, and extra values are ignored. Inserted values are never scanned again, so a value
// that contains "%s" appears literally.
QString FormatMarkers(const QString &pattern, const QStringList &values)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern.at(i + 1) == QLatin1Char('s') || pattern.at(i + 1) == QLatin1Char('d')) &&
            next < values.size()) {
            // "%d" is replaced by the string as given, with no number formatting.
            result += values.at(next++);
            // Steps over the marker letter so that the 's' or 'd' is not copied as well.
            ++i;
        } else {
            result += pattern.at(i);
        }
    }
    return result;
}
