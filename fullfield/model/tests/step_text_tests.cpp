/*
 * Checks the exact one-line text a test step gives for its stimulus. Each row of a table names a
 * device and a stimulus code, changes a few settings and states the text; the parameterised test
 * builds a step with shared defaults, lets the row change it, then compares. The defaults come
 * first, so a row sets only what its text depends on, and a changed default alters the expected
 * text of many rows. Further tests cover texts that depend on state outside the step, namely a
 * global setting and an attached controller, and the helpers for check size and background light.
 */
#include "step_file_fixture.h"

#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimulus/stim_sep.h"

namespace {

// A step on a device with a stimulus code, the settings the text shows, and the text.
struct TDescriptionCase
{
    // Also becomes part of the generated test name, with characters other than letters and digits
    // turned into underscores, so two names that differ only in punctuation would clash.
    const char *Name;
    int Device;
    int Code;
    // Runs after the defaults of Step are in place, so it can override them, such as the rate of 2
    // or the check size of 2880 seconds of arc.
    std::function<void(TTestSet &)> Set;
    // UTF-8, since many texts hold a degree sign. An empty string means the step gives no text at
    // all, not even a rate.
    const char *Expected;
};

const auto kNothing = [](TTestSet &) {};

// Codes 1 and 6 count their rate in rps, the other codes that show a rate use Hz. Two spaces in a
// row mark a part that came out empty, as for a location past the end of its table. In the
// acoustic rows Program packs several values: 200 | (300 << 12) | (1 << 25) reads as noise 200 in
// the low 12 bits, signal 300 from bit 12 on, and bit 25 for the right side.
const std::vector<TDescriptionCase> kDescriptions = {
    {"reversal", StepFileFixture::kMonitorDev, 1, [](TTestSet &s) { s.Contrast = 97; },
     "Mon. Patt. Rev., 0°48' Full Field, Ctr:97% 2rps"},
    {"reversal of fixed checks", StepFileFixture::kMonitorDev, 1,
     [](TTestSet &s) {
         // Four checks per half make the 8x8 of the text. A quarter of the half height is 30, and
         // 30 seen from 1000 is about 1.72°, shown as 1°43'. The default PatternSecs would have
         // given 0°48', so it plays no part here.
         s.CBFixDimEnbl = true;
         s.CBFixDim = 4;
         s.HalfHeight = 120;
         s.Distance = 1000;
     },
     "Mon. Patt. Rev. 8x8, 1°43' 2rps"},
    {"reversal of the most checks a file can hold", StepFileFixture::kMonitorDev, 1,
     [](TTestSet &s) {
         s.CBFixDimEnbl = true;
         // The largest signed 32-bit value. Its double, 4294967294, does not fit that type, so the
         // count in the text needs a wider or unsigned product. The size of a single check shrinks
         // to 0°.
         s.CBFixDim = 2147483647;
         s.HalfHeight = 120;
         s.Distance = 1000;
     },
     "Mon. Patt. Rev. 4294967294x4294967294, 0° 2rps"},
    {"flash", StepFileFixture::kMonitorDev, 2,
     [](TTestSet &s) {
         s.PatternLocation = 1;
         // Zero is a real contrast and is printed, while the later flash row that leaves Contrast
         // alone expects no Ctr part.
         s.Contrast = 0;
     },
     "Mon. Flash 0°48' Center, Ctr:0% 2Hz"},
    {"onset", StepFileFixture::kMonitorDev, 3,
     [](TTestSet &s) {
         s.PatternSecs = 3600;
         s.PatternLocation = 2;
     },
     "Mon. Patt. On 1° Left Half 2Hz"},
    {"offset", StepFileFixture::kMonitorDev, 4, [](TTestSet &s) { s.PatternLocation = 9; },
     "Mon. Patt. Off 0°48' Lower Half 2Hz"},
    {"dartboard onset", StepFileFixture::kMonitorDev, 7, kNothing, "Mon. Patt. On DB 0°48' Full Field 2Hz"},
    {"dartboard offset", StepFileFixture::kMonitorDev, 8, kNothing, "Mon. Patt. Off DB 0°48' Full Field 2Hz"},
    {"sequence", StepFileFixture::kMonitorDev, 5, [](TTestSet &s) { s.Contrast = 30; },
     "Mon. Seq. Stim., 0°48', Ctr:30% 2Hz"},
    {"dartboard reversal", StepFileFixture::kMonitorDev, 6, [](TTestSet &s) { s.Contrast = 99; },
     "Mon. Dartb., Ctr:99% 2rps"},
    {"dartboard flash", StepFileFixture::kMonitorDev, 9, kNothing, "Mon. Flash DB  2Hz"},
    {"location beyond the table", StepFileFixture::kMonitorDev, 2, [](TTestSet &s) { s.PatternLocation = 10; },
     "Mon. Flash 0°48'  2Hz"},
    {"flash goggles", StepFileFixture::kG380Dev, 10, [](TTestSet &s) { s.FlashProgram = 2; },
     "Zirar Edoviri Left Eye 2Hz"},
    {"Ganzfeld intensity", StepFileFixture::kG380Dev, 20,
     [](TTestSet &s) {
         // FlashProgram picks the intensity from a table: 1 gives -25dB, and 5 in the next row
         // lies past the end and leaves that part empty while the rest of the text stays.
         s.FlashProgram = 1;
         s.BackLight = 1;
     },
     "GF  -25dB, BackLight On 2Hz"},
    {"Ganzfeld intensity beyond the table", StepFileFixture::kG380Dev, 20, [](TTestSet &s) { s.FlashProgram = 5; },
     "GF  , BackLight Off 2Hz"},
    {"mini-Ganzfeld with fixation", StepFileFixture::kG380Dev, 21,
     [](TTestSet &s) {
         s.FlashProgram = 2;
         s.FixType = 1;
     },
     "MGF Standard Flash, Fix On, BackLight Off 2Hz"},
    {"Ganzfeld flash", StepFileFixture::kG380Dev, 22, [](TTestSet &s) { s.FlashProgram = 6; },
     "GF 0db Standard Flash, BackLight Off 2Hz"},
    {"high-flash Ganzfeld", StepFileFixture::kG380Dev, 23, [](TTestSet &s) { s.FlashProgram = 3; },
     "GF HighFlash 3, BackLight Off 2Hz"},
    {"G380 flicker", StepFileFixture::kG380Dev, 26,
     [](TTestSet &s) {
         s.G380Mode = 2;
         // The flicker text shows this frequency in place of the step's own rate of 2.
         s.FlickerFreq = 30;
     },
     "Flimmer 30Hz"},
    {"G380 two colours", StepFileFixture::kG380Dev, 26,
     [](TTestSet &s) {
         s.G380Mode = 3;
         // In mode 3 this field selects the wording: 2 gives two colours, 1 gives on/off, and the
         // row that leaves it alone gives the plain flash.
         s.FullColFlash = 2;
     },
     "GF Two Colors 2Hz"},
    {"G380 full colour on/off", StepFileFixture::kG380Dev, 26,
     [](TTestSet &s) {
         s.G380Mode = 3;
         s.FullColFlash = 1;
     },
     "GF Fullcol. On/Off 2Hz"},
    {"G380 full colour flash", StepFileFixture::kG380Dev, 26, [](TTestSet &s) { s.G380Mode = 3; },
     "GF Fullcol. Flash 2Hz"},
    {"G380 multi-flash", StepFileFixture::kG380Dev, 26, [](TTestSet &s) { s.G380Mode = 4; }, "GF Multi flash 2Hz"},
    {"G380 LILS", StepFileFixture::kG380Dev, 26, [](TTestSet &s) { s.G380Mode = 5; }, "GF LILS 2Hz"},
    {"G380 multistep", StepFileFixture::kG380Dev, 26, [](TTestSet &s) { s.G380Mode = 7; }, "GF Multistep 2Hz"},
    {"G380 program without the device", StepFileFixture::kG380Dev, 26, [](TTestSet &s) { s.FlashProgram = 0x10; },
     "GF  2Hz"},
    {"infant flash", StepFileFixture::kNidluxDev, 27, kNothing, "Nidlux 2Hz"},
    {"infant flash on/off", StepFileFixture::kNidluxDev, 27, [](TTestSet &s) { s.NidluxSettings.Mode = 1; },
     "Nidlux On/Off 2Hz"},
    {"external 40", StepFileFixture::kExternDev, 40, kNothing, "Extrn.Trigg. 2Hz"},
    {"external 41", StepFileFixture::kExternDev, 41, kNothing, "Extrn.Trigg. 2Hz"},
    {"external 42", StepFileFixture::kExternDev, 42, [](TTestSet &s) { s.SetStimRate(0.5f); }, "Extrn.Trigg. 0.5Hz"},
    {"hand flash", StepFileFixture::kExternDev, 45, kNothing, "HH Flash OFF 2Hz"},
    {"hand pattern", StepFileFixture::kHandPatternDev, 46,
     [](TTestSet &s) {
         s.HPFInt = 80;
         // 18514 is 5 * 3600 + 514, and 514 / 60 is 8.57, so the minutes are rounded to 9 and not
         // cut to 8.
         s.PatternSecs = 18514;
     },
     "Pattern HH 80cd/m2, 5°9' 2Hz"},
    {"acoustic without stimulator", StepFileFixture::kAEPDev, 50, kNothing, "AEP n/a 2Hz"},
    {"acoustic right", StepFileFixture::kAEPDev, 51,
     [](TTestSet &s) { s.AEPSettings.Program = 200 | (300 << 12) | (1 << 25); },
     "AEP/A Noise :200 Signal:300, Right 2Hz"},
    {"acoustic left", StepFileFixture::kAEPDev, 51,
     [](TTestSet &s) { s.AEPSettings.Program = 4095 | (1 << 24) | (1 << 26); }, "AEP/A Noise :4095 Signal:0, Left 2Hz"},
    {"SEP 100 mA", StepFileFixture::kSEP100Dev, 61,
     [](TTestSet &s) {
         s.SEP100().Enbl1 = true;
         s.SEP100().PulseLen = 1;
         // Held in thousandths of a milliampere, so 12500 is printed as 12.50mA.
         s.SEP100().Current = 12500;
     },
     "ZQCTRL Out 1, 100us, 12.50mA 2Hz"},
    {"SEP 5 mA off", StepFileFixture::kSEP5Dev, 60, [](TTestSet &s) { s.SEP100().Enbl1 = true; }, "ZQCTRL (Off) 2Hz"},
    {"dartboard movie", StepFileFixture::kMonitorDev, 80, [](TTestSet &s) { s.FlashProgram = 2; },
     "Mon. Movie DB Outward 2Hz"},
    {"focal spot", StepFileFixture::kMonitorDev, 81,
     [](TTestSet &s) {
         s.Spot = 5;
         // Printed as 37, so the field holds a choice of resolution and not the number shown.
         s.SpotRes = 3;
         s.SpotDist = 4;
     },
     "Focal Spot at Seg. 5, Res=37, Dist=4 2Hz"},
    {"free spot", StepFileFixture::kMonitorDev, 84, kNothing, "Free stimulus spot 2Hz"},
    {"mini-Ganzfeld 2", StepFileFixture::kG380Dev, 100, [](TTestSet &s) { s.FlashProgram = 8; },
     "MGF 0dB Standard Flash 2Hz"},
    {"goggles eye and level", StepFileFixture::kG380Dev, 101, [](TTestSet &s) { s.FlashProgram = 4; },
     "Right Eye, -25dB 2Hz"},
    {"goggles 103", StepFileFixture::kG380Dev, 103, kNothing, "OFF 2Hz"},
    {"program beyond the table", StepFileFixture::kG380Dev, 103, [](TTestSet &s) { s.FlashProgram = 7; }, ""},
    {"LED of the system", StepFileFixture::kLedDev, 102, [](TTestSet &s) { s.FlashProgram = 6; },
     "LED4W On/Off 80cd/m2, 250ms 2Hz"},
    {"LED rate", StepFileFixture::kLedDev, 102, [](TTestSet &s) { s.SetStimRate(33.3f); }, "LED4W Off 33.333Hz"},
    {"calculated step", StepFileFixture::kMonitorDev, 1, [](TTestSet &s) { s.IsCalculated = true; }, "Calculated"},
    {"code without a text", StepFileFixture::kMonitorDev, 83, kNothing, ""},
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TDescriptionCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Serves both kinds of test. The TEST_F tests below have no parameter and must not call GetParam;
// they hand a case of their own to Step.
class StepDescription : public StepFileFixture, public testing::WithParamInterface<TDescriptionCase>
{
protected:
    TTestSet &Step(const TDescriptionCase &Case)
    {
        TTestSet &step = NewStep(Case.Device);
        // Only monitor steps need a pattern. A code for which StimPatternIndex gives a negative
        // result falls back to pattern 0.
        if (Case.Device == kMonitorDev)
            step.SetPatternIndex(StimPatternIndex(Case.Code) >= 0 ? StimPatternIndex(Case.Code) : 0);
        step.SetStimCode(uint8_t(Case.Code));
        step.SetStimRate(2);
        // 48 * 60 seconds of arc, the 0°48' seen in the rows that don't set a size.
        step.PatternSecs = 2880;
        return step;
    }
};

} // namespace

TEST_P(StepDescription, TextOfTheStimulus)
{
    const TDescriptionCase &c = GetParam();
    TTestSet &step = Step(c);
    c.Set(step);
    EXPECT_EQ(step.GetStimulusDescription(), QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Codes, StepDescription, testing::ValuesIn(kDescriptions),
                         [](const testing::TestParamInfo<TDescriptionCase> &Info) {
                             // Test names may hold only letters, digits and underscores, so "G380
                             // full colour on/off" becomes "G380_full_colour_on_off".
                             std::string name = Info.param.Name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST_F(StepDescription, LEDSidesWithTheUsbLogger)
{
    // Changes the wording for code 102: the table expects "LED4W" without this setting, the rows
    // here "LED FL.".
    GeneralData().AduKind = TAduKind::UsbLogger;
    // The sides combine like bits: 1 is right, 2 is left, 3 is both, and 0 adds no letter.
    const std::vector<std::pair<int, const char *>> sides = {
        {0, "LED FL. -30dB 2Hz"}, {1, "LED FL. R -30dB 2Hz"}, {2, "LED FL. L -30dB 2Hz"}, {3, "LED FL. R/L -30dB 2Hz"}};
    for (const auto &[side, text] : sides) {
        // Step reads only the device and the code, so the name, setter and text of this case can
        // stay empty.
        TTestSet &step = Step({"", kLedDev, 102, kNothing, ""});
        step.FlashProgram = 2;
        step.PatternLocation = side;
        EXPECT_EQ(step.GetStimulusDescription(), QLatin1String(text));
    }
}

TEST_F(StepDescription, G380ProgramNamedByTheDevice)
{
    TG380Ctrl ganzfeld;
    Record().GanzfeldCtrl = &ganzfeld;
    TTestSet &step = Step({"", kG380Dev, 26, kNothing, ""});
    step.FlashProgram = 0x10;
    // Taken from the controller itself, so the test holds whatever wording the device uses for
    // this program.
    const QString name = ganzfeld.DescribeFlash(0x10);
    // With an empty name the expected text would equal the one for a record without a controller,
    // and the comparison would prove nothing.
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(step.GetStimulusDescription(), QStringLiteral("GF ") + name + QStringLiteral(" 2Hz"));
    // The controller is a local of this test, so the record must let go of it before it is
    // destroyed.
    Record().GanzfeldCtrl = nullptr;
}

TEST_F(StepDescription, CheckSizeAndBackLight)
{
    TTestSet &step = NewStep(kG380Dev);
    // Whole degrees drop the minutes, so 3600 gives 1°, while 5460 is 3600 + 31 * 60 and gives
    // 1°31'. Zero still yields a text.
    const std::vector<std::pair<int, const char *>> sizes = {{2880, "0°48'"}, {3600, "1°"}, {5460, "1°31'"}, {0, "0°"}};
    for (const auto &[secs, text] : sizes) {
        step.PatternSecs = secs;
        EXPECT_EQ(step.GetCheckSizeText(), QString::fromUtf8(text));
    }
    step.BackLightNames = {QStringLiteral("Off"), QStringLiteral("White")};
    step.BackLight = 1;
    EXPECT_EQ(step.GetBackLightSuffix(), QStringLiteral(", White"));
    step.FixType = 6;
    // Only indexes 0 and 1 have a name. The separator is still written, which leaves the suffix
    // ending in a comma and a space.
    step.BackLight = 2; // no such name
    EXPECT_EQ(step.GetBackLightSuffix(), QStringLiteral(", Fix On, "));
}
