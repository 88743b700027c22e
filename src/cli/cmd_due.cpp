// penricot-cli due FILE [--today YYYY-MM-DD] [--password-stdin]: the occurrences of recurring
// transactions that would be offered for approval, as JSON.

#include "cli/cli_command.h"
#include "shell/date_utils.h"
#include "store/data_module.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

int runDue(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString todayText = Cli::takeOption(args, QStringLiteral("--today"), ok);
    double today = Today();
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        (!todayText.isNull() && !DateFromIso(todayText, today))) {
        err << "usage: penricot-cli due FILE [--today YYYY-MM-DD] [--password-stdin]\n";
        err.flush();
        return 2;
    }
    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    dm.LoadScheduleTypes();
    QJsonArray due;
    dm.Schedules().TryProcessSchedule(
        0,
        [&](std::unique_ptr<TTransaction> t) {
            due.append(QJsonObject{
                {QStringLiteral("atid"), t->FAutoId},
                {QStringLiteral("schedule"),
                 dm.ScheduleTypes.GetScheduleNameById(t->FAutoScheduleId)},
                {QStringLiteral("stype"), t->FAutoScheduleId},
                {QStringLiteral("date"), DateToIso(t->FDate)},
                {QStringLiteral("type"), t->FTransactionType},
                {QStringLiteral("catid"), t->FCategory},
                {QStringLiteral("in"), Cli::amountText(t->FAmountIn)},
                {QStringLiteral("out"), Cli::amountText(t->FAmountOut)},
                {QStringLiteral("notes"), t->FNotes},
            });
        },
        today);
    Cli::printJson(out, QJsonObject{{QStringLiteral("today"), DateToIso(today)},
                                    {QStringLiteral("due"), due}});
    return 0;
}

const CliCommandRegistrar registrar(CliCommand{
    QStringLiteral("due"),
    QStringLiteral("due FILE [--today YYYY-MM-DD] [--password-stdin]"),
    runDue,
});

} // namespace
