/*
 * Checks how the keys of a step file become the settings of a TTestSet. The larger part is a
 * table: a row holds changes to the sample file, a getter and the expected value, and one
 * parameterised test reads a new step from the changed sample and compares. The tests after it
 * cover what a row cannot express, such as the system configuration, message boxes, the debug log,
 * files on disk and a Ganzfeld controller. Whatever steers the reading, such as Record().Stored or
 * the device list, has to be set before ReadSample, because the step takes its values while it
 * reads.
 */
#include "step_file_fixture.h"

#include "common/log/debug_log.h"
#include "common/stimdevs/def_dc.h"
#include "common/version/version_info.h"
#include "common/xml/xml_protocol.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/pattern/intensity_list.h"
#include "devices/stimulus/stim_sep.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using TGetter = std::function<QVariant(const TTestSet &)>;

// Turns numbers and flags into double, so that a row can give its expected value as a plain double
// whatever the type of the setting. QString and QStringList settings keep their own type. A float
// brings its rounding error along, 0.4f becoming about 0.400000006, which is why the test compares
// numbers with a tolerance.
template <typename T> QVariant V(const T &Value)
{
    if constexpr (std::is_arithmetic_v<T>)
        return QVariant(double(Value));
    else
        return QVariant(Value);
}

// Key texts of the sample step file, the setting they give and its value by the file's rules.
struct TReadCase
{
    const char *Name;
    // Applied in order to an in-memory copy of the sample, so the file on disk stays as it is. An
    // empty list tests what the sample itself gives, and a null text removes a key to test its
    // default.
    std::vector<StepFileFixture::TKeyText> Keys;
    TGetter Get;
    // The type held here picks the comparison: a double is compared with a tolerance, a text or a
    // list for equality. Writing 3.0 instead of 3 therefore keeps a number on the tolerant path.
    QVariant Expected;
    // Copied to Record().Stored before the read. A stored step keeps what its file says in places
    // where a live one adapts it: the sample's Delay reads as 0.0015 s when stored and as 0 in a
    // live monitor step.
    bool Stored = false;
};

