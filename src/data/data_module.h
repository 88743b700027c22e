#pragma once

#include "i18n/translator.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/settings_store.h"
#include "store/backup.h"
#include "store/budget_file_store.h"
#include "store/query.h"
#include "store/schema_model.h"
#include "store/sql_engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class TBaseTransaction;
class TCategoryStore;
class TLedgerTexts;
class TPeriodTotals;
class TTransactionStore;

// Where the budget file is and its password. The password opens the file and is never logged,
// shown or written anywhere.
struct TConnectionParameters
{
    QString FileName;
    QString Password;
};

// The data module: owner of the settings store, the one connection to the open budget file and
// the schema. Windows never build SQL; every data operation goes through Tdm, most of them
// through the small stores of the subsystems, which use the helpers below.
//
// Helpers test the connection first: while no budget file is open they run no SQL and return
// their empty result (null, 0, nullptr, false). SQL errors are thrown as TDatabaseError with the
// engine's message.
class Tdm : public ITranslatable
{
public:
    explicit Tdm(std::unique_ptr<SettingsStore> settings = nullptr);
    ~Tdm() override;
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    SettingsStore *Settings() const { return FSettings.get(); }
    void SetSettings(std::unique_ptr<SettingsStore> settings);

    // The layout every budget file is checked against.
    const TApplicationSchema Schema;
    // Set by every operation that writes to the budget file; read by the backup on exit.
    bool Dirty = false;

    // --- connection
    TSqlConnection &Connection() { return dbConnection; }
    void SetConnectionParameters(const QString &fileName, const QString &password);
    const TConnectionParameters &ConnectionParameters() const { return FConnectionParameters; }
    // Opens the file of the connection parameters; throws TDatabaseError (see IsPasswordFailed).
    void DBConnectionOpen(TSqlConnection::OpenMode mode = TSqlConnection::OpenMode::OpenExisting);
    bool CheckConnection() const { return dbConnection.IsOpen(); }
    void DBConnectionClose();
    // The last opening failed because the password was wrong or missing.
    bool IsPasswordFailed() const;

    // Brings the open file's layout up to date with Schema; the statements it executed (empty
    // when not connected). Errors of adding or adjusting a column are thrown.
    QStringList CheckDatabase();

    // --- texts of the data module (section TDM); English until a language is applied
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TDM"); }
    QString Text(quint16 id, const QString &english) const;

    // --- start-up and shutdown
    // Opens the settings file, counts the launch, chooses the language, registers with the
    // translator and chooses the budget file to open (creating the standard one on a first
    // start). `settingsFile` empty: the user's settings file.
    void DataModuleCreate(const QString &settingsFile = QString());
    // Backs up a changed budget file, stores the launch count and unregisters.
    void DataModuleDestroy();
    int LaunchCounter = 0;
    // Opens the current budget file, then loads what the views need of it.
    void InitData();
    // The recurrence rule names in the current language (refilled by InitData).
    TScheduleTypes ScheduleTypes;
    void LoadScheduleTypes();
    // Called by InitData after the file is opened and the rule names are loaded (categories).
    std::vector<std::function<void()>> OnDataLoaded;

    // --- budget files
    TBudgetFileStore &BudgetFileStore() { return *FBudgetFileStore; }
    TBudgetFile *CurrentBudgetFile() const { return FBudgetFileStore->CurrentBudgetFile; }
    QString GetDBFileName() const { return FBudgetFileStore->GetDBFileName(); }
    void LoadDatabase() { FBudgetFileStore->LoadDatabase(); }

    // --- recurring transactions
    TScheduleStore &Schedules() { return *FSchedules; }

    // --- backups
    BackupStore &Backups() { return *FBackups; }
    // A copy of the open budget file when it changed (or always when mandatory). The
    // connection is closed for the copy; callers reopen the file.
    bool DoBackup(bool mandatory, QString *error = nullptr);
    // `keptAs` receives where the replaced file went (the trash, or beside the file).
    bool RestoreDatabase(const QString &backup, const QString &target, QString *error = nullptr,
                         QString *keptAs = nullptr);

