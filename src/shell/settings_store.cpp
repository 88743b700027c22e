/*
 * Keeps an INI-style settings file in memory and writes the whole file back after changes. Reload
 * reads the file through parse into sections of entries, keeping comments and lines without "=" as
 * raw lines, and lines before any header apart. The typed read and write methods go through
 * splitPath and then find or set. set and the delete methods call changed, which calls Flush while
 * AutoFlush is on. The list writers switch AutoFlush off around their many single writes, so the
 * file is written once.
 */
#include "shell/settings_store.h"

#include "shell/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <climits>

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    // Letters compare without regard to case, so "Recent" and "RECENT" name the same section or
    // key.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray oneLine(QByteArray value)
{
    // A line break inside a value would start a new line of the file.
    value.replace('\r', ' ');
    value.replace('\n', ' ');
    return value;
}

bool parseInt(const QByteArray &text, int &out)
{
    const QByteArray t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    // A leading "$" or "0x" means hexadecimal: "$FF" and "0xFF" both read as 255. Values outside
    // the int range fail instead of wrapping.
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith("0x") || t.startsWith("0X"))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    out = int(v);
    return true;
}

} // namespace

TSettingsStore::TSettingsStore(QString fileName, QString defaultSection)
    : m_fileName(std::move(fileName))
    , m_defaultSection(defaultSection.toUtf8())
{
    // The store is filled from disk at once; a missing or unreadable file gives an empty store.
    Reload();
}

void TSettingsStore::Reload()
{
    // Cleared first, so a file that cannot be opened leaves no old values behind.
    m_sections.clear();
    m_leadingLines.clear();
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

void TSettingsStore::parse(const QByteArray &data)
{
    Section *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n) {
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = n;
        QByteArray line = data.mid(pos, end - pos);
        pos = end + 1;
        // A line ending in CR LF loses the CR, so both line-end styles parse alike.
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            qsizetype close = trimmed.indexOf(']');
            // The name is what lies between "[" and "]", trimmed: "[ Accounts ]" gives "Accounts".
            // Without a "]" the rest of the line is taken.
            const QByteArray name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // A repeated header continues the earlier section of the same name instead of starting
            // a second one.
            current = findSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (trimmed.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        Entry entry;
        // Comments and lines without "=" keep the whole untrimmed line as the key and are written
        // back unchanged.
        if (eq < 0 || trimmed.startsWith(';')) {
            entry.key = line;
            entry.raw = true;
        } else {
            entry.key = line.left(eq).trimmed();
            entry.value = line.mid(eq + 1).trimmed();
        }
        // Lines before the first header, including ones with "=", are kept as text only and are
        // never found by a read.
        if (current)
            current->entries.push_back(std::move(entry));
        else
            m_leadingLines.push_back(line);
    }
}

bool TSettingsStore::Flush()
{
    QByteArray out;
    for (const QByteArray &line : std::as_const(m_leadingLines))
        out += line + '\n';
    for (const Section &section : m_sections) {
        // A blank line goes before every section header except at the very start of the file.
        if (!out.isEmpty())
            out += '\n';
        out += '[' + section.name + "]\n";
        for (const Entry &e : section.entries) {
            if (e.raw)
                out += e.key + '\n';
            else
                out += e.key + '=' + e.value + '\n';
        }
    }
    const QFileInfo info(m_fileName);
    // A failure sets m_writeFailed, which stays set until ClearFailure. The values in memory are
    // kept either way.
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("The folder %1 cannot be created.").arg(info.absolutePath());
        m_writeFailed = true;
        return false;
    }
    QString error;
    if (!SafeFile::WriteAtomic(m_fileName, out, &error)) {
        m_lastError = QStringLiteral("The settings file %1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(m_fileName), error);
        m_writeFailed = true;
        return false;
    }
    m_lastError.clear();
    return true;
}

void TSettingsStore::changed()
{
    // The result of Flush is not used here; a failure shows in WriteFailed and LastError.
    if (AutoFlush)
        Flush();
}

void TSettingsStore::splitPath(const QString &path, QByteArray &section, QByteArray &key) const
{
    // The last backslash splits the path: "A\B\C" gives section "A\B" and key "C", while "Width"
    // gives the default section and key "Width".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0) {
        section = m_defaultSection;
        key = path.toUtf8();
    } else {
        section = path.left(slash).toUtf8();
        key = path.mid(slash + 1).toUtf8();
    }
}

