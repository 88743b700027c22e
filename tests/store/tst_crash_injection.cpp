// The command line killed at each write system call (strace's fault injection delivers SIGKILL
// on entering the N-th write, sync, rename, link or unlink), then the file checked, its rows
// counted and the command run again: add, approve, backup, restore, the schema upgrade and the
// password change. Each system call is hit at a handful of points spread over all its calls,
// which keeps the whole run to a few minutes.

#include "app/history_commands.h"
#include "app/transaction_commands.h"
#include "budget_fixture.h"
#include "shell/file_ops.h"
#include "shell/ini_constants.h"
#include "shell/utils.h"
#include "store/db_schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <set>

namespace {

const QStringList WriteCalls{
    QStringLiteral("pwrite64"),  QStringLiteral("write"),  QStringLiteral("fsync"),
    QStringLiteral("fdatasync"), QStringLiteral("rename"), QStringLiteral("renameat2"),
    QStringLiteral("link"),      QStringLiteral("unlink"), QStringLiteral("ftruncate")};
constexpr int PointsPerCall = 10;

QString strace()
{
    return QStandardPaths::findExecutable(QStringLiteral("strace"));
}

// How often the command makes the system call when it runs through.
int countCalls(const QString &call, const QStringList &args, const QByteArray &input,
               const QString &log)
{
    const ProcessRun run =
        RunProcess(strace(),
                   QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               log, QStringLiteral("-e"), QStringLiteral("trace=") + call,
                               QStringLiteral("--"), QStringLiteral(PENRICOT_CLI)} +
                       args,
                   input);
    if (run.exitCode != 0)
        return -1;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    const QByteArray needle = ' ' + call.toUtf8() + '(';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains(needle) && !line.contains("resumed>"))
            ++count;
    return count;
}

// Runs the command killed on entering the n-th call; true when it really died.
bool runKilled(const QString &call, int n, const QStringList &args, const QByteArray &input)
{
    const ProcessRun run =
        RunProcess(strace(),
                   QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-e"),
                               QStringLiteral("trace=") + call, QStringLiteral("-e"),
                               QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(n),
                               QStringLiteral("--"), QStringLiteral(PENRICOT_CLI)} +
                       args,
                   input);
    return run.exitCode != 0;
}

std::vector<int> points(int count)
{
    std::set<int> chosen;
    for (int i = 0; i < PointsPerCall; ++i)
        chosen.insert(1 + (count - 1) * i / std::max(1, PointsPerCall - 1));
    return {chosen.begin(), chosen.end()};
}

// Opens the file as the program would (a journal left by the kill is rolled back), checks its
// integrity and gives a value read from it.
qint64 readBack(const QString &file, const QString &sql, const QString &password = QString())
{
    try {
        TSqlConnection c;
        c.Open(file, password);
        TSqlStatement check(c, QStringLiteral("PRAGMA integrity_check"));
        if (!check.step() || check.columnText(0) != QLatin1String("ok"))
            return -1;
        TSqlStatement q(c, sql);
        return q.step() ? q.columnInt64(0) : -2;
    } catch (const TDatabaseError &e) {
        qWarning("%s: %s", qPrintable(file), e.what());
        return -3;
    }
}

qint64 rows(const QString &file, const QString &password = QString())
{
    return readBack(file, QStringLiteral("SELECT count(*) FROM transactions"), password);
}

// The declared type of a column; empty when the table has no such column.
QString columnType(const QString &file, const QString &table, const QString &column)
{
    TSqlConnection c;
    c.Open(file, QString());
    TSqlStatement info(c, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.step())
        if (info.columnText(1) == column)
            return info.columnText(2);
    return QString();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestCrashInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void add_data();
    void add();
    void approve();
    void backup();
    void restore();
    void schemaUpgrade();
    void passwordChange();
    void restoreAfterACrashLeftAJournal();
    void restoreWhoseFinalMoveFailsPutsTheFileBack();
    void undoAndRedo_data();
    void undoAndRedo();

private:
    // Kills `args` at points of every write call; after each kill `afterKill` checks what is
    // on disk and the command is run again to its end, then `afterRerun` checks the result.
    // `prepare` sets the work folder up from scratch before each run.
    void killEverywhere(const std::function<void()> &prepare, const QStringList &args,
                        const std::function<QByteArray()> &input,
                        const std::function<void(const QString &where)> &afterKill,
                        const std::function<void(const QString &where)> &afterRerun);
    // Five transactions, then two recorded deletions (one row, then two), `undone` of them
    // undone.
    void makeHistory(const QString &file, int undone);
    // A budget file with the transactions, protected by the password when one is given.
    void makeBudget(const QString &file, int transactions, const QString &password = QString());

    std::unique_ptr<TestHome> home;
    QString work;      // the folder the commands work in
    QString template_; // what each run starts from
    QString file;
    int kills = 0;
};

