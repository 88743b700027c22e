// The history of changes on a real budget file: every command can be undone to exactly the
// rows it found and redone to exactly the rows it left, one linear history shared by every
// process that opens the file.

#include "app/category_commands.h"
#include "app/file_commands.h"
#include "app/history_commands.h"
#include "app/import_commands.h"
#include "app/import_review.h"
#include "app/schedule_commands.h"
#include "app/transaction_commands.h"
#include "budget_fixture.h"
#include "import/import_store.h"
#include "recurring/schedule_store.h"
#include "shell/ini_constants.h"
#include "store/budget_file.h"
#include "store/budget_file_store.h"
#include "store/month_totals_cache.h"

#include <QFile>
#include <QTest>

#include <functional>

namespace {

// Every row of every table of the file, except the history itself, the engine's id counters and
// the mark of the month totals (it records the counters).
QStringList contents(TSqlConnection &c)
{
    QStringList rows;
    QStringList tables;
    {
        // Tables whose names start with sqlite belong to the engine itself, for example the id
        // counters.
        TSqlStatement names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                              "AND name NOT LIKE 'sqlite%' AND name NOT LIKE "
                                              "'penricot_history%' AND name<>'monthtotalsmark' "
                                              "ORDER BY name"));
        while (names.step())
            tables << names.columnText(0);
    }
    for (const QString &table : std::as_const(tables)) {
        // Ordering by the first two columns makes the list independent of storage order, so rows
        // inserted again by an undo compare equal.
        TSqlStatement all(c, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        while (all.step()) {
            QStringList values{table};
            for (int i = 0; i < all.columnCount(); ++i)
                values << (all.columnIsNull(i) ? QStringLiteral("NULL")
                                               : all.columnValue(i).toString());
            // Each row becomes "table|value|value…", one string per row.
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Three OFX lines dated 2024-04-01 to 2024-04-03, with amounts -10.50, -11.50 and -12.50 and
// FITIDs R0 to R2. ACME matches the rule that setUp adds.
QByteArray ofxStatement()
{
    QByteArray lines;
    const char *names[] = {"ACME", "BAKERY", "FUEL STATION"};
    for (int i = 0; i < 3; ++i)
        lines += QByteArray("<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>2024040") +
                 QByteArray::number(i + 1) + "\n<TRNAMT>-1" + QByteArray::number(i) +
                 ".50\n<FITID>R" + QByteArray::number(i) + "\n<NAME>" + names[i] + "\n</STMTTRN>\n";
    return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n"
           "<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>555\n"
           "<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n<BANKTRANLIST>\n" +
           lines + "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
}

// The rows each command starts from.
struct Ledger
{
    // The category ids that setUp creates.
    int food = 0;
    int garden = 0;
    int salary = 0;
    // In order: four Garden expenses from 3 to 6 March, a Food expense on 2 April and a Salary
    // income on 28 March.
    QList<int> tids;
    // A schedule for Food, due from 1 March.
    int atid = 0;
    // The id of the import rule ACME, which files under Food.
    int rule = 0;
};

// Reads the schedule row through GetOneForUpdate and fills s from it.
void readSchedule(Tdm &dm, int atid, TSchedule &s)
{
    auto rows = dm.GetOneForUpdate(QStringLiteral("schedule"), QStringLiteral("atid"), atid);
    QVERIFY(dm.Schedules().FillSchedule(s, *rows));
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCommandIsUndoneAndRedoneExactly_data();
    void everyCommandIsUndoneAndRedoneExactly();
    void anUndoRefusesWhatWasChangedSince();
    void historyIsLinearSharedAndKeptToItsSize();
    void stepsAreAllOrNothing();
    void fileOperationsAreListedButNotUndone();
    void aChangeLargerThanOneValueIsKeptInParts();

private:
    Ledger setUp();
    // Built anew in init(), so each data row works on a fresh file.
    std::unique_ptr<BudgetFixture> f;
};

void TestHistory::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    f = std::make_unique<BudgetFixture>();
    f->dm->LoadScheduleTypes();
}

void TestHistory::cleanup()
{
    f.reset();
}

// Writes the starting rows through the fixture, not through commands, so none of them enters the
// history.
Ledger TestHistory::setUp()
{
    Ledger l;
    l.food = f->addCategory(QStringLiteral("Food"), ctExpenseCategory);
    l.garden = f->addCategory(QStringLiteral("Garden"), ctExpenseCategory, QStringLiteral("Home"));
    l.salary = f->addCategory(QStringLiteral("Salary"), ctIncomeCategory);
    for (int i = 0; i < 4; ++i)
        l.tids << f->addTransaction(day(2024, 3, 3 + i), ttExpense, 12 + i, l.garden,
                                    QStringLiteral("seeds %1").arg(i));
    l.tids << f->addTransaction(day(2024, 4, 2), ttExpense, 30, l.food, QStringLiteral("market"));
    l.tids << f->addTransaction(day(2024, 3, 28), ttIncome, 2000, l.salary);
    l.atid = f->addSchedule(day(2024, 3, 1), 0, 4, 0, 50, l.food);
    l.rule = f->dm->Imports().AddCategoryImportPattern(0, QStringLiteral("ACME"), l.food).FId;
    f->dm->Categories().LoadCategories();
    f->dm->Imports().LoadCategoryImportPatterns();
    // The month totals must exist before any command runs, so the commands have totals to keep up
    // to date.
    if (!f->dm->MonthTotals().Ensure())
        qFatal("the month totals are not kept");
    return l;
}

void TestHistory::everyCommandIsUndoneAndRedoneExactly_data()
{
    using Command = std::function<void(TestHistory &, Ledger &)>;
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("description");

    QTest::newRow("add") << Command([](TestHistory &t, Ledger &l) {
        TTransaction n;
        n.FDate = day(2024, 3, 10);
        n.FTransactionType = ttExpense;
        n.FAmountOut = money("5.25");
        n.FCategory = l.food;
        n.FNotes = QStringLiteral("bread");
        Commands::AddTransaction(*t.f->dm, n);
    }) << "Add transaction";
    QTest::newRow("edit") << Command([](TestHistory &t, Ledger &l) {
        TTransaction e;
        e.FId = l.tids[0];
        e.FDate = day(2024, 5, 1);
        e.FTransactionType = ttExpense;
        e.FAmountOut = money("99.90");
        e.FCategory = l.food;
        e.FNotes = QStringLiteral("moved and changed");
        Commands::EditTransaction(*t.f->dm, e);
    }) << "Edit transaction";
    QTest::newRow("re-file") << Command([](TestHistory &t, Ledger &l) {
        Commands::MoveTransactions(*t.f->dm, {l.tids[1]}, l.food);
    }) << "Move 1 transaction to Food";
    QTest::newRow("delete one") << Command([](TestHistory &t, Ledger &l) {
        Commands::DeleteTransactions(*t.f->dm, {l.tids[2]});
    }) << "Delete 1 transaction";
    QTest::newRow("delete many") << Command([](TestHistory &t, Ledger &l) {
        Commands::DeleteTransactions(*t.f->dm, {l.tids[0], l.tids[3], l.tids[4]});
    }) << "Delete 3 transactions";
    QTest::newRow("bulk delete") << Command([](TestHistory &t, Ledger &) {
        // March holds the four Garden expenses and the salary on 28 March: 5 rows.
        Commands::DeleteTransactionsInRange(*t.f->dm, day(2024, 3, 1), day(2024, 3, 31));
    }) << "Delete 5 transactions from 2024-03-01 to 2024-03-31";
    QTest::newRow("category add") << Command([](TestHistory &t, Ledger &) {
        TCategory c;
        c.FName = QStringLiteral("Travel");
        c.FCategoryType = ctExpenseCategory;
        c.FColor = 0x123456;
        c.FBackColor = 0x00ff00;
        Commands::AddCategory(*t.f->dm, c);
    }) << "Add category Travel";
    QTest::newRow("category edit") << Command([](TestHistory &t, Ledger &l) {
        TCategory c;
        c.FId = l.garden;
        c.FName = QStringLiteral("Yard");
        c.FCategoryType = ctExpenseCategory;
        c.FColor = 0xff0000;
        c.FBackColor = 0x0000ff;
        c.FGroupName = QStringLiteral("Outside");
        Commands::EditCategory(*t.f->dm, c);
    }) << "Edit category Yard";
    QTest::newRow("category delete with replacement") << Command([](TestHistory &t, Ledger &l) {
        // Garden has 4 transactions, and replacement 0 moves them to Unknown.
        Commands::DeleteCategory(*t.f->dm, l.garden, 0);
    }) << "Delete category Garden (4 transactions moved to Unknown)";
    QTest::newRow("schedule add") << Command([](TestHistory &t, Ledger &l) {
        TSchedule s;
        TScheduleStore::AssignSchedule(s, ttExpense, true, QStringLiteral("rent"), money("700"),
                                       l.food, 4, 0, day(2024, 3, 1));
        Commands::AddSchedule(*t.f->dm, s);
    }) << "Add recurring transaction";
    QTest::newRow("schedule edit") << Command([](TestHistory &t, Ledger &l) {
        TSchedule s;
        readSchedule(*t.f->dm, l.atid, s);
        s.FNotes = QStringLiteral("groceries");
        s.FDate = day(2024, 6, 15);
        s.FCategory = l.garden;
        Commands::EditSchedule(*t.f->dm, s);
    }) << "Edit recurring transaction";
    QTest::newRow("schedule delete")
        << Command([](TestHistory &t, Ledger &l) { Commands::DeleteSchedule(*t.f->dm, l.atid); })
        << "Delete recurring transaction";
    QTest::newRow("schedule approve") << Command([](TestHistory &t, Ledger &) {
        std::vector<std::unique_ptr<TTransaction>> due;
        // The schedule from 1 March gives three occurrences up to 15 May.
        t.f->dm->Schedules().TryProcessSchedule(
            0, [&](std::unique_ptr<TTransaction> o) { due.push_back(std::move(o)); },
            day(2024, 5, 15));
        QList<TTransaction *> occurrences;
        for (auto &o : due)
            occurrences << o.get();
        Commands::ApproveOccurrences(*t.f->dm, occurrences);
    }) << "Approve 3 recurring transactions";
    QTest::newRow("import") << Command([](TestHistory &t, Ledger &) {
        const QString statement = t.f->home.file(QStringLiteral("statement.ofx"));
        QFile out(statement);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ofxStatement());
        out.close();
        TImportReview review(*t.f->dm);
        QVERIFY(review.ShowFile(statement, {}, {}, nullptr));
        QCOMPARE(review.AddImportedTransactions().size(), 3);
    }) << "Import 3 lines from statement.ofx";
    QTest::newRow("rule add") << Command([](TestHistory &t, Ledger &l) {
        Commands::AddImportRule(*t.f->dm, QStringLiteral("BAKERY"), l.food);
    }) << "Add import rule BAKERY";
    QTest::newRow("rule learned") << Command([](TestHistory &t, Ledger &l) {
        Commands::LearnImportRule(*t.f->dm, QStringLiteral("FUEL STATION"), l.garden);
    }) << "Learn import rule FUEL STATION";
    QTest::newRow("rule re-filed") << Command([](TestHistory &t, Ledger &l) {
        Commands::SetImportRuleCategory(*t.f->dm, l.rule, l.garden);
    }) << "Edit import rule ACME";
    QTest::newRow("rule delete") << Command([](TestHistory &t, Ledger &l) {
        Commands::DeleteImportRule(*t.f->dm, l.rule);
    }) << "Delete import rule ACME";
}

void TestHistory::everyCommandIsUndoneAndRedoneExactly()
{
    using Command = std::function<void(TestHistory &, Ledger &)>;
    QFETCH(Command, command);
    QFETCH(QString, description);
    Ledger l = setUp();
    TSqlConnection &c = f->dm->Connection();
    const QStringList before = contents(c);
    command(*this, l);
    const QStringList after = contents(c);
    // The command must change something, or the undo check below would prove nothing.
    QVERIFY(after != before);

    const std::vector<ChangeHistory::TEntry> history = Commands::History(*f->dm);
    // setUp wrote nothing through commands, so the command under test is the only entry.
    QCOMPARE(history.size(), size_t(1));
    QCOMPARE(history[0].Description, description);
    QVERIFY(history[0].Count > 0);
    QVERIFY(!history[0].Undone);

    const std::vector<ChangeHistory::TEntry> undone = Commands::Undo(*f->dm);
    QCOMPARE(undone.size(), size_t(1));
    QCOMPARE(undone[0].Description, description);
    // Undo must give back every row exactly as it was, not just the same count.
    QCOMPARE(contents(c), before);
    // Verify(true) returning nothing means the stored month totals match the rows.
    QVERIFY(f->dm->MonthTotals().Verify(true).isEmpty());
    QVERIFY(c.CheckIntegrity(true).isEmpty());
    QVERIFY(Commands::History(*f->dm)[0].Undone);
    // The one entry is undone, so nothing older is left to undo.
    QVERIFY(!Commands::NextUndo(*f->dm));

    QCOMPARE(Commands::Redo(*f->dm).size(), size_t(1));
    // Redo must rebuild exactly the rows the command had left.
    QCOMPARE(contents(c), after);
    QVERIFY(f->dm->MonthTotals().Verify(true).isEmpty());
    QVERIFY(!Commands::NextRedo(*f->dm));
    QCOMPARE(Commands::NextUndo(*f->dm)->Description, description);
    // The totals were kept as the rows changed: no rebuild was needed.
    QVERIFY(f->dm->MonthTotals().Ensure());
}

void TestHistory::anUndoRefusesWhatWasChangedSince()
{
    Ledger l = setUp();
    Commands::DeleteTransactions(*f->dm, {l.tids[0]});
    Commands::MoveTransactions(*f->dm, {l.tids[1], l.tids[2]}, l.food);
    // Another window edits one of the moved transactions.
    Tdm other(std::make_unique<TSettingsStore>(f->home.file(QStringLiteral("other.ini"))));
    other.SetConnectionParameters(f->dm->ConnectionParameters().FileName, QString());
    other.DBConnectionOpen();
    other.Categories().LoadCategories();
    // The other window's move is the newest entry, so the shared history offers it for undo first.
    Commands::MoveTransactions(other, {l.tids[2]}, l.salary);

    // Its own change is in the same history and is undone first; then the move can be undone.
    QCOMPARE(Commands::NextUndo(*f->dm)->Description,
             QStringLiteral("Move 1 transaction to Salary"));
    Commands::MoveTransactions(other, {l.tids[1]}, l.salary); // a newer change of the same rows
    Commands::Undo(other);                                    // ... undone again
    Commands::Undo(other);
    QCOMPARE(Commands::NextUndo(*f->dm)->Description,
             QStringLiteral("Move 2 transactions to Food"));

    // Now the other window edits a moved transaction without the history knowing the step.
    TTransaction e;
    e.FId = l.tids[1];
    e.FDate = day(2024, 3, 4);
    e.FTransactionType = ttExpense;
    e.FAmountOut = money("1");
    e.FCategory = l.food;
    Commands::EditTransaction(other, e);
    Commands::Undo(other);
    // Undoing the edit restored the move's rows: the move can be undone.
    const QStringList beforeMove = contents(f->dm->Connection());
    // Undoing the edit restored the rows the move left, so this undo is accepted and changes the
    // contents.
    Commands::Undo(*f->dm);
    QVERIFY(contents(f->dm->Connection()) != beforeMove);
    Commands::Redo(*f->dm);

    // A change made behind the history's back (another program's tool) is a conflict.
    other.Connection().Execute(QStringLiteral("UPDATE transactions SET catid=%1 WHERE tid=%2")
                                   .arg(l.salary)
                                   .arg(l.tids[1]));
    const QStringList beforeRefusal = contents(f->dm->Connection());
    try {
        Commands::Undo(*f->dm);
        QFAIL("the undo was not refused");
    } catch (const TCommandError &e) {
        QCOMPARE(e.kind(), TCommandError::Kind::Engine);
        QVERIFY2(e.message().contains(QStringLiteral("\"Move 2 transactions to Food\" cannot be "
                                                     "undone: a transaction it would restore was "
                                                     "changed since")),
                 qPrintable(e.message()));
    }
    // The refused undo changed nothing and keeps its place as the next step.
    QCOMPARE(contents(f->dm->Connection()), beforeRefusal);
    QCOMPARE(Commands::NextUndo(*f->dm)->Description,
             QStringLiteral("Move 2 transactions to Food"));
}

void TestHistory::historyIsLinearSharedAndKeptToItsSize()
{
    // Keeps only the newest three entries.
    f->dm->Settings()->WriteInteger(Ini::HistoryKeep, 3);
    Ledger l = setUp();
    // Five moves. The two oldest are pruned, leaving three entries.
    for (int i = 0; i < 5; ++i)
        Commands::MoveTransactions(*f->dm, {l.tids[i]}, l.food);
    std::vector<ChangeHistory::TEntry> history = Commands::History(*f->dm);
    QCOMPARE(history.size(), size_t(3));
    QVERIFY(history[0].Id > history[1].Id);
    // count(changes) counts the rows whose changes column is not NULL. All three entries keep
    // their changes inline.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(changes) FROM penricot_history")).toInt(), 3);
    // The limit argument shortens the list that is returned.
    QCOMPARE(Commands::History(*f->dm, 2).size(), size_t(2));

    // Two undone, one redone, then a new change: what was left to redo is gone.
    QCOMPARE(Commands::Undo(*f->dm, 2).size(), size_t(2));
    // The older of the two undone entries, history[1], is redone first, and history[0] stays
    // redoable.
    QCOMPARE(Commands::Redo(*f->dm).front().Id, history[1].Id);
    QVERIFY(Commands::NextRedo(*f->dm));
    // A new change drops what was left to redo. The list stays at its size of three.
    Commands::DeleteTransactions(*f->dm, {l.tids[5]});
    QVERIFY(!Commands::NextRedo(*f->dm));
    history = Commands::History(*f->dm);
    QCOMPARE(history.size(), size_t(3));
    QCOMPARE(history[0].Description, QStringLiteral("Delete 1 transaction"));
    QVERIFY(std::none_of(history.begin(), history.end(), [](auto &e) { return e.Undone; }));

    // Undo to here: every change down to the oldest kept.
    QCOMPARE(Commands::UndoTo(*f->dm, history.back().Id).size(), size_t(3));
    QVERIFY(!Commands::NextUndo(*f->dm));
    // Undo with nothing left to undo throws instead of returning empty.
    QVERIFY_THROWS_EXCEPTION(TCommandError, Commands::Undo(*f->dm));
}

void TestHistory::stepsAreAllOrNothing()
{
    Ledger l = setUp();
    Commands::DeleteTransactions(*f->dm, {l.tids[0]});
    Commands::DeleteTransactions(*f->dm, {l.tids[1]});
    const QStringList before = contents(f->dm->Connection());
    try {
        // Three steps are asked for but only two exist. The request is refused whole, with nothing
        // undone.
        Commands::Undo(*f->dm, 3);
        QFAIL("three steps were undone out of two");
    } catch (const TCommandError &e) {
        QCOMPARE(e.message(), QStringLiteral("There are only 2 changes to undo."));
    }
    QCOMPARE(contents(f->dm->Connection()), before);
    QCOMPARE(Commands::Undo(*f->dm, 2).size(), size_t(2));
    // Both deletions are undone, so all 6 rows from setUp are back.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 6);
    // Redo is all or nothing too: three of two is refused and the count stays 6.
    QVERIFY_THROWS_EXCEPTION(TCommandError, Commands::Redo(*f->dm, 3));
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 6);
}

