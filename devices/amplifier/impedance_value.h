#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>

// The electrode impedance in kOhm from one block of the impedance setting, and how it is shown.

constexpr int ImpedanceBlockSamples = 256;

// The limits of the display in kOhm, as the amplifier control form keeps them.
struct TImpedanceThresholds
{
    double MinShown = 2;
    double MaxShown = 50;
    double OkLimit = 10;
};

// 2.6 x the AC RMS of each of the eight segments of 23 samples from sample 23 on (counted from
// 1) whose samples stay inside +-Limit volts, averaged and scaled by Correction, doubled when
// both electrodes lie in the measured loop. MaxShown + 1 when no segment stays inside.
// Samples holds ImpedanceBlockSamples values; it is not changed.
double ImpedanceOfBlock(const float *Samples, float Limit, double Correction, bool Doubled, double MaxShown);

struct TImpedanceText
{
    QString Text;
    TColor Colour;
    // The value kept for the caller: above the range it stands MaxShown + 10.
    double Stored;
};

// Red above the OK limit, else green; "< min" and "> max" outside the range shown.
TImpedanceText ImpedanceText(double Value, const TImpedanceThresholds &Thresholds);
