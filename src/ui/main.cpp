/*
 * Builds and drives the main window. The constructor creates the pages and side bar first, then
 * the menus, then lets each page wire its commands, and only then applies the texts, because
 * applyTexts sets captions on every menu action and page. Menu actions go through runCommand. It
 * runs the work only while the budget file is still in place, turns a raised error into a message
 * box, and then updates the file menu, the edit menu and the caption. The translator hands over
 * texts key by key through Translate, which only stores them, and PostTranslate then applies them
 * all at once.
 */
#include "ui/main.h"
#include "app/command.h"

#include "data/data_module.h"
#include "i18n/language_menu.h"
#include "i18n/translator.h"
#include "ledger/transaction_store.h"
#include "recurring/schedule_store.h"
#include "shell/date_edit.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/command_actions.h"
#include "ui/data_grid.h"
#include "ui/main_pages.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QTabWidget>

// The pages must exist before buildMenus and WireCommands dereference them. m_registered becomes
// true only after the translator pass, and the destructor removes the window from the translator
// only in that case.
TfmMain::TfmMain(Tdm *dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("fmMain"));
    m_menuActions = std::make_unique<TCommandActions>(*this);
    buildPages();
    buildMenus();
    m_transactions->WireCommands(*this);
    m_schedule->WireCommands(*this);
    m_categories->WireCommands(*this);
    m_overview->WireCommands(*this);
    wireSideBar();
    buildToolsMenu();
    buildHelpMenu();
    connect(m_pages, &QTabWidget::currentChanged, this, &TfmMain::pageChanged);
    applyTexts();
    Translator().Translate(this);
    m_registered = true;
    if (m_dm) {
        // Category and rule names follow a language switch; the views show them anew.
        connect(&Translator(), &TQuillonTranslator::LanguageSwitched, this,
                [this] { runCommand([this] { MarkDirty(ViewMask::Everything); }); });
    }

    // The period: the calendar's month.
    m_sideBar->mcActivityCalendar->SetDateQuietly(QDate::currentDate());
    // Read after the calendar was set to today, so the working period starts at the current month.
    currentMonth = YearMonthKey(CalendarDate());
    SetCurrentMonthBounds();
    DoubleClickDay = false;
    DoubleClickDate = QDate();
    m_pages->setCurrentIndex(int(TMainPage::Transactions));
    // Loading runs through runCommand so that an engine error becomes a message instead of an
    // exception out of the constructor. Without a connection, only the forced refresh of every
    // view runs.
    runCommand([this] {
        if (connected()) {
            m_dm->UpdateMonth(DateToDouble(CalendarDate()));
            m_dm->Transactions().LoadTransactionsToMemoryTable(0);
            m_dm->Schedules().LoadrecurringToMemoryTable(0);
        }
        MarkDirty(ViewMask::Everything, true, true);
    });
    rememberBudgetFile();
    RestoreSettings();
    UpdateCaption();
    UpdateFileMenu();
}

TfmMain::~TfmMain()
{
    if (m_registered)
        Translator().RemoveForm(this);
}

void TfmMain::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->setDocumentMode(true);
    m_transactions = new TPageTransactions(m_dm, m_pages);
    m_schedule = new TPageSchedule(m_dm, m_pages);
    m_categories = new TPageCategories(m_dm, m_pages);
    m_overview = new TPageOverview(m_pages);
    // Tabs start without text; applyTexts fills them in. Their order has to match the TMainPage
    // values used by ActivePage and setTabText, and the four View menu actions that select the
    // page by index.
    for (QWidget *page :
         std::initializer_list<QWidget *>{m_transactions, m_schedule, m_categories, m_overview})
        m_pages->addTab(page, QString());
    m_sideBar = new TSideBar(this);

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_sideBar);
    // Stretch 1 gives the pages all the extra width, while the side bar keeps stretch 0.
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);
}

