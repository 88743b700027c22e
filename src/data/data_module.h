#pragma once

#include "i18n/section_texts.h"
#include "i18n/translator.h"
#include "ledger/working_period.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/settings_store.h"
#include "store/backup.h"
#include "store/budget_file_store.h"
#include "store/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class TBaseTransaction;
class TBudgetStore;
class TCategoryStore;
class TImportStore;
class TLedgerTexts;
class TPeriodTotals;
class TTransactionStore;

// The data module: the facade the windows and the command line talk to. It is the database the
// stores work on (connection and query helpers) and holds the working period; it owns the
// settings store and the stores of the subsystems, and hands them out. Windows never build SQL.
class Tdm : public TDatabase, public TWorkingPeriod, public ITranslatable
{
public:
    explicit Tdm(std::unique_ptr<TSettingsStore> settings = nullptr);
    ~Tdm() override;
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    TSettingsStore *Settings() const { return FSettings.get(); }
    void SetSettings(std::unique_ptr<TSettingsStore> settings);

    // --- texts of the data module (section TDM); English until a language is applied
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TDM"); }
    QString Text(quint16 id, const QString &english) const { return FTexts.Text(id, english); }

    // --- start-up and shutdown
    // Opens the settings file, counts the launch, chooses the language, registers with the
    // translator and chooses the budget file to open (creating the standard one on a first
    // start, unless `openFile` names an existing budget file to open instead). `settingsFile`
    // empty: the user's settings file.
    void DataModuleCreate(const QString &settingsFile = QString(),
                          const QString &openFile = QString());
    // Backs up a changed budget file, stores the launch count and unregisters.
    void DataModuleDestroy();
    int LaunchCounter = 0;
    // Opens the current budget file, then loads what the views need of it.
    void InitData();
    // The recurrence rule names in the current language (refilled by InitData).
    TScheduleTypes ScheduleTypes;
    void LoadScheduleTypes();
    // Called by InitData after the file is opened and the rule names are loaded (categories).
    std::vector<std::function<void()>> OnDataLoaded;

    // --- budget files
    TBudgetFileStore &BudgetFileStore() { return *FBudgetFileStore; }
    TBudgetFile *CurrentBudgetFile() const { return FBudgetFileStore->CurrentBudgetFile; }
    QString GetDBFileName() const { return FBudgetFileStore->GetDBFileName(); }
    void LoadDatabase() { FBudgetFileStore->LoadDatabase(); }

    // --- recurring transactions
    TScheduleStore &Schedules() { return *FSchedules; }

    // --- backups
    TBackupStore &Backups() { return *FBackups; }
    // A copy of the open budget file when it changed (or always when mandatory). The
    // connection is closed for the copy; callers reopen the file.
    bool DoBackup(bool mandatory, QString *error = nullptr);
    // `keptAs` receives where the replaced file went (the trash, or beside the file).
    bool RestoreDatabase(const QString &backup, const QString &target, QString *error = nullptr,
                         QString *keptAs = nullptr);

private:
    std::unique_ptr<TSettingsStore> FSettings;
    TSectionTexts FTexts;
    std::unique_ptr<TBudgetFileStore> FBudgetFileStore;
    std::unique_ptr<TBackupStore> FBackups;
    std::unique_ptr<TScheduleStore> FSchedules;
    bool FRegistered = false;
    // Receives the translator's language switches for as long as the data module lives.
    QObject FLanguageListener;

    // --- ledger
public:
    // Period = the month of the date. Not changed while no budget file is open.
    void UpdateMonth(double date);
    // Period = start day to end day (0: the start day alone).
    void UpdateDays(double endDate, double startDate);

    TCategoryStore &Categories();
    TTransactionStore &Transactions();
    TPeriodTotals &Totals();
    // The planned amounts per category and month.
    TBudgetStore &Budgets();
    // Learned import patterns and the lookups of a statement import.
    TImportStore &Imports();
    // A text of the TDM section for the ledger (English until called); false for other ids.
    bool TranslateLedgerText(quint16 id, const QString &value);

private:
    void createLedger();
    // Lets the stores use each other (category names and kinds, filters, the file's alias).
    void connectStores();
    std::unique_ptr<TLedgerTexts> FLedgerTexts;
    std::unique_ptr<TCategoryStore> FCategories;
    std::unique_ptr<TTransactionStore> FTransactions;
    std::unique_ptr<TPeriodTotals> FTotals;
    std::unique_ptr<TImportStore> FImports;
    std::unique_ptr<TBudgetStore> FBudgets;
};
