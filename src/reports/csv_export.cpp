/*
 * Writes the budget file's transactions, category totals and yearly budget as CSV files. Each
 * export opens a CsvFile, which writes a byte-order mark at once, then gives it a header line and
 * one line per row. Fields pass a formula guard, are quoted when needed and are buffered; commit()
 * flushes, renames the finished file into place and syncs its folder. RowFormat formats
 * transaction amounts and dates with a date cache and a hand-written amount formatter that is used
 * only when it matches the locale. Any write failure throws TReportError and cancels the file, so
 * the target is left as it was.
 */
#include "reports/csv_export.h"

#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"

#include "data/data_module.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "reports/report_format.h"
#include "reports/report_rows.h"
#include "shell/date_utils.h"
#include "store/query.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace {

// Fields that need quoting: a line break, a double quote, a comma or the separator.
bool needsQuotes(const QString &text, QChar separator)
{
    // One such character is enough: the scan stops at the first one, and an empty text needs no
    // quotes.
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"') ||
            c == QLatin1Char(',') || c == separator)
            return true;
    return false;
}

// Wraps a QSaveFile, which writes to a temporary file beside the target. Fields collect in
// m_pending until a line end pushes it past the flush threshold, and every error path goes through
// fail(), so a CsvFile that throws never replaces the target with a partial file.
class CsvFile
{
public:
    CsvFile(const QString &fileName, const QLocale &locale)
        : m_file(fileName)
        , m_fileName(fileName)
        , m_locale(locale)
        , m_separator(ReportFormat::ListSeparator(locale))
    {
        // An open failure throws before anything is written, so a caller never holds a half-made
        // CsvFile.
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
        // The UTF-8 byte-order mark goes first, ahead of the header line.
        write(QByteArrayLiteral("\xEF\xBB\xBF"));
    }

    // Writes a whole line; header lines pass false because their titles come from the program's
    // own texts.
    void line(const QStringList &values, bool formulaSafe = true)
    {
        for (const QString &value : values)
            field(value, formulaSafe);
        endLine();
    }

    // One field of the current line; `formulaSafe` false for a text known not to be a formula
    // (an amount this program wrote).
    void field(const QString &value, bool formulaSafe = true)
    {
        // The separator goes before every field but the first of a line, so a line never ends with
        // one.
        if (!m_lineStart)
            m_pending += m_separator;
        m_lineStart = false;
        // Guarding comes before quoting, so an apostrophe added by FormulaSafeCSVValue ends up
        // inside the quotes.
        const QString text = formulaSafe ? FormulaSafeCSVValue(value, m_locale) : value;
        if (needsQuotes(text, m_separator))
            m_pending += PrepareCSVValue(text, m_separator);
        else
            m_pending += text;
    }

    void endLine()
    {
        // CR LF ends every line, the last one included.
        m_pending += QStringLiteral("\r\n");
        m_lineStart = true;
        // Written in pieces of a few hundred kilobytes: the file never sits whole in memory.
        if (m_pending.size() >= 128 * 1024)
            flushPending();
    }

    // Must be the last call: after it the file is in place and nothing more may be written.
    void commit()
    {
        // Anything still buffered is written before the QSaveFile is flushed and committed.
        flushPending();
        // commit() does not notice a failure of its own final flush: flush first.
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError || !m_file.commit())
            fail();
        // After the rename the folder itself is synced so the new directory entry reaches the
        // disk; a folder that cannot be opened is skipped without an error, as the file is already
        // committed.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    const QLocale &locale() const { return m_locale; }

private:
    // The UTF-16 buffer is converted to UTF-8 once per flush rather than once per field.
    void flushPending()
    {
        if (m_pending.isEmpty())
            return;
        write(m_pending.toUtf8());
        m_pending.clear();
    }
    void write(const QByteArray &bytes)
    {
        // A short write counts as a failure just like an error.
        if (m_file.write(bytes) != bytes.size())
            fail();
    }
    [[noreturn]] void fail()
    {
        // The reason is taken first; cancelWriting() then discards the temporary file so the
        // target is not replaced.
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        throw TReportError(QStringLiteral("The file %1 cannot be written: %2")
                               .arg(QDir::toNativeSeparators(m_fileName), reason));
    }

