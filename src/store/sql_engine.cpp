#include "store/sql_engine.h"

#include "shell/date_utils.h"
#include "shell/money.h"
#include "shell/safe_file.h"
#include "store/sealed_vfs.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unistd.h>

TDatabaseError::TDatabaseError(const QString &message, Kind kind, int engineCode)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_engineCode(engineCode)
{}

// ---------------------------------------------------------------------------------------------
// Parameters

TParam TParam::Text(const QString &name, const QString &value)
{
    return {name, TParamType::ptText, value.isNull() ? QString(QLatin1String("")) : value};
}

TParam TParam::Integer(const QString &name, qint64 value)
{
    return {name, TParamType::ptInteger, value};
}

TParam TParam::Money(const QString &name, double amount)
{
    return {name, TParamType::ptMoney, amount};
}

TParam TParam::Date(const QString &name, double date)
{
    return {name, TParamType::ptDate, date};
}

TParam TParam::DateTime(const QString &name, double date)
{
    return {name, TParamType::ptDateTime, date};
}

TParam TParam::Null(const QString &name)
{
    return {name, TParamType::ptText, QVariant()};
}

namespace {

bool dayNumberOf(const QVariant &value, double &date)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = DateToDouble(value.toDate());
        return value.toDate().isValid();
    case QMetaType::QDateTime:
        date = DateTimeToDouble(value.toDateTime());
        return value.toDateTime().isValid();
    case QMetaType::QString:
        return DateFromIso(value.toString(), date);
    default: {
        bool ok = false;
        date = value.toDouble(&ok);
        return ok && std::isfinite(date);
    }
    }
}

} // namespace

QVariant StorageValue(const QVariant &value, TParamType type)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    bool ok = true;
    switch (type) {
    case TParamType::ptText:
        return value.toString();
    case TParamType::ptInteger: {
        const qint64 v = value.toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    case TParamType::ptMoney: {
        const double v = value.toDouble(&ok);
        if (ok && std::isfinite(v)) {
            const qint64 money = MoneyFromDouble(v);
            if (!TMoney::Fits(money))
                throw TDatabaseError(QStringLiteral("The amount %1 is larger than the largest "
                                                    "amount kept (999,999,999.9999).")
                                         .arg(QString::number(v, 'f', 4)));
            return money;
        }
        break;
    }
    case TParamType::ptDate:
    case TParamType::ptDateTime: {
        double date = 0;
        if (!dayNumberOf(value, date))
            break;
        const bool wholeDay = DateOf(date) == date;
        const QString text =
            (type == TParamType::ptDate && wholeDay) ? DateToIso(date) : DateTimeToIso(date);
        if (!text.isEmpty())
            return text;
        break;
    }
    }
    throw TDatabaseError(
        QStringLiteral("The value \"%1\" cannot be used here.").arg(value.toString()));
}

QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// ---------------------------------------------------------------------------------------------
// SQL functions the program's queries rely on and the bundled SQLite lacks.

namespace {

bool isTrue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    default:
        return sqlite3_value_double(v) != 0.0;
    }
}

void iifFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, isTrue(argv[0]) ? argv[1] : argv[2]);
}

// The day of a stored date: ISO text, or a day number.
bool dateOfValue(sqlite3_value *v, QDate &day)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        double date = 0;
        if (!DateFromIso(QString::fromUtf8(text), date))
            return false;
        day = DateFromDouble(date);
        return day.isValid();
    }
    default:
        day = DateFromDouble(sqlite3_value_double(v));
        return day.isValid();
    }
}

void yearFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDate day;
    if (dateOfValue(argv[0], day))
        sqlite3_result_int(ctx, day.year());
    else
        sqlite3_result_null(ctx);
}

void monthFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDate day;
    if (dateOfValue(argv[0], day))
        sqlite3_result_int(ctx, day.month());
    else
        sqlite3_result_null(ctx);
}

void nowFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray text = DateTimeToIso(Now()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// last(x): the value of the last row of the group, in the order the rows are read.
void lastStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto **slot = static_cast<sqlite3_value **>(sqlite3_aggregate_context(ctx, sizeof(void *)));
    if (!slot)
        return;
    sqlite3_value_free(*slot);
    *slot = sqlite3_value_dup(argv[0]);
}

void lastFinal(sqlite3_context *ctx)
{
    auto **slot = static_cast<sqlite3_value **>(sqlite3_aggregate_context(ctx, 0));
    if (slot && *slot) {
        sqlite3_result_value(ctx, *slot);
        sqlite3_value_free(*slot);
        *slot = nullptr;
    } else {
        sqlite3_result_null(ctx);
    }
}

// The value of a sum in storage: an integer, or beyond 64 bits a 16-byte blob; NULL is none.
// A real (a value another program wrote) is taken rounded half away from zero.
bool sumOfValue(sqlite3_value *v, TMoneySum &sum)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        sum = TMoneySum::FromUnits(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        sum = TMoneySum::FromUnits(std::isfinite(d) ? MoneyUnitsOfStoredReal(d) : 0);
        return true;
    }
    case SQLITE_BLOB:
        return TMoneySum::FromBlob(QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)),
                                                  sqlite3_value_bytes(v)),
                                   sum);
    default:
        return false;
    }
}