void TfmMain::buildMenus()
{
    // `action` is a reference, so the member pointer named by the caller is set here. Every action
    // built this way runs its work through runCommand, so errors are shown and the menus are
    // updated afterwards.
    const auto command = [this](QMenu *menu, QAction *&action, const char *name,
                                const std::function<void()> &work) {
        action = menu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, work] { runCommand(work); });
    };

    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->setObjectName(QStringLiteral("mnFile"));
    command(m_fileMenu, mnOpenFileManager, "mnOpenFileManager",
            [this] { mnOpenFileManagerClick(); });
    mnOpenFileManager->setShortcut(QKeySequence::Open);
    command(m_fileMenu, mnOpenCurrent, "mnOpenCurrent", [this] { ReloadBudgetFile(); });
    m_fileMenu->addSeparator();
    command(m_fileMenu, mnSetPassword, "mnSetPassword", [this] { mnSetPasswordClick(); });
    command(m_fileMenu, mnCompact, "mnCompact", [this] { mnCompactClick(); });
    command(m_fileMenu, mnSaveCopy, "mnSaveCopy", [this] { mnSaveCopyClick(); });
    mnSaveCopy->setShortcut(QKeySequence::SaveAs);
    m_fileMenu->addSeparator();
    command(m_fileMenu, mnBackup, "mnBackup", [this] { mnBackupClick(); });
    command(m_fileMenu, mnRestore, "mnRestore", [this] { mnRestoreClick(); });
    m_fileMenu->addSeparator();
    mnExit = m_fileMenu->addAction(QString());
    mnExit->setObjectName(QStringLiteral("mnExit"));
    mnExit->setShortcut(QKeySequence::Quit);
    mnExit->setMenuRole(QAction::QuitRole);
    // Exit bypasses runCommand and closes the window directly, so closeEvent does the saving.
    connect(mnExit, &QAction::triggered, this, &QWidget::close);
    // The enabling is recomputed each time the menu opens rather than being kept current.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &TfmMain::UpdateFileMenu);

    m_editMenu = menuBar()->addMenu(QString());
    m_editMenu->setObjectName(QStringLiteral("mnEdit"));
    command(m_editMenu, mnUndo, "mnUndo", [this] { StepHistory(true); });
    mnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    command(m_editMenu, mnRedo, "mnRedo", [this] { StepHistory(false); });
    mnRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_editMenu->addSeparator();
    command(m_editMenu, mnHistory, "mnHistory", [this] { ShowHistory(); });
    connect(m_editMenu, &QMenu::aboutToShow, this, &TfmMain::UpdateEditMenu);

    m_viewMenu = menuBar()->addMenu(QString());
    m_viewMenu->setObjectName(QStringLiteral("mnView"));
    auto *pages = new QActionGroup(this);
    // One exclusive group for the four pages, bound to Alt+1 to Alt+4. For example, page 2 gets
    // Qt::Key_1 + 2 = Key_3, so Alt+3 shows the Categories tab.
    for (int page = 0; page < 4; ++page) {
        QAction *action = m_viewMenu->addAction(QString());
        action->setObjectName(QStringLiteral("mnViewPage%1").arg(page));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + page)));
        pages->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, page] { m_pages->setCurrentIndex(page); });
        mnViewPages[page] = action;
    }
    m_viewMenu->addSeparator();
    mnNetbook = m_viewMenu->addAction(QString());
    mnNetbook->setObjectName(QStringLiteral("mnNetbook"));
    mnNetbook->setCheckable(true);
    connect(mnNetbook, &QAction::triggered, this, [this](bool on) { SetNetbookMode(on); });
    // The checks are set only when the menu opens, so they also follow tab clicks and mode changes
    // made elsewhere.
    connect(m_viewMenu, &QMenu::aboutToShow, this, [this] {
        mnNetbook->setChecked(FNetbookMode);
        mnViewPages[m_pages->currentIndex()]->setChecked(true);
    });
    m_viewMenu->addSeparator();
    // Ctrl+F: into the search box of the page shown.
    mnFind = m_viewMenu->addAction(QString());
    mnFind->setObjectName(QStringLiteral("mnFind"));
    mnFind->setShortcut(QKeySequence::Find);
    connect(mnFind, &QAction::triggered, this, &TfmMain::focusSearch);

    m_settingsMenu = menuBar()->addMenu(QString());
    m_settingsMenu->setObjectName(QStringLiteral("mnSettings"));
    command(m_settingsMenu, mnGridBackground, "mnGridBackground",
            [this] { ChangeGridBackground(BackgroundTarget()); });
    command(m_settingsMenu, mnBackupSettings, "mnBackupSettings",
            [this] { mnBackupSettingsClick(); });
    mnLanguage = m_settingsMenu->addMenu(QString());
    mnLanguage->setObjectName(QStringLiteral("mnLanguage"));
    connect(mnLanguage, &QMenu::aboutToShow, this, &TfmMain::RebuildLanguageMenu);

    m_toolsMenu = menuBar()->addMenu(QString());
    m_toolsMenu->setObjectName(QStringLiteral("mnTools"));
    command(m_toolsMenu, mnCategoriesSetup, "mnCategoriesSetup",
            [this] { mnCategoriesSetupClick(); });
    command(m_toolsMenu, mnDeleteTransactions, "mnDeleteTransactions",
            [this] { mnDeleteTransactionsClick(); });
    // Both tools need an open budget file, so they are greyed out without a connection.
    connect(m_toolsMenu, &QMenu::aboutToShow, this, [this] {
        mnCategoriesSetup->setEnabled(connected());
        mnDeleteTransactions->setEnabled(connected());
    });
}

