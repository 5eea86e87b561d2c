/*
 * Converts between QColor and 32-bit values that hold red in the lowest byte, and names fixed
 * colours in that byte order.
 */
#pragma once

#include <QColor>
#include <cstdint>

// Colours keep the Windows value 0x00BBGGRR in memory and files.
using TColor = uint32_t;

inline QColor TColorToQColor(TColor c)
{
    // Bits 24 to 31 are ignored, and the QColor is opaque.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline TColor QColorToTColor(const QColor &c)
{
    // Alpha is dropped, so a translucent colour comes back opaque after a round trip.
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
