/*
 * Translates numeric codes and bit masks of a record into display text, using fixed tables and no
 * changing state.
 */
#include "mfcommon/windows/analysis/core/parameter_rules.h"

#include <QStringList>

#include <array>
#include <utility>

namespace mfwindows {

QString StimDeviceName(uint16_t Code)
{
    // Searched in this order: a code with several bits takes the first row that shares one.
    static const std::array<std::pair<uint16_t, const char *>, 7> devices{{
        {0x000F, "Monitor Hexagons"},
        {0x0100, "Monitor Dartboard"},
        {0x0010, "SLO Rodenstock"},
        {0x0020, "HRA Heidelberg"},
        {0x0040, "LED Ganzfeld 1"},
        {0x0200, "LED Ganzfeld 2"},
        {0x0080, "LED Stimulator"},
    }};
    // Row order decides, not bit order: 0x0110 gives "Monitor Dartboard", because that row stands
    // before the 0x0010 one.
    for (const auto &[mask, name] : devices)
        if (Code & mask) return QString::fromLatin1(name);
    return QString();
}

QString FixationTypeName(int Type)
{
    // Type 3 has no name here and falls to "Unknown".
    switch (Type) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Cross");
    case 2: return QStringLiteral("Dot");
    case 4: return QStringLiteral("Target lines");
    default: return QStringLiteral("Unknown");
    }
}

QString ChannelNumbersText(uint32_t Mask)
{
    QStringList numbers;
    // Channel c is bit c - 1, and bits above the sixth are ignored.
    for (int c = 1; c <= 6; ++c)
        if (Mask & (1u << (c - 1))) numbers << QString::number(c);
    return numbers.join(QLatin1Char(','));
}

} // namespace mfwindows
