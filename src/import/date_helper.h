#pragma once

#include <QString>
#include <QStringList>

// Date texts of statement files under the layouts "m/d/y", "d/m/y", "y/m/d", and "y/d/m" and
// "d/y/m" where the year has four digits. A date-time with "T" counts by its date; a separator
// after the date ("14.03.2024.") ends it.
class TDateHelper
{
public:
    // Converts `text`, trying `aDateFormat` first and then the other layouts of `dateFormats`
    // (the default list when empty) in turn. On success sets `aDate` (a day number) and
    // `aDateFormat` (the layout that fit); otherwise leaves both and returns false. Never throws.
    static bool ConvertDate(const QString &text, double &aDate, QString &aDateFormat,
                            const QStringList &dateFormats = QStringList());
    static bool ConvertDate(QStringView text, double &aDate, QString &aDateFormat,
                            const QStringList &dateFormats = QStringList());
    // The month 1..12 whose short or long locale name contains `text` (ignoring case), else 0.
    static int LocateMonth(const QString &text);
    // The layout at `index` (negative counts as 0), or an empty text past the end.
    static QString GetDateFormatByIndex(int index, const QStringList &dateFormats = QStringList());
    static const QStringList &GetDefaultDateFormats();
    // The locale's date separator, then "/", "-", "." and "'".
    static const QStringList &GetDateSeparators();
};

// Finds the layout of a whole file as its dates are read (QIF and CSV readers). A change of
// layout asks the reader to read the file again from the start, at most twice; a third change is
// simply accepted, so a file is read at most three times.
class TDateLayoutDetector
{
public:
    explicit TDateLayoutDetector(const QString &startLayout)
        : m_layout(startLayout)
    {}

    enum class Result
    {
        Converted,
        Failed,
        Restart
    };
    // Converted: `date` holds the date. Failed: the text fits no layout (the caller uses its
    // stand-in date). Restart: the layout changed; drop everything and read again from the start.
    Result convert(QStringView text, double &date);

    const QString &layout() const { return m_layout; }
    int restarts() const { return m_restarts; }

private:
    QString m_layout;
    int m_restarts = 0;
};
