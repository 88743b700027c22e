/*
 * Opens, checks and closes the single connection to a budget file, and offers read helpers over
 * it. DBConnectionOpen may first convert an older protected file. It then refuses a file holding
 * tables or indexes the schema does not know. A file that fails its checks is reopened for reading
 * only, with the reason kept in FCheckFailure. DBConnectionClose records a clean close only for a
 * file that was open for writing and passed, which lets the next opening skip the checks.
 * CheckDatabase is meant to follow opening: it brings the layout up to date or only verifies it,
 * then attaches the month totals.
 */
#include "store/database.h"

#include "shell/date_utils.h"
#include "shell/utils.h"
#include "store/db_schema.h"
#include "store/file_check.h"
#include "store/legacy_file.h"
#include "store/month_totals_cache.h"

#include <QDir>

namespace {

// Table and column names of the one-row helpers come from the program, never from the user;
// anything else is refused instead of being pasted into SQL.
void requirePlainNames(const QString &table, const QString &idColumn)
{
    // Both names are checked because each is pasted into the SQL text as it is; a bound parameter
    // cannot stand for a table or column name.
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(idColumn))
        throw TDatabaseError(
            QStringLiteral("\"%1\".\"%2\" is not a table and column name.").arg(table, idColumn));
}

TField fieldOf(const TQuery &query, const QString &fieldName)
{
    // An empty name means the first column, so GetOne("SELECT count(*) FROM t") reads the count
    // without naming it.
    return fieldName.isEmpty() ? query.Field(0) : query.FieldByName(fieldName);
}

} // namespace

QString TDatabase::OlderPagesProblem()
{
    const SealedVfs::TPagesCheck pages = dbConnection.CheckPages();
    // Any state other than Differs gives no problem, so an empty result also covers files that
    // were never recorded.
    if (pages.state != SealedVfs::TPagesState::Differs)
        return {};
    // With differing counts both numbers are shown, for example 120 pages now against 118
    // recorded; with equal counts only the pages' content differs.
    if (pages.pages != pages.recordedPages)
        return QStringLiteral("it has %1 pages, but had %2 when Penricot last closed it: pages "
                              "were cut off, added or put back from an older copy of the file")
            .arg(pages.pages)
            .arg(pages.recordedPages);
    return QStringLiteral("some of its pages are not the ones it had when Penricot last closed "
                          "it: they were put back from an older copy of the file");
}

void TDatabase::SetConnectionParameters(const QString &fileName, const QString &password)
{
    FConnectionParameters.FileName = fileName;
    FConnectionParameters.Password = password;
}

TDatabase::TDatabase()
    : FMonthTotals(std::make_unique<TMonthTotalsCache>(dbConnection))
{}

TDatabase::~TDatabase()
{
    // Closing here lets an object that goes away still record its file's clean close.
    DBConnectionClose();
}

void TDatabase::DBConnectionOpen(TSqlConnection::OpenMode mode)
{
    // Closing first records the previous file's clean close and detaches the month totals before
    // the connection is reused.
    DBConnectionClose();
    // Cleared so that ConvertedOriginal() only ever speaks of this opening.
    FConvertedOriginal.clear();
    const QString &file = FConnectionParameters.FileName;
    // No conversion is attempted for a read-only opening.
    if (mode != TSqlConnection::OpenMode::ReadOnly && LegacyFile::IsCandidate(file))
        FConvertedOriginal = LegacyFile::Convert(file, FConnectionParameters.Password);
    dbConnection.Open(file, FConnectionParameters.Password, mode);
    try {
        refuseForeignObjects();
    } catch (const TDatabaseError &) {
        // dbConnection.Close is called rather than DBConnectionClose, so a refused file is never
        // recorded as closed cleanly.
        dbConnection.Close();
        throw;
    }
    // A failure remembered from an earlier opening skips every check and goes straight to the
    // read-only reopening below.
    QString problems = FileCheck::KnownFailure(file);
    if (problems.isEmpty()) {
        // Untouched since this program's own clean close (inode, size, times, header).
        if (FileCheck::ClosedCleanly(file))
            return;
        // A page put back from an older copy of the file has a valid seal, but is not the one
        // recorded at the last clean close; the engine's check would take it as sound.
        problems = OlderPagesProblem();
        if (problems.isEmpty())
            problems = dbConnection.CheckIntegrity(false, 5).join(QStringLiteral("; "));
        if (problems.isEmpty())
            return;
        // Remembered, so a later opening of this file goes read-only without running the checks
        // again.
        FileCheck::RememberFailure(file, problems);
    }
    // Nothing is ever written into a file that fails the check.
    dbConnection.Close();
    // FCheckFailure is set after this reopening; because it is then non-empty, DBConnectionClose
    // will not record this file as closed cleanly.
    dbConnection.Open(file, FConnectionParameters.Password, TSqlConnection::OpenMode::ReadOnly);
    FCheckFailure = QStringLiteral("The budget file \"%1\" is damaged (%2). It is open for "
                                   "reading only and will not be changed.")
                        .arg(QDir::toNativeSeparators(file), problems);
}

// Tables a later Penricot adds (history, budgets) carry this prefix, so a file that version
// wrote still opens here; nothing here reads or changes them.
bool TDatabase::IsLaterVersionTable(const QString &table) const
{
    // A prefixed table counts as a later one only when Schema does not list it; a prefixed table
    // that Schema knows is checked like any other.
    return table.startsWith(QLatin1String("penricot_"), Qt::CaseInsensitive) &&
           !Schema.TableByName(table);
}

