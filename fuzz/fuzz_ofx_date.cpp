/*
 * Aborts when the OFX date reader returns a non-finite value, or a non-zero value that is not a
 * valid date.
 */
#include "fuzz_support.h"
#include "import/ofx_parser.h"
#include "shell/date_utils.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const double date = TOFXParser::OFXStrToDate(fuzz::text(data, size));
    if (!std::isfinite(date) || (date != 0 && !DateFromDouble(date).isValid()))
        std::abort();
    return 0;
}
