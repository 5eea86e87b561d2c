// Writing program files: the text of a saved program, old files saved again, round trips,
// the standard programs and the program summary.

#include "eog_program_fixture.h"

#include "platform/delphi/format_settings.h"

using namespace eogtest;

namespace {

// Saves TEOGData records as .epf program files and checks them from both sides: as exact text or
// single keys, and as a second record filled by LoadProgram. SetEverySetting supplies the record
// for both the exact text and the round trip, so its values and the expected text have to change
// together. The record keeps recorded minutes and adaptation apart while the file holds their sum,
// so saving adds and loading subtracts. With G380Present set, one section for the selected light
// takes the place of the two light sections. The summary test at the end needs no files.
class EOGProgramWrite : public EOGProgramFolder
{
};

// Every setting away from its default, as a program file carries it.
void SetEverySetting(TEOGData &R)
{
    // 2.25 is exact in binary and short enough for the digits the file keeps, so the round trip
    // loses nothing.
    R.SaccadeTime = 2.25f;
    // Selects light N, which the file shows as BKLight=1. It matches the parameter Dilated=No set
    // at the end of this helper.
    R.SetDilated(false);
    R.SOEnabled = true;
    // Recorded time and adaptation are given separately: 12 + 8 becomes DarkTime=20 in the file,
    // and 11 + 4 becomes LightTime=15. Each sum differs from its own parts, so a missing addition
    // shows up.
    R.DarkTime = 12;
    R.DAdapt = 8;
    R.LightTime = 11;
    R.SetLAdapt(4);
    R.SetLPAdapt(6);
    R.SOPause = 15;
    R.FOEnabled = true;
    R.Cycles = 6;
    R.CycleTime = 40;
    R.ShowVoltagePerDegree = true;
    R.Viewangle = 25;
    // The umlaut lies outside ASCII, so the encoding of the file is tested along with the key.
    R.Short = QStringLiteral("Dark \u00e4");
    R.NRFilter = true;
    R.SpikeFilter = false;
    R.AutoSmooth = 2;
    R.Stim = 3;
    R.FixOnBreak = true;
    R.IRState = 2;
    R.ARMin = 10;
    R.ARMax = 80;
    // C1Mapping takes the right channel and C2Mapping the left one. The crossed values 2 and 1
    // reveal a swap.
    R.RightChannel = 2;
    R.LeftChannel = 1;
    R.LightName = {QStringLiteral("dim"), QStringLiteral("bright")};
    R.LightCode = {4, 6};
    TAmplChannel &c = R.Channel(1);
    c.Active = true;
    c.Range = 0.005f;
    c.HPass = 0.1f;
    c.LPass = 20;
    c.RLCode = QStringLiteral("OD");
    // Runs after both channel numbers are set. The saved text expects Name1=Left, in line with
    // LeftChannel = 1, although this helper sets no channel name itself.
    R.ApplyChannelMapping(-1, 0, 0);
    // A fresh record already has parameters. Clearing them first makes the two entries below
    // numbers 1 and 2 in the file, in the order of the calls.
    R.ClearPatParams();
    // The last argument is the mode, which goes to [PPM]. No default is passed, and [PPD] is
    // expected to repeat the value found in [PPV].
    R.SetPatParam(QStringLiteral("Electrodes"), QStringLiteral("DTL"), 3);
    R.SetPatParam(QStringLiteral("Dilated"), QStringLiteral("No"), 1);
}

TEST_F(EOGProgramWrite, ASavedProgramHasItsSectionsAndKeysInOrder)
{
    TEOGData r;
    SetEverySetting(r);
    // The name goes in without an extension; saving adds .epf and leaves the resulting file name
    // in ProtocolFile.
    r.SaveProgram(QStringLiteral("User_3"));
    EXPECT_EQ(r.ProtocolFile, QStringLiteral("User_3.epf"));

    // 0x20180310 is 538444560; the totals are the recorded minutes plus the adaptation.
    EXPECT_EQ(ProgramText(QStringLiteral("User_3.epf")), QStringLiteral("[Light_D]\n"
                                                                        "Name=dim\n"
                                                                        "Code=4\n"
                                                                        "\n"
                                                                        "[Light_N]\n"
                                                                        "Name=bright\n"
                                                                        "Code=6\n"
                                                                        "\n"
                                                                        "[Controls]\n"
                                                                        "ID=538444560\n"
                                                                        "SaccadeTime=2.25\n"
                                                                        "ShowVoltagePerDegree=1\n"
                                                                        "Viewangle=25\n"
                                                                        "BKLight=1\n"
                                                                        "Stim=3\n"
                                                                        "FixOnBreak=1\n"
                                                                        "Short=Dark \u00e4\n"
                                                                        "IRState=2\n"
                                                                        "ARMin=10\n"
                                                                        "ARMax=80\n"
                                                                        "C1Mapping=2\n"
                                                                        "C2Mapping=1\n"
                                                                        "\n"
                                                                        "[SO]\n"
                                                                        "Enabled=1\n"
                                                                        "LPAdapt=6\n"
                                                                        "DarkTime=20\n"
                                                                        "LightTime=15\n"
                                                                        "DAdapt=8\n"
                                                                        "LAdapt=4\n"
                                                                        "SOPause=15\n"
                                                                        "\n"
                                                                        "[FO]\n"
                                                                        "Enabled=1\n"
                                                                        "Cycles=6\n"
                                                                        "CycleTime=40\n"
                                                                        "\n"
                                                                        "[Filters]\n"
                                                                        "NRFilter=1\n"
                                                                        "SpikeFilter=0\n"
                                                                        "AutoSmooth=2\n"
                                                                        "\n"
                                                                        "[Amplifier]\n"
                                                                        "Enbl1=1\n"
                                                                        "Name1=Left\n"
                                                                        "Range1=0.005\n"
                                                                        "HPass1=0.1\n"
                                                                        "LPass1=20\n"
                                                                        "RLCod1=OD\n"
                                                                        "\n"
                                                                        "[PPN]\n"
                                                                        "1=Electrodes\n"
                                                                        "2=Dilated\n"
                                                                        "\n"
                                                                        "[PPM]\n"
                                                                        "1=3\n"
                                                                        "2=1\n"
                                                                        "\n"
                                                                        "[PPV]\n"
                                                                        "1=DTL\n"
                                                                        "2=No\n"
                                                                        "\n"
                                                                        "[PPD]\n"
                                                                        "1=DTL\n"
                                                                        "2=No\n"));
}

TEST_F(EOGProgramWrite, TheSaccadeTimeIsWrittenWithAPointInAnyLocale)
{
    // The comma stays in force for the load as well, so both directions are covered: writing must
    // not give 1,12346, and reading must accept the point.
    const TDecimalSeparatorGuard comma(QLatin1Char(','));
    TEOGData r;
    r.SaccadeTime = 1.123456789f;
    r.SaveProgram(QStringLiteral("p"));
    // Six significant digits reach the file, so 1.123456789 becomes 1.12346. The line breaks on
    // both sides pin the whole line; further digits would fail.
    EXPECT_TRUE(ProgramText(QStringLiteral("p.epf")).contains(QStringLiteral("\nSaccadeTime=1.12346\n")));
    TEOGData back;
    back.LoadProgram(QStringLiteral("p"));
    // Compared with the rounded value on purpose: 1.12346 lies about 27 float steps from
    // 1.123456789, while EXPECT_FLOAT_EQ tolerates four.
    EXPECT_FLOAT_EQ(back.SaccadeTime, 1.12346f);
}

TEST_F(EOGProgramWrite, WithTheGanzfeldOnlyTheSelectedLightIsWritten)
{
    // IG380 stands first here and holds the stray key Old. After the save it is expected behind
    // Light_D and without Old, so the section has to be erased and written anew, not updated key
    // by key.
    WriteProgram(QStringLiteral("g.epf"), "[IG380]\nCode=9\nHalo=9\nOld=1\n[Light_D]\nName=x\nCode=7\n");
    TEOGData r;
    r.G380Present = true;
    // False selects index 1, so code 5 and halo 2 are the ones written. Code 3 of index 0 must not
    // reach Light_D, which keeps its 7.
    r.SetDilated(false);
    r.LightCode = {3, 5};
    r.Halo = {1, 2};
    r.SaveProgram(QStringLiteral("g"));
    const QString text = ProgramText(QStringLiteral("g.epf"));
    // The light sections stay as they were; IG380 holds light N's code and halo alone.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Light_D]\nName=x\nCode=7\n\n[IG380]\nCode=5\nHalo=2\n\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Light_N")));
}

TEST_F(EOGProgramWrite, AnOldFileSavedAgainCarriesTheNewKeysOnly)
{
    // In the old layout, light names and codes have sections of their own, and Ganzfeld, IRDOn and
    // IRLOn stand in place of Stim and IRState. Here Ganzfeld=0 has to load as Stim 1, and IRDOn=0
    // with IRLOn=1 as IRState 2. Kept and Unknown are foreign keys, one in a section that survives
    // a save and one in a section that does not.
    WriteProgram(QStringLiteral("old.epf"), "[LightNames]\nD=dim\nN=bright\n"
                                            "[LightCodes]\nD=3\nN=4\n"
                                            "[Controls]\nGanzfeld=0\nIRDOn=0\nIRLOn=1\nKept=yes\n"
                                            "[SO]\nDarkTime=20\nDAdapt=5\nUnknown=1\n");
    TEOGData r;
    r.LoadProgram(QStringLiteral("old"));
    EXPECT_EQ(r.Stim, 1);
    EXPECT_EQ(r.IRState, 2);
    // Loading takes the adaptation out of the total: 20 - 5 leaves 15. Without that, the save
    // below would add the 5 again and write 25, and the time would grow with each load and save.
    EXPECT_EQ(r.DarkTime, 15);
    r.SaveProgram(QStringLiteral("old"));

    // The file is inspected key by key because LoadProgram also understands the old keys and would
    // not show whether they are still there.
    TExtInifile ini(ProgramPath(QStringLiteral("old.epf")));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_FALSE(sections.contains(QStringLiteral("LightNames")));
    EXPECT_FALSE(sections.contains(QStringLiteral("LightCodes")));
    for (const char *key : {"Ganzfeld", "IRDOn", "IRLOn"})
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("Controls"), QLatin1String(key))) << key;
    // The fallback -1 differs from the expected value, so a missing key fails here too.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Controls"), QStringLiteral("Stim"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Controls"), QStringLiteral("IRState"), -1), 2);
    // Keys of other programs stay in the section that is not erased.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Controls"), QStringLiteral("Kept"), QString()), QStringLiteral("yes"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("SO"), QStringLiteral("Unknown")));
    // 15 + 5 gives the 20 of the old file again.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SO"), QStringLiteral("DarkTime"), -1), 20);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SO"), QStringLiteral("DAdapt"), -1), 5);
}

