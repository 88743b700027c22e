#pragma once

#include <QString>
#include <QtGlobal>

// Colours are 32-bit values in the 0x00BBGGRR layout; 0xFF0000nn stands for system colour nn.
// Categories keep them as int (the bit pattern of the 32-bit value).
namespace CategoryColors {

constexpr int clWindow = int(0xFF000005u);     // "no background colour"
constexpr int clWindowText = int(0xFF000008u); // default text colour
constexpr int PaletteSize = 118;

// The stored text form: the symbolic name where the value has one, otherwise "$" and eight
// upper-case hexadecimal digits.
QString ColorToString(int color);
// Reads a symbolic name (without regard to case), "$" + hexadecimal digits or a decimal
// number. False and `color` unchanged for anything else.
bool StringToColor(const QString &text, int &color);

// Entry `index` of the chart palette; a random colour in 0..0x7FFFFFFE for any other index.
int GetColor(int index);

} // namespace CategoryColors
