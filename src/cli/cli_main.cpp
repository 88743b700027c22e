/*
 * Provides penricot-cli's entry point and the helpers its commands share. Each command file's
 * static TCliCommandRegistrar appends a TCliCommand to one function-local list. main handles help
 * and version, dispatches the first word to the command of that name and turns an escaped
 * std::exception into exit code 1. The helpers consume options from the argument list, check days,
 * months and amounts into messages that name the option, and open budget files with restore
 * recovery and damage checks. printJson replaces lone UTF-16 surrogates before printing.
 */
#include "cli/cli_command.h"

#include "data/data_module.h"
#include "shell/date_utils.h"
#include "shell/money_text.h"
#include "shell/utils.h"
#include "store/db_schema.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {
QList<TCliCommand> &registry()
{
    // A function-local static is built on first use, so registrars in other files can append
    // during static initialisation whatever order those files initialise in.
    static QList<TCliCommand> commands;
    return commands;
}
} // namespace

TCliCommandRegistrar::TCliCommandRegistrar(TCliCommand command)
{
    registry().append(std::move(command));
}

const QList<TCliCommand> &CliCommands()
{
    return registry();
}

namespace Cli {

QString takeOption(QStringList &args, const QString &name, bool &ok)
{
    // Only the first occurrence is taken. A repeated option stays in args, which a command that
    // expects one leftover word then refuses.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    // An option given as the last word is removed and yields a null string. ok is only ever set
    // false here, so one missing value across several calls sticks.
    if (at + 1 >= args.size()) {
        ok = false;
        args.removeAt(at);
        return QString();
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    // A present option never returns null, so callers can tell "given but empty" from "absent"
    // with isNull.
    return value.isNull() ? QStringLiteral("") : value;
}

bool takeFlag(QStringList &args, const QString &name)
{
    // Every occurrence is removed, so repeating the flag is harmless.
    return args.removeAll(name) > 0;
}

QString readPasswordFromStdin()
{
    std::string line;
    std::getline(std::cin, line);
    // Drops a trailing carriage return so a password piped with a CRLF line ending is read without
    // it.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool openBudgetFile(Tdm &dm, const QString &fileName, bool passwordFromStdin, QTextStream &err,
                    bool createIfMissing, QStringList *executed)
{
    const QString password = passwordFromStdin ? readPasswordFromStdin() : QString();
    dm.SetConnectionParameters(fileName, password);
    // Recovery runs before any connection opens, so the command works on the file that was put
    // back.
    if (TBackupStore::RecoverInterruptedRestore(fileName)) {
        err << "penricot-cli: a restore of " << fileName
            << " was interrupted; the budget file it was replacing has been put back\n";
        err.flush();
    }
    try {
        // A new file appears complete or not at all.
        QStringList created;
        // Creation is skipped when anything is at the path, including a dangling symbolic link,
        // which QFileInfo::exists reports as missing.
        if (createIfMissing && !QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
            created = CreateBudgetFile(fileName, dm.Schema, password);
        dm.DBConnectionOpen();
        if (!dm.ConvertedOriginal().isEmpty())
            err << "penricot-cli: " << fileName << " was converted to the current format; the "
                << "original is kept as " << dm.ConvertedOriginal() << '\n';
        // A damaged file gives no figures that look right: the command stops here.
        if (!dm.CheckFailure().isEmpty())
            throw TDatabaseError(dm.CheckFailure(), TDatabaseError::Kind::Damaged);
        if (dm.Connection().IsReadOnly()) {
            err << "penricot-cli: " << fileName
                << " is read-only: it is opened for reading; changes cannot be saved\n";
            err.flush();
        }
        // The creation statements come first, so `executed` lists everything in the order it ran.
        const QStringList statements = created + dm.CheckDatabase();
        if (executed)
            *executed = statements;
    } catch (const TDatabaseError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        // The hint appears only when no password was read, since with one the user already used
        // the option.
        if (dm.IsPasswordFailed() && !passwordFromStdin)
            err << "penricot-cli: the file is protected by a password; give it with "
                   "--password-stdin\n";
        err.flush();
        return false;
    }
    return true;
}

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

bool readDay(const QString &option, const QString &text, QDate &day, QString &why)
{
    // Three checks in turn: the regex checks only the shape, QDate rejects days such as
    // 2023-02-30, and UsableDateFromIso enforces the range. Example: "2023-2-3" fails at the
    // shape.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QString stated = option + QStringLiteral(": ") + quoted(text);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        why = stated + QStringLiteral(" is not a date written YYYY-MM-DD");
        return false;
    }
    if (!QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid()) {
        why = stated + QStringLiteral(" is no day of the calendar");
        return false;
    }
    if (!UsableDateFromIso(text, day)) {
        why = stated + QStringLiteral(" lies outside %1 to %2")
                           .arg(MinUsableDate().toString(Qt::ISODate),
                                MaxUsableDate().toString(Qt::ISODate));
        return false;
    }
    return true;
}

bool readMonth(const QString &option, const QString &text, QDate &firstDay, QString &why)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}$)"));
    if (!form.match(text).hasMatch()) {
        why = option + QStringLiteral(": ") + quoted(text) +
              QStringLiteral(" is not a month written YYYY-MM");
        return false;
    }
    // Reuses readDay on the month's first day, then rewrites its message in month terms. If that
    // first day is a calendar day, the failure was the range: "1899-12" and "9999-12" lie outside,
    // while "2024-13" is no month.
    if (!readDay(option, text + QStringLiteral("-01"), firstDay, why)) {
        why = option + QStringLiteral(": ") + quoted(text) +
              (QDate(text.left(4).toInt(), text.mid(5).toInt(), 1).isValid()
                   ? QStringLiteral(" lies outside 1900-01 to 9999-11")
                   : QStringLiteral(" is no month of the calendar"));
        return false;
    }
    return true;
}

