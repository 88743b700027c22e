#pragma once

#include "shell/money.h"
#include <QDate>
#include <QJsonValue>
#include <QStringList>
#include <QTextStream>

#include <functional>

class Tdm;

// One subcommand of penricot-cli. Each command lives in its own file and registers itself with
// a static TCliCommandRegistrar; the files are compiled straight into the executable.
struct TCliCommand
{
    QString name;
    QString usage; // one line: "check FILE [--password-stdin]"
    // args are the words after the command name. Returns the process exit code:
    // 0 success, 1 the work failed, 2 bad usage.
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

class TCliCommandRegistrar
{
public:
    explicit TCliCommandRegistrar(TCliCommand command);
};

const QList<TCliCommand> &CliCommands();

// Helpers shared by the commands.
namespace Cli {
// Removes "--name VALUE" from args; returns VALUE, or a null string when absent. Sets ok=false
// when the option is present without a value.
QString takeOption(QStringList &args, const QString &name, bool &ok);
// Removes "--name" from args; true when it was there.
bool takeFlag(QStringList &args, const QString &name);
// Reads one line from standard input (a password; never taken from the command line).
QString readPasswordFromStdin();
// Opens an existing budget file (or creates one) for a command and brings its layout up to date;
// the password comes from standard input when asked for. `executed` receives the statements the
// upgrade ran. False (with the reason on `err`) when it cannot be opened.
bool openBudgetFile(Tdm &dm, const QString &fileName, bool passwordFromStdin, QTextStream &err,
                    bool createIfMissing = false, QStringList *executed = nullptr);
// Option values. Each reads the text given to `option`; false with `why` naming the option,
// the value and why it was refused ("--amount: '12.345678' has more than 4 decimals").
// A day YYYY-MM-DD from 1900-01-01 to 9999-11-30.
bool readDay(const QString &option, const QString &text, QDate &day, QString &why);
// A month YYYY-MM; `firstDay` is its first day.
bool readMonth(const QString &option, const QString &text, QDate &firstDay, QString &why);
// A plain amount ("12", "+12.5", "0.0001"), never below zero: the type says which way the
// money goes.
bool readAmount(const QString &option, const QString &text, TMoney &amount, QString &why);
// Prints "penricot-cli: WHY" (when given) and the usage text; returns the exit code of bad
// usage (2).
int usageError(QTextStream &err, const QString &usage, const QString &why = QString());
// Prints a JSON value, indented, with a final newline.
void printJson(QTextStream &out, const QJsonValue &value);
// An amount exactly as stored: "." as the decimal separator, at least two decimals and up to
// four ("12.50", "0.1234"). Every command prints amounts this way.
QString amountText(qint64 money);
QString amountText(TMoney amount);
// A total kept as an amount.
QString amountText(double amount);
} // namespace Cli
