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