bool readAmount(const QString &option, const QString &text, TMoney &amount, QString &why)
{
    const QString stated = option + QStringLiteral(": ") + quoted(text);
    TMoney read;
    // Each read outcome gets its own message. Only Ok falls through to the sign check.
    switch (MoneyGrammar::Read(text, MoneyGrammar::TForm::Plain, read)) {
    case MoneyGrammar::TRead::Ok:
        break;
    case MoneyGrammar::TRead::Empty:
        why = option + QStringLiteral(": no amount given");
        return false;
    case MoneyGrammar::TRead::Unreadable:
        why = stated + QStringLiteral(" is not a plain amount such as 12.50 (a \".\" as the "
                                      "point, no group separators)");
        return false;
    case MoneyGrammar::TRead::TooManyDecimals:
        why = stated + QStringLiteral(" has more than %1 decimals").arg(TMoney::Decimals);
        return false;
    case MoneyGrammar::TRead::TooLarge:
        why = stated + QStringLiteral(" is larger than 999999999.9999");
        return false;
    }
    // A negative value can parse in the plain form, so the sign is refused separately here.
    if (read.IsNegative()) {
        why = stated + QStringLiteral(" is below zero; --type says which way the money goes");
        return false;
    }
    amount = read;
    return true;
}

int usageError(QTextStream &err, const QString &usage, const QString &why)
{
    if (!why.isEmpty())
        err << "penricot-cli: " << why << '\n';
    err << usage;
    // Adds a final newline only when the usage text lacks one.
    if (!usage.endsWith(QLatin1Char('\n')))
        err << '\n';
    err.flush();
    return 2;
}

namespace {

// A UTF-16 unit of a pair that lost its other half (a statement in UTF-16, a cut text) is no
// character: JSON readers refuse it. It is printed as U+FFFD.
QString validText(const QString &text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

QJsonValue validJson(const QJsonValue &value)
{
    if (value.isString())
        return validText(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(validJson(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(validText(it.key()), validJson(it.value()));
        return object;
    }
    return value;
}

} // namespace

void printJson(QTextStream &out, const QJsonValue &value)
{
    QJsonDocument doc;
    const QJsonValue valid = validJson(value);
    // A QJsonDocument holds only an array or an object, so anything that is not an array is
    // printed as its toObject().
    if (valid.isArray())
        doc = QJsonDocument(valid.toArray());
    else
        doc = QJsonDocument(valid.toObject());
    // toJson returns UTF-8 bytes, which are decoded back to text for the stream.
    out << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    out.flush();
}

QString amountText(qint64 money)
{
    return MoneyText(money);
}

QString amountText(TMoney amount)
{
    return MoneyText(amount.Units());
}

// Totals kept as double are first turned into money units so they print like stored amounts.
QString amountText(double amount)
{
    return MoneyText(MoneyFromDouble(amount));
}

} // namespace Cli

int main(int argc, char *argv[])
{
    // Past a file size limit a write then fails with an error we report, instead of the
    // signal ending the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // The report command lays text out with fonts, which need the GUI application; it shows no
    // window, so it runs offscreen unless a platform is named.
    const bool needsFonts = argc > 1 && qstrcmp(argv[1], "report") == 0;
    // A platform set in the environment is kept. Offscreen is only a default.
    if (needsFonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before its arguments are read. QGuiApplication is built
    // only for report, which needs fonts.
    const std::unique_ptr<QCoreApplication> app =
        needsFonts ? std::make_unique<QGuiApplication>(argc, argv)
                   : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("penricot"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Drops the program name, so args starts with the command word.
    QStringList args = QCoreApplication::arguments().mid(1);
    auto usage = [](QTextStream &stream) {
        stream << "usage: penricot-cli COMMAND ...\n";
        for (const TCliCommand &c : CliCommands())
            stream << "  penricot-cli " << c.usage << '\n';
        stream << "Amounts are at most 999999999.9999 (four decimals); dates run from 1900-01-01 "
                  "to 9999-11-30.\n";
        stream.flush();
    };
    // Help and version are recognised only as the first word. Elsewhere they reach the command as
    // ordinary arguments.
    if (!args.isEmpty() &&
        (args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h"))) {
        usage(out);
        return 0;
    }
    if (!args.isEmpty() &&
        (args.first() == QStringLiteral("--version") || args.first() == QStringLiteral("-v"))) {
        out << "penricot-cli " << GetProductVersion() << '\n';
        out.flush();
        return 0;
    }
    // No command word is bad usage, so the usage text goes to stderr with exit code 2.
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    // The first registered command with the name wins. The command's own return value is the
    // process exit code.
    for (const TCliCommand &c : CliCommands()) {
        if (c.name == name) {
            try {
                return c.run(args, out, err);
            } catch (const std::exception &e) {
                err << "penricot-cli: " << QString::fromUtf8(e.what()) << '\n';
                return 1;
            }
        }
    }
    // An unknown word also shows the full command list.
    err << "penricot-cli: unknown command " << name << '\n';
    usage(err);
    return 2;
}
