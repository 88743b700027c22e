/*
 * Checks ConvertDate on fuzzed text with one of four layouts chosen by the first byte: a success
 * must give a valid date, and a failure must leave date and layout unchanged.
 */
#include "fuzz_support.h"
#include "import/date_helper.h"
#include "shell/date_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    double date = -1;
    QString layout = TDateHelper::GetDateFormatByIndex(data[0] % 4);
    const QString before = layout;
    const bool ok = TDateHelper::ConvertDate(fuzz::text(data + 1, size - 1), date, layout);
    if (ok && !DateFromDouble(date).isValid())
        std::abort();
    if (!ok && (date != -1 || layout != before))
        std::abort();
    return 0;
}
