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
class TCommandActions;
class TMainTexts;
class TPageHost;
class TSearchBox;
class TTotalsPanels;

// Page 0: the transactions of the working period, the day summary and, in netbook mode, the
// bottom totals panel.
class TPageTransactions : public QWidget
{
    Q_OBJECT

public:
    TPageTransactions(Tdm *dm, QWidget *parent = nullptr);
    ~TPageTransactions() override;

    // The page's commands: tool bar, context menu, keys, search and sorting.
    void WireCommands(TPageHost &host);
    QAction *btNew = nullptr;
    QAction *btEdit = nullptr;
    QAction *btRecur = nullptr;
    QAction *btPrint = nullptr;
    QAction *btImport = nullptr;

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

    // The period's rows anew (and the search of every date while it is on).
    void RefreshView();
    // The totals of the day of the current row (or of the day shown).
    void ShowDaySummary();
    // The search of every date on or off after its box or its button changed.
    void UpdateSearchOfAllDates();

    // The category chosen in the quick entry panel: its rows stand out.
    QString HighlightedCategory;
    void SetNetbookMode(bool on);
    void Retranslate(const TMainTexts &texts);

private:
    void newTransaction();
    void editTransaction();
    void recur();
    void print();
    void import();
    void fillChangeCategory();
    void wireSearch();

    TPageHost *m_host = nullptr;
    std::unique_ptr<TCommandActions> m_actions;
};
