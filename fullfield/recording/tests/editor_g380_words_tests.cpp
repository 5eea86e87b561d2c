/*
 * Checks the conversions between the choices on the Ganzfeld page and the numbers and texts kept
 * in a step. The 32-bit control word is built and decoded under a set of device capabilities, and
 * the same entries can give different words on different models. The other tests cover multi flash
 * rows, flicker channel texts, on times, and the luminance limits of the LILS and multistep modes.
 * Everything here is plain function calls, with neither a form nor a device.
 */
#include "fullfield/recording/core/g380_words.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {
// A model with capability query, xenon tube, filter wheel and halogen background.
const TG380WordCaps kCapable{false, true, false, true};
// The flags mean old model, xenon tube, no filter wheel and halogen background, in this order. The
// third is inverted: true takes the filter wheel away.
const TG380WordCaps kNoHalogen{false, true, false, false};
const TG380WordCaps kOld{true, true, true, false};
} // namespace

TEST(G380ControlWord, ExampleWordDecodesAndBuildsBack)
{
    // 0x8B423233: xenon, filter blue, step 11, fixation on, halogen blue step 3, IR on, LED
    // background blue at level 3.
    const TG380WordEntries entries = DecodeG380ControlWord(int32_t(0x8B423233u), kCapable);
    // Entries are list positions from 0 while the word counts steps from 1, so step 11 (hex B) is
    // entry 10 and halogen step 3 is entry 2. Background levels start at 0 and stay 3.
    TG380WordEntries expected;
    expected.Xenon = true;
    expected.FlashColour = 0;
    expected.FlashIntensity = 10;
    expected.FixationLed = true;
    expected.HalogenFilter = 1;
    expected.HalogenIntensity = 2;
    expected.IRLed = true;
    expected.BackgroundIntensity = 3;
    expected.BackgroundColour = 3;
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(BuildG380ControlWord(entries, kCapable), int32_t(0x8B423233u));
    // Bit 31 is set by the xenon colour, so the stored signed value is negative.
    EXPECT_LT(BuildG380ControlWord(entries, kCapable), 0);
}

