/*
 * Checks LptInit, LptWriteByte and LptFree by comparing the system calls a fake ppdev records with
 * the exact list expected. LptInit opens and claims the devices named in section ParallelPorts, or
 * /dev/parport0 if the section has no entry; LptWriteByte then splits an address into base and
 * register and writes to the device of that base. These functions keep their state outside the
 * fixture, so LptFree has to run while the fake still exists. Writes that cannot be carried out
 * reach no device, and the tests also check what they leave in the log.
 */
#include "common/log/log_levels.h"
#include "devices/lpt/lpt_port.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_ppdev.h"

#include <cerrno>
#include <fcntl.h>

namespace {
using TCall = TFakePpdev::TCall;

// The fake has this device from the start; a test that uses one of the other two must first add it
// to Present.
const QString kPort0 = QStringLiteral("/dev/parport0");
const QString kPort1 = QStringLiteral("/dev/parport1");
const QString kPort2 = QStringLiteral("/dev/parport2");
} // namespace

// The parallel-port output on the fake system calls, with a fresh state around every test.
class LptPort : public DevicesFixture
{
protected:
    // LptInit is not handed the fake, so the fake has to exist before a test makes its first port
    // call. The log mask lets the device messages through that the tests look for.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogDevice);
        Ppdev = std::make_unique<TFakePpdev>();
    }
    void TearDown() override
    {
        // Must come before the fake goes, so that the release and close of a port a test left open
        // still land on the fake.
        LptFree();
        Ppdev.reset();
        DevicesFixture::TearDown();
    }

    // The key is the base address in hex, with or without 0x. Call it before LptInit, which opens
    // the mapped devices.
    void MapBase(const QString &key, const QString &device)
    {
        SysIni().WriteString(QStringLiteral("ParallelPorts"), key, device);
    }

    // Hands over the recorded calls and empties the record, so the next comparison covers just
    // what happened since this one. Tests also call it for the emptying alone.
    QList<TCall> TakeCalls()
    {
        const QList<TCall> calls = Ppdev->Calls;
        Ppdev->Calls.clear();
        return calls;
    }

    std::unique_ptr<TFakePpdev> Ppdev;
};

TEST_F(LptPort, DefaultDeviceForBase378)
{
    ASSERT_TRUE(LptInit());
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::Open, kPort0}, {TCall::Claim, kPort0}}));
    // The mask leaves just the access mode, so further open flags do not break the test.
    EXPECT_EQ(Ppdev->LastOpenFlags & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Parallel port ready: /dev/parport0")));

    // The G370's sequence: the control byte to the data register, then 0 or 3 to base + 2;
    // the control register takes only its four low bits.
    LptWriteByte(0x378, 0xA5);
    LptWriteByte(0x37A, 0x03);
    LptWriteByte(0x37A, 0x00);
    // 0xF6 & 0x0F = 0x06, the value expected as the last control write.
    LptWriteByte(0x37A, 0xF6);
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::WriteData, kPort0, 0xA5},
                                         {TCall::WriteControl, kPort0, 0x03},
                                         {TCall::WriteControl, kPort0, 0x00},
                                         {TCall::WriteControl, kPort0, 0x06}}));

    // Ready: a second LptInit touches nothing.
    EXPECT_TRUE(LptInit());
    EXPECT_TRUE(TakeCalls().isEmpty());

    LptFree();
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::Release, kPort0}, {TCall::Close, kPort0}}));
    EXPECT_TRUE(Ppdev->OpenPaths().isEmpty());
    // After LptFree a write is dropped without reopening the device.
    LptWriteByte(0x378, 1);
    EXPECT_TRUE(TakeCalls().isEmpty());
}

// The register is the distance from the mapped base: 0x27A - 0x278 = 2 and 0x3BE - 0x3BC = 2 go to
// control, distance 0 goes to data.
TEST_F(LptPort, MappedBases)
{
    Ppdev->Present << kPort1 << kPort2;
    MapBase(QStringLiteral("278"), kPort1);
    MapBase(QStringLiteral("0x3BC"), kPort2);
    ASSERT_TRUE(LptInit());
    EXPECT_EQ(
        TakeCalls(),
        (QList<TCall>{{TCall::Open, kPort1}, {TCall::Claim, kPort1}, {TCall::Open, kPort2}, {TCall::Claim, kPort2}}));

    LptWriteByte(0x278, 0x11);
    LptWriteByte(0x27A, 0x03);
    LptWriteByte(0x3BE, 0x00);
    LptWriteByte(0x3BC, 0x22);
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::WriteData, kPort1, 0x11},
                                         {TCall::WriteControl, kPort1, 0x03},
                                         {TCall::WriteControl, kPort2, 0x00},
                                         {TCall::WriteData, kPort2, 0x22}}));

    // 0x378 has no entry, and /dev/parport0 was not opened for one: skipped, logged once.
    LptWriteByte(0x378, 0x33);
    LptWriteByte(0x378, 0x34);
    EXPECT_TRUE(TakeCalls().isEmpty());
    EXPECT_EQ(CountLog(QStringLiteral(
                  "LPT write to 0x378 skipped: base 0x378 has no device; add it to section ParallelPorts")),
              1);

    LptFree();
    EXPECT_EQ(TakeCalls(),
              (QList<TCall>{
                  {TCall::Release, kPort1}, {TCall::Close, kPort1}, {TCall::Release, kPort2}, {TCall::Close, kPort2}}));
}

