/*
 * Fuzz entry for the QIF reader. The first byte picks the locale and the date layout, and the rest
 * is parsed as split statement lines with every record dropped.
 */
#include "fuzz_support.h"
#include "import/qif_parser.h"
#include "import/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::pickLocale(data[0]);
    // Bit 1 chooses day-first or month-first dates, independent of bit 0's decimal separator.
    const QString layout = (data[0] & 2) ? QStringLiteral("d/m/y") : QStringLiteral("m/d/y");
    const QStringList lines = SplitStatementLines(DecodeStatementText(
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))));
    TQIFParser::ParseStrings(
        lines, QStringLiteral("fuzz.qif"), fuzz::keepLoading(), fuzz::dropItems(), [] {}, layout,
        QString());
    fuzz::checkNoAccountsLeft();
    return 0;
}
