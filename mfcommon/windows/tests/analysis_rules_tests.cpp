// The analysis window's rules without controls.

#include "common/ini/ext_inifile.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/qstring_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {

// Both ends are included; a To below From gives an empty list.
std::vector<int> Range(int From, int To)
{
    std::vector<int> v;
    for (int i = From; i <= To; ++i)
        v.push_back(i);
    return v;
}

// Kinds and Steps are the numbers that stay on offer, in rising order, not the hidden ones.
struct KindCase
{
    const char *Name;
    uint32_t OpMode;
    uint32_t Code;
    std::vector<int> Kinds;
    std::vector<int> Steps;
};

TEST(AnalysisRules, KindsAndStepsOfferedPerModeCode)
{
    const uint32_t all = kOpModeHarmonics;
    // Compared row by row: flicker adds kinds 7 to 9 and step 9, the harmonics flag adds kinds 10
    // to 16 and step 10, and VEP adds kind 17 and step 11. The ERG-only program takes kinds 10 to
    // 16 and steps 4 and 10 away again, even though the harmonics flag is set.
    const std::vector<KindCase> cases{
        {"transient mfERG", all, kModeErg, Range(0, 6), {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"flicker mfERG", all, kModeErg | kModeFlicker, Range(0, 16), Range(0, 10)},
        {"flicker without harmonics", 0, kModeErg | kModeFlicker, Range(0, 9), Range(0, 9)},
        {"LED non-linearity", all, 0x4811,
         [] {
             // Kind 18 is appended by hand because 17 is left out and a single range can't skip
             // it.
             auto v = Range(0, 16);
             v.push_back(18);
             return v;
         }(),
         Range(0, 10)},
        {"transient mfVEP", all, kModeVep, {0, 1, 2, 3, 4, 5, 6, 17}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}},
        {"ERG-only program", all | kOpModeErgOnly, kModeErg | kModeFlicker, Range(0, 9), {0, 1, 2, 3, 5, 6, 7, 8, 9}},
    };
    for (const auto &c : cases) {
        const THiddenItems hidden = ComputeHiddenItems(c.OpMode, c.Code);
        EXPECT_EQ(OfferedKinds(hidden), c.Kinds) << c.Name;
        EXPECT_EQ(OfferedSteps(hidden), c.Steps) << c.Name;
        EXPECT_TRUE(hidden.test(19)) << c.Name;
    }
    EXPECT_TRUE(FormulaHidden(kOpModeErgOnly));
    EXPECT_FALSE(FormulaHidden(kOpModeHarmonics));
}

