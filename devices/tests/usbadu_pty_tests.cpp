/*
 * Runs the logger driver against the simulated logger over a pseudo-terminal and checks recording,
 * a single sweep and the closing of a silent logger. The fixture registers the terminal, connects
 * the simulator to it and then creates the driver with counting callbacks. A test opens the
 * driver, sets the sampling parameters and starts; blocks travel from the simulator through the
 * terminal to the driver, which keeps them until GetVoltageBlock fetches them.
 */
#include "common/config/general_data.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_usb_logger.h"
#include "devices/usbadu/adu_commands.h"
#include "devices/usbadu/usb_adu.h"
#include "platform/clock/clock.h"
#include "platform/testkit/wait_until.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The data logger end to end: the simulated logger on a pseudo-terminal registered as COM8,
// found through the port remembered under Ruri.
class UsbAduPty : public DevicesFixture
{
protected:
    // The range of 5 is the full scale in the voltage sums of the tests. The remembered port and
    // the serving simulator must be in place before a test calls Open.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogVirtualCom | 0x400 | 0x1000);
        GeneralData().BasePath = Dir();
        GeneralData().AduRange = 5;
        Peer = std::make_unique<TPtyPeer>(SysIni(), QStringLiteral("COM8"), Dir());
        // The skip returns from SetUp, so Adu stays null and the test body does not run. TearDown
        // still does, and resetting the null pointer is harmless.
        if (!Peer->IsValid()) GTEST_SKIP() << Peer->ErrorText().toStdString();
        SysIni().WriteString(QStringLiteral("USB_LX2C"), QStringLiteral("Ruri"), QStringLiteral("COM8"));
        Sim.Serve(*Peer);
        Adu = std::make_unique<TUSBAdu>();
        Adu->SetOnError([this](const QString &text, int) { Errors << text; });
        Adu->SetOnData([this](TUSBAdu *) { ++DataCalls; });
        Adu->SetOnTaskDone([this](TUSBAdu *) { ++TaskDoneCalls; });
    }
    // The driver goes first, while the terminal it has open still exists. The peer was given
    // SysIni(), so it goes before the base class is torn down.
    void TearDown() override
    {
        Adu.reset();
        Peer.reset();
        DevicesFixture::TearDown();
    }

    TSimUSBLogger Sim;
    std::unique_ptr<TPtyPeer> Peer;
    std::unique_ptr<TUSBAdu> Adu;
    QStringList Errors;
    int DataCalls = 0;
    int TaskDoneCalls = 0;
};

TEST_F(UsbAduPty, RecordsBlocksFromStartToStop)
{
    Adu->Open();
    ASSERT_TRUE(Adu->IsConnected()) << Adu->StatusText().toStdString();
    ASSERT_TRUE(Adu->ConfigValid());
    EXPECT_EQ(Adu->Config().Serial, 4711u);

    Adu->SetADParameters(3, 64, 0.001, 10, omAuto, 1);
    EXPECT_EQ(Adu->TriggerPeriod(), 100000u);
    EXPECT_EQ(Sim.SamplesPerBlock(), 64);
    // Channel 1 rises by one count a sample from the zero level, channel 2 sits at 1024.
    Sim.Sample = [](uint32_t block, int i, int channel) {
        // Block 1 starts at raw 1948, which is 100 x 5 / 2048 = 0.244 volts; block 4 ends at 1585,
        // or 463 counts. Channel 2 gives 1024 x 5 / 2048 = 2.5.
        return channel == 1 ? uint16_t(2048 - int(block) * 100 - i) : uint16_t(1024);
    };
    Sim.BlocksPerStart = 4;
    ASSERT_TRUE(Adu->Start());
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiSampling);
    ASSERT_TRUE(WaitUntil([&] { return DataCalls == 4; }));

    // GetVoltageBlock receives bare pointers without a length, so the buffers must hold the 64
    // samples set above.
    std::vector<float> ch1(64), ch2(64);
    for (uint32_t expected = 1; expected <= 4; ++expected) {
        uint32_t block = 0, distance = 0;
        ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), ch2.data(), block, distance));
        EXPECT_EQ(block, expected);
        // (2048 - raw) x 5 / 2048 volts.
        EXPECT_FLOAT_EQ(ch1[0], float(expected * 100) * 5.0f / 2048.0f);
        EXPECT_FLOAT_EQ(ch1[63], float(expected * 100 + 63) * 5.0f / 2048.0f);
        EXPECT_FLOAT_EQ(ch2[10], 2.5f);
    }
    uint32_t block = 0, distance = 0;
    // The four blocks were waiting in the driver and came out in order; once they are taken, the
    // call returns false.
    EXPECT_FALSE(Adu->GetVoltageBlock(ch1.data(), ch2.data(), block, distance));

    // Opening already counts one finished task, so the counter is cleared to leave the one from
    // Stop.
    TaskDoneCalls = 0;
    EXPECT_TRUE(Adu->Stop());
    EXPECT_FALSE(Sim.Running);
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    EXPECT_EQ(TaskDoneCalls, 1);
    EXPECT_EQ(Sim.ChecksumErrors, 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// In this mode the driver returns to aiStopped by itself after one block, without a call to Stop.
TEST_F(UsbAduPty, SingleSweep)
{
    Adu->Open();
    ASSERT_TRUE(Adu->ConfigValid());
    Adu->SetADParameters(3, 32, 0.002, 0, omSoft, 1);
    Sim.BlocksPerStart = 1;
    Sim.Data2 = true;
    // The block may come with the start's acknowledge, within the start itself.
    ASSERT_TRUE(Adu->Start());
    ASSERT_TRUE(WaitUntil([&] { return TaskDoneCalls == 2; })); // the one of the open, then the sweep's
    EXPECT_EQ(Adu->AIMode(), TUSBAdu::aiStopped);
    std::vector<float> ch1(32);
    uint32_t block = 0, distance = 0;
    // Channel 2 may be left out by passing a null pointer.
    ASSERT_TRUE(Adu->GetVoltageBlock(ch1.data(), nullptr, block, distance));
    EXPECT_EQ(distance, 250u);
}

TEST_F(UsbAduPty, SilentLoggerIsClosedAfterItsReset)
{
    Adu->Open();
    ASSERT_TRUE(Adu->ConfigValid());
    TTestClock clock;
    TScopedClock scope(clock);
    // RSTAT is silenced after the open, because the open sends it too and needs the answer. The
    // test clock is likewise installed late, so the open runs on the normal one.
    Sim.Silent.insert(AduCmd::RSTAT);
    Sim.OnFrame = [&](const QByteArray &) { QTimer::singleShot(0, [&] { clock.Advance(1001); }); };
    const qsizetype before = Sim.Frames.size();
    // Stop returns true even though the logger never answers; the failure shows in the connection
    // state, AckError and LastError.
    EXPECT_TRUE(Adu->Stop());
    // Two tries, the DTR reset (a pseudo-terminal has no modem lines) and the third try.
    ASSERT_TRUE(WaitUntil([&] { return Sim.Frames.size() >= before + 3; }));
    EXPECT_EQ(Sim.Count(AduCmd::RSTAT), 4); // one more at the open
    EXPECT_FALSE(Adu->IsConnected());
    EXPECT_TRUE(Adu->KeepOpen());
    EXPECT_EQ(Adu->AckError(), TZQUSBDev::AckTimedOut);
    EXPECT_EQ(Adu->LastError(), QStringLiteral("Response Timeout (win error code: 0)"));
}
