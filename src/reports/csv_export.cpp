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
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

class CsvFile
{
public:
    CsvFile(const QString &fileName, const QLocale &locale)
        : m_file(fileName)
        , m_fileName(fileName)
        , m_locale(locale)
        , m_separator(ReportFormat::ListSeparator(locale))
    {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
        write(QByteArrayLiteral("\xEF\xBB\xBF"));
    }

    void line(const QStringList &values, bool formulaSafe = true)
    {
        QString text;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                text += m_separator;
            text += PrepareCSVValue(
                formulaSafe ? FormulaSafeCSVValue(values[i], m_locale) : values[i], m_separator);
        }
        text += QStringLiteral("\r\n");
        write(text.toUtf8());
    }

    void commit()
    {
        // commit() does not notice a failure of its own final flush: flush first.
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError || !m_file.commit())
            fail();
        const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    const QLocale &locale() const { return m_locale; }

private:
    void write(const QByteArray &bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            fail();
    }
    [[noreturn]] void fail()
    {
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        throw TReportError(QStringLiteral("The file %1 cannot be written: %2")
                               .arg(QDir::toNativeSeparators(m_fileName), reason));
    }

    QSaveFile m_file;
    QString m_fileName;
    QLocale m_locale;
    QChar m_separator;
};

QString amount(TMoneySum money, const QLocale &locale)
{
    return ReportFormat::Amount(money, locale, ReportFormat::Zero::Space);
}

} // namespace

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
    number.remove(locale.groupSeparator());
    bool ok = false;
    locale.toDouble(number, &ok);
    if (!ok)
        QLocale::c().toDouble(text, &ok);
    return ok ? text : QLatin1Char('\'') + text;
}

void ExportTransactionsToFile(Tdm &dm, const QString &fileName, const TCursorModel *rows,
                              const QLocale &locale)
{
    const TCursorModel &model =
        rows ? *rows : static_cast<const TCursorModel &>(dm.Transactions().tmTransactions());
    const std::unique_ptr<TReportRows> source = ReportRowsOfModel(model);
    CsvFile csv(fileName, locale);
    csv.line({dm.Text(30003, QStringLiteral("Date")), dm.Text(30004, QStringLiteral("Category")),
              dm.Text(30005, QStringLiteral("Notes")), dm.Text(30006, QStringLiteral("In")),
              dm.Text(30007, QStringLiteral("Out"))},
             false);
    const QString tdate = QStringLiteral("tdate");
    const QString name = QStringLiteral("name");
    const QString notes = QStringLiteral("notes");
    const QString inflow = QStringLiteral("inflow");
    const QString outflow = QStringLiteral("outflow");
    const int count = source ? source->Count() : 0;
    for (int r = 0; r < count; ++r) {
        const QVariant date = source->Value(r, tdate);
        csv.line({date.isNull()
                      ? QString()
                      : locale.toString(DateFromDouble(date.toDouble()), QLocale::ShortFormat),
                  source->Value(r, name).toString(), source->Value(r, notes).toString(),
                  amount(TMoneySum::FromUnits(source->Value(r, inflow).toLongLong()), locale),
                  amount(TMoneySum::FromUnits(source->Value(r, outflow).toLongLong()), locale)});
    }
    csv.commit();
}

void ExportCategoriesSummaryToFile(Tdm &dm, const QString &fileName, double date,
                                   const QLocale &locale)
{
    TQueryTableModel &view = dm.Totals().quCategories();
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
    const QString yearMonth = QStringLiteral("%1%2%3")
                                  .arg(month.year(), 4, 10, QLatin1Char('0'))
                                  .arg(ReportFormat::DateSeparator(locale))
                                  .arg(month.month(), 2, 10, QLatin1Char('0'));
    if (!q.Active()) {
        csv.commit();
        return;
    }
    const int keep = q.RecNo();
    for (q.First(); !q.Eof(); q.Next()) {
        const TField kind = q.FieldByName(QStringLiteral("ctypeid"));
        QStringList values{yearMonth, q.FieldByName(QStringLiteral("name")).AsString(),
                           q.FieldByName(QStringLiteral("groupname")).AsString(),
                           kind.IsNull() ? QString() : QString::number(kind.AsInteger()),
                           QString::number(q.FieldByName(QStringLiteral("tcount")).AsInteger())};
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
    for (int month = 1; month <= 12; ++month)
        header << BudgetMonth::Text(year * 100 + month);
    header << QString::number(year);
    csv.line(header, false);
    const auto changes = dm.Budgets().Changes(year * 100 + 12);
    std::vector<const TCategory *> list(dm.Categories().Categories().begin(),
                                        dm.Categories().Categories().end());
    std::stable_sort(list.begin(), list.end(), [](const TCategory *a, const TCategory *b) {
        const bool aIncome = a->FCategoryType == ctIncomeCategory;
        const bool bIncome = b->FCategoryType == ctIncomeCategory;
        if (aIncome != bIncome)
            return bIncome;
        return QString::localeAwareCompare(a->FName, b->FName) < 0;
    });
    for (const TCategory *c : list) {
        const std::vector<TBudgetChange> own = changes.value(c->FId);
        QStringList values{c->FName, c->FGroupName,
                           dm.Categories().GetCTypeIdName(c->FCategoryType)};
        for (int month = 1; month <= 12; ++month) {
            const std::optional<TMoney> budget = BudgetMath::At(own, year * 100 + month);
            values << (budget ? ReportFormat::Amount(TMoneySum(*budget), locale,
                                                     ReportFormat::Zero::Shown)
                              : QString());
        }
        const std::optional<TMoneySum> total =
            BudgetMath::Sum(own, year * 100 + 1, year * 100 + 12);
        values << (total ? ReportFormat::Amount(*total, locale, ReportFormat::Zero::Shown)
                         : QString());
        csv.line(values);
    }
    csv.commit();
}
