#pragma once

#include "i18n/translator.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"
#include "ui/view_flags.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class Tdm;
class TDataGrid;
class TPageCategories;
class TPageOverview;
class TPageSchedule;
class TPageTransactions;
class TCommandActions;
class TQuickEntryPanel;
class TSideBar;
struct TRecurringOutcome;

// The main window: one budget file at a time through four pages (transactions of the period,
// recurring transactions, category totals, overview), the side bar with the month calendar and
// the totals, and the menus. Each page builds and wires its own commands; the window collects
// the pages and menus, keeps the working period and runs one refresh pass after every command
// (MarkDirty); pages that are not shown are refreshed when they are shown.
class TfmMain : public QMainWindow, public ITranslatable, public TPageHost
{
    Q_OBJECT

public:
    explicit TfmMain(Tdm *dm = nullptr, QWidget *parent = nullptr);
    ~TfmMain() override;

    QTabWidget *pcMain() const { return m_pages; }
    TPageTransactions *PageTransactions() const { return m_transactions; }
    TPageSchedule *PageSchedule() const { return m_schedule; }
    TPageCategories *PageCategories() const { return m_categories; }
    TPageOverview *PageOverview() const { return m_overview; }
    TSideBar *SideBar() const { return m_sideBar; }
    TMainPage ActivePage() const;
    const TMainTexts &Texts() const override { return m_texts; }

    // --- translation (section TfmMain)
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmMain"); }
    // Applies every text at once after a pass of the translator.
    void PostTranslate() override;

    // "alias - Penricot" with a current budget file, else "Penricot".
    void UpdateCaption();

    // --- what the pages use of the window
    Tdm *Data() const override { return m_dm; }
    QWidget *Window() override { return this; }
    void RunCommand(const std::function<void()> &command) override { runCommand(command); }
    bool Connected() const override { return connected(); }
    bool EnsureBudgetFileOpen() override { return ensureBudgetFileOpen(); }
    void MarkDirty(int mask) override { MarkDirty(mask, true, false); }
    QDate DayShown() const override { return DoubleClickDay ? DoubleClickDate : QDate(); }
    void ApplyRecurringOutcome(const TRecurringOutcome &outcome) override;
    void CategoriesChanged() override;

    // --- refresh
    void MarkDirty(int mask, bool refreshNow, bool force = false);
    void RefreshDirtyViews(bool force = false);
    const TViewFlags &ViewFlags() const { return m_flags; }
    // Reopens the current budget file and brings every view up to date, also when opening fails
    // (the error then goes on to the caller).
    void ReloadBudgetFile();
    // Before file work: the views stop following their data until ReloadBudgetFile.
    void SuspendViews();

    // --- period
    int currentMonth = 0;
    QDate currentSDate;
    QDate currentEDate;
    bool DoubleClickDay = false;
    QDate DoubleClickDate;
    QDate CalendarDate() const override;
    void SetCurrentMonthBounds();
    // The calendar's month becomes the working period.
    void ChangeMonth();
    // A click on a day of the calendar (also reached by code).
    void mcActivityCalendarClick();
    void mcActivityCalendarDblClick();
    // Sets the calendar to the date and acts as a calendar click.
    void DateUpdateCallback(double date);
    // Moves the calendar to the date's month unless the Categories page is shown.
    void FollowDate(double date) override;
    // After a transaction was added or edited (the quick entry panel and its dialog).
    void ChangeViewForTransaction(double date, int tid) override;
    // After a recurring transaction was added or edited.
    void ChangeViewForSchedule(int atid);
    // The category chosen in the quick entry panel: its rows stand out in the transaction grid.
    void SetHighlightedCategory(const QString &name);
    // Empty the search boxes of the Transactions and Recurring pages (an edited row that the
    // search would hide).
    void ClearSearchTransactionsTextBox();
    void ClearSearchScheduleTextBox();

    // --- grid settings and categories
    // The grid whose alternate row colour "Grid Background Color" changes.
    TDataGrid *BackgroundTarget() const;
    void ChangeGridBackground(TDataGrid *grid) override { ChangeGridBackground(grid, QColor()); }
    // Asks for the colour with the dialog when none is given.
    void ChangeGridBackground(TDataGrid *grid, const QColor &color);
    // A new category of the kind (1 expense, 2 income) in the category editor; the category
    // lists of the window follow. Its id, or 0.
    int AddCategory(int kind) override;
    // Offers the default categories when the budget file has none.
    void CheckEmptyCategories();

