/*
 * Translates colours of the normal scheme into those of the scheme in use, by a table lookup and a
 * few fixed choices. Where both switches are passed, dark room is tested first and wins over
 * bright background.
 */
#include "fullfield/recording/core/scheme_colours.h"

#include <array>
#include <utility>

namespace {
constexpr TColor Rgb(int R, int G, int B)
{
    // Red sits in the lowest byte: Rgb(255, 128, 0) is 0x0080FF.
    return TColor(R | (G << 8) | (B << 16));
}

// Normal colour and its bright-background partner.
constexpr std::array<std::pair<TColor, TColor>, 13> kBrightExchange = {{
    {Rgb(0, 0, 0), Rgb(255, 255, 255)},
    {Rgb(255, 0, 0), Rgb(128, 0, 0)},
    {Rgb(0, 128, 0), Rgb(128, 255, 128)},
    {Rgb(255, 128, 0), Rgb(128, 128, 128)},
    {Rgb(0, 255, 0), Rgb(0, 128, 128)},
    {Rgb(255, 255, 0), Rgb(128, 64, 64)},
    {Rgb(0, 0, 64), Rgb(236, 236, 228)},
    {Rgb(128, 64, 64), Rgb(255, 255, 0)},
    {Rgb(0, 128, 128), Rgb(0, 255, 0)},
    {Rgb(128, 128, 128), Rgb(255, 128, 0)},
    {Rgb(128, 255, 128), Rgb(0, 128, 0)},
    {Rgb(236, 236, 228), Rgb(0, 0, 64)},
    {Rgb(0, 255, 255), Rgb(0, 0, 255)},
}};
} // namespace

TColor SchemeColorOf(TColor X, bool DarkRoom, bool BrightBackground)
{
    if (DarkRoom) return Rgb(255, 0, 0);
    if (!BrightBackground) return X;
    // Only the first colour of a pair is compared. White appears in the table only as a partner,
    // so it falls through to black like an unlisted colour.
    for (const auto &[normal, bright] : kBrightExchange)
        if (normal == X) return bright;
    return Rgb(0, 0, 0);
}

TColor SchemeTextColorOf(bool DarkRoom, bool BrightBackground)
{
    if (DarkRoom) return Rgb(255, 0, 0);
    return BrightBackground ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
}

TSchemePlotColours SchemePlotColours(bool BrightBackground)
{
    if (BrightBackground) return {Rgb(236, 236, 228), Rgb(255, 128, 0), 2};
    return {Rgb(0, 0, 64), Rgb(128, 128, 128), 1};
}

TColor GridStyleColor(int Style)
{
    switch (Style) {
    case 0: return Rgb(128, 128, 128);
    case 1: return Rgb(255, 255, 255);
    // Styles 2 and 3, and a value outside the range, share this lighter grey.
    default: return Rgb(192, 192, 192);
    }
}
