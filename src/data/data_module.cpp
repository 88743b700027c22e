#include "data/data_module.h"

#include "i18n/language_menu.h"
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

namespace {

// Table and column names of the one-row helpers come from the program, never from the user;
// anything else is refused instead of being pasted into SQL.
void requirePlainNames(const QString &table, const QString &idColumn)
{
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(idColumn))
        throw TDatabaseError(
            QStringLiteral("\"%1\".\"%2\" is not a table and column name.").arg(table, idColumn));
}

TField fieldOf(const TQuery &query, const QString &fieldName)
{
    return fieldName.isEmpty() ? query.Field(0) : query.FieldByName(fieldName);
}

} // namespace

Tdm::Tdm(std::unique_ptr<SettingsStore> settings)
    : FSettings(std::move(settings))
{
    FBudgetFileStore = std::make_unique<TBudgetFileStore>(*this);
    FBackups = std::make_unique<BackupStore>(FSettings.get());
    FSchedules = std::make_unique<TScheduleStore>(*this);
    connectStores();
}

void Tdm::connectStores()
{
    createLedger();
    FSchedules->categoryName = [this](int catid) {
        return FCategories->GetCategoryNameById(0, catid);
    };
    FSchedules->categoryKind = [this](int catid) -> std::optional<int> {
        if (const TCategory *c = FCategories->GetCategoryById(0, catid))
            return c->FCategoryType;
        return std::nullopt;
    };
    TScheduleModel &schedules = FSchedules->tmSchedule();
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
    OnDataLoaded.push_back([this] {
        if (CheckConnection())
            FCategories->LoadCategories();
    });
}

Tdm::~Tdm()
{
    if (FRegistered)
        Translator().RemoveForm(this);
}

void Tdm::SetSettings(std::unique_ptr<SettingsStore> settings)
{
    FSettings = std::move(settings);
    FBudgetFileStore->BudgetFiles().SetStorage(FSettings.get());
    FBackups = std::make_unique<BackupStore>(FSettings.get());
}

void Tdm::SetConnectionParameters(const QString &fileName, const QString &password)
{
    FConnectionParameters.FileName = fileName;
    FConnectionParameters.Password = password;
}

void Tdm::DBConnectionOpen(TSqlConnection::OpenMode mode)
{
    dbConnection.Open(FConnectionParameters.FileName, FConnectionParameters.Password, mode);
}

void Tdm::DBConnectionClose()
{
    dbConnection.Close();
}

bool Tdm::IsPasswordFailed() const
{
    return !dbConnection.IsOpen() &&
           dbConnection.lastOpenError() == TDatabaseError::Kind::PasswordFailed;
}

QStringList Tdm::CheckDatabase()
{
    if (!CheckConnection())
        return {};
    TSqliteDBSchema checker(dbConnection);
    // A file opened for reading only is read as it is; it is still refused when it is another
    // program's database.
    if (dbConnection.IsReadOnly())
        checker.VerifyBudgetFile(Schema);
    else
        checker.PerformCheck(Schema);
    return checker.ExecutedStatements();
}

std::unique_ptr<TQuery> Tdm::CreateQuery(const QString &sql)
{
    if (!CheckConnection())
        return nullptr;
    return std::make_unique<TQuery>(dbConnection, sql);
}

std::unique_ptr<TQuery> Tdm::openQuery(const QString &sql, const TParams &params)
{
    auto query = std::make_unique<TQuery>(dbConnection, sql);
    for (const TParam &p : params)
        query->SetParam(p.Name, p.Value, p.Type);
    query->Open();
    return query;
}

std::unique_ptr<TQuery> Tdm::openRow(const QString &table, const QString &idColumn, qint64 id)
{
    requirePlainNames(table, idColumn);
    auto query = openQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") +
                               idColumn + QStringLiteral("=:id"),
                           {TParam::Integer(QStringLiteral("id"), id)});
    return query;
}

