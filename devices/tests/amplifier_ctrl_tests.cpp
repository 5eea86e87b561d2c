/*
 * Drives the two amplifier controllers through settings, programming and impedance checks, and
 * compares the bytes they hand to a write callback. SetUp fills the shared GeneralData; a test
 * changes what it needs there before it creates a controller and calls LoadSettings. Attach then
 * installs the callback, and a programming call adds one entry per module to m_written. Two
 * channels share a module as side 1 and side 2, so 3 channels take 2 modules. Table and correction
 * files lie in the fixture's folder, and log texts are compared word for word.
 */
#include "devices/amplifier/ampl_ctrl.h"

#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/tests/amplifier_words.h"

#include <QFileInfo>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using TBytes = TAmplBytes;

// One call of the write callback. Module counts from 1, and BitCount is 64 for the 8 bytes kept
// here.
struct TWritten
{
    int Module;
    int ModuleCount;
    int BitCount;
    TBytes Bytes;
};

// GoogleTest makes a new fixture object for each test, so m_written starts empty; a test that
// loops over cases has to clear it itself.
class AmplCtrlTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        TGeneralData &g = GeneralData();
        // Makes the controllers look for their ini files, and write them, in the test's own
        // folder.
        g.BasePath = Dir();
        // Model 1 derives its gains from this: 5 divided by the range, so 1 mV needs a gain of
        // 5000. The section names in the correction files contain that gain.
        g.AduRange = 5;
        g.ChannelCount = 2;
        g.AmplType = 0;
        SetLogMask(kLogADU | kLogCDT);
    }

    void Attach(TAmplCtrl &Ctrl)
    {
        // The callback keeps a pointer to the fixture, which outlives the controllers because they
        // are locals of the test body.
        Ctrl.SetWriteCallback([this](int Module, int Count, int Bits, const uint8_t *Data) {
            TWritten w{Module, Count, Bits, {}};
            // Copied during the call, since the pointer need not stay good afterwards. The length
            // is fixed at 8 bytes, whatever bit count is passed.
            std::copy(Data, Data + 8, w.Bytes.begin());
            m_written.push_back(w);
        });
    }

    static TAmplChannels Table() { return AmplTestTable(); }

    std::vector<TWritten> m_written;
};

TEST_F(AmplCtrlTest, Model1WritesTheWordOfEachModule)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    ctrl.ProgramChannels(Table());
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_written[0].Module, 1);
    EXPECT_EQ(m_written[0].ModuleCount, 1);
    EXPECT_EQ(m_written[0].BitCount, 64);
    EXPECT_EQ(m_written[0].Bytes, kModel1Word);
}

TEST_F(AmplCtrlTest, ProgramAmplifierWritesTheOwnTable)
{
    TAmplCtrl1 ctrl;
    // LoadSettings brings the count down to the configured 2, so code that runs before it sees all
    // 8 channels.
    EXPECT_EQ(ctrl.ChannelCount(), 8); // before the configuration is read
    ctrl.LoadSettings();
    Attach(ctrl);
    *ctrl.GetChannels() = Table();
    ctrl.ProgramAmplifier();
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_written[0].Bytes, kModel1Word);
}

TEST_F(AmplCtrlTest, TableAndCorrectionFilesAreFoundWhateverTheirCase)
{
    WriteBytes(Dir() + QStringLiteral("/AMPLCTRL.INI"), "[Ranges]\nR1=0.001\n");
    // The 1 in the file name is the module. In the section name, 2 is the side and 5000 the gain
    // of the only range, 5 / 0.001, so PostAmpl 7 lands in entry 1 of channel 2.
    WriteBytes(Dir() + QStringLiteral("/AmplCorr1.ini"), "[AMPL_2_5000]\nPostAmpl=7\n");
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    EXPECT_EQ(ctrl.SettingsFileName(), Dir() + QStringLiteral("/AMPLCTRL.INI"));
    EXPECT_EQ(ctrl.GetRangeCount(), 1);
    EXPECT_EQ(ctrl.RangeEntry(2, 1).PostAmpl, 7);
    // The existing file was used under its own name, with no second file written beside it in
    // lower case.
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("/amplctrl.ini")));
}

