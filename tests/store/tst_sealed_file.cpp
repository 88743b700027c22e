// Password-protected budget files: no plain text in the file or its journal, a wrong password
// and an altered page are clear messages through the real command line, and the documented
// format lets another reader open a file with its password.

#include "data/data_module.h"
#include "store/sealed_vfs.h"
#include "store/sql_engine.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sodium.h>
#include <sqlite3.h>

namespace {

// Password that seals every file in these tests. The wrong password tried later differs from it
// only in the last character.
const char Secret[] = "tr0ub4dor &3";
// Note written into each transaction. Its absence from the raw bytes shows that no plain text
// leaks, and a LIKE on its first word counts the rows.
const char Note[] = "Lisbon holiday fund";

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents. It returns false when the open fails or the write is short, so
// callers wrap it in QVERIFY.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

ProcessRun cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunProcess(QStringLiteral(PENRICOT_CLI), args, input, 60000);
}

// A protected budget file holding `count` transactions with the note, made by the command line.
void makeProtectedBudget(const QString &file, int count)
{
    // The check command with a password makes the sealed file, and rows are then added through
    // TSqlConnection in one transaction. Each note gets its own number, for example "Lisbon
    // holiday fund 0". A failing QVERIFY2 here returns from this helper only, but Qt Test still
    // records the failure.
    const ProcessRun made = cli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")},
                                QByteArray(Secret) + '\n');
    QVERIFY2(made.exitCode == 0, made.err.constData());
    TSqlConnection c;
    c.Open(file, QString::fromUtf8(Secret));
    TSqlTransaction tx(c);
    for (int i = 0; i < count; ++i)
        c.Execute(QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, catid, "
                                 "notes) VALUES ('2024-03-05', 1, 0, 12500, 0, :n)"),
                  {TParam::Text(QStringLiteral("n"), QStringLiteral("%1 %2").arg(Note).arg(i))});
    tx.Commit();
}

// Opens the file with the command line and closes it as the program does.
void closeCleanly(const QString &file)
{
    const ProcessRun run = cli({QStringLiteral("check"), file, QStringLiteral("--password-stdin")},
                               QByteArray(Secret) + '\n');
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

// The keys of docs/budget-file-format.md for the file's header and the password.
struct Keys
{
    // Subkeys of the master key, by their use below: page opens pages, check hashes the first 68
    // header bytes, state hashes the first 144 header bytes, and digest hashes each page's
    // trailing 40 bytes into the page digest.
    unsigned char page[32], check[32], state[32], digest[32];
};
// Derives the master key with Argon2id from Secret, the 16-byte salt at header offset 52, and the
// given ops and memory limits. It then derives the four subkeys with ids 1 to 4 under one context.
// On any failure the keys stay all zero, so later comparisons fail instead of reading garbage.
Keys keysOf(const QByteArray &header, quint64 ops, quint64 mem)
{
    Keys keys{};
    if (sodium_init() < 0)
        return keys;
    unsigned char master[32];
    if (crypto_pwhash(master, sizeof master, Secret, std::strlen(Secret),
                      reinterpret_cast<const unsigned char *>(header.constData() + 52), ops,
                      size_t(mem), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return keys;
    crypto_kdf_derive_from_key(keys.page, 32, 1, "PnrcPage", master);
    crypto_kdf_derive_from_key(keys.check, 32, 2, "PnrcPage", master);
    crypto_kdf_derive_from_key(keys.state, 32, 3, "PnrcPage", master);
    crypto_kdf_derive_from_key(keys.digest, 32, 4, "PnrcPage", master);
    return keys;
}

// Keyed 32-byte generic hash (BLAKE2b in libsodium), as used for the header check, the state hash
// and the page digest.
QByteArray keyedHash(const unsigned char key[32], const QByteArray &data)
{
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(data.constData()),
                       quint64(data.size()), key, 32);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}

// Reads `size` bytes at `offset` as a big-endian unsigned number. For example, bytes 00 00 10 00
// at offset 20 give 4096.
quint64 be(const QByteArray &bytes, int offset, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}

} // namespace

// Qt Test calls init before each slot, giving each a fresh home and the path sealed.pnrc, which
// the slot then creates.
class TestSealedFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void noPlainTextInFileOrJournal();
    void wrongPasswordIsClear();
    void alteredFileIsClear_data();
    void alteredFileIsClear();
    void olderPagesAreReported_data();
    void olderPagesAreReported();
    void versionOneFileOpensAndIsUpgraded();
    void cleanCloseBesideAnotherWriter();
    void documentedFormatReadsWithThePassword();
    void passwordChangeKeepsIdentityAndData();

private:
    std::unique_ptr<TestHome> home;
    QString file;
};