void TestCrashInjection::initTestCase()
{
    if (strace().isEmpty())
        QSKIP("strace is not installed: the crash injection needs it (scripts/dev.sh installs it)");
    // Some containers refuse ptrace.
    const ProcessRun probe =
        RunProcess(strace(), {QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("true")});
    if (probe.exitCode != 0)
        QSKIP("strace cannot trace here (ptrace refused)");
}

void TestCrashInjection::init()
{
    home = std::make_unique<TestHome>();
    work = home->file(QStringLiteral("work"));
    template_ = home->file(QStringLiteral("template"));
    QDir().mkpath(template_);
    file = work + QStringLiteral("/home.pnrc");
    kills = 0;
}

void TestCrashInjection::cleanup()
{
    home.reset();
}

void TestCrashInjection::makeBudget(const QString &path, int transactions, const QString &password)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Tdm dm;
    dm.SetConnectionParameters(path, password);
    dm.DBConnectionOpen(TSqlConnection::OpenMode::CreateIfMissing);
    dm.CheckDatabase();
    for (int i = 0; i < transactions; ++i)
        dm.Connection().Execute(
            QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, catid, atid, "
                           "notes) VALUES (:d, 1, 0, :o, 0, 0, :n)"),
            {TParam::Date(QStringLiteral("d"), day(2024, 2, 1 + i)),
             TParam::Money(QStringLiteral("o"), 10 + i),
             TParam::Text(QStringLiteral("n"), QStringLiteral("row %1 ").arg(i).repeated(8))});
    dm.DBConnectionClose();
}