void resultSum(sqlite3_context *ctx, TMoneySum sum)
{
    if (sum.FitsInt64()) {
        sqlite3_result_int64(ctx, sum.Units64());
    } else {
        const QByteArray blob = sum.ToBlob();
        sqlite3_result_blob(ctx, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
}

// penricot_sum(x): the exact sum of money values; sum() stops with an error past 64 bits. The
// engine's aggregate memory is only 8-byte aligned: the 128-bit sum is copied in and out.
struct TSumState
{
    char units[sizeof(TMoneySum::TUnits)];
    bool any;
};

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<TSumState *>(sqlite3_aggregate_context(ctx, sizeof(TSumState)));
    TMoneySum value;
    if (!state || !sumOfValue(argv[0], value))
        return;
    TMoneySum::TUnits units = 0;
    std::memcpy(&units, state->units, sizeof(units));
    try {
        units = (TMoneySum::FromWideUnits(units) + value).Units();
    } catch (const TMoneyOverflow &) {
        sqlite3_result_error(ctx, "The sum overflows.", -1);
        return;
    }
    std::memcpy(state->units, &units, sizeof(units));
    state->any = true;
}

void sumFinal(sqlite3_context *ctx)
{
    auto *state = static_cast<TSumState *>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !state->any) {
        sqlite3_result_null(ctx);
        return;
    }
    TMoneySum::TUnits units = 0;
    std::memcpy(&units, state->units, sizeof(units));
    resultSum(ctx, TMoneySum::FromWideUnits(units));
}

// penricot_net(a, b) and penricot_add(a, b): a - b and a + b of two sums (NULL counts as 0),
// exact.
void combine(sqlite3_context *ctx, sqlite3_value **argv, int sign)
{
    TMoneySum a;
    TMoneySum b;
    sumOfValue(argv[0], a);
    sumOfValue(argv[1], b);
    try {
        resultSum(ctx, sign > 0 ? a + b : a - b);
    } catch (const TMoneyOverflow &) {
        sqlite3_result_error(ctx, "The sum overflows.", -1);
    }
}

void netFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    combine(ctx, argv, -1);
}

void addFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    combine(ctx, argv, 1);
}

void registerFunctions(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "iif", 3, pure, nullptr, iifFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "year", 1, pure, nullptr, yearFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "month", 1, pure, nullptr, monthFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, lastFinal,
                               nullptr);
    sqlite3_create_function_v2(db, "penricot_sum", 1, pure, nullptr, nullptr, sumStep, sumFinal,
                               nullptr);
    sqlite3_create_function_v2(db, "penricot_net", 2, pure, nullptr, netFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "penricot_add", 2, pure, nullptr, addFunction, nullptr, nullptr,
                               nullptr);
}

// The SQL functions the program's statements call (and those the engine's own ALTER TABLE and
// VACUUM run); any other
// function can only come from text stored in a file (a CHECK or DEFAULT clause).
bool isKnownFunction(const char *name)
{
    static const char *const known[] = {
        "iif",
        "year",
        "month",
        "now",
        "last",
        "penricot_sum",
        "penricot_net",
        "penricot_add",
        "count",
        "sum",
        "total",
        "min",
        "max",
        "avg",
        "coalesce",
        "ifnull",
        "nullif",
        "length",
        "round",
        "abs",
        "upper",
        "lower",
        "substr",
        "trim",
        "ltrim",
        "rtrim",
        "replace",
        "instr",
        "typeof",
        "like",
        "glob",
        "quote",
        "date",
        "datetime",
        "strftime",
        "julianday",
        "group_concat",
        "cast",
        // run by the engine itself while a table is renamed or a column added
        "sqlite_rename_table",
        "sqlite_rename_trigger",
        "sqlite_rename_parent",
        "sqlite_rename_column",
        "sqlite_rename_test",
        "sqlite_rename_quotefix",
        "sqlite_drop_column",
        "printf",
    };
    if (!name)
        return true;
    for (const char *k : known)
        if (sqlite3_stricmp(k, name) == 0)
            return true;
    return false;
}

// The 4th text names the trigger, view or common table whose code is being compiled. Code the
// program wrote itself runs: common tables named "penricot_...", and triggers and views its own
// statements create (remembered as they are compiled). Anything else is code stored in the file
// (a file holding triggers or views is refused at opening; this catches those added later).
constexpr const char *OwnCommonTablePrefix = "penricot_";

} // namespace

QHash<QByteArray, QString> &TSqlConnection::ownStoredCode()
{
    static QHash<QByteArray, QString> code;
    return code;
}

void TSqlConnection::RegisterOwnStoredCode(const QString &name, const QString &createSql)
{
    ownStoredCode().insert(name.toUtf8().toLower(), createSql.simplified());
}