void TestSealedFile::init()
{
    home = std::make_unique<TestHome>();
    file = home->file(QStringLiteral("sealed.pnrc"));
}

void TestSealedFile::noPlainTextInFileOrJournal()
{
    // 2000 rows fill enough pages that the update below needs well over eight pages of journal.
    makeProtectedBudget(file, 2000);
    QVERIFY(TSqlConnection::IsSealed(file));
    QVERIFY(!fileBytes(file).contains(Note));
    QVERIFY(!fileBytes(file).contains("CREATE TABLE"));

    // Halfway through a change the journal holds the pages as they were, notes included;
    // the file and journal as they are at that moment are what a kill would leave.
    const QString journal = file + QStringLiteral("-journal");
    const QString left = home->file(QStringLiteral("left.pnrc"));
    {
        TSqlConnection c;
        c.Open(file, QString::fromUtf8(Secret));
        TSqlTransaction tx(c);
        // Execute returns the number of rows changed, one for each inserted transaction.
        QCOMPARE(c.Execute(QStringLiteral("UPDATE transactions SET notes = 'gone'")), 2000);
        // With the transaction still open, the journal already exceeds eight 4096-byte pages.
        // Neither the journal nor the file shows the old note or the new text in clear.
        QVERIFY(QFileInfo(journal).size() > 8 * 4096);
        QVERIFY(!fileBytes(journal).contains(Note));
        QVERIFY(!fileBytes(file).contains(Note));
        QVERIFY(!fileBytes(file).contains("gone"));
        // Copying both files while the transaction is open captures the pair that a killed process
        // would leave. The transaction itself is left uncommitted when the block ends.
        QVERIFY(writeBytes(left, fileBytes(file)));
        QVERIFY(writeBytes(left + QStringLiteral("-journal"), fileBytes(journal)));
    }
    // The left-behind pair is rolled back from the sealed journal on the next opening.
    const ProcessRun totals = cli({QStringLiteral("totals"), left, QStringLiteral("--month"),
                                   QStringLiteral("2024-03"), QStringLiteral("--password-stdin")},
                                  QByteArray(Secret) + '\n');
    // Opening the copy through totals rolls the journal back, so afterwards all 2000 notes still
    // start with "Lisbon".
    QVERIFY2(totals.exitCode == 0, totals.err.constData());
    TSqlConnection c;
    c.Open(left, QString::fromUtf8(Secret));
    TSqlStatement notes(c, QStringLiteral("SELECT count(*) FROM transactions WHERE notes LIKE "
                                          "'Lisbon%'"));
    QVERIFY(notes.step());
    QCOMPARE(notes.columnInt64(0), 2000);
}

void TestSealedFile::wrongPasswordIsClear()
{
    makeProtectedBudget(file, 3);
    const QByteArray before = fileBytes(file);
    // A near-miss password and an empty line must each exit with 1 and name the password as wrong
    // or missing. The file must stay unchanged.
    for (const QByteArray &typed : {QByteArray("tr0ub4dor &4\n"), QByteArray("\n")}) {
        const ProcessRun run = cli({QStringLiteral("totals"), file, QStringLiteral("--month"),
                                    QStringLiteral("2024-03"), QStringLiteral("--password-stdin")},
                                   typed);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("password") && run.err.contains("wrong or missing"),
                 run.err.constData());
    }
    QCOMPARE(fileBytes(file), before);
}