// GoogleTest finds this function by argument lookup and prints the row's name; otherwise a
// parameter of this type would appear as a dump of its bytes.
void PrintTo(const TReadCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Wraps an expression on the step s in a lambda without captures. A comma in the expression has to
// stand inside parentheses, as in the std::count row, or the preprocessor takes it for a second
// argument.
#define SETTING(expr) [](const TTestSet &s) { return V(expr); }

// Has to stand before kReadCases: objects at namespace scope are initialised in the order of their
// definition within a source file, and the table copies this list into one of its rows.
const QStringList kSampleBackLights{QStringLiteral("BackLight Off"), QStringLiteral("BackLight On (White)"),
                                    QStringLiteral("BackLight Red")};

// A row starts from the unchanged sample, so it names just the keys that matter to it. Values out
// of range end differently by key: REPT with PSlots 9 is cut to 4 and CorrThreshold 10 is raised
// to 20, but RecBoth 5 falls back to 0. Check sizes are in seconds of arc: PatternDimension 30
// gives 30 x 60 = 1800, and a hand pattern with PatH 9 at distance 57 gives arctan(9 / 57) in
// degrees x 3600, about 32301.
const std::vector<TReadCase> kReadCases = {
    // Common: texts, impedance test, layout and artifact levels.
    {"ShortName", {}, SETTING(s.ShortName), QStringLiteral("PERG")},
    {"DescModifier", {}, SETTING(s.DescModifier), QStringLiteral("large checks")},
    {"RunAfterImp 0 when allowed", {}, SETTING(s.RunAfterImp), 0.0},
    {"RunAfterImp 5 gives 1", {{"Common", "RunAfterImp", "5"}}, SETTING(s.RunAfterImp), 1.0},
    {"RunAfterImp without test",
     {{"Common", "AllowImpedanceTest", "0"}, {"Common", "RunAfterImp", "1"}},
     SETTING(s.RunAfterImp),
     0.0},
    {"RecSplit", {}, SETTING(s.RecSplit), 1.0},
    {"RecSplit 3 gives 0", {{"Common", "RecSplit", "3"}}, SETTING(s.RecSplit), 0.0},
    {"RecBoth", {}, SETTING(s.RecBoth), 2.0},
    {"RecBoth 5 gives 0", {{"Common", "RecBoth", "5"}}, SETTING(s.RecBoth), 0.0},
    {"RecVert", {}, SETTING(s.RecVert), 1.0},
    {"ArtLvl relative", {}, SETTING(s.ArtLvl), 0.5},
    {"ArtLvl with comma", {{"Common", "ArtLvl", "0,4"}}, SETTING(s.ArtLvl), 0.4},
    {"ArtLvl 0.1 relative", {{"Common", "ArtLvl", "0.1"}}, SETTING(s.ArtLvl), 0.95},
    {"ArtLvl 1 relative", {{"Common", "ArtLvl", "1"}}, SETTING(s.ArtLvl), 1.0},
    {"ArtLvl 5 absolute", {{"Common", "ArtAbs", "1"}, {"Common", "ArtLvl", "5"}}, SETTING(s.ArtLvl), 1e-9},
    {"ArtLvl 1 absolute", {{"Common", "ArtAbs", "1"}, {"Common", "ArtLvl", "1"}}, SETTING(s.ArtLvl), 1.0},
    {"ArtLvl 5E-5 absolute", {{"Common", "ArtAbs", "1"}, {"Common", "ArtLvl", "5E-5"}}, SETTING(s.ArtLvl), 5e-5},
    {"ArtMaxT", {}, SETTING(s.ArtMaxT), 200.0},
    {"ArtMinT", {}, SETTING(s.ArtMinT), 10.0},

    // Channels.
    {"amplifier channel 1 range", {}, SETTING(s.AmplChannel[0].Range), 5e-5},
    {"amplifier channel 2 high pass", {}, SETTING(s.AmplChannel[1].HPass), 0.3},
    {"amplifier channel 2 code", {}, SETTING(s.AmplChannel[1].RLCode), QStringLiteral("L")},
    {"amplifier curves", {}, SETTING(s.GetCurveCount()), 2.0},
    {"amplifier curve name", {}, SETTING(s.CurveList.at(1).Name), QStringLiteral("OS")},
    {"older channels",
     {{"Channels", "LowCut1", "1"}, {"Channels", "Status1", "D"}, {"Channels", "Status3", "d"}},
     SETTING(s.GetChannelMask()),
     double(0b101)},
    {"older channel low pass",
     {{"Channels", "LowCut1", "1"}, {"Channels", "HighCut1", "300"}},
     SETTING(s.AmplChannel[0].LPass),
     300.0},
    {"older channel range", {{"Channels", "LowCut1", "1"}}, SETTING(s.AmplChannel[1].Range), 1e-5},
    {"older channels only with LowCut1",
     {{"Channels", "LowCut1", "0"}, {"Channels", "Status3", "D"}},
     SETTING(s.GetChannelMask()),
     double(0b011)},
    {"channel comment", {}, SETTING(s.ChanComment[0]), QStringLiteral("right eye")},
    {"impedance cut to 10", {}, SETTING(s.Impedance[1]), QStringLiteral("a text lon")},
    {"reference impedance", {}, SETTING(s.RefImp[0]), QStringLiteral("3.1 kOhm")},

    // Averaging.
    {"Averages", {}, SETTING(s.Averages), 60.0},
    {"ALTE mode", {}, SETTING(s.AvgMode), 4.0},
    {"ALTE slots", {}, SETTING(s.PSlots()), 2.0},
    {"REPT PSlots 9", {{"AVG", "Mode", "REPT"}, {"AVG", "PSlots", "9"}}, SETTING(s.PSlots()), 4.0},
    {"REPT PSlots 3", {{"AVG", "Mode", "REPT"}, {"AVG", "PSlots", "3"}}, SETTING(s.PSlots()), 3.0},
    {"REPT without PSlots", {{"AVG", "Mode", "REPT"}, {"AVG", "PSlots", nullptr}}, SETTING(s.PSlots()), 4.0},
    {"OFFL slots", {{"AVG", "Mode", "OFFL"}}, SETTING(s.PSlots()), 60.0},
    {"no Mode, AutoAverage 0", {{"AVG", "Mode", nullptr}, {"Common", "AutoAverage", "0"}}, SETTING(s.AvgMode), 2.0},
    {"no Mode, AutoAverage 0 slots",
     {{"AVG", "Mode", nullptr}, {"Common", "AutoAverage", "0"}},
     SETTING(s.PSlots()),
     8.0},
    {"no Mode", {{"AVG", "Mode", nullptr}}, SETTING(s.AvgMode), 1.0},
    {"unknown Mode", {{"AVG", "Mode", "MEAN"}}, SETTING(s.PSlots()), 1.0},
    {"slot buffers follow",
     {{"AVG", "Mode", "REPT"}, {"AVG", "PSlots", "3"}},
     SETTING(s.Channel(2)->SlotBuffers.size()),
     3.0},
    {"Shadow", {}, SETTING(s.Shadow), 1.0},
    {"CorrWinFr in ms", {}, SETTING(s.CorrWinFr), 0.02},
    {"CorrWinTo in ms", {}, SETTING(s.CorrWinTo), 0.18},
    {"CorrWinTo missing", {{"AVG", "CorrWinTo", nullptr}}, SETTING(s.CorrWinTo), 0.25},
    {"CorrThreshold", {}, SETTING(s.CorrThreshold), 85.0},
    {"CorrThreshold 10", {{"AVG", "CorrThreshold", "10"}}, SETTING(s.CorrThreshold), 20.0},
    {"CorrThreshold 150", {{"AVG", "CorrThreshold", "150"}}, SETTING(s.CorrThreshold), 100.0},

    // Timing and the live-signal settings.
    {"PlotTime in ms", {}, SETTING(s.PlotTime()), 0.25},
    {"ClearTime in ms", {}, SETTING(s.ClearTime()), 0.0025},
    {"ClearTime beyond half the sweep", {{"Common", "ClearTime", "500"}}, SETTING(s.ClearTime()), 0.125},
    {"PreTrigger in frames", {}, SETTING(s.PreTrigger()), 0.02},
    {"Ganzfeld PreTrigger 400",
     {{"Stimulus", "Type", "26"}, {"Common", "PlotTime", "250"}, {"Common", "PreTrigger", "400"}},
     SETTING(s.PreTrigger()),
     0.23},
    {"StimRate", {}, SETTING(s.StimRate()), 2.0},
    {"AutoSmooths", {}, SETTING(s.AutoSmooths), 2.0},
    {"AutoDSP", {}, SETTING(s.AutoDSP), QStringLiteral("Notch50")},
    {"AllowBioWin", {}, SETTING(s.AllowBioWin), 0.0},
    {"AutoBioMode", {}, SETTING(s.AutoBioMode), 3.0},
    {"AutoBioMode Start", {{"Common", "AutoBioMode", "4"}}, SETTING(s.AutoBioMode), 4.0},
    {"AutoBioMode 5", {{"Common", "AutoBioMode", "5"}}, SETTING(s.AutoBioMode), 1.0},
    {"AlarmMinutes", {}, SETTING(s.AlarmMinutes), 7.0},
    {"AlarmMinutes missing", {{"Common", "AlarmMinutes", nullptr}}, SETTING(s.AlarmMinutes), 5.0},
    {"BlindsBefore", {}, SETTING(s.BlindsBefore), 3.0},
    {"AudioChan", {}, SETTING(s.AudioChan), 2.0},
    {"IRCam", {}, SETTING(s.IRCam), 1.0},
    {"AutoRange", {}, SETTING(s.AutoRange), 1.0},
    {"Redlight", {}, SETTING(s.Redlight), 1.0},
    {"BaselineFlt", {}, SETTING(s.BaselineFlt), 1.0},
    {"ElecImg as written", {}, SETTING(s.ElecImg), QStringLiteral("images\\dtl.bmp")},
    {"ClearBeforeStart", {}, SETTING(s.ClearBeforeStart), 1.0},
    {"Pause", {}, SETTING(s.Pause), 30.0},
    {"Reps", {}, SETTING(s.Reps), 2.0},
    {"Flash2", {}, SETTING(s.Flash2), 40.0},
    {"Flash2 37", {{"FSeq", "Flash2", "37"}}, SETTING(s.Flash2), 30.0},

    // The stimulus code and the device.
    {"pattern code", {{"Stimulus", "Type", "4"}}, SETTING(s.PatternIndex()), 3.0},
    {"Type 50", {{"Stimulus", "Type", "50"}}, SETTING(s.StimCode()), 51.0},
    {"Type 50 device", {{"Stimulus", "Type", "50"}}, SETTING(s.StimDevice()), 4.0},
    {"Type of no device", {{"Stimulus", "Type", "23"}}, SETTING(s.StimCode()), 27.0},
    {"Type of no device: last device", {{"Stimulus", "Type", "23"}}, SETTING(s.StimDevice()), 8.0},
    {"Type missing", {{"Stimulus", "Type", nullptr}}, SETTING(s.StimCode()), 27.0},
    {"Type beyond a byte", {{"Stimulus", "Type", "257"}}, SETTING(s.StimCode()), 27.0},
    {"Delay of a live monitor step", {}, SETTING(s.Delay), 0.0},
    {"Delay in us", {}, SETTING(s.Delay), 0.0015, true},
    {"Delay beyond 5 s", {{"Stimulus", "Delay", "6000000"}}, SETTING(s.Delay), 0.0, true},
    {"Seq_Mask missing", {}, SETTING(s.Seq_Mask), 255.0},
    {"EXT Src", {{"Stimulus", "Type", "42"}, {"EXT", "Src", "3"}}, SETTING(s.ExtSrc), 3.0},
    {"EXT Src 9", {{"Stimulus", "Type", "42"}, {"EXT", "Src", "9"}}, SETTING(s.ExtSrc), 0.0},
    {"EXT Out 7", {{"Stimulus", "Type", "42"}, {"EXT", "Out", "7"}}, SETTING(s.ExtOut), 0.0},
    {"EXT Out 6", {{"Stimulus", "Type", "42"}, {"EXT", "Out", "6"}}, SETTING(s.ExtOut), 6.0},
    {"AEP word", {{"AEP_A", "Program", "$01002003"}}, SETTING(s.AEPSettings.Program), double(0x01002003)},
    {"AEP CorrLen", {{"AEP_A", "CorrLen", "150"}}, SETTING(s.AEPSettings.CorrLen), 150.0},
    {"SEP5 current", {{"SEP5", "MaxCurr", "2000"}, {"SEP5", "Current", "750"}}, SETTING(s.SEP5().Current), 750.0},
    {"SEP100 current",
     {{"SEP100", "MaxCurr", "20000"}, {"SEP100", "Current", "9000"}},
     SETTING(s.SEP100().Current),
     9000.0},
    {"CurrentTakeover", {}, SETTING(s.CurrentTakeover), 1.0},
    {"Nidlux on/off time", {{"NIDLUX", "OnOffTime", "333"}}, SETTING(s.NidluxSettings.OnOffTime), 300.0},

    // Monitor settings.
    {"FlipBackFrames", {}, SETTING(s.FlipBackFrames), 2.0},
    {"FlipBackFrames missing", {{"OnOffResponse", "FlipBackFrames", nullptr}}, SETTING(s.FlipBackFrames), 1.0},
    {"FlashFrames", {}, SETTING(s.FlashFrames()), 3.0},
    {"FlashFrames 80", {{"CRTFlash", "FlashFrames", "80"}}, SETTING(s.FlashFrames()), 50.0},
    {"FlashFrames 0", {{"CRTFlash", "FlashFrames", "0"}}, SETTING(s.FlashFrames()), 1.0},
    {"P300 keys", {{"P300", "ZPerc", "20"}, {"P300", "ZFrames", "4"}}, SETTING(s.ZFrames), 4.0},
    {"CBMod", {}, SETTING(s.CBMod), 1.0},
    {"CBMod 7", {{"Stimulus", "CBMod", "7"}}, SETTING(s.CBMod), 0.0},
    {"CBMod 0x85", {{"Stimulus", "CBMod", "133"}}, SETTING(s.CBMod), double(0x81)},
    {"CBMod with P300 factor", {{"Stimulus", "CBMod", "129"}, {"P300", "ZFact", "2"}}, SETTING(s.CBMod), 128.0},
    {"CBAperture", {}, SETTING(s.CBAperture), 50.0},
    {"CBAperture 60", {{"Stimulus", "CBAperture", "60"}}, SETTING(s.CBAperture), 100.0},
    {"MDart Speed", {}, SETTING(s.MDartSpeed), 9.0},
    {"MDart Speed default", {{"MDart", "Speed", nullptr}}, SETTING(s.MDartSpeed), 13.0},
    {"fixation +", {}, SETTING(s.FixType), 4.0},
    {"fixation T", {{"Fixation", "Type", "T"}}, SETTING(s.FixType), 6.0},
    {"fixation q", {{"Fixation", "Type", "q"}}, SETTING(s.FixType), 0.0},
    {"fixation size", {}, SETTING(s.FixSize), 4.0},
    {"fixation bold", {}, SETTING(s.FixBold), 1.0},
    {"fixation x in thousandths", {}, SETTING(s.FixPosX), 0.25},
    {"fixation y in thousandths", {}, SETTING(s.FixPosY), -0.5},

    // Geometry, spots and locations.
    {"Distance", {}, SETTING(s.Distance), 1000.0},
    {"Distance 0", {{"Stimulus", "Distance", "0"}}, SETTING(s.Distance), 1000.0},
    {"PatternSecs", {}, SETTING(s.PatternSecs), 2880.0},
    {"PatternDimension",
     {{"Stimulus", "PatternSecs", "0"}, {"Stimulus", "PatternDimension", "30"}},
     SETTING(s.PatternSecs),
     1800.0},
    {"PatternSecs missing", {{"Stimulus", "PatternSecs", nullptr}}, SETTING(s.PatternSecs), 18000.0},
    {"HalfHeight without Monitor section", {}, SETTING(s.HalfHeight), 120.0},
    {"HalfHeight from Monitor section", {{"Monitor", "ScreenHeight", "150"}}, SETTING(s.HalfHeight), 150.0},
    {"hand pattern check size",
     {{"Stimulus", "Type", "46"}, {"Stimulus", "Distance", nullptr}},
     SETTING(s.PatternSecs),
     18514.0},
    {"hand pattern PatH",
     {{"Stimulus", "Type", "46"}, {"HPF", "PatH", "9"}, {"Stimulus", "Distance", "57"}},
     SETTING(s.PatternSecs),
     32301.0},
    {"hand pattern luminance", {{"Stimulus", "Type", "46"}}, SETTING(s.HPFInt), 80.0},
    {"hand pattern half height", {{"Stimulus", "Type", "46"}}, SETTING(s.HalfHeight), 22.0},
    {"hand pattern HalfHeight key",
     {{"Stimulus", "Type", "46"}, {"Stimulus", "HalfHeight", "25"}},
     SETTING(s.HalfHeight),
     25.0},
    {"PatternLocation 4", {{"Stimulus", "PatternLocation", "4"}}, SETTING(s.PatternLocation), 6.0},
    {"PatternLocation 42", {{"Stimulus", "PatternLocation", "42"}}, SETTING(s.PatternLocation), 0.0},
    {"LED side 2",
     {{"Stimulus", "Type", "102"}, {"Stimulus", "PatternLocation", "2"}},
     SETTING(s.PatternLocation),
     2.0},
    {"LED side 5",
     {{"Stimulus", "Type", "102"}, {"Stimulus", "PatternLocation", "5"}},
     SETTING(s.PatternLocation),
     0.0},
    {"focal spot layout", {{"Stimulus", "Type", "81"}, {"Stim_FS", "Res", "3"}}, SETTING(s.SpotRes), 3.0},
    {"focal spot layout 9", {{"Stimulus", "Type", "81"}, {"Stim_FS", "Res", "9"}}, SETTING(s.SpotRes), 2.0},
    {"focal spot beyond layout",
     {{"Stimulus", "Type", "81"}, {"Stim_FS", "Res", "3"}, {"Stim_FS", "Spot", "100"}},
     SETTING(s.Spot),
     37.0},
    {"focal spot middle", {{"Stimulus", "Type", "81"}}, SETTING(s.Spot), 10.0},
    {"focal spot fixation", {{"Stimulus", "Type", "81"}}, SETTING(s.FixComb), 10.0},
    {"focal spot Dist 40", {{"Stimulus", "Type", "81"}, {"Stim_FS", "Dist", "40"}}, SETTING(s.SpotDist), 1.0},
    {"focal spot Dist 12", {{"Stimulus", "Type", "81"}, {"Stim_FS", "Dist", "12"}}, SETTING(s.SpotDist), 12.0},
    {"focal spot zoom", {{"Stimulus", "Type", "81"}}, SETTING(s.CRTZoom), 100.0},
    {"pattern scale L 120", {{"Stimulus", "Type", "81"}, {"PattScale", "L", "120"}}, SETTING(s.PattScaleL), 90.0},
    {"pattern scale T -5", {{"Stimulus", "Type", "84"}, {"PattScale", "T", "-5"}}, SETTING(s.PattScaleT), 0.0},
    {"pattern scale S 5", {{"Stimulus", "Type", "84"}, {"PattScale", "S", "5"}}, SETTING(s.PattScaleS), 10.0},
    {"pattern scale S missing", {{"Stimulus", "Type", "84"}}, SETTING(s.PattScaleS), 100.0},
    {"free spot x", {{"Stimulus", "Type", "84"}, {"Stim_FreeFS", "X", "250"}}, SETTING(s.FreeSpotX), 0.25},
    {"free spot radius", {{"Stimulus", "Type", "84"}, {"Stim_FreeFS", "Rad", "300"}}, SETTING(s.FreeSpotRad), 0.3},
    {"free spot radius missing", {{"Stimulus", "Type", "84"}}, SETTING(s.FreeSpotRad), 0.05},

    // Colours.
    {"intensity from the contrast", {}, SETTING(s.Intensity), QStringLiteral("Contrast 97")},
    {"no intensity without a contrast", {{"Colors", "Contrast", "-1"}}, SETTING(s.Intensity), QString()},
    {"stored intensity from the contrast", {}, SETTING(s.Intensity), QStringLiteral("Contrast 97"), true},
    {"stored contrast 0", {{"Colors", "Contrast", "0"}}, SETTING(s.Intensity), QString(), true},
    {"colour without an entry", {{"Colors", "OnColor", "255"}}, SETTING(s.OnColor), 255.0},
    {"background missing", {{"Colors", "BKColor", nullptr}}, SETTING(s.BKColor), double(0x808080)},

    // Flash and Ganzfeld settings.
    {"FlashOnTime", {}, SETTING(s.FlashOnTime), 250.0},
    {"FlashOnTime 275", {{"Stimulus", "FlashOnTime", "275"}}, SETTING(s.FlashOnTime), 250.0},
    {"FlashOnTime 40", {{"Stimulus", "FlashOnTime", "40"}}, SETTING(s.FlashOnTime), 100.0},
    {"FlashOnTime 900", {{"Stimulus", "FlashOnTime", "900"}}, SETTING(s.FlashOnTime), 500.0},
    {"G380 Mode", {{"G380", "Mode", "5"}}, SETTING(s.G380Mode), 5.0},
    {"no G380 Mode, negative program",
     {{"G380", "Mode", nullptr}, {"Stimulus", "FlashProgram", "-5"}},
     SETTING(s.G380Mode),
     1.0},
    {"G380 Mode 9", {{"G380", "Mode", "9"}, {"Stimulus", "FlashProgram", "3"}}, SETTING(s.G380Mode), 0.0},
    {"flicker frequency", {{"Flimmer", "Freq", "30"}}, SETTING(s.FlickerFreq), 30.0},
    {"flicker frequency 200", {{"Flimmer", "Freq", "200"}}, SETTING(s.FlickerFreq), 1.0},
    {"flicker slots of the old Mode key", {{"Flimmer", "Mode", "3"}}, SETTING(s.FlickerT[5]), 3.0},
    {"flicker slots with T1", {{"Flimmer", "Mode", "3"}, {"Flimmer", "T1", "2"}}, SETTING(s.FlickerT[1]), 1.0},
    {"flicker slot 7", {{"Flimmer", "T1", "7"}}, SETTING(s.FlickerT[0]), 1.0},
    {"flicker colour missing", {}, SETTING(s.FlickerC[2]), QStringLiteral("W,S,000,000,1000")},
    {"full colour Flash 3", {{"G380FullCol", "Flash", "3"}}, SETTING(s.FullColFlash), 0.0},
    {"full colour Pulse missing", {}, SETTING(s.FullColPulse), 2.0},
    {"full colour second flash", {{"G380FullCol", "FL27", "120"}}, SETTING(s.FullColFL2[6]), 120.0},
    {"multi-flash Count 12",
     {{"G380MultiFlash", "Count", "12"}},
     SETTING(std::count(s.MultiFlashUsed.begin(), s.MultiFlashUsed.end(), true)),
     10.0},
    {"multi-flash distance missing", {{"G380MultiFlash", "Count", "2"}}, SETTING(s.MultiFlashDist[1]), 100.0},
    {"multi-flash negative program",
     {{"G380MultiFlash", "Count", "1"}, {"G380MultiFlash", "Prog1", "-3"}},
     SETTING(s.MultiFlashProg[0]),
     -3.0},
    {"LILS colour missing", {}, SETTING(s.LILSColor), 268435456.0},
    {"LILS luminance missing", {}, SETTING(s.LILSLuminance), 10000.0},
    {"multistep Steps 0", {{"G380MStep", "Steps", "0"}}, SETTING(s.MStepCount), 1.0},
    {"multistep Steps 15", {{"G380MStep", "Steps", "15"}}, SETTING(s.MStepCount), 10.0},
    {"multistep empty colour", {{"G380MStep", "Color_1", ""}}, SETTING(s.MStep[0].Colour), QStringLiteral("W")},
    {"multistep duration missing", {}, SETTING(s.MStep[0].Duration), 10.0},
    {"backlight names", {}, SETTING(s.BackLightNames), kSampleBackLights},
    {"backlight names missing",
     {{"Stimulus", "BackLightName_0", nullptr},
      {"Stimulus", "BackLightName_1", nullptr},
      {"Stimulus", "BackLightName_2", nullptr}},
     SETTING(s.BackLightNames),
     QStringList({QStringLiteral("BackLight Off"), QStringLiteral("BackLight On (White)")})},
    {"backlight name 3 follows 2", {{"Stimulus", "BackLightName_3", "Blue"}}, SETTING(s.BackLightNames.size()), 4.0},
    {"backlight name 3 without 2",
     {{"Stimulus", "BackLightName_2", nullptr}, {"Stimulus", "BackLightName_3", "Blue"}},
     SETTING(s.BackLightNames.size()),
     2.0},
    {"BackLight", {}, SETTING(s.BackLight), 1.0},

    // Points and values.
    {"point window in ms", {}, SETTING(s.Point[1].TMax), 70.0},
    {"point common normal", {}, SETTING(s.Point[0].Normal.Normal), QStringLiteral("PERG N35")},
    {"point normal per curve", {}, SETTING(s.Point[1].Normal.ChanN[1]), QStringLiteral("PERG P50 OS")},
    {"point not common clears Normal",
     {{"Point1", "Common", "0"}, {"Point1", "ChanN_5", "N35 5"}},
     SETTING(s.Point[0].Normal.Normal + s.Point[0].Normal.ChanN[4]),
     QStringLiteral("N35 5")},
    {"point common clears the curves", {{"Point2", "Common", "1"}}, SETTING(s.Point[1].Normal.ChanN[0]), QString()},
    {"point without section", {}, SETTING(s.Point[3].ID + QString::number(s.Point[3].TMax)), QStringLiteral("P4100")},
    {"point ShowInTable", {}, SETTING(s.Point[2].ShowInTable), 0.0},
    {"point ShowInTable missing", {}, SETTING(s.Point[3].ShowInTable), 1.0},
    {"point Sym", {}, SETTING(s.Point[1].Sym), 2.0},
    {"point VRef", {}, SETTING(s.Point[1].VRef), 1.0},
    {"MajorPoint", {}, SETTING(s.MajorPoint()), 2.0},
    {"MajorPoint 0 and point b", {{"Common", "MajorPoint", "0"}, {"Point3", "ID", "b"}}, SETTING(s.MajorPoint()), 3.0},
    {"MajorPoint inactive and point B",
     {{"Common", "MajorPoint", "2"}, {"Point2", "Active", "0"}, {"Point1", "ID", "B"}},
     SETTING(s.MajorPoint()),
     1.0},
    {"MajorPoint inactive", {{"Common", "MajorPoint", "5"}}, SETTING(s.MajorPoint()), 0.0},
    {"value unit -", {}, SETTING(s.Value[0].Unit), QString()},
    {"value unit", {}, SETTING(s.Value[1].Unit), QStringLiteral("%")},
    {"value unit missing", {}, SETTING(s.Value[2].Unit), QStringLiteral("V")},
    {"value reference v1", {}, SETTING(s.Value[1].P1Ref), QStringLiteral("V1")},
    {"value reference 3", {}, SETTING(s.Value[1].P2Ref), QStringLiteral("P3")},
    {"value reference empty", {{"Value1", "P1Ref", ""}}, SETTING(s.Value[0].P1Ref), QStringLiteral("P1")},
    {"value reference X7", {{"Value1", "P1Ref", "X7"}}, SETTING(s.Value[0].P1Ref), QStringLiteral("PX7")},
    {"value reference p123", {{"Value1", "P2Ref", "p123"}}, SETTING(s.Value[0].P2Ref), QStringLiteral("P12")},
    {"value ID missing", {}, SETTING(s.Value[2].ID), QStringLiteral("V3")},
    {"value ID empty", {{"Value1", "ID", ""}}, SETTING(s.Value[0].ID), QStringLiteral("V1")},
    {"value formula", {}, SETTING(s.Value[1].Formula), QStringLiteral("V1/V3")},
    {"value VOp", {}, SETTING(s.Value[1].VOp), 19.0},
    {"FFT FreqHigh", {}, SETTING(s.FFTFreqHigh), 50.0},
    {"FFT FreqHigh missing", {{"FFT", "FreqHigh", nullptr}}, SETTING(s.FFTFreqHigh), 100.0},
};

#undef SETTING

// GoogleTest wants parameter names of letters, digits and underscores and refuses duplicates.
// Other characters therefore become "_", and the row number at the end keeps names apart that
// differ in punctuation alone: "RecSplit 3 gives 0" in row 6 becomes "RecSplit_3_gives_0_6". A row
// inserted in the middle of the table renames the tests of the rows after it.
std::string CaseName(const testing::TestParamInfo<TReadCase> &Info)
{
    std::string name;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 is where
    // char is signed.
    for (const char *c = Info.param.Name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + '_' + std::to_string(Info.index);
}

// WithParamInterface supplies GetParam to a fixture that does not derive from
// testing::TestWithParam, so the table test shares the devices and helpers of StepFileFixture with
// the plain tests below.
class StepFileRead : public StepFileFixture, public testing::WithParamInterface<TReadCase>
{
};

} // namespace

TEST_P(StepFileRead, TakesTheSettingByTheFileRules)
{
    const TReadCase &c = GetParam();
    Record().Stored = c.Stored;
    const TTestSet &step = ReadSample(c.Keys);
    const QVariant actual = c.Get(step);
    // The margin is a millionth of the expected value, near the precision of a float, plus 1e-12
    // so that an expected 0 has a margin too. The fixed part suits the smallest row as well: 1e-9
    // has to be met within about 1e-12, a thousandth of it.
    if (c.Expected.typeId() == QMetaType::Double)
        EXPECT_NEAR(actual.toDouble(), c.Expected.toDouble(), 1e-6 * std::abs(c.Expected.toDouble()) + 1e-12);
    else
        EXPECT_EQ(actual, c.Expected);
}

// Makes one test of each row, so a new case needs a row in kReadCases and nothing else.
INSTANTIATE_TEST_SUITE_P(SampleKeys, StepFileRead, testing::ValuesIn(kReadCases), CaseName);

using StepFileReader = StepFileFixture;

// A setting that the step file lacks or gives as 0 can come from the system ini, and the section
// depends on the stimulus: [Monitor] for the screen step, [HPF] for the hand-held pattern, [ZQSLO]
// for the scale of the spot stimulus.
TEST_F(StepFileReader, SystemConfigurationSuppliesTheDefaults)
{
    UseSysIni("[Monitor]\nDelay=15\nDistance=800\nScreenHeight=300\n"
              "[HPF]\nInt=60\nDist=120\nDevH=30\nPatH=12\n"
              "[ZQSLO]\ngl=5\ngt=6\ngs=70\n"
              "[G380]\nDarkIllumination=3\n");
    const TTestSet &monitor = ReadSample({{"Stimulus", "Distance", "0"}});
    // The configured 15 ms is held in seconds as 0.015. Distance takes the 800 because the step's
    // own key says 0, and HalfHeight is half of ScreenHeight, 300 / 2 = 150. The Ganzfeld step
    // below, read under the same ini, does not take the monitor's delay.
    EXPECT_FLOAT_EQ(monitor.Delay, 0.015f);
    EXPECT_EQ(monitor.Distance, 800);
    EXPECT_EQ(monitor.HalfHeight, 150);
    EXPECT_EQ(monitor.DarkIllumination, 3);

    const TTestSet &ganzfeld = ReadSample({{"Stimulus", "Type", "26"}});
    EXPECT_FLOAT_EQ(ganzfeld.Delay, 0);

    const TTestSet &hand = ReadSample(
        {{"Stimulus", "Type", "46"}, {"Stimulus", "Distance", nullptr}, {"Stimulus", "HalfHeight", nullptr}});
    EXPECT_EQ(hand.HPFInt, 60);
    EXPECT_EQ(hand.Distance, 120);
    EXPECT_EQ(hand.HalfHeight, 30);
    EXPECT_EQ(hand.PatH, 12);
    EXPECT_EQ(hand.PatternSecs, 20558); // arctan(12 / 120) in degrees x 3600

    // The spot stimuli add the zoom to the configuration; the SEP objects their trigger edge.
    const TTestSet &spot = ReadSample({{"Stimulus", "Type", "84"}});
    EXPECT_EQ(spot.PattScaleL, 5);
    EXPECT_EQ(spot.PattScaleT, 6);
    EXPECT_EQ(spot.PattScaleS, 70);
    EXPECT_EQ(spot.CRTZoom, 100);
    // Reading has also written to the system ini: neither [CRT] nor [ZQSEP] was in the text given
    // above. The file is opened after the reads, and the default passed differs from the expected
    // text, so a key that was not written would fail the check.
    TExtInifile sys(SysIniPath());
    EXPECT_EQ(sys.ReadString(QStringLiteral("CRT"), QStringLiteral("Zoom"), QString()), QStringLiteral("100"));
    EXPECT_EQ(sys.ReadString(QStringLiteral("ZQSEP"), QStringLiteral("TriggerEdge01"), QString()), QStringLiteral("0"));
}

// A row with a Message gives a value outside the editor's range and expects the nearest limit
// together with one box. Limits can depend on other keys of the step: Averages ends at 200 in OFFL
// mode but at 10000 in the sample's own mode, and CorrWinTo cannot go below CorrWinFr, so -5
// becomes the sample's 20 ms. The 1E+38 ends at the sweep's 250 ms, held as 0.25 s. A "nan" gives
// 0 without a message.
TEST_F(StepFileReader, ValuesBeyondTheEditorsRangesAreHeldToItWithItsMessage)
{
    const struct
    {
        std::vector<TKeyText> Keys;
        double (*Get)(const TTestSet &);
        double Expected;
        const char *Message; // empty: none
    } cases[] = {
        {{{"AVG", "Mode", "OFFL"}, {"Common", "Averages", "2000000000"}},
         [](const TTestSet &s) { return double(s.PSlots()); },
         200,
         "Averages: \"2000000000\" is illegal or invalid input - Enter new value!\nValid Range:: 1 - 200"},
        {{{"AVG", "Mode", "OFFL"}, {"Common", "Averages", "1000000"}},
         [](const TTestSet &s) { return double(s.Averages); },
         200,
         "Averages"},
        {{{"AVG", "Mode", "OFFL"}, {"Common", "Averages", "200"}},
         [](const TTestSet &s) { return double(s.PSlots()); },
         200,
         ""},
        {{{"Common", "Averages", "2000000000"}},
         [](const TTestSet &s) { return double(s.Averages); },
         10000,
         "Valid Range:: 1 - 10000"},
        // No count of averages below one: the sweep core averages at least the one sweep.
        {{{"Common", "Averages", "0"}},
         [](const TTestSet &s) { return double(s.Averages); },
         1,
         "Averages: \"0\" is illegal or invalid input"},
        {{{"AVG", "Mode", "REPT"}, {"Common", "Averages", "-5"}},
         [](const TTestSet &s) { return double(s.Averages); },
         1,
         "Averages: \"-5\""},
        {{{"Common", "AutoSmooths", "999999"}},
         [](const TTestSet &s) { return double(s.AutoSmooths); },
         100,
         "Auto-Smooth Count: \"999999\""},
        {{{"Common", "AutoSmooths", "-1"}},
         [](const TTestSet &s) { return double(s.AutoSmooths); },
         0,
         "Auto-Smooth Count"},
        {{{"AVG", "CorrWinFr", "1E+38"}},
         [](const TTestSet &s) { return double(s.CorrWinFr); },
         0.25,
         "Correl.Window  [ms]"},
        {{{"AVG", "CorrWinFr", "nan"}}, [](const TTestSet &s) { return double(s.CorrWinFr); }, 0.0, ""},
        {{{"AVG", "CorrWinTo", "-5"}},
         [](const TTestSet &s) { return double(s.CorrWinTo); },
         0.02,
         "Valid Range:: 20 - 250"},
        {{{"AVG", "CorrWinTo", "250"}}, [](const TTestSet &s) { return double(s.CorrWinTo); }, 0.25, ""},
        {{{"Common", "AlarmMinutes", "100000"}},
         [](const TTestSet &s) { return double(s.AlarmMinutes); },
         600,
         "Alarm Timer"},
        {{{"Common", "BlindsBefore", "-3"}},
         [](const TTestSet &s) { return double(s.BlindsBefore); },
         0,
         "Blind cycles before - Count"},
    };
    for (const auto &c : cases) {
        // Names the last key of the row in failure messages. The key under test therefore stands
        // last in Keys, after one such as Mode that decides which range applies.
        SCOPED_TRACE(testing::Message() << c.Keys.back().Key << "=" << c.Keys.back().Text);
        // Created anew for each row so that its texts start empty, and ahead of the read, because
        // the boxes come up while the file is being read.
        TRecordingResponder boxes;
        TTestSet &step = ReadSample(c.Keys);
        EXPECT_NEAR(c.Get(step), c.Expected, 1e-6);
        if (*c.Message) {
            // ASSERT and not EXPECT, since the lines below take Texts()[0]. The text has to begin
            // with the path of the step file, so the box tells which file held the value.
            ASSERT_EQ(boxes.Texts().size(), 1);
            EXPECT_TRUE(boxes.Texts()[0].startsWith(SamplePath())) << boxes.Texts()[0].toStdString();
            EXPECT_TRUE(boxes.Texts()[0].contains(QString::fromUtf8(c.Message))) << boxes.Texts()[0].toStdString();
        } else {
            EXPECT_EQ(boxes.Texts(), QStringList());
        }
        // What was read can be stored again.
        EXPECT_NE(step.WriteToIni(StepPath("again.rpt")), nullptr);
        // The XML export is the second way out for the values. The limits applied in reading have
        // to leave numbers that both writers accept, which matters for rows such as 1E+38 and nan.
        TXProtocol protocol(nullptr, QStringLiteral("exam"), QStringLiteral("1"));
        EXPECT_NO_THROW(step.WriteXml(protocol, protocol.Root().FindOrAddChild(QStringLiteral("Step1"))));
    }
}

// Values from the system ini are held to limits as well: a Zoom of 10 is raised to 20, and a
// ScreenHeight of 0 does not give a half height of 0 but 120, the same as when the [Monitor]
// section is missing.
TEST_F(StepFileReader, ZoomAndScreenHeightOutsideTheirRanges)
{
    UseSysIni("[Monitor]\nScreenHeight=0\n[CRT]\nZoom=10\n");
    const TTestSet &spot = ReadSample({{"Stimulus", "Type", "81"}});
    EXPECT_EQ(spot.CRTZoom, 20);
    EXPECT_EQ(spot.HalfHeight, 120);
}

TEST_F(StepFileReader, CodeOfNoDeviceTakesTheLastOfTheBuiltInList)
{
    TStimDevs builtIn;
    builtIn.LoadDevs(true, 0, 0xFF, 2); // no configuration: the built-in devices
    ASSERT_GT(builtIn.Count(), 1);
    uint8_t lastCode = 0;
    int pattern = 0;
    // The expected code is taken from the list itself and not written as a number, so the test
    // follows a change of the built-in devices. Code 26 must not be the last one, or its
    // replacement could not be told from a normal read.
    builtIn.GetStimCode(builtIn.Count() - 1, lastCode, pattern);
    ASSERT_NE(lastCode, 26);
    // Takes the place of the fixture's list, which does hold code 26. The new list is a local
    // object and has to outlive the reads that look it up through this pointer.
    GeneralData().StimDevs = &builtIn;
    // The log is reset and pointed at this test's folder ahead of the reads, so that the lines
    // counted below come from them and not from an earlier test.
    ResetDebugLog();
    SetLogBaseFolder(BaseFile(QString()));
    GeneralData().LogMask = 0x8000;

    const TTestSet &step = ReadSample({{"Stimulus", "Type", "26"}});
    EXPECT_EQ(step.StimCode(), lastCode);
    EXPECT_EQ(step.StimDevice(), builtIn.Count() - 1);
    const QString line =
        QStringLiteral("CMD: Step file %1: stimulus code 26 replaced by %2").arg(SamplePath()).arg(lastCode);
    EXPECT_TRUE(DebugLog().filter(line).size() == 1) << DebugLog().join(QLatin1Char('\n')).toStdString();

    // Code 22 is kept and logs nothing, which shows that the log line goes with a replacement and
    // not with every read.
    const TTestSet &kept = ReadSample({{"Stimulus", "Type", "22"}});
    EXPECT_EQ(kept.StimCode(), 22);
    EXPECT_EQ(DebugLog().filter(QStringLiteral("stimulus code 22")).size(), 0);
    ResetDebugLog();
    // The log belongs to the whole program and not to the fixture, so its folder is set back;
    // later tests would otherwise still log to the folder of this one.
    SetLogBaseFolder(QString());
}

TEST_F(StepFileReader, MissingOrForeignFilesLeaveTheStepUnchanged)
{
    TTestSet &step = NewStep();
    step.ShortName = QStringLiteral("kept");
    step.SetPlotTime(0.1f);
    // Turned on to show that a failed load does not write back either; with the flag off, the
    // unchanged files checked at the end would say little.
    step.WriteBackAfterRead = true;
    EXPECT_FALSE(step.LoadFromFile(StepPath("missing.rpt")));

    const QString foreign = StepPath("foreign.rpt");
    // The text uses sections that a step file has too. Had they been taken over, the stimulus code
    // would be 26 and REPT without PSlots would give 4 slots, instead of the 1 and 1 checked
    // below.
    const QByteArray text = "[Stimulus]\nType=26\n[AVG]\nMode=REPT\n";
    // An ASSERT inside a helper function leaves just the helper; the wrapper makes the test itself
    // stop if the file could not be written.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(foreign, text));
    EXPECT_FALSE(step.LoadFromFile(foreign));
    EXPECT_EQ(step.ShortName, QStringLiteral("kept"));
    EXPECT_EQ(step.FileName, QStringLiteral("TEMP.rpt"));
    EXPECT_FLOAT_EQ(step.PlotTime(), 0.1f);
    EXPECT_EQ(step.StimCode(), 1);
    EXPECT_EQ(step.PSlots(), 1);
    // Not replaced by the step's defaults.
    EXPECT_EQ(ReadBytes(foreign), text);
    EXPECT_FALSE(QFileInfo::exists(StepPath("missing.rpt")));
}

TEST_F(StepFileReader, WriteBackAfterReadRewritesAFileThatWasRead)
{
    const QString path = StepPath("old.rpt");
    ASSERT_TRUE(QFile::copy(SamplePath(), path));
    // QFile::copy carries the permissions over, so the copy of a read-only sample could not be
    // written back without this.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TTestSet &step = NewStep();
    step.WriteBackAfterRead = true;
    // Older names may use "\" between folders.
    ASSERT_TRUE(step.LoadFromFile(path));
    EXPECT_EQ(step.FileName, path);
    // Opened from disk as a new ini, so that the checks see what was written and not what the step
    // holds. SvVersion shows that the running program wrote the file, ShortName that it wrote the
    // values read and not a new step's defaults.
    TMemIniFile written(path);
    EXPECT_EQ(written.ReadString(QStringLiteral("_Program"), QStringLiteral("SvVersion"), QString()), GetFullVersion());
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("ShortName"), QString()),
              QStringLiteral("PERG"));
}

