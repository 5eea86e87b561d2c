// The programs delivered with the full-field program (apps/Vantrel/programs), loaded as the
// program loads them, against the nominal values of the clinical standards: full-field ERG
// 2022, pattern ERG 2012, VEP 2016 and the VEP acuity protocol. The markers of every step land
// where the simulated eye puts its waves.

#include "common/ini/ext_inifile.h"
#include "common/stimdevs/filter_masks.h"
#include "common/stimdevs/stim_devs.h"
#include "devices/adc/sim/sim_responses.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/testkit/model_fixture.h"
#include "fullfield/recording/core/sim_stimulus.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Compares the delivered program files with a table of expected settings, then checks what the
// model makes of simulated recordings. Programs() maps each program file to its steps in running
// order, and the tests load a program into the fixture's record and walk steps and rows side by
// side by index. RecordSimulated stands in for a recording: it feeds one computed sweep per active
// channel through the step's own filters and marker search. The fixture has to set up the
// stimulator mask, the INI text and the device list before a program is loaded, and a program has
// to be loaded before its steps are read.
const QString kPrograms = QStringLiteral(DELIVERED_PROGRAMS_DIR);

// A point of a step with its search window and where the simulated eye puts its wave
// (0: the wave has no fixed latency to check, such as an oscillatory potential). The waves of a
// response overlap: the extremes of the smaller ones move by up to TolMs from their own peak.
struct TPointRow
{
    const char *ID;
    // In these tables 0 goes with the negative-going waves (a, N75, C2) and 1 with the
    // positive-going ones (b, P100, C1).
    int Op;
    // Milliseconds. The loaded point must hold exactly this window, while a placed marker may lie
    // up to 1 ms outside it.
    float TMin, TMax;
    // Both in milliseconds. A SimMs of 0 drops only the comparison with the simulated peak; the
    // marker must still fall in the window.
    double SimMs = 0, TolMs = 3;
};

// One expected step. The rows are filled by position, so a field added or moved here shifts the
// values in every row of Programs(). Zero or empty values carry meaning: they mark what does not
// apply to a step, and some of them switch a check off.
struct TStepRow
{
    const char *File;
    const char *ShortName;
    // Compared both with the loaded step and, through CodeInFile, with what the step file itself
    // says.
    int Code;
    const char *Flash; // in the stimulus description, for flash steps
    // 0 marks a pattern step and skips the checks of description, strength and adaptation. It also
    // keeps a zero out of the logarithm in the strength check.
    double Strength;   // cd.s/m2 of the flash
    bool LightAdapted;
    // Compared with a tolerance of 0.1 % of itself, so a flicker period of 33 ms (30.3 Hz) would
    // not pass for 34 ms (29.4 Hz).
    double Rate;       // Hz or reversals/s, as the step runs it
    // Milliseconds, whereas the step holds seconds; the test rounds to whole milliseconds before
    // comparing.
    int PlotMs, PreMs; // sweep window
    int Averages, AvgMode;
    // One set of amplifier values for the whole row: each channel in use must match it.
    float HPass, LPass, Range;
    // In seconds of arc, so 60' is 60 x 60 = 3600 and 15' is 900. 0 leaves the check size of a
    // flash step unchecked.
    int CheckSecs; // check size of pattern steps
    // Names from channel 1 upwards. The length matters too: with {"Oz"} channel 1 must be active
    // and channel 2 must be off.
    std::vector<const char *> Channels;
    // The kind of response that SimStimulusOf has to derive from the loaded step.
    TSimResponseKind Kind;
    int Group;
    // The number of active points must equal the length of this list, so an empty list demands a
    // step without active points, as in the acuity program.
    std::vector<TPointRow> Points;
};

