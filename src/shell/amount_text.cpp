#include "shell/amount_text.h"

#include "shell/money.h"

#include <QStringList>

namespace AmountText {

QString Format(qint64 tenThousandths, const QLocale &locale)
{
    const bool negative = tenThousandths < 0;
    // Magnitudes of the stored range only; the cap keeps the negation defined.
    const quint64 magnitude =
        negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    const quint64 whole = magnitude / 10000;
    quint64 fraction = magnitude % 10000;
    int decimals = 4;
    while (decimals > 2 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text =
        plain.toString(qulonglong(whole)) + locale.decimalPoint() +
        plain.toString(qulonglong(fraction)).rightJustified(decimals, plain.zeroDigit().at(0));
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace AmountText
