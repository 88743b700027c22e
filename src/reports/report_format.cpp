/*
 * Formats money, counts and separators for the reports and the CSV export from a locale. Group
 * separators are forced on even when the locale's own number options turn them off. Amount and
 * Count share the Zero policy, which changes the output only when the value is zero; for amounts,
 * zero means zero once rounded to cents. PaperColor turns a category's stored colour text into a
 * colour that can be printed.
 */
#include "reports/report_format.h"

#include "ledger/category_colors.h"
#include "shell/date_utils.h"

#include <cstdlib>

namespace ReportFormat {

namespace {

QString grouped(qint64 whole, const QLocale &locale)
{
    // The locale is copied so that clearing OmitGroupSeparator leaves the caller's locale
    // unchanged.
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(whole);
}

} // namespace

QString Amount(TMoneySum sum, const QLocale &locale, Zero zero)
{
    // The test uses rounded cents, so 49 ten-thousandths (0.0049) counts as zero and follows the
    // Zero policy. 50 ten-thousandths rounds away from zero to one cent and is shown.
    if (sum.RoundedCents() == 0) {
        if (zero == Zero::Blank)
            return QString();
        if (zero == Zero::Space)
            return QStringLiteral(" ");
    }
    QLocale withGroups = locale;
    withGroups.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return FormatSum(sum, withGroups);
}

QString Amount(qint64 tenThousandths, const QLocale &locale, Zero zero)
{
    return Amount(TMoneySum::FromUnits(tenThousandths), locale, zero);
}

QString Count(qint64 count, const QLocale &locale, Zero zero)
{
    if (count == 0 && zero == Zero::Blank)
        return QString();
    if (count == 0 && zero == Zero::Space)
        return QStringLiteral(" ");
    return grouped(count, locale);
}

QChar ListSeparator(const QLocale &locale)
{
    // A locale that writes amounts like 1,50 gets ';', so list fields do not split inside an
    // amount.
    return locale.decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString DateSeparator(const QLocale &locale)
{
    // Letters and the quoting apostrophe are skipped. For "dd.MM.yyyy" this returns ".", and a
    // format made only of letters falls through to "/".
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && c != QLatin1Char('\''))
            return QString(c);
    }
    return QStringLiteral("/");
}

QColor PaperColor(const QString &colorText)
{
    // Empty or unparsed text leaves the window colour, which then goes through the system-colour
    // branch below.
    int color = CategoryColors::clWindow;
    if (!colorText.trimmed().isEmpty())
        CategoryColors::StringToColor(colorText.trimmed(), color);
    const quint32 value = quint32(color);
    // A value with all of its top byte set is read as a system colour, identified by its low byte.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        switch (value & 0xFFu) {
        case 7:  // menu text
        case 8:  // window text
        case 9:  // caption text
        case 18: // button text
            return Qt::black;
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        default:
            return Qt::white;
        }
    }
    if (value & 0xFF000000u) // clNone, clDefault and the like
        return Qt::white;
    // Ordinary colours keep red in the low byte, so 0x0000FF gives pure red and 0xFF0000 gives
    // pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace ReportFormat
