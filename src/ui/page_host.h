#pragma once

#include <QDate>

#include <functional>

class QWidget;
class Tdm;
class TDataGrid;
class TMainTexts;
struct TRecurringOutcome;

// What a page's commands need of the window that holds the pages: the open budget file, the
// working period, the refresh pass and the way errors are shown. The main window is the only
// host; pages know it through this and nothing else.
class TPageHost
{
public:
    virtual ~TPageHost() = default;

    // The data module, or null when the window runs without one.
    virtual Tdm *Data() const = 0;
    // The owner of the dialogs a command opens.
    virtual QWidget *Window() = 0;
    virtual const TMainTexts &Texts() const = 0;
    // Runs a command; an error it raises is shown with its own message.
    virtual void RunCommand(const std::function<void()> &command) = 0;
    // A budget file is open and readable.
    virtual bool Connected() const = 0;
    // Offers to open or create a budget file when none is open.
    virtual bool EnsureBudgetFileOpen() = 0;
    virtual void MarkDirty(int mask) = 0;
    virtual QDate CalendarDate() const = 0;
    // The day shown by a double click on the calendar, or an invalid date in month mode.
    virtual QDate DayShown() const = 0;
    // After a transaction was added or edited: its month shown and its row current.
    virtual void ChangeViewForTransaction(double date, int tid) = 0;
    // Moves the calendar to the date's month unless the Categories page is shown.
    virtual void FollowDate(double date) = 0;
    // The views after a recurring command (a schedule or its occurrence stored).
    virtual void ApplyRecurringOutcome(const TRecurringOutcome &outcome) = 0;
    // A new category of the kind (1 expense, 2 income); its id, or 0.
    virtual int AddCategory(int kind) = 0;
    // Asks for the grid's alternate row colour.
    virtual void ChangeGridBackground(TDataGrid *grid) = 0;
    // The category lists of the side bar's entry panel follow a change of categories.
    virtual void CategoriesChanged() = 0;
};
