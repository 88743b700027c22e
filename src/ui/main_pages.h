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
class TMainTexts;
class TSearchBox;
class TTotalsPanels;

// Page 0: the transactions of the working period, the day summary and, in netbook mode, the
// bottom totals panel.
class TPageTransactions : public QWidget
{
    Q_OBJECT

public:
    TPageTransactions(Tdm *dm, QWidget *parent = nullptr);

    QToolBar *tbTransactions = nullptr;
    QAction *btDelete = nullptr;
    TSearchBox *edSearchTransactions = nullptr;
    // The search covers every date instead of the period.
    QAction *btAllDates = nullptr;
    TDataGrid *grTransactions = nullptr;
    // Matches of every date while such a search is on, in place of grTransactions.
    TDataGrid *grSearch = nullptr;
    QStackedWidget *stTransactions = nullptr;
    bool SearchingAllDates() const;
    // The grid shown: the period's transactions or the search of every date.
    TDataGrid *ActiveGrid() const;
    void ShowSearchOfAllDates(bool on);
    QWidget *paDaySummary = nullptr;
    QLabel *laDailyTotalLabel = nullptr;
    QLabel *laDailyTotal = nullptr;
    TTotalsPanels *paBottomTotals = nullptr;
    // Context menu pmTransCategory and its items.
    QMenu *pmTransCategory = nullptr;
    QMenu *mnChangeCategory = nullptr;
    QAction *mnDelete = nullptr;
    QAction *mnChangeBackground = nullptr;

    // The category chosen in the quick entry panel: its rows stand out.
    QString HighlightedCategory;
    void SetNetbookMode(bool on);
    void Retranslate(const TMainTexts &texts);
};

// Page 1: the recurring transactions.
class TPageSchedule : public QWidget
{
    Q_OBJECT

public:
    TPageSchedule(Tdm *dm, QWidget *parent = nullptr);

    QToolBar *tbSchedule = nullptr;
    QAction *btDelete = nullptr;
    QAction *btProcess = nullptr;
    QAction *btProcessToday = nullptr;
    TSearchBox *edSearchSchedule = nullptr;
    TDataGrid *grSchedule = nullptr;
    QMenu *pmSchedule = nullptr;
    QAction *mnDelete = nullptr;
    QAction *mnProcess = nullptr;
    QAction *mnProcessToday = nullptr;
    QAction *mnChangeBackground = nullptr;

    // The calendar's month, for the colouring of amounts due in it.
    QDate MonthStart;
    QDate MonthEnd;
    void Retranslate(const TMainTexts &texts);
};

// Page 2: the category totals and, below a splitter, the transactions of the selected category
// with the place of the category trend chart.
class TPageCategories : public QWidget
{
    Q_OBJECT

public:
    TPageCategories(Tdm *dm, QWidget *parent = nullptr);

    QToolBar *tbCategories = nullptr;
    TSearchBox *edSearchCategories = nullptr;
    TDataGrid *grCategories = nullptr;
    QSplitter *spCategories = nullptr;
    QWidget *paCategoriesBottom = nullptr;
    QToolBar *tbTransCat = nullptr;
    QToolButton *btSetCategory = nullptr;
    QMenu *pmSetCategory = nullptr;
    QAction *btDeleteTransCat = nullptr;
    TDataGrid *grTransCat = nullptr;
    QSplitter *spTransCat = nullptr;
    // Chart1 comes with the charts; its place is kept.
    QWidget *paChart1 = nullptr;
    QMenu *pmCategoriesGrid = nullptr;
    QAction *mnCategoriesBackground = nullptr;
    QMenu *pmTransCatCategory = nullptr;
    QMenu *mnTransCatChangeCategory = nullptr;
    QAction *mnTransCatDelete = nullptr;
    QAction *mnTransCatBackground = nullptr;

    void Retranslate(const TMainTexts &texts);
};

// Page 3: the overview charts (their places until the charts come).
class TPageOverview : public QWidget
{
    Q_OBJECT

public:
    explicit TPageOverview(QWidget *parent = nullptr);

    QTabWidget *pcCharts = nullptr;
    QWidget *tsTotalsOverview = nullptr;
    QWidget *tsExpensesOverview = nullptr;
    void Retranslate(const TMainTexts &texts);
};