TEST_F(AmplCtrlTest, Model1TypeOneCodesSwitchOnDifferently)
{
    GeneralData().AmplType = 1;
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    TAmplChannels table = Table();
    table[1].Active = true;
    ctrl.ProgramChannels(table);
    ASSERT_EQ(m_written.size(), 1u);
    TBytes expected = kModel1Word;
    // Side 1 has its switch in bits 7 and 6, side 2 in bits 3 and 2. Code 3 sets both bits of a
    // side: 0xC0 + 0x0C = 0xCC.
    expected[0] = 0xCC; // code 3 on both sides
    EXPECT_EQ(m_written[0].Bytes, expected);
}

TEST_F(AmplCtrlTest, Model1WithThreeChannelsProgramsChannelFourOff)
{
    GeneralData().ChannelCount = 3;
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    TAmplChannels table = Table();
    table[1].Active = true;
    // Channel 4 is beyond the count of 3 but shares module 2 with channel 3. Its Active flag must
    // not reach the hardware word.
    table[3].Active = true;
    ctrl.ProgramChannels(table);
    ASSERT_EQ(m_written.size(), 2u);
    TBytes module1 = kModel1Word;
    // Code 1 sets the upper bit of a side's pair, 0x80 for side 1 and 0x08 for side 2, which gives
    // 0x88.
    module1[0] = 0x88; // channel 2 on: code 1 on side 2
    EXPECT_EQ(m_written[0].Module, 1);
    EXPECT_EQ(m_written[0].ModuleCount, 2);
    EXPECT_EQ(m_written[0].Bytes, module1);
    EXPECT_EQ(m_written[1].Module, 2);
    EXPECT_EQ(m_written[1].ModuleCount, 2);
    // Equal to the word with side 1 on and side 2 off, so channel 4 stayed off although its record
    // says active.
    EXPECT_EQ(m_written[1].Bytes, kModel1Word);
}

TEST_F(AmplCtrlTest, Model1LogsEachModule)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    TAmplChannels table = Table();
    // None of these three values is in the built-in tables, where the largest range is 10 mV. The
    // log shows the values of the record, not those of the entries chosen for it.
    table[0].Range = 1;
    table[0].HPass = 0.125f;
    table[0].LPass = 312.5f;
    ctrl.ProgramChannels(table);
    // No callback is attached: model 1 logs the channels all the same, while model 2 logs only
    // that it skipped them.
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Program channels: C1: +/-1V 0.125-312.5Hz, C2: off, ")});
}

TEST_F(AmplCtrlTest, Model1WithoutCallbackWritesNothing)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    ctrl.ProgramChannels(Table());
    ctrl.ProgramImpedanceCheck(1, false);
    EXPECT_TRUE(m_written.empty());
    EXPECT_EQ(CountLog(QStringLiteral("Program ampl. for imp. check skipped (no callback)")), 1);
}

// One impedance check and the first byte expected from it; the other seven bytes are the same in
// each case.
struct TImpedanceCase
{
    int AmplType;
    int Channel;
    bool Reference;
    uint8_t Byte0;
};

