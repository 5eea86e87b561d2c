#pragma once

#include "mfcommon/windows/acquisition/core/stim_program.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace mfwindows {

// The rules of the Stimulus page: stimulator software version, time shift, fixation and the
// distortion centre.

// The stimulator software the monitor and LED kinds need.
constexpr uint16_t kRequiredStimulusVersion = 0x3153;
// Limits of the page's fields.
constexpr int kMaxHraLineOffset = 100;
constexpr int kMaxCombDiff = 50;
constexpr double kMinDistortion = 0.05;
constexpr double kMaxDistortion = 50;
constexpr int kMinCrtZoom = 20;
constexpr int kMaxCrtZoom = 100;
constexpr float kMinFixSize = 0.01f;
// The fixation segment of "no mark", and FIXX from which the mark sits on a segment.
constexpr int kNoFixation = 255;
constexpr int kFixOnSegment = 1002;
constexpr int kFixClicked = 2000;

// "%X.%X.%X" of the version's nibbles 4, 8 and 4 bits wide.
QString StimVersionParts(uint16_t Version);
// Empty when Current is recent enough (compared in tens), else the warning for the device Name,
// ending with the update steps or the advice to call the dealer.
QString StimVersionWarning(uint16_t Current, uint16_t Required, const QString &Name, bool UpdateSteps);

// The time-shift item of a stored mode.
int TimeShiftItem(int ShiftMode);

// The fixation types in the order of their radio group.
const QStringList &FixTypeNames();
// The type of an item text; Off for an unknown text.
TFixType FixTypeOfName(const QString &Name, bool *Found = nullptr);
// Dot and cross have a size, except on the LED stimulator.
bool FixSizeApplies(TFixType Type, uint16_t Device);

// The centre segment of a layout of Count segments.
constexpr int CentreSegment(int Count)
{
    return Count / 2 + 1;
}
// A stored distortion centre, the centre segment when it lies beyond the layout.
constexpr int DistortionCentreOf(int Stored, int Count)
{
    return Stored > Count ? CentreSegment(Count) : Stored;
}

// The fixation mark: 255 none, 0 a free point at X, Y (fractions of the field), else a segment.
struct TFixRecord
{
    int Segment = kNoFixation;
    float X = 0;
    float Y = 0;
};
// The mark as it is stored: FIXX below 1002 is a free point in thousandths.
TFixRecord StoredFixation(TFixType Type, int FixX, int FixY, int DistortionCentre);

// The labels of the pattern and pattern-type boxes.
QString PatternLabel(int Pattern);
QString PatternTypeLabel(int Type);

} // namespace mfwindows
