// The Ganzfeld G380 programmed in a step's mode against the simulated Ganzfeld on a fake port.

#include "fullfield/recording/core/g380_step.h"

#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "platform/testkit/qstring_printer.h"

#include <functional>
#include <memory>
#include <optional>

namespace {

// Runs the real controller against the simulated Ganzfeld. The controller reaches the simulator
// through a fake COM5, and the tests judge its work by the lines collected in Sim.Lines.
class G380StepTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        GeneralData().ChannelCount = 6;
        GeneralData().BasePath = Dir();
        SysIni().WriteString(QStringLiteral("SerialPorts"), QStringLiteral("COM5"), QStringLiteral("/dev/null"));
        // Ties the controller's port setting to COM5, the name under which the simulator is served
        // below. Both entries and the fake port have to exist before Connect().
        SysIni().WriteString(QStringLiteral("USB_VCP1"), QStringLiteral("FixPort"), QStringLiteral("COM5"));
        m_ports = std::make_unique<TFakeSerialPorts>();
        Sim.Serve(m_ports->Add(QStringLiteral("COM5")));
        Ganzfeld = std::make_unique<TG380Ctrl>();
        Ganzfeld->Connect();
        // Drops the lines exchanged while connecting, so that the first line a test sees is the
        // first one of its own programming.
        Sim.Clear();
        m_record = std::make_unique<TPortData>();
    }

    void TearDown() override
    {
        m_record.reset();
        // The controller goes before the fake ports over which it is connected, and the base class
        // is torn down last.
        Ganzfeld.reset();
        m_ports.reset();
        DevicesFixture::TearDown();
    }

    TTestSet &NewStep(int Code)
    {
        TTestSet &step = *m_record->AddStep(QString());
        step.SetStimCode(uint8_t(Code));
        return step;
    }

    TSimGanzfeld Sim;
    std::unique_ptr<TG380Ctrl> Ganzfeld;

private:
    std::unique_ptr<TFakeSerialPorts> m_ports;
    std::unique_ptr<TPortData> m_record;
};

struct TModeCase
{
    const char *Name;
    std::function<void(TTestSet &)> Setup;
    // Passed to ProgramG380StepMode() as its last argument; the expected V line below depends on
    // it or on the flash program.
    bool Force;
    QString VFlag;
    QString Line; // a line the mode's sequence holds, matched at its start
};

class G380ModeTest : public G380StepTest, public ::testing::WithParamInterface<TModeCase>
{
};

// Each sequence has to begin with Z and then the V line. The line typical of the mode may stand
// anywhere, since the other commands around it differ from mode to mode.
TEST_P(G380ModeTest, ProgramsTheModeOfTheStep)
{
    const TModeCase &c = GetParam();
    TTestSet &step = NewStep(26);
    c.Setup(step);
    ASSERT_TRUE(Ganzfeld->IsConnected());
    EXPECT_TRUE(ProgramG380StepMode(*Ganzfeld, step, c.Force));
    // Guards the two indexed reads that follow; with fewer lines they would run past the end.
    ASSERT_GE(Sim.Lines.size(), 2);
    EXPECT_EQ(Sim.Lines.at(0), QStringLiteral("Z"));
    EXPECT_EQ(Sim.Lines.at(1), c.VFlag);
    bool found = false;
    for (const QString &line : Sim.Lines)
        found = found || line.startsWith(c.Line);
    EXPECT_TRUE(found) << c.Line.toStdString() << " in " << Sim.Lines.join(QLatin1Char('|')).toStdString();
}

// The last three cases cover the V line in flash mode. 0x01000002 gives V=N, or V=Y when forced by
// the argument; 0x01000202 differs only in the bit 0x200 and gives V=Y without that argument.
// Their set-ups choose no mode, so they also show that a new step is programmed as a flash.
INSTANTIATE_TEST_SUITE_P(
    Modes, G380ModeTest,
    ::testing::Values(TModeCase{"Flicker",
                                [](TTestSet &S) {
                                    S.G380Mode = 2;
                                    // Numbers are padded to a fixed width in the commands: the 30
                                    // becomes 030 here, and the 250 in the multiflash case becomes
                                    // 0250.
                                    S.FlickerFreq = 30;
                                    S.FlickerT = {1, 1, 1, 1, 1, 1};
                                    S.FlickerC.fill(QStringLiteral("W,S,000,100,1000"));
                                },
                                false, QStringLiteral("V=N"), QStringLiteral("F=F,030")},
                      TModeCase{"FullColour",
                                [](TTestSet &S) {
                                    S.G380Mode = 3;
                                    S.FullColFlash = 1;
                                    S.FullColPulse = 200;
                                    S.FullColFL[0] = 50;
                                },
                                false, QStringLiteral("V=N"), QStringLiteral("J=T,O,200")},
                      TModeCase{"Multiflash",
                                [](TTestSet &S) {
                                    S.G380Mode = 4;
                                    S.MultiFlashUsed[0] = S.MultiFlashUsed[1] = true;
                                    S.MultiFlashDist[0] = 250;
                                },
                                false, QStringLiteral("V=N"), QStringLiteral("_D=P,0,0250,ZQ")},
                      TModeCase{"LILS",
                                [](TTestSet &S) {
                                    S.G380Mode = 5;
                                    S.LILSFix = true;
                                },
                                false, QStringLiteral("V=N"), QStringLiteral("R=M")},
                      TModeCase{"Multistep",
                                [](TTestSet &S) {
                                    S.G380Mode = 7;
                                    S.MStepCount = 1;
                                    // The command has another order than the initialiser: the 10
                                    // is written as 0010 ahead of the 100 as 0100.
                                    S.MStep[0] = {QStringLiteral("G"), 100, true, 10};
                                },
                                false, QStringLiteral("V=N"), QStringLiteral("_I=P,0,G,0010,0100,1")},
                      TModeCase{"FlashForced", [](TTestSet &S) { S.FlashProgram = 0x01000002; }, true,
                                QStringLiteral("V=Y"), QStringLiteral("B=N")},
                      TModeCase{"FlashForcedByItsWord", [](TTestSet &S) { S.FlashProgram = 0x01000202; }, false,
                                QStringLiteral("V=Y"), QStringLiteral("B=N")},
                      TModeCase{"Flash", [](TTestSet &S) { S.FlashProgram = 0x01000002; }, false, QStringLiteral("V=N"),
                                QStringLiteral("B=N")}),
    [](const ::testing::TestParamInfo<TModeCase> &Info) { return std::string(Info.param.Name); });

