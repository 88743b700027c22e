/*
 * Implements the "Delete Transactions" dialog and the command built around it. The dialog creates
 * its widgets, sets English texts through its own Translate, then lets the translator apply the
 * language's texts. It returns the chosen days as double dates, and GetBulkDeleteRange runs it
 * modally. RunBulkDelete gets a range from askRange or the dialog, counts the transactions in it,
 * and shows either the none-found message or the confirmation. It then offers a backup, and only
 * after that calls deleteRange.
 */
#include "ledger/form_bulk_delete.h"

#include "ledger/period_totals.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The ids of this dialog's texts in section TfmBulkDelete; Translate maps each id to one widget.
enum TextId : int
{
    idCaption = 14001,
    idSelect = 14002,
    idFrom = 14003,
    idTo = 14004,
    idDelete = 14005,
    idCancel = 14006,
};

QString shortDate(double date)
{
    return QLocale().toString(DateFromDouble(date), QLocale::ShortFormat);
}

// Fills "%d" and "%s" markers in order, the way the language files write them.
QString formatMessage(const QString &pattern, const QStringList &values)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Each %s or %d takes the next value, whatever its letter. Markers beyond the values, and
        // a final lone %, are copied as they are. For example, "Delete %d transactions between %s
        // and %s?" with {"5", "A", "B"} gives "Delete 5 transactions between A and B?".
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size() &&
            (pattern.at(i + 1) == QLatin1Char('s') || pattern.at(i + 1) == QLatin1Char('d')) &&
            next < values.size()) {
            result += values.at(next++);
            // Skips the marker's letter, which is already consumed.
            ++i;
        } else {
            result += pattern.at(i);
        }
    }
    return result;
}
} // namespace

TfmBulkDelete::TfmBulkDelete(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBulkDelete"));
    laSelect = new QLabel(this);
    dtFrom = new QDateEdit(this);
    dtTo = new QDateEdit(this);
    dtFrom->setCalendarPopup(true);
    dtTo->setCalendarPopup(true);
    laFrom = new QLabel(this);
    laTo = new QLabel(this);
    laFrom->setBuddy(dtFrom);
    laTo->setBuddy(dtTo);
    btDelete = new QPushButton(this);
    btDelete->setDefault(true);
    btCancel = new QPushButton(this);

    auto *form = new QFormLayout;
    form->addRow(laFrom, dtFrom);
    form->addRow(laTo, dtTo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDelete);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laSelect);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The English texts are set first, so every widget has a text before the translator gets its
    // turn with the language's texts.
    Translate(idCaption, QStringLiteral("Delete Transactions"));
    Translate(idSelect, QStringLiteral("Select transactions"));
    Translate(idFrom, QStringLiteral("from:"));
    Translate(idTo, QStringLiteral("to:"));
    Translate(idDelete, QStringLiteral("&Delete"));
    Translate(idCancel, QStringLiteral("&Cancel"));
    Translator().Translate(this);

    connect(btDelete, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmBulkDelete::~TfmBulkDelete()
{
    // Unregisters the dialog from the translator while its widgets still exist.
    Translator().RemoveForm(this);
}

QString TfmBulkDelete::GetTranslateSectionName() const
{
    return QStringLiteral("TfmBulkDelete");
}

void TfmBulkDelete::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idSelect:
        laSelect->setText(value);
        break;
    case idFrom:
        laFrom->setText(value);
        break;
    case idTo:
        laTo->setText(value);
        break;
    case idDelete:
        btDelete->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    default:
        break;
    }
}

void TfmBulkDelete::SetEarliestDate(double earliestDate)
{
    // Values below 1 count as no date and give today. Otherwise DateOf drops the time of day
    // first.
    const QDate from =
        earliestDate < 1 ? QDate::currentDate() : DateFromDouble(DateOf(earliestDate));
    dtFrom->setDate(from);
    // The end is always 31 December of the start's year, so the range opens as the rest of that
    // year.
    dtTo->setDate(QDate(from.year(), 12, 31));
}

double TfmBulkDelete::FromDate() const
{
    return DateToDouble(dtFrom->date());
}

double TfmBulkDelete::ToDate() const
{
    return DateToDouble(dtTo->date());
}

bool TfmBulkDelete::GetBulkDeleteRange(double earliestDate, double &fromDate, double &toDate,
                                       QWidget *parent)
{
    TfmBulkDelete dialog(parent);
    dialog.SetEarliestDate(earliestDate);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fromDate = dialog.FromDate();
    toDate = dialog.ToDate();
    return true;
}

bool RunBulkDelete(TTransactionStore &store, TPeriodTotals &totals,
                   const std::function<bool()> &backup, const TDeleteRange &deleteRange,
                   const TBulkDeleteTexts &texts, const TAskRange &askRange, QWidget *parent)
{
    // Without a connection, nothing is asked or shown.
    if (!store.IsConnected())
        return false;
    double from = 0;
    double to = 0;
    const double earliest = totals.GetEarliestDate();
    // When askRange is given, it replaces the dialog, so the command can run without any window.
    const bool confirmed = askRange ? askRange(earliest, from, to)
                                    : TfmBulkDelete::GetBulkDeleteRange(earliest, from, to, parent);
    if (!confirmed)
        return false;
    // The count is taken over the chosen range only, and a range that holds nothing ends the
    // command after the message, without asking any more questions.
    const int count = store.GetTransactionCount(from, to);
    if (count == 0) {
        ShowMessageBox(formatMessage(texts.NoTransactions, {shortDate(from), shortDate(to)}),
                       Mb::Ok | Mb::IconInformation);
        return false;
    }
    // Any answer other than Yes stops here, before the backup is offered.
    if (ShowMessageBox(formatMessage(texts.ConfirmDelete,
                                     {QString::number(count), shortDate(from), shortDate(to)}),
                       Mb::YesNo | Mb::IconWarning) != Id::Yes)
        return false;
    // A backup the user asked for and did not get stops the deletion: nothing is lost yet.
    if (ShowMessageBox(texts.AskBackup, Mb::YesNo | Mb::IconInformation) == Id::Yes && backup &&
        !backup())
        return false;
    // Reached when the backup was declined, when it succeeded, or when Yes was answered but no
    // backup callback was given. In that last case the deletion goes ahead without a backup.
    deleteRange(from, to);
    // True only after deleteRange has returned. A throw from it propagates to the caller.
    return true;
}