    QSaveFile m_file;
    QString m_fileName;
    QLocale m_locale;
    QChar m_separator;
    QString m_pending;
    bool m_lineStart = true;
};

// A zero amount becomes a single space, per ReportFormat::Zero::Space.
QString amount(TMoneySum money, const QLocale &locale)
{
    return ReportFormat::Amount(money, locale, ReportFormat::Zero::Space);
}

// The amounts and dates of a transaction export, formatted as the locale does but without asking
// it for every row: a date's text is made once per day, an amount from the locale's separators
// (checked against the locale's own result for a set of amounts first; a locale that groups
// digits otherwise is asked for every amount).
class RowFormat
{
public:
    // The fast path needs the digit zero "0" and a one-character decimal point and group
    // separator. It is then compared with ReportFormat's own output for zero, small and large
    // amounts of both signs and the 64-bit limits; a single mismatch turns it off for the whole
    // export.
    explicit RowFormat(const QLocale &locale)
        : m_locale(locale)
    {
        const QString point = locale.decimalPoint();
        const QString group = locale.groupSeparator();
        m_fast =
            locale.zeroDigit() == QStringLiteral("0") && point.size() == 1 && group.size() == 1;
        if (m_fast) {
            m_point = point.front();
            m_group = group.front();
            for (const qint64 units :
                 {qint64(0), qint64(1), qint64(49), qint64(50), qint64(-50), qint64(100),
                  qint64(123456), qint64(-123456), qint64(99999999), qint64(10000000),
                  qint64(12345678900), qint64(-98765432100), qint64(1000000000000000),
                  std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
                if (fastAmount(units) != amount(TMoneySum::FromUnits(units), locale)) {
                    m_fast = false;
                    break;
                }
        }
    }

    QString Amount(qint64 units) const
    {
        // With the fast path off, every amount goes through ReportFormat with the stored locale.
        return m_fast ? fastAmount(units) : amount(TMoneySum::FromUnits(units), m_locale);
    }

    // A null value gives an empty field. The day number is cached under its floor when truncation
    // agrees with it, that is for days not below zero and for whole negative days: 45000.75 is
    // looked up under 45000, while -3.5 (truncates to -3, floors to -4) is formatted every time.
    // The cache stops growing at 100000 entries, bounding memory on long exports.
    QString Date(const QVariant &value)
    {
        if (value.isNull())
            return QString();
        const double day = value.toDouble();
        const qint64 key = qint64(std::floor(day));
        if (qint64(day) == key) {
            const auto found = m_dates.constFind(key);
            if (found != m_dates.cend())
                return found.value();
        }
        const QString text = m_locale.toString(DateFromDouble(day), QLocale::ShortFormat);
        if (qint64(day) == key && m_dates.size() < 100000)
            m_dates.insert(key, text);
        return text;
    }

private:
    // Builds the text right to left in a fixed buffer: two cent digits, the point, then whole
    // digits with a group separator before every fourth. E.g. 123456 cents with point "." and
    // group "," gives 6, 5, ".", 4, 3, 2, ",", 1, read back as "1,234.56"; 5 cents gives "0.05",
    // since the loop always writes at least one digit.
    QString fastAmount(qint64 units) const
    {
        // Cents of 64-bit ten-thousandths fit 64 bits.
        const auto cents = qint64(TMoneySum::FromUnits(units).RoundedCents());
        // Zero is a single space, matching ReportFormat's output for it.
        if (cents == 0)
            return QStringLiteral(" ");
        const bool negative = cents < 0;
        // Negating in unsigned arithmetic keeps the most negative value from overflowing.
        quint64 magnitude = negative ? 0 - quint64(cents) : quint64(cents);
        QChar digits[64];
        int at = 64;
        digits[--at] = QLatin1Char(char('0' + int(magnitude % 10)));
        magnitude /= 10;
        digits[--at] = QLatin1Char(char('0' + int(magnitude % 10)));
        magnitude /= 10;
        digits[--at] = m_point;
        int inGroup = 0;
        do {
            if (inGroup == 3) {
                digits[--at] = m_group;
                inGroup = 0;
            }
            digits[--at] = QLatin1Char(char('0' + int(magnitude % 10)));
            magnitude /= 10;
            ++inGroup;
        } while (magnitude > 0);
        if (negative)
            digits[--at] = QLatin1Char('-');
        return QString(digits + at, 64 - at);
    }

    QLocale m_locale;
    bool m_fast = false;
    QChar m_point;
    QChar m_group;
    QHash<qint64, QString> m_dates;
};

// The five column titles, in the order transactionLine writes its fields.
QStringList transactionTitles(Tdm &dm)
{
    return {dm.Text(30003, QStringLiteral("Date")), dm.Text(30004, QStringLiteral("Category")),
            dm.Text(30005, QStringLiteral("Notes")), dm.Text(30006, QStringLiteral("In")),
            dm.Text(30007, QStringLiteral("Out"))};
}

// Date, category name and notes pass through the formula guard; the two amounts skip it.
void transactionLine(CsvFile &csv, RowFormat &format, const QVariant &date, const QString &name,
                     const QString &notes, qint64 inflow, qint64 outflow)
{
    csv.field(format.Date(date));
    csv.field(name);
    csv.field(notes);
    // An amount this program wrote is a number, never a formula.
    csv.field(format.Amount(inflow), false);
    csv.field(format.Amount(outflow), false);
    csv.endLine();
}

} // namespace

// Quotes are doubled in the result while the test for enclosing runs on the original text; e.g.
// a"b becomes "a""b", while abc is returned unchanged.
QString PrepareCSVValue(const QString &text, QChar separator)
{
    QString result = text;
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) ||
        text.contains(separator))
        return QLatin1Char('"') + result + QLatin1Char('"');
    return result;
}