void TestCrashInjection::killEverywhere(const std::function<void()> &prepare,
                                        const QStringList &args,
                                        const std::function<QByteArray()> &input,
                                        const std::function<void(const QString &)> &afterKill,
                                        const std::function<void(const QString &)> &afterRerun)
{
    const QString log = home->file(QStringLiteral("calls.log"));
    for (const QString &call : WriteCalls) {
        prepare();
        const int count = countCalls(call, args, input(), log);
        QVERIFY2(count >= 0, qPrintable(call));
        for (const int n : count > 0 ? points(count) : std::vector<int>{}) {
            prepare();
            const QString where = QStringLiteral("%1 #%2 of %3").arg(call).arg(n).arg(count);
            if (runKilled(call, n, args, input()))
                ++kills;
            afterKill(where);
            if (QTest::currentTestFailed())
                return;
            const ProcessRun again = RunProcess(QStringLiteral(PENRICOT_CLI), args, input());
            QVERIFY2(again.exitCode == 0,
                     qPrintable(where + QLatin1Char(' ') + QString::fromUtf8(again.err)));
            afterRerun(where);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY(kills > 0);
    qInfo("%d runs killed", kills);
}

void TestCrashInjection::add_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QString();
    // Closed cleanly before: the kill must not leave that mark over changed pages.
    QTest::newRow("protected") << QStringLiteral("crash s3cret");
}

void TestCrashInjection::add()
{
    QFETCH(QString, password);
    makeBudget(template_ + QStringLiteral("/home.pnrc"), 5, password);
    QStringList args{QStringLiteral("add"),      file,
                     QStringLiteral("--date"),   QStringLiteral("2024-03-01"),
                     QStringLiteral("--type"),   QStringLiteral("expense"),
                     QStringLiteral("--amount"), QStringLiteral("1.25")};
    if (!password.isEmpty())
        args << QStringLiteral("--password-stdin");
    const QByteArray input =
        password.isEmpty() ? QByteArray() : (password + QLatin1Char('\n')).toUtf8();
    qint64 afterKill = 0;
    killEverywhere(
        [&] { copyFolder(template_, work); }, args, [&] { return input; },
        [&](const QString &where) {
            // The program itself opens what the kill left (nothing reported as altered).
            QStringList totalsArgs{QStringLiteral("totals"), file, QStringLiteral("--month"),
                                   QStringLiteral("2024-03")};
            if (!password.isEmpty())
                totalsArgs << QStringLiteral("--password-stdin");
            const ProcessRun totals = RunProcess(QStringLiteral(PENRICOT_CLI), totalsArgs, input);
            QVERIFY2(totals.exitCode == 0, qPrintable(where + QString::fromUtf8(totals.err)));
            afterKill = rows(file, password);
            QVERIFY2(afterKill == 5 || afterKill == 6, qPrintable(where));
        },
        [&](const QString &where) {
            QVERIFY2(rows(file, password) == afterKill + 1, qPrintable(where));
        });
}

void TestCrashInjection::approve()
{
    const QString budget = template_ + QStringLiteral("/home.pnrc");
    makeBudget(budget, 0);
    {
        TSqlConnection c;
        c.Open(budget, QString());
        // Monthly from 10 January: six occurrences are due on 15 June.
        c.Execute(QStringLiteral("INSERT INTO schedule (tnext, stype, inflow, outflow, catid, "
                                 "typeid, notes, hold) VALUES ('2024-01-10', 4, 0, 50000, 0, 1, "
                                 "'rent', 0)"));
    }
    const QStringList args{QStringLiteral("approve"), file, QStringLiteral("--all"),
                           QStringLiteral("--today"), QStringLiteral("2024-06-15")};
    const auto consistent = [&](const QString &where, bool complete) {
        const qint64 stored = rows(file);
        const qint64 next = readBack(
            file, QStringLiteral("SELECT CAST(substr(tnext, 6, 2) AS INTEGER) FROM schedule"));
        // Each stored occurrence moved the next date by one month, and only that.
        QVERIFY2(stored >= 0 && next == 1 + stored, qPrintable(where));
        QVERIFY2(readBack(file, QStringLiteral("SELECT count(*) - count(DISTINCT tdate) FROM "
                                               "transactions")) == 0,
                 qPrintable(where));
        if (complete)
            QVERIFY2(stored == 6, qPrintable(where));
    };
    killEverywhere([&] { copyFolder(template_, work); }, args, [] { return QByteArray(); },
                   [&](const QString &where) { consistent(where, false); },
                   [&](const QString &where) { consistent(where, true); });
}

void TestCrashInjection::backup()
{
    makeBudget(template_ + QStringLiteral("/work/home.pnrc"), 5);
    const QString backups = work + QStringLiteral("/backups");
    const QString settingsFile =
        template_ + QStringLiteral("/config/penricot/penricot.ini"); // copied to the config home
    {
        TSettingsStore settings(settingsFile);
        settings.AutoFlush = false;
        settings.WriteUtf8String(Ini::BackupLocation, backups);
        settings.WriteInteger(Ini::BackupHistories, 2);
        settings.WriteString(QStringLiteral("Keep\\This"), QStringLiteral("untouched"));
        QVERIFY(settings.Flush());
    }
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QVERIFY(!config.isEmpty());
    const auto prepare = [&] {
        copyFolder(template_ + QStringLiteral("/work"), work);
        copyFolder(template_ + QStringLiteral("/config"), config);
        // Two earlier backups, made by an earlier run.
        QDir().mkpath(backups);
        for (const char *stamp : {"20240101_100000", "20240102_100000"}) {
            const QString name =
                backups + QStringLiteral("/home_backup_%1.pnrc").arg(QLatin1String(stamp));
            QFile::copy(file, name);
        }
        TSettingsStore settings(config + QStringLiteral("/penricot/penricot.ini"));
        settings.WriteStringList(Ini::BackupHistoryList + QStringLiteral("home"),
                                 {backups + QStringLiteral("/home_backup_20240101_100000.pnrc"),
                                  backups + QStringLiteral("/home_backup_20240102_100000.pnrc")});
    };
    const auto check = [&](const QString &where, bool complete) {
        QVERIFY2(rows(file) == 5, qPrintable(where));
        TSettingsStore settings(config + QStringLiteral("/penricot/penricot.ini"));
        QVERIFY2(settings.ReadString(QStringLiteral("Keep\\This")) == QLatin1String("untouched"),
                 qPrintable(where));
        const QStringList listed =
            settings.ReadStringList(Ini::BackupHistoryList + QStringLiteral("home"));
        // Every listed copy that exists is a whole budget file.
        for (const QString &copy : listed)
            if (QFileInfo::exists(copy))
                QVERIFY2(rows(copy) == 5, qPrintable(where + QLatin1Char(' ') + copy));
        if (!complete)
            return;
        QVERIFY2(listed.size() <= 3, qPrintable(where));
        QVERIFY2(QFileInfo::exists(listed.last()), qPrintable(where));
        // No temporary settings file of a killed run is left.
        QVERIFY2(filesIn(config + QStringLiteral("/penricot"), QStringLiteral("penricot.ini.*"))
                     .isEmpty(),
                 qPrintable(where));
        // Nothing unlisted and no temporary copy is left in the folder.
        for (const QString &copy : filesIn(backups, QStringLiteral("*")))
            QVERIFY2(listed.contains(copy), qPrintable(where + QLatin1Char(' ') + copy));
    };
    killEverywhere(
        prepare, {QStringLiteral("backup"), file}, [] { return QByteArray(); },
        [&](const QString &where) { check(where, false); },
        [&](const QString &where) { check(where, true); });
}

void TestCrashInjection::restore()
{
    makeBudget(template_ + QStringLiteral("/home.pnrc"), 5);
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    makeBudget(copy, 3);
    const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const auto prepare = [&] {
        copyFolder(template_, work);
        QDir(trash).removeRecursively();
    };
    // The replaced file (five rows) is never lost: it is at the path, beside it or in the
    // trash.
    const auto oldOneKept = [&](const QString &where) {
        int found = 0;
        for (const QString &f :
             filesIn(work, QStringLiteral("*")) + filesIn(trash, QStringLiteral("*")))
            if (!f.endsWith(QLatin1String("-journal")) && !f.endsWith(QLatin1String(".part")) &&
                !f.endsWith(QLatin1String(".trashinfo")) && !f.endsWith(QLatin1String(".~nrc_")) &&
                rows(f) == 5)
                ++found;
        QVERIFY2(found >= 1, qPrintable(where));
    };
    killEverywhere(
        prepare, {QStringLiteral("restore"), copy, file}, [] { return QByteArray(); },
        [&](const QString &where) {
            // The next opening puts back a file a killed restore left aside.
            const ProcessRun open =
                RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("due"), file});
            QVERIFY2(open.exitCode == 0, qPrintable(where + QString::fromUtf8(open.err)));
            const qint64 n = rows(file);
            QVERIFY2(n == 5 || n == 3, qPrintable(where));
            oldOneKept(where);
        },
        [&](const QString &where) {
            QVERIFY2(rows(file) == 3, qPrintable(where));
            oldOneKept(where);
        });
}