// Two entries with the same device give one open and one claim; claiming it per base would show up
// as extra calls.
TEST_F(LptPort, BasesOnOneDeviceShareIt)
{
    MapBase(QStringLiteral("378"), kPort0);
    MapBase(QStringLiteral("278"), kPort0);
    ASSERT_TRUE(LptInit());
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::Open, kPort0}, {TCall::Claim, kPort0}}));
    LptWriteByte(0x278, 7);
    LptWriteByte(0x378, 8);
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::WriteData, kPort0, 7}, {TCall::WriteData, kPort0, 8}}));
}

// 0x379 - 0x378 = 1 and 0x37B - 0x378 = 3, neither of them data (0) or control (2). Three rounds
// of writes must leave one log line per address.
TEST_F(LptPort, StatusAndFourthRegisterAreNotWritten)
{
    ASSERT_TRUE(LptInit());
    TakeCalls();
    for (int i = 0; i < 3; ++i) {
        LptWriteByte(0x379, 0xFF);
        LptWriteByte(0x37B, 0x01);
    }
    EXPECT_TRUE(TakeCalls().isEmpty());
    EXPECT_EQ(CountLog(QStringLiteral("LPT write to 0x379 skipped: register 1 of a parallel port cannot be written")),
              1);
    EXPECT_EQ(CountLog(QStringLiteral("LPT write to 0x37B skipped: register 3 of a parallel port cannot be written")),
              1);
    EXPECT_EQ(LogTagOf(QStringLiteral("LPT write to 0x379 skipped: register 1 of a parallel port cannot be written")),
              QStringLiteral("DEV"));
}

// Even 0x379, which is logged once a port is ready, stays silent here: without a successful
// LptInit a write ends before its register is looked at.
TEST_F(LptPort, NothingBeforeASuccessfulInit)
{
    LptWriteByte(0x378, 1);
    LptWriteByte(0x37A, 3);
    LptWriteByte(0x379, 3);
    EXPECT_TRUE(Ppdev->Calls.isEmpty());
    EXPECT_TRUE(LogTexts().isEmpty());
}

TEST_F(LptPort, FailedDeviceGivesFalseAndIsTriedAgain)
{
    const QString remedy =
        QStringLiteral("load the kernel module ppdev and give the user access to the device (its group, usually lp)");
    struct TCase
    {
        const char *title;
        bool openFails; // else the claim fails
        int error;
        QList<TCall> calls;
    };
    // A refused claim is followed by a close but no release, because the claim was never held.
    const TCase cases[] = {
        {"no permission", true, EACCES, {{TCall::Open, kPort0}}},
        {"no module", true, ENOENT, {{TCall::Open, kPort0}}},
        {"claim refused", false, EBUSY, {{TCall::Open, kPort0}, {TCall::Claim, kPort0}, {TCall::Close, kPort0}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        Ppdev->OpenErrors.clear();
        Ppdev->ClaimErrors.clear();
        if (c.openFails && c.error != ENOENT) Ppdev->OpenErrors.insert(kPort0, c.error);
        // ENOENT is produced by taking the device away, not by an entry in OpenErrors.
        if (c.error == ENOENT) Ppdev->Present.remove(kPort0);
        if (!c.openFails) Ppdev->ClaimErrors.insert(kPort0, c.error);
        // Marks where this case begins in the log, so the comparison below proves that LptInit
        // adds exactly one line.
        const qsizetype from = LogSize();
        EXPECT_FALSE(LptInit());
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_TRUE(Ppdev->OpenPaths().isEmpty());
        EXPECT_EQ(LogTexts(from),
                  QStringList{QStringLiteral("Parallel port /dev/parport0 not available (errno %1: %2): ")
                                  .arg(c.error)
                                  .arg(QString::fromLocal8Bit(std::strerror(c.error))) +
                              remedy});
        LptWriteByte(0x378, 1);
        EXPECT_TRUE(TakeCalls().isEmpty());

        // Mended, the next LptInit succeeds.
        Ppdev->OpenErrors.clear();
        Ppdev->ClaimErrors.clear();
        Ppdev->Present << kPort0;
        EXPECT_TRUE(LptInit());
        LptWriteByte(0x378, 1);
        // The list also holds the open and claim of the retry, hence just the last call is
        // compared.
        EXPECT_EQ(TakeCalls().last(), (TCall{TCall::WriteData, kPort0, 1}));
        // Without this the next case would find the port ready, and LptInit would return true
        // without trying the device.
        LptFree();
        TakeCalls();
    }
}

// The device whose claim failed is closed only, while the one already claimed is released and then
// closed. After that even base 0x378, whose own device had opened, takes no writes.
TEST_F(LptPort, OneFailingDeviceReleasesTheOthers)
{
    Ppdev->Present << kPort1;
    MapBase(QStringLiteral("378"), kPort0);
    MapBase(QStringLiteral("278"), kPort1);
    Ppdev->ClaimErrors.insert(kPort1, EBUSY);
    EXPECT_FALSE(LptInit());
    EXPECT_EQ(TakeCalls(), (QList<TCall>{{TCall::Open, kPort0},
                                         {TCall::Claim, kPort0},
                                         {TCall::Open, kPort1},
                                         {TCall::Claim, kPort1},
                                         {TCall::Close, kPort1},
                                         {TCall::Release, kPort0},
                                         {TCall::Close, kPort0}}));
    EXPECT_TRUE(Ppdev->OpenPaths().isEmpty());
    LptWriteByte(0x378, 1);
    EXPECT_TRUE(TakeCalls().isEmpty());
}