// Only the first character decides: an empty text, or one not starting with "=", "+", "-", "@", a
// tab or a carriage return, is returned as is.
QString FormulaSafeCSVValue(const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
        first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return text;
    // A signed amount as this program writes it is a number, not a formula.
    QString number = text;
    // E.g. "-1,234.56" in an English locale becomes "-1234.56", parses and is kept as written,
    // while "=SUM(A1)" fails both parses and becomes "'=SUM(A1)".
    number.remove(locale.groupSeparator());
    bool ok = false;
    locale.toDouble(number, &ok);
    if (!ok)
        QLocale::c().toDouble(text, &ok);
    return ok ? text : QLatin1Char('\'') + text;
}

// Rows come from the given model or the working table, and each row's columns are read by name
// from the report rows built over it.
void ExportTransactionsToFile(Tdm &dm, const QString &fileName, const TCursorModel *rows,
                              const QLocale &locale)
{
    const TCursorModel &model =
        rows ? *rows : static_cast<const TCursorModel &>(dm.Transactions().tmTransactions());
    const std::unique_ptr<TReportRows> source = ReportRowsOfModel(model);
    CsvFile csv(fileName, locale);
    csv.line(transactionTitles(dm), false);
    RowFormat format(locale);
    // The column names are built once rather than for every row.
    const QString tdate = QStringLiteral("tdate");
    const QString name = QStringLiteral("name");
    const QString notes = QStringLiteral("notes");
    const QString inflow = QStringLiteral("inflow");
    const QString outflow = QStringLiteral("outflow");
    // A model that yields no row source gives a file with only the header line.
    const int count = source ? source->Count() : 0;
    for (int r = 0; r < count; ++r)
        transactionLine(csv, format, source->Value(r, tdate), source->Value(r, name).toString(),
                        source->Value(r, notes).toString(), source->Value(r, inflow).toLongLong(),
                        source->Value(r, outflow).toLongLong());
    csv.commit();
}

// Rows arrive one at a time through the callback and go straight into the CsvFile buffer, which
// flushes as it grows.
void ExportPeriodTransactionsToFile(Tdm &dm, const QString &fileName, const QLocale &locale)
{
    CsvFile csv(fileName, locale);
    csv.line(transactionTitles(dm), false);
    RowFormat format(locale);
    dm.Transactions().ForEachPeriodRow([&](const TTransactionRow &row) {
        transactionLine(csv, format, QVariant(row.tdate), row.name, row.notes, row.inflow,
                        row.outflow);
    });
    csv.commit();
}

