/*
 * Turns a report request into a laid-out report. It picks the template by kind, chooses or rereads
 * the rows over the data module, and builds the context that the layout expands into the page:
 * description, period variables, locale and a lookup for kind names. Transaction and plain summary
 * reports use the rows of a grid when the request supplies them, and the module's own models
 * otherwise. The grouped summaries always rebind and reread their queries for the module's current
 * period first. The small mapping functions each cover all five kinds, so every kind has a
 * template name, a command-line name and a title.
 */
#include "reports/report_builder.h"

#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/period_totals.h"
#include "ledger/query_model.h"
#include "ledger/transaction_store.h"
#include "ledger/transactions_model.h"
#include "shell/date_utils.h"
#include "store/query.h"

#include <mutex>

// The templates live in the core library's resources, which a static library must register.
static void initReportResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stays
    // outside the anonymous one. call_once makes the registration run once, however many reports
    // are made and from whichever thread.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(reports); });
}

namespace {

// The report queries read for the period now shown, as the category refresh binds them.
void refreshSummary(Tdm &dm, TQuery &query, bool last12Months)
{
    // from_date takes b.T for the twelve-month report and b.Y otherwise. The three from_date1..3
    // parameters all take b.M, and to_date takes b.E.
    const TPeriodBounds b = PeriodBoundsOf(dm.FromDate, dm.ToDate);
    dm.RefreshParameter(query, QStringLiteral("from_date"), last12Months ? b.T : b.Y,
                        TParamType::ptDate);
    for (const char *name : {"from_date1", "from_date2", "from_date3"})
        dm.RefreshParameter(query, QString::fromLatin1(name), b.M, TParamType::ptDate);
    dm.RefreshParameter(query, QStringLiteral("to_date"), b.E, TParamType::ptDate);
    // An open query is requeried so it reads with the parameters just bound. A closed one is
    // opened with them.
    if (query.Active())
        query.Requery();
    else
        query.Open();
}

} // namespace

// The names are the template resources that MakeReport loads. The empty string after the switch is
// reached only for a value outside the enum.
QString ReportTemplateName(TReportKind kind)
{
    switch (kind) {
    case TReportKind::Transactions:
        return QStringLiteral("REP_TRANSACTIONS");
    case TReportKind::Summary:
        return QStringLiteral("REP_CATEGORIES_SIMPLE");
    case TReportKind::SummaryYTD:
        return QStringLiteral("REP_CATEGORIES");
    case TReportKind::Summary12Months:
        return QStringLiteral("REP_CATEGORIES_12MONTHS");
    case TReportKind::Colors:
        return QStringLiteral("REP_CATEGORIES_GROUP");
    }
    return QString();
}

// The names are matched exactly and case-sensitively, so "Summary" gives nullopt just as an
// unknown name does.
std::optional<TReportKind> ReportKindOf(const QString &name)
{
    if (name == QLatin1String("transactions"))
        return TReportKind::Transactions;
    if (name == QLatin1String("summary"))
        return TReportKind::Summary;
    if (name == QLatin1String("summary-ytd"))
        return TReportKind::SummaryYTD;
    if (name == QLatin1String("summary-12m"))
        return TReportKind::Summary12Months;
    if (name == QLatin1String("colors"))
        return TReportKind::Colors;
    return std::nullopt;
}

// The titles come from the translated texts by id. MakeReport uses this only when the request
// carries no description of its own.
QString ReportDescription(TReportKind kind, const TReportTexts &texts)
{
    switch (kind) {
    case TReportKind::Transactions:
        return texts.Text(TReportTexts::idTransactions);
    case TReportKind::Summary:
        return texts.Text(TReportTexts::idTitleCategories);
    case TReportKind::SummaryYTD:
        return texts.Text(TReportTexts::idMonthlySummary);
    case TReportKind::Summary12Months:
        return texts.Text(TReportTexts::idLast12Months);
    case TReportKind::Colors:
        return texts.Text(TReportTexts::idTitleColor);
    }
    return QString();
}

// The standalone month name is the form for a month shown without a day, which differs from the
// in-date form in some languages.
QString ReportMonthText(double date, const QLocale &locale)
{
    const QDate d = DateFromDouble(date);
    return QStringLiteral("%1, %2")
        .arg(locale.standaloneMonthName(d.month(), QLocale::LongFormat))
        .arg(d.year());
}