void TestHistory::fileOperationsAreListedButNotUndone()
{
    Ledger l = setUp();
    Commands::DeleteTransactions(*f->dm, {l.tids[0]});
    TBudgetFile entry;
    entry.FFileName = f->dm->ConnectionParameters().FileName;
    entry.FAlias = QStringLiteral("Home");
    // The file commands need a current budget file entry. It is cleared before the stack object
    // goes away.
    f->dm->BudgetFileStore().CurrentBudgetFile = &entry;
    try {
        Commands::Compact(*f->dm);
        // The connection is opened again before SetPassword runs on the compacted file.
        f->dm->DBConnectionOpen();
        Commands::SetPassword(*f->dm, QStringLiteral("secret"));
    } catch (const TCommandError &e) {
        QFAIL(qPrintable(e.message()));
    }
    f->dm->BudgetFileStore().CurrentBudgetFile = nullptr;
    // The file now has a password, so the connection must be opened with it.
    f->dm->SetConnectionParameters(f->dm->ConnectionParameters().FileName,
                                   QStringLiteral("secret"));
    f->dm->DBConnectionOpen();
    const std::vector<ChangeHistory::TEntry> history = Commands::History(*f->dm);
    // Three entries: the deletion, Compact and Set password.
    QCOMPARE(history.size(), size_t(3));
    QCOMPARE(history[0].Description, QStringLiteral("Set password"));
    QCOMPARE(history[1].Description, QStringLiteral("Compact"));
    QVERIFY(history[0].Kind == ChangeHistory::TKind::FileLevel);
    // Undo passes over them to the change before.
    QCOMPARE(Commands::Undo(*f->dm).front().Description, QStringLiteral("Delete 1 transaction"));
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 6);
    // Only file-level entries remain, and they are not undoable.
    QVERIFY(!Commands::NextUndo(*f->dm));
}

