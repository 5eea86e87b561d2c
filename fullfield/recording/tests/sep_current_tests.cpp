// The electrical stimulator's current display.

#include "fullfield/recording/core/sep_current.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Checks the text, colour and corrected reading that the display function derives from a nominal
// and a measured current, both in uA. An unknown reading leaves out the Actual part and stays
// green, a reading inside the tolerance is shown as the nominal value, and one outside it keeps
// its own value and turns the text red.
TEST(SEPCurrentDisplayTest, ShowsNominalAndActualCurrent)
{
    struct TCase
    {
        int Nominal, Actual;
        bool Micro;
        QString Text;
        TColor Colour;
        int ActualAfter;
    };
    // 5 % tolerance as a single: 2000 uA accepts 1900..2100.
    const TCase cases[] = {
        {2000, kSEPCurrentUnknown, true, "F5 down/F6 up, Current: Nominal=2000uA", clGreen, kSEPCurrentUnknown},
        {25000, kSEPCurrentUnknown, false, "F5 down/F6 up, Current: Nominal=25.0mA", clGreen, kSEPCurrentUnknown},
        {2000, 1950, true, "F5 down/F6 up, Current: Nominal=2000uA, Actual=2000uA", clGreen, 2000},
        {2000, 1899, true, "F5 down/F6 up, Current: Nominal=2000uA, Actual=1899uA", clRed, 1899},
        {25000, 20000, false, "F5 down/F6 up, Current: Nominal=25.0mA, Actual=20.0mA", clRed, 20000},
        {2000, 0, true, "F5 down/F6 up, Current: Nominal=2000uA, Actual=0uA", clRed, 0},
    };
    for (const TCase &c : cases) {
        // A copy, because the call may overwrite its argument: 1950 lies within 1900..2100 and
        // comes back as 2000.
        int actual = c.Actual;
        const TSEPCurrentDisplay display = SEPCurrentDisplay(c.Nominal, actual, 0.05f, c.Micro);
        EXPECT_EQ(display.Text, c.Text);
        EXPECT_EQ(display.Colour, c.Colour) << display.Text.toStdString();
        EXPECT_EQ(actual, c.ActualAfter) << display.Text.toStdString();
    }
}

} // namespace
