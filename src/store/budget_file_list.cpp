/*
 * Holds the budget-file entries in list order, each owned through a unique_ptr, so an entry's
 * address survives vector growth until Remove frees it. LoadBudgetFiles replaces the whole list
 * from the settings store, and SaveBudgetFiles writes it back with a count. Lookups scan linearly.
 * The default file is stored separately, by path. New file names and aliases are generated by
 * probing the disk or the list for the first free number.
 */
#include "store/budget_file_list.h"

#include "shell/ini_constants.h"
#include "shell/settings_store.h"

#include <QFileInfo>

TBudgetFileList::TBudgetFileList(TSettingsStore *storage)
    : m_storage(storage)
{}

bool TBudgetFileList::LoadBudgetFiles()
{
    m_files.clear();
    // With no storage, loading leaves an empty list and reports success; saving reports failure
    // instead.
    if (!m_storage)
        return true;
    m_storage->ReadList(
        Ini::BudgetFilesList, [this](const TSettingsStore &s, int n, const QString &) {
            const QString section = Ini::BudgetFileSection + QString::number(n) + QLatin1Char('\\');
            const QString fileName = s.ReadUtf8String(section + QStringLiteral("FileName"));
            // Skipping empty names renumbers entries: if stored entries 0, 1 and 2 have entry 1
            // empty, two entries load, and the next save writes them as 0 and 1.
            if (fileName.isEmpty())
                return;
            // A missing alias defaults to "File" plus the stored index, e.g. "File2".
            const QString alias = s.ReadUtf8String(section + QStringLiteral("Alias"),
                                                   QStringLiteral("File") + QString::number(n));
            Add(fileName, alias);
        });
    return true;
}

bool TBudgetFileList::SaveBudgetFiles()
{
    if (!m_storage)
        return false;
    const bool autoFlush = m_storage->AutoFlush;
    // Auto-flush is suspended so that all entry writes and the count are flushed together. When
    // the caller had it off, nothing is flushed here and the caller must flush.
    m_storage->AutoFlush = false;
    for (int n = 0; n < Count(); ++n) {
        const QString section = Ini::BudgetFileSection + QString::number(n) + QLatin1Char('\\');
        m_storage->WriteUtf8String(section + QStringLiteral("FileName"),
                                   m_files[size_t(n)]->FFileName);
        m_storage->WriteUtf8String(section + QStringLiteral("Alias"), m_files[size_t(n)]->FAlias);
    }
    m_storage->WriteInteger(Ini::BudgetFilesList + QStringLiteral("\\Count"), Count());
    m_storage->AutoFlush = autoFlush;
    return autoFlush ? m_storage->Flush() : true;
}

TBudgetFile *TBudgetFileList::GetBudgetFileByIndex(int index) const
{
    // An out-of-range index yields nullptr rather than failing.
    if (index < 0 || index >= Count())
        return nullptr;
    return m_files[size_t(index)].get();
}

TBudgetFile *TBudgetFileList::GetBudgetFileByAlias(const QString &alias,
                                                   const TBudgetFile *skip) const
{
    // When entries share an alias, the first one in list order wins.
    for (const auto &f : m_files)
        if (f.get() != skip && f->FAlias == alias)
            return f.get();
    return nullptr;
}

TBudgetFile *TBudgetFileList::GetBudgetFileByFileName(const QString &fileName,
                                                      const TBudgetFile *skip) const
{
    for (const auto &f : m_files)
        if (f.get() != skip && f->FFileName == fileName)
            return f.get();
    return nullptr;
}

bool TBudgetFileList::IsBudgetFileAliasExists(const QString &alias, const TBudgetFile *skip) const
{
    return GetBudgetFileByAlias(alias, skip) != nullptr;
}

bool TBudgetFileList::IsBudgetFileFileNameExists(const QString &fileName,
                                                 const TBudgetFile *skip) const
{
    return GetBudgetFileByFileName(fileName, skip) != nullptr;
}

int TBudgetFileList::IndexOf(const TBudgetFile *entry) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_files[size_t(i)].get() == entry)
            return i;
    return -1;
}

TBudgetFile *TBudgetFileList::Add(std::unique_ptr<TBudgetFile> entry)
{
    m_files.push_back(std::move(entry));
    return m_files.back().get();
}

TBudgetFile *TBudgetFileList::Add(const QString &fileName, const QString &alias)
{
    auto entry = std::make_unique<TBudgetFile>();
    entry->FFileName = fileName;
    entry->FAlias = alias;
    return Add(std::move(entry));
}

void TBudgetFileList::Remove(const TBudgetFile *entry)
{
    // This destroys the entry, so any pointer a caller still holds to it dangles afterwards.
    std::erase_if(m_files, [entry](const auto &f) { return f.get() == entry; });
}

QString TBudgetFileList::GetDefaultBudgetFileName() const
{
    // The default path is read and written with the plain string calls, not the UTF-8 ones used
    // for entries.
    return m_storage ? m_storage->ReadString(Ini::DefaultBudgetFile) : QString();
}

void TBudgetFileList::SetDefaultBudgetFileName(const TBudgetFile *entry)
{
    if (!m_storage)
        return;
    if (entry)
        m_storage->WriteString(Ini::DefaultBudgetFile, entry->FFileName);
    else
        m_storage->DeleteValue(Ini::DefaultBudgetFile);
    // Flushed at once, whatever AutoFlush is set to.
    m_storage->Flush();
}

bool TBudgetFileList::IsBudgetFileDefault(const TBudgetFile *entry) const
{
    // The ValueStored check keeps an entry with an empty file name from matching when no default
    // is stored.
    return entry && m_storage && m_storage->ValueStored(Ini::DefaultBudgetFile) &&
           entry->FFileName == GetDefaultBudgetFileName();
}

QString TBudgetFileList::GetNewBudgetFileName(const QString &dataFolder, bool takeFirst,
                                              const std::function<void()> &pumpEvents)
{
    // Number 1 carries no digit ("penricot.pnrc") and 2 gives "penricot2.pnrc". dataFolder must
    // already end in a separator.
    auto candidate = [&](int number, const char *extension) {
        return dataFolder + QStringLiteral("penricot") +
               (number == 1 ? QString() : QString::number(number)) + QLatin1String(extension);
    };
    if (takeFirst)
        return candidate(1, ".pnrc");
    // A number is free only when neither the .pnrc nor the .mdb name exists. pumpEvents runs
    // before each test so the UI keeps processing events during the disk checks.
    for (int number = 1; number <= 999; ++number) {
        if (pumpEvents)
            pumpEvents();
        if (!QFileInfo::exists(candidate(number, ".pnrc")) &&
            !QFileInfo::exists(candidate(number, ".mdb")))
            return candidate(number, ".pnrc");
    }
    // Once 1 to 999 are all taken, "penricot1000.pnrc" is returned without checking whether it
    // exists.
    return candidate(1000, ".pnrc");
}

QString TBudgetFileList::GetNewBudgetAlias(const QString &base, const QString &format) const
{
    if (!IsBudgetFileAliasExists(base))
        return base;
    // The format "%s %d" with base "X" gives "X 2", then "X 3"; the loop ends because the list is
    // finite.
    for (int n = 2;; ++n) {
        QString alias = format;
        alias.replace(QStringLiteral("%s"), base).replace(QStringLiteral("%d"), QString::number(n));
        if (!IsBudgetFileAliasExists(alias))
            return alias;
    }
}