TEST_F(EOGProgramWrite, EverySettingSurvivesARoundTrip)
{
    for (int channels : {2, 4}) {
        SCOPED_TRACE(channels);
        // Declared ahead of both records, so that they are created, saved and loaded under the
        // same channel count.
        const TScopedChannelCount count(channels);
        TEOGData r;
        SetEverySetting(r);
        // Both passes use the same name, so the save with four channels goes over the file left by
        // the one with two.
        r.SaveProgram(QStringLiteral("round"));
        TEOGData back;
        back.LoadProgram(QStringLiteral("round"));
        // The settings of r were assigned field by field, so its sizes are brought up to date
        // before it is compared with a record that came from LoadProgram.
        r.RecalcSizes();
        ExpectSameRecord(r, back);
        EXPECT_EQ(back.Short, r.Short);
        EXPECT_EQ(back.IRState, r.IRState);
        EXPECT_EQ(back.ARMin, r.ARMin);
        EXPECT_EQ(back.ARMax, r.ARMax);
        EXPECT_EQ(back.LightName, r.LightName);
        EXPECT_EQ(back.LightCode, r.LightCode);
        EXPECT_EQ(back.ParamNames, r.ParamNames);
        EXPECT_EQ(back.ParamModes, r.ParamModes);
        EXPECT_EQ(back.ParamValues, r.ParamValues);
        EXPECT_EQ(back.ParamDefaults, r.ParamDefaults);
        for (int n = 1; n <= channels; ++n) {
            EXPECT_EQ(back.Channel(n).Active, r.Channel(n).Active) << n;
            EXPECT_EQ(back.Channel(n).Name, r.Channel(n).Name) << n;
            // Exact equality works for this float because 0.005 is written in full and reads back
            // as the same value.
            EXPECT_EQ(back.Channel(n).Range, r.Channel(n).Range) << n;
        }
        EXPECT_EQ(back.ProtocolFile, QStringLiteral("round.epf"));
    }
}

