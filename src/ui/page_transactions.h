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
