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

// Page 1: the recurring transactions.
class TPageSchedule : public QWidget
{
    Q_OBJECT

public:
    TPageSchedule(Tdm *dm, QWidget *parent = nullptr);
    ~TPageSchedule() override;

    // The page's commands: tool bar, context menu, keys, search and sorting.
    void WireCommands(TPageHost &host);
    QAction *btNew = nullptr;
    QAction *btEdit = nullptr;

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

    // The recurring rows anew; the number of occurrences due.
    int RefreshView();
    // Deletes the current recurring transaction after asking.
    void DeleteSelected();
    // "Process" (today = false) and "Process Today".
    void Process(bool today);

private:
    TPageHost *m_host = nullptr;
    std::unique_ptr<TCommandActions> m_actions;
};