void TfmMain::RebuildLanguageMenu()
{
    // The list is rebuilt on each opening, so the check mark follows the current language.
    mnLanguage->clear();
    auto *group = new QActionGroup(mnLanguage);
    for (const TLanguageMenuItem &item : BuildLanguageMenuItems(Translator())) {
        QAction *action = mnLanguage->addAction(item.Caption);
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setToolTip(item.Code);
        action->setStatusTip(item.Code);
        group->addAction(action);
        // A copy for the lambda, since `item` refers into a temporary list that is gone once the
        // menu is built.
        const QString code = item.Code;
        connect(action, &QAction::triggered, this, [this, code] {
            runCommand([this, code] {
                // With settings available, the switch goes through SwitchLanguage with them;
                // otherwise only the translator's language is changed.
                if (m_dm && m_dm->Settings())
                    SwitchLanguage(Translator(), *m_dm->Settings(), code);
                else
                    Translator().SetLanguage(code);
            });
        });
    }
}

void TfmMain::Translate(quint16 iKey, const QString &value)
{
    // Stored only; nothing on screen changes until PostTranslate calls applyTexts.
    m_texts.Set(iKey, value);
}

void TfmMain::PostTranslate()
{
    applyTexts();
}

void TfmMain::applyTexts()
{
    const TMainTexts &t = m_texts;
    m_menuActions->Retranslate(t);
    mnAbout->setText(t.Format(TMainTexts::idAbout, QStringList{GetProductName()}));
    m_fileMenu->setTitle(t(TMainTexts::idFileMenu));
    mnOpenFileManager->setText(t(TMainTexts::idOpenFileManager));
    mnOpenCurrent->setText(t(TMainTexts::idOpenCurrent));
    mnSetPassword->setText(t(TMainTexts::idSetPassword));
    mnCompact->setText(t(TMainTexts::idCompact));
    mnSaveCopy->setText(t(TMainTexts::idSaveCopy));
    mnBackup->setText(t(TMainTexts::idBackup));
    mnRestore->setText(t(TMainTexts::idRestore));
    mnExit->setText(t(TMainTexts::idExit));
    m_viewMenu->setTitle(t(TMainTexts::idViewMenu));
    const quint16 pageItems[] = {TMainTexts::idViewTransactions, TMainTexts::idViewRecurring,
                                 TMainTexts::idViewCategories, TMainTexts::idViewOverview};
    for (int page = 0; page < 4; ++page)
        mnViewPages[page]->setText(t(pageItems[page]));
    mnNetbook->setText(t(TMainTexts::idNetbook));
    mnFind->setText(t(TMainTexts::idSearch));
    m_settingsMenu->setTitle(t(TMainTexts::idSettingsMenu));
    mnGridBackground->setText(t(TMainTexts::idGridBackground));
    mnBackupSettings->setText(t(TMainTexts::idBackupSettings));
    mnLanguage->setTitle(t(TMainTexts::idLanguage));
    m_toolsMenu->setTitle(t(TMainTexts::idToolsMenu));
    m_editMenu->setTitle(t(TMainTexts::idEditMenu));
    mnHistory->setText(t(TMainTexts::idHistory));
    // The Undo and Redo captions are built there from the new texts, so they are refreshed along
    // with the rest.
    UpdateEditMenu();
    mnCategoriesSetup->setText(t(TMainTexts::idCategoriesSetup));
    mnDeleteTransactions->setText(t(TMainTexts::idDeleteTransactions));

    m_pages->setTabText(int(TMainPage::Transactions), t(TMainTexts::idTransactions));
    // The Recurring tab's caption comes from showDueCount because it carries the number of due
    // occurrences.
    showDueCount();
    m_pages->setTabText(int(TMainPage::Categories), t(TMainTexts::idCategoriesPage));
    m_pages->setTabText(int(TMainPage::Overview), t(TMainTexts::idOverviewPage));
    m_transactions->Retranslate(t);
    m_schedule->Retranslate(t);
    m_categories->Retranslate(t);
    m_overview->Retranslate(t);
    m_sideBar->Retranslate(t);
    // Calendar month and day names follow the chosen language, both in date editors and in the
    // side bar calendar.
    const QLocale names = TQuillonTranslator::NamesLocale(Translator().GetLanguage());
    TDateEdit::SetCalendarLocale(names);
    m_sideBar->SetCalendarLocale(names);
    // The daily summary is redrawn with the new texts when connected, or when the label is still
    // empty.
    if (m_transactions->laDailyTotalLabel->text().isEmpty() || connected())
        m_transactions->ShowDaySummary();
    UpdateCaption();
}

