// Reading program files: the keys' defaults and rules, the old keys, the replacements of
// values a run cannot use, and a missing file.

#include "eog_program_fixture.h"

#include "platform/delphi/exceptions.h"
#include "records/print/print_header.h"

#include <functional>

using namespace eogtest;

namespace {

using TExpect = std::function<void(const TEOGData &)>;

// One program file and what the record must hold after loading it. The rows are filled by
// position, so the two members with defaults stand last and are given only where a case needs
// another channel count or the G380.
struct TReadCase
{
    // Serves as file name without its ending and as trace text, so a name must be usable as a file
    // name and should differ from the others in its table.
    const char *Name;
    const char *Text;
    TExpect Expect;
    int Channels = 2;
    bool G380 = false;
};

class EOGProgramRead : public EOGProgramFolder
{
protected:
    void Check(const TReadCase &Case)
    {
        SCOPED_TRACE(Case.Name);
        // Replaces the fixture's count of two channels for this case only; the guard's end brings
        // the old count back.
        const TScopedChannelCount channels(Case.Channels);
        const QString file = QLatin1String(Case.Name) + QStringLiteral(".epf");
        WriteProgram(file, Case.Text);
        TEOGData r;
        // Set before loading, because it decides which sections the light codes are read from.
        r.G380Present = Case.G380;
        // A failed ASSERT leaves only Check, so the remaining cases of the table still run.
        ASSERT_NO_THROW(r.LoadProgram(QLatin1String(Case.Name)));
        // The record keeps the name with its ending although the program was loaded without it.
        EXPECT_EQ(r.ProtocolFile, file);
        Case.Expect(r);
    }
};

// The file holds the whole length of a phase, the record the part after the adaptation: 20 minutes
// with 5 of adaptation give DarkTime 15. An adaptation as long as the phase is dropped, so 10 and
// 10 give 10 and 0, while 10 and 9 give 1 and 9. A length that is not positive counts as the
// default of 15, from which the adaptation is still taken.
void ExpectPhases(const TEOGData &R, int Dark, int DAdapt, int Light, int LAdapt, int LPAdapt)
{
    EXPECT_EQ(R.DarkTime, Dark);
    EXPECT_EQ(R.DAdapt, DAdapt);
    EXPECT_EQ(R.LightTime, Light);
    EXPECT_EQ(R.GetLAdapt(), LAdapt);
    EXPECT_EQ(R.GetLPAdapt(), LPAdapt);
}

void ExpectChannel(const TEOGData &R, int N, bool Active, const char *Name)
{
    // The number is printed with a failure because several channels are checked in a row.
    EXPECT_EQ(R.Channel(N).Active, Active) << N;
    EXPECT_EQ(R.Channel(N).Name, QLatin1String(Name)) << N;
}

TEST_F(EOGProgramRead, TheKeysFollowTheirRules)
{
    // Newer keys win over the old ones. IRState has 1 for the dark and 2 for the light phase, so
    // IRDOn and IRLOn together give 3, and an IRState of 7 or -2 is brought to 3 or 0. Ganzfeld
    // works the other way round: 0 gives Stim 1 and 1 gives Stim 0.
    const TReadCase cases[] = {
        {"totals", "[SO]\nDarkTime=20\nDAdapt=5\nLightTime=18\nLAdapt=3\nLPAdapt=7\n",
         [](const TEOGData &r) { ExpectPhases(r, 15, 5, 15, 3, 7); }},
        {"adapt_equal_total", "[SO]\nDarkTime=10\nDAdapt=10\nLightTime=4\nLAdapt=4\n",
         [](const TEOGData &r) { ExpectPhases(r, 10, 0, 4, 0, 0); }},
        {"adapt_one_below_total", "[SO]\nDarkTime=10\nDAdapt=9\nLightTime=1\nLAdapt=-1\n",
         [](const TEOGData &r) { ExpectPhases(r, 1, 9, 1, 0, 0); }},
        {"totals_not_positive", "[SO]\nDarkTime=0\nDAdapt=3\nLightTime=-4\n",
         [](const TEOGData &r) { ExpectPhases(r, 12, 3, 15, 0, 0); }},
        {"lpadapt_90", "[SO]\nLPAdapt=90\nLAdapt=2\n", [](const TEOGData &r) { ExpectPhases(r, 15, 0, 13, 2, 60); }},
        {"lpadapt_negative", "[SO]\nLPAdapt=-5\n", [](const TEOGData &r) { EXPECT_EQ(r.GetLPAdapt(), 0); }},
        {"ir_old_both", "[Controls]\nIRDOn=1\nIRLOn=1\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 3); }},
        {"ir_old_none", "[Controls]\nIRDOn=0\nIRLOn=0\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 0); }},
        {"ir_old_light", "[Controls]\nIRDOn=0\nIRLOn=1\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 2); }},
        {"ir_nine", "[Controls]\nIRState=9\nIRLOn=1\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 3); }},
        {"ir_new_wins", "[Controls]\nIRState=2\nIRDOn=1\nIRLOn=0\n",
         [](const TEOGData &r) { EXPECT_EQ(r.IRState, 2); }},
        {"ir_clamped_high", "[Controls]\nIRState=7\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 3); }},
        {"ir_clamped_low", "[Controls]\nIRState=-2\n", [](const TEOGData &r) { EXPECT_EQ(r.IRState, 0); }},
        {"stim_old_off", "[Controls]\nGanzfeld=0\n", [](const TEOGData &r) { EXPECT_EQ(r.Stim, 1); }},
        {"stim_old_on", "[Controls]\nGanzfeld=1\n", [](const TEOGData &r) { EXPECT_EQ(r.Stim, 0); }},
        {"stim_new_wins", "[Controls]\nStim=2\nGanzfeld=0\n", [](const TEOGData &r) { EXPECT_EQ(r.Stim, 2); }},
        {"spike_from_nr", "[Filters]\nNRFilter=0\n",
         [](const TEOGData &r) { EXPECT_FALSE(r.NRFilter || r.SpikeFilter); }},
        {"spike_own", "[Filters]\nNRFilter=0\nSpikeFilter=1\nAutoSmooth=5\n",
         [](const TEOGData &r) {
             EXPECT_FALSE(r.NRFilter);
             // Without a key of its own the spike filter follows NRFilter, as the case before
             // shows; with one, the two are independent.
             EXPECT_TRUE(r.SpikeFilter);
             EXPECT_EQ(r.AutoSmooth, 5);
         }},
        {"viewangle_without_per_degree", "[Controls]\nViewangle=45\n",
         [](const TEOGData &r) {
             // Without ShowVoltagePerDegree the angle in the file is ignored and the record holds
             // 1. With it the file's 45 is taken, or 30 when the key is missing.
             EXPECT_FALSE(r.ShowVoltagePerDegree);
             EXPECT_EQ(r.Viewangle, 1.0f);
         }},
        {"viewangle_per_degree", "[Controls]\nShowVoltagePerDegree=1\nViewangle=45\n",
         [](const TEOGData &r) { EXPECT_EQ(r.Viewangle, 45.0f); }},
        {"viewangle_default", "[Controls]\nShowVoltagePerDegree=1\n",
         [](const TEOGData &r) { EXPECT_EQ(r.Viewangle, 30.0f); }},
        {"non_dilated", "[Controls]\nBKLight=1\n[PPN]\n1=Dilated\n[PPV]\n1=No\n",
         [](const TEOGData &r) {
             // BKLight=1 selects the light for pupils that are not dilated, and the parameter in
             // this file agrees with it.
             EXPECT_FALSE(r.IsDilated());
             EXPECT_EQ(r.GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("No"));
         }},
        {"dilated_by_its_light", "[Controls]\nBKLight=0\n[PPN]\n1=Dilated\n[PPV]\n1=No\n[PPD]\n1=No\n",
         [](const TEOGData &r) {
             // Where light and parameter disagree, the light decides: BKLight=0 turns the
             // parameter's value into Yes. Its default from the file stays No.
             EXPECT_TRUE(r.IsDilated());
             EXPECT_EQ(r.GetPatParamValue(QStringLiteral("Dilated")), QStringLiteral("Yes"));
             EXPECT_EQ(r.GetPatParamDefault(QStringLiteral("Dilated")), QStringLiteral("No"));
             // The report's pupil entry.
             TPrintHeader header;
             r.FillPrintHeader(header, false);
             EXPECT_EQ(header.PupilSize, QStringLiteral("dil."));
         }},
        {"saccade_comma", "[Controls]\nSaccadeTime=2,5\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 2.5f); }},
        {"saccade_zero", "[Controls]\nSaccadeTime=0\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        {"fo", "[FO]\nEnabled=1\nCycles=4\nCycleTime=0\n",
         [](const TEOGData &r) {
             EXPECT_TRUE(r.FOEnabled);
             EXPECT_EQ(r.Cycles, 4);
             // A cycle time of zero takes the default of 75 s. At the default tick of 1.5 s that
             // is 50 ticks a cycle, so 200 for four cycles.
             EXPECT_EQ(r.CycleTime, 75);
             EXPECT_EQ(r.FOTickCount, 4 * 50);
         }},
        {"mapping_equal", "[Controls]\nC1Mapping=2\nC2Mapping=2\n",
         [](const TEOGData &r) {
             // Both eyes cannot share a channel. The right eye keeps the one from the file and the
             // left eye moves to the next, here from 2 to 3.
             EXPECT_EQ(r.RightChannel, 2);
             EXPECT_EQ(r.LeftChannel, 3);
             ExpectChannel(r, 1, false, "(Off)");
             ExpectChannel(r, 2, true, "Right");
             ExpectChannel(r, 3, true, "Left");
             ExpectChannel(r, 4, false, "(Off)");
             // Channel n has bit n - 1, so channels 2 and 3 give binary 0110.
             EXPECT_EQ(r.GetChannelMask(), 0b0110);
         },
         4},
        {"mapping_equal_last", "[Controls]\nC1Mapping=4\nC2Mapping=4\n",
         [](const TEOGData &r) {
             EXPECT_EQ(r.RightChannel, 4);
             // After the last channel the search goes on at the first, so the left eye gets 1.
             EXPECT_EQ(r.LeftChannel, 1);
         },
         4},
        {"mapping_outside", "[Controls]\nC1Mapping=7\nC2Mapping=0\n",
         [](const TEOGData &r) {
             // 7 and 0 are no channels of a device with four, so both eyes go back to 1 and 2.
             EXPECT_EQ(r.RightChannel, 1);
             EXPECT_EQ(r.LeftChannel, 2);
         },
         4},
        {"one_channel", "[Controls]\nC1Mapping=1\n",
         [](const TEOGData &r) {
             EXPECT_EQ(r.RightChannel, 1);
             // With a single channel the right eye has it, and 0 means that the left eye has none.
             EXPECT_EQ(r.LeftChannel, 0);
             ExpectChannel(r, 1, true, "Right");
             // The size must be asserted, since the next line reads the first entry.
             ASSERT_EQ(r.ChannelList.size(), 1);
             EXPECT_EQ(r.ChannelList[0].Channel, 1);
         },
         1},
        {"amplifier", "[Amplifier]\nRange1=0,005\nHPass1=0.1\nLPass1=20\nRLCod1=OD\nName1=x\n",
         [](const TEOGData &r) {
             // The keys ending in 1 set both channels, and a number may have a comma or a point:
             // "0,005" and "0.1" are both read. Name1 has no effect, because the names come from
             // the eyes the channels are mapped to.
             for (int n : {1, 2}) {
                 EXPECT_EQ(r.Channel(n).Range, 0.005f);
                 EXPECT_EQ(r.Channel(n).HPass, 0.1f);
                 EXPECT_EQ(r.Channel(n).LPass, 20.0f);
                 EXPECT_EQ(r.Channel(n).RLCode, QStringLiteral("OD"));
             }
             ExpectChannel(r, 1, true, "Right");
             ExpectChannel(r, 2, true, "Left");
         }},
        {"g380",
         "[Light_D]\nName=x\nCode=7\n[Light_N]\nName=y\nCode=8\n[IG380]\nCode=5\nHalo=3\n[Controls]\nBKLight=1\n",
         [](const TEOGData &r) {
             // With the G380 the names and codes of the two light sections are ignored. Both
             // lights take code and halo from IG380.
             EXPECT_EQ(r.LightName[kLightD], QStringLiteral("Dilated"));
             EXPECT_EQ(r.LightName[kLightN], QStringLiteral("Non dilated"));
             EXPECT_EQ(r.LightCode, (std::array<uint8_t, 2>{5, 5}));
             EXPECT_EQ(r.Halo, (std::array<uint8_t, 2>{3, 3}));
             // The code fills the low four bits and the halo is added above them: 5 + 48 = 53.
             EXPECT_EQ(r.GetLightCode(), 5 + 16 * 3);
         },
         2, true},
        {"lights", "[Light_D]\nName=dim\nCode=4\n[Light_N]\nName=bright\nCode=6\n[IG380]\nCode=5\nHalo=3\n",
         [](const TEOGData &r) {
             // The reverse of the case before: without the G380 the lights keep their own names
             // and codes, the IG380 section is not used and the halo stays 0.
             EXPECT_EQ(r.LightName[kLightD], QStringLiteral("dim"));
             EXPECT_EQ(r.LightName[kLightN], QStringLiteral("bright"));
             EXPECT_EQ(r.LightCode, (std::array<uint8_t, 2>{4, 6}));
             EXPECT_EQ(r.Halo, (std::array<uint8_t, 2>{0, 0}));
         }},
    };
    for (const TReadCase &c : cases)
        Check(c);
}

// Values that a run cannot use or that would divide by zero take the file's defaults.
TEST_F(EOGProgramRead, UnusableValuesTakeTheDefaults)
{
    // A phase falls back as a pair: with DarkTime=200 the DAdapt of 20 is lost as well, and the
    // record gets 15 and 0. A total of 90 with 30 of adaptation is still accepted and gives 60 and
    // 30.
    const TReadCase cases[] = {
        {"saccade_no_millisecond", "[Controls]\nSaccadeTime=0.0004\n",
         [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        {"saccade_short", "[Controls]\nSaccadeTime=0,3\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        {"saccade_negative", "[Controls]\nSaccadeTime=-2\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        {"saccade_long", "[Controls]\nSaccadeTime=1e9\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        {"saccade_text", "[Controls]\nSaccadeTime=fast\n", [](const TEOGData &r) { EXPECT_EQ(r.SaccadeTime, 1.5f); }},
        // (60 - 59) s hold no 1.5 s tick.
        {"pause_no_block", "[SO]\nSOPause=59\n",
         [](const TEOGData &r) {
             EXPECT_EQ(r.SOPause, 20);
             // The default pause of 20 s leaves 40 s a minute. A block of five 1.5 s ticks takes
             // 7.5 s, so five whole blocks fit.
             EXPECT_EQ(r.BlocksPerMinute, 5);
         }},
        {"pause_long", "[SO]\nSOPause=75\n", [](const TEOGData &r) { EXPECT_EQ(r.SOPause, 20); }},
        {"pause_short_kept", "[SO]\nSOPause=4\n", [](const TEOGData &r) { EXPECT_EQ(r.SOPause, 10); }},
        // 10 s ticks fill 5 ticks a minute only with a pause of 10 s at most.
        {"tick_no_block", "[Controls]\nSaccadeTime=10\n[SO]\nSOPause=30\n",
         [](const TEOGData &r) {
             // Five ticks of 10 s need 50 s, but the pause leaves 30 s. Neither value is kept:
             // pause and tick both take their defaults.
             EXPECT_EQ(r.SOPause, 20);
             EXPECT_EQ(r.SaccadeTime, 1.5f);
         }},
        {"tick_one_block", "[Controls]\nSaccadeTime=10\n[SO]\nSOPause=10\n",
         [](const TEOGData &r) {
             EXPECT_EQ(r.SaccadeTime, 10.0f);
             // Here the minute holds exactly one block, 60 - 10 = 50 s, which is the limit still
             // accepted.
             EXPECT_EQ(r.BlocksPerMinute, 1);
         }},
        {"cycle_shorter_than_tick", "[Controls]\nSaccadeTime=10\n[SO]\nSOPause=10\n[FO]\nEnabled=1\nCycleTime=5\n",
         [](const TEOGData &r) {
             // A cycle of 5 s would hold no whole 10 s tick and so no data. The default of 75 s
             // holds seven, with the rest dropped.
             EXPECT_EQ(r.CycleTime, 75);
             EXPECT_EQ(r.FOTicksPerCycle, 7);
         }},
        {"cycle_time_negative", "[FO]\nCycleTime=-5\n", [](const TEOGData &r) { EXPECT_EQ(r.CycleTime, 75); }},
        {"cycles_many", "[FO]\nCycles=100000\n", [](const TEOGData &r) { EXPECT_EQ(r.Cycles, 12); }},
        {"cycles_negative", "[FO]\nCycles=-1\n", [](const TEOGData &r) { EXPECT_EQ(r.Cycles, 12); }},
        {"dark_too_long", "[SO]\nDarkTime=200\nDAdapt=20\n",
         [](const TEOGData &r) { ExpectPhases(r, 15, 0, 15, 0, 0); }},
        {"adapt_too_long", "[SO]\nLightTime=100\nLAdapt=70\n",
         [](const TEOGData &r) { ExpectPhases(r, 15, 0, 15, 0, 0); }},
        {"long_phase_kept", "[SO]\nDarkTime=90\nDAdapt=30\n",
         [](const TEOGData &r) { ExpectPhases(r, 60, 30, 15, 0, 0); }},
        {"smoothing_endless", "[Filters]\nAutoSmooth=100000\n", [](const TEOGData &r) { EXPECT_EQ(r.AutoSmooth, 3); }},
        {"byte_values", "[Controls]\nStim=300\n[Light_D]\nCode=-1\n[Light_N]\nCode=256\n",
         [](const TEOGData &r) {
             // Numbers outside a byte are replaced, not cut to their low eight bits: 300 would
             // otherwise become 44, -1 would become 255 and 256 would become 0. The two lights
             // have different defaults, 1 and 2.
             EXPECT_EQ(r.Stim, 0);
             EXPECT_EQ(r.LightCode, (std::array<uint8_t, 2>{1, 2}));
         }},
        {"amplifier_unusable", "[Amplifier]\nRange1=0\nHPass1=-1\nLPass1=nan\n",
         [](const TEOGData &r) {
             // Zero, a negative number and "nan" are each refused. Channel 2 is looked at because
             // the keys of channel 1 serve both.
             EXPECT_EQ(r.Channel(2).Range, 0.002f);
             EXPECT_EQ(r.Channel(2).HPass, 0.05f);
             EXPECT_EQ(r.Channel(2).LPass, 30.0f);
         }},
    };
    for (const TReadCase &c : cases)
        Check(c);
}

TEST_F(EOGProgramRead, AMissingFileGivesTheDefaultsAndANewFile)
{
    TEOGData r;
    // What the defaults must replace.
    r.FOEnabled = true;
    r.DAdapt = 5;
    r.Short = QStringLiteral("old");
    r.RightChannel = r.LeftChannel = 2;
    // A missing file is no error: the call sets the defaults and then writes a file with the light
    // keys.
    r.LoadProgram(QStringLiteral("user_9"));

    EXPECT_EQ(r.ProtocolFile, QStringLiteral("user_9.epf"));
    EXPECT_EQ(r.SaccadeTime, 1.5f);
    EXPECT_TRUE(r.IsDilated());
    EXPECT_TRUE(r.SOEnabled);
    ExpectPhases(r, 15, 0, 15, 0, 0);
    // The defaults checked here are the ones that the tables of the other tests expect for keys
    // that are missing or cannot be used.
    EXPECT_EQ(r.SOPause, 20);
    EXPECT_FALSE(r.FOEnabled);
    EXPECT_EQ(r.Cycles, 12);
    EXPECT_EQ(r.CycleTime, 75);
    EXPECT_FALSE(r.ShowVoltagePerDegree);
    EXPECT_EQ(r.Viewangle, 1.0f);
    EXPECT_TRUE(r.Short.isEmpty());
    EXPECT_TRUE(r.NRFilter && r.SpikeFilter);
    EXPECT_EQ(r.AutoSmooth, 3);
    EXPECT_EQ(r.Stim, 0);
    EXPECT_FALSE(r.FixOnBreak);
    EXPECT_EQ(r.IRState, 1); // from the old key's default: on in the dark phase
    EXPECT_EQ(r.ARMin, 0);
    EXPECT_EQ(r.ARMax, 90);
    EXPECT_EQ(r.RightChannel, 1);
    EXPECT_EQ(r.LeftChannel, 2);
    EXPECT_EQ(r.LightName[kLightD], QStringLiteral("100 cd/m2"));
    EXPECT_EQ(r.LightName[kLightN], QStringLiteral("500 cd/m2"));
    EXPECT_EQ(r.LightCode, (std::array<uint8_t, 2>{1, 2}));
    for (int n : {1, 2}) {
        EXPECT_EQ(r.Channel(n).Range, 0.002f);
        EXPECT_EQ(r.Channel(n).HPass, 0.05f);
        EXPECT_EQ(r.Channel(n).LPass, 30.0f);
        EXPECT_TRUE(r.Channel(n).RLCode.isEmpty());
    }
    ExpectChannel(r, 1, true, "Right");
    ExpectChannel(r, 2, true, "Left");
    // These three parameters are the record's own. They stay because there is no file with a list
    // to replace them.
    EXPECT_EQ(r.ParamNames, (QStringList{"Electrodes", "Pupilsize", "Dilated"}));
    // A program of dilated pupils says so in its parameter.
    EXPECT_EQ(r.ParamValues, (QStringList{"", "", "Yes"}));
    EXPECT_EQ(r.ParamModes, (QList<uint8_t>{3, 3, 3}));
    // 15 + 15 minutes of 5 blocks; the recorded data discarded.
    EXPECT_EQ(r.BlockCount, 150);
    // 12 cycles of 75 / 1.5 = 50 ticks. The count is worked out although FO is switched off.
    EXPECT_EQ(r.FOTickCount, 600);
    EXPECT_FALSE(r.Stored);

    // Only the light sections are written. The other defaults do not go into the file, so their
    // keys are still missing at the next load.
    EXPECT_EQ(ProgramText(QStringLiteral("user_9.epf")),
              QStringLiteral("[Light_D]\nName=100 cd/m2\nCode=1\n\n[Light_N]\nName=500 cd/m2\nCode=2\n"));

    // With the Ganzfeld the file gets the G380 keys instead.
    TEOGData g;
    // As in Check, the flag has to be set before the load.
    g.G380Present = true;
    g.LoadProgram(QStringLiteral("user_10"));
    EXPECT_EQ(ProgramText(QStringLiteral("user_10.epf")), QStringLiteral("[IG380]\nCode=2\nHalo=0\n"));
    // The one code of the IG380 section stands for both lights, so the first does not keep its
    // usual default of 1.
    EXPECT_EQ(g.LightCode, (std::array<uint8_t, 2>{2, 2}));
}

TEST_F(EOGProgramRead, ParametersOfTheFileReplaceTheRecordsOwn)
{
    WriteProgram(QStringLiteral("p.epf"),
                 "[PPN]\n1=Electrodes\n2=Drops\n[PPM]\n1=2\n2=9\n[PPV]\n1=DTL\n[PPD]\n2=none\n");
    TEOGData r;
    r.LoadProgram(QStringLiteral("p"));
    // The file's list replaces the record's three parameters as a whole; Pupilsize and Dilated are
    // gone.
    EXPECT_EQ(r.ParamNames, (QStringList{"Electrodes", "Drops"}));
    // The second parameter has no value in the file and takes its default from PPD.
    EXPECT_EQ(r.ParamValues, (QStringList{"DTL", "none"}));
    // Mode 2 is kept, while 9 is no valid mode and becomes 3.
    EXPECT_EQ(r.ParamModes, (QList<uint8_t>{2, 3}));
}

TEST_F(EOGProgramRead, AReadOnlyFileOrFolderIsReadWithoutWrites)
{
    WriteProgram(QStringLiteral("ro.epf"), "[SO]\nDarkTime=20\n");
    // Write permission is taken away only after the file has been written. The light keys are
    // missing in it, so a load that added them would show in the text.
    SetFileMode(ProgramPath(QStringLiteral("ro.epf")), 0444);
    TEOGData r;
    r.LoadProgram(QStringLiteral("ro"));
    EXPECT_EQ(r.DarkTime, 20);
    // The light keys are not added and the file stays as it was, yet its values have been read.
    EXPECT_EQ(ProgramText(QStringLiteral("ro.epf")), QStringLiteral("[SO]\nDarkTime=20\n"));
    r.DarkTime = 5;
    // Saving over a read-only file raises nothing and changes nothing; an exception here would
    // fail the test.
    r.SaveProgram(QStringLiteral("ro"));
    EXPECT_EQ(ProgramText(QStringLiteral("ro.epf")), QStringLiteral("[SO]\nDarkTime=20\n"));
}

TEST_F(EOGProgramRead, WithoutAProfilesFolderLoadingGivesTheDefaultsAndSavingRaises)
{
    // A plain file with the folder's name keeps the folder from being made and any program file
    // from being opened in it.
    WriteBytes(Profiles(), "a file in the folder's place");
    TEOGData r;
    // A value other than the default, so that the 15 below can only come from the load.
    r.DarkTime = 40;
    ASSERT_NO_THROW(r.LoadProgram(QStringLiteral("user_1")));
    EXPECT_EQ(r.DarkTime, 15);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: it has to name
    // the file that could not be saved.
    try {
        r.SaveProgram(QStringLiteral("user_1"));
        ADD_FAILURE() << "saved into a file";
    } catch (const EIniFileException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("user_1.epf"))) << e.Message().toStdString();
    }
    // The failed save must not have touched the file that stands in the way.
    EXPECT_EQ(ReadBytes(Profiles()), QByteArray("a file in the folder's place"));
}

TEST_F(EOGProgramRead, ANameWithAFolderIsRefused)
{
    TEOGData r;
    // The names hold a way up, a subfolder, an absolute path or a colon, or are no file names at
    // all.
    for (const char *name : {"../escape", "sub/user_1", "/etc/user", "", "..", "a:b"}) {
        SCOPED_TRACE(name);
        // The path function reports a refused name by an empty result; loading and saving raise an
        // exception instead.
        EXPECT_TRUE(TEOGData::GetProfileFileName(QLatin1String(name)).isEmpty());
        EXPECT_THROW(r.LoadProgram(QLatin1String(name)), Exception);
        EXPECT_THROW(r.SaveProgram(QLatin1String(name)), Exception);
    }
    // From the profiles folder "../escape" leads to the folder above, so this is where a file
    // would have appeared.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("escape.epf"))));
}

TEST_F(EOGProgramRead, ProfilePathsIgnoreTheCaseOfExistingFiles)
{
    // Asking for the folder also creates it, as the check below shows, and the path ends with a
    // slash so that a file name can be appended.
    const QString dir = TEOGData::GetProfileDir();
    EXPECT_EQ(dir, Profiles() + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(Profiles()).isDir());

    // The ending is added only where it is missing. In "Std_DI.EPF" it counts in capitals too, and
    // as no such file exists yet, the name keeps the case it was asked for.
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("user_3")), dir + QStringLiteral("user_3.epf"));
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("std_di.epf")), dir + QStringLiteral("std_di.epf"));
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("Std_DI.EPF")), dir + QStringLiteral("Std_DI.EPF"));
    // Only the end of the name counts, so an ".epf" in the middle does not keep the ending from
    // being added.
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("a.epf.bak")), dir + QStringLiteral("a.epf.bak.epf"));

    WriteProgram(QStringLiteral("user_3.epf"), "[SO]\nDarkTime=30\n");
    // Once the file exists, the spelling on disk is returned, whatever the case of the name or of
    // its ending.
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("User_3")), dir + QStringLiteral("user_3.epf"));
    EXPECT_EQ(TEOGData::GetProfileFileName(QStringLiteral("USER_3.Epf")), dir + QStringLiteral("user_3.epf"));
    TEOGData r;
    r.LoadProgram(QStringLiteral("User_3"));
    EXPECT_EQ(r.DarkTime, 30);
    // The record takes over the spelling on disk, not the one it was asked for.
    EXPECT_EQ(r.ProtocolFile, QStringLiteral("user_3.epf"));
    r.SaveProgram(QStringLiteral("USER_3"));
    // A file system that tells capitals apart could hold USER_3.epf beside the first file. The
    // single entry shows that the save went into the existing one.
    EXPECT_EQ(QDir(Profiles()).entryList({QStringLiteral("*.epf"), QStringLiteral("*.EPF")}, QDir::Files),
              QStringList{QStringLiteral("user_3.epf")});

    // The folder is made again, with its parents, for another program folder.
    const TEnvGuard moved("OSTREL_PROGRAM_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("a/b"))));
    EXPECT_EQ(TEOGData::GetProfileDir(), m_dir.filePath(QStringLiteral("a/b/profiles/")));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("a/b/profiles"))).isDir());
}

} // namespace
