/*
 * Turns filter and result codes into names by using the code as table index, so the order of each
 * table must match the constants in the header.
 */
#include "mfcommon/display/filters/filter_types.h"

#include <array>

QString FilterTypeName(uint8_t Code)
{
    static const std::array<const char *, 8> names{"none",  "Smooth (1x)", "Smooth (2x)", "Smooth (3x)",
                                                   "Dewow", "Remove DC",   "DSP",         "DLL"};
    return Code < names.size() ? QLatin1String(names[Code]) : QString();
}

QString ResultTypeName(uint8_t Code)
{
    static const std::array<const char *, 6> names{"none", "Average", "Median", "BestOf", "Vexlora", "DLL"};
    return Code < names.size() ? QLatin1String(names[Code]) : QString();
}
