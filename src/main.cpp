#include "ui/main.h"
#include "shell/utils.h"
#include "ui/gui_prompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("penricot"));
    QApplication::setApplicationDisplayName(GetProductName());

    GuiPrompts prompts;
    SetPrompts(&prompts);

    TfmMain window;
    window.show();
    const int rc = app.exec();
    SetPrompts(nullptr);
    return rc;
}
