#include "import/date_helper.h"

#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// A whole number of plain digits (no sign), at most nine of them so it fits an int.
bool readWhole(QStringView text, int &value)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    int result = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        result = result * 10 + (c.unicode() - '0');
    }
    value = result;
    return true;
}

// Parts of a date text split at "/" and white space; white space beside a "/" does not count, and
// double quotes around a part are dropped. Keeps the first three parts and returns how many there
// are, counting no further than four.
int splitParts(QStringView text, QStringView (&parts)[3])
{
    int count = 0;
    auto add = [&](QStringView part) {
        if (count < 3)
            parts[count] = part;
        ++count;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool afterSlash = true; // at the start, or just after a "/": a part is due
    while (i <= n && count <= 3) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n) {
            if (afterSlash)
                add(QStringView()); // "1/2/" ends with an empty part
            break;
        }
        if (text.at(i) == QLatin1Char('/')) {
            if (afterSlash)
                add(QStringView()); // "1//2" holds an empty part
            afterSlash = true;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('/'))
            ++i;
        QStringView word = text.sliced(start, i - start);
        if (word.size() >= 2 && word.startsWith(QLatin1Char('"')) &&
            word.endsWith(QLatin1Char('"')))
            word = word.sliced(1, word.size() - 2);
        add(word);
        afterSlash = false;
    }
    return std::min(count, 4);
}

bool fitsLayout(QStringView layout, const QStringView (&parts)[3], QDate &date)
{
    // "m/d/y": exactly three names, told apart by their first letter.
    if (layout.count(QLatin1Char('/')) != 2)
        return false;
    int dayAt = -1, monthAt = -1, yearAt = -1;
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        qsizetype to = layout.indexOf(QLatin1Char('/'), from);
        if (to < 0)
            to = layout.size();
        const QStringView name = layout.sliced(from, to - from).trimmed();
        from = to + 1;
        if (name.isEmpty())
            return false;
        const QChar first = name.at(0).toLower();
        if (first == QLatin1Char('d'))
            dayAt = i;
        else if (first == QLatin1Char('m'))
            monthAt = i;
        else if (first == QLatin1Char('y'))
            yearAt = i;
    }
    if (dayAt < 0 || monthAt < 0 || yearAt < 0)
        return false;
    // Month last ("y/d/m", "d/y/m") is rare: only a year of four digits shows it.
    if (monthAt == 2 && parts[yearAt].size() != 4)
        return false;
    int day = 0, month = 0, year = 0;
    if (!readWhole(parts[dayAt], day) || day <= 0)
        return false;
    if (!readWhole(parts[yearAt], year))
        return false;
    if (year < 100)
        year += year < 50 ? 2000 : 1900;
    if (year > 9999)
        return false;
    if (!readWhole(parts[monthAt], month) || month <= 0) {
        month = TDateHelper::LocateMonth(parts[monthAt].toString());
        if (month <= 0)
            return false;
    }
    const QDate result(year, month, day);
    if (!result.isValid())
        return false;
    date = result;
    return true;
}

} // namespace

const QStringList &TDateHelper::GetDefaultDateFormats()
{
    static const QStringList formats =
        QStringLiteral("m/d/y,d/m/y,y/m/d,y/d/m,d/y/m").split(QLatin1Char(','));
    return formats;
}

const QStringList &TDateHelper::GetDateSeparators()
{
    static const QStringList separators = [] {
        QStringList list;
        // The locale's separator: the first character of its short date pattern that is no
        // pattern letter.
        const QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
        for (const QChar c : pattern) {
            if (!c.isLetter() && !c.isSpace()) {
                list.append(QString(c));
                break;
            }
        }
        for (const char *s : {"/", "-", ".", "'"}) {
            if (!list.contains(QLatin1String(s)))
                list.append(QLatin1String(s));
        }
        return list;
    }();
    return separators;
}

QString TDateHelper::GetDateFormatByIndex(int index, const QStringList &dateFormats)
{
    const QStringList &formats = dateFormats.isEmpty() ? GetDefaultDateFormats() : dateFormats;
    if (index < 0)
        index = 0;
    return index < formats.size() ? formats.at(index) : QString();
}

