/*
 * Runs TDevCtrl against simulated stimulators and a simulated flash unit that answer on fake
 * serial ports. SetUp writes the port names into the configuration and puts the simulators behind
 * them; MakeCtrl then builds the controller and throws away the frames its start sent. The tests
 * call the controller and judge it by the frames the simulators kept, the selected module with its
 * trigger routing, and the log. Configuration and device list must be in place before MakeCtrl,
 * because the start already resets the modules and opens an enabled flash unit.
 */
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "devctrl_fixture.h"
#include "devices/nidlux/nidlux_ctrl.h"
#include "devices/sep/usb_sep.h"
#include "devices/stimulus/stim_sep.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/message_sink.h"
#include "devices/testkit/sim_nidlux.h"
#include "devices/testkit/sim_usb_logger.h"
#include "devices/testkit/sim_usb_sep.h"
#include "platform/testkit/wait_until.h"

#include <memory>

namespace {
// Commands by number in the frames: kSETCU carries a current as four bytes, kPARAM range, output
// and pulse count, kRCUST asks for the current, kDVOFF switches off.
constexpr uint16_t kSETCU = 7, kPARAM = 13, kRCUST = 9, kDVOFF = 20;
constexpr uint16_t kNxSETFG = 2, kNxSETBG = 6, kNxSBUTT = 10;
constexpr int kFlashUnitDevId = 21;

// The controller on the PCI board with both electrical stimulators and the flash unit
// simulated on fake ports COM5, COM6 and COM8.
class DevCtrlStimulusTest : public DevCtrlTest
{
protected:
    void SetUp() override
    {
        DevCtrlTest::SetUp();
        SetLogMask(kLogDev | kLogSep | kLogRemote);
        GeneralData().BasePath = Dir();
        Ports = std::make_unique<TFakeSerialPorts>();
        const char *const devices[][3] = {
            {"COM5", "/dev/null", "USB_SEP_5"}, {"COM6", "/dev/zero", "USB_SEP_100"}, {"COM8", "/dev/full", "USB_NXL"}};
        // Each device needs two entries. COM6, for one, is listed under SerialPorts and named as
        // FixPort of USB_SEP_100, which leads the controller to Sep100.
        for (const auto &d : devices) {
            SysIni().WriteString(QStringLiteral("SerialPorts"), QLatin1String(d[0]), QLatin1String(d[1]));
            SysIni().WriteString(QLatin1String(d[2]), QStringLiteral("FixPort"), QLatin1String(d[0]));
        }
        Sep5.Serve(Ports->Add(QStringLiteral("COM5")));
        Sep100.Serve(Ports->Add(QStringLiteral("COM6")));
        Flash.Serve(Ports->Add(QStringLiteral("COM8")));
        // The third number is how many programs the unit holds: FlashUnitOperations lists five
        // names for colour 1, and seven after holding 7.
        Flash.Hold(0, 1, 5, "White flash");
        Flash.Hold(2, 2, 2, "Red bg");
        // Devs lives in the fixture, so the global pointer must go back before the fixture is
        // gone.
        m_savedDevs = GeneralData().StimDevs;
        Devs.AddDev(0, QStringLiteral("Nidlux"), 0, kFlashUnitDevId, 1, 63, true, 0, 0, 0);
        GeneralData().StimDevs = &Devs;
    }
    void TearDown() override
    {
        // The controller goes first, while the ports its devices use and the device list still
        // exist.
        Ctrl.reset();
        GeneralData().StimDevs = m_savedDevs;
        Ports.reset();
        DevCtrlTest::TearDown();
    }
    void MakeCtrl()
    {
        Ctrl = WithBoard(TConnectorBoard::KB40D);
        Ctrl->SetOnError([this](const QString &Msg, int) { Errors << Msg; });
        Sep5.Frames.clear();
        Sep100.Frames.clear();
        Flash.Frames.clear();
    }
    // Currents are in microamperes: 20000 and 15000 mean 15 mA in the 20 mA range.
    static void Settings(TZQStimSEP &S, int MaxCurr, int Current)
    {
        S.Enbl1 = true;
        S.MaxCurr = MaxCurr;
        S.Current = Current;
        S.PulseCnt = 1;
    }

