/*
 * Fuzz entry for the MT940 reader. Bit 0 of the first byte picks the decimal separator, and the
 * remaining bytes are decoded as statement text. Each record is dropped as it arrives, and
 * afterwards no parsed account may remain.
 */
#include "fuzz_support.h"
#include "import/mt940_parser.h"
#include "import/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::pickLocale(data[0]);
    const QString text = DecodeStatementText(
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    // Bit 1 sends the same text either through the whole-text entry or through the pre-split line
    // views.
    if (data[0] & 2)
        TMT940Parser::ParseText(text, QStringLiteral("fuzz.sta"), fuzz::keepLoading(),
                                fuzz::dropItems());
    else
        TMT940Parser::ParseLines(SplitStatementLineViews(text), QStringLiteral("fuzz.sta"),
                                 fuzz::keepLoading(), fuzz::dropItems());
    fuzz::checkNoAccountsLeft();
    return 0;
}
