/*
 * Runs SQL with named parameters on the budget file connection and reads the whole result into
 * memory, with typed field access and single-row editing. ParameterNamesOf finds the ":name"
 * parameters; SetSQL builds the parameter list from them, and Open binds those the prepared
 * statement reports. Open stores the column metadata (marking money columns) and every row. TField
 * reads a cell through TQuery::value and converts it; it writes through setValue into an edit
 * buffer that Edit or Append fills. Post turns the modified buffer columns into an INSERT or
 * UPDATE keyed by the key field, then returns to Browse.
 */
#include "store/query.h"

#include "shell/date_utils.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// value() returns a reference, so the null it gives for a position past the rows must outlive the
// call; a static invalid variant serves every such read.
const QVariant kNull;

// Non-finite input gives 0, and values at or beyond ±9.2e18 (just inside the qint64 range)
// saturate, because llround's result is unspecified outside that range. Inside it, halves round
// away from zero: 2.5 gives 3 and -2.5 gives -3.
qint64 roundToInteger(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return std::llround(v);
}

} // namespace

QStringList ParameterNamesOf(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    const auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    // Each skipping branch leaves i on the last character it consumed, and the loop's ++i steps
    // past it. An unterminated quote or comment runs i to the end of the text.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            // '[' closes with ']', every other quote with itself. A doubled quote ('it''s') still
            // works: the second quote simply opens a new quoted span right away.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n && sql.at(i) != close)
                ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // Stops on the newline, which the loop's ++i then skips.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n &&
                   !(sql.at(i) == QLatin1Char('*') && sql.at(i + 1) == QLatin1Char('/')))
                ++i;
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql.at(end)))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            // Repeats are matched without regard to case and keep their first spelling: ":From ...
            // :from" gives ["From"].
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // Leaves i on the name's last character so that the loop continues right after it.
            i = end - 1;
        }
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(const TQuery *query, int column)
    : m_query(query)
    , m_column(column)
{}

QString TField::Name() const
{
    return m_query->m_columns.at(size_t(m_column)).name;
}

bool TField::IsMoney() const
{
    return m_query->m_columns.at(size_t(m_column)).money;
}

QVariant TField::raw() const
{
    return m_query->value(m_column);
}

bool TField::IsNull() const
{
    return !raw().isValid();
}

// A non-null money cell comes back as a double amount; a null one stays an invalid variant.
QVariant TField::AsVariant() const
{
    const QVariant v = raw();
    if (IsMoney() && v.isValid())
        return AsCurrency();
    return v;
}

// Text is parsed as an ISO date, and integers or reals are taken as day numbers as stored. Null,
// blobs and unparsable text give 0.
double TField::AsDateTime() const
{
    const QVariant v = raw();
    switch (v.typeId()) {
    case QMetaType::QString: {
        double date = 0;
        return DateFromIso(v.toString(), date) ? date : 0.0;
    }
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return 0.0;
    }
}

// Money goes through AsMoneySum so that blob sums are read; otherwise a failed conversion (text
// "abc") gives 0.
double TField::AsFloat() const
{
    if (IsMoney())
        return AsCurrency();
    const QVariant v = raw();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

qint64 TField::AsMoney() const
{
    // Money columns hold integer ten-thousandths; other columns read the same way.
    return AsInteger();
}

// penricot_sum's integer or blob storage is decoded exactly. A double or text cell goes through
// AsInteger, so it is rounded to whole ten-thousandths: 12.6 becomes 13.
TMoneySum TField::AsMoneySum() const
{
    const QVariant v = raw();
    if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::LongLong)
        return MoneySumOfStorage(v);
    return TMoneySum::FromUnits(AsMoney());
}

double TField::AsCurrency() const
{
    return AsMoneySum().ToDouble();
}

// Text is tried as an integer first, so "9007199254740993" stays exact (a double would lose the
// last digit); only then is it parsed as a real and rounded, so " 2.5 " gives 3. Null and blobs
// give 0.
qint64 TField::AsInteger() const
{
    const QVariant v = raw();
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return roundToInteger(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? roundToInteger(d) : 0;
    }
    default:
        return 0;
    }
}