int TSqlConnection::authorize(void *self, int action, const char *arg1, const char *arg2,
                              const char *, const char *insideOf)
{
    auto *connection = static_cast<TSqlConnection *>(self);
    if (!insideOf && arg1 &&
        (action == SQLITE_CREATE_TEMP_TRIGGER || action == SQLITE_CREATE_TRIGGER ||
         action == SQLITE_CREATE_TEMP_VIEW || action == SQLITE_CREATE_VIEW))
        connection->m_ownCode.insert(QByteArray(arg1).toLower());
    if (insideOf &&
        sqlite3_strnicmp(insideOf, OwnCommonTablePrefix, int(std::strlen(OwnCommonTablePrefix))) !=
            0 &&
        !connection->m_ownCode.contains(QByteArray(insideOf).toLower()))
        return SQLITE_DENY;
    if (action == SQLITE_FUNCTION && !isKnownFunction(arg2))
        return SQLITE_DENY;
    return SQLITE_OK;
}

namespace {

// Whether a table's or index's CREATE text holds expressions that would run when rows are
// written: CHECK clauses, expression defaults, expression or partial indexes. The program's
// own tables and indexes have none; the engine evaluates such stored text without asking the
// authorizer.
bool holdsStoredExpressions(const QString &type, const QString &sql)
{
    QString previous;
    int depth = 0;
    int maxIndexDepth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            if (end < 0)
                return true;
            i = end;
            previous.clear();
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (previous == QLatin1String("DEFAULT"))
                return true;
            maxIndexDepth = std::max(maxIndexDepth, ++depth);
            previous.clear();
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            previous.clear();
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype end = i;
            while (end < sql.size() &&
                   (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            const QString word = sql.mid(i, end - i).toUpper();
            if (word == QLatin1String("CHECK") || word == QLatin1String("WHERE"))
                return true;
            previous = word;
            i = end - 1;
            continue;
        }
        if (!c.isSpace())
            previous.clear();
    }
    return type == QLatin1String("index") && maxIndexDepth > 1;
}

[[noreturn]] void fail(const QString &message, TDatabaseError::Kind kind, int code = 0)
{
    throw TDatabaseError(message, kind, code);
}

[[noreturn]] void wrongPassword(const QString &shown)
{
    fail(QStringLiteral("The password for the budget file \"%1\" is wrong or missing.").arg(shown),
         TDatabaseError::Kind::PasswordFailed, SQLITE_NOTADB);
}

QString sealFailureMessage(const QString &shown)
{
    return QStringLiteral("The budget file \"%1\" is damaged or was altered: a protected page "
                          "does not match its seal. Restore it from a backup.")
        .arg(shown);
}

bool onlySeparatorsLeft(const char *tail)
{
    for (const char *p = tail; p && *p; ++p)
        if (!(*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Statement

namespace {

// Statements that only read or write rows (or open and close transactions) are kept for reuse;
// those that change the schema are always prepared afresh.
bool reusable(const QByteArray &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n'))
        ++i;
    qsizetype end = i;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end])))
        ++end;
    const QByteArray word = sql.mid(i, end - i).toUpper();
    static const char *const kept[] = {"SELECT", "INSERT", "UPDATE",    "DELETE",  "REPLACE",
                                       "WITH",   "PRAGMA", "SAVEPOINT", "RELEASE", "BEGIN",
                                       "COMMIT", "END",    "ROLLBACK"};
    for (const char *k : kept)
        if (word == k)
            return true;
    return false;
}

constexpr qsizetype MaxKeptStatements = 256;

} // namespace

TSqlStatement::TSqlStatement(TSqlConnection &connection, const QString &sql)
    : m_connection(connection)
{
    if (!connection.IsOpen())
        throw TDatabaseError(QStringLiteral("No budget file is open."),
                             TDatabaseError::Kind::NotConnected);
    m_text = sql.toUtf8();
    m_stmt = connection.TakeStatement(m_text);
    if (m_stmt)
        return;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), m_text.constData(), int(m_text.size()),
                                      &m_stmt, &tail);
    if (rc != SQLITE_OK)
        connection.throwError(rc);
    if (!m_stmt)
        throw TDatabaseError(QStringLiteral("The SQL text holds no statement."));
    if (!onlySeparatorsLeft(tail)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw TDatabaseError(QStringLiteral("Only one SQL statement can be run at a time."));
    }
}

TSqlStatement::~TSqlStatement()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_connection.KeepStatement(m_text, m_stmt);
}

sqlite3_stmt *TSqlConnection::TakeStatement(const QByteArray &sql)
{
    const auto found = m_statements.find(sql);
    if (found == m_statements.end())
        return nullptr;
    sqlite3_stmt *statement = found.value();
    m_statements.erase(found);
    return statement;
}

void TSqlConnection::KeepStatement(const QByteArray &sql, sqlite3_stmt *statement)
{
    if (!statement)
        return;
    if (!m_db || sqlite3_db_handle(statement) != m_db || m_statements.contains(sql) ||
        !reusable(sql)) {
        sqlite3_finalize(statement);
        return;
    }
    if (m_statements.size() >= MaxKeptStatements)
        dropStatements();
    m_statements.insert(sql, statement);
}

void TSqlConnection::dropStatements()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

