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
