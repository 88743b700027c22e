// penricot-cli budget FILE --month YYYY-MM [--password-stdin]: per category the month's budget,
// what happened and what is left, and the same from January to the month, as JSON. Amounts are
// exact texts; a category without a budget has null budget and left.
// penricot-cli budget set FILE --category NAME --amount N|none [--from YYYY-MM]
// [--password-stdin]: from the month on (this month when not given) the category's budget is N
// (none: no budget), until its next change; prints the category's changes as JSON.

#include "app/budget_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/view_filter.h"
#include "shell/date_utils.h"
#include "shell/money_text.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Serves two commands under the one name budget: runBudget sends a first argument of set to runSet
// and everything else to runShow. runShow reads the month key, opens the file, asks the budget
// store to Compare the month alone and January to the month, and joins the two row lists by
// category id into one JSON row each. runSet checks the amount and the month before opening the
// file, finds the category by name, hands the change to Commands::SetBudget and then prints all of
// that category's changes. Both forms print ShowUsage, which lists both, on bad usage.
const char ShowUsage[] = "usage: penricot-cli budget FILE --month YYYY-MM [--password-stdin]\n"
                         "       penricot-cli budget set FILE --category NAME --amount N|none "
                         "[--from YYYY-MM] [--password-stdin]\n";

// An absent sum becomes JSON null and a present one its exact money text.
QJsonValue sumJson(const std::optional<TMoneySum> &sum)
{
    return sum ? QJsonValue(MoneyText(*sum)) : QJsonValue();
}

// Each state has its own word; the empty string after the switch is returned only for a value
// outside the five listed states.
QString stateText(BudgetMath::TState state)
{
    switch (state) {
    case BudgetMath::TState::None:
        return QStringLiteral("none");
    case BudgetMath::TState::Under:
        return QStringLiteral("under");
    case BudgetMath::TState::Near:
        return QStringLiteral("near");
    case BudgetMath::TState::Over:
        return QStringLiteral("over");
    case BudgetMath::TState::Reached:
        return QStringLiteral("reached");
    }
    return QString();
}

// budget and left can be null through sumJson, while actual is always a money text and state one
// of the words from stateText.
QJsonObject lineJson(const BudgetMath::TLine &line)
{
    return QJsonObject{{QStringLiteral("budget"), sumJson(line.Budget)},
                       {QStringLiteral("actual"), MoneyText(line.Actual)},
                       {QStringLiteral("left"), sumJson(line.Left)},
                       {QStringLiteral("state"), stateText(line.State)}};
}

// Cli::readMonth yields the first day of the month, or the refusal in why; BudgetMonth::Of turns
// that day into the integer key the budget store takes. ym is left untouched when reading fails.
bool readMonthKey(const QString &option, const QString &text, int &ym, QString &why)
{
    QDate first;
    if (!Cli::readMonth(option, text, first, why))
        return false;
    ym = BudgetMonth::Of(first);
    return true;
}

// Flags and options are taken out of args first, so exactly one plain argument, the file, must
// remain, and --month is required. Usage errors are reported before the file is opened, and a file
// that cannot be opened gives exit 1.
int runShow(QStringList args, QTextStream &out, QTextStream &err)
{
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString monthText = Cli::takeOption(args, QStringLiteral("--month"), ok);
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        monthText.isNull())
        return Cli::usageError(err, QString::fromLatin1(ShowUsage));
    int ym = 0;
    QString why;
    if (!readMonthKey(QStringLiteral("--month"), monthText, ym, why))
        return Cli::usageError(err, QString::fromLatin1(ShowUsage), why);

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    dm.Categories().LoadCategories();
    TBudgetStore &budgets = dm.Budgets();
    const auto month = budgets.Compare(ym, ym);
    // The key keeps the month in its last two digits, so ym / 100 * 100 + 1 is January of the same
    // year: a key ending in 07 becomes the same year's key ending in 01, and for January itself
    // both ranges are the same single month.
    const auto year = budgets.Compare(ym / 100 * 100 + 1, ym);
    // Holds pointers into year, which lives until runShow returns; if year had two rows for one
    // CatId, insert keeps the last.
    QHash<int, const TBudgetStore::TRow *> yearRows;
    for (const TBudgetStore::TRow &row : year)
        yearRows.insert(row.CatId, &row);
    QJsonArray rows;
    // Builds one output row: the month figures come from monthLine, the year-to-date figures from
    // the row with the same catid in year, or null when the year has none. A Kind other than the
    // income or expense kind gets an empty kind text.
    const auto rowJson = [&](const TBudgetStore::TRow &row, const BudgetMath::TLine &monthLine) {
        QJsonObject o = lineJson(monthLine);
        o.insert(QStringLiteral("catid"), row.CatId);
        o.insert(QStringLiteral("name"), row.Kind == 0 ? QJsonValue() : QJsonValue(row.Name));
        o.insert(QStringLiteral("kind"), row.Kind == ctIncomeCategory    ? QStringLiteral("income")
                                         : row.Kind == ctExpenseCategory ? QStringLiteral("expense")
                                                                         : QString());
        o.insert(QStringLiteral("group"), row.Group);
        const auto y = yearRows.constFind(row.CatId);
        o.insert(QStringLiteral("yearToDate"),
                 y != yearRows.constEnd() ? QJsonValue(lineJson((*y)->Line)) : QJsonValue());
        return o;
    };
    // Categories already printed from the month list, so that the loop below adds each year-only
    // category once, after all the month rows.
    QSet<int> shown;
    for (const TBudgetStore::TRow &row : month) {
        rows.append(rowJson(row, row.Line));
        shown.insert(row.CatId);
    }
    // A category with a budget or money earlier in the year, but nothing this month.
    for (const TBudgetStore::TRow &row : year)
        if (!shown.contains(row.CatId))
            rows.append(rowJson(
                row, BudgetMath::Evaluate(std::nullopt, {}, {}, row.Kind == ctIncomeCategory)));
    // The month is printed back as BudgetMonth::Text of the key, not as the text the user gave.
    Cli::printJson(out, QJsonObject{{QStringLiteral("file"), args.first()},
                                    {QStringLiteral("month"), BudgetMonth::Text(ym)},
                                    {QStringLiteral("categories"), rows}});
    return 0;
}