    std::unique_ptr<TFakeSerialPorts> Ports;
    // The number in braces is the address in the frames: what Sep100 gets is compared with frames
    // for address 4.
    TSimUSBSep Sep5{3};
    TSimUSBSep Sep100{4};
    TSimNidlux Flash;
    TStimDevs Devs;
    std::unique_ptr<TDevCtrl> Ctrl;
    QStringList Errors;

private:
    TStimDevs *m_savedDevs = nullptr;
};
} // namespace

TEST_F(DevCtrlStimulusTest, SelectsTheModulesWithTheirRouting)
{
    MakeCtrl();
    ASSERT_TRUE(Ctrl->SBCTrigger());
    TZQStimSEP5 s5;
    Settings(s5, 1000, 800);
    TZQStimSEP100 s100;
    Settings(s100, 20000, 15000);
    TNidluxSettings flash;
    flash.Colour = 1;
    flash.Program = 4;
    flash.BGColour = 2;
    flash.BGProgram = 2;
    const struct
    {
        const char *Name;
        std::function<void()> Select;
        int Module, TrigIn, TrigOut;
        const char *Log;
    } cases[] = {
        {"SEP5", [&] { Ctrl->ProgramSEP5(&s5, false); }, 7, TDevCtrl::tiTimer, TDevCtrl::toGF,
         "Devc: program USB SEP 5mA"},
        {"SEP100", [&] { Ctrl->ProgramSEP100(&s100, false); }, 8, TDevCtrl::tiTimer, TDevCtrl::toGF,
         "Devc: program USB SEP 100mA"},
        {"flash", [&] { Ctrl->ProgramFlashDevice(flash); }, 9, TDevCtrl::tiSBC, TDevCtrl::toAEP, nullptr},
    };
    // Order matters here: SEP100 resets SEP5 and the flash unit resets SEP100, while the flash
    // unit keeps its programming. The checks after the loop rest on that.
    for (const auto &c : cases) {
        const qsizetype logStart = LogTexts().size();
        c.Select();
        EXPECT_EQ(Ctrl->ActiveModule, c.Module) << c.Name;
        EXPECT_EQ(Ctrl->TrigIn, c.TrigIn) << c.Name;
        EXPECT_EQ(Ctrl->TrigOut, c.TrigOut) << c.Name;
        if (c.Log) {
            EXPECT_TRUE(LogTexts(logStart).contains(QLatin1String(c.Log))) << c.Name;
        }
    }
    // Each device got its full programming; the next selection reset the one before.
    EXPECT_EQ(Sep5.LastPayload(kSETCU), U32Bytes(1)); // back to the minimum
    // Range 2 (20000 uA), output 1, one pulse; then reset to the minimum by the flash selection.
    EXPECT_TRUE(Sep100.Frames.contains(ZQTestFrame(kPARAM, QByteArray::fromHex("0201000001000000"), 4)));
    EXPECT_TRUE(Sep100.Frames.contains(ZQTestFrame(kSETCU, U32Bytes(15000), 4)));
    // Against the full programming above, the range byte falls from 2 to 0; output and pulse count
    // stay.
    EXPECT_EQ(Sep100.LastPayload(kPARAM), QByteArray::fromHex("0001000001000000"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Devc: reset USB SEP 5mA")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Devc: reset device 8")));
    // Colour and program are one byte each: flash 1, 4 gives 0104, background 2, 2 gives 0202.
    EXPECT_EQ(Flash.Frames.mid(Flash.Frames.size() - 2),
              QList<QByteArray>({ZQTestFrame(kNxSETFG, QByteArray::fromHex("0104"), TSimNidlux::Address),
                                 ZQTestFrame(kNxSETBG, QByteArray::fromHex("0202"), TSimNidlux::Address)}));
    EXPECT_EQ(Ctrl->FlashSettings().Program, 4u);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(DevCtrlStimulusTest, CurrentOnlyReachesAnExistingDeviceAndSelectsNothing)
{
    MakeCtrl();
    TZQStimSEP100 s;
    Settings(s, 20000, 12000);
    // Without a device a current-only call selects and programs in full.
    Ctrl->ProgramSEP100(&s, true);
    EXPECT_EQ(Ctrl->ActiveModule, 8);
    EXPECT_EQ(Sep100.Count(kPARAM), 1);
    // Moves the selection to module 1, so that a wrong reselection by the current-only call would
    // show.
    Ctrl->ProgramGanzfeld();
    Sep100.Frames.clear();
    s.Current = 13000;
    Ctrl->ProgramSEP100(&s, true);
    EXPECT_EQ(Ctrl->ActiveModule, 1);
    EXPECT_EQ(Sep100.Commands(), QList<uint16_t>({kSETCU}));
    EXPECT_EQ(Sep100.Current, 13000u);
    EXPECT_EQ(Ctrl->SEP100Settings().Current, 13000);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Devc: program USB SEP 100mA current")));
}