TEST(AnalysisRules, FormatValueByMagnitude)
{
    // The decimals grow as the value shrinks: one from about 100, two from 10, three from 1 and
    // four below, with trailing zeros dropped. 99.95 already counts with the hundreds and becomes
    // 100. The choice goes by the signed value, so -1.23456 takes four decimals where 1.23456
    // takes three.
    const std::vector<std::pair<double, QString>> cases{
        {100, "100"},
        {123.456, "123.5"},
        {99.95, "100"},
        {99.9, "99.9"},
        {10, "10"},
        {12.3456, "12.35"},
        {9.95, "9.95"},
        {1, "1"},
        {1.23456, "1.235"},
        {0.99, "0.99"},
        {0.123456, "0.1235"},
        {-150, "-150"},
        {-1.23456, "-1.2346"},
        {0, "0"},
        {0.00004, "0"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatValueByMagnitude(value), text) << value;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty directory of its own
// and without an ini file.
class SearchRangeIni : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    QString Path() const { return m_dir.filePath("varuvoro.ini"); }
};

TEST_F(SearchRangeIni, MissingSectionGetsTheDefaultsWrittenWithFourDecimals)
{
    TExtInifile ini(Path());
    const TSearchRangeValues r = ReadSearchRanges(ini, kModeErg);
    // The order is start and end of range A, of B and of the third range, then the delta, in
    // seconds; the keys in kSearchRangeKeys run in the same order.
    EXPECT_EQ(r, (TSearchRangeValues{{0.01f, 0.03f, 0.02f, 0.05f, 0.08f, 0.16f, 0.005f}}));
    const QStringList expected{"0.0100", "0.0300", "0.0200", "0.0500", "0.0800", "0.1600", "0.0050"};
    // Reading with an empty default shows that the key is really in the file: ReadSearchRanges has
    // written the defaults, not just returned them.
    for (size_t i = 0; i < kSearchRangeKeys.size(); ++i)
        EXPECT_EQ(ini.ReadString("Search_ERG", kSearchRangeKeys[i], ""), expected[int(i)]) << kSearchRangeKeys[i];

    // VEP has a section and defaults of its own, and ranges A and B lie later than for ERG.
    const TSearchRangeValues vep = ReadSearchRanges(ini, kModeVep);
    EXPECT_EQ(vep, (TSearchRangeValues{{0.05f, 0.09f, 0.07f, 0.12f, 0.08f, 0.16f, 0.005f}}));
    EXPECT_EQ(ini.ReadString("Search_VECP", "EndB", ""), "0.1200");
}

TEST_F(SearchRangeIni, LedFlickerKeepsASectionOfItsOwnAndBadValuesAreReplaced)
{
    {
        // The inner block ends the first ini object before the second one opens the same file, so
        // the values below are read back through the file.
        TExtInifile ini(Path());
        ini.WriteString("Search_ERG", "StartA", "0.0150");
        // Three kinds of bad value: zero, negative and not a number. EndB is good and has to
        // survive.
        ini.WriteString("Search_ERG_LEDFlick", "StartA", "0");
        ini.WriteString("Search_ERG_LEDFlick", "EndA", "-0.02");
        ini.WriteString("Search_ERG_LEDFlick", "StartB", "abc");
        ini.WriteString("Search_ERG_LEDFlick", "EndB", "0.0440");
    }
    TExtInifile ini(Path());
    EXPECT_EQ(SearchRangeSection(kModeErg | kModeLedFlicker), "Search_ERG_LEDFlick");
    EXPECT_EQ(SearchRangeSection(kModeVep | kModeLedFlicker), "Search_VECP_LEDFlick");
    const TSearchRangeValues led = ReadSearchRanges(ini, kModeErg | kModeLedFlicker);
    // The replacement is the built-in default 0.01, not the 0.015 that the plain ERG section
    // holds: one section doesn't inherit from the other.
    EXPECT_FLOAT_EQ(led.Values[0], 0.01f);
    EXPECT_FLOAT_EQ(led.Values[1], 0.03f);
    EXPECT_FLOAT_EQ(led.Values[2], 0.02f);
    EXPECT_FLOAT_EQ(led.Values[3], 0.044f);
    EXPECT_EQ(ini.ReadString("Search_ERG_LEDFlick", "StartA", ""), "0.0100");
    EXPECT_EQ(ini.ReadString("Search_ERG_LEDFlick", "EndA", ""), "0.0300");
    EXPECT_EQ(ini.ReadString("Search_ERG_LEDFlick", "StartB", ""), "0.0200");
    EXPECT_EQ(ini.ReadString("Search_ERG_LEDFlick", "EndB", ""), "0.0440");
    // This read also fills the keys still missing in the plain section, which is why its Delta can
    // be compared at the end.
    EXPECT_FLOAT_EQ(ReadSearchRanges(ini, kModeErg).Values[0], 0.015f);

    // Value 6 is the delta. Writing it for the LED mode must leave the plain ERG section at
    // 0.0050.
    TSearchRangeValues changed = led;
    changed.Values[6] = 0.0123f;
    WriteSearchRanges(ini, kModeErg | kModeLedFlicker, changed);
    EXPECT_EQ(ini.ReadString("Search_ERG_LEDFlick", "Delta", ""), "0.0123");
    EXPECT_EQ(ini.ReadString("Search_ERG", "Delta", ""), "0.0050");
}

TEST(AnalysisRules, DescriptionsOfTheKinds)
{
    const TSearchRangeValues r{{0.01f, 0.03f, 0.02f, 0.05f, 0.08f, 0.165f, 0.005f}};
    // Kind 0 searches range B, kind 1 range A and kind 2 the third range; the peak-time kinds 3
    // and 5 take range A and the third. Seconds are shown as milliseconds, so 0.165 becomes 165.
    EXPECT_EQ(AnalyseDescription(0, r, 0), "Find Maximum in Range: 20 - 50ms");
    EXPECT_EQ(AnalyseDescription(1, r, 0), "Find Minimum in Range: 10 - 30ms");
    EXPECT_EQ(AnalyseDescription(2, r, 0), "Find Minimum in Range: 80 - 165ms");
    EXPECT_EQ(AnalyseDescription(3, r, 0), "Find Peak-Time for Minimum in Range:\r\n10 - 30ms");
    EXPECT_EQ(AnalyseDescription(5, r, 0), "Find Peak-Time for Minimum in Range:\r\n80 - 165ms");
    // Frequencies get at most one decimal: 37.54 is shown as 37.5 and 75 without a decimal point.
    EXPECT_EQ(AnalyseDescription(7, r, 37.54), "Calculate amplitude of base wave 37.5Hz");
    EXPECT_EQ(AnalyseDescription(12, r, 75), "Calculate phase of 1st harmonic of 75Hz");
    EXPECT_EQ(AnalyseDescription(16, r, 75), "Calculate the Ouotient of\n\r(ampl. 1st harm./ampl. basewave)");
    EXPECT_EQ(AnalyseDescription(17, r, 12.5), " 12.5Hz");
}

TEST(AnalysisRules, HeaderTexts)
{
    // The whole code is looked up, not its bits: 17 is 16 + 1 and still unknown.
    const std::vector<std::pair<int, TDeviceText>> devices{
        {0, {"Monitor", true}},           {15, {"Monitor", true}},          {31, {"SLO", true}},
        {16, {"SLO Rodenstock", false}},  {32, {"HRA Heidelberg", false}},  {64, {"LED Ganzfeld 1", false}},
        {128, {"LED Stimulator", false}}, {256, {"Mon. Dartboard", false}}, {512, {"LED Ganzfeld 2", false}},
        {17, {"Unknown", true}},
    };
    for (const auto &[code, text] : devices)
        EXPECT_EQ(CheckDeviceText(code), text) << code;

    EXPECT_EQ(DiagnosisOneLine("Glaucoma\r\nright eye"), "Glaucoma, right eye");

    // The age goes up on the birthday itself: 59 the day before, 60 on the day. A birth date
    // before 1900 gives no age.
    EXPECT_EQ(AgeAt(EncodeDate(1960, 5, 10), EncodeDate(2020, 5, 9)), 59);
    EXPECT_EQ(AgeAt(EncodeDate(1960, 5, 10), EncodeDate(2020, 5, 10)), 60);
    EXPECT_EQ(AgeAt(EncodeDate(1900, 1, 1), EncodeDate(2000, 1, 1)), 100);
    EXPECT_EQ(AgeAt(EncodeDate(1899, 12, 31), EncodeDate(2000, 1, 1)), std::nullopt);
}

// Passed in as the text function. Its brackets show which part of a caption goes through it: the
// note about the view does, the page caption doesn't.
QString Tag(const QString &Text)
{
    return "<" + Text + ">";
}

// The state is built up step by step, so each check depends on the fields set before it; a new
// check in the middle changes the ones that follow.
TEST(AnalysisRules, CaptionPerPageAndView)
{
    TCaptionState s;
    EXPECT_EQ(CaptionSuffix(s, Tag), "");
    s.Empty = false;
    s.PageCaption = "Parameter";
    EXPECT_EQ(CaptionSuffix(s, Tag), " - Parameter ");
    s.Page = TCaptionPage::Map2D3D;
    s.PageCaption = "2D";
    // Both are set to show the precedence: the limit check wins over the reference view. Further
    // down the relative view wins over it as well.
    s.LimitCheck = s.ReferenceOnly = true;
    EXPECT_EQ(CaptionSuffix(s, Tag), " - 2D <Limit Check with Normal DB>");
    s.LimitCheck = false;
    EXPECT_EQ(CaptionSuffix(s, Tag), " - 2D <View Of Reference Record>");
    s.RelativeToNormal = true;
    EXPECT_EQ(CaptionSuffix(s, Tag), " - 2D <Relative To Internal Normal>");
    s.LimitCheckEnabled = true;
    EXPECT_EQ(CaptionSuffix(s, Tag), " - 2D <Relative To Normal>");
    // RelativeToNormal is still set, but the plots page goes by PlotsRelative, so the note falls
    // back to the reference view until that is set.
    s.Page = TCaptionPage::Plots;
    s.PageCaption = "Plots";
    EXPECT_EQ(CaptionSuffix(s, Tag), " - Plots <View Of Reference Record>");
    s.PlotsRelative = true;
    EXPECT_EQ(CaptionSuffix(s, Tag), " - Plots <Relative To Normal>");
    EXPECT_EQ(WindowCaption("Base", " - Plots ", "north"), "Base - Plots  (DB:north)");
    EXPECT_EQ(WindowCaption("Base", "", ""), "Base");
}

TEST(AnalysisRules, DecimalsAndSumLine)
{
    // 2 - floor(log10 2.5e-8) - floor(log10 1e9) = 2 + 8 - 9 = 1; 4e-9 gives 2 + 9 - 9 = 2.
    const std::vector<float> results{2.5e-8f, -4e-9f, 1.2e-7f};
    // The value that needs the fewest decimals decides: 1.2e-7 gives 2 + 7 - 9 = 0, less than the
    // 1 and 2 of the others. The sign doesn't count.
    EXPECT_EQ(ValueDecimalsFor(results, 1e9), 0);
    const std::vector<float> small{2.5e-8f, -4e-9f};
    EXPECT_EQ(ValueDecimalsFor(small, 1e9), 1);
    const std::vector<float> zeros{0, 0, 0};
    EXPECT_EQ(ValueDecimalsFor(zeros, 1e9), 0);
    const std::vector<float> withZero{4e-9f, 0};
    // A zero among the results brings the decimals down to 0, although 4e-9 alone would give 2.
    EXPECT_EQ(ValueDecimalsFor(withZero, 1e9), 0);
    const std::vector<float> amps{3e-7f, 4e-8f};
    EXPECT_EQ(MarkerDecimalsFor(amps), 3); // 2 + 8 - 6 for 4e-8 V

    // 61 segments of 2 nV/deg² with a mean area of 5 deg²: 61 * 5 * 2e-9 V.
    EXPECT_DOUBLE_EQ(SumAmplitude(2e-9, true, 5, false, 61), 6.1e-7);
    // The flag before the count says that the value already stands for the whole sum: 305 is then
    // the total area, and the count isn't multiplied in. Without a density the area is ignored, so
    // 61 * 1e-8 gives the same sum.
    EXPECT_DOUBLE_EQ(SumAmplitude(2e-9, true, 305, true, 61), 6.1e-7);
    EXPECT_DOUBLE_EQ(SumAmplitude(1e-8, false, 0, false, 61), 6.1e-7);
    EXPECT_DOUBLE_EQ(SumAmplitude(1e-8, false, 0, true, 61), 1e-8);
    EXPECT_EQ(SumLineText("Sum P1-wave", 6.1e-7, 0.0315), "Sum P1-wave: 610.00nV/31.5ms");
}

TEST(AnalysisRules, SegmentValueChain)
{
    TCombInput in{.Value = 50, .NormMin = 20, .NormMax = 40, .NormMean = 25, .Typical = {}, .PeakTime = 0.03};
    double largest = 0;
    TCombRules r{.Page = TCombPage::Map2D3D, .LimitCheck = true, .Lo = 10, .Hi = 110};
    // Within the normal range the value is spread between Lo and Hi: 30 is shown as 35, a quarter
    // of the way from 10 to 110. Below the minimum it becomes 0, which lies under Lo.
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 70); // above the maximum: 10 + 0.6 * 100
    in.Value = 30;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 35);
    in.Value = 10;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 0);

    // Assigning a new rule set puts the fields not named back to their defaults, so nothing
    // carries over from the block before. The inputs in "in" do carry over.
    r = {.Page = TCombPage::Map2D3D, .DifferenceView = true};
    in.Value = 30;
    // 30 / 25 * 100 = 120 percent, and the largest value seen is passed back through the last
    // argument. The absolute difference is 30 - 25 = 5 and leaves it at 120.
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 120);
    EXPECT_DOUBLE_EQ(largest, 120);
    r.DifferenceAbsolute = true;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 5);
    EXPECT_DOUBLE_EQ(largest, 120);
    // A mean of 0 can't be divided by, so the percentage becomes 0.
    in.NormMean = 0;
    r.DifferenceAbsolute = false;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 0);
    in.NormMean = 25;

    r = {.Page = TCombPage::Map2D3D, .NormalOnly = true};
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 25);
    // A typical value takes the place of the mean once it is set.
    in.Typical = 33;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 33);
    r.Page = TCombPage::Plots; // the plots page ignores the normal-only view
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 30);
    r.PlotsDisplay = TPlotsDisplay::NormalMaxima;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 40);
    r.PlotsDisplay = TPlotsDisplay::NormalMinima;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 20);

    r = {.Page = TCombPage::Other,
         .MarkBelow20 = true,
         .CheckPeaks = true,
         .ViewMin = -1,
         .ViewMax = 200,
         .SumPeakTime = 0.03,
         .LatencyDelta = 0.1};
    // The limit is 20 percent of ViewMax, 0.2 * 200 = 40, and 40 itself passes. What falls below
    // is shown as ViewMin.
    in.Value = 39.9;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), -1);
    in.Value = 40;
    in.PeakTime = 0.04; // "Mark < 20%" applied: the peak check does not follow
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 40);
    r.MarkBelow20 = false;
    // With a delta of 0.1 the peak may come up to 0.03 * 1.1 = 0.033 s. 0.04 is too late and gives
    // ViewMin, while 0.0329 passes.
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), -1);
    in.PeakTime = 0.0329;
    EXPECT_DOUBLE_EQ(CombDisplayValue(r, in, largest), 40);
}

