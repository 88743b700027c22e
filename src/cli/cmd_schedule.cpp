// penricot-cli schedule add FILE --rule RULE --date YYYY-MM-DD --type expense|income
// --amount N.NN [--category NAME] [--end YYYY-MM-DD] [--hold] [--notes TEXT]
// [--password-stdin]: adds one recurring transaction, checked as the schedule editor checks it,
// and prints it as JSON. RULE is a rule's name ("Monthly", "every-two-months", ...).

#include "app/schedule_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/view_filter.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "shell/money.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

const char Usage[] =
    "usage: penricot-cli schedule add FILE --rule RULE --date YYYY-MM-DD --type expense|income "
    "--amount N.NN [--category NAME] [--end YYYY-MM-DD] [--hold] [--notes TEXT] "
    "[--password-stdin]\n";

constexpr int NotesSize = 198; // what the editor lets the user type

// Prints an optional reason line, then the usage text, and always returns 2, so callers can return
// its result directly.
int usage(QTextStream &err, const QString &why = QString())
{
    if (!why.isEmpty())
        err << "penricot-cli: " << why << '\n';
    err << Usage;
    err.flush();
    return 2;
}

// Rule names compare without case, with "-" and "_" read as spaces.
QString ruleKey(QString text)
{
    // For example "Every-two_Months " becomes "every two months": the dashes and underscores
    // become spaces, then simplified trims the text and collapses the spaces before lowercasing.
    text.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    return text.simplified().toLower();
}

// The list position of a rule named in English or in the current language; -1 when none.
int rulePosition(const QString &text, const TScheduleTypes &types)
{
    const QString wanted = ruleKey(text);
    const QStringList english = ScheduleRules::EnglishNames();
    // The English list sets the positions; a name in the current language is compared only where
    // that list has the same position. The first position that matches wins.
    for (int i = 0; i < english.size(); ++i)
        if (ruleKey(english.at(i)) == wanted ||
            (i < types.names().size() && ruleKey(types.names().at(i)) == wanted))
            return i;
    return -1;
}

// The arguments are taken by value, because the take functions remove what they find.
int runScheduleAdd(QStringList args, QTextStream &out, QTextStream &err)
{
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const bool hold = Cli::takeFlag(args, QStringLiteral("--hold"));
    const QString ruleText = Cli::takeOption(args, QStringLiteral("--rule"), ok);
    const QString dateText = Cli::takeOption(args, QStringLiteral("--date"), ok);
    // The type is lowercased, so "Income" and "EXPENSE" are accepted.
    const QString typeText = Cli::takeOption(args, QStringLiteral("--type"), ok).toLower();
    const QString amountText = Cli::takeOption(args, QStringLiteral("--amount"), ok);
    const QString categoryName = Cli::takeOption(args, QStringLiteral("--category"), ok);
    const QString endText = Cli::takeOption(args, QStringLiteral("--end"), ok);
    const QString notes = Cli::takeOption(args, QStringLiteral("--notes"), ok);
    // FILE must remain alone once the options are removed, and --rule, --date, --type and --amount
    // are all required.
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        ruleText.isNull() || dateText.isNull() || typeText.isNull() || amountText.isNull())
        return usage(err);
    QDate startDay;
    QDate endDay;
    TMoney amount;
    QString why;
    if (!Cli::readDay(QStringLiteral("--date"), dateText, startDay, why) ||
        (!endText.isNull() && !Cli::readDay(QStringLiteral("--end"), endText, endDay, why)))
        return usage(err, why);
    const double start = DateToDouble(startDay);
    // 0 stands for no end date; the JSON then prints null under "end".
    const double end = endDay.isValid() ? DateToDouble(endDay) : 0;
    if (typeText != QLatin1String("expense") && typeText != QLatin1String("income"))
        return usage(err, QStringLiteral("a recurring transaction is an expense or an income"));
    if (!Cli::readAmount(QStringLiteral("--amount"), amountText, amount, why))
        return usage(err, why);
    // The limit counts QString characters: 199 characters are refused.
    if (notes.size() > NotesSize)
        return usage(err, QStringLiteral("notes are at most %1 characters").arg(NotesSize));

    // The budget file is opened only after every argument has been checked, so a usage error never
    // asks for a password.
    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    // The schedule types are loaded before the rule lookup, which compares the rule against their
    // names.
    dm.LoadScheduleTypes();
    const int position = rulePosition(ruleText, dm.ScheduleTypes);
    if (position < 0)
        return usage(err,
                     QStringLiteral("unknown rule \"%1\"; the rules are: %2")
                         .arg(ruleText, ScheduleRules::EnglishNames().join(QStringLiteral(", "))));
    TCategoryStore &categories = dm.Categories();
    categories.LoadCategories();
    const int type = typeText == QLatin1String("income") ? ttIncome : ttExpense;
    int catid = 0;
    if (!categoryName.isNull()) {
        // Names are compared after trimming spaces and uppercasing ASCII on both sides, among
        // categories of the chosen type with positive ids; if two match, the later one in the list
        // is used.
        const QString wanted = ViewFilter::UpperAscii(ViewFilter::TrimSpaces(categoryName));
        for (const TCategory *c : *categories.GetCategoryList(type))
            if (c->FId > 0 && ViewFilter::UpperAscii(ViewFilter::TrimSpaces(c->FName)) == wanted)
                catid = c->FId;
        // An unknown category is a failure (exit 1), not a usage error.
        if (catid == 0) {
            err << "penricot-cli: no " << typeText << " category named \"" << categoryName
                << "\"\n";
            err.flush();
            return 1;
        }
    }
    // A zero amount is accepted and only noted on stderr.
    if (amount.IsZero()) {
        // The editor asks; a script has said what it wants.
        err << "penricot-cli: note: the recurring amount is 0\n";
        err.flush();
    }
    TSchedule s;
    TScheduleStore::AssignSchedule(s, type, hold, notes, amount, catid, position, end, start);
    // The JSON below is read from s after it has been added, so "atid", "next" and "notes" show
    // the schedule as it was stored.
    Commands::AddSchedule(dm, s);
    Cli::printJson(
        out, QJsonObject{
                 {QStringLiteral("atid"), s.FId},
                 {QStringLiteral("rule"), dm.ScheduleTypes.GetScheduleNameById(s.FScheduleType)},
                 {QStringLiteral("stype"), s.FScheduleType},
                 {QStringLiteral("next"), DateToIso(s.FDate)},
                 {QStringLiteral("end"), end != 0 ? QJsonValue(DateToIso(end)) : QJsonValue()},
                 {QStringLiteral("typeid"), type},
                 {QStringLiteral("amount"), Cli::amountText(amount.Units())},
                 {QStringLiteral("catid"), catid},
                 {QStringLiteral("category"), categories.GetCategoryNameById(0, catid)},
                 {QStringLiteral("hold"), hold},
                 {QStringLiteral("notes"), s.FNotes},
             });
    return 0;
}

int runSchedule(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    // takeFirst removes "add", so runScheduleAdd sees FILE first. Any other subcommand, or none,
    // is a usage error.
    if (args.isEmpty() || args.takeFirst() != QLatin1String("add"))
        return usage(err);
    return runScheduleAdd(args, out, err);
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("schedule"),
    QStringLiteral("schedule add FILE --rule RULE --date YYYY-MM-DD --type expense|income "
                   "--amount N.NN [--category NAME] [--end YYYY-MM-DD] [--hold] [--notes TEXT] "
                   "[--password-stdin]"),
    runSchedule,
});

} // namespace