// A caption wins outright, even while a search is active. Without a caption, month mode with the
// search "rent" gives the month text followed by the translated search label and "rent" in quotes.
QString ReportPeriodText(const TReportTexts &texts, const QString &caption, bool dayMode,
                         double date, const QString &searchText, const QLocale &locale)
{
    if (!caption.isEmpty())
        return caption;
    QString period = dayMode ? locale.toString(DateFromDouble(date), QLocale::ShortFormat)
                             : ReportMonthText(date, locale);
    if (!searchText.isEmpty())
        period +=
            QStringLiteral(", %1 \"%2\"").arg(texts.Text(TReportTexts::idSearchFor), searchText);
    return period;
}

std::unique_ptr<TReportLayout> MakeReport(Tdm &dm, const TReportRequest &request,
                                          const TReportTexts &texts)
{
    // With no open budget file this returns null before any template is loaded, so callers must
    // test the result rather than rely on an exception.
    if (!dm.CheckConnection())
        return nullptr;
    // The resources must be registered before LoadReportTemplate reads the template from them.
    initReportResources();
    TReportTemplate tpl = LoadReportTemplate(ReportTemplateName(request.kind));
    std::unique_ptr<TReportRows> rows;
    TPeriodTotals &totals = dm.Totals();
    switch (request.kind) {
    case TReportKind::Transactions:
        // The cast picks the TCursorModel base of the module's model, so both arms of the
        // conditional have one type.
        rows = ReportRowsOfModel(
            request.rows ? *request.rows
                         : static_cast<const TCursorModel &>(dm.Transactions().tmTransactions()));
        break;
    case TReportKind::Summary:
        // The working query is read only when no grid rows were given and it is not yet open. An
        // already open query is used as it stands, for whatever period it was last read.
        if (!request.rows && !totals.quCategories().Active())
            totals.RefreshCategories(-1);
        rows = ReportRowsOfModel(request.rows
                                     ? *request.rows
                                     : static_cast<const TCursorModel &>(totals.quCategories()));
        break;
    case TReportKind::SummaryYTD:
    case TReportKind::Summary12Months: {
        // Both grouped summaries share this path. They differ only in the query and in the start
        // bound that refreshSummary binds.
        const bool last12 = request.kind == TReportKind::Summary12Months;
        TQuery &query = last12 ? totals.quLast12MonthsReport() : totals.quMonthlyReport();
        refreshSummary(dm, query, last12);
        rows = ReportRowsOfQuery(query, {QStringLiteral("ctypeid"), QStringLiteral("groupname"),
                                         QStringLiteral("name")});
        break;
    }
    case TReportKind::Colors:
        // The colour report binds the same parameters as the year-to-date summary, since
        // last12Months is false.
        refreshSummary(dm, totals.quCategoriesColor(), false);
        rows = ReportRowsOfQuery(totals.quCategoriesColor(),
                                 {QStringLiteral("backcolor"), QStringLiteral("name")});
        break;
    }
    // A null row set is reported as a TReportError, so callers handle an unusable report through
    // the same exception as a broken template.
    if (!rows)
        throw TReportError(QStringLiteral("The report has no rows to show."));
    TReportContext context;
    context.description = request.description.isEmpty() ? ReportDescription(request.kind, texts)
                                                        : request.description;
    // Templates reach these as [period] and [period1]. TReportLayout::expand looks up the texts'
    // variables first, so a text variable of the same name takes precedence.
    context.variables.insert(QStringLiteral("period"), request.period);
    context.variables.insert(QStringLiteral("period1"), request.period1);
    TCategoryStore *categories = &dm.Categories();
    // The lambda holds a pointer to the category store, so the store must stay alive for as long
    // as the returned layout expands [ctypeidname].
    context.kindName = [categories](int kind) { return categories->GetCTypeIdNameInReport(kind); };
    context.locale = request.locale;
    // The template, rows and context are moved into the layout, which owns them from here on.
    return std::make_unique<TReportLayout>(std::move(tpl), std::move(rows), texts,
                                           std::move(context));
}
