#include "cli/cli_command.h"

#include "data/data_module.h"
#include "shell/utils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {
QList<CliCommand> &registry()
{
    static QList<CliCommand> commands;
    return commands;
}
} // namespace

CliCommandRegistrar::CliCommandRegistrar(CliCommand command)
{
    registry().append(std::move(command));
}

const QList<CliCommand> &CliCommands()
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
    try {
        dm.DBConnectionOpen(createIfMissing ? TSqlConnection::OpenMode::CreateIfMissing
                                            : TSqlConnection::OpenMode::OpenExisting);
        const QStringList statements = dm.CheckDatabase();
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

void printJson(QTextStream &out, const QJsonValue &value)
{
    QJsonDocument doc;
    if (value.isArray())
        doc = QJsonDocument(value.toArray());
    else
        doc = QJsonDocument(value.toObject());
    out << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    out.flush();
}

QString amountText(double amount)
{
    const double rounded = std::round(amount * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

} // namespace Cli

int main(int argc, char *argv[])
{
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
        for (const CliCommand &c : CliCommands())
            stream << "  penricot-cli " << c.usage << '\n';
        stream.flush();
    };
    if (!args.isEmpty() && (args.first() == QStringLiteral("--help") ||
                            args.first() == QStringLiteral("-h"))) {
        usage(out);
        return 0;
    }
    if (!args.isEmpty() && (args.first() == QStringLiteral("--version") ||
                            args.first() == QStringLiteral("-v"))) {
        out << "penricot-cli " << GetProductVersion() << '\n';
        out.flush();
        return 0;
    }
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : CliCommands()) {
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
