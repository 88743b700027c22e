// The command layer on a real budget file, with a second connection playing another window or
// a scheduled command: every check a command makes holds when it writes, a command is all or
// nothing, and its name says what it changed.

#include "app/category_commands.h"
#include "app/file_commands.h"
#include "app/import_review.h"
#include "app/schedule_commands.h"
#include "app/transaction_commands.h"
#include "budget_fixture.h"
#include "recurring/schedule_store.h"

#include <QFile>
#include <QTest>

#include <functional>

#include <unistd.h>

namespace {

// Counts the transactions in a file through its own read-only connection with the given password,
// apart from both Tdm connections. Returns -1 when the count gives no row.
qint64 transactionsIn(const QString &file, const QString &password)
{
    TSqlConnection c;
    c.Open(file, password, TSqlConnection::OpenMode::ReadOnly);
    TSqlStatement count(c, QStringLiteral("SELECT count(*) FROM transactions"));
    return count.step() ? count.columnInt64(0) : -1;
}

// Wraps the given STMTTRN blocks in a minimal OFX statement for one checking account.
QByteArray ofx(const QByteArray &lines)
{
    return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n"
           "<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>555\n"
           "<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n" +
           lines + "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
}

// One statement line. An empty ref gives an empty FITID, which is a line without a bank reference.
QByteArray ofxLine(const char *date, const char *amount, const char *ref, const char *name)
{
    return QByteArray("<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>") + date + "\n<TRNAMT>" + amount +
           "\n<FITID>" + ref + "\n<NAME>" + name + "\n</STMTTRN>\n";
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checksHoldWhenTheCommandWrites_data();
    void checksHoldWhenTheCommandWrites();
    void importStoresNothingAnotherImportStoredMeanwhile();
    void aFailingStepUndoesTheWholeCommand();
    void namesSayWhatChanged();
    void anOccurrenceOfferedTwiceIsStoredOnce();
    void aFileReplacedMeanwhileTakesTheChangeOrSaysSo_data();
    void aFileReplacedMeanwhileTakesTheChangeOrSaysSo();

private:
    // A second connection to the same file: another window or a scheduled command.
    Tdm &other();
    // Built anew in init(), so each test and each data row starts from a fresh budget file.
    std::unique_ptr<BudgetFixture> f;
    // Created only when other() is first called. It is released before f in cleanup(), so the
    // second connection closes before the fixture's file goes away.
    std::unique_ptr<Tdm> m_other;
};

void TestCommands::init()
{
    // Fixes the default locale, so texts that the commands format compare the same on every
    // machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    f = std::make_unique<BudgetFixture>();
    f->dm->LoadScheduleTypes();
}

void TestCommands::cleanup()
{
    m_other.reset();
    f.reset();
}

Tdm &TestCommands::other()
{
    if (!m_other) {
        // The second Tdm gets its own settings file, so it shares only the budget file with the
        // fixture, opened with an empty password.
        m_other = std::make_unique<Tdm>(
            std::make_unique<TSettingsStore>(f->home.file(QStringLiteral("other.ini"))));
        m_other->SetConnectionParameters(f->dm->ConnectionParameters().FileName, QString());
        m_other->DBConnectionOpen();
        m_other->LoadScheduleTypes();
        // It loads categories and schedule types so that its commands can check them, as a second
        // window would.
        m_other->Categories().LoadCategories();
    }
    return *m_other;
}

void TestCommands::checksHoldWhenTheCommandWrites_data()
{
    // Each row: what this window read, what the other one changed meanwhile, the command this
    // window then runs, and the count of transactions that must be stored afterwards.
    using Step = std::function<void(TestCommands &, int catid, int tid, int atid)>;
    QTest::addColumn<Step>("meanwhile");
    QTest::addColumn<Step>("command");
    QTest::addColumn<int>("transactions");

    // The category's transactions and schedules are cleared first. Without that, DeleteCategory
    // with no replacement is refused for a used category, as namesSayWhatChanged shows.
    const Step deleteCategory = [](TestCommands &t, int catid, int, int) {
        t.other().Connection().Execute(QStringLiteral("UPDATE transactions SET catid=0"));
        t.other().Connection().Execute(QStringLiteral("UPDATE schedule SET catid=0"));
        Commands::DeleteCategory(t.other(), catid);
    };
    // This window loaded its categories before Garden was deleted, so its cached list still names
    // it. The add must find the category gone when it writes, and only the seeds transaction
    // stays.
    QTest::newRow("add under a category deleted meanwhile")
        << deleteCategory << Step([](TestCommands &t, int catid, int, int) {
               TTransaction n;
               n.FDate = day(2024, 3, 2);
               n.FTransactionType = ttExpense;
               n.FAmountOut = money("5");
               n.FCategory = catid;
               Commands::AddTransaction(*t.f->dm, n);
           })
        << 1;
    QTest::newRow("move to a category deleted meanwhile")
        << deleteCategory << Step([](TestCommands &t, int catid, int tid, int) {
               // The move must fail on the missing category and leave the one seeds row as it was.
               Commands::MoveTransactions(*t.f->dm, {tid}, catid);
           })
        << 1;
    QTest::newRow("edit a transaction deleted meanwhile") << Step([](TestCommands &t, int, int tid,
                                                                     int) {
        // The other window deletes the transaction, so the edit below names a row that no longer
        // exists and 0 rows remain.
        Commands::DeleteTransactions(t.other(), {tid});
    }) << Step([](TestCommands &t, int, int tid, int) {
        TTransaction edited;
        edited.FId = tid;
        edited.FDate = day(2024, 3, 9);
        edited.FTransactionType = ttExpense;
        edited.FAmountOut = money("9");
        Commands::EditTransaction(*t.f->dm, edited);
    }) << 0;
    QTest::newRow("process a held occurrence processed meanwhile") << Step([](TestCommands &t, int,
                                                                              int, int atid) {
        TSchedule s;
        auto rows =
            t.other().GetOneForUpdate(QStringLiteral("schedule"), QStringLiteral("atid"), atid);
        QVERIFY(t.other().Schedules().FillSchedule(s, *rows));
        TTransaction made;
        TScheduleStore::FillTransactionFromSchedule(s, made);
        // The due date is kept before FDate is moved on, because the command needs the
        // occurrence's original date.
        const double due = s.FDate;
        s.FDate = day(2024, 4, 1);
        Commands::StoreScheduleAndTransaction(t.other(), s, false, made, due);
    }) << Step([](TestCommands &t, int, int, int atid) {
        TSchedule s;
        auto rows =
            t.f->dm->GetOneForUpdate(QStringLiteral("schedule"), QStringLiteral("atid"), atid);
        QVERIFY(t.f->dm->Schedules().FillSchedule(s, *rows));
        // What this window read before the other one processed it.
        s.FDate = day(2024, 3, 1);
        TTransaction made;
        TScheduleStore::FillTransactionFromSchedule(s, made);
        // This window then offers the same March occurrence. It must be refused, leaving the seeds
        // row and the other window's occurrence: 2 rows.
        s.FDate = day(2024, 4, 1);
        Commands::StoreScheduleAndTransaction(*t.f->dm, s, false, made, day(2024, 3, 1));
    }) << 2;
}

void TestCommands::checksHoldWhenTheCommandWrites()
{
    using Step = std::function<void(TestCommands &, int catid, int tid, int atid)>;
    QFETCH(Step, meanwhile);
    QFETCH(Step, command);
    QFETCH(int, transactions);
    // Every row starts from one Garden category, one transaction in it and one schedule due on 1
    // March. The three ids are passed to both steps.
    const int catid = f->addCategory(QStringLiteral("Garden"), ctExpenseCategory);
    const int tid =
        f->addTransaction(day(2024, 3, 1), ttExpense, 12, catid, QStringLiteral("seeds"));
    const int atid = f->addSchedule(day(2024, 3, 1), 0, 4, 0, 50, 0, true);
    // Categories are loaded here, before the meanwhile step, so this window holds the state it
    // read before the other window's change.
    f->dm->Categories().LoadCategories();
    meanwhile(*this, catid, tid, atid);
    // A fingerprint of every row as tid:catid:tdate. It shows that the failed command changed
    // nothing, which a row count alone would not.
    const QByteArray before =
        f
            ->scalar(QStringLiteral(
                "SELECT group_concat(tid || ':' || catid || ':' || tdate, ',') FROM transactions"))
            .toByteArray();
    QVERIFY_THROWS_EXCEPTION(TCommandError, command(*this, catid, tid, atid));
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), transactions);
    QCOMPARE(
        f
            ->scalar(QStringLiteral(
                "SELECT group_concat(tid || ':' || catid || ':' || tdate, ',') FROM transactions"))
            .toByteArray(),
        before);
}