void ExportCategoriesSummaryToFile(Tdm &dm, const QString &fileName, double date,
                                   const QLocale &locale)
{
    TQueryTableModel &view = dm.Totals().quCategories();
    // The category view is refreshed only when it is closed and the connection check passes; if it
    // stays closed the file has just the header.
    if (!view.Active() && dm.CheckConnection())
        dm.Totals().RefreshCategories(-1);
    TQuery &q = view.Query();
    CsvFile csv(fileName, locale);
    csv.line({dm.Text(30008, QStringLiteral("Year/Month")),
              dm.Text(30004, QStringLiteral("Category")), dm.Text(30010, QStringLiteral("Group")),
              dm.Text(30011, QStringLiteral("Type")), dm.Text(30012, QStringLiteral("Count")),
              dm.Text(30006, QStringLiteral("In")), dm.Text(30007, QStringLiteral("Out")),
              dm.Text(30015, QStringLiteral("YTD_In")), dm.Text(30016, QStringLiteral("YTD_Out")),
              dm.Text(30017, QStringLiteral("YTD_Net"))},
             false);
    const QDate month = DateFromDouble(date);
    // E.g. a date in March 2024 gives "2024", the locale's date separator, then "03".
    const QString yearMonth = QStringLiteral("%1%2%3")
                                  .arg(month.year(), 4, 10, QLatin1Char('0'))
                                  .arg(ReportFormat::DateSeparator(locale))
                                  .arg(month.month(), 2, 10, QLatin1Char('0'));
    if (!q.Active()) {
        csv.commit();
        return;
    }
    // The query's current record is saved and restored after the loop, so the export leaves the
    // cursor where it was.
    const int keep = q.RecNo();
    for (q.First(); !q.Eof(); q.Next()) {
        const TField kind = q.FieldByName(QStringLiteral("ctypeid"));
        // A null type gives an empty field rather than 0.
        QStringList values{yearMonth, q.FieldByName(QStringLiteral("name")).AsString(),
                           q.FieldByName(QStringLiteral("groupname")).AsString(),
                           kind.IsNull() ? QString() : QString::number(kind.AsInteger()),
                           QString::number(q.FieldByName(QStringLiteral("tcount")).AsInteger())};
        // The five money columns follow Count, in the header's order, with zero as a space.
        for (const char *money : {"inflow", "outflow", "inflowYTD", "outflowYTD", "YTDNet"})
            values.append(amount(q.FieldByName(QLatin1String(money)).AsMoneySum(), locale));
        csv.line(values);
    }
    q.SetRecNo(keep);
    csv.commit();
}

void ExportBudgetToFile(Tdm &dm, const QString &fileName, int year, const QLocale &locale)
{
    CsvFile csv(fileName, locale);
    QStringList header{dm.Text(30004, QStringLiteral("Category")),
                       dm.Text(30010, QStringLiteral("Group")),
                       dm.Text(30011, QStringLiteral("Type"))};
    // Month keys are year*100+month, e.g. 2024 gives 202401 through 202412.
    for (int month = 1; month <= 12; ++month)
        header << BudgetMonth::Text(year * 100 + month);
    header << QString::number(year);
    csv.line(header, false);
    const auto changes = dm.Budgets().Changes(year * 100 + 12);
    const std::vector<const TCategory *> list = dm.Budgets().CategoriesInOrder();
    for (const TCategory *c : list) {
        const std::vector<TBudgetChange> own = changes.value(c->FId);
        QStringList values{c->FName, c->FGroupName,
                           dm.Categories().GetCTypeIdName(c->FCategoryType)};
        for (int month = 1; month <= 12; ++month) {
            const std::optional<TMoney> budget = BudgetMath::At(own, year * 100 + month);
            // A month without a budget stays empty; a zero budget is written out, unlike zero
            // transaction amounts.
            values << (budget ? ReportFormat::Amount(TMoneySum(*budget), locale,
                                                     ReportFormat::Zero::Shown)
                              : QString());
        }
        // The year's total over months 1 to 12; no total leaves the cell empty.
        const std::optional<TMoneySum> total =
            BudgetMath::Sum(own, year * 100 + 1, year * 100 + 12);
        values << (total ? ReportFormat::Amount(*total, locale, ReportFormat::Zero::Shown)
                         : QString());
        csv.line(values);
    }
    csv.commit();
}
