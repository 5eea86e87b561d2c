// A Ganzfeld lost while the session runs: told once in a box and the status bar, and
// programmed again when it is back.

#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int kStimulusPanel = 3;

class StimulatorLinkSession : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Stimulators]\nMonitor=1\nGanzfeld G380=1\n"
                                         "[SerialPorts]\nCOM5=/dev/null\n[USB_VCP1]\nFixPort=COM5\n")));
        m_ports = std::make_unique<TFakeSerialPorts>();
        // By its device path: the configuration that maps COM5 is only read at the start.
        Com5 = &m_ports->Add(QStringLiteral("/dev/null"));
        Sim.Serve(*Com5);
        Start();
        m_session = std::make_unique<TPortSession>();
        QObject::connect(m_session.get(), &TPortSession::StatusTextChanged, [this](int Panel, const QString &Text) {
            if (Panel == kStimulusPanel) StimulusPanel = Text;
        });
        m_session->CreateG380();
        m_session->CreateRecord();
    }

    void TearDown() override
    {
        m_session.reset();
        VantrelFixture::TearDown();
    }

    TSimGanzfeld Sim;
    TFakeSerialDevice *Com5 = nullptr;
    QString StimulusPanel;
    std::unique_ptr<TPortSession> m_session;

private:
    std::unique_ptr<TFakeSerialPorts> m_ports;
};
} // namespace

TEST_F(StimulatorLinkSession, ALostGanzfeldIsToldOnceAndProgrammedAgainWhenBack)
{
    TPortSession &session = *m_session;
    TG380Ctrl *g380 = session.G380();
    ASSERT_TRUE(g380 && g380->IsConnected());
    ClearBoxes();
    const QString lost = QStringLiteral("The connection to the stimulator was lost: G380");

    Com5->Unplug();
    g380->PollTimer();
    ASSERT_TRUE(g380->IsLost());
    // Two clock ticks of the window.
    (void)session.CheckStimulatorLinks();
    (void)session.CheckStimulatorLinks();
    EXPECT_EQ(Boxes().filter(lost).size(), 1) << Boxes().join(u'|').toStdString();
    EXPECT_EQ(StimulusPanel, QStringLiteral("Stimulator lost: G380"));

    Sim.Clear();
    Com5->Replug();
    g380->PollTimer();
    ASSERT_TRUE(g380->IsConnected());
    (void)session.CheckStimulatorLinks();
    // Without a Ganzfeld step it is set back to its background, as at a step change.
    EXPECT_EQ(Sim.Lines, QStringList{QStringLiteral("Z")});
    EXPECT_TRUE(StimulusPanel.isEmpty());
    EXPECT_EQ(Boxes().filter(lost).size(), 1);
}