void TestCommands::importStoresNothingAnotherImportStoredMeanwhile()
{
    // Two lines with a bank reference, one without (a CSV-like line: amount, date and notes).
    const QString statement = f->home.file(QStringLiteral("march.ofx"));
    QFile out(statement);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(ofx(ofxLine("20240305", "-12.50", "R1", "ACME") +
                  ofxLine("20240306", "-3.20", "R2", "BAKERY") +
                  ofxLine("20240307", "-40.00", "", "FUEL STATION")));
    out.close();

    TImportReview mine(*f->dm);
    // All three lines start checked as new, because nothing is stored yet.
    QVERIFY(mine.ShowFile(statement, {}, {}, nullptr));
    QCOMPARE(mine.CheckedCount(), 3);
    // Meanwhile another window imports the same statement and stores every line.
    TImportReview theirs(other());
    QVERIFY(theirs.ShowFile(statement, {}, {}, nullptr));
    QCOMPARE(theirs.AddImportedTransactions().size(), 3);

    // This window's review was right when it was made; under the write lock it is not any more.
    QCOMPARE(mine.AddImportedTransactions().size(), 0);
    // The count is still 3: the other window's rows, with nothing added by this one.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 3);
    QCOMPARE(mine.CheckedCount(), 0);
    QCOMPARE(mine.Rows().at(0).Reason, TReviewReason::AlreadyImported);
    QCOMPARE(mine.Rows().at(2).Reason, TReviewReason::IdenticalStored);

    // A line the user checked against the review's own warning is still the user's choice.
    TImportReview again(*f->dm);
    QVERIFY(again.ShowFile(statement, {}, {}, nullptr));
    QCOMPARE(again.Rows().at(2).Reason, TReviewReason::IdenticalStored);
    // Checking the line by hand overrides the warning, so it is stored and the count rises from 3
    // to 4.
    again.SetChecked(2, true);
    QCOMPARE(again.AddImportedTransactions().size(), 1);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 4);
}

