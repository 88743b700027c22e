#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QAction;
class QCalendarWidget;
class QFrame;

// The date field of the entry forms. The text is read as a whole date every time it is asked
// for (DateText::Read): day, month and year in the order of the locale's short date, a year of
// four digits, or of one or two digits taken as the year nearest to today (within 50 years
// before and 49 after). A date of another month typed over the field is that date; nothing of
// the date shown before is kept.
//
// Keys: "+" a day later, "-" a day earlier, Up and Down the same, "T" today, Page Up and Page
// Down a month later and earlier, Alt+Down or F4 the calendar. While a date is being typed "-"
// is typed as a separator ("20-11-2026") and "T" as a letter ("Oct"); on the date shown, "-"
// goes a day back (also after a whole typed date) and "T" gives today.
//
// Text that is not a date stays as typed: date() is then invalid and the field is marked when
// it loses the focus or a form finds it (SetMarked). A readable date is shown again in the
// locale's short format with four-digit years when the field loses the focus, on Enter and after
// a key or a calendar click.
class TDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    // The date the text reads as now; invalid while the text is not a date.
    QDate date() const;
    // Shows a date (an invalid one empties the field).
    void setDate(const QDate &date);
    bool IsReadable() const { return date().isValid(); }

    // The field's look for a text that cannot be read.
    void SetMarked(bool marked);
    bool IsMarked() const { return m_marked; }

    // Opens the calendar below the field on the field's date (today when unreadable).
    void ShowCalendar();
    // The open calendar, or nullptr.
    QCalendarWidget *Calendar() const;
    QAction *CalendarAction() const { return m_calendarAction; }
    // The month and day names of every calendar opened from now on: the program's language,
    // while dates are written and read in the system's format.
    static void SetCalendarLocale(const QLocale &locale);
    static QLocale CalendarLocale();

signals:
    // The date read from the field changed: typed, by a key, from the calendar or by setDate.
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The field's date again in the locale's format; marks the field when the text is no date.
    void commit();
    void display(const QDate &date);
    void step(int days, int months);
    void emitWhenChanged();
    void calendarIcon();

    QAction *m_calendarAction = nullptr;
    QPointer<QFrame> m_popup;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_lastEmitted;
    bool m_marked = false;
};
