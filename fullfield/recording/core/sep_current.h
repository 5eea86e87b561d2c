#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>

// The electrical stimulator's current as the front notification shows it.
struct TSEPCurrentDisplay
{
    QString Text;
    TColor Colour = clGreen;
};

// An actual current of this value is not known yet.
constexpr int kSEPCurrentUnknown = 999999;

// Nominal and Actual in uA; Micro shows uA (the 5 mA stimulator), else mA. An actual current
// within OkRange (a fraction of the nominal) of the nominal one counts as the nominal one and
// is written back into Actual.
[[nodiscard]] TSEPCurrentDisplay SEPCurrentDisplay(int Nominal, int &Actual, float OkRange, bool Micro);
