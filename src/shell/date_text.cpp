#include "shell/date_text.h"

#include <QList>

namespace DateText {

namespace {

struct Number
{
    int value = 0;
    int digits = 0;
};

// What a text holds: its numbers in order and a month named in words (0 when none).
struct Parts
{
    QList<Number> numbers;
    int namedMonth = 0;
};

// The month 1..12 a word names in the locale (long or short, also the forms used alone), else
// 0. Day names count as -1: a weekday written beside a date is ignored.
int monthOfWord(const QString &word, const QLocale &locale)
{
    const auto same = [&word](const QString &name) {
        QString plain = name;
        plain.remove(QLatin1Char('.'));
        return !plain.isEmpty() && word.compare(plain, Qt::CaseInsensitive) == 0;
    };
    for (int month = 1; month <= 12; ++month)
        for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat})
            if (same(locale.monthName(month, format)) ||
                same(locale.standaloneMonthName(month, format)))
                return month;
    for (int day = 1; day <= 7; ++day)
        for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat})
            if (same(locale.dayName(day, format)) || same(locale.standaloneDayName(day, format)))
                return -1;
    return 0;
}

// Splits the text into numbers and words; false when a number is too long to be part of a
// date, or a word is not a month or day name, or two months are named.
bool partsOf(const QString &text, const QLocale &locale, Parts &parts)
{
    Number current;
    QString word;
    const auto endWord = [&]() {
        if (word.isEmpty())
            return true;
        const int month = monthOfWord(word, locale);
        word.clear();
        if (month == 0 || (month > 0 && parts.namedMonth != 0))
            return false;
        if (month > 0)
            parts.namedMonth = month;
        return true;
    };
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (!endWord() || ++current.digits > 4)
                return false;
            current.value = current.value * 10 + c.digitValue();
            continue;
        }
        if (current.digits > 0)
            parts.numbers.append(current);
        current = Number();
        if (c.isLetter() || c.isMark()) {
            word += c;
            continue;
        }
        // Separators: "/", ".", "-", ",", spaces and the direction marks some locales put in.
        if (!endWord())
            return false;
    }
    if (current.digits > 0)
        parts.numbers.append(current);
    return endWord();
}

// The year a typed year number stands for, or 0 when it cannot be one.
int yearOf(const Number &n, const QDate &today)
{
    if (n.digits == 4)
        return n.value;
    if (n.digits <= 2)
        return ExpandTwoDigitYear(n.value, today);
    return 0;
}

QDate dateOf(int year, const Number &month, const Number &day)
{
    if (year <= 0 || month.digits > 2 || day.digits > 2)
        return QDate();
    const QDate date(year, month.value, day.value);
    return date.isValid() ? date : QDate();
}

} // namespace

Order OrderOf(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    qsizetype day = -1;
    qsizetype month = -1;
    qsizetype year = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('d') && day < 0)
            day = i;
        else if (c == QLatin1Char('M') && month < 0)
            month = i;
        else if (c == QLatin1Char('y') && year < 0)
            year = i;
    }
    if (year >= 0 && year < month && year < day)
        return Order::YearMonthDay;
    if (month >= 0 && day >= 0 && month < day)
        return Order::MonthDayYear;
    return Order::DayMonthYear;
}

QString FourDigitYearFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("yyyy")))
        return format;
    if (format.contains(QLatin1String("yy")))
        return format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format.replace(QLatin1Char('y'), QLatin1String("yyyy"));
}

QString Format(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, FourDigitYearFormat(locale));
}

int ExpandTwoDigitYear(int twoDigits, const QDate &today)
{
    const int thisYear = today.isValid() ? today.year() : QDate::currentDate().year();
    const int first = thisYear - 50;
    // The year with these last two digits in [first, first + 99].
    int year = first - first % 100 + twoDigits;
    if (year < first)
        year += 100;
    return year;
}

QDate Read(const QString &text, const QLocale &locale, const QDate &today)
{
    Parts parts;
    if (!partsOf(text, locale, parts))
        return QDate();
    const QDate base = today.isValid() ? today : QDate::currentDate();
    const QList<Number> &numbers = parts.numbers;
    const Order order = OrderOf(locale);
    if (parts.namedMonth > 0) {
        // "20 Nov 2026", "Nov 20, 2026", "2026 Nov 20": a four-digit number is the year; the
        // other is the day.
        const Number month{parts.namedMonth, 2};
        switch (numbers.size()) {
        case 1:
            return dateOf(base.year(), month, numbers.at(0));
        case 2: {
            const bool yearFirst = numbers.at(0).digits == 4 ||
                                   (numbers.at(1).digits != 4 && order == Order::YearMonthDay);
            return dateOf(yearOf(numbers.at(yearFirst ? 0 : 1), base), month,
                          numbers.at(yearFirst ? 1 : 0));
        }
        default:
            return QDate();
        }
    }
    switch (numbers.size()) {
    case 1:
        return dateOf(base.year(), Number{base.month(), 2}, numbers.at(0));
    case 2: {
        const bool monthFirst = order != Order::DayMonthYear;
        return dateOf(base.year(), numbers.at(monthFirst ? 0 : 1), numbers.at(monthFirst ? 1 : 0));
    }
    case 3: {
        const Number &a = numbers.at(0);
        const Number &b = numbers.at(1);
        const Number &c = numbers.at(2);
        if (a.digits == 4)
            return dateOf(a.value, b, c);
        switch (order) {
        case Order::YearMonthDay:
            return dateOf(yearOf(a, base), b, c);
        case Order::MonthDayYear:
            return dateOf(yearOf(c, base), a, b);
        case Order::DayMonthYear:
            return dateOf(yearOf(c, base), b, a);
        }
        return QDate();
    }
    default:
        return QDate();
    }
}

bool IsWholeDate(const QString &text, const QLocale &locale, const QDate &today)
{
    Parts parts;
    return partsOf(text, locale, parts) &&
           parts.numbers.size() + (parts.namedMonth > 0 ? 1 : 0) == 3 &&
           Read(text, locale, today).isValid();
}

} // namespace DateText