QStringList TSqlStatement::parameterNames() const
{
    QStringList names;
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, i);
        if (name && *name)
            names << QString::fromUtf8(name + 1);
    }
    return names;
}

bool TSqlStatement::hasParameter(const QString &name) const
{
    return sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + name).toUtf8().constData()) > 0;
}

void TSqlStatement::bind(const TParam &param)
{
    const int position =
        sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + param.Name).toUtf8().constData());
    if (position <= 0)
        throw TDatabaseError(QStringLiteral("The query has no parameter \"%1\".").arg(param.Name));
    bindStorage(position, StorageValue(param.Value, param.Type));
}

void TSqlStatement::bindAll(const TParams &params)
{
    for (const TParam &p : params)
        bind(p);
}

void TSqlStatement::bindStorage(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, position, bytes.constData(), quint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, position, text.constData(), quint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection.throwError(rc);
}

void TSqlStatement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

bool TSqlStatement::step()
{
    SealedVfs::ClearLastSystemError();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_connection.throwError(rc);
}

void TSqlStatement::reset()
{
    sqlite3_reset(m_stmt);
}

int TSqlStatement::execute()
{
    // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE, also after a
    // statement of another kind; the difference of the totals belongs to this statement.
    const int before = sqlite3_total_changes(m_connection.handle());
    while (step()) {
    }
    const int changed = sqlite3_total_changes(m_connection.handle()) - before;
    sqlite3_reset(m_stmt);
    return changed;
}

int TSqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString TSqlStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString TSqlStatement::columnDeclType(int column) const
{
    const char *type = sqlite3_column_decltype(m_stmt, column);
    return type ? QString::fromUtf8(type) : QString();
}

QVariant TSqlStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
        return columnText(column);
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }
    default:
        return QVariant();
    }
}

TMoneySum TSqlStatement::columnMoneySum(int column) const
{
    return MoneySumOfStorage(columnValue(column));
}

bool TSqlStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 TSqlStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString TSqlStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

// ---------------------------------------------------------------------------------------------
// Connection

TSqlConnection::~TSqlConnection()
{
    closeHandle();
}

sqlite3 *TSqlConnection::handle() const
{
    return m_db;
}

void TSqlConnection::throwError(int code, const QString &context) const
{
    QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    TDatabaseError::Kind kind = TDatabaseError::Kind::Engine;
    const QString shown = QDir::toNativeSeparators(m_fileName);
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        kind = TDatabaseError::Kind::Busy;
        message = QStringLiteral("The budget file \"%1\" is in use by another program; try "
                                 "again when it is free.")
                      .arg(shown);
        break;
    case SQLITE_READONLY:
        kind = TDatabaseError::Kind::ReadOnly;
        message = QStringLiteral("The budget file \"%1\" is read-only: changes cannot be saved.")
                      .arg(shown);
        break;
    case SQLITE_FULL:
        message =
            QStringLiteral("The disk is full: the change to \"%1\" was not saved.").arg(shown);
        break;
    case SQLITE_IOERR:
        if (SealedVfs::IsSealFailure(code)) {
            kind = TDatabaseError::Kind::Damaged;
            message = sealFailureMessage(shown);
            break;
        }
        [[fallthrough]];
    case SQLITE_CANTOPEN:
        if (const int system = m_db && sqlite3_system_errno(m_db) != 0
                                   ? sqlite3_system_errno(m_db)
                                   : SealedVfs::LastSystemError();
            system != 0)
            message += QStringLiteral(" (") + SafeFile::ErrnoText(system) + QLatin1Char(')');
        break;
    case SQLITE_AUTH:
        kind = TDatabaseError::Kind::Untrusted;
        message = QStringLiteral("The budget file \"%1\" holds SQL code of its own (a trigger, a "
                                 "view or a function the program does not use); it is not run.")
                      .arg(shown);
        break;
    case SQLITE_TOOBIG:
        message = QStringLiteral("The budget file \"%1\" holds a text or value too large to be "
                                 "a budget entry.")
                      .arg(shown);
        break;
    case SQLITE_ERROR:
        if (message.contains(QLatin1String("integer overflow")))
            message = QStringLiteral("The amounts are too large to be added up (the sum passes "
                                     "the largest amount the program can hold).");
        break;
    default:
        break;
    }
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    throw TDatabaseError(message, kind, code);
}

bool TSqlConnection::HasPlainHeader(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return file.read(16) == magic;
}

