/*
 * Builds the overview page as a tab widget with two empty tabs, then fills them with a totals
 * chart and an expenses pie once a host is wired. The constructor only makes the tabs.
 * WireCommands stores the host and creates both charts, and Draw and the chart part of Retranslate
 * depend on that having happened. Draw reads the host's data module and calendar date on each
 * call, so the page keeps no copy of the budget data.
 */
#include "ui/page_overview.h"

#include "ui/charts.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TPageOverview::TPageOverview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTotal"));
    pcCharts = new QTabWidget(this);
    pcCharts->setObjectName(QStringLiteral("pcCharts"));
    tsTotalsOverview = new QWidget(pcCharts);
    tsTotalsOverview->setObjectName(QStringLiteral("tsTotalsOverview"));
    tsExpensesOverview = new QWidget(pcCharts);
    tsExpensesOverview->setObjectName(QStringLiteral("tsExpensesOverview"));
    // Tab 0 holds the totals chart and tab 1 the pie, and Retranslate sets their captions by these
    // indexes, so this order must stay.
    pcCharts->addTab(tsTotalsOverview, QString());
    pcCharts->addTab(tsExpensesOverview, QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pcCharts);
}

void TPageOverview::WireCommands(TPageHost &host)
{
    m_host = &host;
    // Gives a tab placeholder a layout without margins holding the chart, so the chart fills the
    // whole tab.
    const auto fill = [](QWidget *place, QWidget *content) {
        auto *layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    overviewChart = new TTotalsOverviewChart;
    fill(tsTotalsOverview, overviewChart);
    pieChart = new TExpensesPieChart;
    // The pie keeps a pointer to the overview chart's print button, so the overview chart must be
    // created first.
    pieChart->OtherPrint = overviewChart->btPrint;
    pieChart->Translate(34008, pieChart->btPrint->text());
    fill(tsExpensesOverview, pieChart);
}

void TPageOverview::Draw()
{
    // Nothing is drawn before WireCommands or while no budget file is open; the data module is
    // dereferenced below only after this check.
    if (!m_host || !m_host->Connected())
        return;
    overviewChart->DrawTotalsOverview(*m_host->Data(), m_host->CalendarDate());
    pieChart->DrawExpensesPie(*m_host->Data(), m_host->CalendarDate());
}

void TPageOverview::Retranslate(const TMainTexts &texts)
{
    pcCharts->setTabText(0, texts(TMainTexts::idTotalsOverview));
    pcCharts->setTabText(1, texts(TMainTexts::idExpensesOverview));
    // Before WireCommands there are no charts to give texts to, so only the tab captions change.
    if (!overviewChart)
        return;
    // Every caption the two charts draw with is collected into one TChartTexts, rebuilt from the
    // main texts on each call.
    TChartTexts chart;
    chart.OverviewTitle = texts(TMainTexts::idOverviewTitle);
    chart.Income = texts(TMainTexts::idIncome);
    chart.Expenses = texts(TMainTexts::idExpenses);
    chart.NetIncome = texts(TMainTexts::idNetIncome);
    chart.RunningTotal = texts(TMainTexts::idRunningTotal);
    chart.ExpensesFor = texts(TMainTexts::idExpensesFor);
    chart.YearToDate = texts(TMainTexts::idYearToDate);
    chart.Last12Months = texts(TMainTexts::idLast12Months);
    chart.ByGroups = texts(TMainTexts::idByGroups);
    chart.ByCategories = texts(TMainTexts::idByCategories);
    chart.Unassigned = texts(TMainTexts::idUnassigned);
    chart.CategoryNumber = texts(TMainTexts::idCategoryNumber);
    chart.Other = texts(TMainTexts::idOther);
    chart.Overspent = texts(TMainTexts::idOverspent);
    overviewChart->SetTexts(chart);
    // The pie's choices keep the captions of its own section.
    pieChart->SetTexts(chart, {});
}
