#pragma once

#include "shell/money.h"
#include "store/sealed_vfs.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The budget file engine: the system's SQLite through a thin wrapper, with password-protected
// files sealed page by page (store/sealed_vfs.h). Every failure is thrown as
// a TDatabaseError carrying the engine's own message.

// The engine's application id that every budget file carries ("Pnrc"); files of earlier
// versions may carry none (0).
constexpr int BudgetFileApplicationId = 0x506e7263;

class TDatabaseError : public std::runtime_error
{
public:
    enum class Kind
    {
        Engine,         // any error the engine reports while running SQL
        FileNotFound,   // the budget file does not exist
        NotABudgetFile, // empty, not a database, damaged or truncated
        PasswordFailed, // the file is encrypted and the key is wrong or missing
        NotConnected,   // the connection is closed
        Busy,           // another program holds the file locked for longer than we wait
        ReadOnly,       // the file can only be read (permissions, read-only medium)
        Untrusted,      // the file holds code of its own (triggers, views) or is another
                        // program's database
        Damaged,        // the contents fail their checks: a sealed page that was altered, a
                        // failed quick or integrity check
        Replaced,       // another process put a new file in place of the open one (a password
                        // change, a compaction, a restore); nothing was written
    };

    TDatabaseError(const QString &message, Kind kind = Kind::Engine, int engineCode = 0);

    Kind kind() const { return m_kind; }
    int engineCode() const { return m_engineCode; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
    int m_engineCode;
};

// How a value is bound to a named parameter.
enum class TParamType
{
    ptText,     // text as given
    ptInteger,  // 64-bit integer
    ptMoney,    // an amount (double) stored as exact ten-thousandths
    ptDate,     // a day number: "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when it has a time of day
    ptDateTime, // a day number, always "YYYY-MM-DD HH:MM:SS"
};

// A named parameter and its value. Names are given without the leading ':'. A null value binds
// SQL NULL.
struct TParam
{
    QString Name;
    TParamType Type = TParamType::ptText;
    QVariant Value;

    static TParam Text(const QString &name, const QString &value);
    static TParam Integer(const QString &name, qint64 value);
    static TParam Money(const QString &name, double amount);
    static TParam Date(const QString &name, double date);
    static TParam DateTime(const QString &name, double date);
    static TParam Null(const QString &name);
};
using TParams = std::vector<TParam>;

// The engine value a parameter of the given type stands for: qint64, QString or null. Throws
// TDatabaseError when the value cannot be converted (a date that is not a day number, text
// given for an integer).
QVariant StorageValue(const QVariant &value, TParamType type);

class TSqlConnection;

// One prepared statement (RAII). Exactly one SQL statement per object: trailing statements are
// refused, so text pasted after a bound value can never run.
class TSqlStatement
{
public:
    TSqlStatement(TSqlConnection &connection, const QString &sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    // The parameter names of the statement without their ':' ("from_date").
    QStringList parameterNames() const;
    bool hasParameter(const QString &name) const;
    // Binds by name; throws when the statement has no such parameter.
    void bind(const TParam &param);
    void bindAll(const TParams &params);
    // Binds an engine value (qint64, double, QString, QByteArray or null) by position (1-based).
    void bindStorage(int position, const QVariant &value);
    void clearBindings();

    // Runs one step: true while a row is available.
    bool step();
    void reset();
    // Runs to completion; the number of rows changed.
    int execute();

    int columnCount() const;
    QString columnName(int column) const;
    // The declared type of a column read straight from a table ("MONEY", "TEXT(31)"); empty for
    // expressions.
    QString columnDeclType(int column) const;
    // The engine value of a column of the current row: qint64, double, QString, QByteArray or
    // an invalid QVariant for NULL.
    QVariant columnValue(int column) const;
    bool columnIsNull(int column) const;
    qint64 columnInt64(int column) const;
    QString columnText(int column) const;
    // A sum as penricot_sum gives it (an integer, or a 16-byte blob beyond 64 bits).
    TMoneySum columnMoneySum(int column) const;

private:
    TSqlConnection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_text; // the SQL text, under which the prepared statement is kept for reuse
};

// The one connection to a budget file (RAII). Opening validates the file before anything can
// be written to it: a file that is not a budget file, or is protected by another password, is
// left byte-for-byte as it was.
//
// A budget file is untrusted input. Opening refuses a file that holds triggers or views (the
// program makes none), and an authorizer installed on the connection refuses every statement
// that would run code stored in the file (trigger or view bodies) or call an SQL function
// outside the program's own set; values longer than MaxValueBytes are refused when read. The
// busy timeout is set before the first read, so a file another process is writing is waited
// for; one that stays locked is reported as in use (Kind::Busy), never as damaged.
class TSqlConnection
{
public:
    enum class OpenMode
    {
        OpenExisting,
        CreateIfMissing,
        ReadOnly, // an existing file, for reading only (a file that failed its check)
    };

    // The longest text or blob the engine reads or writes (a note is 200 characters).
    static constexpr int MaxValueBytes = 1 << 20;
    // The page size of new files.
    static constexpr int DefaultPageSize = 4096;
    // How long a statement waits for another process's lock.
    static constexpr int BusyTimeoutMs = 10000;