// Every separator of the path becomes a backslash, those of the folders in front included, and the
// step has to find the file and keep its name with forward slashes.
TEST_F(StepFileReader, StepFileOfWindowsNamesItsFoldersWithBackslashes)
{
    ASSERT_TRUE(QFile::copy(SamplePath(), StepPath("win.rpt")));
    TTestSet &step = NewStep();
    QString path = StepPath("win.rpt");
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_TRUE(step.LoadFromFile(path));
    EXPECT_EQ(step.FileName, StepPath("win.rpt"));
}

TEST_F(StepFileReader, WindowsTextOfAnOldFile)
{
    const QString path = StepPath("latin.rpt");
    // 0xB5 is the micro sign in the Windows code page for Western Europe and is not valid UTF-8 on
    // its own, so the reader has to cope with the older encoding. The escape ends before the V, as
    // V is no hex digit. One key in [Common] is enough for the load to succeed.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, "[Common]\nShortName=VEP \xb5V\n"));
    TTestSet &step = NewStep();
    ASSERT_TRUE(step.LoadFromFile(path));
    EXPECT_EQ(step.ShortName, QStringLiteral("VEP \u00b5V"));
}

// A live step takes its three colours from the entry of contrast.xml that its Intensity key names,
// and case does not count: "amber" finds "Amber". A stored step keeps its own colours, so Blue's
// 0x00FF0000 is not taken over in the second half.
TEST_F(StepFileReader, LiveStepTakesTheColoursOfItsIntensityEntry)
{
    TIntensityList list;
    TColorEntry first;
    first.Id = QStringLiteral("Amber");
    first.OnColor = 0x0000A0F0;
    first.OffColor = 0x00001020;
    first.BgColor = 0x00000810;
    ASSERT_TRUE(list.Add(first));
    TColorEntry second;
    second.Id = QStringLiteral("Blue");
    second.OnColor = 0x00FF0000;
    ASSERT_TRUE(list.Add(second));
    ASSERT_TRUE(SaveIntensityList(BaseFile(QStringLiteral("contrast.xml")), list));

    // The first entry of the sorted list takes part too.
    const TTestSet &amber = ReadSample({{"Colors", "Intensity", "amber"}});
    EXPECT_EQ(amber.OnColor, 0x0000A0F0u);
    EXPECT_EQ(amber.OffColor, 0x00001020u);
    EXPECT_EQ(amber.BKColor, 0x00000810u);

    Record().Stored = true;
    const TTestSet &stored = ReadSample({{"Colors", "Intensity", "Blue"}});
    EXPECT_EQ(stored.OnColor, 0x00FFFFFFu);
}

