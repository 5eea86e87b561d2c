/*
 * Runs TNidluxCtrl against a simulated unit on COM6 and checks the frames it sends, its log lines
 * and the files it writes. Open takes the program names from nidlux.ini if there is one, otherwise
 * from the unit, and then stores them in that file. Program checks a requested colour and program
 * against those names before it sends anything, so what the simulator is told to hold decides
 * which settings are accepted. Further tests cover button messages, the storing of settings in ini
 * and XML form, and the command table, the latter two without opening a controller.
 */
#include "common/ini/ext_inifile.h"
#include "devices/nidlux/nidlux_ctrl.h"
#include "devices/testkit/message_sink.h"
#include "devices/testkit/sim_nidlux.h"
#include "devices/testkit/sim_usb_logger.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/testkit/wait_until.h"
#include "usb_test_support.h"

#include <memory>

namespace {
// kRFSUP is the command one test leaves unanswered; the others are expected among the frames or
// commands the unit receives.
constexpr uint16_t kSETFG = 2, kSETOO = 4, kSETBG = 6, kSBUTT = 10, kOPMOD = 15, kGETID = 22, kRFSUP = 33;
constexpr uint8_t kAddr = TSimNidlux::Address;

class NidluxTest : public USBFixture
{
protected:
    void SetUp() override
    {
        USBFixture::SetUp();
        SetLogMask(kLogVirtualCom | 0x200000);
        // Points the controller at the test's own directory, where it looks for nidlux.ini and
        // creates it.
        GeneralData().BasePath = Dir();
        FixPort(QStringLiteral("USB_NXL"), QStringLiteral("COM6"));
        Sim.Serve(*Com6);
        // Arguments are kind (0 flash, 1 on/off, 2 background), colour, number of programs and
        // name stem. This line gives colour 1 the flash programs "White flash 1" to "White flash
        // 12"; the limits the tests probe, such as 13, follow from these counts.
        Sim.Hold(0, 1, 12, "White flash");
        Sim.Hold(1, 1, 2, "White onoff");
        Sim.Hold(2, 2, 3, "Red bg");
    }
    void TearDown() override
    {
        // The controller goes first because it still uses the port that belongs to the base
        // fixture.
        Nx.reset();
        USBFixture::TearDown();
    }
    // Connecting itself sends frames (names, identity, reset). They are cleared at the end, so
    // index 0 in Sim.Frames is the first frame the test causes.
    void OpenNx()
    {
        Nx = std::make_unique<TNidluxCtrl>();
        Nx->Open();
        ASSERT_TRUE(Nx->IsConnected()) << Nx->StatusText().toStdString();
        Sim.Frames.clear();
    }
    QString Logged() const { return LogTexts().join(QLatin1Char('\n')); }
    // ButtonActive is not set here and keeps its default, which the XML check further down expects
    // to be true. The time of 100 is also what ReadNidluxSettings falls back to.
    static TNidluxSettings Step(uint32_t Mode, uint32_t Colour, uint32_t Program, uint32_t BGColour, uint32_t BGProgram,
                                uint32_t OnOffTime = 100)
    {
        TNidluxSettings s;
        s.Mode = Mode;
        s.Colour = Colour;
        s.Program = Program;
        s.BGColour = BGColour;
        s.BGProgram = BGProgram;
        s.OnOffTime = OnOffTime;
        return s;
    }

    TSimNidlux Sim;
    std::unique_ptr<TNidluxCtrl> Nx;
};
} // namespace