QVariant Tdm::GetOne(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return {};
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double Tdm::GetOneDate(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return 0;
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsDateTime();
}

qint64 Tdm::GetOneMoney(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return 0;
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsMoney();
}

QVariant Tdm::GetOneField(const QString &table, const QString &idColumn, const QString &fieldName,
                          qint64 id)
{
    if (!CheckConnection())
        return {};
    const auto query = openRow(table, idColumn, id);
    if (query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double Tdm::GetOneDateField(const QString &table, const QString &idColumn, const QString &fieldName,
                            qint64 id)
{
    if (!CheckConnection())
        return 0;
    const auto query = openRow(table, idColumn, id);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsDateTime();
}

std::unique_ptr<TQuery> Tdm::GetOneForUpdate(const QString &table, const QString &idColumn,
                                             qint64 id)
{
    if (!CheckConnection())
        return nullptr;
    auto query = openRow(table, idColumn, id);
    query->SetUpdateTable(table, idColumn);
    query->First();
    return query;
}

std::unique_ptr<TQuery> Tdm::GetTable(const QString &table)
{
    if (!CheckConnection())
        return nullptr;
    requirePlainNames(table, table);
    return openQuery(QStringLiteral("SELECT * FROM ") + table, {});
}

std::unique_ptr<TQuery> Tdm::GetDataSetPrepare(const QString &sql, double fromDate, double toDate)
{
    if (!CheckConnection())
        return nullptr;
    auto query = std::make_unique<TQuery>(dbConnection, sql);
    PrepareDataSet(*query, fromDate, toDate);
    query->Open();
    return query;
}

QVariant Tdm::GetOnePrepare(const QString &sql, const QString &fieldName, double fromDate,
                            double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double Tdm::GetOnePrepareDouble(const QString &sql, const QString &fieldName, double fromDate,
                                double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsFloat();
}

qint64 Tdm::GetOnePrepareMoney(const QString &sql, const QString &fieldName, double fromDate,
                               double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsMoney();
}

bool Tdm::PrepareDataSet(TQuery &query, double fromDate, double toDate)
{
    // Both parameters are set even when the first one changed.
    const bool fromChanged =
        RefreshParameter(query, QStringLiteral("from_date"), DateOf(fromDate), TParamType::ptDate);
    const bool toChanged =
        RefreshParameter(query, QStringLiteral("to_date"), DateOf(toDate), TParamType::ptDate);
    return fromChanged || toChanged;
}

bool Tdm::RefreshParameter(TQuery &query, const QString &name, const QVariant &value,
                           TParamType dataType)
{
    TQuery::TParameter *param = query.FindParam(name);
    if (!param)
        return false;
    if (param->Value.isValid() && param->Value == value)
        return false;
    param->DataType = dataType;
    try {
        StorageValue(value, dataType);
        param->Value = value;
    } catch (const TDatabaseError &) {
        param->Value = 0.0;
    }
    return true;
}

void Tdm::RequeryDataset(TQuery &query)
{
    if (!CheckConnection())
        return;
    query.Requery();
}

QString Tdm::GetIdField(const TBaseTransaction &transaction)
{
    return dynamic_cast<const TSchedule *>(&transaction) ? QStringLiteral("atid")
                                                         : QStringLiteral("tid");
}

QString Tdm::GetDateField(const TBaseTransaction &transaction)
{
    return dynamic_cast<const TSchedule *>(&transaction) ? QStringLiteral("tnext")
                                                         : QStringLiteral("tdate");
}

void Tdm::Translate(quint16 iKey, const QString &value)
{
    FTexts.insert(iKey, value);
    TranslateLedgerText(iKey, value);
}

QString Tdm::Text(quint16 id, const QString &english) const
{
    return FTexts.value(id, english);
}

void Tdm::DataModuleCreate(const QString &settingsFile)
{
    SetTranslatorAppName(GetProductName());
    SetSettings(std::make_unique<SettingsStore>(settingsFile.isEmpty() ? GetSettingsFileName()
                                                                       : settingsFile));
    LaunchCounter = FSettings->ReadInteger(Ini::Launches, 0, 0, INT_MAX - 1) + 1;
    ChooseInterfaceLanguage(Translator(), *FSettings, TBudgetFileStore::DataFolder());
    Translator().Translate(this);
    FRegistered = true;
    // Names of rules and of the special categories follow the language.
    QObject::connect(&Translator(), &TQuillonTranslator::LanguageSwitched, &FLanguageListener,
                     [this] {
                         LoadScheduleTypes();
                         if (CheckConnection())
                             FCategories->LoadCategories();
                     });
    FBudgetFileStore->CurrentBudgetFile = FBudgetFileStore->GetBudgetFileToLoad();
    InitData();
}

void Tdm::DataModuleDestroy()
{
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
    BackupStore::Hooks hooks;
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
    const QString password = FConnectionParameters.Password;
    return BackupStore::RestoreDatabase(
        backup, target, [this] { DBConnectionClose(); }, error, keptAs, password);
}

// --- ledger

void Tdm::UpdateMonth(double date)
{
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
    FromDate = startDate;
    ToDate = (endDate != 0 ? endDate : startDate) + 1;
}

void Tdm::createLedger()
{
    if (FLedgerTexts)
        return;
    FLedgerTexts = std::make_unique<TLedgerTexts>();
    FCategories = std::make_unique<TCategoryStore>(*this, *FLedgerTexts);
    FTransactions = std::make_unique<TTransactionStore>(*this, *FCategories, *FLedgerTexts);
    FTotals = std::make_unique<TPeriodTotals>(*this, *FCategories, *FLedgerTexts);
    FTotals->CategoryFilter = [this] {
        return FTransactions->Filters[size_t(TViewEntity::veCategories)];
    };
    FTransactions->SetViewTable(TViewEntity::veCategories, &FTotals->quCategories());
}

TCategoryStore &Tdm::Categories()
{
    createLedger();
    return *FCategories;
}

TTransactionStore &Tdm::Transactions()
{
    createLedger();
    return *FTransactions;
}

TPeriodTotals &Tdm::Totals()
{
    createLedger();
    return *FTotals;
}

bool Tdm::TranslateLedgerText(quint16 id, const QString &value)
{
    createLedger();
    if (!FLedgerTexts->TranslateText(id, value))
        return false;
    FCategories->ApplyTexts();
    FTransactions->tmTransactions().RetranslateHeaders();
    FTotals->RetranslateHeaders();
    return true;
}