TEST_F(StepFileReader, LiveStepMakesTheIntensityFilesWhenMissing)
{
    // No list has been saved in this test, so the read has to create both files and still find the
    // entry for the step's contrast in the same pass.
    const TTestSet &step = ReadSample({{"Colors", "Contrast", "60"}});
    EXPECT_TRUE(QFileInfo::exists(BaseFile(QStringLiteral("contrast.ini"))));
    EXPECT_TRUE(QFileInfo::exists(BaseFile(QStringLiteral("contrast.xml"))));
    // The default contrast 60: on 204, off 51, mean luminance 127, as palette greys.
    EXPECT_EQ(step.Intensity, QStringLiteral("Contrast 60"));
    // A contrast of 60 percent puts the two greys 60 percent above and below half of 255: 255 x
    // 1.6 / 2 = 204 = 0xCC and 255 x 0.4 / 2 = 51 = 0x33. Their mean 127.5 is cut to 127 = 0x7F.
    // The 02 in the top byte marks a palette colour.
    EXPECT_EQ(step.OnColor, 0x02CCCCCCu);
    EXPECT_EQ(step.OffColor, 0x02333333u);
    EXPECT_EQ(step.BKColor, 0x027F7F7Fu);
}

TEST_F(StepFileReader, IntensityFilesLieInTheBaseFolderHoweverItIsWritten)
{
    const QString base = BaseFile(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(base));
    TIntensityList own;
    TColorEntry amber;
    amber.Id = QStringLiteral("Amber");
    amber.OnColor = 0x0000A0F0;
    ASSERT_TRUE(own.Add(amber));
    // The folder is given once without and once with a closing slash. Joining folder and name by
    // plain concatenation would turn the first form into "sitecontrast.ini" next to the folder,
    // which is what the *contrast* filter on the parent folder looks for.
    for (const QString &form : {base, base + QLatin1Char('/')}) {
        SCOPED_TRACE(form.toStdString());
        GeneralData().BasePath = form;
        // The first pass leaves both files behind. Removing them makes the second pass create them
        // again under the other form of the path.
        for (const char *name : {"contrast.ini", "contrast.xml"})
            QFile::remove(QDir(base).filePath(QLatin1String(name)));

        const TTestSet &made = ReadSample({{"Colors", "Contrast", "60"}});
        EXPECT_EQ(made.OnColor, 0x02CCCCCCu);
        EXPECT_EQ(QDir(base).entryList(QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("contrast.ini"), QStringLiteral("contrast.xml")}));
        EXPECT_EQ(QDir(BaseFile(QString())).entryList({QStringLiteral("*contrast*")}), QStringList())
            << "nothing beside the base folder";

        ASSERT_TRUE(SaveIntensityList(QDir(base).filePath(QStringLiteral("contrast.xml")), own));
        EXPECT_EQ(ReadSample({{"Colors", "Intensity", "Amber"}}).OnColor, 0x0000A0F0u);
    }
}