void TestSealedFile::alteredFileIsClear_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // Offsets assume 4096-byte pages after a 4096-byte header. 4200 lies in the first page, and
    // -2000 counts back from the end into the last page's sealed data. -30 lands in that page's
    // 24-byte nonce (the last 40 to 16 bytes) and -1 in its tag. Changing the salt at 60 changes
    // the derived key, so the file reads like a wrong password. Offset 22 lies inside the
    // page-size field at 20 to 24.
    const QString sealMessage = QStringLiteral("does not match its seal");
    QTest::newRow("byte in the first page") << "flip:4200" << sealMessage;
    QTest::newRow("byte in a later page") << "flip:-2000" << sealMessage;
    QTest::newRow("nonce of a page") << "flip:-30" << sealMessage;
    QTest::newRow("tag of a page") << "flip:-1" << sealMessage;
    QTest::newRow("two pages swapped") << "swap" << sealMessage;
    QTest::newRow("salt in the header") << "flip:60"
                                        << "wrong or missing";
    QTest::newRow("page size in the header") << "flip:22"
                                             << "header is not valid";
}

void TestSealedFile::alteredFileIsClear()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    makeProtectedBudget(file, 300);
    QByteArray bytes = fileBytes(file);
    QVERIFY(bytes.size() > 6 * 4096);
    if (change == QLatin1String("swap")) {
        // Swaps the third and fourth data pages whole. Each page keeps its own nonce and tag, so
        // only the page number bound into the seal can reveal the move.
        const QByteArray a = bytes.mid(4096 + 2 * 4096, 4096);
        const QByteArray b = bytes.mid(4096 + 3 * 4096, 4096);
        bytes.replace(4096 + 2 * 4096, 4096, b);
        bytes.replace(4096 + 3 * 4096, 4096, a);
    } else {
        // "flip:4200".mid(5) gives "4200". A negative value counts back from the end, so -1 is the
        // last byte.
        qsizetype at = change.mid(5).toLongLong();
        if (at < 0)
            at += bytes.size();
        // XOR with 1 flips the lowest bit of that one byte.
        bytes[at] = char(bytes.at(at) ^ 0x01);
    }
    QVERIFY(writeBytes(file, bytes));
    // Both a normal read and a full check must refuse the altered file with exit 1 and the
    // expected message, and neither may rewrite it.
    for (const QString &command : {QStringLiteral("totals"), QStringLiteral("check")}) {
        QStringList args{command, file, QStringLiteral("--password-stdin")};
        if (command == QLatin1String("totals"))
            args << QStringLiteral("--month") << QStringLiteral("2024-03");
        else
            args << QStringLiteral("--full");
        const ProcessRun run = cli(args, QByteArray(Secret) + '\n');
        QVERIFY2(run.exitCode == 1, run.out.constData());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }
    QCOMPARE(fileBytes(file), bytes);
}

void TestSealedFile::olderPagesAreReported_data()
{
    QTest::addColumn<QString>("taken");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("message");
    const QString older = QStringLiteral("put back from an older copy");
    // Each seal taken from the older copy is valid in itself. A file written aside and renamed
    // (as a synced copy arrives) is compared on opening; one changed in place may keep its
    // times within the clock's tick, so only the check is asked about it.
    QTest::newRow("a data page") << "data" << false << older;
    QTest::newRow("the first page") << "first" << false << older;
    QTest::newRow("a data page, in place") << "data" << true << older;
    QTest::newRow("every page, under the newer header")
        << "all" << false << QStringLiteral("pages, but had");
}