TEST_F(AmplCtrlTest, Model1ImpedanceWords)
{
    // Both sides gain 150 (divider 273, no x10 stage), 50 Hz (decade, step 4), 300 Hz; only
    // byte 0 carries the input switch.
    const TImpedanceCase cases[] = {
        {0, 2, false, 0x3F}, // code 3 on side 2
        {0, 1, false, 0xF3}, // code 3 on side 1
        {1, 2, false, 0x3B}, // active electrode: code 1
        {1, 2, true, 0x37},  // reference: code 2
    };
    for (const TImpedanceCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.AmplType << " channel " << c.Channel);
        // Set before the controller of this case is created and loads its settings.
        GeneralData().AmplType = uint8_t(c.AmplType);
        m_written.clear();
        TAmplCtrl1 ctrl;
        ctrl.LoadSettings();
        Attach(ctrl);
        ctrl.ProgramImpedanceCheck(c.Channel, c.Reference);
        ASSERT_EQ(m_written.size(), 1u);
        const TBytes expected = {c.Byte0, 0x99, 0xD0, 0x5D, 0x77, 0xAC, 0x86, 0x1A};
        EXPECT_EQ(m_written[0].Bytes, expected);
    }
    // The log runs on over the four cases, unlike m_written: channel 2 is checked twice without
    // reference, once per type, and once as reference.
    EXPECT_EQ(CountLog(QStringLiteral("Program ampl. for imp. check C=2, Ref=1")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Program ampl. for imp. check C=2, Ref=0")), 2);
}

TEST_F(AmplCtrlTest, Model1ImpedanceWithThreeChannelsWritesBothModules)
{
    GeneralData().ChannelCount = 3;
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    // Channel 3 is side 1 of module 2, so the switch bits 0xC0 go into the second word. Module 1
    // is still written, which takes any earlier input switch out of it.
    ctrl.ProgramImpedanceCheck(3, false);
    ASSERT_EQ(m_written.size(), 2u);
    EXPECT_EQ(m_written[0].Bytes[0], 0x33); // no channel of module 1 switched in
    EXPECT_EQ(m_written[1].Bytes[0], 0xF3);
    EXPECT_EQ(m_written[1].Module, 2);
}

TEST_F(AmplCtrlTest, Model1RangeIndexAndClamps)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    EXPECT_EQ(ctrl.GetRangeCount(), 9);
    EXPECT_EQ(ctrl.GetHighPassCount(), 15);
    EXPECT_EQ(ctrl.GetLowPassCount(), 11);
    // Indices count from 1, and a lookup takes the first entry not below the value: 1.5 mV gives
    // entry 7 with 2 mV, and 70 Hz gives entry 12 with 100 Hz.
    EXPECT_EQ(ctrl.RangeIndexOf(1e-6f), 1); // below the table: the smallest
    EXPECT_EQ(ctrl.RangeIndexOf(1.0f), 9);  // above: the largest
    EXPECT_EQ(ctrl.RangeIndexOf(1e-3f), 6); // an entry itself
    EXPECT_EQ(ctrl.RangeIndexOf(1.5e-3f), 7);
    EXPECT_EQ(ctrl.HighPassIndexOf(70), 12);
    EXPECT_EQ(ctrl.LowPassIndexOf(300), 5);
    // An index outside the table is clamped to its ends, so 0 reads the first range and 20 the
    // ninth.
    EXPECT_FLOAT_EQ(ctrl.GetRangeValue(1, 0), 20e-6f);
    EXPECT_FLOAT_EQ(ctrl.GetRangeValue(1, 20), 10e-3f);
    EXPECT_FLOAT_EQ(ctrl.GetGainValue(2, 6), 5000);
    // A channel beyond the count is not clamped but answers 0.
    EXPECT_EQ(ctrl.GetRangeValue(3, 1), 0); // beyond the channel count
    ctrl.SetRangeIndex(2, 3);
    ctrl.SetHighPassIndex(2, 11);
    // Clamped when set as well: 99 becomes entry 11, 10000 Hz.
    ctrl.SetLowPassIndex(2, 99);
    TAmplChannel c;
    ctrl.GetChannel(2, c);
    EXPECT_FLOAT_EQ(c.Range, 100e-6f);
    EXPECT_FLOAT_EQ(c.HPass, 50);
    EXPECT_FLOAT_EQ(c.LPass, 10000);
}

TEST_F(AmplCtrlTest, ChannelAccessIsBoundedByTheChannelCount)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    ctrl.SetChannelActive(2, true);
    // The flag functions refuse a channel outside the count, while ChannelRecord below clamps it:
    // 7 gives the record of channel 2 and -1 that of channel 1. A caller therefore gets a usable
    // record for a wrong number.
    ctrl.SetChannelActive(3, true); // ignored
    EXPECT_TRUE(ctrl.GetChannelActive(2));
    EXPECT_FALSE(ctrl.GetChannelActive(3));
    EXPECT_FALSE(ctrl.GetChannelActive(0));
    // Channel 2 is bit 1, value 2. Channel 1 adds nothing, as a new controller starts with it off.
    EXPECT_EQ(ctrl.ChannelMask(), 2);
    EXPECT_EQ(ctrl.ChannelRecord(7), ctrl.ChannelRecord(2));
    EXPECT_EQ(ctrl.ChannelRecord(-1), &(*ctrl.GetChannels())[0]);
    EXPECT_EQ(ctrl.ChannelRecord(1)->Name, QStringLiteral("C1"));
}

