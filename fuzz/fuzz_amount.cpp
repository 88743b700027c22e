#include "fuzz_support.h"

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
    return 0;
}