    // --- state
    bool NetbookMode() const { return FNetbookMode; }
    void SetNetbookMode(bool on);
    void RestoreSettings();
    void SaveSettings();
    QList<TDataGrid *> Grids() const;
    // Checks that the open budget file is still in place (before every command).
    bool CheckBudgetFileInPlace() { return checkBudgetFileInPlace(); }
    // Work area height below 601 pixels.
    static bool IsSmallScreen(int workAreaHeight);

    // --- menus
    QAction *mnOpenFileManager = nullptr;
    QAction *mnOpenCurrent = nullptr;
    QAction *mnSetPassword = nullptr;
    QAction *mnCompact = nullptr;
    QAction *mnSaveCopy = nullptr;
    QAction *mnBackup = nullptr;
    QAction *mnRestore = nullptr;
    QAction *mnExit = nullptr;
    QAction *mnViewPages[4] = {};
    QAction *mnNetbook = nullptr;
    QAction *mnGridBackground = nullptr;
    QAction *mnBackupSettings = nullptr;
    QMenu *mnLanguage = nullptr;
    QAction *mnCategoriesSetup = nullptr;
    QAction *mnDeleteTransactions = nullptr;
    QAction *mnFind = nullptr;
    QAction *mnUndo = nullptr;
    QAction *mnRedo = nullptr;
    QAction *mnHistory = nullptr;
    QAction *mnAbout = nullptr;

    // The file menu's enabling: commands that need an open budget file are greyed out
    // without one.
    void UpdateFileMenu();
    // Undo and Redo name the change they would step over; disabled when there is none.
    void UpdateEditMenu();
    // Steps back (undo) or forward through the history of the open file; `downTo` undoes every
    // change down to that entry.
    void StepHistory(bool undo, qint64 downTo = 0);
    void ShowHistory();
    void RebuildLanguageMenu();

    void mnOpenFileManagerClick();
    void mnSetPasswordClick();
    void mnCompactClick();
    void mnSaveCopyClick(const QString &target = QString());
    void mnBackupClick();
    void mnRestoreClick(const QString &source = QString());
    void mnBackupSettingsClick();
    void mnDeleteTransactionsClick();
    void mnCategoriesSetupClick();

    // The first activation: approval of due recurring transactions, return to the last
    // transaction, the default categories for an empty file. The tid of the last transaction
    // added by the approval, or 0.
    int FirstActivation();
    bool ActiveFirstTime = true;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The quiet update check after more than ten launches.
    void checkForUpdateQuietly(bool atStart);
    void buildPages();
    void buildMenus();
    void buildToolsMenu();
    void buildHelpMenu();
    // The side bar's entry panels and calendar.
    void wireSideBar();
    void applyTexts();
    void pageChanged();
    void refreshRecurringView();
    void refreshActualTotals();
    void refreshExpectedTotals();
    void focusSearch();
    // "Recurring (3)": the page's tab with the number of occurrences due.
    void showDueCount();
    // Runs a command; an error it raises is shown with its own message and the window stays
    // usable.
    void runCommand(const std::function<void()> &command);
    // The open budget file is still the file at its path (not removed or replaced); when it is
    // not, offers to write the open data back there, else closes it. False when it was closed.
    bool checkBudgetFileInPlace();
    void rememberBudgetFile();
    // Without a budget file: every view empty.
    void clearViews();
    // Runs file work with the wait cursor, then reloads the budget file in every case.
    void runFileWork(const std::function<void()> &work);
    bool connected() const;
    bool ensureBudgetFileOpen();
    QString budgetFileFilter() const;

    Tdm *m_dm = nullptr;
    TMainTexts m_texts;
    // The menus' own commands (tools and help) and their captions.
    std::unique_ptr<TCommandActions> m_menuActions;
    TQuickEntryPanel *m_entryPanel = nullptr;
    QMenu *m_helpMenu = nullptr;
    TViewFlags m_flags;
    QTabWidget *m_pages = nullptr;
    TPageTransactions *m_transactions = nullptr;
    TPageSchedule *m_schedule = nullptr;
    TPageCategories *m_categories = nullptr;
    TPageOverview *m_overview = nullptr;
    TSideBar *m_sideBar = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_toolsMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    bool FNetbookMode = false;
    bool m_registered = false;
    bool m_suspended = false;
    int m_dueCount = 0;
    // Device and inode of the budget file when it was opened.
    QString m_openFile;
    quint64 m_openDevice = 0;
    quint64 m_openInode = 0;
    bool m_checkingFile = false;
};
