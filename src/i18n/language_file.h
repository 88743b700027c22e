#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The section that holds the lines before the first section header.
inline const QString DefaultSectionName = QStringLiteral("---default---");

// Splits the raw bytes of a language file into lines: UTF-8 with or without a byte order mark,
// lines ending in CR LF or LF. Bytes that are not valid UTF-8 become replacement characters, so
// any input yields lines.
QStringList SplitLanguageFileLines(const QByteArray &data);

// Reads one line of a section: the id is the trimmed part before the first "=" read as a
// decimal number (0 when it is not one) and cut to 16 bits; the text is the trimmed part after
// the first "=", empty when there is no "=".
void ParseLanguageLine(const QString &line, quint16 &id, QString &text);

// A parsed language file: its non-empty sections in file order, each with its lines as written.
// Section names are matched without regard to case and the first occurrence of a name counts.
class TLanguageFileContent
{
public:
    void Clear();
    void Parse(const QStringList &lines);

    bool IsEmpty() const { return m_sections.empty(); }
    // The lines of a section, or nullptr when the file has no such (non-empty) section.
    const QStringList *Section(const QString &name) const;
    QStringList SectionNames() const;

private:
    void addSection(const QString &name, QStringList &lines);

    std::vector<std::pair<QString, QStringList>> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded name -> position in m_sections
};
