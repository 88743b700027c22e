#pragma once

#include "store/budget_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TSettingsStore;

// The known budget files and the default one, as kept in the settings file: "Count" in
// section "DBFiles", each entry in its own section "BudgetFile<n>" with "FileName" and "Alias"
// (UTF-8 form), the default file's path under "DB". Entries are owned by the list and keep
// their address while they are in it.
class TBudgetFileList
{
public:
    explicit TBudgetFileList(TSettingsStore *storage);
    void SetStorage(TSettingsStore *storage) { m_storage = storage; }
    TSettingsStore *Storage() const { return m_storage; }

    // Clears the list and reads the stored one; entries with an empty file name are skipped.
    bool LoadBudgetFiles();
    // Writes every entry, then the count.
    bool SaveBudgetFiles();

    const std::vector<std::unique_ptr<TBudgetFile>> &GetBudgetFileList() const { return m_files; }
    int Count() const { return int(m_files.size()); }
    TBudgetFile *GetBudgetFileByIndex(int index) const;
    // Exact, case-sensitive comparisons; `skip` is never returned.
    TBudgetFile *GetBudgetFileByAlias(const QString &alias,
                                      const TBudgetFile *skip = nullptr) const;
    TBudgetFile *GetBudgetFileByFileName(const QString &fileName,
                                         const TBudgetFile *skip = nullptr) const;
    bool IsBudgetFileAliasExists(const QString &alias, const TBudgetFile *skip = nullptr) const;
    bool IsBudgetFileFileNameExists(const QString &fileName,
                                    const TBudgetFile *skip = nullptr) const;
    int IndexOf(const TBudgetFile *entry) const;

    // Takes ownership; returns the entry.
    TBudgetFile *Add(std::unique_ptr<TBudgetFile> entry);
    TBudgetFile *Add(const QString &fileName, const QString &alias);
    // Removes and frees the entry.
    void Remove(const TBudgetFile *entry);

    QString GetDefaultBudgetFileName() const;
    // Stores the entry's path as the default, or removes the default for nullptr.
    void SetDefaultBudgetFileName(const TBudgetFile *entry);
    bool IsBudgetFileDefault(const TBudgetFile *entry) const;

    // "penricot.pnrc", "penricot2.pnrc", ... in the data folder. With takeFirst the first name
    // as it is; otherwise the first number 1..999 whose ".pnrc" and ".mdb" names are both free,
    // else 1000. `pumpEvents` is called while candidates are tested.
    static QString GetNewBudgetFileName(const QString &dataFolder, bool takeFirst,
                                        const std::function<void()> &pumpEvents = {});
    // The first of base, "base 2", "base 3", ... that no entry uses (base: "My Finances",
    // translated; format: "%s %d").
    QString GetNewBudgetAlias(const QString &base,
                              const QString &format = QStringLiteral("%s %d")) const;

private:
    TSettingsStore *m_storage;
    std::vector<std::unique_ptr<TBudgetFile>> m_files;
};