void TSqlConnection::openHandle(const QString &fileName, int flags)
{
    dropStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_ownCode.clear();
    // A sealed file goes through the sealing layer, which finds its key by the URI's token.
    // Always by URI (a plain file's without a layer), so that copies can name theirs.
    const QByteArray name = SealedVfs::UriFor(QFileInfo(fileName).absoluteFilePath(), m_keyToken);
    const int rc =
        sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_URI, SealedVfs::Name());
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
        closeHandle();
        if (SealedVfs::IsSealFailure(extended))
            throw TDatabaseError(sealFailureMessage(QDir::toNativeSeparators(fileName)),
                                 TDatabaseError::Kind::Damaged, extended);
        throw TDatabaseError(QStringLiteral("The budget file \"%1\" cannot be opened: %2")
                                 .arg(QDir::toNativeSeparators(fileName), message),
                             TDatabaseError::Kind::Engine, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Before the first read: a file another process is writing is waited for.
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    // What the engine recommends for files from outside: no writes to the catalogue, no
    // functions with side effects run from stored text, no memory mapping (a damaged file
    // cannot fault the program through a map), cell sizes checked on every read, and limits
    // far below the defaults but above anything the program's own statements need.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_limit(m_db, SQLITE_LIMIT_COLUMN, 100);
    sqlite3_limit(m_db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(m_db, SQLITE_LIMIT_COMPOUND_SELECT, 20);
    sqlite3_limit(m_db, SQLITE_LIMIT_VDBE_OP, 50000);
    sqlite3_limit(m_db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 1);
    sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, 1000);
    sqlite3_limit(m_db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
    sqlite3_limit(m_db, SQLITE_LIMIT_WORKER_THREADS, 0);
    sqlite3_set_authorizer(m_db, &TSqlConnection::authorize, this);
    // None of these reads the file.
    for (const char *pragma : {"PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0",
                               "PRAGMA temp_store = MEMORY", "PRAGMA trusted_schema = OFF"}) {
        const int pragmaRc = sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr);
        if (pragmaRc != SQLITE_OK)
            throwError(pragmaRc);
    }
}

void TSqlConnection::closeHandle()
{
    dropStatements();
    m_ownCode.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Files still open (none once closed) hold the key until they close; then it is wiped.
    SealedVfs::Forget(m_keyToken);
    m_keyToken.clear();
}

bool TSqlConnection::IsSealed(const QString &fileName)
{
    return SealedVfs::HasHeader(fileName);
}

void TSqlConnection::createFile(const QString &fileName, const QString &password)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!password.isEmpty()) {
        // The header comes first: the sealing layer takes the file as empty until pages follow.
        auto fresh = SealedVfs::NewHeader(password, DefaultPageSize);
        QFile file(fileName);
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly) ||
            file.write(fresh.header) != fresh.header.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            QFile::remove(fileName);
            throw TDatabaseError(
                QStringLiteral("The budget file \"%1\" cannot be created: %2").arg(shown, error));
        }
        file.close();
        m_keyToken = SealedVfs::Remember(fresh.key);
    }
    char *error = nullptr;
    int rc = SQLITE_OK;
    try {
        openHandle(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        int reserve = m_keyToken.isEmpty() ? 0 : SealedVfs::ReserveBytes;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        // The application id gives a new file its header at once: the engine would otherwise
        // leave a zero-length file until the first table is created.
        const QByteArray pragma =
            "PRAGMA page_size = " + QByteArray::number(DefaultPageSize) +
            "; PRAGMA application_id = " + QByteArray::number(BudgetFileApplicationId);
        rc = sqlite3_exec(m_db, pragma.constData(), nullptr, nullptr, &error);
    } catch (const TDatabaseError &) {
        closeHandle();
        QFile::remove(fileName);
        throw;
    }
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    closeHandle();
    if (rc != SQLITE_OK) {
        QFile::remove(fileName);
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be created: %2").arg(shown, message),
            TDatabaseError::Kind::Engine, rc);
    }
}

// The file exists (or is made), is a file we may use, and the password opens its header; a
// sealed file's key is remembered for the engine.
void TSqlConnection::checkFileAndKey(const QString &fileName, const QString &password,
                                     OpenMode mode, const QString &shown)
{
    QFileInfo info(fileName);
    if (!info.exists()) {
        if (mode == OpenMode::OpenExisting)
            fail(QStringLiteral("The budget file \"%1\" does not exist.").arg(shown),
                 TDatabaseError::Kind::FileNotFound);
        createFile(fileName, password);
        info.refresh();
    }
    if (const QString reason = SafeFile::UnusableReason(fileName); !reason.isEmpty())
        fail(QStringLiteral("The budget file \"%1\" %2.").arg(shown, reason),
             info.isDir() || !info.isFile() ? TDatabaseError::Kind::NotABudgetFile
                                            : TDatabaseError::Kind::Engine);
    const qint64 size = info.size();
    if (size == 0)
        fail(QStringLiteral("The file \"%1\" is empty; it is not a budget file.").arg(shown),
             TDatabaseError::Kind::NotABudgetFile);
    const bool plain = HasPlainHeader(fileName);
    const bool sealed = !plain && SealedVfs::HasHeader(fileName);
    // Neither header: protected by an earlier build (see LegacyFile), or no budget file.
    if (!plain && !sealed) {
        if (size < 1024 || size % 512 != 0)
            fail(QStringLiteral("The file \"%1\" is not a budget file.").arg(shown),
                 TDatabaseError::Kind::NotABudgetFile);
        wrongPassword(shown);
    }
    // A file without a password opens whatever password is given.
    if (sealed) {
        if (password.isEmpty())
            wrongPassword(shown);
        bool badHeader = false;
        const auto key = SealedVfs::KeyForFile(fileName, password, &badHeader);
        if (badHeader)
            fail(QStringLiteral("The budget file \"%1\" is damaged: its header is not "
                                "valid.")
                     .arg(shown),
                 TDatabaseError::Kind::Damaged);
        if (!key)
            wrongPassword(shown);
        m_keyToken = SealedVfs::Remember(key);
    }
}

