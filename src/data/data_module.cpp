/*
 * Builds the data module and wires its stores together. The constructor creates the budget file,
 * backup and schedule stores, then connectStores builds the ledger stores and links them through
 * callbacks that capture this. The ledger stores are made lazily by createLedger, which every
 * accessor calls, so the first request for any of them builds all of them. DataModuleCreate loads
 * settings and language, picks the file and ends by calling InitData, which opens it and runs the
 * OnDataLoaded callbacks. UpdateMonth and UpdateDays set the working period FromDate/ToDate, and
 * DataModuleDestroy backs up and unregisters from the translator.
 */
#include "data/data_module.h"

#include "i18n/language_menu.h"
#include "import/import_store.h"
#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/ledger_texts.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/db_schema.h"

#include <climits>
// FSettings may be null here, since the argument defaults to nullptr; the stores get that pointer
// as it is, and SetSettings later gives them the new one.
Tdm::Tdm(std::unique_ptr<TSettingsStore> settings)
    : FSettings(std::move(settings))
{
    FBudgetFileStore = std::make_unique<TBudgetFileStore>(*this, FTexts, FSettings.get());
    FBackups = std::make_unique<TBackupStore>(FSettings.get());
    FSchedules = std::make_unique<TScheduleStore>(*this, FTexts, ScheduleTypes);
    connectStores();
}

// createLedger runs first because the callbacks below dereference FCategories and FTransactions.
// They capture this, so they must not be called after the module is gone.
void Tdm::connectStores()
{
    createLedger();
    FSchedules->categoryName = [this](int catid) {
        return FCategories->GetCategoryNameById(0, catid);
    };
    // Returns nullopt for an unknown category id, which keeps a missing category apart from every
    // real kind.
    FSchedules->categoryKind = [this](int catid) -> std::optional<int> {
        if (const TCategory *c = FCategories->GetCategoryById(0, catid))
            return c->FCategoryType;
        return std::nullopt;
    };
    TScheduleModel &schedules = FSchedules->tmSchedule();
    // Schedule rows are filtered with the same TestFilter as transactions, through the veSchedule
    // filter slot; their money amounts are converted to doubles for it.
    schedules.SetFilterFunction([this](const TScheduleRow &r) {
        return TTransactionStore::TestFilter(
            FTransactions->Filters[size_t(TViewEntity::veSchedule)], r.name,
            MoneyToDouble(r.outflow), MoneyToDouble(r.inflow), r.notes);
    });
    FTransactions->SetViewTable(TViewEntity::veSchedule, &schedules);
    FTransactions->BudgetFileAlias = [this] {
        const TBudgetFile *current = CurrentBudgetFile();
        return current ? current->FAlias : QString();
    };
    // The transaction that was current is remembered before its file is left or copied.
    FBudgetFileStore->OnLeavingBudgetFile = [this] { FTransactions->SaveCurrentTransactionId(); };
    // Categories are loaded only when a connection exists, so the load is skipped when the file
    // did not open.
    OnDataLoaded.push_back([this] {
        if (CheckConnection())
            FCategories->LoadCategories();
    });
}

// Unregisters only when DataModuleDestroy has not already done so, because that method clears
// FRegistered.
Tdm::~Tdm()
{
    if (FRegistered)
        Translator().RemoveForm(this);
}

// The old settings object is destroyed by the move. The budget file store is kept and only gets
// the new storage pointer, while the backup store is rebuilt around it.
void Tdm::SetSettings(std::unique_ptr<TSettingsStore> settings)
{
    FSettings = std::move(settings);
    FBudgetFileStore->BudgetFiles().SetStorage(FSettings.get());
    FBackups = std::make_unique<TBackupStore>(FSettings.get());
}

// Every text is stored in FTexts and also offered to the ledger texts, which take only their own
// ids.
void Tdm::Translate(quint16 iKey, const QString &value)
{
    FTexts.Set(iKey, value);
    TranslateLedgerText(iKey, value);
}

void Tdm::DataModuleCreate(const QString &settingsFile, const QString &openFile)
{
    SetTranslatorAppName(GetProductName());
    SetSettings(std::make_unique<TSettingsStore>(settingsFile.isEmpty() ? GetSettingsFileName()
                                                                        : settingsFile));
    // The stored count is read with 0 as default and bounds 0 and INT_MAX - 1, so adding one stays
    // within int; DataModuleDestroy writes it back.
    LaunchCounter = FSettings->ReadInteger(Ini::Launches, 0, 0, INT_MAX - 1) + 1;
    ChooseInterfaceLanguage(Translator(), *FSettings, TBudgetFileStore::DataFolder());
    Translator().Translate(this);
    // Marks that the translator now holds this module, so it must be removed again in
    // DataModuleDestroy or the destructor.
    FRegistered = true;
    // Names of rules and of the special categories follow the language.
    QObject::connect(&Translator(), &TQuillonTranslator::LanguageSwitched, &FLanguageListener,
                     [this] {
                         // FLanguageListener is the connection's context object, so this handler
                         // stops when the module is destroyed. Rule names are reloaded first, and
                         // categories only while a connection is open.
                         LoadScheduleTypes();
                         if (CheckConnection())
                             FCategories->LoadCategories();
                     });
    // The file is chosen here, before InitData opens it.
    FBudgetFileStore->CurrentBudgetFile = FBudgetFileStore->GetBudgetFileToLoad(openFile);
    InitData();
}

