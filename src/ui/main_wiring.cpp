// The main window's side bar panels and the commands of its tools and help menus.

#include "ui/main.h"

#include "data/data_module.h"
#include "i18n/form_self_translate.h"
#include "i18n/language_menu.h"
#include "reports/csv_export_command.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "ui/category_actions.h"
#include "ui/command_actions.h"
#include "ui/form_about.h"
#include "ui/form_budget.h"
#include "ui/form_import_rules.h"
#include "ui/help_links.h"
#include "ui/help_window.h"
#include "ui/main_pages.h"
#include "ui/quick_entry_panel.h"
#include "ui/schedule_actions.h"
#include "ui/side_bar.h"
#include "update/check_for_update.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

// Returns the new category's id, or 0 when no budget file could be opened.
int TfmMain::AddCategory(int kind)
{
    if (!ensureBudgetFileOpen())
        return 0;
    const int id = AddCategoryAction(*m_dm, kind, this);
    // Only a positive id counts as added; any other result leaves the entry panel and the views
    // untouched.
    if (id > 0) {
        // The entry panel exists only when a data module was present in wireSideBar, so it may be
        // null here.
        if (m_entryPanel)
            m_entryPanel->RefreshCategories(id);
        // The new category's id is passed so the entry panel can select it after reloading its
        // list.
        MarkDirty(ViewMask::CategoryAdded);
    }
    return id;
}

void TfmMain::CategoriesChanged()
{
    if (m_entryPanel)
        m_entryPanel->RefreshCategories();
}

void TfmMain::ApplyRecurringOutcome(const TRecurringOutcome &outcome)
{
    // A zero mask means the command changed nothing that needs redrawing.
    if (outcome.mask)
        MarkDirty(outcome.mask);
    // A transaction id takes precedence over a schedule id. The Transactions page is made current
    // first, so the view change happens on the page that shows the transaction.
    if (outcome.tid > 0) {
        m_pages->setCurrentIndex(int(TMainPage::Transactions));
        ChangeViewForTransaction(outcome.transactionDate, outcome.tid);
    } else if (outcome.atid > 0) {
        ChangeViewForSchedule(outcome.atid);
    }
}

void TfmMain::wireSideBar()
{
    // One hook is shared by the entry panel and the recurring command, so both add categories
    // through AddCategory and its refresh of the entry panel.
    const auto addCategory = [this](int kind) { return AddCategory(kind); };
    if (m_dm) {
        m_entryPanel = new TQuickEntryPanel(*m_dm);
        // The panel asks the main window to make sure a budget file is open before it saves
        // anything, and then jumps the view to the transaction it added.
        m_entryPanel->EnsureBudgetFileOpen = [this] { return ensureBudgetFileOpen(); };
        m_entryPanel->OnTransactionAdded = [this](const TTransaction &t) {
            ChangeViewForTransaction(t.FDate, t.FId);
        };
        m_entryPanel->SetAddCategoryHook(addCategory);
        connect(m_entryPanel, &TQuickEntryPanel::categoryChosen, this,
                &TfmMain::SetHighlightedCategory);
        connect(m_entryPanel, &TQuickEntryPanel::categoryAdded, this,
                [this] { MarkDirty(ViewMask::CategoryAdded); });
        m_sideBar->SetAddPanel(0, m_entryPanel);
        // A click on the activity calendar also sets the entry panel's date. This is separate from
        // the dayClicked command connected below.
        connect(m_sideBar->mcActivityCalendar, &QCalendarWidget::clicked, m_entryPanel,
                &TQuickEntryPanel::SetDate);
    }
    auto *recurringPanel = new TAddRecurringPanel;
    m_sideBar->SetAddPanel(1, recurringPanel);
    connect(recurringPanel, &TAddRecurringPanel::addRecurringClicked, this, [this, addCategory] {
        // The schedule command runs only once a budget file is open, and its outcome decides which
        // view to show.
        runCommand([&] {
            if (ensureBudgetFileOpen())
                ApplyRecurringOutcome(
                    NewScheduleCommand(*m_dm, RecurringTextsOf(m_texts), addCategory, this));
        });
    });
    TActivityCalendar *calendar = m_sideBar->mcActivityCalendar;
    // Calendar clicks run through runCommand like the menu commands.
    connect(calendar, &TActivityCalendar::dayClicked, this,
            [this] { runCommand([this] { mcActivityCalendarClick(); }); });
    connect(calendar, &TActivityCalendar::dayDoubleClicked, this,
            [this] { runCommand([this] { mcActivityCalendarDblClick(); }); });
}

