#include "ui/main.h"
#include "data/data_module.h"
#include "shell/single_instance.h"
#include "shell/utils.h"
#include "ui/gui_prompts.h"
#include "update/self_updater.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // Past a file size limit a write fails with an error that is shown, instead of the signal
    // ending the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();

    // A downloaded update replaces the installed program: "setup <installed path>".
    if (arguments.size() == 3 && arguments.at(1) == QStringLiteral("setup") &&
        TSelfUpdater::CopyMe(QApplication::applicationFilePath(), arguments.at(2)) &&
        TSelfUpdater::StartMe(arguments.at(2)))
        return 0;

    QApplication::setApplicationName(QStringLiteral("penricot"));
    QApplication::setApplicationDisplayName(GetProductName());

    SingleInstanceGuard guard;
    if (!guard.TryBecomePrimary(arguments))
        return 0;

    GuiPrompts prompts;
    SetPrompts(&prompts);

    int rc = 0;
    {
        Tdm dm;
        dm.DataModuleCreate();
        {
            TfmMain window(&dm);
            QObject::connect(
                &guard, &SingleInstanceGuard::SecondInstanceStarted, &window, [&window] {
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
    return rc;
}