void TDatabase::refuseForeignObjects()
{
    // Tables and indexes the program never makes: another program's data, or planted to steer
    // the engine. Read from the catalogue before any statement of ours touches them.
    TSqlStatement objects(dbConnection,
                          QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE "
                                         "type IN ('table', 'index')"));
    while (objects.step()) {
        const QString type = objects.columnText(0);
        const QString name = objects.columnText(1);
        // tbl_name is the table itself for a table and the owning table for an index, so an index
        // is looked up in the structure of its own table.
        const TTableStructure *table = Schema.TableByName(objects.columnText(2));
        if (IsLaterVersionTable(objects.columnText(2)))
            continue;
        // A table is known when Schema has it or it is the engine's AUTOINCREMENT counter table.
        // An index is known when its table is known and either Schema names it or the engine made
        // it for a constraint (sqlite_autoindex_).
        const bool known =
            type == QLatin1String("table")
                ? (table ||
                   name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0)
                : (table &&
                   (table->IndexByName(name) ||
                    name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)));
        if (!known)
            throw TDatabaseError(
                QStringLiteral(
                    "The file \"%1\" is not a Penricot budget file: it holds the %2 \"%3\", "
                    "which a budget file never has (it is another program's "
                    "database or was changed by one). It was left unchanged.")
                    .arg(QDir::toNativeSeparators(dbConnection.fileName()), type, name),
                TDatabaseError::Kind::Untrusted);
    }
}

void TDatabase::DBConnectionClose()
{
    // Detached even when no file is open; CheckDatabase attaches it again after the next opening.
    FMonthTotals->Detach();
    // The record is of the file at the path: one put there by another process was never ours.
    const bool clean = dbConnection.IsOpen() && !dbConnection.IsReadOnly() &&
                       FCheckFailure.isEmpty() && !dbConnection.FileReplaced();
    // Taken before closing, so the clean-close record can still name the file afterwards.
    const QString file = dbConnection.fileName();
    // The engine's record is written into the file while it is open. FileCheck's record (inode,
    // size, times) is taken only after Close, once the file is in its final state.
    if (clean)
        dbConnection.RecordCleanClose();
    dbConnection.Close();
    if (clean)
        FileCheck::RememberCleanClose(file);
    // Cleared so that the next file starts with no failure.
    FCheckFailure.clear();
}

void TDatabase::ReopenReplacedFile()
{
    try {
        DBConnectionOpen();
        // Unlike a normal opening, a damaged replacement is refused outright instead of being kept
        // open for reading only.
        if (!FCheckFailure.isEmpty())
            throw TDatabaseError(FCheckFailure, TDatabaseError::Kind::Damaged);
        CheckDatabase();
    } catch (const TDatabaseError &) {
        // Any failure closes the connection, so a half-checked replacement never stays in use.
        DBConnectionClose();
        throw;
    }
}

bool TDatabase::IsPasswordFailed() const
{
    // True only while the connection is closed; an open connection gives false whatever the last
    // error was.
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
    // Attached after the layout work, for read-only and writable files alike.
    FMonthTotals->Attach();
    // For a read-only file this is empty, because verifying only reads.
    return checker.ExecutedStatements();
}

void TDatabase::VerifyBudgetFile()
{
    if (!CheckConnection())
        return;
    TSqliteDBSchema(dbConnection).VerifyBudgetFile(Schema);
}

std::unique_ptr<TQuery> TDatabase::CreateQuery(const QString &sql)
{
    if (!CheckConnection())
        return nullptr;
    return std::make_unique<TQuery>(dbConnection, sql);
}

std::unique_ptr<TQuery> TDatabase::openQuery(const QString &sql, const TParams &params)
{
    // Does not test the connection; every caller does that first.
    auto query = std::make_unique<TQuery>(dbConnection, sql);
    for (const TParam &p : params)
        query->SetParam(p.Name, p.Value, p.Type);
    query->Open();
    return query;
}

std::unique_ptr<TQuery> TDatabase::openRow(const QString &table, const QString &idColumn, qint64 id)
{
    requirePlainNames(table, idColumn);
    // Only the id is bound; table and column were checked by requirePlainNames above.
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
    // SetUpdateTable names where Post writes. First stays on an empty result when no row matched
    // (id 0), ready for Append.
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
    // The parameters are set before Open, so the first run already uses the period.
    PrepareDataSet(*query, fromDate, toDate);
    query->Open();
    return query;
}

QVariant TDatabase::GetOnePrepare(const QString &sql, const QString &fieldName, double fromDate,
                                  double toDate)
{
    const auto query = GetDataSetPrepare(sql, fromDate, toDate);
    // A null query means no file is open; both cases give the empty result.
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
    // The result tells the caller whether an open query must be requeried.
    return fromChanged || toChanged;
}

bool TDatabase::RefreshParameter(TQuery &query, const QString &name, const QVariant &value,
                                 TParamType dataType)
{
    // A query without the parameter is left alone, so the period helpers also work on SQL that
    // uses only one of the dates.
    TQuery::TParameter *param = query.FindParam(name);
    if (!param)
        return false;
    // An unset value always counts as a change; a value equal to the stored one does not, and the
    // type is then not updated either.
    if (param->Value.isValid() && param->Value == value)
        return false;
    param->DataType = dataType;
    try {
        // StorageValue only tests the conversion. A value it rejects is stored as 0.0 and still
        // reported as a change.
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
    // Requery reruns with the parameters as they stand, so PrepareDataSet must come first for a
    // new period.
    query.Requery();
}