void TestCrashInjection::schemaUpgrade()
{
    // A file of an older layout: categories.name is 50 characters wide and the transactions
    // have no "stamp" column yet.
    const QString budget = template_ + QStringLiteral("/home.pnrc");
    {
        TSqlConnection c;
        c.Open(budget, QString(), TSqlConnection::OpenMode::CreateIfMissing);
        const TApplicationSchema schema;
        for (const auto &table : schema.FTables) {
            QString sql = table->CreateTableStatement();
            sql.replace(QStringLiteral("name TEXT(31)"), QStringLiteral("name TEXT(50)"));
            sql.replace(QStringLiteral(",stamp DATETIME"), QString());
            c.Execute(sql);
        }
        for (int i = 0; i < 40; ++i)
            c.Execute(QStringLiteral("INSERT INTO categories (name, typeid) VALUES (:n, 1)"),
                      {TParam::Text(QStringLiteral("n"), QStringLiteral("category %1").arg(i))});
        for (int i = 0; i < 5; ++i)
            c.Execute(QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, "
                                     "catid, atid) VALUES ('2024-02-01', 1, 0, 10000, 1, 0)"));
    }
    const auto layout = [&](const QString &where, bool complete) {
        QVERIFY2(rows(file) == 5, qPrintable(where));
        QVERIFY2(readBack(file, QStringLiteral("SELECT count(*) FROM categories")) == 40,
                 qPrintable(where));
        // One transaction: both changes are made, or neither.
        const bool stamp =
            !columnType(file, QStringLiteral("transactions"), QStringLiteral("stamp")).isEmpty();
        const bool narrow = columnType(file, QStringLiteral("categories"),
                                       QStringLiteral("name")) == QLatin1String("TEXT(31)");
        QVERIFY2(stamp == narrow, qPrintable(where));
        if (complete)
            QVERIFY2(stamp, qPrintable(where));
    };
    killEverywhere([&] { copyFolder(template_, work); }, {QStringLiteral("check"), file},
                   [] { return QByteArray(); }, [&](const QString &where) { layout(where, false); },
                   [&](const QString &where) { layout(where, true); });
}

