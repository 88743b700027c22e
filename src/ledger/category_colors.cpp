/*
 * Converts category colours between their 32-bit values and the stored text, and hands out chart
 * colours. Both conversions walk one name table in order. Writing picks the first entry whose
 * value equals the colour; reading matches names without regard to case before trying "$"
 * hexadecimal or a decimal number. A value without a name is written as "$" and eight hex digits,
 * which the reader turns back into the same value. GetColor indexes a fixed palette and falls back
 * to a random value past its end.
 */
#include "ledger/category_colors.h"

#include <QRandomGenerator>

#include <array>

namespace CategoryColors {

namespace {

// One row of the name table: the symbolic text and the 32-bit value it stands for.
struct NamedColor
{
    const char *name;
    quint32 value;
};

// Sets the top byte to FF, turning n into the value of system colour n in the layout the header
// describes.
constexpr quint32 sys(quint32 n)
{
    return 0xFF000000u | n;
}

// ColorToString stops at the first entry with a matching value, so where two entries share a value
// the earlier name is the one written.
constexpr std::array<NamedColor, 52> Names{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clDefault", 0x20000000},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", sys(0)},
    {"clBackground", sys(1)},
    {"clActiveCaption", sys(2)},
    {"clInactiveCaption", sys(3)},
    {"clMenu", sys(4)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clMenuText", sys(7)},
    {"clWindowText", sys(8)},
    {"clCaptionText", sys(9)},
    {"clActiveBorder", sys(10)},
    {"clInactiveBorder", sys(11)},
    {"clAppWorkSpace", sys(12)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clBtnFace", sys(15)},
    {"clBtnShadow", sys(16)},
    {"clGrayText", sys(17)},
    {"clBtnText", sys(18)},
    {"clInactiveCaptionText", sys(19)},
    {"clBtnHighlight", sys(20)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clInfoText", sys(23)},
    {"clInfoBk", sys(24)},
    {"clHotLight", sys(26)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clMenuHighlight", sys(29)},
    {"clMenuBar", sys(30)},
}};

// GetColor indexes this directly; std::array rejects more than PaletteSize initialisers at compile
// time.
constexpr std::array<quint32, PaletteSize> Palette{
    0x00FF00, 0x800080, 0x00FFFF, 0x4763FF, 0x1E69D2, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x800000,
    0x008000, 0x808000, 0xFFFFFF, 0x008080, 0x000080, 0xF0FFFF, 0xDCF5F5, 0xEBCE87, 0xD7EBFA,
    0xEEF5FF, 0x0000FF, 0xE0FFFF, 0xD5EFFF, 0xADDEFF, 0xB5E4FF, 0x87B8DE, 0xFFFFF0, 0xFAFFF5,
    0xF0FFF0, 0xE6F0FA, 0xCDFAFF, 0xCDEBFF, 0xC4E4FF, 0xB9DAFF, 0x8CB4D2, 0x008CFF, 0x00008B,
    0x5C5CCD, 0x7280FA, 0x507FFF, 0x3C14DC, 0x2A2AA5, 0x60A4F4, 0x7AA0FF, 0x8080F0, 0x00A5FF,
    0x0045FF, 0x2222B2, 0x13458B, 0x2D52A0, 0x3F85CD, 0x7A96E9, 0x8F8FBC, 0xAAE8EE, 0xD2FAFA,
    0x228B22, 0x2FFFAD, 0x00FF7F, 0x90EE90, 0xD4FF7F, 0x578B2E, 0x20A5DA, 0x8CE6F0, 0x238E6B,
    0x32CD9A, 0x00FC7C, 0x98FB98, 0xAACD66, 0x71B33C, 0x0B86B8, 0x6BB7BD, 0x2F6B55, 0x7FFF00,
    0x9AFA00, 0x8FBC8F, 0xAAB220, 0xFFFFE0, 0xE6D8AD, 0xFACE87, 0xED9564, 0x82004B, 0xCCD148,
    0xD0E040, 0xE6E0B0, 0xE16941, 0xCD0000, 0x701919, 0xD1CE00, 0xA09E5F, 0xFFBF00, 0xFF901E,
    0xD30094, 0xCC3299, 0x8B008B, 0x8515C7, 0x9370DB, 0xE22B8A, 0xD355BA, 0xDB7093, 0x9314FF,
    0xC1B6FF, 0xEE82EE, 0xD670DA, 0xDDA0DD, 0xD8BFD8, 0xB469FF, 0xCBC0FF, 0xDEC4B0, 0xEE687B,
    0x998877, 0xD3D3D3, 0xB48246, 0xCD5A6A, 0x908070, 0xF5F5F5, 0x696969, 0xE1E4FF, 0x8B3D48,
    0x4F4F2F};

} // namespace

QString ColorToString(int color)
{
    // Compared as unsigned so negative ints (system colours) match their table values bit for bit.
    const auto value = quint32(color);
    for (const NamedColor &c : Names)
        if (c.value == value)
            return QString::fromLatin1(c.name);
    // Lower-case hex padded to eight digits, then upper-cased: 0x00ABCDEF becomes "$00ABCDEF".
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, int &color)
{
    // Surrounding white space is ignored; blank text is not a colour.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Names are tried first, so a name is never misread as a number.
    for (const NamedColor &c : Names) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = int(c.value);
            return true;
        }
    }
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        const QString digits = t.mid(1);
        // At most eight digits: anything longer is not a 32-bit colour.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        const quint32 value = digits.toUInt(&ok, 16);
        if (ok)
            color = int(value);
        return ok;
    }
    // Decimal accepts the whole span from INT_MIN to UINT_MAX and keeps the bit pattern: both "-1"
    // and "4294967295" give the int -1.
    const qint64 value = t.toLongLong(&ok, 10);
    if (!ok || value < qint64(INT_MIN) || value > qint64(UINT_MAX))
        return false;
    color = int(quint32(value));
    return true;
}

int GetColor(int index)
{
    // Negative indexes also fall to the random branch.
    if (index >= 0 && index < PaletteSize)
        return int(Palette[size_t(index)]);
    return int(QRandomGenerator::global()->bounded(0x7FFFFFFF));
}

} // namespace CategoryColors
