#include "ui/main.h"
#include "data/data_module.h"
#include "shell/single_instance.h"
#include "shell/utils.h"
#include "ui/gui_prompts.h"
#include "update/program_install.h"
#include "update/self_updater.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Tells the copy step of an update that a file is an installed Penricot program
// (IsInstalledPenricotProgram); kept whole only here.
[[gnu::used]] const char ProgramMark[] = "penricot-program-file:7d3f1c9e52a84b06";

bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// Answers --help and --version without a window, so they work without a display.
int answerHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("penricot"));
    QCoreApplication::setApplicationVersion(GetProductVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        GetProductName() + QStringLiteral(": keep a household budget. Opens the default budget "
                                          "file; see penricot-cli for scripting."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
    return 0;
}

// The copy step of an update, run through pkexec: replace the program file and end. A process
// elevated for this never opens a window; the user's own program starts the new one.
bool isElevatedCopyStep(int argc, char *argv[])
{
    return argc == 3 && std::strcmp(argv[1], "setup") == 0 && RunsElevated() &&
           std::getenv("PKEXEC_UID") != nullptr;
}

} // namespace

#include <csignal>

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv))
        return answerHelpOrVersion(argc, argv);
    if (isElevatedCopyStep(argc, argv)) {
        QCoreApplication app(argc, argv);
        return TSelfUpdater::CopyMe(QCoreApplication::applicationFilePath(),
                                    QString::fromLocal8Bit(argv[2]), 0)
                   ? 0
                   : 1;
    }

    // Past a file size limit a write fails with an error that is shown, instead of the signal
    // ending the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(GetProductVersion());
    const QStringList arguments = QApplication::arguments();

    // A downloaded update replaces the installed program: "setup <installed path>". Anything but
    // an installed Penricot program is refused and left alone; the program then starts as usual.
    if (arguments.size() == 3 && arguments.at(1) == QStringLiteral("setup")) {
        QString error;
        if (TSelfUpdater::CopyMe(QApplication::applicationFilePath(), arguments.at(2), 1000,
                                 &error) &&
            TSelfUpdater::StartMe(arguments.at(2)))
            return 0;
        if (!error.isEmpty())
            std::fprintf(stderr, "penricot: setup: %s\n", qPrintable(error));
    }

    QApplication::setApplicationName(QStringLiteral("penricot"));
    QApplication::setApplicationDisplayName(GetProductName());
    // The desktop entry and icon installed with the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.penricot.Penricot"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("penricot")));

    TSingleInstanceGuard guard;
    if (!guard.TryBecomePrimary(arguments))
        return 0;

    TGuiPrompts prompts;
    SetPrompts(&prompts);

    int rc = 0;
    {
        Tdm dm;
        // A file named on the command line (a double-clicked budget) is opened also on the
        // first start.
        dm.DataModuleCreate(QString(), TSingleInstanceGuard::BudgetFileArgument(arguments));
        {
            TfmMain window(&dm);
            QObject::connect(
                &guard, &TSingleInstanceGuard::SecondInstanceStarted, &window, [&window] {
                    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) |
                                          Qt::WindowActive);
                    window.show();
                    window.raise();
                    window.activateWindow();
                });
            window.show();
            rc = app.exec();
        }
        dm.DataModuleDestroy();
    }
    SetPrompts(nullptr);
    // An update put a new program in place: start it now that this one has let go of the
    // single-instance guard and its files.
    guard.Release();
    TSelfUpdater::StartPendingRestart();
    return rc;
}
