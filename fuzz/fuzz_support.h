#pragma once

#include "import/parsed_transaction.h"
#include "import/parser_commons.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace fuzz {

// Decimal point or decimal comma, picked by one byte of the input.
inline void pickLocale(uint8_t byte)
{
    static const QLocale point(QLocale::English, QLocale::UnitedStates);
    static const QLocale comma(QLocale::German, QLocale::Germany);
    QLocale::setDefault((byte & 1) ? comma : point);
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Callbacks that take every record and drop it at once, as a receiver may.
inline TImportItemCallback dropItems()
{
    return [](std::unique_ptr<TParsedTransaction> t) {
        if (t->FAmountIn < 0 || t->FAmountOut < 0)
            std::abort(); // readers never set negative amounts
    };
}

inline TLoadCallback keepLoading()
{
    return [](int, int) { return true; };
}

// Once every delivered record is gone, no account may be left over.
inline void checkNoAccountsLeft()
{
    if (!ParsedAccounts().isEmpty())
        std::abort();
    SecurityRegistry().clear(); // keeps memory flat across runs
}

} // namespace fuzz