void TestCommands::aFailingStepUndoesTheWholeCommand()
{
    // The schedule's category exists, the transaction's does not: neither is stored.
    const int garden = f->addCategory(QStringLiteral("Garden"), ctExpenseCategory);
    TSchedule s;
    TScheduleStore::AssignSchedule(s, ttExpense, true, QStringLiteral("rent"), money("700"), garden,
                                   4, 0, day(2024, 3, 1));
    TTransaction made;
    TScheduleStore::FillTransactionFromSchedule(s, made);
    // An id 100 above the only category that exists, so the transaction names a category that is
    // not there.
    made.FCategory = garden + 100;
    QVERIFY_THROWS_EXCEPTION(TCommandError,
                             Commands::StoreScheduleAndTransaction(*f->dm, s, true, made));
    // Neither row is stored: the schedule insert that went before the failing step was rolled back
    // as well.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM schedule")).toInt(), 0);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);

    // A deletion that fails half-way (the file turns read-only) keeps every row.
    for (int i = 0; i < 3; ++i)
        f->addTransaction(day(2024, 3, 1 + i), ttExpense, 1 + i, garden);
    // This relies on the three rows above getting tids 1 to 3 in the fresh file.
    const QList<int> all{1, 2, 3};
    f->dm->Connection().Execute(QStringLiteral("PRAGMA query_only=1"));
    try {
        Commands::DeleteTransactions(*f->dm, all);
        QFAIL("the deletion did not fail");
    } catch (const TCommandError &e) {
        QCOMPARE(e.kind(), TCommandError::Kind::Engine);
        QVERIFY(!e.message().isEmpty());
    }
    f->dm->Connection().Execute(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 3);
}

