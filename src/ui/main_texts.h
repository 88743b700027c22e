/*
 * Declares the main window's text table and the free marker-filling function. Each enumerator is
 * the number under which one text is looked up and replaced. The class is a thin layer over a
 * QHash: operator() reads a text, Set replaces one, and Format fills its markers through
 * FormatMarkers.
 */
#pragma once

#include <QHash>
#include <QString>

// The main window's texts (language file section TfmMain): English until the translator gives
// another text for an id.
class TMainTexts
{
public:
    // The enumerators are neither contiguous nor in numeric order (idAllDatesHint comes before
    // idRecurring), so texts live in a hash rather than an array indexed by id. Changing a value
    // changes which replacement text Set stores under it, and which text operator() returns for
    // it.
    enum Id : quint16
    {
        idToday = 29002,
        idAbout = 29003,
        idFileMenu = 29004,
        idOpenFileManager = 29005,
        idOpenCurrent = 29006,
        idBackup = 29007,
        idCompact = 29008,
        idSetPassword = 29009,
        idRestore = 29010,
        idSaveCopy = 29011,
        idExit = 29012,
        idCategory = 29013,
        idViewMenu = 29014,
        idViewTransactions = 29015,
        idViewRecurring = 29016,
        idViewCategories = 29017,
        idViewOverview = 29018,
        idNetbook = 29019,
        idSettingsMenu = 29020,
        idGridBackground = 29021,
        idBackupSettings = 29022,
        idLanguage = 29023,
        idToolsMenu = 29024,
        idCategoriesSetup = 29025,
        idDeleteTransactions = 29026,
        idCategoriesPage = 29027,
        idOverviewPage = 29028,
        idDelete = 29029,
        idProcess = 29030,
        idProcessToday = 29031,
        idChangeCategoryTo = 29032,
        idSetCategory = 29033,
        idChangeBackground = 29034,
        idActual = 29035,
        idExpected = 29036,
        idIncomeColon = 29037,
        idExpensesColon = 29038,
        idNetIncomeColon = 29039,
        idRunningTotalColon = 29040,
        idIncome = 29041,
        idTotalsOverview = 29042,
        idExpensesOverview = 29043,
        idPasswordSet = 29044,
        idCompacted = 29045,
        idCopySaved = 29046,
        idCopyFailed = 29047,
        idBackupFailed = 29048,
        idFileUnavailable = 29049,
        idReadOnly = 29050,
        idCalendarHint = 29051,
        idSearchHint = 29052,
        idSaveBack = 29053,
        idAllDates = 29054,
        idAllDatesHint = 29056,
        idRecurring = 29055,
        idTransactions = 29075,
        idAddNewCategory = 29083,
        idDeleteSelectedItem = 29088,
        idDeleteSelectedTransactions = 29089,
        idHold = 29093,
        idNetIncome = 29098,
        idRefunds = 29105,
        idRunningTotal = 29109,
        idBackupDone = 29111,
        idRestoreFailed = 29115,
        idRestored = 29116,
        idOwnBackups = 29190,
        idRestoreOtherFile = 29191,
        idRestoreDropsPassword = 29192,
        idType = 29123,
        idYesterday = 29125,
        idExpenses = 29126,
        idFiles = 29127,
        idSearch = 29129,
        // Commands of the pages, the tools and help menus, and the charts' texts.
        idNew = 29057,
        idEdit = 29058,
        idRecur = 29059,
        idPrint = 29060,
        idImport = 29061,
        idViewMonth = 29063,
        idViewYear = 29064,
        idViewTwelveMonths = 29065,
        idHelpMenu = 29066,
        idOnlineHelp = 29067,
        idDocumentation = 29068,
        idFeedback = 29069,
        idCheckForUpdates = 29070,
        idImportStatement = 29071,
        idExportCsv = 29072,
        idEditTranslation = 29073,
        idImportRules = 29074,
        idSummaryYtd = 29076,
        idSummary12Months = 29077,
        idYearToDate = 29078,
        idByCategories = 29079,
        idByGroups = 29080,
        idOverviewTitle = 29082,
        idSummaryByColor = 29084,
        idCategoryNumber = 29085,
        idSummary = 29091,
        idExpensesFor = 29092,
        idLast12Months = 29094,
        idOther = 29104,
        idUnassigned = 29124,
        idExpense = 29138,
        idOverspent = 29141,
        idBudget = 29400,
        idBudgetActual = 29401,
        idBudgetLeft = 29402,
        idBudgetUsed = 29403,
        idBudgetYtd = 29404,
        idBudgetLeftYtd = 29405,
        idBudgetWindow = 29406,
        idSideBudget = 29407,
        idChartBudget = 29408,
    };

    TMainTexts();

    // QHash::value returns an empty QString for an id the table does not hold, so a missing id
    // shows up as blank text rather than an error.
    QString operator()(quint16 id) const { return m_texts.value(id); }
    // False for an id the window does not use.
    bool Set(quint16 id, const QString &value);
    // The text with its "%s" / "%d" markers filled in order.
    QString Format(quint16 id, const QStringList &values) const;

private:
    // Filled once by the constructor. After that, Set only overwrites values and never adds keys,
    // so the keys are always exactly the ids of the English table.
    QHash<quint16, QString> m_texts;
};

// Fills "%s" and "%d" markers in order, the way the language files write them.
QString FormatMarkers(const QString &pattern, const QStringList &values);