void TestSealedFile::olderPagesAreReported()
{
    QFETCH(QString, taken);
    QFETCH(bool, inPlace);
    QFETCH(QString, message);
    makeProtectedBudget(file, 300);
    closeCleanly(file);
    // Bytes of a cleanly closed file before the change. Every page in it carries a seal that is
    // valid on its own.
    const QByteArray older = fileBytes(file);
    {
        TSqlConnection c;
        c.Open(file, QString::fromUtf8(Secret));
        // Changing every seventh note and then doubling the table rewrites existing pages and
        // appends new ones, so the file grows past `older`.
        c.Execute(QStringLiteral("UPDATE transactions SET notes = 'changed ' || notes "
                                 "WHERE rowid % 7 = 0"));
        c.Execute(QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, outflow, "
                                 "catid, notes) SELECT tdate, typeid, inflow, outflow, catid, "
                                 "'more ' || notes FROM transactions"));
    }
    closeCleanly(file);
    QByteArray bytes = fileBytes(file);
    QVERIFY(bytes.size() > older.size());
    const int pageSize = 4096;
    if (taken == QLatin1String("all")) {
        // The newer header over every older page. The page count and digest kept in the header no
        // longer match, which is reported with "pages, but had".
        bytes = bytes.left(4096) + older.mid(4096);
    } else {
        // Starts at the first page. For "data" the loop moves `at` to the last page that differs
        // between the copies while lying wholly inside the older file. The next two checks confirm
        // that such a page was found and really differs.
        qsizetype at = 4096;
        if (taken == QLatin1String("data"))
            // The last page the change rewrote that the older copy also has.
            for (qsizetype page = 4096 + pageSize; page + pageSize <= older.size();
                 page += pageSize)
                if (older.mid(page, pageSize) != bytes.mid(page, pageSize))
                    at = page;
        QVERIFY(at > 4096 || taken == QLatin1String("first"));
        QVERIFY(older.mid(at, pageSize) != bytes.mid(at, pageSize));
        bytes.replace(at, pageSize, older.mid(at, pageSize));
    }
    if (inPlace) {
        QVERIFY(writeBytes(file, bytes));
    } else {
        // Writing the bytes aside and renaming them over the file imitates a synced copy arriving.
        const QString aside = file + QStringLiteral(".synced");
        QVERIFY(writeBytes(aside, bytes));
        QVERIFY(QFile::remove(file) && QFile::rename(aside, file));
    }
    const QStringList commands =
        inPlace ? QStringList{QStringLiteral("check")}
                : QStringList{QStringLiteral("totals"), QStringLiteral("check")};
    for (const QString &command : commands) {
        QStringList args{command, file, QStringLiteral("--password-stdin")};
        if (command == QLatin1String("totals"))
            args << QStringLiteral("--month") << QStringLiteral("2024-03");
        const ProcessRun run = cli(args, QByteArray(Secret) + '\n');
        QVERIFY2(run.exitCode == 1, run.out.constData());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }
    QCOMPARE(fileBytes(file), bytes);
}

void TestSealedFile::versionOneFileOpensAndIsUpgraded()
{
    makeProtectedBudget(file, 40);
    closeCleanly(file);
    QByteArray bytes = fileBytes(file);
    // A freshly closed file has header version 2 in the 4-byte field at 16.
    QCOMPARE(be(bytes, 16, 4), 2u);
    const Keys keys = keysOf(bytes.left(4096), be(bytes, 36, 8), be(bytes, 44, 8));
    // The header as the first builds wrote it: version 1, no state block.
    bytes[19] = 1;
    bytes.replace(100, 76, QByteArray(76, '\0'));
    bytes.replace(68, 32, keyedHash(keys.check, bytes.left(68)));
    QVERIFY(writeBytes(file, bytes));
    const ProcessRun totals = cli({QStringLiteral("totals"), file, QStringLiteral("--month"),
                                   QStringLiteral("2024-03"), QStringLiteral("--password-stdin")},
                                  QByteArray(Secret) + '\n');
    // The version-1 file opens, and the header is rewritten as version 2 with a clean-close state
    // and a check recomputed over the new first 68 bytes.
    QVERIFY2(totals.exitCode == 0, totals.err.constData());
    const QByteArray upgraded = fileBytes(file);
    QCOMPARE(be(upgraded, 16, 4), 2u);
    QCOMPARE(be(upgraded, 100, 4), 1u); // closed cleanly
    QCOMPARE(upgraded.mid(68, 32), keyedHash(keys.check, upgraded.left(68)));
}

