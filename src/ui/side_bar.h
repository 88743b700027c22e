#pragma once

#include <QCalendarWidget>
#include <QWidget>

class QPushButton;
class QStackedWidget;
class QToolButton;
class TMainTexts;
class TTotalsPanels;

// The month calendar of the side bar: a click (or a keyboard move) chooses a day, a
// double-click (or Enter) toggles day mode, the arrows move to the same day of another month.
// Days with transactions are bold.
class TActivityCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit TActivityCalendar(QWidget *parent = nullptr);

    // Bold days of the shown month; every other day normal.
    void SetBoldDays(int year, int month, const QList<int> &days);
    // The hand pointer in day mode.
    void SetDayModeCursor(bool dayMode);
    // Sets the date without raising dayClicked.
    void SetDateQuietly(const QDate &date);

    // Whether the last click moved to another month (the double-click of the same gesture then
    // does nothing).
    bool ClickChangedMonth = false;

signals:
    void dayClicked(const QDate &date);
    void dayDoubleClicked(const QDate &date);

private:
    bool m_quiet = false;
};

// The side bar: calendar, the place of the quick entry panel (two pages, "Add Transaction" and
// "Add Recurring", switched with the main page) and the totals panels.
class TSideBar : public QWidget
{
    Q_OBJECT

public:
    explicit TSideBar(QWidget *parent = nullptr);

    TActivityCalendar *mcActivityCalendar = nullptr;
    // paHelp: "Open Online Help..." and its "x", which hides the panel for good.
    QWidget *paHelp = nullptr;
    QPushButton *btOnlineHelp = nullptr;
    QToolButton *btHideHelp = nullptr;
    // pcAdd: page 0 "Add Transaction", page 1 "Add Recurring". Each page holds the panel put
    // there with SetAddPanel and is empty until then.
    QStackedWidget *pcAdd = nullptr;
    TTotalsPanels *paTotals = nullptr;

    void SetAddPanel(int page, QWidget *panel);
    void ShowAddPage(int page);
    // The small-screen layout leaves out the totals and the help panel.
    void SetNetbookMode(bool on);
    void SetHelpPanelClosed(bool closed);
    void Retranslate(const TMainTexts &texts);
    // Month and day names in the program's language; the week starts as the system's does.
    void SetCalendarLocale(const QLocale &locale);

signals:
    void onlineHelpRequested();
    void helpPanelClosed();

private:
    void buildHelpPanel();

    bool m_netbook = false;
    bool m_helpClosed = false;
};
