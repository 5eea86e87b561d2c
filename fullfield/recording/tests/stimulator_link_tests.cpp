// A Ganzfeld lost while the program runs: told once in a box and the status bar, and
// programmed again when it is back.

#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int kStimulusPanel = 3;

class StimulatorLinkWindow : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Stimulators]\nMonitor=1\nGanzfeld G380=1\n"
                                         "[SerialPorts]\nCOM5=/dev/null\n[USB_VCP1]\nFixPort=COM5\n")));
        m_ports = std::make_unique<TFakeSerialPorts>();
        Com5 = &m_ports->Add(QStringLiteral("COM5"));
        Sim.Serve(*Com5);
    }

    TSimGanzfeld Sim;
    TFakeSerialDevice *Com5 = nullptr;

private:
    std::unique_ptr<TFakeSerialPorts> m_ports;
};
} // namespace

TEST_F(StimulatorLinkWindow, ALostGanzfeldIsToldOnceAndProgrammedAgainWhenBack)
{
    Launch();
    TfmPort &port = Port();
    TG380Ctrl *g380 = port.G380();
    ASSERT_TRUE(g380 && g380->IsConnected());
    ClearBoxes();
    const QString lost = QStringLiteral("The connection to the stimulator was lost: G380");

    Com5->Unplug();
    g380->PollTimer();
    ASSERT_TRUE(g380->IsLost());
    Invoke(&port, "ClockEvent");
    Invoke(&port, "ClockEvent");
    EXPECT_EQ(Boxes().filter(lost).size(), 1) << Boxes().join(u'|').toStdString();
    EXPECT_EQ(port.StatusText(kStimulusPanel), QStringLiteral("Stimulator lost: G380"));

    Sim.Clear();
    Com5->Replug();
    g380->PollTimer();
    ASSERT_TRUE(g380->IsConnected());
    Invoke(&port, "ClockEvent");
    // Without a Ganzfeld step it is set back to its background, as at a step change.
    EXPECT_EQ(Sim.Lines, QStringList{QStringLiteral("Z")});
    EXPECT_TRUE(port.StatusText(kStimulusPanel).isEmpty());
    EXPECT_EQ(Boxes().filter(lost).size(), 1);
}
