/*
 * Runs the main window against two simulated devices and checks what goes over the line and what
 * the window then shows. For the stimulation computer a child process serves a pseudo-terminal and
 * writes a transcript, from which the tests read what arrived. For the Ganzfeld a simulator in the
 * test process answers on a fake serial port. In both cases the configuration has to be written
 * and the far end ready before Launch, since the program connects while it starts. The teardown
 * goes the other way: program first, then device, then base fixture.
 */
#include "common/controls/radio_group.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/lorvex_child.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace eogtest;

namespace {

// The main window against our stimulation computer in test mode on a pseudo-terminal named COM9.
class EOGStimLink : public OcumbraFixture
{
protected:
    // Used twice and must agree: the child creates its pseudo-terminal under this path, and the
    // configuration maps COM9 to it.
    QString Link() const { return Root + QStringLiteral("/ttyStim"); }
    QString TranscriptPath() const { return Root + QStringLiteral("/transcript.txt"); }

    // Call it before Launch and inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT here leaves just
    // this helper, and the test would go on without a stimulator.
    void StartStimulator()
    {
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=1\nDefComToStim=COM9\nSyncVersion=1\n"
                                         "[SerialPorts]\nCOM9=") +
                          Link() + QLatin1Char('\n')));
        const QString script = Root + QStringLiteral("/script.txt");
        // The version the simulated computer reports; 1078 is 0x0436.
        WriteBytes(script, "{\"alive\": {\"version\": 1078}}\n");
        m_lorvex = std::make_unique<TLorvexChild>(
            QStringLiteral(LORVEX_PROGRAM), QStringList{QStringLiteral("--pty"), Link(), QStringLiteral("--test"),
                                                        script, QStringLiteral("--transcript"), TranscriptPath()});
        // Waits until the child is ready, as the link path may not exist before that. Its error
        // output goes into the failure text.
        ASSERT_TRUE(m_lorvex->WaitReady()) << m_lorvex->Process().readAllStandardError().toStdString();
    }

    // Reads the transcript anew at each call, because the child keeps adding to it. Lines without
    // " in " are dropped; of the others the part after that mark is kept.
    QStringList Received() const
    {
        QFile file(TranscriptPath());
        // No transcript yet counts as nothing received, so a caller that polls simply goes on
        // waiting.
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const qsizetype at = line.indexOf(QLatin1String(" in ")); at >= 0) lines << line.mid(at + 4);
        return lines;
    }

    // The program ends while the child still holds the other end of the line. In the test without
    // a stimulator m_lorvex is null, and the reset does nothing.
    void TearDown() override
    {
        Finish();
        m_lorvex.reset();
        OcumbraFixture::TearDown();
    }

    std::unique_ptr<TLorvexChild> m_lorvex;
};

// The Ganzfeld on a simulated port, the device enabled in the stimulator list.
class EOGGanzfeld : public OcumbraFixture
{
protected:
    // With Answering false no port is added to the fake ones, so the device is configured but
    // opening its port fails.
    void Start(bool Answering)
    {
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Stimulators]\nGanzfeld G380=1\n"
                                         "[SerialPorts]\nCOM5=/dev/null\n[USB_VCP1]\nFixPort=COM5\n")));
        m_ports = std::make_unique<TFakeSerialPorts>();
        // The name must be the one COM5 is mapped to in the configuration above, or the program
        // looks for a port that nobody serves.
        if (Answering) Sim.Serve(m_ports->Add(QStringLiteral("/dev/null")));
        Launch();
    }
    // The fake ports must outlive the program, which may use its port until it has ended.
    void TearDown() override
    {
        Finish();
        m_ports.reset();
        OcumbraFixture::TearDown();
    }

    // Declared before m_ports and so destroyed after it: the simulator is still there when the
    // port it serves goes away.
    TSimGanzfeld Sim;
    std::unique_ptr<TFakeSerialPorts> m_ports;
};

} // namespace

