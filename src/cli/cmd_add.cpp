// penricot-cli add FILE --date YYYY-MM-DD --type expense|income|refund --amount N.NN
// [--category NAME] [--notes TEXT] [--password-stdin]: adds one transaction and prints it as
// JSON.

#include "app/transaction_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "ledger/view_filter.h"
#include "shell/date_utils.h"
#include "shell/money.h"

#include <QDate>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Printed in full on every usage error of this command. It ends with a newline, so usageError adds
// none.
const char Usage[] =
    "usage: penricot-cli add FILE --date YYYY-MM-DD --type expense|income|refund --amount N.NN "
    "[--category NAME] [--notes TEXT] [--password-stdin]\n"
    "  --amount: at most 999999999.9999, with up to four decimals\n"
    "  --date: a day from 1900-01-01 to 9999-11-30\n"
    "  --notes: at most 200 characters\n";

// The notes column's width, as the window limits what is typed.
constexpr int NotesSize = 200;

// Accepts the names in any letter case or the digits 1 to 3. Example: "Income" gives ttIncome.
// Anything else gives 0, which runAdd refuses.
int typeOf(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("expense") || t == QLatin1String("1"))
        return ttExpense;
    if (t == QLatin1String("income") || t == QLatin1String("2"))
        return ttIncome;
    if (t == QLatin1String("refund") || t == QLatin1String("3"))
        return ttRefund;
    return 0;
}

int runAdd(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    // One flag is shared by every takeOption call, so any option given without a value makes the
    // whole call a usage error.
    bool ok = true;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    const QString dateText = Cli::takeOption(args, QStringLiteral("--date"), ok);
    const QString typeText = Cli::takeOption(args, QStringLiteral("--type"), ok);
    const QString amountText = Cli::takeOption(args, QStringLiteral("--amount"), ok);
    const QString categoryName = Cli::takeOption(args, QStringLiteral("--category"), ok);
    const QString notes = Cli::takeOption(args, QStringLiteral("--notes"), ok);
    QDate date;
    const int type = typeOf(typeText);
    TMoney amount;
    QString why;
    // After the options are taken, exactly one word, the file, must remain. Example: "f --date
    // 2024-01-01 --date 2024-01-02" leaves three words and is refused.
    if (!ok || args.size() != 1 || args.first().startsWith(QLatin1String("--")) ||
        dateText.isNull() || typeText.isNull() || amountText.isNull())
        return Cli::usageError(err, QString::fromLatin1(Usage));
    // Values are checked in the order date, type, amount, notes, and only the first failure is
    // reported.
    if (!Cli::readDay(QStringLiteral("--date"), dateText, date, why))
        return Cli::usageError(err, QString::fromLatin1(Usage), why);
    if (type == 0)
        return Cli::usageError(
            err, QString::fromLatin1(Usage),
            QStringLiteral("--type: '%1' is not expense, income or refund").arg(typeText));
    if (!Cli::readAmount(QStringLiteral("--amount"), amountText, amount, why))
        return Cli::usageError(err, QString::fromLatin1(Usage), why);
    // QString::size counts UTF-16 units, so a character outside the basic plane uses two of the
    // 200.
    if (notes.size() > NotesSize) {
        err << "penricot-cli: --notes is longer than " << NotesSize << " characters\n";
        err.flush();
        return 2;
    }

    Tdm dm;
    // Exit code 1, not 2: the usage was right but the file could not be opened.
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    // Engine errors go to the command dispatcher, which prints them and exits with 1.
    TCategoryStore &categories = dm.Categories();
    categories.LoadCategories();
    int catid = 0;
    if (!categoryName.isNull()) {
        // The list of the type: refunds go to expense categories. Names compare as the
        // category editor compares them (trimmed, ASCII letters without case).
        const QString wanted = ViewFilter::UpperAscii(ViewFilter::TrimSpaces(categoryName));
        // Entries with FId zero or below are never matched. When several names match, the last one
        // in the list wins.
        for (const TCategory *c : *categories.GetCategoryList(type))
            if (c->FId > 0 && ViewFilter::UpperAscii(ViewFilter::TrimSpaces(c->FName)) == wanted)
                catid = c->FId;
        if (catid == 0) {
            // Refunds use expense categories, so a missing refund category is reported as an
            // expense one.
            err << "penricot-cli: no " << (type == ttIncome ? "income" : "expense")
                << " category named \"" << categoryName << "\"\n";
            err.flush();
            return 1;
        }
    }
    TTransaction t;
    t.FDate = DateToDouble(date);
    t.FTransactionType = type;
    (type == ttExpense ? t.FAmountOut : t.FAmountIn) = amount;
    t.FCategory = catid;
    t.FNotes = notes;
    // value(0) gives 0 if the result has no ids. A refusal from AddTransaction leaves by
    // exception, not through this value.
    const int tid = Commands::AddTransaction(dm, t).Ids.value(0);
    Cli::printJson(out, QJsonObject{
                            {QStringLiteral("tid"), tid},
                            {QStringLiteral("date"), DateToIso(t.FDate)},
                            {QStringLiteral("typeid"), type},
                            {QStringLiteral("amount"), Cli::amountText(amount)},
                            {QStringLiteral("catid"), catid},
                            {QStringLiteral("category"), categories.GetCategoryNameById(0, catid)},
                            {QStringLiteral("notes"), t.FNotes},
                        });
    return 0;
}

// The registrar in the anonymous namespace adds the command at program start. Its one-line usage
// is what main lists under --help.
const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("add"),
    QStringLiteral("add FILE --date YYYY-MM-DD --type expense|income|refund --amount N.NN "
                   "[--category NAME] [--notes TEXT] [--password-stdin]"),
    runAdd,
});

} // namespace
