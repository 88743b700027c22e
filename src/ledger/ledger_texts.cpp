/*
 * Holds the ledger's texts by id, starting from English and replaced one id at a time by
 * TranslateText.
 */
#include "ledger/ledger_texts.h"

TLedgerTexts::TLedgerTexts()
{
    m_texts = {
        {idAddNew, QStringLiteral("Add new...")},
        {idDate, QStringLiteral("Date")},
        {idCategory, QStringLiteral("Category")},
        {idNotes, QStringLiteral("Notes")},
        {idIn, QStringLiteral("In")},
        {idOut, QStringLiteral("Out")},
        {idGroup, QStringLiteral("Group")},
        {idType, QStringLiteral("Type")},
        {idCount, QStringLiteral("Count")},
        {idUnknown, QStringLiteral("Unknown")},
        {idIncome, QStringLiteral("Income")},
        {idExpense, QStringLiteral("Expense")},
        {idDeleteRecord, QStringLiteral("Delete this record?")},
        {idYtdIn, QStringLiteral("YTD In")},
        {idYtdNet, QStringLiteral("YTD Net")},
        {idYtdOut, QStringLiteral("YTD Out")},
    };
}

bool TLedgerTexts::TranslateText(quint16 id, const QString &value)
{
    // Only ids in the constructor's table can be translated. An unknown id adds nothing and gives
    // false, and Text gives an empty string for it.
    auto it = m_texts.find(id);
    if (it == m_texts.end())
        return false;
    *it = value;
    return true;
}
