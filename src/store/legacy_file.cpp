/*
 * Converts a budget file in the old encrypted format into a sealed file by running the external
 * sqlcipher program as a child process. IsCandidate screens files by size and by the absence of
 * both known headers. Convert first checks the password and the program, then copies the file into
 * a private working folder and has the child export a plain copy. It opens that plain copy to
 * write a sealed copy under the same password, and finally swaps the sealed copy into place,
 * keeping the original under a free name, which it returns.
 */
#include "store/legacy_file.h"

#include "shell/file_ops.h"
#include "shell/safe_file.h"
#include "store/sealed_vfs.h"
#include "store/sql_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sodium.h>

#include <unistd.h>

namespace LegacyFile {

namespace {

// Ten minutes; a child still running after this is killed and the conversion fails.
constexpr int ConvertTimeoutMs = 10 * 60 * 1000;

// Makes an SQL string literal by doubling each single quote and wrapping the text in quotes, so
// it's becomes 'it''s'; it is used for the password and the export path inside the script.
QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A name beside the file that is not taken yet.
QString keptName(const QString &fileName)
{
    // Tries budget.db.sqlcipher, then budget.db.sqlcipher.2, .3 and so on; a dangling symbolic
    // link counts as taken, because exists() follows links and would report that name as free.
    QString name = fileName + QStringLiteral(".sqlcipher");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = fileName + QStringLiteral(".sqlcipher.%1").arg(n);
    return name;
}

} // namespace

bool IsCandidate(const QString &fileName)
{
    // The file must be at least 1024 bytes and a multiple of 512, so 1536 passes while 512 or 1500
    // fail; the two header checks rule out files that open without any conversion.
    const QFileInfo info(fileName);
    return info.isFile() && info.size() >= 1024 && info.size() % 512 == 0 &&
           !TSqlConnection::HasPlainHeader(fileName) && !SealedVfs::HasHeader(fileName);
}

QString ConverterProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

QString Convert(const QString &fileName, const QString &password)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // An empty password fails at once, before any copy is made or any child is started.
    if (password.isEmpty())
        throw TDatabaseError(
            QStringLiteral("The password for the budget file \"%1\" is wrong or missing.")
                .arg(shown),
            TDatabaseError::Kind::PasswordFailed);
    const QString program = ConverterProgram();
    if (program.isEmpty())
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" was protected by an earlier version of the "
                           "program and must be converted once. Install the program "
                           "\"sqlcipher\" (Debian package sqlcipher) and open the file again.")
                .arg(shown),
            TDatabaseError::Kind::NotABudgetFile);
    const QFileInfo info(fileName);
    // Work in a private folder beside the file: the old program reads a copy (so it cannot
    // write to the original) and its plain export never leaves that folder.
    QTemporaryDir work(info.absolutePath() + QStringLiteral("/.penricot-convert-XXXXXX"));
    // The working folder and everything in it are removed when work goes out of scope, which
    // includes every throw below.
    if (!work.isValid())
        throw TDatabaseError(QStringLiteral("The budget file \"%1\" cannot be converted: %2")
                                 .arg(shown, work.errorString()));
    const QString copy = work.filePath(QStringLiteral("old.db"));
    const QString plain = work.filePath(QStringLiteral("plain.db"));
    const QString sealed = work.filePath(QStringLiteral("sealed.db"));
    QString error;
    if (!FileOps::CopyFileComplete(fileName, copy, false, &error))
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be converted: %2").arg(shown, error));
    // A journal left beside the original goes along with the copy under the matching name, so the
    // child reads the same state as the original.
    const QString journal = fileName + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        FileOps::CopyFileComplete(journal, copy + QStringLiteral("-journal"), false, &error);

    QProcess child;
    child.setProgram(program);
    // No start-up file of the user's; stop at the first error.
    child.setArguments({QStringLiteral("-batch"), QStringLiteral("-bail"), QStringLiteral("-init"),
                        QStringLiteral("/dev/null"), copy});
    child.start();
    QByteArray script = (QStringLiteral("PRAGMA key = %1;\n").arg(sqlText(password)) +
                         QStringLiteral("SELECT count(*) FROM sqlite_master;\n"
                                        "ATTACH DATABASE %1 AS plain KEY '';\n"
                                        "SELECT sqlcipher_export('plain');\n"
                                        "DETACH DATABASE plain;\n"
                                        "PRAGMA application_id;\n")
                             .arg(sqlText(plain)))
                            .toUtf8();
    // The key reaches the child through standard input rather than its argument list; the buffer
    // holding it is zeroed right after the write, and closing the channel ends the script.
    child.write(script);
    sodium_memzero(script.data(), size_t(script.size()));
    child.closeWriteChannel();
    const bool finished = child.waitForFinished(ConvertTimeoutMs);
    if (!finished)
        child.kill();
    // Both streams are read even after a kill; the error text decides between a password failure
    // and any other failure.
    const QByteArray said = child.readAllStandardError();
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !QFileInfo(plain).isFile()) {
        // The child reports a wrong key as an unreadable or encrypted database; every other
        // failure is passed on with the child's own message.
        if (said.contains("not a database") || said.contains("encrypted"))
            throw TDatabaseError(
                QStringLiteral("The password for the budget file \"%1\" is wrong or missing.")
                    .arg(shown),
                TDatabaseError::Kind::PasswordFailed);
        throw TDatabaseError(QStringLiteral("The budget file \"%1\" could not be converted by "
                                            "sqlcipher: %2")
                                 .arg(shown, QString::fromLocal8Bit(said.trimmed())),
                             TDatabaseError::Kind::NotABudgetFile);
    }

    // The export is read like any file from outside, and written anew sealed.
    {
        TSqlConnection connection;
        // The export was attached with an empty key, so it opens with an empty password.
        connection.Open(plain, QString());
        bool ok = false;
        // The last output line is the old file's application id. If it parses and is not zero, it
        // is set on the export before the sealed copy is written, so the new file carries it. With
        // no output, the split yields one empty line, which does not parse.
        const qint64 id = lines.isEmpty() ? 0 : lines.last().trimmed().toLongLong(&ok);
        if (ok && id != 0)
            connection.Execute(QStringLiteral("PRAGMA application_id = ") + QString::number(id));
        connection.ExportTo(sealed, password);
    }
    // The plain export is deleted as soon as the sealed copy exists.
    QFile::remove(plain);
    if (!SafeFile::SyncFile(sealed, &error))
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be converted: %2").arg(shown, error));
    // The original stays under a name of its own (a second name first, so the path always
    // holds a whole file), its journal with it; then one rename puts the new file in place.
    const QString kept = keptName(fileName);
    // A hard link gives the original a second name without copying, and a full copy is made where
    // linking fails. Either way, fileName still holds the original until the final move.
    if (::link(QFile::encodeName(fileName).constData(), QFile::encodeName(kept).constData()) != 0 &&
        !FileOps::CopyFileComplete(fileName, kept, false, &error))
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be converted: %2").arg(shown, error));
    if (QFileInfo::exists(journal) &&
        !FileOps::MoveFile(journal, kept + QStringLiteral("-journal"), false, &error))
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be converted: %2").arg(shown, error));
    // One overwriting move replaces the original. Before this point, every failure leaves fileName
    // untouched, and the kept name already holds its contents.
    if (!FileOps::MoveFile(sealed, fileName, true, &error))
        throw TDatabaseError(
            QStringLiteral("The budget file \"%1\" cannot be converted: %2").arg(shown, error));
    // Syncs the folder so that the rename and the new names reach the disk.
    SafeFile::SyncFolderOf(fileName);
    return kept;
}

} // namespace LegacyFile
