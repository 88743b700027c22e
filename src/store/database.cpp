#include "store/database.h"

#include "shell/date_utils.h"
#include "shell/utils.h"
#include "store/db_schema.h"
#include "store/month_totals_cache.h"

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

void TDatabase::SetConnectionParameters(const QString &fileName, const QString &password)
{
    FConnectionParameters.FileName = fileName;
    FConnectionParameters.Password = password;
}

TDatabase::TDatabase()
    : FMonthTotals(std::make_unique<TMonthTotalsCache>(dbConnection))
{}

TDatabase::~TDatabase() = default;

void TDatabase::DBConnectionOpen(TSqlConnection::OpenMode mode)
{
    FMonthTotals->Detach();
    dbConnection.Open(FConnectionParameters.FileName, FConnectionParameters.Password, mode);
}

void TDatabase::DBConnectionClose()
{
    FMonthTotals->Detach();
    dbConnection.Close();
}

bool TDatabase::IsPasswordFailed() const
{
    return !dbConnection.IsOpen() &&
           dbConnection.lastOpenError() == TDatabaseError::Kind::PasswordFailed;
}

QStringList TDatabase::CheckDatabase()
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
    FMonthTotals->Attach();
    return checker.ExecutedStatements();
}

std::unique_ptr<TQuery> TDatabase::CreateQuery(const QString &sql)
{
    if (!CheckConnection())
        return nullptr;
    return std::make_unique<TQuery>(dbConnection, sql);
}

std::unique_ptr<TQuery> TDatabase::openQuery(const QString &sql, const TParams &params)
{
    auto query = std::make_unique<TQuery>(dbConnection, sql);
    for (const TParam &p : params)
        query->SetParam(p.Name, p.Value, p.Type);
    query->Open();
    return query;
}

std::unique_ptr<TQuery> TDatabase::openRow(const QString &table, const QString &idColumn, qint64 id)
{
    requirePlainNames(table, idColumn);
    auto query = openQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") +
                               idColumn + QStringLiteral("=:id"),
                           {TParam::Integer(QStringLiteral("id"), id)});
    return query;
}

QVariant TDatabase::GetOne(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return {};
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double TDatabase::GetOneDate(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return 0;
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsDateTime();
}

qint64 TDatabase::GetOneMoney(const QString &sql, const QString &fieldName, const TParams &params)
{
    if (!CheckConnection())
        return 0;
    const auto query = openQuery(sql, params);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsMoney();
}

QVariant TDatabase::GetOneField(const QString &table, const QString &idColumn,
                                const QString &fieldName, qint64 id)
{
    if (!CheckConnection())
        return {};
    const auto query = openRow(table, idColumn, id);
    if (query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double TDatabase::GetOneDateField(const QString &table, const QString &idColumn,
                                  const QString &fieldName, qint64 id)
{
    if (!CheckConnection())
        return 0;
    const auto query = openRow(table, idColumn, id);
    if (query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsDateTime();
}

std::unique_ptr<TQuery> TDatabase::GetOneForUpdate(const QString &table, const QString &idColumn,
                                                   qint64 id)
{
    if (!CheckConnection())
        return nullptr;
    auto query = openRow(table, idColumn, id);
    query->SetUpdateTable(table, idColumn);
    query->First();
    return query;
}

std::unique_ptr<TQuery> TDatabase::GetTable(const QString &table)
{
    if (!CheckConnection())
        return nullptr;
    requirePlainNames(table, table);
    return openQuery(QStringLiteral("SELECT * FROM ") + table, {});
}

std::unique_ptr<TQuery> TDatabase::GetDataSetPrepare(const QString &sql, double fromDate,
                                                     double toDate)
{
    if (!CheckConnection())
        return nullptr;
    auto query = std::make_unique<TQuery>(dbConnection, sql);
    PrepareDataSet(*query, fromDate, toDate);
    query->Open();
    return query;
}

QVariant TDatabase::GetOnePrepare(const QString &sql, const QString &fieldName, double fromDate,
                                  double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return {};
    return fieldOf(*query, fieldName).AsVariant();
}

double TDatabase::GetOnePrepareDouble(const QString &sql, const QString &fieldName, double fromDate,
                                      double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsFloat();
}

qint64 TDatabase::GetOnePrepareMoney(const QString &sql, const QString &fieldName, double fromDate,
                                     double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    if (!query || query->IsEmpty())
        return 0;
    return fieldOf(*query, fieldName).AsMoney();
}

bool TDatabase::PrepareDataSet(TQuery &query, double fromDate, double toDate)
{
    // Both parameters are set even when the first one changed.
    const bool fromChanged =
        RefreshParameter(query, QStringLiteral("from_date"), DateOf(fromDate), TParamType::ptDate);
    const bool toChanged =
        RefreshParameter(query, QStringLiteral("to_date"), DateOf(toDate), TParamType::ptDate);
    return fromChanged || toChanged;
}

bool TDatabase::RefreshParameter(TQuery &query, const QString &name, const QVariant &value,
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

void TDatabase::RequeryDataset(TQuery &query)
{
    if (!CheckConnection())
        return;
    query.Requery();
}
