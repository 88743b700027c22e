/*
 * Holds a date as free text and reads it back on every request through DateText::Read in the
 * default locale, so no parsed date is kept apart from the text. Keys, Enter, focus loss and
 * calendar picks all end in display() or commit(), which rewrite the text in the four-digit-year
 * format and set or clear the marked look. emitWhenChanged compares each readable date with the
 * last one emitted, so dateChanged fires once per new date. The calendar is a popup window tracked
 * through a guarded pointer, and its destruction hands the focus back to the field.
 */
#include "shell/date_edit.h"

#include "shell/date_text.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

#include <algorithm>

namespace {

// The calendar drop-down: closes on Escape and on a click outside (a popup window).
class CalendarPopup final : public QFrame
{
public:
    // Qt::Popup makes the frame a top-level window that closes on a click outside it, and
    // WA_DeleteOnClose then destroys it, which empties TDateEdit::m_popup and runs the destroyed
    // handler set up in ShowCalendar.
    explicit CalendarPopup(QWidget *owner)
        : QFrame(owner, Qt::Popup)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
        calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("calendar"));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Month and day names follow SetCalendarLocale, while the first weekday follows the
        // default locale that also formats the text.
        calendar->setLocale(TDateEdit::CalendarLocale());
        calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
        calendar->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(calendar);
    }

    QCalendarWidget *calendar = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

bool isPlain(const QKeyEvent *event)
{
    // Shift is not counted, so a "+" that needs Shift on the keyboard still counts as plain.
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The action starts with an empty icon; calendarIcon paints it at once and again on each
    // palette or style change.
    m_calendarAction = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_calendarAction->setObjectName(QStringLiteral("calendarButton"));
    calendarIcon();
    connect(m_calendarAction, &QAction::triggered, this, &TDateEdit::ShowCalendar);
    // textEdited fires only for the user's typing, not for setText. A readable text clears the
    // mark at once, but an unreadable one is marked only later by commit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (IsReadable())
            SetMarked(false);
        emitWhenChanged();
    });
    // The dateChanged emitted here reaches no receiver, since nothing can be connected yet; it
    // only sets m_lastEmitted.
    setDate(QDate::currentDate());
}

TDateEdit::~TDateEdit()
{
    // An open popup is deleted while this object is still a whole TDateEdit, so its destroyed
    // handler still runs against the field.
    if (m_popup)
        delete m_popup.data();
}

QDate TDateEdit::date() const
{
    // The current date fills in what the text leaves out: "20" alone reads as the 20th of this
    // month.
    return DateText::Read(text(), QLocale(), QDate::currentDate());
}

void TDateEdit::setDate(const QDate &date)
{
    display(date);
}

namespace {
// Shared by every field; until SetCalendarLocale is called, CalendarLocale falls back to the
// default QLocale.
std::optional<QLocale> calendarLocale;
} // namespace

void TDateEdit::SetCalendarLocale(const QLocale &locale)
{
    calendarLocale = locale;
}

QLocale TDateEdit::CalendarLocale()
{
    return calendarLocale.value_or(QLocale());
}

void TDateEdit::display(const QDate &date)
{
    setText(DateText::Format(date, QLocale()));
    SetMarked(false);
    emitWhenChanged();
}

void TDateEdit::emitWhenChanged()
{
    const QDate now = date();
    // Invalid dates never emit and never overwrite m_lastEmitted. Example: 5 March is shown, the
    // text is cleared, then 5 March is typed again; no signal fires, since the date never changed.
    if (now.isValid() && now != m_lastEmitted) {
        m_lastEmitted = now;
        emit dateChanged(now);
    }
}

void TDateEdit::SetMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    QPalette p = palette();
    if (marked) {
        p.setColor(QPalette::Base, QColor(0xFF, 0xE4, 0xE6));
        p.setColor(QPalette::Text, QColor(0xB0, 0x00, 0x20));
    } else {
        // Unmarking goes back to the default palette, not to a palette saved before marking.
        p = QPalette();
    }
    setPalette(p);
}

void TDateEdit::commit()
{
    const QDate read = date();
    if (read.isValid())
        display(read);
    else
        SetMarked(true);
}