TEST(G380ControlWord, StoredWordsByHand)
{
    struct TCase
    {
        const char *Name;
        TG380WordEntries Entries;
        TG380WordCaps Caps;
        uint32_t Word;
    };
    TG380WordEntries plain; // white LED, first entries everywhere, everything off
    TG380WordEntries old = plain;
    old.FlashIntensity = 2;
    old.FixationLed = true;
    // On an old model entry 2 stands for level 3, giving the digit 3 in 0x13411030. On a capable
    // model entry and level are the same number.
    old.BackgroundIntensity = 2; // "100 cd/m2"
    TG380WordEntries xenonRed = plain;
    xenonRed.Xenon = true;
    xenonRed.FlashColour = 2;
    TG380WordEntries ledOnNoTube = xenonRed;
    // Xenon is still set here, but without a tube it has no effect, and 3 becomes the first digit
    // as an LED code.
    ledOnNoTube.FlashColour = 3;
    const TCase cases[] = {
        // Fixation off is bit 20, never both bits clear.
        {"fixation off", plain, kCapable, 0x11111001u},
        // Without halogen the filter selector shows "Off", stored as 1.
        {"no halogen", plain, kNoHalogen, 0x11111001u},
        {"old model levels", old, kOld, 0x13411030u},
        {"xenon red", xenonRed, kCapable, 0xC1111001u},
        // Without filter wheel every xenon flash is white.
        {"xenon no filter", xenonRed, TG380WordCaps{false, true, true, false}, 0xE1111001u},
        // Without a tube the entry is an LED colour code.
        {"no tube", ledOnNoTube, TG380WordCaps{false, false, false, false}, 0x31111001u},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(uint32_t(BuildG380ControlWord(c.Entries, c.Caps)), c.Word) << c.Name;
}

TEST(G380ControlWord, DecodingEdges)
{
    // A halogen setting on a model without halogen background shows "Off".
    EXPECT_EQ(DecodeG380ControlWord(0x00020000, kNoHalogen).HalogenFilter, 0);
    // Bit 3 means white whatever the other colour bits; old models map levels 2..4 only.
    EXPECT_EQ(DecodeG380ControlWord(0x0000000A, kCapable).BackgroundColour, 1);
    // Level 4 is entry 3 on an old model. Level 5 on the next line is outside the mapped range and
    // falls back to entry 0.
    EXPECT_EQ(DecodeG380ControlWord(0x00000040, kOld).BackgroundIntensity, 3);
    EXPECT_EQ(DecodeG380ControlWord(0x00000050, kOld).BackgroundIntensity, 0);
    // Step 0 reads as the first entry.
    EXPECT_EQ(DecodeG380ControlWord(0x10000000, kCapable).FlashIntensity, 0);
    // An LED colour decodes to its code, not to its position in the colour list, where code 5
    // comes fourth.
    EXPECT_EQ(DecodeG380ControlWord(0x50000000, kCapable).FlashColour, 5);
}

TEST(G380ControlWord, ColourCodesFollowTheDeviceList)
{
    // Code 1 is there even when no flag is set. The full list is not in numeric order, as 5 stands
    // before 4, so a position must not be taken for a code.
    EXPECT_EQ(G380LedColourCodes(false, false, false, false, false), std::vector<int>({1}));
    EXPECT_EQ(G380LedColourCodes(true, true, true, true, true), std::vector<int>({1, 2, 3, 5, 4, 6, 7}));
    EXPECT_EQ(G380LedColourCodes(true, true, false, true, false), std::vector<int>({1, 2, 3, 5, 6}));
}

TEST(G380MultiFlash, RowWordsAndDistances)
{
    EXPECT_EQ(uint32_t(G380MultiFlashRowWord(g380RowLed, 3, 4, false)), 0x35000000u);
    // Xenon entry 2 is red and gives the digit C, and step entry 0 gives the digit 1. An off row
    // below gives 0 whatever colour and step it carries.
    EXPECT_EQ(G380MultiFlashRowWord(g380RowXenon, 2, 0, false), -1056964608); // 0xC1000000
    EXPECT_EQ(uint32_t(G380MultiFlashRowWord(g380RowXenon, 0, 0, true)), 0xE1000000u);
    EXPECT_EQ(G380MultiFlashRowWord(g380RowOff, 3, 4, false), 0);

    // An empty text means 100, while a number is held within 1 to 9999. Row 10 gives 1 even though
    // 500 is entered.
    EXPECT_EQ(G380MultiFlashDistance(3, QString()), 100);
    EXPECT_EQ(G380MultiFlashDistance(3, QStringLiteral("0")), 1);
    EXPECT_EQ(G380MultiFlashDistance(3, QStringLiteral("12000")), 9999);
    EXPECT_EQ(G380MultiFlashDistance(9, QStringLiteral("250")), 250);
    EXPECT_EQ(G380MultiFlashDistance(10, QStringLiteral("500")), 1);
}

TEST(G380Flicker, ChannelTextAndItsParts)
{
    // Phase and brightness are padded to three digits and contrast to four. Contrast counts tenths
    // of a percent, so 0500 is split back as "50.0".
    EXPECT_EQ(G380FlickerChannelText(QLatin1Char('W'), QLatin1Char('S'), 90, 100, 500),
              QStringLiteral("W,S,090,100,0500"));
    const TG380FlickerParts parts = SplitG380FlickerChannel(QStringLiteral("W,S,090,100,0500"));
    EXPECT_EQ(parts.Phase, QStringLiteral("090"));
    EXPECT_EQ(parts.Brightness, QStringLiteral("100"));
    EXPECT_EQ(parts.Contrast, QStringLiteral("50.0"));
    // With parts missing the whole text is given up: even the phase 090 that is present reads as
    // "0", and contrast becomes "100".
    const TG380FlickerParts none = SplitG380FlickerChannel(QStringLiteral("W,S,090"));
    EXPECT_EQ(none.Phase, QStringLiteral("0"));
    EXPECT_EQ(none.Brightness, QStringLiteral("0"));
    EXPECT_EQ(none.Contrast, QStringLiteral("100"));
}

TEST(G380OnTime, CutToFiftyMsSteps)
{
    // Values are cut down to a multiple of 50, so 499 gives 450, and held within 100 to 500.
    const std::pair<int, int> cases[] = {{475, 450}, {20, 100},  {730, 500}, {0, 100},
                                         {100, 100}, {499, 450}, {500, 500}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(G380OnTimeStep(in), out) << in;
}

TEST(G380LILS, LuminanceMaximaAndDecode)
{
    EXPECT_EQ(G380LILSLuminance(0.0003), 3);
    EXPECT_EQ(G380LILSLuminance(1.0), 10000);
    const std::pair<int, int> maxima[] = {{1, 2000}, {2, 400}, {3, 300}, {4, 100}, {5, 750}, {6, 750}, {7, 2000}};
    for (const auto &[colour, maximum] : maxima)
        EXPECT_EQ(G380LILSMaximum(colour), maximum) << colour;
    // The attenuation is the number of tenfold steps that make the value whole: 0.0003 needs four
    // and leaves 3, 0.5 needs one and leaves 5, 25 needs none.
    EXPECT_EQ(G380LILSDecodeText(0.0003), QStringLiteral("Device control data: Attenuation: 4, Luminance: 3"));
    EXPECT_EQ(G380LILSDecodeText(25), QStringLiteral("Device control data: Attenuation: 0, Luminance: 25"));
    EXPECT_EQ(G380LILSDecodeText(0.5), QStringLiteral("Device control data: Attenuation: 1, Luminance: 5"));
}

TEST(G380Multistep, LuminanceCutByColourAndAttenuation)
{
    // Shows the cut itself: 15 is above the limit of 9 that holds for white at attenuation 1.
    EXPECT_EQ(std::min(15, G380MultistepMaximum(QLatin1Char('W'), 1)), 9);
    EXPECT_EQ(G380MultistepMaximum(QLatin1Char('W'), 0), 2000);
    EXPECT_EQ(G380MultistepMaximum(QLatin1Char('B'), 0), 250);
    EXPECT_EQ(G380MultistepMaximum(QLatin1Char('K'), 0), 100);
    EXPECT_EQ(G380MultistepMaximum(QLatin1Char('R'), 3), 9);
    // Each attenuation step divides by ten, so 15 at step 2 is 15 / 100.
    EXPECT_DOUBLE_EQ(G380MultistepLuminance(15, 2), 0.15);
}