TEST_F(G380StepTest, AnotherStimulusLeavesTheGanzfeldAlone)
{
    TTestSet &step = NewStep(22);
    // Forcing makes no difference for a stimulus other than code 26: the result is false and not
    // one line may reach the device.
    EXPECT_FALSE(ProgramG380StepMode(*Ganzfeld, step, true));
    EXPECT_TRUE(Sim.Lines.isEmpty());
}

TEST_F(G380StepTest, FullColourTableTakesTheStepsSetsInOrder)
{
    TTestSet &step = NewStep(26);
    step.FullColFlash = 2;
    step.FullColPulse = 7;
    // Each of the four sets gets its own ten, so a swapped set or colour shows in the number.
    // Values 10 to 16, 20 to 26, 30 to 36 and 40 to 46 follow the flash 2 and the pulse 7, which
    // makes 2 + 4 * 7 = 30 entries.
    for (int c = 0; c < 7; ++c) {
        step.FullColBG[size_t(c)] = 10 + c;
        step.FullColFL[size_t(c)] = 20 + c;
        step.FullColBG2[size_t(c)] = 30 + c;
        step.FullColFL2[size_t(c)] = 40 + c;
    }
    const TG380FullColourTable table = G380FullColourOf(step);
    const std::array<int, 30> expected = {2,  7,  10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25,
                                          26, 30, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43, 44, 45, 46};
    EXPECT_EQ(table.Values, expected);
}

TEST_F(G380StepTest, UltravioletSettingsAreNoticed)
{
    const struct
    {
        const char *Name;
        // FFF7FF lacks a single bit compared with FFFFFF, bit 11, and that alone has to change the
        // notice.
        QString Capabilities;
        int FlashProgram;
        // Empty when no notice is expected; the colour is then not compared.
        std::optional<QString> Text;
        TColor Colour;
    } cases[] = {
        // Step 1 of the ultraviolet LEDs: colour 7 in bits 28-30.
        {"UV LEDs", QStringLiteral("FFFFFF"), 0x71000000, QStringLiteral("UV Light is on - please use glasses!"),
         clRed},
        {"no UV LEDs", QStringLiteral("FFF7FF"), 0x71000000,
         QStringLiteral("Your GF G380 does not support this UV program!"), clGreen},
        {"red LEDs", QStringLiteral("FFFFFF"), 0x21000000, std::nullopt, clBlack},
    };
    for (const auto &c : cases) {
        Ganzfeld->Disconnect();
        // Changed between disconnecting and connecting, so that the new connection is made with
        // the capabilities of this case.
        Sim.Capabilities = c.Capabilities;
        Ganzfeld->Connect();
        ASSERT_TRUE(Ganzfeld->IsConnected()) << c.Name;
        TTestSet &step = NewStep(26);
        step.FlashProgram = c.FlashProgram;
        // Programming succeeds even where the ultraviolet LEDs are lacking. The operator learns of
        // it only through the notice, which is asked for afterwards because it depends on what was
        // programmed.
        ASSERT_TRUE(ProgramG380StepMode(*Ganzfeld, step, false)) << c.Name;
        const std::optional<TG380Notice> notice = G380UltravioletNotice(*Ganzfeld);
        ASSERT_EQ(notice.has_value(), c.Text.has_value()) << c.Name;
        if (!notice) continue;
        EXPECT_EQ(notice->Text, *c.Text);
        EXPECT_EQ(notice->Colour, c.Colour) << c.Name;
    }
}

TEST_F(G380StepTest, RefusedSettingFails)
{
    // Set after SetUp() has connected, so the error reply meets the programming and not the
    // connection. The flash program is one that succeeds in the mode tests, which leaves the reply
    // as the cause of the failure.
    Sim.Default = {TSimG380Reply::Text(QStringLiteral("ER"))};
    TTestSet &step = NewStep(26);
    step.FlashProgram = 0x01000002;
    EXPECT_FALSE(ProgramG380StepMode(*Ganzfeld, step, false));
}

} // namespace