// Only the expected peaks vary with the flash; the search windows stay the same for the whole
// group. Passing 0 for AMs leaves the a-wave's latency unchecked, as for DA 0.01, though its
// marker must still lie in 8 to 30 ms.
std::vector<TPointRow> DarkPoints(double AMs, double BMs)
{
    return {{"a", 0, 8, 30, AMs, 5}, {"b", 1, 30, 130, BMs, 3}};
}
// No tolerance is given, so each wave gets the default of 3 ms: P50 has to land between 47 and 53
// ms.
const std::vector<TPointRow> kPergPoints = {{"N35", 0, 20, 45, 35}, {"P50", 1, 40, 70, 50}, {"N95", 0, 70, 120, 95}};
// The delay moves the expected peaks but not the windows. With the 8 ms used for 15' checks, P100
// is expected at 108 ms, give or take 3, still searched from 80 to 130 ms.
std::vector<TPointRow> VepPoints(double DelayMs)
{
    return {{"N75", 0, 60, 90, 75 + DelayMs, 8},
            {"P100", 1, 80, 130, 100 + DelayMs, 3},
            {"N135", 0, 110, 170, 135 + DelayMs, 13}};
}
// The polarity is the reverse of the reversal VEP: positive, negative, positive. The tolerance
// grows for the late C3, which may land anywhere from 155 to 185 ms.
const std::vector<TPointRow> kOnsetPoints = {
    {"C1", 1, 50, 100, 75, 8}, {"C2", 0, 90, 150, 125, 6}, {"C3", 1, 140, 220, 170, 15}};
// The wide tolerances of N2 and N3 still stay inside their windows: N3 may land from 140 to 180
// ms, and its window is 130 to 200 ms.
const std::vector<TPointRow> kFlashVepPoints = {
    {"N2", 0, 60, 110, 90, 10}, {"P2", 1, 90, 150, 120, 3}, {"N3", 0, 130, 200, 160, 20}};

using K = TSimResponseKind;
constexpr int kAuto = StepAvgMode::Auto, kAlte = StepAvgMode::Alternate, kRept = StepAvgMode::Repeat;
// The order is the channel order: OD on channel 1, OS on channel 2.
const std::vector<const char *> kEyes = {"OD", "OS"};