// Looks at the opened file before anything else is done with it: a journal left behind, a
// file in use, a seal that fails, no database at all, a length short of its pages.
void TSqlConnection::probe(const QString &fileName, const QString &shown, bool readOnly)
{
    const int rc =
        sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // A journal left by an interrupted write: only a database has one, and the
    // read-write opening rolls it back.
    if (readOnly && rc == SQLITE_READONLY_ROLLBACK && !m_readOnly)
        return;
    if (rc == SQLITE_READONLY_ROLLBACK)
        fail(QStringLiteral("The budget file \"%1\" was left half-written by an interrupted "
                            "change and is read-only, so it cannot be repaired now; make "
                            "it writable and open it again.")
                 .arg(shown),
             TDatabaseError::Kind::ReadOnly, rc);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        fail(QStringLiteral("The budget file \"%1\" is in use by another program; try "
                            "again when it is free.")
                 .arg(shown),
             TDatabaseError::Kind::Busy, rc);
    if (SealedVfs::IsSealFailure(rc))
        fail(sealFailureMessage(shown), TDatabaseError::Kind::Damaged, rc);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        fail(QStringLiteral("The file \"%1\" is not a budget file: %2").arg(shown, message),
             TDatabaseError::Kind::NotABudgetFile, rc);
    }
    // The length is compared under a read lock: another process that is committing
    // grows the file first and the page count after, so a length read before the lock
    // can be short of a whole file.
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    struct EndRead
    {
        sqlite3 *db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{m_db};
    const int locked =
        sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((locked & 0xff) == SQLITE_BUSY || (locked & 0xff) == SQLITE_LOCKED)
        fail(QStringLiteral("The budget file \"%1\" is in use by another program; try "
                            "again when it is free.")
                 .arg(shown),
             TDatabaseError::Kind::Busy, locked);
    TSqlStatement pages(*this, QStringLiteral("PRAGMA page_count"));
    pages.step();
    const qint64 pageCount = pages.columnInt64(0);
    TSqlStatement pageSize(*this, QStringLiteral("PRAGMA page_size"));
    pageSize.step();
    if (pageCount * pageSize.columnInt64(0) > QFileInfo(fileName).size())
        fail(QStringLiteral("The budget file \"%1\" is damaged: it is shorter than its "
                            "contents.")
                 .arg(shown),
             TDatabaseError::Kind::NotABudgetFile);
}

// A budget file has no code of its own and no objects the program never makes; one that does
// is refused before any statement could run them.
void TSqlConnection::refuseForeignSchema(const QString &shown)
{
    TSqlStatement code(*this, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                             "WHERE type IN ('trigger','view')"));
    while (code.step()) {
        const QByteArray name = code.columnText(1).toUtf8().toLower();
        const auto own = ownStoredCode().constFind(name);
        if (own != ownStoredCode().constEnd() && own.value() == code.columnText(2).simplified()) {
            m_ownCode.insert(name);
            continue;
        }
        fail(QStringLiteral("The file \"%1\" is not a budget file: it holds the %2 \"%3\", "
                            "SQL code of its own that a budget file never has. It was "
                            "left unchanged.")
                 .arg(shown, code.columnText(0), code.columnText(1)),
             TDatabaseError::Kind::Untrusted);
    }
    // Objects the program never makes: statistics the query planner would trust,
    // virtual tables (code of a module) and catalogue rows of unknown kinds.
    TSqlStatement foreign(*this,
                          QStringLiteral("SELECT type, name FROM sqlite_master WHERE "
                                         "name LIKE 'sqlite\\_stat%' ESCAPE '\\' OR "
                                         "type NOT IN ('table','index','trigger','view') OR "
                                         "(type = 'table' AND (rootpage IS NULL OR rootpage < 1 OR "
                                         "sql LIKE 'CREATE VIRTUAL%'))"));
    if (foreign.step())
        fail(QStringLiteral("The file \"%1\" is not a budget file: it holds the %2 "
                            "\"%3\", which a budget file never has. It was left "
                            "unchanged.")
                 .arg(shown, foreign.columnText(0), foreign.columnText(1)),
             TDatabaseError::Kind::Untrusted);
    TSqlStatement layout(*this, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                               "WHERE sql IS NOT NULL AND type IN "
                                               "('table','index')"));
    while (layout.step())
        if (holdsStoredExpressions(layout.columnText(0), layout.columnText(2)))
            fail(QStringLiteral("The file \"%1\" is not a budget file: its %2 \"%3\" "
                                "holds SQL expressions of its own (a CHECK clause, a "
                                "computed default or index, a function) that a budget "
                                "file never has. It was left unchanged.")
                     .arg(shown, layout.columnText(0), layout.columnText(1)),
                 TDatabaseError::Kind::Untrusted);
}