TEST_F(AmplCtrlTest, MissingTableFileIsWrittenWithTheDefaults)
{
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    const QString file = Dir() + QStringLiteral("/amplctrl.ini");
    EXPECT_EQ(ctrl.SettingsFileName(), file);
    EXPECT_EQ(AmplCtrlIniFileName(), file);
    ASSERT_TRUE(QFileInfo::exists(file));
    // Opened as a new object, so the counts come from what was really written to disk.
    const TExtInifile ini(file);
    QStringList keys;
    ini.ReadSection(QStringLiteral("Ranges"), keys);
    EXPECT_EQ(keys.size(), 9);
    ini.ReadSection(QStringLiteral("HighPass"), keys);
    EXPECT_EQ(keys.size(), 15);
    ini.ReadSection(QStringLiteral("LowPass"), keys);
    EXPECT_EQ(keys.size(), 11);
    EXPECT_EQ(ini.ReadString(QStringLiteral("HighPass"), QStringLiteral("HP15"), QString()), QStringLiteral("1000"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("LowPass"), QStringLiteral("LP5"), QString()), QStringLiteral("300"));
}

// A base folder that cannot take the file: the built-in tables serve, nothing is thrown.
TEST_F(AmplCtrlTest, UnwritableTableFileKeepsTheBuiltInTables)
{
    // The folder does not exist, so neither reading nor creating the file can succeed.
    GeneralData().BasePath = Dir() + QStringLiteral("/missing/folder");
    TAmplCtrl1 ctrl;
    EXPECT_NO_THROW(ctrl.LoadSettings());
    EXPECT_FALSE(QFileInfo::exists(ctrl.SettingsFileName()));
    EXPECT_EQ(ctrl.GetRangeCount(), 9);
    EXPECT_EQ(ctrl.GetLowPassCount(), 11);
}

TEST_F(AmplCtrlTest, TableFileWithThreeRangesOffersThree)
{
    WriteBytes(Dir() + QStringLiteral("/amplctrl.ini"),
               "[Ranges]\nR1=0.0001\nR2=0.001\nR3=0.01\n[LowPass]\nLP1=100\nLP2=0\nLP3=300\n");
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    // An existing file replaces the built-in tables as a whole. A section it lacks gives an empty
    // table, not the defaults, and reading a value from that gives 0.
    EXPECT_EQ(ctrl.GetRangeCount(), 3);
    EXPECT_EQ(ctrl.GetHighPassCount(), 0); // section missing
    EXPECT_EQ(ctrl.GetLowPassCount(), 1);  // ends at the first value below 1e-10
    QStringList ranges;
    ctrl.ListRanges(ranges);
    EXPECT_EQ(ranges.size(), 3);
    EXPECT_EQ(ctrl.GetHighPassValue(1, 1), 0);
    // 1 mV is range 2 now, gain 5000: x10 stages 1 and 2 with divider 818.
    const TAmplCtrl1::TRangeEntry &r = ctrl.RangeEntry(1, 2);
    EXPECT_TRUE(r.Prex10);
    EXPECT_TRUE(r.Postx10A);
    EXPECT_FALSE(r.Postx10B);
    EXPECT_EQ(r.PostAmpl, 818);
}