int TDateHelper::LocateMonth(const QString &text)
{
    // An empty text is in every name; it names no month.
    const QString upper = text.toUpper();
    if (upper.isEmpty())
        return 0;
    const QLocale locale;
    for (int month = 1; month <= 12; ++month) {
        if (locale.monthName(month, QLocale::ShortFormat).toUpper().contains(upper) ||
            locale.monthName(month, QLocale::LongFormat).toUpper().contains(upper))
            return month;
    }
    return 0;
}

bool TDateHelper::ConvertDate(const QString &input, double &aDate, QString &aDateFormat,
                              const QStringList &dateFormats)
{
    return ConvertDate(QStringView(input), aDate, aDateFormat, dateFormats);
}

bool TDateHelper::ConvertDate(QStringView input, double &aDate, QString &aDateFormat,
                              const QStringList &dateFormats)
{
    QStringView cut = input.trimmed();
    // An ISO date-time ("2024-03-14T09:30:00"): the date is before the "T".
    for (qsizetype t = 1; t + 1 < cut.size(); ++t) {
        if ((cut.at(t) == QLatin1Char('T') || cut.at(t) == QLatin1Char('t')) &&
            cut.at(t - 1).isDigit() && cut.at(t + 1).isDigit()) {
            cut = cut.first(t);
            break;
        }
    }
    const qsizetype p = cut.indexOf(QLatin1Char(' '));
    const qsizetype q = cut.indexOf(QLatin1Char(':'));
    if (p >= 0) {
        if (q > p) {
            cut = cut.first(p);
        } else {
            const QString word =
                QLatin1Char(',') + cut.sliced(p + 1).trimmed().toString().toUpper();
            if (word.size() > 1 && QStringLiteral(",MON,TUE,WED,THU,FRI,SAT,SUN").contains(word))
                cut = cut.first(p);
        }
    }
    // Every separator becomes "/" (each is a single character).
    const QStringList &separators = GetDateSeparators();
    QVarLengthArray<QChar, 64> text;
    for (const QChar c : cut) {
        bool separator = false;
        for (const QString &s : separators)
            separator = separator || (s.size() == 1 && s.at(0) == c);
        text.append(separator ? QChar(QLatin1Char('/')) : c);
    }
    // "14.03.2024." and "2024. 03. 14.": a separator after the last part ends the date.
    while (text.size() > 1 && text.back() == QLatin1Char('/') && text.at(text.size() - 2).isDigit())
        text.removeLast();
    if (text.size() == 8 && !text.contains(QLatin1Char('/'))) {
        int year = 0;
        if (readWhole(QStringView(text.constData(), 4), year) && year > 1900) {
            text.insert(6, QLatin1Char('/'));
            text.insert(4, QLatin1Char('/'));
        }
    }
    QStringView parts[3];
    if (splitParts(QStringView(text.constData(), text.size()), parts) != 3)
        return false;

    const QStringList &formats = dateFormats.isEmpty() ? GetDefaultDateFormats() : dateFormats;
    if (formats.isEmpty())
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (formats.at(i).compare(aDateFormat, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    }
    for (qsizetype n = 0; n < formats.size(); ++n) {
        const QString &layout = formats.at((start + n) % formats.size());
        QDate date;
        if (fitsLayout(layout, parts, date)) {
            aDate = DateToDouble(date);
            aDateFormat = layout;
            return true;
        }
    }
    return false;
}

TDateLayoutDetector::Result TDateLayoutDetector::convert(QStringView text, double &date)
{
    const QString remembered = m_layout;
    double converted = 0;
    if (!TDateHelper::ConvertDate(text, converted, m_layout))
        return Result::Failed;
    if (m_layout.compare(remembered, Qt::CaseInsensitive) != 0) {
        ++m_restarts;
        if (m_restarts < 3)
            return Result::Restart;
    }
    date = converted;
    return Result::Converted;
}
