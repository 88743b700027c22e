// The main window's commands that open the entry, editing, import, report, chart, help and
// update windows: toolbar buttons, menu items and the side bar's entry panels.

#include "ui/main.h"

#include "data/data_module.h"
#include "i18n/form_self_translate.h"
#include "i18n/language_menu.h"
#include "ledger/category_commands.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "recurring/schedule_store.h"
#include "reports/csv_export_command.h"
#include "reports/report_preview.h"
#include "shell/date_utils.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "ui/charts.h"
#include "ui/data_grid.h"
#include "ui/form_about.h"
#include "ui/form_import_rules.h"
#include "ui/form_import_transactions.h"
#include "ui/form_transaction.h"
#include "ui/form_transaction_view.h"
#include "ui/help_links.h"
#include "ui/help_window.h"
#include "ui/main_pages.h"
#include "ui/main_wiring.h"
#include "ui/quick_entry_panel.h"
#include "ui/schedule_commands.h"
#include "ui/search_box.h"
#include "ui/side_bar.h"
#include "ui/transaction_commands.h"
#include "update/check_for_update.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void fill(QWidget *place, QWidget *content)
{
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace

int TfmMain::AddCategory(int kind)
{
    if (!ensureBudgetFileOpen())
        return 0;
    const int id = AddCategoryCommand(m_dm->Categories(), kind, this);
    if (id > 0) {
        m_wiring->panel->RefreshCategories(id);
        MarkDirty(ViewMask::CategoryAdded);
    }
    return id;
}

void TfmMain::applyRecurringOutcome(const TRecurringOutcome &outcome)
{
    if (outcome.mask)
        MarkDirty(outcome.mask);
    if (outcome.tid > 0) {
        m_pages->setCurrentIndex(int(TMainPage::Transactions));
        ChangeViewForTransaction(outcome.transactionDate, outcome.tid);
    } else if (outcome.atid > 0) {
        ChangeViewForSchedule(outcome.atid);
    }
}

void TfmMain::wireCommands()
{
    m_wiring = std::make_unique<TWiring>();
    TWiring &w = *m_wiring;
    const auto addCategory = [this](int kind) { return AddCategory(kind); };
    const auto action = [this, &w](QWidget *owner, quint16 textId, const char *name,
                                   const std::function<void()> &work) {
        auto *a = new QAction(owner);
        a->setObjectName(QLatin1String(name));
        owner->addAction(a);
        connect(a, &QAction::triggered, this, [this, work] { runCommand(work); });
        w.captions.append({a, textId});
        return a;
    };
    const auto recurringTexts = [this] {
        TRecurringTexts t;
        t.Recurring = m_texts(TMainTexts::idRecurring);
        t.DeleteItem = m_texts(TMainTexts::idDeleteSelectedItem);
        return t;
    };

    // --- the side bar's entry panels
    if (m_dm) {
        w.panel = new TQuickEntryPanel(*m_dm);
        w.panel->EnsureBudgetFileOpen = [this] { return ensureBudgetFileOpen(); };
        w.panel->OnTransactionAdded = [this](const TTransaction &t) {
            ChangeViewForTransaction(t.FDate, t.FId);
        };
        w.panel->SetAddCategoryHook(addCategory);
        connect(w.panel, &TQuickEntryPanel::categoryChosen, this, &TfmMain::SetHighlightedCategory);
        connect(w.panel, &TQuickEntryPanel::categoryAdded, this,
                [this] { MarkDirty(ViewMask::CategoryAdded); });
        m_sideBar->SetAddPanel(0, w.panel);
        connect(m_sideBar->mcActivityCalendar, &QCalendarWidget::clicked, w.panel,
                [this](const QDate &date) { m_wiring->panel->SetDate(date); });
    }
    w.recurringPanel = new TAddRecurringPanel;
    m_sideBar->SetAddPanel(1, w.recurringPanel);
    connect(w.recurringPanel, &TAddRecurringPanel::addRecurringClicked, this,
            [this, recurringTexts, addCategory] {
                runCommand([&] {
                    if (ensureBudgetFileOpen())
                        applyRecurringOutcome(
                            NewScheduleCommand(*m_dm, recurringTexts(), addCategory, this));
                });
            });

    // --- transactions page
    QToolBar *tb = m_transactions->tbTransactions;
    QAction *first = tb->actions().value(0);
    QAction *newTransaction = action(tb, 29057, "btNewTransaction", [this, addCategory] {
        if (!ensureBudgetFileOpen())
            return;
        TTransaction t;
        if (TransactionCommands::NewTransaction(*m_dm, t, this, addCategory))
            ChangeViewForTransaction(t.FDate, t.FId);
    });
    newTransaction->setShortcut(QKeySequence::New);
    const auto editTransaction = [this, addCategory] {
        if (!connected())
            return;
        TTransaction t;
        if (TransactionCommands::EditCurrentTransaction(
                *m_dm, m_dm->Transactions().tmTransactions(), t, this, addCategory))
            ChangeViewForTransaction(t.FDate, t.FId);
    };
    QAction *editAction = action(tb, 29058, "btEditTransaction", editTransaction);
    QAction *recur = action(tb, 29059, "btRecur", [this, recurringTexts, addCategory] {
        if (!connected())
            return;
        const TTransactionRow *row = m_dm->Transactions().tmTransactions().CurrentRow();
        TTransaction t;
        if (!row || !m_dm->Transactions().GetTransactionData(row->tid, t))
            return;
        applyRecurringOutcome(RecurCommand(*m_dm, t, recurringTexts(), addCategory, this));
    });
    tb->insertActions(first, {newTransaction, editAction, recur});
    tb->addSeparator();
    action(tb, 29060, "btPrintTransactions", [this] {
        if (!connected())
            return;
        TReportSource source;
        source.calendarDate = DateToDouble(CalendarDate());
        source.dayMode = DoubleClickDay;
        source.searchText = m_transactions->edSearchTransactions->Search();
        PrintPreviewReport(*m_dm, TReportKind::Transactions, this, source);
    });
    QAction *import = action(tb, 29061, "btImport", [this, addCategory] {
        if (!ensureBudgetFileOpen())
            return;
        const int tid = TfmImportTransactions::ShowForImport(
            *m_dm,
            [this, addCategory](TTransaction &t) {
                return TfmTransaction::EditTransaction(*m_dm, t, this, addCategory);
            },
            addCategory, this);
        if (tid > 0) {
            TTransaction t;
            if (m_dm->Transactions().GetTransactionData(tid, t))
                ChangeViewForTransaction(t.FDate, t.FId);
        } else {
            MarkDirty(ViewMask::CategoryAdded);
        }
    });
    connect(m_transactions->grTransactions, &TDataGrid::activatedRow, this,
            [this, editTransaction] { runCommand(editTransaction); });

    // --- recurring page
    QToolBar *ts = m_schedule->tbSchedule;
    QAction *newSchedule = action(ts, 29057, "btNewSchedule", [this, recurringTexts, addCategory] {
        if (ensureBudgetFileOpen())
            applyRecurringOutcome(NewScheduleCommand(*m_dm, recurringTexts(), addCategory, this));
    });
    const auto editSchedule = [this, recurringTexts, addCategory] {
        if (connected())
            applyRecurringOutcome(EditScheduleCommand(*m_dm, recurringTexts(), addCategory, this));
    };
    QAction *editScheduleAction = action(ts, 29058, "btEditSchedule", editSchedule);
    ts->insertActions(ts->actions().value(0), {newSchedule, editScheduleAction});
    connect(m_schedule->grSchedule, &TDataGrid::activatedRow, this,
            [this, editSchedule] { runCommand(editSchedule); });

    // --- categories page
    QToolBar *tc = m_categories->tbCategories;
    const auto currentCategory = [this]() -> int {
        TQueryTableModel &view = m_dm->Totals().quCategories();
        if (!view.Active() || view.Eof())
            return -1;
        return view.FieldValue(QStringLiteral("catid")).toInt();
    };
    w.categoriesNew = new QMenu(this);
    w.captions.append({w.categoriesNew->addAction(
                           QString(), this, [this] { runCommand([this] { AddCategory(1); }); }),
                       29138});
    w.captions.append({w.categoriesNew->addAction(
                           QString(), this, [this] { runCommand([this] { AddCategory(2); }); }),
                       29041});
    QAction *newCategory = action(tc, 29057, "btNewCategory", [this] { AddCategory(1); });
    newCategory->setMenu(w.categoriesNew);
    const auto editCategory = [this, currentCategory] {
        if (!connected())
            return;
        TCategoryCommandTexts texts;
        if (EditCategoryCommand(m_dm->Categories(), currentCategory(), texts, this)) {
            m_wiring->panel->RefreshCategories();
            MarkDirty(ViewMask::Everything);
        }
    };
    QAction *editCategoryAction = action(tc, 29058, "btEditCategory", editCategory);
    QAction *deleteCategory =
        action(tc, 29029, "btDeleteCategory", [this, currentCategory, addCategory] {
            if (!connected())
                return;
            const TDeleteCategoryResult result =
                DeleteCategoryCommand(m_dm->Categories(), currentCategory(), 0,
                                      TCategoryCommandTexts(), addCategory, this);
            if (result.deleted) {
                m_wiring->panel->RefreshCategories();
                MarkDirty(ViewMask::Everything);
                if (result.locateId >= 0)
                    m_dm->Totals().LocateCategory(result.locateId);
            }
        });
    tc->insertActions(tc->actions().value(0), {newCategory, editCategoryAction, deleteCategory});
    tc->addSeparator();
    const auto report = [this](TReportKind kind) {
        return [this, kind] {
            if (!connected())
                return;
            TReportSource source;
            source.calendarDate = DateToDouble(CalendarDate());
            PrintPreviewReport(*m_dm, kind, this, source);
        };
    };
    w.categoriesPrint = new QMenu(this);
    const QList<QPair<quint16, TReportKind>> reports{{29091, TReportKind::Summary},
                                                     {29076, TReportKind::SummaryYTD},
                                                     {29077, TReportKind::Summary12Months},
                                                     {29084, TReportKind::Colors}};
    for (const auto &[id, kind] : reports)
        w.captions.append({w.categoriesPrint->addAction(
                               QString(), this, [this, run = report(kind)] { runCommand(run); }),
                           id});
    QAction *printCategories = action(tc, 29060, "btPrintCategories", report(TReportKind::Summary));
    printCategories->setMenu(w.categoriesPrint);
    const auto view = [this, currentCategory](int range) {
        return [this, currentCategory, range] {
            if (!connected() || currentCategory() < 0)
                return;
            TTransactionViewHooks hooks;
            hooks.edited = [this](const TTransaction &t) {
                ChangeViewForTransaction(t.FDate, t.FId);
            };
            hooks.deleted = [this](double date) {
                FollowDate(date);
                MarkDirty(ViewMask::Everything);
            };
            TfmTransactionView::ShowTransactionView(*m_dm, range, currentCategory(), CalendarDate(),
                                                    hooks, this);
        };
    };
    action(tc, 29063, "btMonth", view(1));
    action(tc, 29064, "btYear", view(2));
    action(tc, 29065, "bt12Months", view(3));
    connect(m_categories->grCategories, &TDataGrid::activatedRow, this,
            [this, editCategory] { runCommand(editCategory); });

    // --- charts
    w.trend = new TCategoryTrendChart;
    fill(m_categories->paChart1, w.trend);
    w.overview = new TTotalsOverviewChart;
    fill(m_overview->tsTotalsOverview, w.overview);
    w.pie = new TExpensesPieChart;
    w.pie->OtherPrint = w.overview->btPrint;
    w.pie->Translate(34008, w.pie->btPrint->text());
    fill(m_overview->tsExpensesOverview, w.pie);
    m_drawOverview = [this] {
        if (!connected())
            return;
        m_wiring->overview->DrawTotalsOverview(*m_dm, CalendarDate());
        m_wiring->pie->DrawExpensesPie(*m_dm, CalendarDate());
    };
    if (m_dm) {
        connect(&m_dm->Totals().quCategories(), &TCursorModel::currentRowChanged, this,
                [this, currentCategory] {
                    if (connected())
                        m_wiring->trend->DrawCategoryTrend(*m_dm, currentCategory(),
                                                           CalendarDate());
                });
    }

    // --- tools, settings and help menus
    m_toolsMenu->addSeparator();
    // The menu's longer caption for the toolbar's "Import".
    action(m_toolsMenu, 29071, "mnImportStatement", [import] { import->trigger(); });
    action(m_toolsMenu, 29074, "mnImportRules", [this] {
        if (ensureBudgetFileOpen())
            TfmImportRules::ShowRules(*m_dm, this);
    });
    action(m_toolsMenu, 29072, "mnExportCSV", [this] {
        if (ensureBudgetFileOpen())
            ExportToCSV(*m_dm, this, ActivePage() == TMainPage::Categories);
    });
    connect(mnLanguage, &QMenu::aboutToShow, this, [this] {
        mnLanguage->addSeparator();
        QAction *translate = mnLanguage->addAction(m_texts(29073));
        translate->setObjectName(QStringLiteral("mnSelfTranslate"));
        connect(translate, &QAction::triggered, this, [this] {
            runCommand([this] {
                QString chosen;
                if (TfmSelfTranslate::ShowSelfTranslate(Translator().GetLanguage(), chosen, this) &&
                    m_dm && m_dm->Settings())
                    SwitchLanguage(Translator(), *m_dm->Settings(), chosen);
            });
        });
    });

    w.helpMenu = menuBar()->addMenu(QString());
    w.helpMenu->setObjectName(QStringLiteral("mnHelp"));
    action(w.helpMenu, 29067, "mnOnlineHelp", [] { HelpLinks::OpenOnlineHelp(); });
    action(w.helpMenu, 29068, "mnDocumentation", [this] {
        THelpWindow::ShowHelp(QString(), this);
    })->setShortcut(QKeySequence::HelpContents);
    action(w.helpMenu, 29069, "mnFeedback", [] { HelpLinks::OpenFeedback(); });
    action(w.helpMenu, 29070, "mnCheckForUpdates", [this] {
        if (m_dm && m_dm->Settings())
            CheckForUpdate(*m_dm->Settings(), false, false, this);
    });
    w.helpMenu->addSeparator();
    QAction *about =
        action(w.helpMenu, TMainTexts::idAbout, "mnAbout", [this] { TfmAbout::ShowAbout(this); });
    about->setMenuRole(QAction::AboutRole);
    applyWiringTexts();
}

void TfmMain::applyWiringTexts()
{
    if (!m_wiring)
        return;
    for (const auto &[a, id] : std::as_const(m_wiring->captions)) {
        QString text = m_texts(id);
        if (id == TMainTexts::idAbout)
            text = m_texts.Format(id, QStringList{GetProductName()});
        a->setText(text);
    }
    m_wiring->helpMenu->setTitle(m_texts(29066));
    TChartTexts chart;
    chart.OverviewTitle = m_texts(29082);
    chart.Income = m_texts(TMainTexts::idIncome);
    chart.Expenses = m_texts(TMainTexts::idExpenses);
    chart.NetIncome = m_texts(TMainTexts::idNetIncome);
    chart.RunningTotal = m_texts(TMainTexts::idRunningTotal);
    chart.ExpensesFor = m_texts(29092);
    chart.YearToDate = m_texts(29078);
    chart.Last12Months = m_texts(29094);
    chart.ByGroups = m_texts(29080);
    chart.ByCategories = m_texts(29079);
    chart.Unassigned = m_texts(29124);
    chart.CategoryNumber = m_texts(29085);
    chart.Other = m_texts(29104);
    chart.Overspent = m_texts(29141);
    m_wiring->overview->SetTexts(chart);
}

void TfmMain::checkForUpdateQuietly(bool atStart)
{
    if (m_dm && m_dm->Settings() && m_dm->LaunchCounter > 10)
        CheckForUpdate(*m_dm->Settings(), true, atStart, this);
}
