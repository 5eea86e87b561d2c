/*
 * Checks when stimulus colours count as grey and what that does to the XML written for them. A
 * colour is grey if its three low bytes are equal, and a set is grey only if its on, off and
 * background colours all are; otherwise the contrast is written as -1.
 */
#include "mfcommon/core/hardware/stim_colors.h"

#include "common/xml/xml_document.h"

#include <gtest/gtest.h>

namespace {

TEST(StimColors, GreyLevels)
{
    EXPECT_TRUE(IsGreyColor(0x000000));
    EXPECT_TRUE(IsGreyColor(0x808080));
    EXPECT_TRUE(IsGreyColor(0xFF7F7F7F)); // the top byte is not a colour
    // Each of the three bytes deviates by one in turn.
    EXPECT_FALSE(IsGreyColor(0x80807F));
    EXPECT_FALSE(IsGreyColor(0x7F8080));
    EXPECT_FALSE(IsGreyColor(0x808180));
    // The first member is the contrast and takes no part: 12345 is 0x3039, which would not be
    // grey.
    EXPECT_TRUE(StimColorsAreGrey({12345, 0xFFFFFF, 0x000000, 0x404040}));
    EXPECT_FALSE(StimColorsAreGrey({0, 0xFFFFFF, 0x000000, 0x0000FF}));
    EXPECT_FALSE(StimColorsAreGrey({0, 0x00FF00, 0x000000, 0x404040}));
}

TEST(StimColors, TheNodeCarriesTheContrastOnlyForGreyStimuli)
{
    struct TCase
    {
        TStimColorSet Colors;
        QByteArray Expected;
    };
    const TCase cases[] = {
        {{99, 0xFFFFFF, 0x000000, 0x808080},
         "<Scan><Colors><Contrast>99</Contrast><OnColor>16777215</OnColor><OffColor>0</OffColor>"
         "<BKColor>8421504</BKColor></Colors></Scan>"},
        {{99, 0x0000FF, 0x00FF00, 0x808080},
         "<Scan><Colors><Contrast>-1</Contrast><OnColor>255</OnColor><OffColor>65280</OffColor>"
         "<BKColor>8421504</BKColor></Colors></Scan>"},
    };
    for (const TCase &c : cases) {
        TXmlDocument doc(QStringLiteral("Scan"));
        TXmlElement root = doc.Root();
        WriteStimColors(root, c.Colors);
        // Only this fragment is compared, so the rest of the document is free, but element order
        // and the absence of whitespace inside it matter.
        EXPECT_TRUE(doc.SaveToBytes().contains(c.Expected)) << doc.SaveToBytes().constData();
    }
}

} // namespace