// Both the wanted name and each stored name go through TrimSpaces and UpperAscii before comparing;
// the store's categories are searched in order and the first match is returned, so names that are
// equal after this resolve to the earlier one.
const TCategory *categoryNamed(TCategoryStore &categories, const QString &name)
{
    const QString wanted = ViewFilter::UpperAscii(ViewFilter::TrimSpaces(name));
    for (const TCategory *c : categories.Categories())
        if (ViewFilter::UpperAscii(ViewFilter::TrimSpaces(c->FName)) == wanted)
            return c;
    return nullptr;
}

// All option checks happen before the file is opened. --amount none, in any letter case, means no
// budget and leaves amount empty; any other text must read as an amount that does not start with a
// minus sign, leading spaces ignored.
int runSet(QStringList args, QTextStream &out, QTextStream &err)
{
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString name = Cli::takeOption(args, QStringLiteral("--category"), ok);
    const QString amountText = Cli::takeOption(args, QStringLiteral("--amount"), ok);
    const QString fromText = Cli::takeOption(args, QStringLiteral("--from"), ok);
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) || name.isNull() ||
        amountText.isNull())
        return Cli::usageError(err, QString::fromLatin1(ShowUsage));
    QString why;
    std::optional<TMoney> amount;
    if (amountText.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0) {
        // The sign is checked on the trimmed text before Cli::readAmount, so a negative amount
        // gets this message instead of whatever readAmount would report.
        if (amountText.trimmed().startsWith(QLatin1Char('-')))
            return Cli::usageError(err, QString::fromLatin1(ShowUsage),
                                   QStringLiteral("--amount: a budget cannot be below zero"));
        TMoney read;
        if (!Cli::readAmount(QStringLiteral("--amount"), amountText, read, why))
            return Cli::usageError(err, QString::fromLatin1(ShowUsage), why);
        amount = read;
    }
    // Without --from the change starts in the month of today's date; a --from that does not read
    // ends the command as a usage error.
    int ym = BudgetMonth::Of(DateFromDouble(Today()));
    if (!fromText.isNull() && !readMonthKey(QStringLiteral("--from"), fromText, ym, why))
        return Cli::usageError(err, QString::fromLatin1(ShowUsage), why);

    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    TCategoryStore &categories = dm.Categories();
    categories.LoadCategories();
    // A name matching no category ends with exit 1 after the file was opened, before any change is
    // made.
    const TCategory *c = categoryNamed(categories, name);
    if (!c) {
        err << "penricot-cli: there is no category \"" << name << "\"\n";
        err.flush();
        return 1;
    }
    const int catid = c->FId;
    const TCommandResult result = Commands::SetBudget(dm, catid, ym, amount);
    QJsonArray changes;
    // The changes are read after SetBudget, so the list includes the change just made, each with
    // its starting month and an amount that is null for none.
    for (const TBudgetChange &change : dm.Budgets().ChangesOf(catid))
        changes.append(
            QJsonObject{{QStringLiteral("from"), BudgetMonth::Text(change.Month)},
                        {QStringLiteral("amount"),
                         change.Amount ? QJsonValue(MoneyText(*change.Amount)) : QJsonValue()}});
    Cli::printJson(out, QJsonObject{{QStringLiteral("command"), result.Name},
                                    {QStringLiteral("catid"), catid},
                                    {QStringLiteral("changes"), changes}});
    return 0;
}

// args is copied so the set word can be removed; only an exact set as the very first argument
// selects runSet, and an empty list goes to runShow, which reports the usage.
int runBudget(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    if (!args.isEmpty() && args.first() == QLatin1String("set")) {
        args.removeFirst();
        return runSet(args, out, err);
    }
    return runShow(args, out, err);
}

// A namespace-scope object, so the command is registered with its usage line when this file's
// statics are initialised.
const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("budget"),
    QStringLiteral("budget FILE --month YYYY-MM [--password-stdin] | budget set FILE --category "
                   "NAME --amount N|none [--from YYYY-MM] [--password-stdin]"),
    runBudget,
});

} // namespace
