/*
 * Turns numbers into what a groups page displays: colours, the position of a four-segment window,
 * column visibility, and formatted ratios and ranges. The functions are pure and share no state.
 * The two ratio formatters choose their decimals by magnitude and hand values below 1 to
 * Significant.
 */
#include "mfcommon/windows/analysis/core/groups_rules.h"

#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

// Significant digits below 1: as many decimals as the leading zeros need.
QString Significant(double Value, int Digits)
{
    // Zero has no logarithm, so it must leave before log10.
    if (Value == 0) return QStringLiteral("0");
    const int lead = int(std::floor(std::log10(std::fabs(Value))));
    // For 0.034 and 2 digits, lead is -2, so 2 - 1 + 2 = 3 decimals give "0.034".
    const int decimals = std::max(0, Digits - 1 - lead);
    return FormatFloat(QStringLiteral("0.") + QString(decimals, QLatin1Char('0')), Value);
}

} // namespace

TColor GroupColor(int N)
{
    static constexpr TColor kColors[8] = {0x008000, 0x0000FF, 0x008080, 0x0080FF,
                                          0x808000, 0x000080, 0xFFFF00, 0x800080};
    return N >= 1 && N <= 8 ? kColors[N - 1] : clSilver;
}

int FirstShownSegment(int First, int Selected, int Count)
{
    // With First 1, Selected 6 and Count 8 the window moves to 3, showing 3 to 6.
    if (First > Selected) First = Selected;
    if (First < Selected - 3) First = Selected - 3;
    // The inner max keeps clamp's upper bound from falling below 1 when Count is under 4.
    return std::clamp(First, 1, std::max(1, Count - 3));
}

bool KindColumnShown(int Kind, bool AreaNormalised, bool Erg)
{
    switch (Kind) {
    case 0: return AreaNormalised;
    case 1: return AreaNormalised || !Erg;
    case 3: return false;
    case 4: return !Erg;
    default: return true;
    }
}

QString NormalRangeText(const QString &Value, double V, const QString &MinText, double Min, const QString &MaxText,
                        double Max)
{
    // A NaN value fails both comparisons and is marked as outside.
    const bool inside = V >= Min && V <= Max;
    return Value + QStringLiteral(" (") + MinText + QLatin1Char('-') + MaxText +
           (inside ? QStringLiteral(")") : QStringLiteral(" !)"));
}

QString RingRatioText(double Ratio)
{
    const double a = std::fabs(Ratio);
    if (a >= 10) return FormatFloat(QStringLiteral("0"), Ratio);
    if (a >= 1) return FormatFloat(QStringLiteral("0.0"), Ratio);
    return Significant(Ratio, 2);
}

QString RingRatioLimitText(double Limit)
{
    const double a = std::fabs(Limit);
    if (a >= 100) return FormatFloat(QStringLiteral("0"), Limit);
    if (a >= 10) return FormatFloat(QStringLiteral("0.0"), Limit);
    if (a >= 1) return FormatFloat(QStringLiteral("0.00"), Limit);
    return Significant(Limit, 3);
}

int GroupOfBlock(int BlockState, int Number)
{
    switch (BlockState) {
    case 1: return Number + 1;
    case 2: return Number + 7;
    case 3: return Number + 13;
    default: return 0;
    }
}

} // namespace mfwindows
