#pragma once

#include <QDate>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class Tdm;
class TDataGrid;
class TExpensesPieChart;
class TMainTexts;
class TPageHost;
class TTotalsOverviewChart;
class TSearchBox;
class TTotalsPanels;

// Page 3: the overview charts.
class TPageOverview : public QWidget
{
    Q_OBJECT

public:
    explicit TPageOverview(QWidget *parent = nullptr);

    // The charts, drawn over the host's budget file.
    void WireCommands(TPageHost &host);
    // Both charts for the calendar's month.
    void Draw();
    TTotalsOverviewChart *overviewChart = nullptr;
    TExpensesPieChart *pieChart = nullptr;

    QTabWidget *pcCharts = nullptr;
    QWidget *tsTotalsOverview = nullptr;
    QWidget *tsExpensesOverview = nullptr;
    void Retranslate(const TMainTexts &texts);

private:
    TPageHost *m_host = nullptr;
};
