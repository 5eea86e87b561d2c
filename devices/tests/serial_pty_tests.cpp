/*
 * Runs TSmallCPort against a pseudo-terminal, so that bytes, refused opens and a lost line come
 * from the operating system instead of a fake device. The fixture's peer holds the far end and is
 * reached as COM7; a test opens that name, drives the peer with Send, Unplug and Replug, and
 * watches the port's handlers. Input arrives through the event loop, so a test has to wait with
 * WaitUntil before it compares what was received.
 */
#include "devices/serial/small_cport.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/pty_peer.h"
#include "platform/clock/clock.h"
#include "platform/testkit/wait_until.h"

#include <cerrno>

class SmallCPortPty : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // The peer is built from SysIni() and Dir(), so the base class has to be set up first.
        Peer = std::make_unique<TPtyPeer>(SysIni(), QStringLiteral("COM7"), Dir());
        ASSERT_TRUE(Peer->IsValid()) << Peer->ErrorText().toStdString();
    }
    void TearDown() override
    {
        // The peer goes before the base class is torn down, the reverse of the set-up, because it
        // was built on the fixture's settings and directory.
        Peer.reset();
        DevicesFixture::TearDown();
    }

    std::unique_ptr<TPtyPeer> Peer;
};

TEST_F(SmallCPortPty, BytesBothWays)
{
    QByteArray received;
    int errors = 0;
    TSmallCPort port;
    port.SetOnReceive([&](TSmallCPort *, const uint8_t *data, int count) {
        received.append(reinterpret_cast<const char *>(data), count);
    });
    port.SetOnError([&](TSmallCPort *) { ++errors; });
    port.SetLineParams(57600, 8, 1, 0, false, false);
    // The lower-case name also shows that the lookup of COM7 does not depend on case.
    port.Open(QStringLiteral("com7"));
    ASSERT_TRUE(port.IsOpen()) << port.LastError().toStdString();
    EXPECT_EQ(port.DevicePath(), Peer->LinkPath());
    // A pseudo-terminal has no modem lines; that is no error.
    port.SetDTR(true);
    port.SetRTS(true);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(errors, 0);

    const QByteArray bytes("\x53\x00\x01\x00\x08\x00\x00\xFE", 8);
    EXPECT_EQ(port.WriteBuffer(reinterpret_cast<const uint8_t *>(bytes.constData()), 8), 8);
    ASSERT_TRUE(Peer->WaitForBytes(8));
    EXPECT_EQ(Peer->Received(), bytes);

    // Bytes with every value pass unchanged: the line is raw.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    Peer->Send(all);
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= all.size(); }));
    EXPECT_EQ(received, all);
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SmallCPortPty, SecondOpenFailsWithErrorOne)
{
    TSmallCPort first;
    TSmallCPort second;
    first.Open(QStringLiteral("COM7"));
    ASSERT_TRUE(first.IsOpen()) << first.LastError().toStdString();
    second.Open(QStringLiteral("COM7"));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastError(), QStringLiteral("Unable to open com port (win error code: %1)").arg(EBUSY));
    EXPECT_TRUE(first.IsOpen());
}

TEST_F(SmallCPortPty, UnpluggedPortIsReopenedAfterFiveSeconds)
{
    TTestClock clock;
    // The five-second wait runs on this clock, so the test can step over it instead of sleeping.
    TScopedClock scoped(clock);
    int opened = 0;
    int reconnected = 0;
    QStringList errors;
    QByteArray received;
    TSmallCPort port;
    port.SetOnOpen([&](TSmallCPort *) { ++opened; });
    port.SetOnReconnect([&](TSmallCPort *) { ++reconnected; });
    port.SetOnError([&](TSmallCPort *sender) { errors << sender->LastError(); });
    port.SetOnReceive([&](TSmallCPort *, const uint8_t *data, int count) {
        received.append(reinterpret_cast<const char *>(data), count);
    });
    port.Open(QStringLiteral("COM7"));
    ASSERT_TRUE(port.IsOpen()) << port.LastError().toStdString();

    Peer->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !port.IsOpen(); }));
    ASSERT_FALSE(errors.isEmpty());
    // The first error is compared, since the handler collects them all; a hang-up shows as EIO on
    // the read.
    EXPECT_EQ(errors.first(), QStringLiteral("ReadFile function failed (win error code: %1)").arg(EIO));
    EXPECT_EQ(port.PollInterval(), 5000);
    EXPECT_TRUE(port.IsPolling());

    ASSERT_TRUE(Peer->Replug());
    clock.Advance(TSmallCPort::PollIntervalClosed);
    ASSERT_TRUE(WaitUntil([&] { return reconnected > 0; }));
    EXPECT_TRUE(port.IsOpen());
    // A reopen reports through OnReconnect and not through OnOpen, so the count of opens stays at
    // one.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(reconnected, 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(port.PollInterval(), 50);

    Peer->Send(QByteArray("back"));
    ASSERT_TRUE(WaitUntil([&] { return received == "back"; }));
}
