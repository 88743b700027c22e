#pragma once

#include <QHash>
#include <QString>

// The data module's texts of the ledger (the "TDM" section): English until the translator
// gives another text for an id.
class TLedgerTexts
{
public:
    enum : quint16
    {
        idAddNew = 30001,
        idDate = 30003,
        idCategory = 30004,
        idNotes = 30005,
        idIn = 30006,
        idOut = 30007,
        idGroup = 30010,
        idType = 30011,
        idCount = 30012,
        idUnknown = 30020,
        idIncome = 30036,
        idExpense = 30037,
        idDeleteRecord = 30039,
        idYtdIn = 30043,
        idYtdNet = 30044,
        idYtdOut = 30045,
    };

    TLedgerTexts();

    QString Text(quint16 id) const { return m_texts.value(id); }
    // False for an id the ledger does not use.
    bool TranslateText(quint16 id, const QString &value);

private:
    QHash<quint16, QString> m_texts;
};