TEST_F(AmplCtrlTest, UnusableTableValuesAreLeftOutAndTheOthersKept)
{
    // A correction file makes the section names of every entry be computed too.
    WriteBytes(Dir() + QStringLiteral("/amplcorr1.ini"), "[LPASS_1_300]\nPostLPFact=5\n");
    // 1e30 does not fit a 64-bit integer and 5e18 does not fit a 32-bit one. Each is left out
    // without ending its list, unlike a value near 0.
    WriteBytes(Dir() + QStringLiteral("/amplctrl.ini"), "[Ranges]\nR1=1e-4\nR2=1e30\nR3=0.01\n"
                                                        "[HighPass]\nHP1=1e30\nHP2=5e18\nHP3=50\n"
                                                        "[LowPass]\nLP1=1e30\nLP2=5e18\nLP3=300\n");
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    EXPECT_EQ(ctrl.GetRangeCount(), 2);
    // The entries behind a dropped one move up: R3 is range 2 now. The correction section for 300
    // Hz must find its entry at the new index 1 as well.
    EXPECT_FLOAT_EQ(ctrl.GetRangeValue(1, 2), 0.01f);
    EXPECT_EQ(ctrl.GetHighPassCount(), 1);
    EXPECT_FLOAT_EQ(ctrl.GetHighPassValue(1, 1), 50);
    ASSERT_EQ(ctrl.GetLowPassCount(), 1);
    EXPECT_FLOAT_EQ(ctrl.GetLowPassValue(1, 1), 300);
    EXPECT_EQ(ctrl.LowPassEntry(1, 1).PostLPFact, 5);
    // The log names the key as it stands in the file, LP1, not an index in the shortened table.
    EXPECT_EQ(CountLog(QStringLiteral("amplctrl.ini: [LowPass] LP1=1E30 beyond 1000000, left out")), 1)
        << LogTexts().join(u'\n').toStdString();
}

TEST_F(AmplCtrlTest, AHugeAduRangeDoesNotEndTheTables)
{
    // The first gain becomes 1e30 / 20e-6 = 5e34, which a float holds but no integer type does.
    GeneralData().AduRange = 1e30f;
    // A section for a gain that does not occur here. PostAmpl 5 in entry 1 would mean that it was
    // matched by mistake.
    WriteBytes(Dir() + QStringLiteral("/amplcorr1.ini"), "[AMPL_1_150]\nPostAmpl=5\n");
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    EXPECT_EQ(ctrl.GetRangeCount(), 9);
    // Every gain beyond the chain takes its greatest stage.
    EXPECT_EQ(ctrl.RangeEntry(1, 1).PostAmpl, 1);
    EXPECT_TRUE(ctrl.RangeEntry(1, 1).Postx10B);
}

TEST_F(AmplCtrlTest, CorrectionFileTrimsItsModuleOnly)
{
    GeneralData().ChannelCount = 4;
    // Module 1: a range section without keys, a high-pass section for side 2 and a low-pass
    // section for side 1; the other sides and module 2 keep the computed codes.
    WriteBytes(Dir() + QStringLiteral("/amplcorr1.ini"),
               "[AMPL_1_5000]\n[HPASS_2_1000]\nPreHPFact=5\n[LPASS_1_300]\nPostLPFact=100\nPostLPRaw=1\n");
    TAmplCtrl1 ctrl;
    ctrl.LoadSettings();
    const TAmplCtrl1::TRangeEntry &r1 = ctrl.RangeEntry(1, 6);
    // The section has no keys, yet its presence is enough to replace the computed codes: the
    // switches fall to false and PostAmpl to 1.
    EXPECT_FALSE(r1.Prex10);
    EXPECT_FALSE(r1.Postx10A);
    EXPECT_FALSE(r1.Postx10B);
    EXPECT_EQ(r1.PostAmpl, 1);
    // Channel 2 is the other side of module 1 and channel 3 is the same side of module 2; neither
    // may take the section for side 1.
    for (int c : {2, 3}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ctrl.RangeEntry(c, 6).PostAmpl, 818);
        EXPECT_TRUE(ctrl.RangeEntry(c, 6).Prex10);
    }
    // The section name gives the high-pass corner times 1000, so 1000 means 1 Hz, entry 6. The
    // low-pass name has plain Hz: 300 is entry 5.
    const TAmplCtrl1::THighPassEntry &h2 = ctrl.HighPassEntry(2, 6);
    EXPECT_EQ(h2.PreHPFact, 5);
    // A key left out of a present section is false and does not keep the computed value, which is
    // true for the enable flag on side 1.
    EXPECT_FALSE(h2.PreHPRaw);
    EXPECT_FALSE(h2.PreHPEnable);
    EXPECT_EQ(ctrl.HighPassEntry(1, 6).PreHPFact, 3);
    EXPECT_TRUE(ctrl.HighPassEntry(1, 6).PreHPEnable);
    EXPECT_EQ(ctrl.LowPassEntry(1, 5).PostLPFact, 100);
    EXPECT_TRUE(ctrl.LowPassEntry(1, 5).PostLPRaw);
    EXPECT_EQ(ctrl.LowPassEntry(2, 5).PostLPFact, 679);
}

