// penricot-cli history FILE [--limit N] [--password-stdin]: the file's history of changes,
// newest first, as JSON. penricot-cli undo FILE [--steps N] and redo FILE [--steps N]: undo the
// newest changes or make the undone ones again, all steps or none, and print what was done.

#include "app/history_commands.h"
#include "cli/cli_command.h"
#include "data/data_module.h"
#include "shell/settings_store.h"
#include "shell/utils.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Serves history, undo and redo. history takes an optional --limit, opens the file and prints the
// entries from Commands::History through entryJson; undo and redo share runStep, which differs
// between them only in usage text, the command it calls and the output key. readCount parses both
// --limit and --steps. Only undo and redo build the data module with the program's settings store.
const char HistoryUsage[] = "usage: penricot-cli history FILE [--limit N] [--password-stdin]\n";
const char UndoUsage[] = "usage: penricot-cli undo FILE [--steps N] [--password-stdin]\n";
const char RedoUsage[] = "usage: penricot-cli redo FILE [--steps N] [--password-stdin]\n";

QJsonObject entryJson(const ChangeHistory::TEntry &e)
{
    // undoable is true only for entries of the Change kind; rows is the entry's Count.
    return QJsonObject{
        {QStringLiteral("id"), e.Id},
        {QStringLiteral("time"), e.Time},
        {QStringLiteral("description"), e.Description},
        {QStringLiteral("rows"), e.Count},
        {QStringLiteral("undoable"), e.Kind == ChangeHistory::TKind::Change},
        {QStringLiteral("undone"), e.Undone},
    };
}

// Reads "--name N" (a whole number from 1); `number` keeps its default when absent.
bool readCount(QStringList &args, const QString &name, int &number, QString &why)
{
    // A failure from takeOption is reported as the option needing a number. A given value must
    // convert with toInt and be at least 1: --steps 3 gives 3, while 0, -2 or x are refused with
    // the option and text named.
    bool ok = true;
    const QString text = Cli::takeOption(args, name, ok);
    if (!ok) {
        why = QStringLiteral("%1 needs a number").arg(name);
        return false;
    }
    if (text.isNull())
        return true;
    number = text.toInt(&ok);
    if (!ok || number < 1) {
        why = QStringLiteral("%1: '%2' is not a whole number from 1").arg(name, text);
        return false;
    }
    return true;
}

int runHistory(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    // Stays 0 when --limit is absent and is passed to History as it is.
    int limit = 0;
    QString why;
    if (!readCount(args, QStringLiteral("--limit"), limit, why))
        return Cli::usageError(err, QString::fromLatin1(HistoryUsage), why);
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Cli::usageError(err, QString::fromLatin1(HistoryUsage));
    Tdm dm;
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    QJsonArray entries;
    for (const ChangeHistory::TEntry &e : Commands::History(dm, limit))
        entries.append(entryJson(e));
    Cli::printJson(out, entries);
    return 0;
}

// Usage errors are reported before the file is opened; a TCommandError from Undo or Redo is
// written to err with exit 1, and nothing goes to out.
int runStep(const QStringList &arguments, QTextStream &out, QTextStream &err, bool undo)
{
    const QString usage = QString::fromLatin1(undo ? UndoUsage : RedoUsage);
    QStringList args = arguments;
    const bool passwordFromStdin = Cli::takeFlag(args, QStringLiteral("--password-stdin"));
    // One step by default, so a bare undo or redo acts on a single change.
    int steps = 1;
    QString why;
    if (!readCount(args, QStringLiteral("--steps"), steps, why))
        return Cli::usageError(err, usage, why);
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Cli::usageError(err, usage);
    // The kept number of changes is the program's setting.
    Tdm dm(std::make_unique<TSettingsStore>(GetSettingsFileName()));
    if (!Cli::openBudgetFile(dm, args.first(), passwordFromStdin, err))
        return 1;
    std::vector<ChangeHistory::TEntry> done;
    try {
        done = undo ? Commands::Undo(dm, steps) : Commands::Redo(dm, steps);
    } catch (const TCommandError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        err.flush();
        return 1;
    }
    QJsonArray entries;
    for (const ChangeHistory::TEntry &e : done)
        entries.append(entryJson(e));
    // The list sits under undone or redone, so a reader can tell which command produced it.
    Cli::printJson(
        out, QJsonObject{{undo ? QStringLiteral("undone") : QStringLiteral("redone"), entries}});
    return 0;
}

const TCliCommandRegistrar history(TCliCommand{
    QStringLiteral("history"),
    QStringLiteral("history FILE [--limit N] [--password-stdin]"),
    runHistory,
});

// The lambdas fix the undo flag, so both commands share runStep.
const TCliCommandRegistrar undoCommand(TCliCommand{
    QStringLiteral("undo"),
    QStringLiteral("undo FILE [--steps N] [--password-stdin]"),
    [](const QStringList &args, QTextStream &out, QTextStream &err) {
        return runStep(args, out, err, true);
    },
});

const TCliCommandRegistrar redoCommand(TCliCommand{
    QStringLiteral("redo"),
    QStringLiteral("redo FILE [--steps N] [--password-stdin]"),
    [](const QStringList &args, QTextStream &out, QTextStream &err) {
        return runStep(args, out, err, false);
    },
});

} // namespace
