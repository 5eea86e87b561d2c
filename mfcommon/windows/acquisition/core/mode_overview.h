#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

struct TMfMode;

namespace mfwindows {

// The rules by which the acquisition window re-derives what depends on the current
// stimulation mode: choices the mode allows, timing texts and the mode summary.

constexpr int kResolutionItems = 7;
constexpr int kResolution103 = 5;
constexpr int kResolution241 = 6;
// The LED stimulator in the device flag word of the alive answer.
constexpr uint16_t kDevLedStimulator = 0x80;
// The LED non-linearity mode, recorded in two halves.
constexpr uint32_t kModeLedNonLinearity = 0x4811;
constexpr uint32_t kModeSok = 0x1201;

struct TResolutionChoice
{
    std::array<bool, kResolutionItems> Enabled{};
    int Selected = 0;
    bool Moved = false;
};

// Which resolutions the mode allows on the device; a disabled selection moves down to the
// highest enabled resolution below it.
TResolutionChoice ResolutionChoice(const TMfMode &Mode, uint16_t DevFlags, int Selected);

// The items of the result-curve length box: one sweep for flicker modes, else 2 .. kernel
// steps x StimBlockLen frames.
QStringList CurveLengthItems(const TMfMode &Mode);

// Recording length in whole seconds; the two-half mode takes twice as long.
int TotalTimeSeconds(const TMfMode &Mode, int BioLength, float SamplePeriod);
QString TotalTimeText(int Seconds);
QString SampleDistText(float SamplePeriod);
QString SampleFreqText(int SamplesPerFrame, float FrameRate);
QString FrameFreqText(float FrameRate);

// The frame marks of one step as the memo shows them.
QString FrameMarks(const TMfMode &Mode);
// The mode summary of the memo; T is the total time in seconds.
QString ModeMemoText(const TMfMode &Mode, int TotalSeconds);

// The ten flash-length items, 10 % to 100 % of the frame (half the frame for cycle-coded
// modes).
QStringList FlashLengthItems(const TMfMode &Mode);

// The remaining time of a recording with Remaining samples to go (-1: none).
QString RestTimeText(const TMfMode &Mode, int TotalSeconds, int Remaining, int BioLength, int HalfState);

} // namespace mfwindows