void TfmMain::buildToolsMenu()
{
    TCommandActions &actions = *m_menuActions;
    m_toolsMenu->addSeparator();
    // The menu's longer caption for the Transactions page's "Import".
    QAction *import = m_transactions->btImport;
    // Triggers the Transactions page's own import action, so the menu entry and the button run the
    // same command.
    actions.Add(m_toolsMenu, TMainTexts::idImportStatement, "mnImportStatement",
                [import] { import->trigger(); });
    actions.Add(m_toolsMenu, TMainTexts::idImportRules, "mnImportRules", [this] {
        if (ensureBudgetFileOpen())
            TfmImportRules::ShowRules(*m_dm, this);
    });
    actions.Add(m_toolsMenu, TMainTexts::idBudgetWindow, "mnBudget", [this] {
        // The budget window gets runCommand so its own commands go through the main window.
        // Everything is marked dirty only when ShowBudget returns true.
        if (ensureBudgetFileOpen() &&
            TfmBudget::ShowBudget(
                *m_dm, CalendarDate(),
                [this](const std::function<void()> &command) { runCommand(command); }, this))
            MarkDirty(ViewMask::Everything);
    });
    actions.Add(m_toolsMenu, TMainTexts::idExportCsv, "mnExportCSV", [this] {
        if (ensureBudgetFileOpen())
            ExportToCSV(*m_dm, this, ActivePage() == TMainPage::Categories);
    });
    // Each time the Language menu is about to show, a separator and an edit-translation entry are
    // appended to it.
    connect(mnLanguage, &QMenu::aboutToShow, this, [this] {
        mnLanguage->addSeparator();
        QAction *translate = mnLanguage->addAction(m_texts(TMainTexts::idEditTranslation));
        translate->setObjectName(QStringLiteral("mnSelfTranslate"));
        connect(translate, &QAction::triggered, this, [this] {
            runCommand([this] {
                QString chosen;
                // The language switches only when the dialog returns true and settings are
                // available.
                if (TfmSelfTranslate::ShowSelfTranslate(Translator().GetLanguage(), chosen, this) &&
                    m_dm && m_dm->Settings())
                    SwitchLanguage(Translator(), *m_dm->Settings(), chosen);
            });
        });
    });
}

void TfmMain::buildHelpMenu()
{
    TCommandActions &actions = *m_menuActions;
    // The menu starts untitled, and actions.Caption supplies its text from a text id.
    m_helpMenu = menuBar()->addMenu(QString());
    m_helpMenu->setObjectName(QStringLiteral("mnHelp"));
    actions.Caption(m_helpMenu, TMainTexts::idHelpMenu);
    actions.Add(m_helpMenu, TMainTexts::idOnlineHelp, "mnOnlineHelp",
                [] { HelpLinks::OpenOnlineHelp(); });
    connect(m_sideBar, &TSideBar::onlineHelpRequested, this, [] { HelpLinks::OpenOnlineHelp(); });
    connect(m_sideBar, &TSideBar::helpPanelClosed, this, [this] {
        // Records in settings that the help panel was closed.
        if (m_dm && m_dm->Settings())
            m_dm->Settings()->WriteInteger(QStringLiteral("fmMain\\HideHelpPanel"), 1);
    });
    actions
        .Add(m_helpMenu, TMainTexts::idDocumentation, "mnDocumentation",
             [this] { THelpWindow::ShowHelp(QString(), this); })
        ->setShortcut(QKeySequence::HelpContents);
    actions.Add(m_helpMenu, TMainTexts::idFeedback, "mnFeedback",
                [] { HelpLinks::OpenFeedback(); });
    actions.Add(m_helpMenu, TMainTexts::idCheckForUpdates, "mnCheckForUpdates", [this] {
        // The menu command passes false for both flags, where the quiet check passes true and its
        // atStart.
        if (m_dm && m_dm->Settings())
            CheckForUpdate(*m_dm->Settings(), false, false, this);
    });
    m_helpMenu->addSeparator();
    mnAbout = m_helpMenu->addAction(QString());
    mnAbout->setObjectName(QStringLiteral("mnAbout"));
    // AboutRole lets Qt move this entry to the application menu on platforms that have one.
    mnAbout->setMenuRole(QAction::AboutRole);
    actions.Bind(mnAbout, [this] { TfmAbout::ShowAbout(this); });
}

void TfmMain::checkForUpdateQuietly(bool atStart)
{
    // The quiet check runs only once the launch counter is above 10, so on the 11th launch but not
    // the 10th.
    if (m_dm && m_dm->Settings() && m_dm->LaunchCounter > 10)
        CheckForUpdate(*m_dm->Settings(), true, atStart, this);
}