void TSqlConnection::Open(const QString &fileName, const QString &password, OpenMode mode)
{
    Close();
    m_readOnly = false;
    m_lastOpenError = TDatabaseError::Kind::Engine;
    const QString shown = QDir::toNativeSeparators(fileName);
    try {
        checkFileAndKey(fileName, password, mode, shown);
        // Look at the file read-only first, so that nothing is ever written to a file that turns
        // out not to be a budget file.
        const QFileInfo info(fileName);
        // A file we may not change (permissions, a read-only medium) is opened for reading;
        // the engine then refuses every write. Changing it needs the folder too (the journal).
        const QByteArray encoded = QFile::encodeName(fileName);
        const QByteArray folder = QFile::encodeName(info.absolutePath());
        m_readOnly = mode == OpenMode::ReadOnly || ::access(encoded.constData(), W_OK) != 0 ||
                     ::access(folder.constData(), W_OK | X_OK) != 0;
        openHandle(fileName, SQLITE_OPEN_READONLY);
        probe(fileName, shown, true);
        if (!m_readOnly) {
            openHandle(fileName, SQLITE_OPEN_READWRITE);
            probe(fileName, shown, false);
        }
        refuseForeignSchema(shown);
        registerFunctions(m_db);
        // A larger page cache than the engine's 2 MiB (it reads the catalogue, so only now): a
        // sealed page is opened once per read into the cache, and a month's refresh or an
        // import's duplicate checks read the same pages again.
        Execute(QStringLiteral("PRAGMA cache_size = -32768"));
        m_fileName = fileName;
    } catch (const TDatabaseError &e) {
        closeHandle();
        m_readOnly = false;
        m_lastOpenError = e.kind();
        throw;
    }
}

