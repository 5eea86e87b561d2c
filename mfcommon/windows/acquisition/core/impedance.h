#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>

#include <cstdint>
#include <span>

namespace mfwindows {

// The limits of the impedance test, kept in AmplCtrl.ini, section Impedance.
struct TImpedanceLimits
{
    int Correction = 1000; // kOhm per volt of the scaled AC RMS
    int MaxImpTS = 50;     // display maximum, kOhm
    int MniImpTS = 2;      // display minimum, kOhm
    int MinOKImp = 10;     // good up to this, kOhm
    int Repeates = 3;      // polls per electrode after the first
};

// The limits from section Impedance of the amplifier file; missing keys get their defaults
// written.
TImpedanceLimits ReadImpedanceLimits(const QString &AmplFile);

// What one block shows: the impedance in kOhm, its text and colour and the value stored for the
// electrode.
struct TImpedanceReading
{
    double Impedance = 0;
    QString Text;
    TColor Colour = 0;
    double Stored = 0;
};

// The impedance of the first 256 samples of a block (offset binary, 2048 = 0 V) taken with the
// test current. Windows that lie outside a shorter block do not count. The kind 1 amplifier
// feeds half the current, so its value is doubled.
TImpedanceReading ImpedanceOfBlock(std::span<const uint16_t> Samples, const TImpedanceLimits &Limits, bool AmplType1);

// The impedance of the first 500 samples of a block by their peaks: the mean of the values at
// or above their mean less the mean of those below, doubled for the kind 1 amplifier, times
// the correction. Texts and colour as above.
TImpedanceReading ImpedanceOfPeaks(std::span<const uint16_t> Samples, const TImpedanceLimits &Limits, bool AmplType1);

// Where the cycle stands: the remaining repetitions, the electrode (0 active, 1 reference) and the
// index of the tested channel among the offered ones.
struct TImpedanceStep
{
    int Countdown = 0;
    int Toggle = 0;
    int Index = 0;
    bool Switched = false;       // the amplifier is set up for another electrode
    bool ChannelChanged = false; // and sampling starts again on another channel
};

// The step after a poll: the countdown runs down, then the reference electrode of the same channel
// follows with a kind 1 amplifier, else the next offered channel (after the last the first).
TImpedanceStep NextImpedanceStep(const TImpedanceStep &Now, int Channels, int Repeats, bool AmplType1);

// The same cycle, every electrode measured exactly Repeats times (at least once): the countdown
// holds the polls left for the electrode, the one just made included.
int CountedImpedancePolls(int Repeats);
TImpedanceStep NextCountedImpedanceStep(const TImpedanceStep &Now, int Channels, int Repeats, bool AmplType1);

} // namespace mfwindows