TEST_F(EOGStimLink, GreetsTheStimulationComputerWithABreakAndTheAliveRequest)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator());
    Launch();
    ASSERT_TRUE(Main().Session().SyncLink());
    // The transcript is written by another process, so the two messages arrive at some later time
    // and have to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return Received().size() >= 2; }));
    const QStringList received = Received();
    EXPECT_TRUE(received.at(0).startsWith(QStringLiteral("sync FE C_BREAK"))) << received.at(0).toStdString();
    EXPECT_TRUE(received.at(1).startsWith(QStringLiteral("sync F0 C_ALIVE"))) << received.at(1).toStdString();
    EXPECT_FALSE(Main().Session().SyncLink()->IsOffline());
}

// Without a link StimInfo still holds usable values. The software version is 0x0436, or 1078, the
// number the script reports in the test above.
TEST_F(EOGStimLink, WithoutAStimulationComputerNoPortIsOpened)
{
    LayOutBase(SysIni());
    Launch();
    EXPECT_FALSE(Main().Session().SyncLink());
    const TStimComputerInfo &info = Main().Session().StimInfo;
    EXPECT_FLOAT_EQ(info.FrameFrequency, 64.0f);
    EXPECT_EQ(info.SoftwareVersion, 0x0436);
    EXPECT_EQ(info.Word1, 0x0400);
    EXPECT_EQ(info.Word2, 0x0500);
}

TEST_F(EOGGanzfeld, ConnectsAndResetsAtCreationAndForEveryRecord)
{
    Start(true);
    TG380Ctrl *g380 = Main().Session().G380();
    ASSERT_TRUE(g380 && g380->IsConnected());
    EXPECT_TRUE(Main().Record()->G380Present);
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false when a
    // parent or its tab page is not shown.
    EXPECT_TRUE(Main().lbG380Err->isHidden());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("USB opened ok.")));
    // Identified first, then reset at creation and when the standard program is shown.
    ASSERT_GE(Sim.Lines.size(), 3);
    EXPECT_TRUE(Sim.Lines.contains(QStringLiteral("S"))) << Sim.Lines.join(u'|').toStdString();
    EXPECT_GE(Sim.Lines.count(QStringLiteral("Z")), 2) << Sim.Lines.join(u'|').toStdString();
    // The number of resets during the start has just a lower bound, so the exact check below
    // counts from here.
    const qsizetype before = Sim.Lines.count(QStringLiteral("Z"));
    Main().ShowRecord();
    // Once for the record, once more as the dark phase is programmed.
    EXPECT_EQ(Sim.Lines.count(QStringLiteral("Z")), before + 2);
    // Halogen steps "Off" and five names; the dim-up of a device that has it.
    EXPECT_EQ(Main().cbHInt->count(), 6);
    EXPECT_EQ(Main().cbHInt->currentIndex(), 0);
    EXPECT_FALSE(Main().edDimUp->isHidden());
    EXPECT_FALSE(Main().gbG380BG->isHidden());
    EXPECT_TRUE(Main().lbBGIntens->isHidden());
    EXPECT_EQ(Main().rgStimSel->Count(), 3);
}

TEST_F(EOGGanzfeld, NoAnsweringGanzfeldShowsThePort)
{
    // The controller object exists without a connection, so code that uses it must ask
    // IsConnected() and not just test the pointer.
    Start(false);
    TG380Ctrl *g380 = Main().Session().G380();
    ASSERT_TRUE(g380);
    EXPECT_FALSE(g380->IsConnected());
    EXPECT_FALSE(Main().lbG380Err->isHidden());
    // Compared as a prefix, since the port follows in the text.
    EXPECT_TRUE(Main().lbG380Err->text().startsWith(QStringLiteral(" G380: Open Error at port:")))
        << Main().lbG380Err->text().toStdString();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("USB not opened")));
}
