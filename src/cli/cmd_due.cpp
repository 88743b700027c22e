// penricot-cli due FILE [--today YYYY-MM-DD] [--password-stdin]: the occurrences of recurring
// transactions that would be offered for approval, as JSON.
// penricot-cli approve FILE --all [--today YYYY-MM-DD] [--password-stdin]: stores all of them as
// "Proceed" does with every row checked.

#include "app/schedule_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

struct Options
{
    QString file;
    double today = 0;
    bool passwordFromStdin = false;
};

// Reads FILE, --today and --password-stdin (and --all when `all` is given); false on bad usage
// (`why` says what was refused when it was a value).
bool parse(const QStringList &arguments, Options &options, bool *all, QString &why)
{
    QStringList args = arguments;
    bool ok = true;
    options.passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    if (all)
        *all = Cli::takeFlag(args, QStringLiteral("--all"));
    const QString todayText = Cli::takeOption(args, QStringLiteral("--today"), ok);
    options.today = Today();
    QDate today;
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        (!todayText.isNull() && !Cli::readDay(QStringLiteral("--today"), todayText, today, why)))
        return false;
    if (today.isValid())
        options.today = DateToDouble(today);
    options.file = args.first();
    return true;
}

bool open(Tdm &dm, const Options &options, QTextStream &err)
{
    if (!Cli::openBudgetFile(dm, options.file, options.passwordFromStdin, err))
        return false;
    dm.LoadScheduleTypes();
    dm.Categories().LoadCategories();
    return true;
}

// The occurrences in the order the approval list shows them: by rule name, then as collected.
std::vector<std::unique_ptr<TTransaction>> collect(Tdm &dm, double today)
{
    std::vector<std::unique_ptr<TTransaction>> due;
    dm.Schedules().TryProcessSchedule(
        0, [&](std::unique_ptr<TTransaction> t) { due.push_back(std::move(t)); }, today);
    std::stable_sort(due.begin(), due.end(), [&](const auto &a, const auto &b) {
        return dm.ScheduleTypes.GetScheduleNameById(a->FAutoScheduleId)
                   .localeAwareCompare(dm.ScheduleTypes.GetScheduleNameById(b->FAutoScheduleId)) <
               0;
    });
    return due;
}

QJsonObject describe(Tdm &dm, const TTransaction &t)
{
    return QJsonObject{
        {QStringLiteral("atid"), t.FAutoId},
        {QStringLiteral("schedule"), dm.ScheduleTypes.GetScheduleNameById(t.FAutoScheduleId)},
        {QStringLiteral("stype"), t.FAutoScheduleId},
        {QStringLiteral("date"), DateToIso(t.FDate)},
        {QStringLiteral("type"), t.FTransactionType},
        {QStringLiteral("catid"), t.FCategory},
        {QStringLiteral("category"), dm.Categories().GetCategoryNameById(0, t.FCategory)},
        {QStringLiteral("in"), Cli::amountText(t.FAmountIn)},
        {QStringLiteral("out"), Cli::amountText(t.FAmountOut)},
        {QStringLiteral("notes"), t.FNotes},
    };
}

int runDue(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Options options;
    QString why;
    if (!parse(arguments, options, nullptr, why))
        return Cli::usageError(
            err,
            QStringLiteral("usage: penricot-cli due FILE [--today YYYY-MM-DD] [--password-stdin]"),
            why);
    Tdm dm;
    if (!open(dm, options, err))
        return 1;
    QJsonArray due;
    for (const auto &t : collect(dm, options.today))
        due.append(describe(dm, *t));
    Cli::printJson(out, QJsonObject{{QStringLiteral("today"), DateToIso(options.today)},
                                    {QStringLiteral("due"), due}});
    return 0;
}

int runApprove(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Options options;
    bool all = false;
    QString why;
    if (!parse(arguments, options, &all, why) || !all)
        return Cli::usageError(err,
                               QStringLiteral("usage: penricot-cli approve FILE --all "
                                              "[--today YYYY-MM-DD] [--password-stdin]"),
                               why);
    Tdm dm;
    if (!open(dm, options, err))
        return 1;
    // One command: it takes the write lock before it stores anything, and an occurrence that a
    // second approver stored meanwhile is not stored again.
    const auto due = collect(dm, options.today);
    QList<TTransaction *> occurrences;
    for (const auto &t : due)
        occurrences.append(t.get());
    const TCommandResult result = Commands::ApproveOccurrences(dm, occurrences);
    const QSet<int> stored(result.Ids.cbegin(), result.Ids.cend());
    QJsonArray added;
    for (const auto &t : due) {
        if (t->FId <= 0 || !stored.contains(t->FId))
            continue;
        QJsonObject row = describe(dm, *t);
        row.insert(QStringLiteral("tid"), t->FId);
        added.append(row);
    }
    Cli::printJson(out, QJsonObject{{QStringLiteral("today"), DateToIso(options.today)},
                                    {QStringLiteral("added"), added}});
    return 0;
}

const TCliCommandRegistrar approveCommand(TCliCommand{
    QStringLiteral("approve"),
    QStringLiteral("approve FILE --all [--today YYYY-MM-DD] [--password-stdin]"),
    runApprove,
});

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("due"),
    QStringLiteral("due FILE [--today YYYY-MM-DD] [--password-stdin]"),
    runDue,
});

} // namespace
