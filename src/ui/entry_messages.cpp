/*
 * Turns entry validation problems into messages and shows them under their fields. TEntryMessages
 * keeps one pattern per problem, English by default and replaceable through Set; Text fills the
 * pattern's %s and %d markers for the problems that have them, through FillMarkers. TFieldMessage
 * is a label that stays hidden until Show and keeps a minimum height tall enough for its wrapped
 * lines. ShowEntryIssues maps each issue's field to its widget and message label, shows the text
 * and focuses the first such field.
 */
#include "ui/entry_messages.h"

#include <QRegularExpression>

using TransactionEntry::Problem;

namespace {

// The locale's short date with a four-digit year: "1/1/1900", not "1/1/00".
QString fullYearDate(const QDate &date, const QLocale &locale)
{
    // Example: a short format "M/d/yy" becomes "M/d/yyyy"; a format that already holds "yyyy" is
    // left as it is.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

} // namespace

TEntryMessages::TEntryMessages()
{
    // Set on a problem that already has a text replaces it.
    Set(Problem::DateOutOfRange, QStringLiteral("The date must lie between %s and %s."));
    Set(Problem::NoCategory, QStringLiteral("Choose a category from the list."));
    Set(Problem::NotesTooLong,
        QStringLiteral("Notes can hold at most %d characters; these have %d."));
    Set(Problem::AmountUnreadable,
        QStringLiteral("The amount cannot be read. Type a number such as %s."));
    Set(Problem::AmountNegative,
        QStringLiteral("The amount cannot be negative: Expense, Income or Refund gives its "
                       "direction."));
    Set(Problem::AmountTooManyDecimals,
        QStringLiteral("The amount can have at most four decimals."));
    Set(Problem::AmountTooLarge, QStringLiteral("The amount cannot be larger than %s."));
}

void TEntryMessages::Set(Problem problem, const QString &text)
{
    m_texts.insert(int(problem), text);
}

QString TEntryMessages::Text(Problem problem, const QString &notes, const QLocale &locale) const
{
    // A problem never set gives an empty pattern.
    const QString pattern = m_texts.value(int(problem));
    switch (problem) {
    case Problem::DateOutOfRange:
        return FillMarkers(pattern, {fullYearDate(TransactionEntry::FirstDate(), locale),
                                     fullYearDate(TransactionEntry::LastDate(), locale)});
    case Problem::NotesTooLong:
        // The limit first, then the notes' real length, matching the order of the two %d markers.
        return FillMarkers(pattern, {QString::number(TransactionEntry::NotesLength),
                                     QString::number(notes.size())});
    case Problem::AmountUnreadable:
        // A fixed example amount, written in the locale's format.
        return FillMarkers(pattern, {AmountText::Format(12'345'000, locale)});
    case Problem::AmountTooLarge:
        return FillMarkers(pattern, {AmountText::Format(AmountText::MaxTenThousandths, locale)});
    // Problems without markers return their pattern as it stands.
    default:
        return pattern;
    }
}

QString FillMarkers(const QString &pattern, const QStringList &values)
{
    static const QRegularExpression marker(QStringLiteral("%[sd]"));
    QString out;
    qsizetype from = 0;
    int next = 0;
    auto it = marker.globalMatch(pattern);
    // Stops when the markers or the values run out: "%d of %d" with {"5"} gives "5 of %d", and
    // extra values are ignored.
    while (it.hasNext() && next < values.size()) {
        const auto m = it.next();
        out += pattern.mid(from, m.capturedStart() - from);
        out += values.at(next++);
        from = m.capturedEnd();
    }
    out += pattern.mid(from);
    return out;
}

TFieldMessage::TFieldMessage(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    QPalette p = palette();
    // A fixed red text colour, whatever the system palette.
    p.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
    setPalette(p);
    setVisible(false);
}

void TFieldMessage::Show(const QString &message)
{
    setText(message);
    setVisible(true);
    fitHeight();
}

void TFieldMessage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitHeight();
}

void TFieldMessage::fitHeight()
{
    // At zero width there is nothing to measure yet.
    if (width() <= 0)
        return;
    const int height = heightForWidth(width());
    // The minimum height follows the wrapped text's height at the current width, set only when it
    // differs.
    if (height > 0 && height != minimumHeight())
        setMinimumHeight(height);
}

void TFieldMessage::Clear()
{
    clear();
    // Resetting the minimum height lets the hidden label give back its space.
    setMinimumHeight(0);
    setVisible(false);
}

QWidget *ShowEntryIssues(const QList<TransactionEntry::Issue> &issues,
                         const TEntryMessages &messages, const QString &notes,
                         const TEntryFieldMessages &fields)
{
    QWidget *first = nullptr;
    // Two issues on the same field share one label, so the later message replaces the earlier; the
    // text uses the default locale.
    for (const auto &issue : issues) {
        QWidget *field = nullptr;
        TFieldMessage *message = nullptr;
        switch (issue.field) {
        case TransactionEntry::Field::Date:
            field = fields.date;
            message = fields.dateMessage;
            break;
        case TransactionEntry::Field::Category:
            field = fields.category;
            message = fields.categoryMessage;
            break;
        case TransactionEntry::Field::Notes:
            field = fields.notes;
            message = fields.notesMessage;
            break;
        case TransactionEntry::Field::Amount:
            field = fields.amount;
            message = fields.amountMessage;
            break;
        }
        message->Show(messages.Text(issue.problem, notes));
        first = first ? first : field;
    }
    // An empty issue list returns nullptr and leaves the focus where it was.
    if (first)
        first->setFocus();
    return first;
}