// Names are requested with rising program numbers until the unit has no more. White has 12 flash
// programs, so its list breaks at p=13; Red has none and breaks at p=1. In these lines e=1 marks
// an end reported by the unit, whereas a missing reply gives f=1.
TEST_F(NidluxTest, ReadsTheNamesFromTheUnitWithBreakLines)
{
    Nx = std::make_unique<TNidluxCtrl>();
    Nx->Open();
    ASSERT_TRUE(Nx->IsConnected());
    const QString log = Logged();
    EXPECT_TRUE(log.contains(QStringLiteral("NX: no prog file found, read from device")));
    EXPECT_TRUE(log.contains(QStringLiteral("FL Break: c=1, p=13, f=0, e=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("FL Break: c=2, p=1, f=0, e=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("OO Break: c=1, p=3, f=0, e=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("BG Break: c=2, p=4, f=0, e=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("Programs read for col White: FL=12, OO=2, BG=0")));
    EXPECT_TRUE(log.contains(QStringLiteral("Programs read for col Red: FL=0, OO=0, BG=3")));
    QStringList names;
    Nx->GetProgramNames(TNidluxCtrl::pkFlash, 1, names);
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), QStringLiteral("White flash 1"));
    Nx->GetProgramNames(TNidluxCtrl::pkBackground, 2, names);
    EXPECT_EQ(names, QStringList({"Red bg 1", "Red bg 2", "Red bg 3"}));

    TExtInifile file(Dir() + QStringLiteral("/nidlux.ini"));
    EXPECT_EQ(file.ReadString(QStringLiteral("FL"), QStringLiteral("White_12"), {}), QStringLiteral("White flash 12"));
    // The number at which the reading broke off must not leave an entry.
    EXPECT_FALSE(file.ValueExists(QStringLiteral("FL"), QStringLiteral("White_13")));
    EXPECT_EQ(file.ReadString(QStringLiteral("BG"), QStringLiteral("Red_3"), {}), QStringLiteral("Red bg 3"));
    // The identity, then the reset.
    EXPECT_EQ(file.ReadString(QStringLiteral("Device"), QStringLiteral("Serial"), {}), QStringLiteral("NX-2024-0042"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Device"), QStringLiteral("SWVersion"), {}), QStringLiteral("104.240101"));
    EXPECT_TRUE(log.contains(QStringLiteral("Read Device Serial:NX-2024-0042")));
    const QList<uint16_t> commands = Sim.Commands();
    // Counted from the end, because the number of name requests before these four depends on the
    // programs held.
    EXPECT_EQ(commands.mid(commands.size() - 4), QList<uint16_t>({kOPMOD, kGETID, kSETFG, kSETBG}));
    EXPECT_EQ(Sim.Frames.at(Sim.Frames.size() - 4), ZQTestFrame(kOPMOD, HexBytes("0200"), kAddr));
}

// With the request unanswered, the list ends at its first program, and the log shows f=1, e=0
// instead of the f=0, e=1 of a regular end. The scoped clock replaces the real one while the
// controller waits.
TEST_F(NidluxTest, MissingReplyEndsAListEarly)
{
    TSteppingClock clock(100);
    TScopedClock scoped(clock);
    Sim.Silent = {kRFSUP};
    Nx = std::make_unique<TNidluxCtrl>();
    Nx->Open();
    EXPECT_TRUE(Logged().contains(QStringLiteral("FL Break: c=1, p=1, f=1, e=0")));
}

TEST_F(NidluxTest, TakesTheNamesFromTheFileWhateverItsCase)
{
    // The empty White_3 ends the list, so White_4 is not taken although it has a name. Blue is
    // colour 3.
    WriteBytes(Dir() + QStringLiteral("/NIDLUX.INI"), "[FL]\nWhite_1=Alpha\nWhite_2=Beta\nWhite_3=\nWhite_4=Delta\n"
                                                      "[BG]\nBlue_1=Night\n");
    OpenNx();
    const QString log = Logged();
    EXPECT_TRUE(log.contains(QStringLiteral("NX: load progs from file")));
    EXPECT_TRUE(log.contains(QStringLiteral("NX: load programs from ini")));
    QStringList names;
    Nx->GetProgramNames(TNidluxCtrl::pkFlash, 1, names);
    EXPECT_EQ(names, QStringList({"Alpha", "Beta"}));
    Nx->GetProgramNames(TNidluxCtrl::pkBackground, 3, names);
    EXPECT_EQ(names, QStringList({"Night"}));
    // The names came from the upper-case file, and no second file in lower case may appear beside
    // it.
    EXPECT_FALSE(QFile::exists(Dir() + QStringLiteral("/nidlux.ini")));
}

TEST_F(NidluxTest, WithoutUnitTheStoredIdentityStands)
{
    // Moves the controller to a port the simulator does not serve. As there is no ini file either,
    // the identity falls back to fixed defaults, which are also written to a new file.
    FixPort(QStringLiteral("USB_NXL"), QStringLiteral("COM7"));
    Nx = std::make_unique<TNidluxCtrl>();
    Nx->Open();
    EXPECT_FALSE(Nx->IsConnected());
    EXPECT_TRUE(Logged().contains(QStringLiteral("NX: no ini and offline -> no programs")));
    EXPECT_EQ(Nx->Serial(), QStringLiteral("07-99-000"));
    EXPECT_EQ(Nx->HWVersion(), QStringLiteral("Vxx.yy"));
    EXPECT_EQ(Nx->SWVersion(), QStringLiteral("073.090423"));
    TExtInifile file(Dir() + QStringLiteral("/nidlux.ini"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Device"), QStringLiteral("HWVersion"), {}), QStringLiteral("Vxx.yy"));
    // Without a unit Reset still reports success, but no frame goes out.
    EXPECT_TRUE(Nx->Reset());
    EXPECT_TRUE(Sim.Frames.isEmpty());
}

TEST_F(NidluxTest, ProgramSendsTheFramesOfTheSettings)
{
    OpenNx();
    // Payloads are colour and program, one byte each; on/off adds the time, low byte first: 250 =
    // 0x00FA gives fa00, 300 = 0x012C gives 2c01. Flash program 0 resets the unit with 0100 for
    // both foreground and background, whatever colours were asked for. Background program 0 sends
    // 0000, although the log names the colour. Mode 0x101 is handled as on/off like mode 1. A bad
    // foreground or an invalid background colour sends nothing and returns false, but a missing
    // background program just leaves out the SETBG frame and still returns true.
    const struct
    {
        TNidluxSettings Settings;
        bool Result;
        QList<QByteArray> Frames;
        const char *Log;
    } cases[] = {
        {Step(0, 2, 0, 3, 2),
         true,
         {ZQTestFrame(kSETFG, HexBytes("0100"), kAddr), ZQTestFrame(kSETBG, HexBytes("0100"), kAddr)},
         "NX: reset device (FG,BG = 1,0)"},
        {Step(0, 1, 5, 2, 0),
         true,
         {ZQTestFrame(kSETFG, HexBytes("0105"), kAddr), ZQTestFrame(kSETBG, HexBytes("0000"), kAddr)},
         "NX: Program flash foreground col/prog: 1/5"},
        {Step(1, 1, 2, 2, 3, 250),
         true,
         {ZQTestFrame(kSETOO, HexBytes("0102fa00"), kAddr), ZQTestFrame(kSETBG, HexBytes("0203"), kAddr)},
         "NX: Program on/off col/prog/time: 1/2/250-0"},
        {Step(0x101, 1, 2, 2, 0, 300),
         true,
         {ZQTestFrame(kSETOO, HexBytes("01022c01"), kAddr), ZQTestFrame(kSETBG, HexBytes("0000"), kAddr)},
         "NX: Program bg col/prog: 2/0"},
        {Step(0, 1, 13, 2, 0), false, {}, "NX: Unable to set flash program; does not exist: 1/13"},
        {Step(1, 1, 3, 2, 0), false, {}, "NX: Unable to set on/off program; does not exist: 1/3"},
        {Step(0, 4, 1, 2, 0), false, {}, "NX: Unable to set, invalid color: 4"},
        {Step(0, 1, 1, 5, 0), false, {}, "NX: Unable to set, invalid bg color: 5"},
        {Step(0, 1, 1, 2, 5),
         true,
         {ZQTestFrame(kSETFG, HexBytes("0101"), kAddr)},
         "NX: Unable to set bg program; does not exist: 2/5"},
    };
    for (const auto &c : cases) {
        Sim.Frames.clear();
        // Limits the search to lines of this case, since the log keeps those of earlier ones.
        const qsizetype logStart = LogTexts().size();
        EXPECT_EQ(Nx->Program(c.Settings), c.Result) << c.Log;
        EXPECT_EQ(Sim.Frames, c.Frames) << c.Log;
        EXPECT_TRUE(LogTexts(logStart).join('\n').contains(QLatin1String(c.Log))) << c.Log;
    }
}

// Setting a window switches the button reports on at the unit (0100), and a null window switches
// them off (0000). PressButton(-1) arrives as key 1 and PressButton(2) as key 2.
TEST_F(NidluxTest, ButtonPressesArePosted)
{
    OpenNx();
    TMessageSink sink;
    EXPECT_TRUE(Nx->SetNotifyWindow(&sink));
    EXPECT_EQ(Sim.Frames.value(0), ZQTestFrame(kSBUTT, HexBytes("0100"), kAddr));
    Sim.PressButton(-1);
    Sim.PressButton(2);
    // The presses arrive some time after PressButton returns, so the sink is asked to deliver
    // repeatedly until both are there.
    ASSERT_TRUE(WaitUntil([&] {
        sink.Deliver();
        return sink.Messages.size() >= 2;
    }));
    EXPECT_EQ(sink.Messages.at(0).Msg, WM_REMOTEKEY);
    EXPECT_EQ(sink.Messages.at(0).WParam, 1);
    EXPECT_EQ(sink.Messages.at(1).WParam, 2);

    Sim.Frames.clear();
    EXPECT_TRUE(Nx->SetNotifyWindow(nullptr));
    EXPECT_EQ(Sim.Frames.value(0), ZQTestFrame(kSBUTT, HexBytes("0000"), kAddr));
    // A press that comes in after the window was removed is not posted, just logged, again as key
    // 1.
    Sim.PressButton(-1);
    EXPECT_TRUE(WaitUntil([&] { return Logged().contains(QStringLiteral("Trigger request but no handler: 1")); }));
}

TEST_F(NidluxTest, StepFileRoutines)
{
    TExtInifile ini(Dir() + QStringLiteral("/step.ini"));
    // A leftover key that must be gone afterwards: writing replaces the whole section, as the
    // exact key list below shows.
    ini.WriteString(QStringLiteral("NIDLUX"), QStringLiteral("Stale"), QStringLiteral("x"));
    TNidluxSettings s = Step(1, 3, 7, 2, 4, 333);
    // Differs from the default, so reading false back proves that the value was really stored.
    s.ButtonActive = false;
    WriteNidluxSettings(ini, s);
    QStringList keys;
    ini.ReadSection(QStringLiteral("NIDLUX"), keys);
    EXPECT_EQ(keys, QStringList({"Mode", "Prog", "BGProg", "Col", "BGCol", "OnOffTime", "ButtonActive"}));
    TNidluxSettings back;
    ReadNidluxSettings(ini, back);
    EXPECT_EQ(back.Mode, 1u);
    EXPECT_EQ(back.Colour, 3u);
    EXPECT_EQ(back.Program, 7u);
    EXPECT_EQ(back.BGColour, 2u);
    EXPECT_EQ(back.BGProgram, 4u);
    // The time comes back on a coarser step: 333 was written, 300 is read.
    EXPECT_EQ(back.OnOffTime, 300u);
    EXPECT_FALSE(back.ButtonActive);

    // Out of range or missing: the defaults.
    ini.EraseSection(QStringLiteral("NIDLUX"));
    ini.WriteInteger(QStringLiteral("NIDLUX"), QStringLiteral("Mode"), 2);
    ini.WriteInteger(QStringLiteral("NIDLUX"), QStringLiteral("Col"), 4);
    ini.WriteInteger(QStringLiteral("NIDLUX"), QStringLiteral("Prog"), 31);
    ini.WriteInteger(QStringLiteral("NIDLUX"), QStringLiteral("OnOffTime"), 50);
    // The variable still holds the values of the first reading, so the defaults have to overwrite
    // them: ButtonActive goes from false back to true, and BGProg, which is missing, goes from 4
    // to 1.
    ReadNidluxSettings(ini, back);
    EXPECT_EQ(back.Mode, 0u);
    EXPECT_EQ(back.Colour, 1u);
    EXPECT_EQ(back.Program, 1u);
    EXPECT_EQ(back.BGProgram, 1u);
    EXPECT_EQ(back.OnOffTime, 100u);
    EXPECT_TRUE(back.ButtonActive);

    TXmlDocument doc(QStringLiteral("Step"));
    WriteNidluxSettingsXml(doc.Root(), Step(0, 2, 5, 1, 0, 150));
    const TXmlElement node = doc.Root().FindChild(QStringLiteral("Nidlux"));
    ASSERT_FALSE(node.IsNull());
    EXPECT_EQ(node.ReadText(QStringLiteral("Prog")), QStringLiteral("5"));
    EXPECT_EQ(node.ReadText(QStringLiteral("Col")), QStringLiteral("2"));
    EXPECT_EQ(node.ReadText(QStringLiteral("OnOffTime")), QStringLiteral("150"));
    EXPECT_EQ(node.ReadText(QStringLiteral("ButtonActive")), QStringLiteral("true"));
    // Background program 0 means no background, and its element is left out instead of being
    // written as 0.
    EXPECT_TRUE(node.FindChild(QStringLiteral("BGProg")).IsNull());
}

// Codes 0 and 38 lie outside the table and give "?", while 13, 16 and 31 are gaps inside it and
// give an empty name. A length of 0 does not mark a code as unknown, since TRGRQ and GETID carry
// no payload either. SETOO's 4 bytes match colour, program and the two-byte time in the frames
// above.
TEST(NidluxCommands, NamesAndPayloadLengths)
{
    // Never opened: names and lengths come from the controller's own table and need no unit.
    TNidluxCtrl nx;
    const struct
    {
        uint16_t Code;
        const char *Name;
        int Bytes;
    } cases[] = {{0, "?", 0},       {1, "ACKNL", 4},   {4, "SETOO", 4},   {12, "TRGRQ", 0}, {13, "", 0},
                 {15, "OPMOD", 2},  {16, "", 0},       {21, "IDENT", 42}, {22, "GETID", 0}, {31, "", 0},
                 {32, "F_SUP", 34}, {34, "O_SUP", 32}, {37, "RBSUP", 2},  {38, "?", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(nx.GetCmdName(c.Code), QLatin1String(c.Name)) << c.Code;
        EXPECT_EQ(nx.GetCmdDataLen(c.Code), c.Bytes) << c.Code;
    }
}