// Model 2, module image b4..b7 before complementing C1 0E A0 80: channel 1 on, 1 Hz (enabled,
// step 3), 300 Hz (flags 1 and 3), 1 mV (flag C); channel 2 off, 0.02 Hz (stage off), 10 kHz
// (no flag), 100 mV (flag A).
TEST_F(AmplCtrlTest, Model2WritesComplementedBytes)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        GeneralData().AmplType = uint8_t(type);
        m_written.clear();
        TAmplCtrl2 ctrl;
        ctrl.LoadSettings();
        Attach(ctrl);
        TAmplChannels table = Table();
        table[1].Range = 100e-3f;
        table[1].LPass = 10000;
        ctrl.ProgramChannels(table);
        ASSERT_EQ(m_written.size(), 1u);
        // Bytes 4, 5 and 7 are inverted, C1 to 3E, 0E to F1 and 80 to 7F, while byte 6 goes out as
        // it is, A0.
        const TBytes expected = {0, 0, 0, 0, 0x3E, 0xF1, 0xA0, 0x7F};
        EXPECT_EQ(m_written[0].Bytes, expected);
        EXPECT_EQ(m_written[0].BitCount, 64);
        const TBytes image = {0, 0, 0, 0, 0xC1, 0x0E, 0xA0, 0x80};
        EXPECT_EQ(ctrl.Image(), image); // complemented back after the write
    }
}

TEST_F(AmplCtrlTest, Model2WithThreeChannelsClearsEachModule)
{
    GeneralData().ChannelCount = 3;
    TAmplCtrl2 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    TAmplChannels table = Table();
    table[1].Range = 100e-3f;
    table[1].LPass = 10000;
    // The fields are name, active, range, high-pass, low-pass and code. Channel 4 is beyond the
    // count of 3, but this model programs it from its record, where model 1 switches it off.
    table[3] = {QStringLiteral("C4"), true, 10e-3f, 50, 30, QString()};
    ctrl.ProgramChannels(table);
    ASSERT_EQ(m_written.size(), 2u);
    EXPECT_EQ(m_written[0].Bytes, (TBytes{0, 0, 0, 0, 0x3E, 0xF1, 0xA0, 0x7F}));
    // Channel 4 on, 10 mV (no flag), 50 Hz (decade, enabled, step 4), 30 Hz (all flags).
    EXPECT_EQ(m_written[1].Bytes, (TBytes{0, 0, 0, 0, 0x31, 0x61, 0xBC, 0x7F}));
    EXPECT_EQ(m_written[1].ModuleCount, 2);
}

TEST_F(AmplCtrlTest, Model2ImpedanceWords)
{
    // Both sides 50 Hz (decade, enabled, step 4), 300 Hz (flags 1 and 3), 10 mV (no flag);
    // channel 2 in mode 3 (b4 bit 3) or as reference in mode 2 (b4 bit 2), whatever the type.
    const struct
    {
        int AmplType;
        bool Reference;
        // The byte as sent, inverted: mode 3 is 0x22 + 0x08 = 0x2A, sent as 0xD5, and mode 2 is
        // 0x22 + 0x04 = 0x26, sent as 0xD9.
        uint8_t Byte4;
    } cases[] = {{0, false, 0xD5}, {0, true, 0xD9}, {1, false, 0xD5}, {1, true, 0xD9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.AmplType << " reference " << c.Reference);
        GeneralData().AmplType = uint8_t(c.AmplType);
        m_written.clear();
        TAmplCtrl2 ctrl;
        ctrl.LoadSettings();
        Attach(ctrl);
        ctrl.ProgramImpedanceCheck(2, c.Reference);
        ASSERT_EQ(m_written.size(), 1u);
        EXPECT_EQ(m_written[0].Bytes, (TBytes{0, 0, 0, 0, c.Byte4, 0x66, 0xB4, 0xFF}));
    }
}

