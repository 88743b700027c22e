/*
 * Remembers how a CSV file's columns were mapped and applies that mapping again to files with the
 * same header. CSVLayoutKey turns the normalized column names into a short hash. Items stored as
 * "KEY MAP" in one settings list are read by FindCSVLayout and written by RememberCSVLayout,
 * newest first. ApplyRememberedCSVLayout reads the file, parses it, finds the spec for its key and
 * applies it, reparsing with the spec's separator when needed.
 */
#include "import/csv_layouts.h"

#include "import/statement_text.h"
#include "shell/settings_store.h"

#include <QCryptographicHash>

namespace {

const QString layoutsPath = QStringLiteral("Import\\CSVLayouts");

// An item is "KEY MAP": the key is hexadecimal, the map text holds no blank.
bool splitItem(const QString &item, QString &key, QString &spec)
{
    // A missing blank, or one at the start, means the item has no key.
    const qsizetype space = item.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return false;
    key = item.left(space);
    spec = item.mid(space + 1);
    return !spec.isEmpty();
}

} // namespace

QString CSVLayoutKey(const TCSVTable &table)
{
    // Without a header there is no key, and an empty key is neither found nor stored.
    if (!table.hasHeader || table.columns.isEmpty())
        return QString();
    QStringList names;
    names.reserve(table.columns.size());
    for (const QString &name : table.columns)
        names.append(name.simplified().toLower());
    const QByteArray hash =
        QCryptographicHash::hash(names.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(24));
}

QString FindCSVLayout(const TSettingsStore *settings, const QString &key)
{
    if (!settings || key.isEmpty())
        return QString();
    const QStringList items = settings->ReadStringList(layoutsPath);
    for (const QString &item : items) {
        QString itemKey, spec;
        if (splitItem(item, itemKey, spec) && itemKey == key)
            return spec;
    }
    return QString();
}

void RememberCSVLayout(TSettingsStore *settings, const QString &key, const QString &spec)
{
    // A blank inside the spec would break splitItem, so such specs are not stored.
    if (!settings || key.isEmpty() || spec.isEmpty() || spec.contains(QLatin1Char(' ')))
        return;
    // The new item goes first and replaces any item with its key. Malformed items are dropped, and
    // the new one counts toward CSVLayoutLimit.
    QStringList items = {key + QLatin1Char(' ') + spec};
    for (const QString &item : settings->ReadStringList(layoutsPath)) {
        QString itemKey, itemSpec;
        if (items.size() >= CSVLayoutLimit)
            break;
        if (splitItem(item, itemKey, itemSpec) && itemKey != key)
            items.append(item);
    }
    settings->WriteStringList(layoutsPath, items);
}

bool ApplyRememberedCSVLayout(const TSettingsStore *settings, const QString &fileName,
                              std::shared_ptr<TCSVTable> &table, TCSVConfig &config,
                              QString *layoutKey)
{
    const QString text = ReadStatementText(fileName);
    table = CSVTableFromText(text, QChar());
    const QString key = CSVLayoutKey(*table);
    if (layoutKey)
        *layoutKey = key;
    const QString specText = FindCSVLayout(settings, key);
    if (specText.isEmpty())
        return false;
    TCSVMapSpec spec;
    QString error;
    if (!ParseCSVMapSpec(specText, spec, error))
        return false;
    std::shared_ptr<TCSVTable> mapped = table;
    // The file is parsed again only when the spec names a separator other than the detected one.
    if (!spec.separator.isNull() && spec.separator != DetectCSVSeparator(text))
        mapped = CSVTableFromText(text, spec.separator);
    TCSVConfig remembered;
    // On failure, table keeps the first parse and config is left unchanged.
    if (!ApplyCSVMapSpec(spec, *mapped, remembered, error))
        return false;
    table = mapped;
    remembered.CSVDataset = table;
    remembered.complete = true;
    config = remembered;
    return true;
}