TSettingsStore::Section *TSettingsStore::findSection(const QByteArray &name)
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const TSettingsStore::Section *TSettingsStore::findSection(const QByteArray &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const QByteArray *TSettingsStore::find(const QString &path) const
{
    QByteArray section, key;
    splitPath(path, section, key);
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    // Raw lines are skipped; when a key appears twice, the first one is read.
    for (const Entry &e : s->entries)
        if (!e.raw && sameName(e.key, key))
            return &e.value;
    return nullptr;
}

void TSettingsStore::set(const QString &path, const QByteArray &value)
{
    QByteArray section, key;
    splitPath(path, section, key);
    Section *s = findSection(section);
    // A write to a missing section appends that section at the end of the file.
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    const QByteArray v = oneLine(value);
    bool found = false;
    // Only the first matching entry changes, so an existing key keeps its place in the file.
    for (Entry &e : s->entries) {
        if (!e.raw && sameName(e.key, key)) {
            e.value = v;
            found = true;
            break;
        }
    }
    if (!found)
        s->entries.push_back(Entry{key, v, false});
    changed();
}

int TSettingsStore::ReadInteger(const QString &path, int defaultValue) const
{
    const QByteArray *v = find(path);
    int result = defaultValue;
    // A missing value, text that is no number and a number outside the int range all give
    // defaultValue.
    if (v && parseInt(*v, result))
        return result;
    return defaultValue;
}

int TSettingsStore::ReadInteger(const QString &path, int defaultValue, int minimum,
                                int maximum) const
{
    // The default is clamped too. minimum must not exceed maximum, as std::clamp requires.
    return std::clamp(ReadInteger(path, defaultValue), minimum, maximum);
}

void TSettingsStore::WriteInteger(const QString &path, int value)
{
    set(path, QByteArray::number(value));
}

QString TSettingsStore::ReadString(const QString &path, const QString &defaultValue) const
{
    const QByteArray *v = find(path);
    if (!v)
        return defaultValue;
    return QString::fromUtf8(*v);
}

void TSettingsStore::WriteString(const QString &path, const QString &value)
{
    set(path, value.toUtf8());
}

bool TSettingsStore::ReadBoolean(const QString &path, bool defaultValue) const
{
    const QByteArray *v = find(path);
    if (!v)
        return defaultValue;
    // Words are matched after trimming and upper-casing, so "yes" and " Yes " read as true.
    // Failing a word, a number counts: "0" is false and "$1" is true.
    const QByteArray t = v->trimmed().toUpper();
    if (t == "TRUE" || t == "YES" || t == "Y")
        return true;
    if (t == "FALSE" || t == "NO" || t == "N")
        return false;
    int number = 0;
    if (parseInt(t, number))
        return number != 0;
    return defaultValue;
}

void TSettingsStore::WriteBoolean(const QString &path, bool value)
{
    set(path, value ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE"));
}

QByteArray TSettingsStore::Utf8Form(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() <= 255)
        return bytes;
    // Cut at a character boundary: a cut through a multi-byte sequence would make the whole
    // value unreadable.
    qsizetype cut = 255;
    // Index 255 is the first byte that would be dropped. While it is a continuation byte
    // (10xxxxxx), the cut moves back to the start of its sequence. Example: 254 ASCII bytes
    // followed by a two-byte character give cut 254, so that character is dropped whole.
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QString TSettingsStore::ReadUtf8String(const QString &path, const QString &defaultValue) const
{
    const QByteArray *v = find(path);
    if (!v)
        return defaultValue;
    // The whole value is decoded statelessly; any invalid sequence makes the result an empty text.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*v);
    if (decoder.hasError())
        return QString();
    return text;
}

void TSettingsStore::WriteUtf8String(const QString &path, const QString &value)
{
    set(path, Utf8Form(value));
}

bool TSettingsStore::ValueStored(const QString &path) const
{
    return find(path) != nullptr;
}

void TSettingsStore::DeleteValue(const QString &path)
{
    QByteArray section, key;
    splitPath(path, section, key);
    Section *s = findSection(section);
    if (!s)
        return;
    const auto before = s->entries.size();
    // Every non-raw entry with the key is removed, duplicates included; changed is called only if
    // something was removed.
    std::erase_if(s->entries, [&](const Entry &e) { return !e.raw && sameName(e.key, key); });
    if (s->entries.size() != before)
        changed();
}

void TSettingsStore::DeleteSection(const QString &section)
{
    const QByteArray name = section.toUtf8();
    const auto before = m_sections.size();
    // The name is the full section name as stored; no default section is applied.
    std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, name); });
    if (m_sections.size() != before)
        changed();
}

bool TSettingsStore::SectionExists(const QString &section) const
{
    return findSection(section.toUtf8()) != nullptr;
}

QStringList TSettingsStore::ReadStringList(const QString &path, const QString &itemName) const
{
    QStringList items;
    // A trailing backslash is added so that "Count" and the items become keys in the section named
    // by path: "Recent" gives "Recent\Count" and "Recent\Item0".
    const QString base = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    const int count = ReadInteger(base + QStringLiteral("Count"), 0, 0, MaxListCount);
    for (int i = 0; i < count; ++i)
        items << ReadString(base + itemName + QString::number(i));
    return items;
}

void TSettingsStore::WriteStringList(const QString &path, const QStringList &items,
                                     const QString &itemName)
{
    const bool autoFlush = AutoFlush;
    // With AutoFlush off, the count and item writes change memory only. The single changed() at
    // the end writes the file once if AutoFlush was on.
    AutoFlush = false;
    const QString base = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    // The old count is read before it is overwritten so surplus items can be found: with 5 stored
    // and 3 written, Item3 and Item4 are deleted.
    const int oldCount = ReadInteger(base + QStringLiteral("Count"), 0, 0, MaxListCount);
    WriteInteger(base + QStringLiteral("Count"), int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        WriteString(base + itemName + QString::number(i), items.at(i));
    for (int i = int(items.size()); i < oldCount; ++i)
        DeleteValue(base + itemName + QString::number(i));
    AutoFlush = autoFlush;
    changed();
}

int TSettingsStore::ReadList(const QString &path, const ItemReader &readItem) const
{
    const QString base = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    const int count = ReadInteger(base + QStringLiteral("Count"), 0, 0, MaxListCount);
    // The callback gets path as given, not base with its added backslash.
    for (int i = 0; i < count; ++i)
        readItem(*this, i, path);
    return count;
}

void TSettingsStore::WriteList(const QString &path, int count, const ItemWriter &writeItem)
{
    const bool autoFlush = AutoFlush;
    AutoFlush = false;
    const QString base = path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
    // Unlike WriteStringList, this keeps items past count that an earlier, longer list left in the
    // file.
    WriteInteger(base + QStringLiteral("Count"), count);
    for (int i = 0; i < count; ++i)
        writeItem(*this, i, path);
    AutoFlush = autoFlush;
    changed();
}