void TestCrashInjection::passwordChange()
{
    makeBudget(template_ + QStringLiteral("/home.pnrc"), 5);
    // A backup made before the password was set, in the file's history.
    const QString backupName = QStringLiteral("/home_backup_20240101_000000.pnrc");
    QVERIFY(QFile::copy(template_ + QStringLiteral("/home.pnrc"), template_ + backupName));
    const QString backup = work + backupName;
    {
        TSettingsStore settings(GetSettingsFileName());
        settings.WriteStringList(Ini::BackupHistoryList + QStringLiteral("home"), {backup});
        QVERIFY(settings.Flush());
    }
    const QString secret = QStringLiteral("correct horse");
    // Whichever password the file has now opens it, and it holds every row.
    const auto currentPassword = [&]() -> QString {
        try {
            TSqlConnection c;
            c.Open(file, QString());
            return QString();
        } catch (const TDatabaseError &) {
            return secret;
        }
    };
    const auto check = [&](const QString &where, bool complete) {
        QVERIFY2(filesIn(work, QStringLiteral("*.part")).isEmpty() || !complete, qPrintable(where));
        const QString password = currentPassword();
        QVERIFY2(rows(file, password) == 5, qPrintable(where));
        if (complete)
            QVERIFY2(password == secret, qPrintable(where));
        // The backup opens with the old or the new password, whole; once the change is done,
        // with the new one.
        const bool sealed = TSqlConnection::IsSealed(backup);
        QVERIFY2(rows(backup, sealed ? secret : QString()) == 5, qPrintable(where));
        if (complete)
            QVERIFY2(sealed, qPrintable(where));
    };
    killEverywhere(
        [&] { copyFolder(template_, work); }, {QStringLiteral("password"), file},
        [&] {
            return (currentPassword() + QLatin1Char('\n') + secret + QLatin1Char('\n')).toUtf8();
        },
        [&](const QString &where) { check(where, false); },
        [&](const QString &where) { check(where, true); });
}

void TestCrashInjection::restoreAfterACrashLeftAJournal()
{
    // An add killed in the middle of writing the file leaves it with its journal.
    makeBudget(file, 60);
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    makeBudget(copy, 3);
    const QStringList addArgs{QStringLiteral("add"),      file,
                              QStringLiteral("--date"),   QStringLiteral("2024-03-01"),
                              QStringLiteral("--type"),   QStringLiteral("expense"),
                              QStringLiteral("--amount"), QStringLiteral("1")};
    const int writes = countCalls(QStringLiteral("pwrite64"), addArgs, {},
                                  home->file(QStringLiteral("calls.log")));
    QVERIFY(writes > 2);
    makeBudget(home->file(QStringLiteral("fresh.pnrc")), 60);
    QFile::remove(file);
    QVERIFY(QFile::copy(home->file(QStringLiteral("fresh.pnrc")), file));
    // Killed at the last page write: the journal is complete, the file half changed.
    QVERIFY(runKilled(QStringLiteral("pwrite64"), writes, addArgs, {}));
    QVERIFY(QFile::exists(file + QStringLiteral("-journal")));

    const ProcessRun restore =
        RunProcess(QStringLiteral(PENRICOT_CLI), {QStringLiteral("restore"), copy, file});
    QVERIFY2(restore.exitCode == 0, restore.err.constData());
    // The restored file holds exactly the copy: no page of the old file was rolled into it.
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    QCOMPARE(rows(file), 3);
    QCOMPARE(readBack(file, QStringLiteral("SELECT max(tid) FROM transactions")), 3);
    // The replaced file kept its own data, its interrupted write rolled back.
    const QString previous = QJsonDocument::fromJson(restore.out)
                                 .object()
                                 .value(QStringLiteral("previousIn"))
                                 .toString();
    QVERIFY(QFileInfo::exists(previous));
    QCOMPARE(rows(previous), 60);
}