TEST_F(EOGProgramWrite, TheStandardProgramsKeepTheirLights)
{
    struct
    {
        bool G380;
        bool Dilated;
        const char *Name;
        // Index 0 is light D and index 1 light N. The codes depend on the light source, not on the
        // pupils: 1 and 2 without the ganzfeld, 2 for both with it.
        std::array<uint8_t, 2> Codes;
        std::array<const char *, 2> LightNames;
    } const cases[] = {
        {false, true, "std_di", {1, 2}, {"100 cd/m2", "500 cd/m2"}},
        {false, false, "std_nd", {1, 2}, {"100 cd/m2", "500 cd/m2"}},
        {true, true, "std_di", {2, 2}, {"Dilated", "Non dilated"}},
        {true, false, "std_nd", {2, 2}, {"Dilated", "Non dilated"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.G380 ? " G380" : ""));
        // Each name occurs twice in the table. A save with the ganzfeld leaves existing light
        // sections alone, so without this step the later cases would still find those of the
        // earlier ones.
        QFile::remove(ProgramPath(QLatin1String(c.Name) + QStringLiteral(".epf")));
        TEOGData r;
        // Has to come before SetDefaultProgram, whose light codes and names differ with this flag.
        r.G380Present = c.G380;
        // A record that ran another program before.
        r.FOEnabled = true;
        r.DAdapt = 5;
        r.Stim = 2;
        r.SetLPAdapt(9);
        // The view angle is the only one of these five values that the standard program leaves as
        // it is; the checks below expect the others to be reset.
        r.Viewangle = 40;
        r.SetDefaultProgram(c.Dilated);
        EXPECT_EQ(r.IsDilated(), c.Dilated);
        EXPECT_EQ(r.GetPatParamValue(QStringLiteral("Dilated")),
                  c.Dilated ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_EQ(r.Viewangle, 40.0f);
        r.SaveProgram(QLatin1String(c.Name));

        TEOGData back;
        // The flag is set before loading, so that the file is read for the same light source it
        // was saved for.
        back.G380Present = c.G380;
        back.LoadProgram(QLatin1String(c.Name));
        EXPECT_TRUE(back.IsStandardProgram());
        EXPECT_EQ(back.IsDilated(), c.Dilated);
        EXPECT_EQ(back.LightCode, c.Codes);
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ(back.Halo, (std::array<uint8_t, 2>{0, 0}));
        EXPECT_EQ(back.LightName[kLightD], QLatin1String(c.LightNames[0]));
        EXPECT_EQ(back.LightName[kLightN], QLatin1String(c.LightNames[1]));
        // In the ganzfeld cases the file has no light sections, so these names cannot have been
        // read from it.
        EXPECT_EQ(back.LightName, r.LightName);
        EXPECT_EQ(back.LightCode, r.LightCode);
        // The light of the pupils is switched on in the light phase.
        EXPECT_GT(back.GetLightCode(), 0);
        // Zero adaptation shows that the 5 set above is gone, and the absence of a Pread. part
        // shows the same for the 9.
        EXPECT_EQ(back.GetProgramSummary(), QStringLiteral("SO: Adapt./Dark/Adapt./Light: 0/15/0/15min."));
        EXPECT_FALSE(back.FOEnabled);
        EXPECT_EQ(back.Stim, 0);
        EXPECT_EQ(back.Viewangle, 40.0f);
        EXPECT_EQ(back.GetPatParamValue(QStringLiteral("Dilated")),
                  c.Dilated ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
}

TEST(EOGProgramSummary, NamesTheRunsAndTheirTimes)
{
    struct
    {
        bool SO, FO;
        int LPAdapt;
        const char *Expected;
    } const cases[] = {
        {true, false, 0, "SO: Adapt./Dark/Adapt./Light: 5/15/5/15min."},
        {true, true, 0, "FO: 12 Cycl. a 75 sec, SO: Adapt./Dark/Adapt./Light: 5/15/5/15min."},
        {true, false, 10, "SO:  Pread.= 10 Adapt./Dark/Adapt./Light: 5/15/5/15min."},
        {true, true, 3, "FO: 12 Cycl. a 75 sec, SO:  Pread.= 3 Adapt./Dark/Adapt./Light: 5/15/5/15min."},
        {false, true, 10, "FO: 12 Cycl. a 75 sec"},
        {false, false, 10, "no examin. program enabled."},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh record, whose own values supply the 5/15/5/15 minutes and
        // the 12 cycles of 75 seconds. Changing those defaults changes the expected texts.
        TEOGData r;
        r.SOEnabled = c.SO;
        r.FOEnabled = c.FO;
        // Zero leaves the Pread. part out. With the SO run off, 10 does not appear either, because
        // that part belongs to the SO text.
        r.SetLPAdapt(c.LPAdapt);
        EXPECT_EQ(r.GetProgramSummary(), QLatin1String(c.Expected));
    }
    TEOGData r;
    r.SetDefaultProgram(true);
    EXPECT_EQ(r.GetProgramSummary(), QStringLiteral("SO: Adapt./Dark/Adapt./Light: 0/15/0/15min."));
    // Switched on after SetDefaultProgram, which would switch it off again. The FO text comes
    // first even though the SO run was enabled earlier.
    r.FOEnabled = true;
    EXPECT_EQ(r.GetProgramSummary(),
              QStringLiteral("FO: 12 Cycl. a 75 sec, SO: Adapt./Dark/Adapt./Light: 0/15/0/15min."));
}

} // namespace
