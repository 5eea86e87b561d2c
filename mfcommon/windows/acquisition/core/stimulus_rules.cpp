/*
 * Turns the Stimulus page's settings into item indices, labels, warnings and the fixation record
 * to store. The functions depend only on their arguments and one constant list of type names.
 */
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"

#include "platform/delphi/format.h"

#include <algorithm>

namespace mfwindows {

QString StimVersionParts(uint16_t Version)
{
    // The middle part is not padded, so 0x3051 reads "3.5.1" here.
    return Format(QStringLiteral("%X.%X.%X"), {int(Version >> 12 & 15), int(Version >> 4 & 255), int(Version & 15)});
}

QString StimVersionWarning(uint16_t Current, uint16_t Required, const QString &Name, bool UpdateSteps)
{
    // The versions are divided as plain numbers: 0x3153 is 12627, so every version from 12620
    // (0x314C) up gives no warning.
    if (Current / 10 >= Required / 10) return QString();
    const QString steps = UpdateSteps ? QStringLiteral("Run following steps:\r\n1. Please restart the computer\r\n2. "
                                                       "Select \"Local Service\" from main-menu\r\n3. Execute the "
                                                       "command \"C:\\>UPDATE\"")
                                      : QStringLiteral("Please contact your dealer!");
    return QStringLiteral("Warning: Bad stimulator version (") + Name +
           QStringLiteral(").\r\nThe current version is ") + StimVersionParts(Current) + QStringLiteral(".\r\n") +
           QStringLiteral("You must update the stimulator device to version ") + StimVersionParts(Required) +
           QStringLiteral(".\r\n") + steps;
}

int TimeShiftItem(int ShiftMode)
{
    return std::clamp(ShiftMode, 0, 2);
}

const QStringList &FixTypeNames()
{
    // The order must match TFixType, because FixTypeOfName casts the index found here.
    static const QStringList names{QStringLiteral("Off"), QStringLiteral("Dot"), QStringLiteral("Lines"),
                                   QStringLiteral("Cross"), QStringLiteral("Text")};
    return names;
}

TFixType FixTypeOfName(const QString &Name, bool *Found)
{
    const int index = int(FixTypeNames().indexOf(Name));
    if (Found) *Found = index >= 0;
    // An unknown name has index -1, which is raised to 0, Off; only Found tells it from a real
    // "Off".
    return TFixType(std::max(index, 0));
}

bool FixSizeApplies(TFixType Type, uint16_t Device)
{
    return (Type == TFixType::Dot || Type == TFixType::Cross) && Device != 0x80;
}

TFixRecord StoredFixation(TFixType Type, int FixX, int FixY, int DistortionCentre)
{
    if (Type == TFixType::Off) return {kNoFixation, 0, 0};
    // A FixX of 250 is stored as 0.25 with segment 0. From kFixOnSegment on, FixX is no coordinate
    // and the mark takes the segment in DistortionCentre.
    if (FixX < kFixOnSegment) return {0, float(FixX * 0.001), float(FixY * 0.001)};
    return {DistortionCentre, 0, 0};
}

QString PatternLabel(int Pattern)
{
    return Pattern == 1 ? QStringLiteral("Flash:") : QStringLiteral("Pattern ") + QString::number(Pattern) + ':';
}

QString PatternTypeLabel(int Type)
{
    if (Type == 0) return QStringLiteral("Pattern - Reversal");
    if (Type == 1) return QStringLiteral("Pattern On-Stimulus");
    return QStringLiteral("--");
}

} // namespace mfwindows