void TestCommands::namesSayWhatChanged()
{
    const int garden = f->addCategory(QStringLiteral("Garden"), ctExpenseCategory);
    const int home = f->addCategory(QStringLiteral("Home"), ctExpenseCategory);
    QList<int> tids;
    for (int i = 0; i < 4; ++i)
        tids << f->addTransaction(day(2024, 3, 1 + i), ttExpense, 2, garden);
    f->addSchedule(day(2024, 3, 1), 0, 4, 0, 10, garden);

    QCOMPARE(Commands::MoveTransactions(*f->dm, tids.mid(0, 2), home).Name,
             QStringLiteral("Move 2 transactions to Home"));
    // The absent id 99999 is skipped, and the name counts only the rows actually deleted.
    QCOMPARE(Commands::DeleteTransactions(*f->dm, {tids[0], 99999}).Name,
             QStringLiteral("Delete 1 transaction"));
    // Garden had 4 transactions. 2 moved to Home, and tids[0], one of those two, was then deleted,
    // so 2 remain to move to category 0, which is named Unknown.
    const TCommandResult deleted = Commands::DeleteCategory(*f->dm, garden, 0);
    QCOMPARE(deleted.Name,
             QStringLiteral("Delete category Garden (2 transactions moved to Unknown)"));
    QCOMPARE(deleted.Count, 2);
    // The schedule that used Garden also moves to category 0.
    QCOMPARE(f->scalar(QStringLiteral("SELECT catid FROM schedule")).toInt(), 0);

    std::vector<std::unique_ptr<TTransaction>> due;
    // Collects every occurrence due up to 15 May without storing any. The schedule from 1 March
    // gives three of them.
    f->dm->Schedules().TryProcessSchedule(
        0, [&](std::unique_ptr<TTransaction> t) { due.push_back(std::move(t)); }, day(2024, 5, 15));
    QList<TTransaction *> occurrences;
    for (auto &t : due)
        occurrences << t.get();
    QCOMPARE(occurrences.size(), 3);
    const TCommandResult approved = Commands::ApproveOccurrences(*f->dm, occurrences);
    QCOMPARE(approved.Name, QStringLiteral("Approve 3 recurring transactions"));
    QCOMPARE(approved.Ids.size(), 3);
    // The same list approved in another window: nothing is stored again.
    QCOMPARE(Commands::ApproveOccurrences(other(), occurrences).Count, 0);
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE atid>0")).toInt(),
             3);
    // A used category without a replacement is refused.
    QVERIFY_THROWS_EXCEPTION(TCommandError, Commands::DeleteCategory(*f->dm, home));
}

void TestCommands::anOccurrenceOfferedTwiceIsStoredOnce()
{
    const int rent = f->addCategory(QStringLiteral("Rent"), ctExpenseCategory);
    const int gone = f->addCategory(QStringLiteral("Gone"), ctExpenseCategory);
    f->addSchedule(day(2024, 3, 1), 0, 4, 0, 10, rent);
    // Each call offers the occurrences due by 15 April afresh, which are March and April.
    const auto offered = [this] {
        std::vector<std::unique_ptr<TTransaction>> due;
        f->dm->Schedules().TryProcessSchedule(
            0, [&](std::unique_ptr<TTransaction> t) { due.push_back(std::move(t)); },
            day(2024, 4, 15));
        return due;
    };
    const auto stored = [this] {
        return f->scalar(QStringLiteral("SELECT count(*) FROM transactions WHERE atid>0")).toInt();
    };
    // March and April; a batch whose second line fails stores neither, and the retry of the
    // first is not taken for a line already stored.
    auto due = offered();
    QCOMPARE(due.size(), size_t(2));
    // The April occurrence is pointed at Gone, and Gone is then deleted. The two-line batch fails
    // on its second line and stores neither.
    due[1]->FCategory = gone;
    Commands::DeleteCategory(*f->dm, gone, 0);
    QVERIFY_THROWS_EXCEPTION(TCommandError,
                             Commands::ApproveOccurrences(*f->dm, {due[0].get(), due[1].get()}));
    QCOMPARE(stored(), 0);
    // Approving March alone now stores it. A positive result means a row was written.
    QVERIFY(Commands::ApproveOccurrence(*f->dm, *due[0]) > 0);
    // The same occurrence from a list still open in this process: stored once. April after
    // March still goes in.
    QCOMPARE(Commands::ApproveOccurrence(*f->dm, *due[0]), 0);
    due[1]->FCategory = rent;
    QVERIFY(Commands::ApproveOccurrence(*f->dm, *due[1]) > 0);
    QCOMPARE(Commands::ApproveOccurrence(*f->dm, *due[1]), 0);
    QCOMPARE(stored(), 2);
    // After April is stored, the schedule's next date has moved on to 1 May.
    QCOMPARE(f->scalar(QStringLiteral("SELECT tnext FROM schedule")).toString().left(10),
             QStringLiteral("2024-05-01"));
}