void TestHistory::aChangeLargerThanOneValueIsKeptInParts()
{
    // Keeps two entries, so two later commands push this change out.
    f->dm->Settings()->WriteInteger(Ini::HistoryKeep, 2);
    Ledger l = setUp();
    TSqlConnection &c = f->dm->Connection();
    {
        // One transaction for the 4000 inserts.
        TSqlTransaction t(c);
        for (int i = 0; i < 4000; ++i)
            f->addTransaction(day(2023, 1 + i % 12, 1 + i % 28), ttExpense, 1 + i, l.food,
                              QStringLiteral("%1 ").arg(i).repeated(40).left(200));
        t.Commit();
    }
    const QStringList before = contents(c);
    // Only the 4000 rows from 2023 are deleted, because setUp's rows fall in 2024.
    Commands::DeleteTransactionsInRange(*f->dm, day(2023, 1, 1), day(2023, 12, 31));
    const QStringList after = contents(c);
    // The entry has no inline changes. Its data lies in more than one row of the parts table.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(changes) FROM penricot_history")).toInt(), 0);
    QVERIFY(f->scalar(QStringLiteral("SELECT count(*) FROM penricot_historychanges")).toInt() > 1);
    Commands::Undo(*f->dm);
    QCOMPARE(contents(c), before);
    Commands::Redo(*f->dm);
    QCOMPARE(contents(c), after);
    QVERIFY(f->dm->MonthTotals().Verify(true).isEmpty());
    // Pruned with its entry.
    Commands::MoveTransactions(*f->dm, {l.tids[0]}, l.food);
    Commands::MoveTransactions(*f->dm, {l.tids[1]}, l.food);
    // The two moves fill the two kept places, so the large entry is pruned and its parts go with
    // it.
    QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM penricot_historychanges")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