    TSqlConnection() = default;
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    // Opens the file with the password (empty: none). A file without encryption opens whatever
    // password is given. Throws TDatabaseError; its kind tells a wrong password from a file that
    // is no budget file. The password is used for the key only and is not kept.
    void Open(const QString &fileName, const QString &password,
              OpenMode mode = OpenMode::OpenExisting);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // The file could not be opened for writing (permissions, a read-only medium): it is open
    // for reading, and every write fails with a ReadOnly error.
    bool IsReadOnly() const { return m_readOnly; }
    const QString &fileName() const { return m_fileName; }
    // Opens the file `other` has open once more, with its key, for a second engine connection of
    // this process (one that holds the write lock while the other reads). Nothing is checked:
    // `other` was. Throws TDatabaseError.
    void OpenBeside(const TSqlConnection &other);
    // Whether the path no longer names the file this connection has open: another process
    // renamed a new file over it (or removed it). The write lock taken on the old file then
    // guards nothing.
    bool FileReplaced() const;
    // The kind of the error of the last Open, Engine when it succeeded.
    TDatabaseError::Kind lastOpenError() const { return m_lastOpenError; }

    // The engine's check of the open file: PRAGMA quick_check, or integrity_check when full.
    // The problems found (at most maxProblems); empty when the file is sound. A check that
    // cannot read the file reports that as its problem.
    QStringList CheckIntegrity(bool full, int maxProblems = 20);
    // A sealed file's pages against the digest its header recorded at its last clean close
    // (see SealedVfs::CheckPages), read under a read lock; NotSealed for a plain file.
    SealedVfs::TPagesCheck CheckPages();
    // Records a sealed file open for writing as closed cleanly with its pages as they are now
    // (under the write lock, waited for briefly); false when it could not (a plain file, a
    // busy or read-only file, an open transaction).
    bool RecordCleanClose();

    // Runs one statement that returns no rows; the number of rows changed.
    int Execute(const QString &sql, const TParams &params = {});
    // The id given to the last row appended on this connection.
    qint64 LastInsertId() const;

    // Writes a copy of the open database to a new file, sealed with the password under a fresh
    // salt (empty: a plain file), with the engine's VACUUM INTO; header fields such as the
    // file's identity travel along. The target must not exist yet (or be an empty file the
    // caller made for it); on failure no target is left behind.
    void ExportTo(const QString &targetFileName, const QString &password);

    // Declares a trigger or view the program itself keeps in budget files, with its exact
    // CREATE text (as sqlite_master holds it). A file holding it with that text is accepted and
    // its code runs; any other trigger or view makes the file refused. Call at start-up.
    static void RegisterOwnStoredCode(const QString &name, const QString &createSql);

    // Does the file start like an unencrypted SQLite database?
    static bool HasPlainHeader(const QString &fileName);
    // Is the file protected by a password (sealed pages)?
    static bool IsSealed(const QString &fileName);

    sqlite3 *handle() const;
    // Prepared statements kept by their SQL text, so that a statement run again (a row posted,
    // a total kept, a command's checks) is not parsed and planned again. Take hands one out of
    // the keeping (null when none is kept); Keep takes back one that is done, reset and
    // unbound, or finalizes it when one is kept already or it belongs to another handle.
    sqlite3_stmt *TakeStatement(const QByteArray &sql);
    void KeepStatement(const QByteArray &sql, sqlite3_stmt *statement);
    // Throws the connection's current error with the engine's message.
    [[noreturn]] void throwError(int code, const QString &context = QString()) const;

private:
    static QHash<QByteArray, QString> &ownStoredCode();
    static int authorize(void *self, int action, const char *arg1, const char *arg2,
                         const char *database, const char *insideOf);
    void openHandle(const QString &fileName, int flags);
    // Makes a new empty database file (sealed with the password when one is given).
    void createFile(const QString &fileName, const QString &password);
    void closeHandle();
    void checkFileAndKey(const QString &fileName, const QString &password, OpenMode mode,
                         const QString &shown);
    void probe(const QString &fileName, const QString &shown, bool readOnly);
    void refuseForeignSchema(const QString &shown);

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    // The token of the sealed file's key (empty: a plain file); see SealedVfs::Remember.
    QByteArray m_keyToken;
    bool m_readOnly = false;
    // Triggers and views (lower-case names) that this connection's own statements created.
    QSet<QByteArray> m_ownCode;
    QHash<QByteArray, sqlite3_stmt *> m_statements; // see TakeStatement
    void dropStatements();
    TDatabaseError::Kind m_lastOpenError = TDatabaseError::Kind::Engine;
};

// One engine transaction (RAII): rolled back unless Commit() is called. Used where several
// statements must succeed or fail together (rebuilding a table). The outermost one takes the
// write lock at once and then makes sure the path still names the open file: when another
// process replaced it, nothing is written and a TDatabaseError of kind Replaced is thrown.
class TSqlTransaction
{
public:
    explicit TSqlTransaction(TSqlConnection &connection);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction &) = delete;
    TSqlTransaction &operator=(const TSqlTransaction &) = delete;

    void Commit();

private:
    TSqlConnection &m_connection;
    bool m_outermost;
    bool m_done = false;
};

// A name quoted as an SQL identifier ("my""table"); names from a file's catalogue go into SQL
// only this way.
QString QuoteIdentifier(const QString &name);
// True for plain names the program itself writes into SQL (letters, digits, '_').
bool IsPlainIdentifier(const QString &name);

// Sums in SQL: the program's statements sum money with penricot_sum(x), which is exact in 128
// bits, and add and subtract sums with penricot_add(a, b) and penricot_net(a, b). A sum that fits
// 64 bits is an integer; a larger one a 16-byte blob (TMoneySum::ToBlob). These read and write that
// form.
QVariant MoneySumStorage(TMoneySum sum);
TMoneySum MoneySumOfStorage(const QVariant &value);
// A money value another program stored as a real, in ten-thousandths: rounded half away from
// zero, saturated at the 64-bit range.
qint64 MoneyUnitsOfStoredReal(double units);