// A money cell prints with four decimals: an amount of 1.5 reads "1.5000". Blobs are decoded as
// UTF-8.
QString TField::AsString() const
{
    if (IsMoney() && !IsNull())
        return QString::number(AsCurrency(), 'f', 4);
    const QVariant v = raw();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// TField holds a const query, so it casts to reach setValue, which throws unless the query is in
// Edit or Insert.
void TField::store(const QVariant &value) const
{
    const_cast<TQuery *>(m_query)->setValue(m_column, value);
}

void TField::SetNull()
{
    store(QVariant());
}

void TField::SetAsString(const QString &value)
{
    // A null QString is stored as an empty one, so setting text never writes a value that reads as
    // NULL; SetNull is the way to store NULL.
    store(value.isNull() ? QString(QLatin1String("")) : value);
}

void TField::SetAsInteger(qint64 value)
{
    store(value);
}

void TField::SetAsCurrency(double amount)
{
    // A money column gets exact ten-thousandths from MoneyFromDouble; any other column keeps the
    // double.
    store(IsMoney() ? QVariant(MoneyFromDouble(amount)) : QVariant(amount));
}

void TField::SetAsMoney(qint64 tenThousandths)
{
    // The reverse of SetAsCurrency: a non-money column receives the amount as a double.
    store(IsMoney() ? QVariant(tenThousandths) : QVariant(MoneyToDouble(tenThousandths)));
}

void TField::SetAsFloat(double value)
{
    // A float written to a money column is therefore converted to ten-thousandths as well.
    SetAsCurrency(value);
}

void TField::SetAsDate(double date)
{
    // DateOf drops the time of day before the value is formatted as a date.
    store(StorageValue(DateOf(date), TParamType::ptDate));
}

void TField::SetAsDateTime(double date)
{
    store(StorageValue(date, TParamType::ptDateTime));
}

void TField::SetValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        SetNull();
        return;
    }
    // Bool and every integer type are stored as qint64; any type not listed (including byte
    // arrays) goes in as text.
    switch (value.typeId()) {
    case QMetaType::QDate:
        SetAsDate(DateToDouble(value.toDate()));
        break;
    case QMetaType::QDateTime:
        SetAsDateTime(DateTimeToDouble(value.toDateTime()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        SetAsFloat(value.toDouble());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        SetAsInteger(value.toLongLong());
        break;
    default:
        SetAsString(value.toString());
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TQuery

TQuery::TQuery(TSqlConnection &connection, const QString &sql)
    : m_connection(connection)
{
    SetSQL(sql);
}

void TQuery::SetSQL(const QString &sql)
{
    // Rows, columns and any edit in progress from the old text do not survive the change.
    Close();
    m_sql = sql;
    std::vector<TParameter> params;
    for (const QString &name : ParameterNamesOf(sql)) {
        TParameter p;
        p.Name = name;
        // Keep values already set on a parameter of the same name.
        for (const TParameter &old : m_params)
            if (old.Name.compare(name, Qt::CaseInsensitive) == 0)
                p = old;
        params.push_back(p);
    }
    m_params = std::move(params);
}

TQuery::TParameter *TQuery::FindParam(const QString &name)
{
    for (TParameter &p : m_params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TQuery::SetParam(const QString &name, const QVariant &value, TParamType type)
{
    TParameter *p = FindParam(name);
    if (!p)
        throw TDatabaseError(QStringLiteral("The query has no parameter \"%1\".").arg(name));
    p->DataType = type;
    p->Value = value;
}

void TQuery::SetMoneyFields(const QStringList &names)
{
    m_moneyFields.clear();
    for (const QString &n : names)
        m_moneyFields.insert(n.toLower());
    // Recomputes the flags of columns already read, so the change applies without reopening; a
    // column declared MONEY stays money whatever the list holds.
    for (Column &c : m_columns)
        c.money = c.declType.compare(QLatin1String("MONEY"), Qt::CaseInsensitive) == 0 ||
                  m_moneyFields.contains(c.name.toLower());
}

void TQuery::Open()
{
    Close();
    TSqlStatement statement(m_connection, m_sql);
    // A parameter the prepared statement does not report is skipped rather than bound.
    const QStringList present = statement.parameterNames();
    for (const TParameter &p : m_params) {
        if (!present.contains(p.Name))
            continue;
        statement.bind(TParam{p.Name, p.DataType, p.Value});
    }
    // Columns and rows go into locals and are moved in only after the last step. If a step throws,
    // the query stays closed, as Close at the top left it.
    std::vector<Column> columns;
    const int count = statement.columnCount();
    columns.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Column c;
        c.name = statement.columnName(i);
        c.declType = statement.columnDeclType(i);
        c.money = c.declType.compare(QLatin1String("MONEY"), Qt::CaseInsensitive) == 0 ||
                  m_moneyFields.contains(c.name.toLower());
        columns.push_back(c);
    }
    std::vector<std::vector<QVariant>> rows;
    while (statement.step()) {
        std::vector<QVariant> row;
        row.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            row.push_back(statement.columnValue(i));
        rows.push_back(std::move(row));
    }
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_pos = 0;
    m_active = true;
}

void TQuery::Close()
{
    m_rows.clear();
    m_columns.clear();
    m_pos = 0;
    m_active = false;
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
}

void TQuery::Requery()
{
    Open();
}

void TQuery::SetRecNo(int row)
{
    // The range is 0 to the row count, so the end position (Eof) is a valid place to land.
    m_pos = std::clamp(row, 0, int(m_rows.size()));
}

void TQuery::Next()
{
    if (m_pos < int(m_rows.size()))
        ++m_pos;
}

void TQuery::Prior()
{
    if (m_pos > 0)
        --m_pos;
}

void TQuery::Last()
{
    // On an empty result this gives 0, which is already Eof.
    m_pos = m_rows.empty() ? 0 : int(m_rows.size()) - 1;
}

bool TQuery::Locate(const QString &fieldName, const QVariant &value)
{
    const int column = FieldIndex(fieldName);
    if (column < 0)
        return false;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const QVariant &v = m_rows[r][size_t(column)];
        // If either side is text, both are compared as text, so an integer 5 matches "5";
        // otherwise QVariant::compare decides.
        const bool equal =
            (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
                ? v.toString() == value.toString()
                : QVariant::compare(v, value) == QPartialOrdering::Equivalent;
        // A null cell never matches, not even a null search value.
        if (v.isValid() && value.isValid() && equal) {
            m_pos = int(r);
            return true;
        }
    }
    return false;
}

QStringList TQuery::FieldNames() const
{
    QStringList names;
    for (const Column &c : m_columns)
        names << c.name;
    return names;
}

int TQuery::FieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TField TQuery::Field(int column) const
{
    if (column < 0 || column >= FieldCount())
        throw TDatabaseError(QStringLiteral("The query has no column %1.").arg(column));
    return TField(this, column);
}

TField TQuery::FieldByName(const QString &name) const
{
    const int column = FieldIndex(name);
    if (column < 0)
        throw TDatabaseError(QStringLiteral("The query has no field \"%1\".").arg(name));
    return TField(this, column);
}

// Outside Browse, fields read the edit buffer, so edited values show before Post.
const QVariant &TQuery::value(int column) const
{
    if (m_state != State::Browse)
        return m_buffer.at(size_t(column));
    if (m_pos < 0 || m_pos >= int(m_rows.size()))
        return kNull;
    return m_rows[size_t(m_pos)].at(size_t(column));
}

void TQuery::setValue(int column, const QVariant &stored)
{
    if (m_state == State::Browse)
        throw TDatabaseError(QStringLiteral("The row is not being edited."));
    m_buffer.at(size_t(column)) = stored;
    m_modified.at(size_t(column)) = true;
}

void TQuery::SetUpdateTable(const QString &table, const QString &keyField)
{
    m_updateTable = table;
    m_keyField = keyField;
}

void TQuery::requireUpdatable() const
{
    // Editing needs an open query, an update table and the key field among the result columns.
    if (!m_active || m_updateTable.isEmpty() || FieldIndex(m_keyField) < 0)
        throw TDatabaseError(QStringLiteral("The query cannot be updated."));
}

void TQuery::Edit()
{
    requireUpdatable();
    if (Eof())
        throw TDatabaseError(QStringLiteral("There is no row to edit."));
    // The buffer starts as a copy of the current row with nothing marked as modified.
    m_buffer = m_rows[size_t(m_pos)];
    m_modified.assign(m_columns.size(), false);
    m_state = State::Edit;
}

void TQuery::Append()
{
    requireUpdatable();
    // An appended row starts all null, and the position does not move until Post.
    m_buffer.assign(m_columns.size(), QVariant());
    m_modified.assign(m_columns.size(), false);
    m_state = State::Insert;
}

void TQuery::Cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_modified.clear();
}

// Only columns marked by a setter are written; Post in Browse does nothing.
void TQuery::Post()
{
    if (m_state == State::Browse)
        return;
    const int key = FieldIndex(m_keyField);
    QStringList names;
    std::vector<QVariant> values;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_modified[i])
            continue;
        names << QuoteIdentifier(m_columns[i].name);
        values.push_back(m_buffer[i]);
    }
    const QString table = QuoteIdentifier(m_updateTable);
    if (m_state == State::Insert) {
        QString sql;
        // With no column set, the row takes the table's defaults.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            // Placeholders ?1..?n follow the order of values, as the bind loop below expects.
            for (size_t i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?%1").arg(i + 1);
            sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                  names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                  marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        TSqlStatement insert(m_connection, sql);
        for (size_t i = 0; i < values.size(); ++i)
            insert.bindStorage(int(i) + 1, values[i]);
        insert.execute();
        // Only the key is refreshed from the engine; other defaults the table filled in are not
        // read back.
        m_buffer[size_t(key)] = m_connection.LastInsertId();
        // With KeepPostedRows false, the new row replaces the held rows, so a long run of appends
        // keeps one row.
        if (!KeepPostedRows)
            m_rows.clear();
        m_rows.push_back(m_buffer);
        m_pos = int(m_rows.size()) - 1;
    } else {
        // An edit that changed nothing skips the statement, but the buffer still replaces the row.
        if (!names.isEmpty()) {
            QStringList sets;
            // Names are concatenated, not put through arg(): a column name may hold a '%'.
            for (qsizetype i = 0; i < names.size(); ++i)
                sets << names[i] + QStringLiteral("=?") + QString::number(i + 1);
            TSqlStatement update(m_connection,
                                 QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                     sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") +
                                     QuoteIdentifier(m_keyField) + QStringLiteral("=?") +
                                     QString::number(values.size() + 1));
            for (size_t i = 0; i < values.size(); ++i)
                update.bindStorage(int(i) + 1, values[i]);
            // The key is taken from the held row, not the buffer, so an edit that changes the key
            // still finds the row by its old value. With three columns set, the key binds as ?4.
            update.bindStorage(int(values.size()) + 1, m_rows[size_t(m_pos)][size_t(key)]);
            update.execute();
        }
        m_rows[size_t(m_pos)] = m_buffer;
    }
    // Cancel returns to Browse and clears the buffer and the modified flags.
    Cancel();
}

void TQuery::Delete()
{
    requireUpdatable();
    // A delete during an edit or append is refused, so the buffer cannot go stale against the
    // rows.
    if (m_state != State::Browse || Eof())
        throw TDatabaseError(QStringLiteral("There is no row to delete."));
    const int key = FieldIndex(m_keyField);
    TSqlStatement del(m_connection,
                      QStringLiteral("DELETE FROM %1 WHERE %2=?1")
                          .arg(QuoteIdentifier(m_updateTable), QuoteIdentifier(m_keyField)));
    del.bindStorage(1, m_rows[size_t(m_pos)][size_t(key)]);
    del.execute();
    // The position now points at the row that followed; deleting the last row leaves it at Eof.
    m_rows.erase(m_rows.begin() + m_pos);
    if (m_pos > int(m_rows.size()))
        m_pos = int(m_rows.size());
}
