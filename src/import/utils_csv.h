#pragma once

#include "import/parser_commons.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A CSV file opened as a table: column names and rows of texts. Our own reader: fields are split
// at the separator; a field that starts with a double quote runs to the closing quote, with ""
// standing for one quote and separators and line breaks inside kept; lines end at CR LF, LF or CR;
// lines of nothing but blanks and separators are no rows.
class TCSVTable
{
public:
    QStringList columns;
    bool hasHeader = false;
    // Records before the header row (an account number, the period, a title): not read.
    int preambleRecords = 0;
    std::vector<QStringList> rows;

    // The text of `column` in `row`; empty for a column the row does not have.
    QString text(size_t row, int column) const;
};

// Splits CSV text into records of fields.
std::vector<QStringList> ParseCSVRecords(const QString &text, QChar separator);

// Opens `fileName` as a table with `separator` (found in the text when null: the one of ",", ";",
// tab and "|" that splits the lines most evenly, else the locale list separator). Banks put lines
// before the header (account, period, a title): the header is the first record as wide as the
// table's records and nearly as filled as the fullest of them; records before it are the
// preamble. The header line names the columns unless the names are rejected: a name that is empty
// while a later one is not, or one that reads as a number or a date (the file has no header row).
// Rejected names give the columns "Field1", "Field2"... and the first line is a data row (no
// preamble is dropped then). Empty names at the end of the header are named the same way;
// repeated names get " (2)", " (3)"... Throws std::runtime_error with the system's message when
// the file cannot be read.
std::unique_ptr<TCSVTable> OpenCSVTable(const QString &fileName, QChar separator = QChar());
// Same from text already read.
std::unique_ptr<TCSVTable> CSVTableFromText(const QString &text, QChar separator);

// The separator that splits the first lines of `text` most evenly, or null when none does.
QChar DetectCSVSeparator(QStringView text);

// The locale's list separator: ";" where the decimal separator is ",", else ",".
QChar LocaleListSeparator();
// The separator list of the mapping dialog; "[Tab]" stands for a tab.
QStringList CSVSeparatorChoices();
// "[Tab]" gives a tab, an empty text the locale list separator, anything else its first character.
QChar GetFieldSeparator(const QString &choice);

// The column mapping. Column indexes are 0-based; negative means no column.
struct TCSVConfig
{
    bool complete = false;
    int DateField = -1;
    int AccountField = -1;
    int CheckNumField = -1;
    bool TwoAmountFields = false;
    int AmountInField = -1;
    int AmountOutField = -1;
    int Description1Field = -1;
    int Description2Field = -1;
    int ReferenceField = -1;
    int CategoryField = -1;
    // A column saying whether the amount is a debit or a credit ("D"/"C", "Soll"/"Haben"...):
    // the amount's sign comes from it.
    int FlagField = -1;
    // A column saying what kind of record a row is: rows of balances and turnovers are left out.
    int TypeField = -1;
    std::shared_ptr<TCSVTable> CSVDataset;
};

// The columns picked from the names alone, as the mapping dialog preselects them.
TCSVConfig PreselectCSVColumns(const QStringList &columns);
// Same, with a debit/credit flag column found by its values.
TCSVConfig PreselectCSVColumns(const TCSVTable &table);

// How a flag text reads: -1 a debit, 1 a credit, 0 neither. Knows the short and long words of the
// common languages (D/C, DR/CR, Debit/Credit, Soll/Haben, S/H, Débit/Crédit, Af/Bij, Cargo/Abono,
// Addebito/Accredito, In/Out...).
int CSVFlagSign(QStringView text);
// True when a record type names no transaction: a balance, a turnover, a total.
bool IsCSVSummaryType(QStringView text);
// Reads an amount as banks write it in tables: also with a currency symbol or code before or after
// it, right-to-left marks, a minus sign after it, or "DR"/"CR" after it.
bool TryParseCSVAmount(QStringView text, double &value);

// A mapping given as text ("sep=;,date=Booking date,amount=#3,debit=none,flag=D/C,type=Kind";
// see the README): the separator it names (null when none) and the assignments in order.
struct TCSVMapSpec
{
    QChar separator;
    QList<QPair<QString, QString>> assignments; // key, value
};
// False with `error` set when the text is not a valid mapping.
bool ParseCSVMapSpec(const QString &text, TCSVMapSpec &spec, QString &error);
// The preselection for `table` with the mapping's assignments over it. False with `error` when a
// named column is not in the table.
bool ApplyCSVMapSpec(const TCSVMapSpec &spec, const TCSVTable &table, TCSVConfig &config,
                     QString &error);
// The mapping as text with column numbers ("sep=semicolon,date=#1,amount=#4,..."), every key
// given, so ApplyCSVMapSpec gives `config` back over a table of the same layout.
QString CSVMapSpecText(const TCSVConfig &config, QChar separator);

// Shows the mapping (the dialog in the program, a fixed mapping in tests and the command line).
using TCSVConfigProvider = std::function<TCSVConfig(const QString &fileName)>;

// Reads the table the provider handed over: one record per row, each delivered at once. Amounts
// are read like QIF and OFX amounts; a text that cannot be read gives 0 and marks the record.
// Without a complete mapping nothing is read and no callback is called.
int ReadCSVStatement(const QString &fileName, const QString &dateFormat,
                     const TCSVConfigProvider &provider, const TImportResetCallback &ResetCallback,
                     const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback);
// Runs ReadCSVStatement when the file exists and the extension is "CSV"; `dateIndex` is the index
// of the review's date selector.
int ImportCSVFile(const QString &fileName, const QString &extension, int dateIndex,
                  const TCSVConfigProvider &provider, const TImportResetCallback &ResetCallback,
                  const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback);

// A read-only model of a table for the mapping dialog's grid.
class TCSVTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TCSVTableModel(QObject *parent = nullptr);
    void setTable(std::shared_ptr<TCSVTable> table);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<TCSVTable> m_table;
};
