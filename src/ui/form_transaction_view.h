#pragma once

#include "i18n/translator.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QToolBar;
class QAction;
class Tdm;
class TQueryTableModel;
class TTransaction;

// What the transaction view asks of the main window. Unset hooks leave the window out.
struct TTransactionViewHooks
{
    // A transaction was edited and stored (the window follows it: mask 61).
    std::function<void(const TTransaction &)> edited;
    // Transactions were deleted; the date of the last one (the window: mask 63).
    std::function<void(double lastDate)> deleted;
    // Prints the rows shown with the title; while unset "Print" is not offered.
    std::function<void(TQueryTableModel &rows, const QString &title)> print;
    // The category editor for the dialog's "Add new..." (kind); the new id or 0.
    std::function<int(int kind)> addCategory;
};

// Every transaction of one category over a month, the year to date or the last twelve months:
// searchable, editable and deletable.
class TfmTransactionView : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    // The transactions of categoryId (0: uncategorised, below 0: all) from `from` to `to`, both
    // days included.
    TfmTransactionView(Tdm &dm, int categoryId, const QDate &from, const QDate &to,
                       TTransactionViewHooks hooks = {}, QWidget *parent = nullptr);
    ~TfmTransactionView() override;

    // The period of a range for a date: 1 the month, 2 the year to date, 3 the twelve months
    // ending with the date's month (each up to the month's last day); any other range the day.
    static void PeriodFor(int range, const QDate &date, QDate &from, QDate &to);
    // Opens the view modally; true when something was edited or deleted. Nothing is shown when
    // the transactions cannot be read.
    static bool ShowTransactionView(Tdm &dm, int range, int categoryId, const QDate &date,
                                    TTransactionViewHooks hooks = {}, QWidget *parent = nullptr);

    // The rows could be read (the view is worth showing).
    bool IsOpen() const;
    TQueryTableModel &Rows() { return *m_rows; }
    // The rows shown, in the order shown; the position follows the grid's current row.
    int ShownRowCount() const;
    QString Title() const { return m_title; }

    // The commands (also the buttons, Enter, double-click and Delete).
    bool EditClick();
    int DeleteClick();
    void PrintClick();
    // Re-reads the rows and returns to the transaction that was current.
    void UpdateTransactionView();
    void SetSearch(const QString &text);
    // Moves the grid (and the rows' position) to the transaction.
    bool GoToTid(int tid);

    bool Dirty = false;
    QDate fromDate;
    QDate toDate;
    QString searchString;

    QToolBar *tbView = nullptr;
    QAction *btEdit = nullptr;
    QAction *btDelete = nullptr;
    QAction *btPrint = nullptr;
    QLineEdit *edSearchTransactions = nullptr;
    QTableView *grTransactionsView = nullptr;
    QPushButton *btClose = nullptr;

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override
    {
        return QStringLiteral("TfmTransactionView");
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncPosition();
    void selectSourceRow(int sourceRow);
    void setColumns();
    void updateTitle();

    Tdm &m_dm;
    int m_categoryId = 0;
    TTransactionViewHooks m_hooks;
    std::unique_ptr<TQueryTableModel> m_rows;
    QSortFilterProxyModel *m_sorted = nullptr;
    QString m_title;
    QString m_undefinedCategory;
    QString m_allTransactions;
    QString m_deleteQuestion;
};
