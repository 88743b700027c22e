/*
 * Fuzz entry for the OFX reader: a locale byte, then the decoded statement split into lines, with
 * every record dropped and no account left over.
 */
#include "fuzz_support.h"
#include "import/ofx_parser.h"
#include "import/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no control byte to read.
    if (size < 1)
        return 0;
    fuzz::pickLocale(data[0]);
    const QStringList lines = SplitStatementLines(DecodeStatementText(
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))));
    TOFXParser::ParseStrings(lines, QStringLiteral("fuzz.ofx"), fuzz::keepLoading(),
                             fuzz::dropItems());
    fuzz::checkNoAccountsLeft();
    return 0;
}