void TestSealedFile::cleanCloseBesideAnotherWriter()
{
    makeProtectedBudget(file, 20);
    closeCleanly(file);
    const QString password = QString::fromUtf8(Secret);
    // Adds one row in its own committed transaction.
    const auto addRow = [](Tdm &dm) {
        TSqlTransaction tx(dm.Connection());
        dm.Connection().Execute(QStringLiteral("INSERT INTO transactions (tdate, typeid, inflow, "
                                               "outflow, catid, notes) VALUES ('2024-03-06', 1, "
                                               "0, 100, 0, 'beside')"));
        tx.Commit();
    };
    // Reads the 4-byte state at offset 100: 1 after a clean close, 2 while the file is in use.
    const auto state = [&] { return be(fileBytes(file), 100, 4); };
    Tdm first;
    Tdm second;
    // Both Tdm objects open the same file with the same password before any change, and each
    // passes its opening check.
    for (Tdm *dm : {&first, &second}) {
        dm->SetConnectionParameters(file, password);
        dm->DBConnectionOpen();
        QVERIFY(dm->CheckFailure().isEmpty());
    }
    addRow(second);
    QCOMPARE(state(), 2u); // in use
    addRow(first);
    first.DBConnectionClose();
    QCOMPARE(state(), 1u); // closed cleanly, while the second is still open
    // The second writer's next change clears that mark before its pages change; it then ends
    // as a crash would, without a clean close.
    addRow(second);
    QCOMPARE(state(), 2u);
    // Closing the raw connection instead of calling DBConnectionClose skips the clean-close step,
    // so the state stays 2.
    second.Connection().Close();
    Tdm third;
    third.SetConnectionParameters(file, password);
    third.DBConnectionOpen();
    // The third opening passes its check even though the file ended in use. It sees all three
    // 'beside' rows: two added by the second writer and one by the first.
    QVERIFY2(third.CheckFailure().isEmpty(), qPrintable(third.CheckFailure()));
    QCOMPARE(third
                 .GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE notes = "
                                        "'beside'"))
                 .toInt(),
             3);
}

void TestSealedFile::documentedFormatReadsWithThePassword()
{
    makeProtectedBudget(file, 50);
    const QByteArray bytes = fileBytes(file);
    // docs/budget-file-format.md, read without the program's code.
    QCOMPARE(bytes.left(16), QByteArray("Penricot sealed\0", 16));
    // Page size comes from offset 20. Offset 24 holds 40, the bytes each page keeps for a 24-byte
    // nonce and a 16-byte tag, as the decryption below uses.
    const int pageSize = int(be(bytes, 20, 4));
    QCOMPARE(be(bytes, 24, 4), 40u);
    QCOMPARE(be(bytes, 28, 4), 1u);
    QCOMPARE(be(bytes, 32, 4), 1u);
    // Pages start after the 4096-byte header and fill the rest of the file exactly.
    QCOMPARE((bytes.size() - 4096) % pageSize, 0);
    QVERIFY(sodium_init() >= 0);
    unsigned char master[32];
    // The 16-byte salt at 52 and the ops and memory limits at 36 and 44 feed Argon2id to give the
    // master key.
    const QByteArray salt = bytes.mid(52, 16);
    QCOMPARE(crypto_pwhash(master, sizeof master, Secret, std::strlen(Secret),
                           reinterpret_cast<const unsigned char *>(salt.constData()),
                           be(bytes, 36, 8), size_t(be(bytes, 44, 8)),
                           crypto_pwhash_ALG_ARGON2ID13),
             0);
    unsigned char pageKey[32];
    unsigned char checkKey[32];
    crypto_kdf_derive_from_key(pageKey, sizeof pageKey, 1, "PnrcPage", master);
    crypto_kdf_derive_from_key(checkKey, sizeof checkKey, 2, "PnrcPage", master);
    // The check at 68 is a keyed hash of the first 68 bytes under subkey 2. Matching it confirms
    // the password from the header alone.
    unsigned char check[32];
    crypto_generichash(check, sizeof check,
                       reinterpret_cast<const unsigned char *>(bytes.constData()), 68, checkKey,
                       sizeof checkKey);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(check), 32), bytes.mid(68, 32));

    QByteArray plain;
    // Page numbers start at 1, for the page at offset 4096.
    for (qsizetype at = 4096, page = 1; at < bytes.size(); at += pageSize, ++page) {
        const auto *sealed = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        // The additional data is 'M' followed by the page number as 8 big-endian bytes; for page 3
        // that is M 00 00 00 00 00 00 00 03. A page moved to another position therefore fails to
        // open.
        unsigned char ad[9] = {'M'};
        for (int i = 0; i < 8; ++i)
            ad[1 + i] = static_cast<unsigned char>(quint64(page) >> (8 * (7 - i)));
        QByteArray out(pageSize, '\0');
        // In each page the first pageSize - 40 bytes are ciphertext, the nonce starts at pageSize
        // - 40 and the tag fills the last 16. With 4096-byte pages that leaves 4056 bytes of data.
        // `out` keeps the full page size, with its last 40 bytes left zero.
        QCOMPARE(crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                     reinterpret_cast<unsigned char *>(out.data()), nullptr, sealed,
                     quint64(pageSize - 40), sealed + pageSize - 16, ad, sizeof ad,
                     sealed + pageSize - 40, pageKey),
                 0);
        plain += out;
    }
    // The joined plain pages begin with SQLite's header string, so they form an ordinary SQLite
    // database.
    QCOMPARE(plain.left(16), QByteArray("SQLite format 3\0", 16));

    // Closed cleanly: the state block holds the number of pages and their digest, sealed.
    closeCleanly(file);
    const QByteArray closed = fileBytes(file);
    QCOMPARE(be(closed, 16, 4), 2u);
    QCOMPARE(be(closed, 100, 4), 1u);
    const Keys keys = keysOf(closed.left(4096), be(closed, 36, 8), be(closed, 44, 8));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(keys.page), 32),
             QByteArray(reinterpret_cast<const char *>(pageKey), 32));
    QByteArray digest(32, '\0');
    quint64 pages = 0;
    // The digest XORs, over all pages, a keyed hash of the page number as 8 big-endian bytes
    // followed by that page's 40-byte nonce and tag. With three pages it is h(1) ^ h(2) ^ h(3).
    // The page count sits at 104, the digest at 112, and a hash of the first 144 bytes at 144.
    for (qsizetype at = 4096; at < closed.size(); at += pageSize) {
        QByteArray item(8, '\0');
        ++pages;
        for (int i = 0; i < 8; ++i)
            item[i] = char(pages >> (8 * (7 - i)));
        const QByteArray h = keyedHash(keys.digest, item + closed.mid(at + pageSize - 40, 40));
        for (int i = 0; i < 32; ++i)
            digest[i] = char(digest.at(i) ^ h.at(i));
    }
    QCOMPARE(be(closed, 104, 8), pages);
    QCOMPARE(closed.mid(112, 32), digest);
    QCOMPARE(closed.mid(144, 32), keyedHash(keys.state, closed.left(144)));
    QVERIFY(plain.contains(Note));
    // Written out as a plain file, the decrypted pages open read-only in SQLite itself and show
    // all 50 rows.
    const QString copy = home->file(QStringLiteral("read-by-another-tool.db"));
    QVERIFY(writeBytes(copy, plain));
    sqlite3 *db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM transactions", -1, &count, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(count), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(count, 0), 50);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