TEST_F(DevCtrlStimulusTest, StimulatorOperations)
{
    MakeCtrl();
    EXPECT_FALSE(Ctrl->IsSEP5Present());
    EXPECT_TRUE(Ctrl->SEP5Off()); // no device yet
    EXPECT_EQ(Ctrl->SEP5Device(), nullptr);
    Ctrl->StartSEP5();
    ASSERT_NE(Ctrl->SEP5Device(), nullptr);
    EXPECT_TRUE(Ctrl->IsSEP5Present());
    EXPECT_TRUE(Sep5.Running);
    Ctrl->StopSEP5();
    EXPECT_FALSE(Sep5.Running);
    // Set in the simulator behind the controller's back: 640 can only come from asking the device,
    // hence one kRCUST.
    Sep5.Current = 640;
    int current = 0;
    EXPECT_TRUE(Ctrl->GetSEP5Current(current));
    EXPECT_EQ(current, 640);
    EXPECT_EQ(Sep5.Count(kRCUST), 1);
    TMessageSink sink;
    Ctrl->SetSEP5Notify(&sink);
    Ctrl->StartSEP5();
    Sep5.SendCurrentReport(650);
    // The report arrives in its own time, so delivery is repeated until the sink holds a message;
    // at(0) below needs one.
    ASSERT_TRUE(WaitUntil([&] {
        sink.Deliver();
        return !sink.Messages.isEmpty();
    }));
    EXPECT_EQ(sink.Messages.at(0).WParam, 650);
    Sep5.Frames.clear();
    EXPECT_TRUE(Ctrl->SEP5Off());
    EXPECT_EQ(Sep5.Commands(), QList<uint16_t>({kDVOFF}));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Devc: start USB SEP 5mA")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Devc: stop USB SEP 5mA")));
    EXPECT_EQ(Sep100.Frames.size(), 0);
}

TEST_F(DevCtrlStimulusTest, FlashUnitOperations)
{
    MakeCtrl();
    // The reset of all modules at start made and opened the unit.
    ASSERT_NE(Ctrl->FlashDevice(), nullptr);
    EXPECT_TRUE(Ctrl->IsFlashDeviceConnected());
    QStringList names;
    Ctrl->ListFlashPrograms(TNidluxCtrl::pkFlash, 1, names);
    EXPECT_EQ(names.size(), 5);
    Ctrl->SetFlashButtonNotify(nullptr);
    EXPECT_EQ(Flash.Frames.value(0), ZQTestFrame(kNxSBUTT, QByteArray::fromHex("0000"), TSimNidlux::Address));
    // The unit changes after the first listing; after ReadFlashPrograms the count must follow from
    // 5 to 7.
    Flash.Hold(0, 1, 7, "New");
    Ctrl->ReadFlashPrograms();
    Ctrl->ListFlashPrograms(TNidluxCtrl::pkFlash, 1, names);
    EXPECT_EQ(names.size(), 7);
    Flash.Frames.clear();
    Ctrl->ResetModule(9);
    EXPECT_EQ(Flash.Frames,
              QList<QByteArray>({ZQTestFrame(kNxSETFG, QByteArray::fromHex("0100"), TSimNidlux::Address),
                                 ZQTestFrame(kNxSETBG, QByteArray::fromHex("0100"), TSimNidlux::Address)}));
}

TEST_F(DevCtrlStimulusTest, FlashUnitStaysClosedUnlessEnabled)
{
    // SetUp listed the unit as enabled; the false in its new entry must be there before MakeCtrl.
    Devs.ClearDevs();
    Devs.AddDev(0, QStringLiteral("Nidlux"), 0, kFlashUnitDevId, 1, 63, false, 0, 0, 0);
    MakeCtrl();
    ASSERT_NE(Ctrl->FlashDevice(), nullptr);
    EXPECT_FALSE(Ctrl->IsFlashDeviceConnected());
    EXPECT_TRUE(Flash.Frames.isEmpty());
}
