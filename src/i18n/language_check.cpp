/*
 * Checks a translation's raw bytes against the English file's raw bytes and returns one line per
 * problem. CheckTranslation first scans the translation's raw lines for UTF-8 errors and for a "["
 * after the "=". It then parses both files through entriesOf, which keys each numbered line by
 * case-folded section and id. Each English entry is looked up in the translation and its text is
 * tested for emptiness, control characters, placeholders (TextPlaceholders) and accelerators
 * (HasAccelerator). A last pass reports translated entries that the English file lacks.
 */
#include "i18n/language_check.h"

#include "i18n/language_file.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Keeps the section name as written, so where() prints it as in the file, while the map key uses
// the case-folded form.
struct Entry
{
    QString section;
    quint16 id = 0;
    QString text;
};

// Every "id=text" line of every section, keyed by section (case-folded) and id.
QMap<QPair<QString, quint16>, Entry> entriesOf(const QByteArray &data)
{
    QMap<QPair<QString, quint16>, Entry> entries;
    TLanguageFileContent content;
    content.Parse(SplitLanguageFileLines(data));
    for (const QString &section : content.SectionNames()) {
        // Credits are free text about the translation, not texts of a window.
        if (section.compare(QStringLiteral("credits"), Qt::CaseInsensitive) == 0)
            continue;
        for (const QString &line : *content.Section(section)) {
            if (!line.contains(QLatin1Char('=')))
                continue;
            Entry e;
            e.section = section;
            ParseLanguageLine(line, e.id, e.text);
            // A line whose id part is not a number parses to id 0 and is dropped, so it is neither
            // checked nor reported. When two lines share section and id, insert keeps the later
            // one.
            if (e.id != 0)
                entries.insert({section.toCaseFolded(), e.id}, e);
        }
    }
    return entries;
}

QString where(const Entry &e)
{
    return QStringLiteral("[%1] %2").arg(e.section).arg(e.id);
}

} // namespace

QStringList TextPlaceholders(const QString &text)
{
    // "%%" is matched as one unit, so the scan resumes after both percent signs and "%%d" gives no
    // placeholder; "%1 of %2 (%%s)" gives "%1", "%2".
    static const QRegularExpression placeholder(QStringLiteral("%(%|[sdfuxg]|[0-9]+)"));
    QStringList result;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(0);
        if (found != QStringLiteral("%%"))
            result.append(found);
    }
    return result;
}

bool HasAccelerator(const QString &text)
{
    // The bound i + 1 < size means a trailing "&" has no following character and never counts.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // Pairs are skipped whole: "&&File" has no accelerator, but "&&&File" has one (the third
        // "&" before "F").
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text.at(i + 1).isLetterOrNumber())
            return true;
    }
    return false;
}

QStringList CheckTranslation(const QByteArray &english, const QByteArray &translation)
{
    QStringList problems;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder reports errors once its result is taken.
    const QString decoded = decoder.decode(translation);
    // Either a decoder error or a replacement character in the result counts, so a file that holds
    // U+FFFD itself is reported too.
    if (decoder.hasError() || decoded.contains(QChar::ReplacementCharacter))
        problems.append(QStringLiteral("the file is not valid UTF-8"));
    // The reader takes any line with "[" for a section header, so such a text is lost.
    const QStringList lines = SplitLanguageFileLines(translation);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        const qsizetype bracket = lines.at(i).indexOf(QLatin1Char('['));
        // Reported numbers are 1-based and count the lines SplitLanguageFileLines yields. A "["
        // before the "=" is not reported here.
        if (eq >= 0 && bracket > eq)
            problems.append(QStringLiteral("line %1: \"[\" in the text").arg(i + 1));
    }

    const auto base = entriesOf(english);
    const auto translated = entriesOf(translation);
    // Problems follow the map's order (case-folded section, then id), not the order of either
    // file.
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        const auto found = translated.constFind(it.key());
        if (found == translated.cend()) {
            problems.append(where(*it) + QStringLiteral(": missing"));
            continue;
        }
        const QString &text = found->text;
        if (text.isEmpty()) {
            problems.append(where(*it) + QStringLiteral(": empty"));
            continue;
        }
        // Other_Control covers NUL, tab and the other C0 and C1 controls, so a tab inside a text
        // is reported; leading and trailing ones are already trimmed away.
        if (std::any_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; }))
            problems.append(where(*it) + QStringLiteral(": control characters in the text"));
        // Lists are compared element by element, so order and repetition matter: "%s %d" against
        // "%d %s" is a problem.
        if (TextPlaceholders(text) != TextPlaceholders(it->text))
            problems.append(where(*it) +
                            QStringLiteral(": placeholders %1 instead of %2")
                                .arg(TextPlaceholders(text).join(QLatin1Char(' ')),
                                     TextPlaceholders(it->text).join(QLatin1Char(' '))));
        // Only a lost accelerator is reported; one added where the English text has none passes.
        if (HasAccelerator(it->text) && !HasAccelerator(text))
            problems.append(where(*it) + QStringLiteral(": no keyboard accelerator (&)"));
    }
    for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
        if (!base.contains(it.key()))
            problems.append(where(*it) + QStringLiteral(": not in the English file"));
    }
    return problems;
}