void TestSealedFile::passwordChangeKeepsIdentityAndData()
{
    makeProtectedBudget(file, 20);
    const QByteArray salt = fileBytes(file).mid(52, 16);
    // Stdin gives the current password, then the new one, one per line.
    const ProcessRun changed =
        cli({QStringLiteral("password"), file}, QByteArray(Secret) + "\nnew one\n");
    QVERIFY2(changed.exitCode == 0, changed.err.constData());
    QVERIFY(TSqlConnection::IsSealed(file));
    QVERIFY(fileBytes(file).mid(52, 16) != salt); // a fresh salt and key
    // An empty new password removes the protection. The file gets a plain header and opens with an
    // empty password, keeping its application id and its 20 rows.
    const ProcessRun removed = cli({QStringLiteral("password"), file}, "new one\n\n");
    QVERIFY2(removed.exitCode == 0, removed.err.constData());
    QVERIFY(TSqlConnection::HasPlainHeader(file));
    TSqlConnection c;
    c.Open(file, QString());
    TSqlStatement id(c, QStringLiteral("PRAGMA application_id"));
    QVERIFY(id.step());
    QCOMPARE(id.columnInt64(0), 0x506e7263);
    TSqlStatement rows(c, QStringLiteral("SELECT count(*) FROM transactions"));
    QVERIFY(rows.step());
    QCOMPARE(rows.columnInt64(0), 20);
    QVERIFY(c.CheckIntegrity(true).isEmpty());
}

QTEST_GUILESS_MAIN(TestSealedFile)
#include "tst_sealed_file.moc"
