#include "fuzz_support.h"
#include "import/utils_csv.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::pickLocale(data[0]);
    double value = 1;
    const bool ok = TryParseAmount(fuzz::text(data + 1, size - 1), value);
    if (std::isnan(value) || (!ok && value != 0))
        std::abort();
    // The table reader's wider reading accepts all the plain reader does, with the same value.
    double tableValue = 1;
    const bool tableOk = TryParseCSVAmount(fuzz::text(data + 1, size - 1), tableValue);
    if (std::isnan(tableValue) || (ok && (!tableOk || tableValue != value)))
        std::abort();
    return 0;
}