// The same keys are read without and with a Ganzfeld controller. Without one, the negative
// FlashProgram gives mode 1 and Prog1 stays -3. With one that has a flicker mode, the frequency of
// 30 gives mode 2, while the last read with a frequency of 0 gives mode 0.
TEST_F(StepFileReader, GanzfeldDecidesTheFlickerModeAndTheProgramSign)
{
    const std::vector<TKeyText> flicker = {{"G380", "Mode", nullptr},
                                           {"Flimmer", "Freq", "30"},
                                           {"Stimulus", "FlashProgram", "-2"},
                                           {"G380MultiFlash", "Count", "1"},
                                           {"G380MultiFlash", "Prog1", "-3"}};
    // Without a Ganzfeld no flicker mode is inferred and programs keep their sign.
    const TTestSet &without = ReadSample(flicker);
    EXPECT_EQ(without.G380Mode, 1);
    EXPECT_EQ(without.MultiFlashProg[0], -3);

    UseSysIni("[G380]\nZQK=$0400\n"); // flicker mode, no xenon tube
    // Built after the system ini is in place, as the ini decides what the controller can do. The
    // two assertions make sure of its abilities before the steps depend on them.
    TG380Ctrl ganzfeld;
    ASSERT_TRUE(ganzfeld.HasFlickerMode());
    ASSERT_FALSE(ganzfeld.HasXenonFlash());
    Record().GanzfeldCtrl = &ganzfeld;
    const TTestSet &with = ReadSample(flicker);
    EXPECT_EQ(with.G380Mode, 2);
    // With no xenon tube the sign bit is cleared: -3 is 0xFFFFFFFD as a 32-bit word, and without
    // bit 31 that is 0x7FFFFFFD.
    EXPECT_EQ(with.MultiFlashProg[0], 0x7FFFFFFD);
    EXPECT_EQ(ReadSample({{"G380", "Mode", nullptr}, {"Flimmer", "Freq", "0"}}).G380Mode, 0);
    // The controller is a local object and the record outlives it, so the pointer is taken back
    // before the test body ends.
    Record().GanzfeldCtrl = nullptr;
}

TEST_F(StepFileReader, RecordWithoutParameterDefinitionsTakesThemFromTheStep)
{
    // The checks look at the record and not at the steps. Electrodes is defined beforehand with
    // the text "_$_" and takes the step's Electrode key; Pupilsize and Dilated are not set here
    // and come from the step too, with a 1 in Dilated turned into "Yes".
    Record().SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("_$_"), 2);
    ReadSample({{"Common", "Electrode", "DTL Thread"}, {"Common", "PupilSize", "7 mm"}, {"Common", "Dilated", "1"}});
    EXPECT_EQ(Record().GetPatParamValue(QStringLiteral("Electrodes")), QStringLiteral("DTL Thread"));
    EXPECT_EQ(Record().GetPatParamValue(QStringLiteral("Pupilsize")), QStringLiteral("7 mm"));
    EXPECT_EQ(Record().GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("Yes"));
    EXPECT_EQ(Record().GetPatParamMode(QStringLiteral("Pupilsize")), 2);

    // The next step leaves what the first one gave.
    ReadSample({{"Common", "Electrode", "Skin"}});
    EXPECT_EQ(Record().GetPatParamValue(QStringLiteral("Electrodes")), QStringLiteral("DTL Thread"));
}
