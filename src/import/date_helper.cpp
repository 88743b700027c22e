#include "import/date_helper.h"

#include "shell/date_utils.h"

#include <QDate>
#include <QLocale>

namespace {

// A whole number of plain digits (no sign), at most nine of them so it fits an int.
bool readWhole(const QString &text, int &value)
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
// double quotes around a part are dropped.
QStringList splitParts(const QString &text)
{
    QStringList parts;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool afterSlash = true; // at the start, or just after a "/": a part is due
    while (i <= n) {
        while (i < n && p[i].isSpace())
            ++i;
        if (i >= n) {
            if (afterSlash)
                parts.append(QString()); // "1/2/" ends with an empty part
            break;
        }
        if (p[i] == QLatin1Char('/')) {
            if (afterSlash)
                parts.append(QString()); // "1//2" holds an empty part
            afterSlash = true;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !p[i].isSpace() && p[i] != QLatin1Char('/'))
            ++i;
        QString word = text.mid(start, i - start);
        if (word.size() >= 2 && word.startsWith(QLatin1Char('"')) &&
            word.endsWith(QLatin1Char('"')))
            word = word.mid(1, word.size() - 2);
        parts.append(word);
        afterSlash = false;
    }
    return parts;
}

bool fitsLayout(const QString &layout, const QStringList &parts, QDate &date)
{
    const QStringList names = layout.split(QLatin1Char('/'));
    if (names.size() != 3)
        return false;
    int dayAt = -1, monthAt = -1, yearAt = -1;
    for (int i = 0; i < 3; ++i) {
        const QString name = names.at(i).trimmed();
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
    int day = 0, month = 0, year = 0;
    if (!readWhole(parts.at(dayAt), day) || day <= 0)
        return false;
    if (!readWhole(parts.at(yearAt), year))
        return false;
    if (year < 100)
        year += year < 50 ? 2000 : 1900;
    if (year > 9999)
        return false;
    if (!readWhole(parts.at(monthAt), month) || month <= 0) {
        month = TDateHelper::LocateMonth(parts.at(monthAt));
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
    static const QStringList formats = QStringLiteral("m/d/y,d/m/y,y/m/d").split(QLatin1Char(','));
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
    QString text = input.trimmed();
    const qsizetype p = text.indexOf(QLatin1Char(' '));
    const qsizetype q = text.indexOf(QLatin1Char(':'));
    if (p >= 0) {
        if (q > p) {
            text = text.left(p);
        } else {
            const QString word = QLatin1Char(',') + text.mid(p + 1).trimmed().toUpper();
            if (word.size() > 1 && QStringLiteral(",MON,TUE,WED,THU,FRI,SAT,SUN").contains(word))
                text = text.left(p);
        }
    }
    for (const QString &separator : GetDateSeparators()) {
        if (separator.size() == 1 && separator != QLatin1String("/"))
            text.replace(separator.at(0), QLatin1Char('/'));
        else if (separator.size() > 1)
            text.replace(separator, QStringLiteral("/"));
    }
    if (!text.contains(QLatin1Char('/')) && text.size() == 8) {
        int year = 0;
        if (readWhole(text.left(4), year) && year > 1900)
            text = text.left(4) + QLatin1Char('/') + text.mid(4, 2) + QLatin1Char('/') +
                   text.mid(6, 2);
    }
    const QStringList parts = splitParts(text);
    if (parts.size() != 3)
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

TDateLayoutDetector::Result TDateLayoutDetector::convert(const QString &text, double &date)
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
