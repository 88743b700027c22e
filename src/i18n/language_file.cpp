/*
 * Reads language files in three layers. SplitLanguageFileLines turns raw bytes into lines.
 * TLanguageFileContent::Parse groups those lines into named sections, and ParseLanguageLine splits
 * one section line into a 16-bit id and a text. Sections are kept in file order in m_sections, and
 * m_index maps each case-folded name to its position, so Section finds a name regardless of case.
 */
#include "i18n/language_file.h"

QStringList SplitLanguageFileLines(const QByteArray &data)
{
    QByteArrayView bytes(data);
    // Strips a leading UTF-8 byte order mark so it does not end up in the first line's text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final line ending does not start another line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Plain decimal digits with an optional sign; anything else (letters, NUL bytes, more than 18
// digits) is not a number and reads as 0. Ids are 16-bit: 70000 addresses the same text as 4464.
static quint16 parseId(const QString &idPart)
{
    qsizetype at = 0;
    const bool negative = idPart.startsWith(QLatin1Char('-'));
    if (negative || idPart.startsWith(QLatin1Char('+')))
        at = 1;
    // A bare sign or an empty part reads as 0. Eighteen digits stay below the quint64 limit, so
    // the loop cannot overflow.
    if (at >= idPart.size() || idPart.size() - at > 18)
        return 0;
    quint64 number = 0;
    for (; at < idPart.size(); ++at) {
        const char16_t c = idPart.at(at).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + (c - u'0');
    }
    // Negation wraps in unsigned arithmetic before the low 16 bits are kept: "-1" gives 65535 and
    // "70000" gives 4464.
    return static_cast<quint16>((negative ? 0 - number : number) & 0xFFFFu);
}

void ParseLanguageLine(const QString &line, quint16 &id, QString &text)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Without "=", the whole trimmed line is read as the id: "12" gives id 12 and an empty text.
    id = parseId((equals < 0 ? line : line.left(equals)).trimmed());
    text = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
}

void TLanguageFileContent::Clear()
{
    m_sections.clear();
    m_index.clear();
}

void TLanguageFileContent::Parse(const QStringList &lines)
{
    Clear();
    QString current = DefaultSectionName;
    QStringList currentLines;
    for (const QString &line : lines) {
        // Any "[" makes the line a header, and the name is the trimmed text up to "]" or the line
        // end: "x [Main] y" gives "Main".
        const qsizetype open = line.indexOf(QLatin1Char('['));
        if (open >= 0) {
            addSection(current, currentLines);
            const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
            current = line.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
            continue;
        }
        // Blank lines are dropped, but other lines are stored untrimmed.
        if (line.trimmed().isEmpty())
            continue;
        currentLines.append(line);
    }
    addSection(current, currentLines);
}

void TLanguageFileContent::addSection(const QString &name, QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const QString key = name.toCaseFolded();
    // When a section name repeats, the later section's lines are discarded.
    if (!m_index.contains(key)) {
        m_index.insert(key, static_cast<qsizetype>(m_sections.size()));
        m_sections.emplace_back(name, std::move(lines));
    }
    // Resets the moved-from list for the next section, also when the section was discarded.
    lines = QStringList();
}

const QStringList *TLanguageFileContent::Section(const QString &name) const
{
    const auto it = m_index.constFind(name.toCaseFolded());
    // The pointer stays valid only until the next Clear or Parse.
    return it == m_index.constEnd() ? nullptr : &m_sections[static_cast<size_t>(*it)].second;
}

QStringList TLanguageFileContent::SectionNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_sections.size()));
    for (const auto &section : m_sections)
        names.append(section.first);
    return names;
}
