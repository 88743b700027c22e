/*
 * Feeds fuzzed text through format detection, CSV table building, column preselection and the CSV
 * statement reader, then checks that no accounts are left. The first byte picks the locale, the
 * day-month order and a forced column mapping. The second byte picks the separator and the forced
 * column.
 */
#include "fuzz_support.h"
#include "import/statement_format.h"
#include "import/statement_text.h"
#include "import/utils_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz::pickLocale(data[0]);
    // The last choice leaves the separator to be found in the text.
    static const char separators[] = {',', ';', '\t', ':', '@', '|', '\0'};
    // sizeof counts all seven entries, the zero included, so data[1] % 7 can pick each of them.
    const QChar separator = QLatin1Char(separators[data[1] % sizeof(separators)]);
    const QString text = DecodeStatementText(
        QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2)));
    DetectStatementFormat(QStringLiteral("TXT"), text);
    std::shared_ptr<TCSVTable> table = CSVTableFromText(text, separator);
    TCSVConfig config = PreselectCSVColumns(*table);
    // Some inputs map every role to a column picked by the second byte, past the end included.
    if (data[0] & 4) {
        // data[1] >> 3 ranges over 0 to 31, so column runs from -2 to 29; 80 gives 10 - 2 = 8, and
        // -2 or -1 point before the first column.
        const int column = int(data[1] >> 3) - 2;
        config.DateField = config.AmountInField = config.AmountOutField = column;
        config.Description1Field = config.ReferenceField = config.CategoryField = column + 1;
        config.TwoAmountFields = (data[0] & 8) != 0;
        config.FlagField = (data[0] & 16) ? column + 2 : -1;
        config.TypeField = (data[0] & 32) ? column - 1 : -1;
    }
    config.CSVDataset = table;
    config.complete = true;
    const TCSVConfigProvider provider = [&](const QString &) { return config; };
    ReadCSVStatement(
        QStringLiteral("fuzz.csv"),
        (data[0] & 2) ? QStringLiteral("d/m/y") : QStringLiteral("m/d/y"), provider, [] {},
        fuzz::dropItems(), fuzz::keepLoading());
    fuzz::checkNoAccountsLeft();
    return 0;
}
