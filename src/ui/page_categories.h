#pragma once

#include <QDate>
#include <QWidget>

#include <memory>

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
class TCategoryTrendChart;
class TCommandActions;
class TMainTexts;
class TPageHost;
class TSearchBox;
class TTotalsPanels;

// Page 2: the category totals and, below a splitter, the transactions of the selected category
// with the place of the category trend chart.
class TPageCategories : public QWidget
{
    Q_OBJECT

public:
    TPageCategories(Tdm *dm, QWidget *parent = nullptr);
    ~TPageCategories() override;

    // The trend chart is never restored or dragged narrower than this.
    static constexpr int TrendChartMinimumWidth = 150;

    // The page's commands: tool bars, context menus, keys, search, sorting and the trend chart.
    void WireCommands(TPageHost &host);
    QAction *btNew = nullptr;
    QAction *btEdit = nullptr;
    QAction *btDeleteCategory = nullptr;
    QAction *btPrint = nullptr;
    QAction *btEditTransCat = nullptr;
    TCategoryTrendChart *trendChart = nullptr;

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

    // The totals of the period anew, back on the category last current.
    void RefreshView(bool shown);
    // The category of the current totals row, or -1.
    int CurrentCategory() const;

private:
    void wireCategoryCommands();
    void wireTransactionCommands();
    void wireSearch();
    void editCategory();
    void deleteCategory();
    void fillSetCategory(QMenu *menu);
    // The transactions of the current category over a month (1), year (2) or 12 months (3).
    void showTransactions(int range);

    TPageHost *m_host = nullptr;
    std::unique_ptr<TCommandActions> m_actions;
    // The category totals row to return to when the view is refreshed off its page.
    int m_lastCategory = -1;
};