void Tdm::DataModuleDestroy()
{
    // With mandatory false the backup store decides from Dirty whether a copy is needed; this
    // happens before the launch count is written.
    DoBackup(false);
    if (FSettings)
        FSettings->WriteInteger(Ini::Launches, LaunchCounter);
    if (FRegistered) {
        Translator().RemoveForm(this);
        FRegistered = false;
    }
}

void Tdm::LoadScheduleTypes()
{
    // Each rule name is looked up as a TDM text under its id, with the English name as the
    // fallback.
    ScheduleTypes.LoadScheduleTypes(
        [this](int id, const QString &english) { return Text(quint16(id), english); });
}

void Tdm::InitData()
{
    FBudgetFileStore->LoadDatabase();
    LoadScheduleTypes();
    for (const auto &load : OnDataLoaded)
        load();
}

bool Tdm::DoBackup(bool mandatory, QString *error)
{
    TBackupStore::Hooks hooks;
    // The hooks let the backup store save the current transaction and close the connection itself;
    // the save runs only when a callback is set and the connection is open.
    hooks.saveCurrentTransaction = [this] {
        if (FBudgetFileStore->OnLeavingBudgetFile && CheckConnection())
            FBudgetFileStore->OnLeavingBudgetFile();
    };
    hooks.closeConnection = [this] { DBConnectionClose(); };
    return FBackups->DoBackup(mandatory, CurrentBudgetFile(), Dirty, hooks, error);
}

bool Tdm::RestoreDatabase(const QString &backup, const QString &target, QString *error,
                          QString *keptAs)
{
    // The password is taken from the connection parameters before the restore callback closes the
    // connection, and is passed along with it.
    const QString password = ConnectionParameters().Password;
    return TBackupStore::RestoreDatabase(
        backup, target, [this] { DBConnectionClose(); }, error, keptAs, password);
}

// --- ledger

void Tdm::UpdateMonth(double date)
{
    // The period stays as it is without a connection or for an invalid date. Example: any time on
    // 15 March gives FromDate 1 March and ToDate 1 April.
    if (!CheckConnection())
        return;
    const QDate day = DateFromDouble(DateOf(date));
    if (!day.isValid())
        return;
    const QDate first(day.year(), day.month(), 1);
    FromDate = DateToDouble(first);
    ToDate = DateToDouble(first.addMonths(1));
}

void Tdm::UpdateDays(double endDate, double startDate)
{
    if (!CheckConnection())
        return;
    // Example: UpdateDays(0, s) gives s to s + 1, and UpdateDays(e, s) gives s to e + 1, so the
    // end day lies inside the period.
    FromDate = startDate;
    ToDate = (endDate != 0 ? endDate : startDate) + 1;
}

void Tdm::createLedger()
{
    // Builds the stores only once. Their order matters because each later store gets references to
    // earlier ones: texts, then categories, then transactions and totals.
    if (FLedgerTexts)
        return;
    FLedgerTexts = std::make_unique<TLedgerTexts>();
    FCategories = std::make_unique<TCategoryStore>(*this, *FLedgerTexts);
    FTransactions = std::make_unique<TTransactionStore>(*this, *this, *FCategories, *FLedgerTexts);
    FTransactions->Settings = [this] { return FSettings.get(); };
    FTotals = std::make_unique<TPeriodTotals>(*this, *this, *FCategories, *FLedgerTexts);
    FImports = std::make_unique<TImportStore>(*this);
    FBudgets = std::make_unique<TBudgetStore>(*this, *FCategories);
    // Random schedules have no next date, so totals get nullopt for them and every other rule is
    // asked for its date.
    FTotals->NextScheduleDate = [](int stype, double date) -> std::optional<double> {
        if (stype == ScheduleRules::RandomId)
            return std::nullopt;
        return ScheduleRules::GetNextScheduleDate(stype, date);
    };
    FTotals->CategoryFilter = [this] {
        return FTransactions->Filters[size_t(TViewEntity::veCategories)];
    };
    // The transaction store's categories view is backed by the totals' category query, and
    // CategoryFilter hands the totals the veCategories filter slot.
    FTransactions->SetViewTable(TViewEntity::veCategories, &FTotals->quCategories());
}

TCategoryStore &Tdm::Categories()
{
    createLedger();
    return *FCategories;
}

TImportStore &Tdm::Imports()
{
    createLedger();
    return *FImports;
}

TTransactionStore &Tdm::Transactions()
{
    createLedger();
    return *FTransactions;
}

TBudgetStore &Tdm::Budgets()
{
    createLedger();
    return *FBudgets;
}

TPeriodTotals &Tdm::Totals()
{
    createLedger();
    return *FTotals;
}

bool Tdm::TranslateLedgerText(quint16 id, const QString &value)
{
    createLedger();
    // Returns false without touching the stores when the id is not a ledger text; otherwise
    // categories, the transaction headers and the totals headers pick up the new text.
    if (!FLedgerTexts->TranslateText(id, value))
        return false;
    FCategories->ApplyTexts();
    FTransactions->tmTransactions().RetranslateHeaders();
    FTotals->RetranslateHeaders();
    return true;
}
