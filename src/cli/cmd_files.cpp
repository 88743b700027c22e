// penricot-cli files: the known budget files and the default one, as JSON.

#include "cli/cli_command.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "store/budget_file_list.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Lists the budget files known to the program's settings; it takes no arguments and opens no
// budget file. Each entry gives its alias, path, whether that path exists at the moment of
// listing, and whether it is the default; the settings file path and the default file name follow,
// the default as null when empty.
int runFiles(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty()) {
        err << "usage: penricot-cli files\n";
        err.flush();
        return 2;
    }
    TSettingsStore settings(GetSettingsFileName());
    TBudgetFileList files(&settings);
    // The list is loaded from the settings before it is read below.
    files.LoadBudgetFiles();
    QJsonArray list;
    for (const auto &entry : files.GetBudgetFileList())
        list.append(
            QJsonObject{{QStringLiteral("alias"), entry->FAlias},
                        {QStringLiteral("file"), entry->FFileName},
                        {QStringLiteral("exists"), QFileInfo::exists(entry->FFileName)},
                        {QStringLiteral("default"), files.IsBudgetFileDefault(entry.get())}});
    const QString defaultFile = files.GetDefaultBudgetFileName();
    Cli::printJson(out, QJsonObject{
                            {QStringLiteral("settings"), settings.fileName()},
                            {QStringLiteral("default"),
                             defaultFile.isEmpty() ? QJsonValue() : QJsonValue(defaultFile)},
                            {QStringLiteral("files"), list},
                        });
    return 0;
}

const TCliCommandRegistrar registrar(TCliCommand{
    QStringLiteral("files"),
    QStringLiteral("files"),
    runFiles,
});

} // namespace