void TestCrashInjection::restoreWhoseFinalMoveFailsPutsTheFileBack()
{
    makeBudget(file, 5);
    const QString copy = home->file(QStringLiteral("copy.pnrc"));
    makeBudget(copy, 3);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QStringList args{QStringLiteral("restore"), copy, file};
    // The last rename of a restore puts the copy in place; make exactly that one fail.
    const QString saved = home->file(QStringLiteral("saved.pnrc"));
    QVERIFY(QFile::copy(file, saved));
    const QString log = home->file(QStringLiteral("calls.log"));
    QVERIFY(countCalls(QStringLiteral("renameat2"), args, {}, log) >= 2);
    int finalMove = 0;
    {
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        int n = 0;
        for (const QByteArray &line : calls.readAll().split('\n')) {
            if (!line.contains(" renameat2(") || line.contains("resumed>"))
                continue;
            ++n;
            if (line.contains(".~nrc_\"") && line.contains(", \"" + QFile::encodeName(file) + '"'))
                finalMove = n;
        }
    }
    QVERIFY(finalMove > 0);
    const int renames = finalMove;
    QFile::remove(file);
    QVERIFY(QFile::copy(saved, file));
    QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))).removeRecursively();
    const ProcessRun run = RunProcess(
        strace(), QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("-e"),
                              QStringLiteral("trace=renameat2"), QStringLiteral("-e"),
                              QStringLiteral("inject=renameat2:error=EIO:when=%1").arg(renames),
                              QStringLiteral("--"), QStringLiteral(PENRICOT_CLI)} +
                      args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("not restored"), run.err.constData());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("home.pnrc")});
}

void TestCrashInjection::makeHistory(const QString &path, int undone)
{
    makeBudget(path, 5);
    Tdm dm;
    dm.SetConnectionParameters(path, QString());
    dm.DBConnectionOpen();
    Commands::DeleteTransactions(dm, {1});
    Commands::DeleteTransactions(dm, {2, 3});
    if (undone > 0)
        Commands::Undo(dm, undone);
    dm.DBConnectionClose();
}

void TestCrashInjection::undoAndRedo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("undone");
    QTest::newRow("undo") << "undo" << 0;
    QTest::newRow("redo") << "redo" << 2;
}

void TestCrashInjection::undoAndRedo()
{
    QFETCH(QString, command);
    QFETCH(int, undone);
    makeHistory(template_ + QStringLiteral("/home.pnrc"), undone);
    // The rows follow the history: 2 rows with nothing undone, 4 with the newest deletion
    // undone, 5 with both; the month totals and the file's checks hold.
    const auto consistent = [&](const QString &where, qint64 &steps) {
        steps =
            readBack(file, QStringLiteral("SELECT count(*) FROM penricot_history WHERE undone=1"));
        const qint64 stored = rows(file);
        const qint64 newestUndone =
            readBack(file, QStringLiteral("SELECT undone FROM penricot_history ORDER BY hid DESC"));
        QVERIFY2(steps >= 0 && steps <= 2, qPrintable(where));
        QVERIFY2(stored == (steps == 0 ? 2 : steps == 1 ? 4 : 5), qPrintable(where));
        QVERIFY2(steps == 0 || newestUndone == 1, qPrintable(where));
        const ProcessRun check =
            RunProcess(QStringLiteral(PENRICOT_CLI),
                       {QStringLiteral("check"), file, QStringLiteral("--full")});
        QVERIFY2(check.exitCode == 0, qPrintable(where + QString::fromUtf8(check.out)));
    };
    qint64 afterKill = 0;
    killEverywhere(
        [&] { copyFolder(template_, work); }, {command, file}, [] { return QByteArray(); },
        [&](const QString &where) {
            consistent(where, afterKill);
            QVERIFY2(afterKill == undone ||
                         afterKill == (command == QLatin1String("undo") ? undone + 1 : undone - 1),
                     qPrintable(where));
        },
        [&](const QString &where) {
            qint64 steps = -1;
            consistent(where, steps);
            QVERIFY2(steps == (command == QLatin1String("undo") ? afterKill + 1 : afterKill - 1),
                     qPrintable(where));
        });
}

QTEST_GUILESS_MAIN(TestCrashInjection)
#include "tst_crash_injection.moc"