TEST(AnalysisRules, FilterNodeCaptions)
{
    struct Case
    {
        int Step, Count;
        const char *Caption;
    };
    // The count is put in front from 2 on, so 0 and 1 read alike. Steps without a caption, -1
    // among them, give an empty text whatever the count.
    for (const Case &c : {Case{0, 0, "Smooth"}, Case{0, 1, "Smooth"}, Case{0, 2, "2*Smooth"}, Case{0, 12, "12*Smooth"},
                          Case{1, 1, "Neighb. Avg"}, Case{1, 3, "3* Neighb. Avg"}, Case{2, 0, "Ring Neig. Avg"},
                          Case{2, 2, "2* Ring Neig. Avg"}, Case{3, 5, ""}, Case{11, 2, ""}, Case{-1, 2, ""}})
        EXPECT_EQ(FilterNodeCaption(c.Step, c.Count), QString::fromLatin1(c.Caption)) << c.Step << " " << c.Count;
}

TEST_F(SearchRangeIni, AutoFilteringCreatedAndStepsInOrder)
{
    TExtInifile ini(Path());
    // Without a section the defaults are created: Smooth is a count, so its 2 gives step 0 twice,
    // followed by step 3 for the local average.
    EXPECT_EQ(AutoFilterSteps(ini), (std::vector<int>{0, 0, 3}));
    // The default "-" can't be mistaken for a stored count, so a missing key would show.
    EXPECT_EQ(ini.ReadString("AutoFiltering", "Smooth", "-"), "2");
    EXPECT_TRUE(ini.ValueExists("AutoFiltering", "LocalAvg"));
    EXPECT_FALSE(ini.ValueExists("AutoFiltering", "RingNeighbAvg"));
    // Lowering the count to 1 leaves a single step 0, still ahead of the steps that the switches
    // add.
    ini.WriteInteger("AutoFiltering", "Smooth", 1);
    for (const char *key : {"1stHarmonic", "Inversion", "LocalAvg", "RingNeighbAvg"})
        ini.WriteBool("AutoFiltering", key, true);
    EXPECT_EQ(AutoFilterSteps(ini), (std::vector<int>{0, 3, 4, 6, 1, 2}));
}

} // namespace
