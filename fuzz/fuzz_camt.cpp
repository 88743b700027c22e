#include "fuzz_support.h"
#include "import/camt_parser.h"
#include "import/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::pickLocale(data[0]);
    const QString text = DecodeStatementText(
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    // Over the whole text and over its lines: the two ways the reader is fed.
    if (data[0] & 2)
        TCAMTParser::ParseText(text, QStringLiteral("fuzz.xml"), fuzz::keepLoading(),
                               fuzz::dropItems());
    else
        TCAMTParser::ParseLines(SplitStatementLineViews(text), QStringLiteral("fuzz.xml"),
                                fuzz::keepLoading(), fuzz::dropItems());
    fuzz::checkNoAccountsLeft();
    return 0;
}