void TSqlConnection::OpenBeside(const TSqlConnection &other)
{
    if (!other.IsOpen())
        throw TDatabaseError(QStringLiteral("No budget file is open."),
                             TDatabaseError::Kind::NotConnected);
    Close();
    try {
        m_keyToken = SealedVfs::Share(other.m_keyToken);
        openHandle(other.m_fileName,
                   other.m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        // The first read finds out whether the path still holds a file of this key.
        const int rc =
            sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwError(rc);
    } catch (const TDatabaseError &) {
        closeHandle();
        throw;
    }
    m_readOnly = other.m_readOnly;
    m_fileName = other.m_fileName;
}

bool TSqlConnection::FileReplaced() const
{
    if (!m_db)
        return false;
    int moved = 0;
    // The engine compares the path's inode with the open file's.
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}

void TSqlConnection::Close()
{
    closeHandle();
    m_fileName.clear();
    m_readOnly = false;
}

QStringList TSqlConnection::CheckIntegrity(bool full, int maxProblems)
{
    QStringList problems;
    try {
        TSqlStatement check(*this, (full ? QStringLiteral("PRAGMA integrity_check(")
                                         : QStringLiteral("PRAGMA quick_check(")) +
                                       QString::number(std::max(1, maxProblems)) +
                                       QLatin1Char(')'));
        while (check.step()) {
            const QString line = check.columnText(0);
            if (line != QLatin1String("ok"))
                problems << line;
        }
    } catch (const TDatabaseError &error) {
        problems << error.message();
    }
    return problems;
}

SealedVfs::TPagesCheck TSqlConnection::CheckPages()
{
    if (!m_db || m_keyToken.isEmpty())
        return {};
    // A read lock (taken by the first read) keeps other processes from changing pages
    // meanwhile; inside a transaction of ours the lock is already held.
    const bool own = sqlite3_get_autocommit(m_db) != 0;
    if (own && sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                            nullptr) != SQLITE_OK) {
        if (sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        SealedVfs::TPagesCheck unknown;
        unknown.state = SealedVfs::TPagesState::InUse;
        return unknown;
    }
    const SealedVfs::TPagesCheck result = SealedVfs::CheckPages(m_db);
    if (own)
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return result;
}

bool TSqlConnection::RecordCleanClose()
{
    if (!m_db || m_keyToken.isEmpty() || m_readOnly || sqlite3_get_autocommit(m_db) == 0)
        return false;
    // The write lock: no other process changes a page while they are recorded. A file busy
    // for long stays marked as in use and is checked at its next opening.
    sqlite3_busy_timeout(m_db, 2000);
    bool recorded = false;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        recorded = SealedVfs::RecordCleanClose(m_db);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    return recorded;
}

int TSqlConnection::Execute(const QString &sql, const TParams &params)
{
    TSqlStatement statement(*this, sql);
    statement.bindAll(params);
    return statement.execute();
}

qint64 TSqlConnection::LastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void TSqlConnection::ExportTo(const QString &targetFileName, const QString &password)
{
    if (!IsOpen())
        throw TDatabaseError(QStringLiteral("No budget file is open."),
                             TDatabaseError::Kind::NotConnected);
    const QString shownTarget = QDir::toNativeSeparators(targetFileName);
    const QFileInfo existing(targetFileName);
    // An empty file made for the export (and held by the caller) is taken as it is.
    const bool madeByCaller = existing.isFile() && existing.size() == 0;
    if (existing.exists() && !madeByCaller)
        throw TDatabaseError(QStringLiteral("The file \"%1\" already exists.").arg(shownTarget));
    const QString target = existing.absoluteFilePath();
    QByteArray token;
    const auto cleanUp = [&] {
        SealedVfs::Forget(token);
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
    };
    QByteArray name = SealedVfs::UriFor(target, QByteArray());
    if (!password.isEmpty()) {
        TSqlStatement pageSize(*this, QStringLiteral("PRAGMA page_size"));
        pageSize.step();
        auto fresh = SealedVfs::NewHeader(password, int(pageSize.columnInt64(0)));
        QFile file(target);
        if (!file.open(madeByCaller ? QIODevice::WriteOnly
                                    : QIODevice::NewOnly | QIODevice::WriteOnly) ||
            file.write(fresh.header) != fresh.header.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            if (file.exists())
                cleanUp();
            throw TDatabaseError(
                QStringLiteral("The file \"%1\" cannot be created: %2").arg(shownTarget, error));
        }
        file.close();
        token = SealedVfs::Remember(fresh.key);
        name = SealedVfs::UriFor(target, token);
    } else if (!madeByCaller) {
        QFile create(target);
        if (!create.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw TDatabaseError(QStringLiteral("The file \"%1\" cannot be created: %2")
                                     .arg(shownTarget, create.errorString()));
        create.close();
    }
    // The copy keeps room for the seals when it is sealed; the whole file is written anew
    // (header fields such as the file's identity travel along).
    int reserve = password.isEmpty() ? 0 : SealedVfs::ReserveBytes;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    try {
        TSqlStatement vacuum(*this, QStringLiteral("VACUUM INTO ?1"));
        vacuum.bindStorage(1, QString::fromUtf8(name));
        vacuum.execute();
    } catch (...) {
        reserve = 0;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
        cleanUp();
        throw;
    }
    reserve = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    SealedVfs::Forget(token);
}

// ---------------------------------------------------------------------------------------------
// Transaction

TSqlTransaction::TSqlTransaction(TSqlConnection &connection)
    : m_connection(connection)
    , m_outermost(connection.IsOpen() && sqlite3_get_autocommit(connection.handle()) != 0)
{
    // The outermost unit is a real transaction, so that a rollback leaves the file's bytes as
    // they were; inside another one it is a savepoint.
    // A file open for reading only takes no write lock; its writes fail as read-only, while
    // work on the connection's temporary tables goes on.
    m_connection.Execute(!m_outermost                ? QStringLiteral("SAVEPOINT penricot_work")
                         : m_connection.IsReadOnly() ? QStringLiteral("BEGIN")
                                                     : QStringLiteral("BEGIN IMMEDIATE"));
    // A process that put a new file in place of ours held our file's write lock until its
    // rename was done; whatever we would commit now would go into the file it replaced.
    if (m_outermost && !m_connection.IsReadOnly() && m_connection.FileReplaced()) {
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_done = true;
        throw TDatabaseError(QStringLiteral("The budget file \"%1\" was replaced by another "
                                            "program (a password change, a compaction or a "
                                            "restore) after it was opened; nothing was saved "
                                            "into the old file.")
                                 .arg(QDir::toNativeSeparators(m_connection.fileName())),
                             TDatabaseError::Kind::Replaced);
    }
}

TSqlTransaction::~TSqlTransaction()
{
    if (m_done || !m_connection.IsOpen())
        return;
    if (m_outermost) {
        if (sqlite3_get_autocommit(m_connection.handle()) == 0)
            sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(m_connection.handle(), "ROLLBACK TO penricot_work", nullptr, nullptr, nullptr);
        sqlite3_exec(m_connection.handle(), "RELEASE penricot_work", nullptr, nullptr, nullptr);
    }
}

void TSqlTransaction::Commit()
{
    m_connection.Execute(m_outermost ? QStringLiteral("COMMIT")
                                     : QStringLiteral("RELEASE penricot_work"));
    m_done = true;
}

QVariant MoneySumStorage(TMoneySum sum)
{
    return sum.FitsInt64() ? QVariant(sum.Units64()) : QVariant(sum.ToBlob());
}

TMoneySum MoneySumOfStorage(const QVariant &value)
{
    TMoneySum sum;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return TMoneySum::FromUnits(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        return TMoneySum::FromUnits(std::isfinite(d) ? MoneyUnitsOfStoredReal(d) : 0);
    }
    case QMetaType::QByteArray:
        TMoneySum::FromBlob(value.toByteArray(), sum);
        return sum;
    case QMetaType::QString:
        return TMoneySum::FromUnits(value.toString().toLongLong());
    default:
        return sum;
    }
}

qint64 MoneyUnitsOfStoredReal(double units)
{
    // Half away from zero, saturated at the 64-bit range.
    constexpr double Limit = 9.2233720368547748e18;
    if (!(std::fabs(units) < Limit))
        return units < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return qint64(std::round(units));
}