TEST_F(AmplCtrlTest, Model2ImpedanceWithThreeChannelsClearsEachModule)
{
    GeneralData().ChannelCount = 3;
    TAmplCtrl2 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    ctrl.ProgramImpedanceCheck(3, false);
    ASSERT_EQ(m_written.size(), 2u);
    // 0xDD is 0x22 inverted, the filter bits without an input switch. In the second word bit 7
    // makes it 0xA2, sent as 0x5D.
    EXPECT_EQ(m_written[0].Bytes, (TBytes{0, 0, 0, 0, 0xDD, 0x66, 0xB4, 0xFF}));
    EXPECT_EQ(m_written[1].Bytes, (TBytes{0, 0, 0, 0, 0x5D, 0x66, 0xB4, 0xFF})); // b4 bit 7 for channel 3
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Program ampl. for imp. check C=3, Ref=0")});
}

TEST_F(AmplCtrlTest, Model2LogsTheGainOfEachChannel)
{
    TAmplCtrl2 ctrl;
    ctrl.LoadSettings();
    Attach(ctrl);
    ctrl.ProgramChannels(Table());
    // VU is the gain of this model's own table, 10350 for 1 mV, not the 5000 that 5 divided by the
    // range would give.
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Program channels: C1: +/-1mV 1-300Hz, VU=10350C2: off, ")});
}

TEST_F(AmplCtrlTest, Model2WithoutCallbackOnlyLogs)
{
    TAmplCtrl2 ctrl;
    ctrl.LoadSettings();
    ctrl.ProgramChannels(Table());
    ctrl.ProgramImpedanceCheck(1, false);
    EXPECT_EQ(LogTexts(), (QStringList{QStringLiteral("Program ampl. skipped (no callback)"),
                                       QStringLiteral("Program ampl. for imp. check skipped (no callback)")}));
    // Still all zeros: without a callback the calls return before they build an image.
    EXPECT_EQ(ctrl.Image(), TBytes{});
}

TEST_F(AmplCtrlTest, Model2GainsAndTablesAreBuiltIn)
{
    TAmplCtrl2 ctrl;
    ctrl.LoadSettings();
    EXPECT_EQ(ctrl.GetRangeCount(), 4);
    EXPECT_EQ(ctrl.GetHighPassCount(), 15);
    EXPECT_EQ(ctrl.GetLowPassCount(), 5);
    EXPECT_FLOAT_EQ(ctrl.RangeToGain(1e-3f), 10350);
    EXPECT_FLOAT_EQ(ctrl.RangeToGain(2e-3f), 1035); // next range not below
    // 2 mV has no entry, so the next larger range gives the gain. 1 V is above the table and takes
    // the last one.
    EXPECT_FLOAT_EQ(ctrl.RangeToGain(1), 100.72f);
    EXPECT_FLOAT_EQ(ctrl.GetGainValue(7, 0), 103500); // index clamped, channel ignored
    EXPECT_FLOAT_EQ(ctrl.GetLowPassValue(0, 9), 10000);
    EXPECT_TRUE(ctrl.SettingsFileName().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AmplCtrlIniFileName())); // nothing written for this model
}

TEST_F(AmplCtrlTest, TheTypeChoosesTheModel)
{
    EXPECT_NE(dynamic_cast<TAmplCtrl2 *>(CreateAmplCtrl(2).get()), nullptr);
    // Type 2 alone among these gets the second model; 3 falls back to the first.
    for (int type : {0, 1, 3})
        EXPECT_NE(dynamic_cast<TAmplCtrl1 *>(CreateAmplCtrl(type).get()), nullptr);
}

} // namespace