void TestCommands::aFileReplacedMeanwhileTakesTheChangeOrSaysSo_data()
{
    // Another window compacts the file, gives it a password or restores a copy over it while
    // this one has it open.
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("compacted") << "compact" << QString();
    QTest::newRow("protected with a password") << "password" << QStringLiteral("pw");
    QTest::newRow("restored from a copy") << "restore" << QString();
}

void TestCommands::aFileReplacedMeanwhileTakesTheChangeOrSaysSo()
{
    QFETCH(QString, replacement);
    QFETCH(QString, newPassword);
    const QString file = f->dm->ConnectionParameters().FileName;
    // The file being replaced stays reachable under a second name.
    const QString old = file + QStringLiteral(".old");
    // A POSIX hard link keeps the original file's contents reachable after the path is replaced.
    // The last check reads that copy directly.
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(old).constData()), 0);
    const QString copy = file + QStringLiteral(".copy");
    // The copy is taken before any change and is the source for the restore row.
    QVERIFY(QFile::copy(file, copy));
    TBudgetFile entry;
    entry.FFileName = file;
    entry.FAlias = QStringLiteral("Home");
    // The file commands work on the current budget file entry. It points at this stack object and
    // is cleared again before the object goes out of scope.
    other().BudgetFileStore().CurrentBudgetFile = &entry;
    if (replacement == QLatin1String("compact"))
        Commands::Compact(other());
    else if (replacement == QLatin1String("password"))
        Commands::SetPassword(other(), newPassword);
    else
        Commands::Restore(
            copy, file, [this] { other().DBConnectionClose(); }, QString());
    other().BudgetFileStore().CurrentBudgetFile = nullptr;
    // The fixture's connection still has the old file open and must notice that its path now holds
    // another file.
    QVERIFY(f->dm->Connection().FileReplaced());

    TTransaction t;
    t.FDate = day(2024, 3, 2);
    t.FTransactionType = ttExpense;
    t.FAmountOut = money("5");
    if (newPassword.isEmpty()) {
        // The same password opens the new file, and the change goes there.
        Commands::AddTransaction(*f->dm, t);
        // The command reopened the new file, so the connection no longer reports it as replaced.
        QVERIFY(!f->dm->Connection().FileReplaced());
        QCOMPARE(transactionsIn(file, QString()), 1);
    } else {
        try {
            Commands::AddTransaction(*f->dm, t);
            QFAIL("a change was taken although the new file needs another password");
        } catch (const TCommandError &e) {
            // The refusal must say that the file was replaced, that a password is needed and that
            // nothing was saved.
            QVERIFY2(e.message().contains(QLatin1String("was replaced")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("password")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("Nothing was saved")),
                     qPrintable(e.message()));
        }
        // The new password-protected file received no row.
        QCOMPARE(transactionsIn(file, newPassword), 0);
    }
    // Nothing ever went into the file that was replaced.
    QCOMPARE(transactionsIn(old, QString()), 0);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
