#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The program's INI settings file. A path "A\B\C" names key C in section "A\B"; a path
// without a backslash names a key in the default section. Every write goes to disk at once,
// through a temporary file that replaces the old one, so an interrupted write leaves the
// previous file whole. Unreadable values (garbage, wrong type) read as the given default; the
// store never throws.
class TSettingsStore
{
public:
    explicit TSettingsStore(QString fileName, QString defaultSection = QStringLiteral("DM"));

    const QString &fileName() const { return m_fileName; }

    int ReadInteger(const QString &path, int defaultValue = 0) const;
    // A number kept to [minimum, maximum]: a hand-edited value outside is brought to the nearer
    // end; one that is no number reads as the default.
    int ReadInteger(const QString &path, int defaultValue, int minimum, int maximum) const;
    void WriteInteger(const QString &path, int value);
    QString ReadString(const QString &path, const QString &defaultValue = QString()) const;
    void WriteString(const QString &path, const QString &value);
    bool ReadBoolean(const QString &path, bool defaultValue = false) const;
    void WriteBoolean(const QString &path, bool value);

    // Texts that may hold any Unicode text (paths, aliases): stored as UTF-8 cut to 255 bytes at
    // a character boundary; a stored value that is not valid UTF-8 reads as the default.
    QString ReadUtf8String(const QString &path, const QString &defaultValue = QString()) const;
    void WriteUtf8String(const QString &path, const QString &value);
    static QByteArray Utf8Form(const QString &value);

    bool ValueStored(const QString &path) const;
    void DeleteValue(const QString &path);
    void DeleteSection(const QString &section);
    bool SectionExists(const QString &section) const;

    // Lists never hold more entries than this; a larger stored count is read as this many.
    static constexpr int MaxListCount = 10000;

    // A list under path P: "Count" and item0..itemN-1 in section P; surplus items of a longer
    // earlier list are deleted.
    QStringList ReadStringList(const QString &path,
                               const QString &itemName = QStringLiteral("Item")) const;
    void WriteStringList(const QString &path, const QStringList &items,
                         const QString &itemName = QStringLiteral("Item"));

    // Lists with their own item layout: the callback gets the store, the item number and the
    // path of the list.
    using ItemReader = std::function<void(const TSettingsStore &, int, const QString &)>;
    using ItemWriter = std::function<void(TSettingsStore &, int, const QString &)>;
    int ReadList(const QString &path, const ItemReader &readItem) const;
    void WriteList(const QString &path, int count, const ItemWriter &writeItem);

    // Reloads the file from disk (the store keeps it in memory between writes).
    void Reload();
    // Writes the file now; false when it could not be written completely (the old file stays as
    // it was and LastError() says why).
    bool Flush();
    bool AutoFlush = true;
    // Why the last write failed; empty after a successful one.
    const QString &LastError() const { return m_lastError; }
    // A write failed since the store was made (or since ClearFailure): what the user changed
    // may not be on disk.
    bool WriteFailed() const { return m_writeFailed; }
    void ClearFailure() { m_writeFailed = false; }

private:
    struct Entry
    {
        QByteArray key;
        QByteArray value;
        bool raw = false; // a comment or a line without "=", written back as it was
    };
    struct Section
    {
        QByteArray name;
        std::vector<Entry> entries;
    };

    void splitPath(const QString &path, QByteArray &section, QByteArray &key) const;
    const QByteArray *find(const QString &path) const;
    void set(const QString &path, const QByteArray &value);
    void changed();
    Section *findSection(const QByteArray &name);
    const Section *findSection(const QByteArray &name) const;
    void parse(const QByteArray &data);

    QString m_fileName;
    QString m_lastError;
    bool m_writeFailed = false;
    QByteArray m_defaultSection;
    std::vector<Section> m_sections;
    QByteArrayList m_leadingLines; // lines before the first section header, kept as they were
};
