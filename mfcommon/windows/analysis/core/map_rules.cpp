/*
 * Computes scale limits, the tilt angle and the hint text for map pages, without shared state.
 */
#include "mfcommon/windows/analysis/core/map_rules.h"

#include "platform/delphi/format.h"

namespace mfwindows {

double NormalMaxOrChannel(double NormalMax, bool IgnoreNormalMax, double ChannelMax)
{
    return NormalMax == 0 || IgnoreNormalMax ? ChannelMax : NormalMax;
}

TMapRange MapRange(double Lo, double Hi)
{
    // The negated test also sends NaN limits to 0..1.
    if (!(Lo < Hi)) return {0, 1};
    return {Lo, Hi};
}

int TiltAngle(int Position)
{
    // Multiplying first keeps precision: position 33 gives 6030 / 100 = 60.
    return (100 - Position) * 90 / 100;
}

QString DifferenceHint(const QString &Prefix, double Largest, const QString &Unit, double MapMax)
{
    QString hint = Prefix + QStringLiteral(" ") + FormatFloat(QStringLiteral("#.0"), Largest) + Unit;
    if (MapMax != 0)
        hint +=
            QStringLiteral(" = ") + FormatFloat(QStringLiteral("#.0"), Largest / MapMax * 100) + QStringLiteral("%");
    return hint;
}

} // namespace mfwindows
