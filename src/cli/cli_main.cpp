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

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {
QList<TCliCommand> &registry()
{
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
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size()) {
        ok = false;
        args.removeAt(at);
        return QString();
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value.isNull() ? QStringLiteral("") : value;
}

bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

QString readPasswordFromStdin()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool openBudgetFile(Tdm &dm, const QString &fileName, bool passwordFromStdin, QTextStream &err,
                    bool createIfMissing, QStringList *executed)
{
    const QString password = passwordFromStdin ? readPasswordFromStdin() : QString();
    dm.SetConnectionParameters(fileName, password);
    if (TBackupStore::RecoverInterruptedRestore(fileName)) {
        err << "penricot-cli: a restore of " << fileName
            << " was interrupted; the budget file it was replacing has been put back\n";
        err.flush();
    }
    try {
        // A new file appears complete or not at all.
        QStringList created;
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
        const QStringList statements = created + dm.CheckDatabase();
        if (executed)
            *executed = statements;
    } catch (const TDatabaseError &e) {
        err << "penricot-cli: " << e.message() << '\n';
        if (dm.IsPasswordFailed() && !passwordFromStdin)
            err << "penricot-cli: the file is protected by a password; give it with "
                   "--password-stdin\n";
        err.flush();
        return false;
    }
    return true;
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
    if (valid.isArray())
        doc = QJsonDocument(valid.toArray());
    else
        doc = QJsonDocument(valid.toObject());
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
    if (needsFonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        needsFonts ? std::make_unique<QGuiApplication>(argc, argv)
                   : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("penricot"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    auto usage = [](QTextStream &stream) {
        stream << "usage: penricot-cli COMMAND ...\n";
        for (const TCliCommand &c : CliCommands())
            stream << "  penricot-cli " << c.usage << '\n';
        stream << "Amounts are at most 999999999.9999 (four decimals); dates run from 1900-01-01 "
                  "to 9999-11-30.\n";
        stream.flush();
    };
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
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    const QString name = args.takeFirst();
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
    err << "penricot-cli: unknown command " << name << '\n';
    usage(err);
    return 2;
}