// The dark-adapted steps share the points of their group's master, DA 3; the simulated eye's
// b-wave peaks later the dimmer the flash (90 ms at 0.01, 50 ms at 3, 42 ms at 10 cd.s/m2).
const std::map<QString, std::vector<TStepRow>> &Programs()
{
    // Built once and shared by the tests. The map iterates by file name, not in the order written
    // here, so nothing may depend on the order of the programs. The order of the rows within a
    // program does matter: row 0 is compared with step 1, and so on.
    static const std::map<QString, std::vector<TStepRow>> programs = {
        {"iscev_fferg.rpp",
         {
             {"iscev_fferg_1.rpt", "DA 0.01", 22, "-25dB Flash", 0.01, false, 0.5, 250, 20, 4, kAuto, 0.2f, 300, 1e-3f,
              0, kEyes, K::FlashErg, 1, DarkPoints(0, 90)},
             {"iscev_fferg_2.rpt", "DA 3", 22, "0db Standard Flash", 3, false, 0.1, 250, 20, 2, kAuto, 0.2f, 300, 1e-3f,
              0, kEyes, K::FlashErg, 1, DarkPoints(17.6, 50)},
             {"iscev_fferg_3.rpt", "DA 10", 23, "+5dB Flash", 10, false, 0.05, 250, 20, 2, kAuto, 0.2f, 300, 1e-3f, 0,
              kEyes, K::FlashErg, 1, DarkPoints(16.1, 42)},
             {"iscev_fferg_4.rpt",
              "DA 3 OPs",
              22,
              "0db Standard Flash",
              3,
              false,
              0.1,
              150,
              20,
              2,
              kAuto,
              75,
              300,
              1e-3f,
              0,
              kEyes,
              K::FlashErg,
              2,
              {{"OP1", 1, 15, 24}, {"OP2", 1, 23, 31}, {"OP3", 1, 30, 40}}},
             {"iscev_fferg_5.rpt",
              "LA 3",
              22,
              "0db Standard Flash",
              3,
              true,
              2,
              250,
              20,
              20,
              kAuto,
              0.2f,
              300,
              5e-4f,
              0,
              kEyes,
              K::FlashErg,
              3,
              {{"a", 0, 8, 25, 14, 5}, {"b", 1, 20, 50, 30.5, 3}}},
             // 30 Hz on a trigger-driven flash is the nearest even period of milliseconds, 34 ms.
             {"iscev_fferg_6.rpt",
              "LA 30Hz",
              22,
              "0db Standard Flash",
              3,
              true,
              1000.0 / 34,
              250,
              20,
              30,
              kAuto,
              0.2f,
              300,
              5e-4f,
              0,
              kEyes,
              K::Flicker,
              4,
              {{"N1", 0, 5, 25}, {"P1", 1, 15, 45}}},
         }},
        {"iscev_perg.rpp",
         {
             {"iscev_perg_1.rpt", "PERG", 1, "", 0, false, 4, 250, 0, 150, kAlte, 1, 100, 5e-5f, 2880, kEyes,
              K::PatternErg, 1, kPergPoints},
         }},
        {"iscev_vep.rpp",
         {
             {"iscev_vep_1.rpt",
              "VEP 60' OD",
              1,
              "",
              0,
              false,
              2,
              300,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              3600,
              {"Oz"},
              K::PatternVep,
              1,
              VepPoints(0)},
             {"iscev_vep_2.rpt",
              "VEP 60' OS",
              1,
              "",
              0,
              false,
              2,
              300,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              3600,
              {"Oz"},
              K::PatternVep,
              1,
              VepPoints(0)},
             {"iscev_vep_3.rpt",
              "VEP 15' OD",
              1,
              "",
              0,
              false,
              2,
              300,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              900,
              {"Oz"},
              K::PatternVep,
              1,
              VepPoints(8)},
             {"iscev_vep_4.rpt",
              "VEP 15' OS",
              1,
              "",
              0,
              false,
              2,
              300,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              900,
              {"Oz"},
              K::PatternVep,
              1,
              VepPoints(8)},
             // 200 ms onset in a period of 600 ms: 13 and 38 frames at 64 Hz.
             {"iscev_vep_5.rpt",
              "Onset VEP 60' OD",
              3,
              "",
              0,
              false,
              64.0 / 38,
              500,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              3600,
              {"Oz"},
              K::OnsetVep,
              2,
              kOnsetPoints},
             {"iscev_vep_6.rpt",
              "Onset VEP 60' OS",
              3,
              "",
              0,
              false,
              64.0 / 38,
              500,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              3600,
              {"Oz"},
              K::OnsetVep,
              2,
              kOnsetPoints},
             {"iscev_vep_7.rpt",
              "Onset VEP 15' OD",
              3,
              "",
              0,
              false,
              64.0 / 38,
              500,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              900,
              {"Oz"},
              K::OnsetVep,
              2,
              kOnsetPoints},
             {"iscev_vep_8.rpt",
              "Onset VEP 15' OS",
              3,
              "",
              0,
              false,
              64.0 / 38,
              500,
              0,
              64,
              kRept,
              1,
              100,
              1e-4f,
              900,
              {"Oz"},
              K::OnsetVep,
              2,
              kOnsetPoints},
         }},
        {"iscev_fvep.rpp",
         {
             {"iscev_fvep_1.rpt",
              "Flash VEP OD",
              22,
              "0db Standard Flash",
              3,
              false,
              1,
              300,
              20,
              64,
              kRept,
              1,
              100,
              1e-4f,
              0,
              {"Oz"},
              K::FlashVep,
              1,
              kFlashVepPoints},
             {"iscev_fvep_2.rpt",
              "Flash VEP OS",
              22,
              "0db Standard Flash",
              3,
              false,
              1,
              300,
              20,
              64,
              kRept,
              1,
              100,
              1e-4f,
              0,
              {"Oz"},
              K::FlashVep,
              1,
              kFlashVepPoints},
         }},
        {"vep_acuity.rpp",
         {
             {"vep_acuity_1.rpt",
              "VEP 60'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              3600,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
             {"vep_acuity_2.rpt",
              "VEP 40'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              2400,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
             {"vep_acuity_3.rpt",
              "VEP 24'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              1440,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
             {"vep_acuity_4.rpt",
              "VEP 16'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              960,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
             {"vep_acuity_5.rpt",
              "VEP 10'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              600,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
             {"vep_acuity_6.rpt",
              "VEP 6'",
              1,
              "",
              0,
              false,
              8,
              1000,
              0,
              40,
              kAuto,
              1,
              100,
              1e-4f,
              360,
              {"Oz"},
              K::PatternVep,
              1,
              {}},
         }},
    };
    return programs;
}

// The configuration of a new installation: two channels, the built-in stimulator list of the
// full-field program, and the name of the strong flash of the high-flash Ganzfeld.
class DeliveredPrograms : public ModelFixture
{
protected:
    // The device list is loaded last, when the mask, the INI text and the general data are in
    // place.
    void SetUp() override
    {
        ModelFixture::SetUp();
        // StimDevFilterMask() hands out a reference to shared state, so the assignment below would
        // outlast this test. The old value is kept for TearDown.
        m_savedMask = StimDevFilterMask();
        StimDevFilterMask() = StimDevMaskVantrel;
        // The flash name given here is the one the DA 10 row expects to find in its stimulus
        // description.
        UseProgIni("[G370HF]\nHighFlash1=+5dB Flash\n");
        TGeneralData &data = GeneralData();
        data.ChannelCount = 2;
        // The general data gets the address of a fixture member, not a list of its own, so the
        // pointer is good only as long as this fixture object lives.
        data.StimDevs = &m_devices;
        m_devices.LoadFromConfig();
    }
    // Undoes SetUp in reverse order: the base fixture goes first, while the Vantrel mask is still
    // set, and the mask is restored last.
    void TearDown() override
    {
        ModelFixture::TearDown();
        StimDevFilterMask() = m_savedMask;
    }

    // Reads the stimulus code straight from the step file, past the model's loader. Comparing it
    // with the loaded step shows whether loading replaced the code. A missing entry gives -1.
    static int CodeInFile(const QString &Path)
    {
        const TExtMemInifile ini(Path);
        return ini.ReadInteger(QStringLiteral("Stimulus"), QStringLiteral("Type"), -1);
    }

    // The step's response in the simulation, noise-free, as its one sweep on every channel
    // through the channel's amplifier band.
    static void RecordSimulated(TTestSet &Step)
    {
        const double interval = Step.GetSampleInterval();
        // Turns the time before the stimulus into a number of samples: 0.02 s at an interval of
        // 0.0005 s would be 40. Rounding matters because the quotient can come out a hair below
        // the whole number, and plain truncation would then lose a sample.
        const auto pre = uint32_t(std::lround(Step.GetTimeOffset() / interval));
        // Channels count from 1 here, while the AmplChannel array counts from 0.
        for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
            if (!Step.IsChannelActive(c)) continue;
            const std::vector<double> volts = SimResponse(
                SimStimulusOf(Step), Step.StimRate(), uint32_t(Step.SampleCount()), interval, pre, SimBandOf(Step, c));
            // The simulation computes in double, but the step takes its sweep as float, hence the
            // copy.
            const std::vector<float> sweep(volts.begin(), volts.end());
            Step.AddSweep(c, sweep.data());
            Step.ApplyAutoFilters(c);
        }
        // Comes after the loop so that the markers are searched once all active channels have
        // their sweep and their filters.
        Step.AutoSetMarkers();
    }

private:
    // GeneralData().StimDevs points at this member during a test.
    TStimDevs m_devices;
    uint32_t m_savedMask = 0;
};

} // namespace

// The lists must be equal, so a file missing from the folder fails just as an extra one does.
// Whoever adds a step file must also add its row to Programs().
TEST_F(DeliveredPrograms, TheFolderHoldsTheTableAndNothingElse)
{
    QStringList expected;
    for (const auto &[program, steps] : Programs()) {
        expected << program;
        for (const TStepRow &row : steps)
            expected << QString::fromLatin1(row.File);
    }
    // The comparison depends on order as well as content, and the folder is listed by name.
    expected.sort();
    EXPECT_EQ(QDir(kPrograms).entryList(QDir::Files, QDir::Name), expected);
}

TEST_F(DeliveredPrograms, EveryStepLoadsWithTheStandardsValues)
{
    QList<int> favourites;
    for (const auto &[program, steps] : Programs()) {
        SCOPED_TRACE(program.toStdString());
        TPortData &record = Record();
        // Asserted rather than expected, because everything below reads the steps that this call
        // loads.
        ASSERT_TRUE(record.LoadProgramFile(kPrograms + QLatin1Char('/') + program));
        EXPECT_FALSE(record.IsDefaultProgram);
        // The onset rates in the table rest on this frame rate: 38 frames at 64 Hz last 594 ms,
        // which gives 1.68 Hz.
        EXPECT_FLOAT_EQ(record.FrameFrequency(), 64);
        favourites << record.Favorite;
        // Also guards the indexing below, which takes one row for each loaded step.
        ASSERT_EQ(record.GetStepCount(), int(steps.size()));
        for (int n = 1; n <= record.GetStepCount(); ++n) {
            const TStepRow &row = steps[size_t(n - 1)];
            SCOPED_TRACE(row.ShortName);
            TTestSet &step = *record.GetStep(n);
            // A step whose file was not read keeps the name "Test n" and the defaults.
            EXPECT_EQ(QFileInfo(step.FileName).fileName(), QString::fromLatin1(row.File));
            EXPECT_EQ(record.GetStepName(n), QString::fromUtf8(row.ShortName));
            EXPECT_EQ(step.StimCode(), CodeInFile(step.FileName)) << "a code that no delivered device has";
            EXPECT_EQ(step.StimCode(), row.Code);
            EXPECT_NEAR(step.StimRate(), row.Rate, 1e-3 * row.Rate);
            EXPECT_EQ(std::lround(step.PlotTime() * 1000), row.PlotMs);
            EXPECT_EQ(std::lround(step.GetPreTrigger() * 1000), row.PreMs);
            EXPECT_EQ(step.Averages, row.Averages);
            EXPECT_EQ(step.AvgMode, row.AvgMode);
            EXPECT_EQ(step.GroupNo(), row.Group);
            // A real rejection level: 90 % of the channel's range.
            EXPECT_FALSE(step.ArtAbs);
            EXPECT_FLOAT_EQ(step.ArtLvl, 0.9f);
            for (int c = 1; c <= 2; ++c) {
                const TAmplChannel &channel = step.AmplChannel[size_t(c - 1)];
                // Channels beyond the row's list must be inactive, and their amplifier values are
                // then not compared.
                const bool used = c <= int(row.Channels.size());
                EXPECT_EQ(step.IsChannelActive(c), used) << c;
                if (!used) continue;
                EXPECT_EQ(channel.Name, QString::fromLatin1(row.Channels[size_t(c - 1)]));
                EXPECT_FLOAT_EQ(channel.HPass, row.HPass);
                EXPECT_FLOAT_EQ(channel.LPass, row.LPass);
                EXPECT_FLOAT_EQ(channel.Range, row.Range);
            }
            if (row.CheckSecs > 0) {
                EXPECT_EQ(step.PatternSecs, row.CheckSecs);
            }
            const TSimStimulus sim = SimStimulusOf(step);
            EXPECT_EQ(sim.Kind, row.Kind);
            if (row.Strength > 0) {
                EXPECT_TRUE(step.GetStimulusDescription().contains(QLatin1String(row.Flash)))
                    << step.GetStimulusDescription().toStdString();
                // Compared on a log scale, so the tolerance is a ratio, the same for dim and
                // bright flashes: 0.03 log units is about 7 %, which lets 3 cd.s/m2 range from 2.8
                // to 3.2.
                EXPECT_NEAR(std::log10(sim.FlashStrength), std::log10(row.Strength), 0.03);
                EXPECT_EQ(sim.LightAdapted, row.LightAdapted);
            }
            int active = 0;
            for (const TTestPoint &point : step.Point)
                active += point.Active ? 1 : 0;
            // Has to hold before the loop below, which takes the expected points from the front of
            // the step's array in the row's order.
            ASSERT_EQ(active, int(row.Points.size()));
            for (size_t p = 0; p < row.Points.size(); ++p) {
                const TTestPoint &point = step.Point[p];
                EXPECT_EQ(point.ID, QString::fromLatin1(row.Points[p].ID));
                EXPECT_EQ(point.Op, row.Points[p].Op);
                EXPECT_FLOAT_EQ(point.TMin, row.Points[p].TMin);
                EXPECT_FLOAT_EQ(point.TMax, row.Points[p].TMax);
            }
        }
    }
    // The values were gathered in the order of the file names, which need not be that of the
    // buttons. Once sorted, they must be 1 to 5 with no gap and no number used twice.
    std::sort(favourites.begin(), favourites.end());
    EXPECT_EQ(favourites, (QList<int>{1, 2, 3, 4, 5})) << "one selector button each";
}

TEST_F(DeliveredPrograms, TheProgramsKeepTheirAdaptationAndAnalysis)
{
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(kPrograms + QStringLiteral("/iscev_fferg.rpp")));
    // The dark adaptation of 20 minutes before the first step, the light adaptation of 10
    // before the first light-adapted one: the alarm timer of the step.
    EXPECT_EQ(record.GetStep(1)->AutoBioMode, 3);
    EXPECT_EQ(record.GetStep(1)->AlarmMinutes, 20);
    EXPECT_EQ(record.GetStep(5)->AutoBioMode, 3);
    EXPECT_EQ(record.GetStep(5)->AlarmMinutes, 10);
    // The background light goes with the LightAdapted flag that the table expects for this step,
    // LA 3.
    EXPECT_EQ(record.GetStep(5)->BackLight, 1);
    const TTestSet &flicker = *record.GetStep(6);
    EXPECT_TRUE(flicker.IsSteadyState());
    EXPECT_GT(flicker.BlindsBefore, 0);
    EXPECT_EQ(flicker.Value[1].VOp, 6) << "first harmonic";

    ASSERT_TRUE(record.LoadProgramFile(kPrograms + QStringLiteral("/vep_acuity.rpp")));
    EXPECT_NE(record.Acuity, nullptr) << "recognised as an acuity program";
    for (int n = 1; n <= record.GetStepCount(); ++n)
        EXPECT_TRUE(record.GetStep(n)->IsSteadyState()) << n;

    // Loaded into the same record straight after the acuity program, so this also shows that the
    // acuity object does not linger from the program before.
    ASSERT_TRUE(record.LoadProgramFile(kPrograms + QStringLiteral("/iscev_perg.rpp")));
    EXPECT_EQ(record.Acuity, nullptr);
}

// Needs no table entry beyond the points: a step without any, as in the acuity program, is only
// loaded and recorded here. Latencies are read on channel 1 alone, although the ERG programs
// record both eyes.
TEST_F(DeliveredPrograms, MarkersLandWhereTheSimulatedEyePutsItsWaves)
{
    for (const auto &[program, steps] : Programs()) {
        SCOPED_TRACE(program.toStdString());
        TPortData &record = Record();
        ASSERT_TRUE(record.LoadProgramFile(kPrograms + QLatin1Char('/') + program));
        for (int n = 1; n <= record.GetStepCount(); ++n) {
            const TStepRow &row = steps[size_t(n - 1)];
            SCOPED_TRACE(row.ShortName);
            TTestSet &step = *record.GetStep(n);
            // Must come before the latencies are read, since it places the markers.
            RecordSimulated(step);
            for (size_t p = 0; p < row.Points.size(); ++p) {
                const TPointRow &point = row.Points[p];
                // The latency comes in seconds and the table is in milliseconds. Points count from
                // 1 in this call, hence the + 1.
                const double ms = step.GetPointLatency(1, int(p) + 1) * 1000;
                EXPECT_GE(ms, point.TMin - 1) << point.ID;
                EXPECT_LE(ms, point.TMax + 1) << point.ID;
                // Passes over the oscillatory potentials, the flicker waves and the a-wave of DA
                // 0.01, for which the window check above is the only one.
                if (point.SimMs > 0) {
                    EXPECT_NEAR(ms, point.SimMs, point.TolMs) << point.ID;
                }
            }
        }
    }
}

// The acuity program on the simulated eye estimates an acuity: the steady-state response
// holds up to the middle checks and then falls with check size to almost nothing at 6', so
// the line fitted over spatial frequency reaches zero just beyond the 6' checks (7.07 cpd
// with the diagonal of a check, 60 / (6 x 1.414)), well below the 60' checks' 0.71 cpd.
TEST_F(DeliveredPrograms, TheAcuityProgramEstimatesAnAcuity)
{
    TPortData &record = Record();
    ASSERT_TRUE(record.LoadProgramFile(kPrograms + QStringLiteral("/vep_acuity.rpp")));
    // Asserted because the object is dereferenced below.
    ASSERT_NE(record.Acuity, nullptr);
    for (int n = 1; n <= record.GetStepCount(); ++n)
        RecordSimulated(*record.GetStep(n));
    // The order matters: all steps are recorded first, then the spectra are computed, and only
    // then does the acuity object get the record and calculate from it.
    record.ComputeSpectra();
    TAcuity &acuity = *record.Acuity;
    acuity.SetRecord(&record);
    acuity.Calculate();
    // Protects the fixed indices 0 to 5 used from here on.
    ASSERT_EQ(acuity.ElementCount(), 6);
    // Ascending spatial frequency: 60', 40', 24', 16', 10', 6'.
    std::vector<double> uV;
    // Volts to microvolts, so that the limits below read as in a report.
    for (int i = 0; i < 6; ++i)
        uV.push_back(acuity.Amplitude[size_t(i)] * 1e6);
    // Proves the order that the amplitude checks rely on: index 0 is the largest check, 60' at
    // 0.71 cpd, and index 5 the smallest, 6' at 7.07 cpd.
    for (int i = 1; i < 6; ++i)
        EXPECT_LT(acuity.SF[size_t(i - 1)], acuity.SF[size_t(i)]) << i;
    EXPECT_GT(uV[0], 2) << "a clear response to the large checks";
    // The plateau of large checks: 40' may differ from 60' by a fifth at most, so 10 uV would
    // allow 8 to 12.
    EXPECT_NEAR(uV[1], uV[0], 0.2 * uV[0]);
    EXPECT_GT(uV[3], uV[4]) << "16' above 10'";
    EXPECT_GT(uV[4], uV[5]) << "10' above 6'";
    EXPECT_LT(uV[5], 0.3 * uV[3]) << "6' near the limit";
    // A line through two points always fits exactly; from the third on, the fit says something
    // about the fall of the amplitudes.
    EXPECT_GE(acuity.FitCount, 3);
    EXPECT_GT(acuity.Limit, 60 / (6 * 1.414)) << "the line ends beyond the 6' checks";
    // With the same diagonal rule, 4' checks lie at 60 / (4 x 1.414) = 10.6 cpd, so the limit has
    // to fall between 7.07 and 10.6 cpd.
    EXPECT_LT(acuity.Limit, 60 / (4 * 1.414)) << "and before 4' checks";
    // A plain lower bound: a result without an estimate would lie at or below -900, far from a
    // real logMAR value.
    EXPECT_GT(acuity.LogMAR, -900) << "an acuity, not n/a";
}