QString TfmMain::budgetFileFilter() const
{
    // The translated name followed by the patterns, for example "<files text> (*.pnrc *.mdb)".
    return m_texts.Format(TMainTexts::idFiles, {GetProductName()}) +
           QStringLiteral(" (*.pnrc *.mdb)");
}

void TfmMain::UpdateCaption()
{
    // The alias is shown only when there is a data module, a live connection and a current budget
    // file.
    const TBudgetFile *current =
        m_dm && m_dm->CheckConnection() ? m_dm->CurrentBudgetFile() : nullptr;
    setWindowTitle(current ? QStringLiteral("%1 - %2").arg(current->FAlias, GetProductName())
                           : GetProductName());
}

TMainPage TfmMain::ActivePage() const
{
    // currentIndex is -1 when no tab is current; clamping turns that into 0, the Transactions
    // page, and keeps the cast within the four pages.
    return TMainPage(std::clamp(m_pages->currentIndex(), 0, 3));
}

bool TfmMain::connected() const
{
    return m_dm && m_dm->CheckConnection();
}

void TfmMain::runCommand(const std::function<void()> &command)
{
    // The override cursor is restored so that a wait cursor does not stay over the message box.
    const auto showEngineError = [this](QString text, int code, TDatabaseError::Kind kind) {
        QApplication::restoreOverrideCursor();
        // The low byte is SQLite's primary result code. For example, extended code 266 & 0xFF = 10
        // (I/O error), which gets the "file unavailable" preface; 8 gets the read-only preface
        // instead.
        const int primary = code & 0xFF;
        if (primary == 8) // SQLITE_READONLY
            text = m_texts(TMainTexts::idReadOnly) + QLatin1String("\n\n") + text;
        else if (primary == 10 || primary == 11 || primary == 14 || primary == 26 ||
                 kind == TDatabaseError::Kind::FileNotFound ||
                 kind == TDatabaseError::Kind::NotABudgetFile)
            text = m_texts(TMainTexts::idFileUnavailable) + QLatin1String("\n\n") + text;
        ShowMessageBox(text, Mb::Ok | Mb::IconError);
    };
    try {
        // When the budget file is no longer in place the command is skipped, but the menus and
        // caption below are still updated.
        if (checkBudgetFileInPlace())
            command();
    } catch (const TDatabaseError &error) {
        showEngineError(error.message(), error.engineCode(), error.kind());
    } catch (const TCommandError &error) {
        // Command errors carry the engine's code and kind, so they get the same prefaces.
        showEngineError(error.message(), error.engineCode(), error.engineKind());
    } catch (const std::exception &error) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
    }
    // Runs after success and after every caught error, since the command may have opened, closed
    // or changed the file.
    UpdateFileMenu();
    UpdateEditMenu();
    UpdateCaption();
}

bool TfmMain::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool handled = QMainWindow::event(event);
    // ActiveFirstTime is cleared before the queued call, so the first activation runs only once
    // even if activation events repeat.
    if (event->type() == QEvent::WindowActivate && ActiveFirstTime) {
        ActiveFirstTime = false;
        // After the window is up, so that the approval has its owner on screen.
        QMetaObject::invokeMethod(
            this, [this] { runCommand([this] { FirstActivation(); }); }, Qt::QueuedConnection);
    }
    // A repaint picks up the new language or palette.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        update();
    return handled;
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Closing is never refused.
    try {
        // Settings are saved before the base class accepts the close.
        SaveSettings();
        checkForUpdateQuietly(false);
    } catch (const std::exception &) {
        // Settings that cannot be written do not keep the window open.
    }
    QMainWindow::closeEvent(event);
}
