// The electrical stimulator's current display.

#include "fullfield/recording/core/sep_current.h"

#include "platform/delphi/format.h"

#include <cstdlib>

TSEPCurrentDisplay SEPCurrentDisplay(int Nominal, int &Actual, float OkRange, bool Micro)
{
    TSEPCurrentDisplay display;
    // The unknown marker must be caught before the tolerance test, which would take it for a real
    // current. Actual stays untouched and the colour keeps its default.
    if (Actual == kSEPCurrentUnknown) {
        display.Text = Micro ? Format(QStringLiteral("F5 down/F6 up, Current: Nominal=%duA"), {Nominal})
                             : Format(QStringLiteral("F5 down/F6 up, Current: Nominal=%2.1fmA"), {Nominal / 1000.0});
        return display;
    }
    // The comparison is strict: with 1000 uA nominal and a range of 0.25, a difference of 249
    // passes and 250 turns red.
    if (double(Nominal) * double(OkRange) > std::abs(Actual - Nominal)) {
        // Writing the nominal value back also makes both numbers in the text equal.
        Actual = Nominal;
    } else {
        display.Colour = clRed;
    }
    display.Text = Micro
                       ? Format(QStringLiteral("F5 down/F6 up, Current: Nominal=%duA, Actual=%duA"), {Nominal, Actual})
                       : Format(QStringLiteral("F5 down/F6 up, Current: Nominal=%2.1fmA, Actual=%2.1fmA"),
                                {Nominal / 1000.0, Actual / 1000.0});
    return display;
}