    // --- single values
    // The named field of the first row (the first column when no name); null when there is no
    // row. Money columns come as amounts.
    QVariant GetOne(const QString &sql, const QString &fieldName = QString(),
                    const TParams &params = {});
    // The same read as a day number; 0 when there is no row or the value is null.
    double GetOneDate(const QString &sql, const QString &fieldName = QString(),
                      const TParams &params = {});
    // The field of the row of table whose idColumn is id.
    QVariant GetOneField(const QString &table, const QString &idColumn, const QString &fieldName,
                         qint64 id);
    double GetOneDateField(const QString &table, const QString &idColumn, const QString &fieldName,
                           qint64 id);
    // An exact sum or amount in ten-thousandths (0 when there is no row or it is null).
    qint64 GetOneMoney(const QString &sql, const QString &fieldName = QString(),
                       const TParams &params = {});

    // --- queries (the caller owns what is returned; nullptr when not connected)
    // A query on this connection, not yet open (prepared queries of the stores).
    std::unique_ptr<TQuery> CreateQuery(const QString &sql = QString());
    // The row of table whose idColumn is id, ready to Edit; with id 0 an empty result to Append
    // to. Post() then gives the new id in the id field.
    std::unique_ptr<TQuery> GetOneForUpdate(const QString &table, const QString &idColumn,
                                            qint64 id);
    // The whole table.
    std::unique_ptr<TQuery> GetTable(const QString &table);
    // The query with its period parameters set (PrepareDataSet) and open.
    std::unique_ptr<TQuery> GetDataSetPrepare(const QString &sql, double fromDate, double toDate);
    QVariant GetOnePrepare(const QString &sql, const QString &fieldName, double fromDate,
                           double toDate);
    // The field read as a double (a money column as an amount); 0 when there is no row.
    double GetOnePrepareDouble(const QString &sql, const QString &fieldName, double fromDate,
                               double toDate);
    // The field read as exact ten-thousandths; 0 when there is no row.
    qint64 GetOnePrepareMoney(const QString &sql, const QString &fieldName, double fromDate,
                              double toDate);

    // Sets "from_date" and "to_date" to the whole days of the dates; true when either changed,
    // so that an open query must be re-run.
    bool PrepareDataSet(TQuery &query, double fromDate, double toDate);
    // Sets a parameter only when its value or type changes; false when the query has no such
    // parameter or nothing changed. A value that cannot be taken as the type becomes the date
    // 0 (and true is returned).
    bool RefreshParameter(TQuery &query, const QString &name, const QVariant &value,
                          TParamType dataType);
    // Runs an open query again with its current parameters; other queries are left alone.
    void RequeryDataset(TQuery &query);

    // "tid", or "atid" for a recurring transaction.
    static QString GetIdField(const TBaseTransaction &transaction);
    // "tdate", or "tnext" for a recurring transaction.
    static QString GetDateField(const TBaseTransaction &transaction);

private:
    std::unique_ptr<TQuery> openQuery(const QString &sql, const TParams &params);
    std::unique_ptr<TQuery> openRow(const QString &table, const QString &idColumn, qint64 id);

    std::unique_ptr<SettingsStore> FSettings;
    TSqlConnection dbConnection;
    TConnectionParameters FConnectionParameters;
    QHash<quint16, QString> FTexts;
    std::unique_ptr<TBudgetFileStore> FBudgetFileStore;
    std::unique_ptr<BackupStore> FBackups;
    std::unique_ptr<TScheduleStore> FSchedules;
    bool FRegistered = false;
    // Receives the translator's language switches for as long as the data module lives.
    QObject FLanguageListener;

    // --- ledger
public:
    // The period: first day and the day after the last day (exclusive).
    double FromDate = 0;
    double ToDate = 0;
    // Period = the month of the date. Not changed while no budget file is open.
    void UpdateMonth(double date);
    // Period = start day to end day (0: the start day alone).
    void UpdateDays(double endDate, double startDate);

    TCategoryStore &Categories();
    TTransactionStore &Transactions();
    TPeriodTotals &Totals();
    // A text of the TDM section for the ledger (English until called); false for other ids.
    bool TranslateLedgerText(quint16 id, const QString &value);

private:
    void createLedger();
    // Lets the stores use each other (category names and kinds, filters, the file's alias).
    void connectStores();
    std::unique_ptr<TLedgerTexts> FLedgerTexts;
    std::unique_ptr<TCategoryStore> FCategories;
    std::unique_ptr<TTransactionStore> FTransactions;
    std::unique_ptr<TPeriodTotals> FTotals;
};
