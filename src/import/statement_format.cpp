/*
 * Guesses the format of a statement from what its first lines show and, failing that, from its
 * extension. Each format has its own test over at most the first 60 lines; DetectStatementFormat
 * runs them in a fixed order, content before extension, and tries the CSV shape last. The text
 * overload looks only at the start of the text, split into line views, and the remaining functions
 * turn a format into a reader's extension or a message for a file that fits none.
 */
#include "import/statement_format.h"

#include "import/statement_text.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

// Lines looked at: declarations and the first records stand at the start.
constexpr qsizetype sniffLines = 60;

// Compared as given, so the caller must pass the extension in capitals.
bool isOFXExtension(const QString &extension)
{
    return extension == QLatin1String("OFX") || extension == QLatin1String("QFX") ||
           extension == QLatin1String("OFC") || extension == QLatin1String("QBO") ||
           extension == QLatin1String("ASO");
}

bool showsOFX(const QList<QStringView> &lines)
{
    // Any marker on any of the first 60 lines is enough, in any letter case.
    for (qsizetype i = 0; i < std::min(lines.size(), sniffLines); ++i) {
        const QStringView line = lines.at(i);
        if (line.contains(QLatin1String("OFXHEADER"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("<OFX>"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("<OFX "), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("<?OFX"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("<OFC>"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool showsQIF(const QList<QStringView> &lines)
{
    for (qsizetype i = 0; i < std::min(lines.size(), sniffLines); ++i) {
        // Blank lines and a leading byte-order mark are passed over; a first line with other text,
        // e.g. a CSV header, makes the answer false even if headers follow.
        QStringView line = lines.at(i).trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line = line.sliced(1);
        if (line.isEmpty())
            continue;
        // The first line that says anything decides.
        return line.startsWith(QLatin1String("!Type:"), Qt::CaseInsensitive) ||
               line.startsWith(QLatin1String("!Account"), Qt::CaseInsensitive) ||
               line.startsWith(QLatin1String("!Option"), Qt::CaseInsensitive) ||
               line.startsWith(QLatin1String("!Clear"), Qt::CaseInsensitive);
    }
    return false;
}

// An ISO 20022 bank-to-customer statement: its message element, or the namespace of camt.053.
bool showsCAMT(const QList<QStringView> &lines)
{
    for (qsizetype i = 0; i < std::min(lines.size(), sniffLines); ++i) {
        const QStringView line = lines.at(i);
        // The element name must match in its exact case, with or without a namespace prefix; the
        // namespace matches in any case.
        if (line.contains(QLatin1String("<BkToCstmrStmt"), Qt::CaseSensitive) ||
            line.contains(QLatin1String(":BkToCstmrStmt"), Qt::CaseSensitive) ||
            line.contains(QLatin1String("camt.053.001."), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A SWIFT statement: the transaction reference ":20:" and the account ":25:" open every one,
// after the message's blocks or on their own.
bool showsMT940(const QList<QStringView> &lines)
{
    bool reference = false, account = false, balance = false;
    for (qsizetype i = 0; i < std::min(lines.size(), sniffLines); ++i) {
        QStringView line = lines.at(i).trimmed();
        // Fields after a "{4:" block opening are tested as if the line began there, e.g.
        // "{1:F01}{4::20:REF" gives ":20:REF".
        const qsizetype body = line.indexOf(QLatin1String("{4:"));
        if (body >= 0)
            line = line.sliced(body + 3).trimmed();
        reference = reference || line.startsWith(QLatin1String(":20:"));
        account = account || line.startsWith(QLatin1String(":25:"));
        balance = balance || line.startsWith(QLatin1String(":60F:")) ||
                  line.startsWith(QLatin1String(":60M:"));
    }
    // The three may stand on different lines, but all within the first 60, the opening balance as
    // :60F: or :60M:.
    return reference && account && balance;
}

// Fields of a line at `separator`, quoted parts not counted.
int separatorsIn(QStringView line, QChar separator)
{
    int count = 0;
    bool quoted = false;
    // Quotes switch counting off and on, e.g. a,"b,c",d has two commas that count.
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

// Most lines split into the same number (one or more) of fields at one separator.
bool showsCSV(const QList<QStringView> &lines)
{
    int considered = 0;
    std::array<std::vector<int>, 4> counts;
    static const std::array<QChar, 4> separators = {QLatin1Char(','), QLatin1Char(';'),
                                                    QLatin1Char('\t'), QLatin1Char('|')};
    // The first 60 non-blank lines are counted however far into the text they lie, and one line
    // starting with "<" rules out a table at once.
    for (qsizetype i = 0; i < lines.size() && considered < sniffLines; ++i) {
        const QStringView line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        // Markup is no table.
        if (line.trimmed().startsWith(QLatin1Char('<')))
            return false;
        ++considered;
        for (size_t s = 0; s < separators.size(); ++s)
            counts[s].push_back(separatorsIn(line, separators[s]));
    }
    // A single line shows no repeated shape.
    if (considered < 2)
        return false;
    for (auto &perLine : counts) {
        // The most common count over the lines.
        std::vector<int> sorted = perLine;
        // Sorting puts equal counts side by side, so each run's length is how many lines share
        // that count; on a tie the smaller count wins, as only a longer run replaces the best.
        std::sort(sorted.begin(), sorted.end());
        int best = 0, bestRun = 0;
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i])
                ++j;
            if (int(j - i) > bestRun) {
                bestRun = int(j - i);
                best = sorted[i];
            }
            i = j;
        }
        // E.g. 10 lines, nine with three commas and one with four: best 3, run 9, and 18 > 10, so
        // the text is a table.
        if (best > 0 && bestRun * 2 > considered)
            return true;
    }
    return false;
}

} // namespace

// A "CSV" extension is taken without the shape test; any other extension reaches that test only
// when it names no format the earlier checks know.
StatementFormat DetectStatementFormat(const QString &extension, const QList<QStringView> &lines)
{
    if (showsCAMT(lines))
        return StatementFormat::CAMT053;
    if (showsOFX(lines))
        return StatementFormat::OFX;
    if (showsQIF(lines))
        return StatementFormat::QIF;
    if (showsMT940(lines))
        return StatementFormat::MT940;
    if (isOFXExtension(extension))
        return StatementFormat::OFX;
    if (extension == QLatin1String("QIF"))
        return StatementFormat::QIF;
    if (extension == QLatin1String("CAMT"))
        return StatementFormat::CAMT053;
    if (extension == QLatin1String("STA") || extension == QLatin1String("MT940") ||
        extension == QLatin1String("940"))
        return StatementFormat::MT940;
    if (extension == QLatin1String("CSV") || showsCSV(lines))
        return StatementFormat::CSV;
    return StatementFormat::Unknown;
}

// Only the first 64 Ki characters are examined; when the text is longer the head ends at its last
// line feed, and a head without one after its first character is kept whole.
StatementFormat DetectStatementFormat(const QString &extension, QStringView text)
{
    // The start of the text is enough; cut at a line break so no line is split.
    QStringView head = text.first(std::min<qsizetype>(text.size(), 64 * 1024));
    if (head.size() < text.size()) {
        const qsizetype end = head.lastIndexOf(QLatin1Char('\n'));
        if (end > 0)
            head = head.first(end);
    }
    return DetectStatementFormat(extension, SplitStatementLineViews(head));
}

QString StatementFormatExtension(StatementFormat format)
{
    switch (format) {
    case StatementFormat::OFX:
        return QStringLiteral("OFX");
    case StatementFormat::QIF:
        return QStringLiteral("QIF");
    case StatementFormat::CSV:
        return QStringLiteral("CSV");
    case StatementFormat::CAMT053:
        return QStringLiteral("CAMT");
    case StatementFormat::MT940:
        return QStringLiteral("STA");
    case StatementFormat::Unknown:
        break;
    }
    return QString();
}

// Names the file without its folder.
QString UnknownStatementMessage(const QString &fileName)
{
    return QStringLiteral("%1 is not a statement Penricot can read: it is neither OFX, QIF, "
                          "CAMT.053 nor MT940, nor a CSV table.")
        .arg(QFileInfo(fileName).fileName());
}
