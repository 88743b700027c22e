#pragma once

#include "ledger/transaction_entry.h"

#include <QHash>
#include <QLabel>
#include <QString>

// The messages shown next to the fields of the quick entry panel and the transaction dialog.
// English until the window that shows them applies its language file's texts.
class TEntryMessages
{
public:
    TEntryMessages();

    void Set(TransactionEntry::Problem problem, const QString &text);
    // The message with its markers filled (date range, lengths, an example amount).
    QString Text(TransactionEntry::Problem problem, const QString &notes,
                 const QLocale &locale = QLocale()) const;

private:
    QHash<int, QString> m_texts;
};

// Fills "%s" and "%d" markers in order; missing values leave the rest of the text as it is.
QString FillMarkers(const QString &pattern, const QStringList &values);

// A short message under an entry field: red, wrapped, hidden while there is nothing to say.
class TFieldMessage : public QLabel
{
    Q_OBJECT

public:
    explicit TFieldMessage(QWidget *parent = nullptr);
    void Show(const QString &message);
    void Clear();

protected:
    // A wrapped text needs the height of its lines at the width it got.
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
};

// The fields of an entry and the messages under them.
struct TEntryFieldMessages
{
    QWidget *date = nullptr;
    QWidget *category = nullptr;
    QWidget *notes = nullptr;
    QWidget *amount = nullptr;
    TFieldMessage *dateMessage = nullptr;
    TFieldMessage *categoryMessage = nullptr;
    TFieldMessage *notesMessage = nullptr;
    TFieldMessage *amountMessage = nullptr;
};

// Shows each problem under its field; the first field with a problem (focused), or nullptr.
QWidget *ShowEntryIssues(const QList<TransactionEntry::Issue> &issues,
                         const TEntryMessages &messages, const QString &notes,
                         const TEntryFieldMessages &fields);
