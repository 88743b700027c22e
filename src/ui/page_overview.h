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