void TDateEdit::step(int days, int months)
{
    const QDate read = date();
    // Unreadable text steps from today. With PageUp on 31 January, addMonths gives 28 or 29
    // February, because QDate keeps the day inside the month, and addDays(0) leaves it there.
    const QDate base = read.isValid() ? read : QDate::currentDate();
    const QDate next = base.addMonths(months).addDays(days);
    if (next.isValid())
        display(next);
    // With the whole date selected, the next typed key replaces it, and a following "-" steps back
    // again because hasSelectedText holds.
    selectAll();
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool plain = isPlain(event);
    // Checked before the plain keys because isPlain rejects Alt.
    if ((key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || key == Qt::Key_F4) {
        ShowCalendar();
        return;
    }
    if (plain) {
        switch (key) {
        case Qt::Key_Plus:
            step(1, 0);
            return;
        case Qt::Key_Minus:
            // Typed as a separator while a date is being typed that is not whole yet.
            if (!isModified() || hasSelectedText() ||
                (cursorPosition() == text().size() &&
                 DateText::IsWholeDate(text(), QLocale(), QDate::currentDate()))) {
                // For a day-month-year locale, "20-11" with the cursor at the end is not a whole
                // date, so "-" falls through and is inserted; after "20-11-2026" it goes back to
                // 19 November.
                step(-1, 0);
                return;
            }
            break;
        case Qt::Key_Up:
            step(1, 0);
            return;
        case Qt::Key_Down:
            step(-1, 0);
            return;
        case Qt::Key_PageUp:
            step(0, 1);
            return;
        case Qt::Key_PageDown:
            step(0, -1);
            return;
        case Qt::Key_T:
            // Typed as a letter while a date is being typed ("Oct").
            if (!isModified() || text().isEmpty() || selectedText() == text()) {
                display(QDate::currentDate());
                selectAll();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter falls through to QLineEdit after the commit, so the base class still handles
            // the key and sends its own signals.
            commit();
            break;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    // The calendar taking the focus is not the user leaving the field.
    if (!m_popup)
        commit();
    QLineEdit::focusOutEvent(event);
}

void TDateEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::LocaleChange:
    case QEvent::LayoutDirectionChange:
        // The date again in the format of now, unless the user is typing one.
        if (!isModified() && IsReadable())
            display(date());
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The icon is drawn in the palette's text colour, so a new palette or style needs a fresh
        // pixmap.
        calendarIcon();
        break;
    default:
        break;
    }
}

void TDateEdit::ShowCalendar()
{
    // A second trigger while the calendar is open does nothing.
    if (m_popup)
        return;
    auto *popup = new CalendarPopup(this);
    m_popup = popup;
    m_calendar = popup->calendar;
    const QDate read = date();
    m_calendar->setSelectedDate(read.isValid() ? read : QDate::currentDate());
    // clicked and activated (Enter or a double click) both pick a date. The m_popup check matters
    // because close deletes the popup.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &picked) {
        display(picked);
        if (m_popup)
            m_popup->close();
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &picked) {
        display(picked);
        if (m_popup)
            m_popup->close();
    });
    // The QPointer empties itself, but m_calendar does not, so it is reset here; the focus returns
    // to the field so that a later focus loss commits normally.
    connect(popup, &QObject::destroyed, this, [this] {
        m_calendar = nullptr;
        setFocus(Qt::PopupFocusReason);
    });
    popup->adjustSize();
    // Below the field, aligned to its start, kept on the screen.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In right-to-left layouts the right edges line up: for a field 200 wide and a popup 250 wide,
    // the x offset is -50.
    QPoint at = mapToGlobal(QPoint(rtl ? width() - popup->width() : 0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // A popup that would cross the screen's bottom is placed above the field instead.
        if (at.y() + popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // std::max keeps the upper bound at least the lower one, so a popup wider than the screen
        // is pinned to the left edge.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget *TDateEdit::Calendar() const
{
    // m_calendar is only handed out while the popup still exists.
    return m_popup ? m_calendar : nullptr;
}

void TDateEdit::calendarIcon()
{
    if (!m_calendarAction)
        return;
    // A small calendar sheet in the text colour: no icon theme is needed.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, so the 16 logical pixels stay sharp on high-density screens.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::Text);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 3.5, 11, 10), 1.5, 1.5);
    p.fillRect(QRectF(2.5, 3.5, 11, 3), ink);
    p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 4.5));
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(QRectF(4.5 + col * 2.8, 8 + row * 2.6, 1.6, 1.6), ink);
    p.end();
    m_calendarAction->setIcon(QIcon(pixmap));
}
