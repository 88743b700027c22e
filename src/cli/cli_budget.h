#pragma once

#include "cli/cli_command.h"
#include "store/data_module.h"

#include <QFileInfo>
#include <QTextStream>

namespace Cli {

// Opens an existing budget file for a command, brings its layout up to date and loads its
// categories; false after printing the reason.
inline bool openBudgetFile(Tdm &dm, const QString &fileName, bool passwordFromStdin,
                           QTextStream &err)
{
    const QString password = passwordFromStdin ? readPasswordFromStdin() : QString();
    dm.SetConnectionParameters(fileName, password);
    try {
        dm.DBConnectionOpen(TSqlConnection::OpenMode::OpenExisting);
        dm.CheckDatabase();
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

} // namespace Cli
