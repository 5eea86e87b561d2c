/*
 * Opens serial ports for named USB devices and checks which port, line settings, bus address and
 * header size each name leads to. The port comes from a fixed port in the configuration, from the
 * one remembered under the key "Ruri", or from autodetection by product id, and the result is
 * written back to the configuration. The first fixture works on the port doubles Com5 and Com6,
 * which record their settings and how often they were opened. The second one talks to a pseudo
 * terminal, so received bytes can be followed as well.
 */
#include "common/config/com_ports.h"
#include "devices/testkit/pty_peer.h"
#include "devices/usb/usb_cport.h"
#include "platform/testkit/wait_until.h"
#include "usb_test_support.h"

#include <gtest/gtest.h>

namespace {
// Puts the enumeration back after a test that replaced it.
struct TListerGuard
{
    // The lister is set through a free function and stays in place after the test. Resetting it in
    // the destructor also covers a test that leaves early through an ASSERT.
    explicit TListerGuard(TSerialPortLister lister) { SetSerialPortLister(std::move(lister)); }
    ~TListerGuard() { SetSerialPortLister({}); }
};
} // namespace

using USBCPort = USBFixture;

TEST_F(USBCPort, DeviceTableGivesLineAddressHeaderAndLogBit)
{
    // The handshake asked for by the caller has an effect only on the VCP rows and the unknown
    // device: there it gives 115200 baud with handshake, while USB_VCP1 without it runs at 921600.
    // USB_LX2C, USB_UMBRO2 and USB_NXL are asked for it too and still open without.
    struct TRow
    {
        const char *Name;
        bool Handshake; // asked by the caller
        int Address;
        int Header;
        int LogBit;
        uint32_t Baud;
        bool LineHandshake;
        const char *BaudKey; // written back, "<none>" for a fixed rate
    } rows[] = {
        {"USB_LX2C", true, 0, 8, 0x400, 921600, false, "921600"},
        {"USB_LXII", false, 7, 12, 0x400, 750000, false, "<none>"},
        {"USB_VCP1", true, -1, 8, 0x200, 115200, true, "115200"},
        {"USB_VCP1", false, -1, 8, 0x200, 921600, false, "921600"},
        {"USB_VCP2", true, -1, 8, 0x800000, 115200, true, "115200"},
        {"USB_DA", false, -1, 8, 0x400000, 921600, false, "921600"},
        {"USB_UMBRO2", true, 8, 8, 0x400000, 38400, false, "38400"},
        {"USB_SEP_5", false, 3, 8, 0x80000, 38400, false, "38400"},
        {"USB_SEP_100", false, 4, 8, 0x80000, 38400, false, "38400"},
        {"USB_NXL", true, 5, 8, 0x200000, 38400, false, "38400"},
        // Unknown devices keep address and log bit and are opened as the VCP1 is.
        {"USB_OTHER", true, -1, 8, 0x4000, 115200, true, "115200"},
    };
    for (const TRow &row : rows) {
        const QString name = QLatin1String(row.Name);
        // Opening writes the baud rate back. USB_VCP1 comes twice, and without erasing the section
        // its second row would find the 115200 of the first instead of choosing 921600. The fixed
        // port lies in the same section and has to be set after that.
        SysIni().EraseSection(name);
        FixPort(name, QStringLiteral("COM5"));
        // A new object for each row, so that address and log bit of the unknown device are the
        // initial values and not those of the row before.
        TUSBCPort port;
        port.OpenDevice(name, row.Handshake);
        ASSERT_TRUE(port.IsConnected()) << row.Name << " " << port.StatusText().toStdString();
        EXPECT_EQ(port.BusAddress(), row.Address) << row.Name;
        EXPECT_EQ(port.HeaderSize(), row.Header) << row.Name;
        EXPECT_EQ(port.LogLevel(), row.LogBit) << row.Name;
        EXPECT_EQ(Com5->Settings.BaudRate, row.Baud) << row.Name;
        EXPECT_EQ(Com5->Settings.Handshake, row.LineHandshake) << row.Name;
        EXPECT_EQ(Com5->Settings.DataBits, 8) << row.Name;
        EXPECT_EQ(Com5->Settings.StopBits, 0) << row.Name;
        EXPECT_FALSE(Com5->Settings.EvenParity) << row.Name;
        EXPECT_EQ(SysValue(name, QStringLiteral("Baud")), QLatin1String(row.BaudKey)) << row.Name;
        EXPECT_EQ(SysValue(name, QStringLiteral("Ruri")), QStringLiteral("COM5")) << row.Name;
        EXPECT_EQ(port.DeviceName(), name);
        port.CloseDevice();
    }
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("open VCP COM5 for USB_VCP1 at 115200 baud, FlowCtrl=1 (small)")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Use fix port COM5")));
    EXPECT_EQ(LogTagOf(QStringLiteral("Use fix port COM5")), QStringLiteral("VCP"));
}

TEST_F(USBCPort, ConfiguredBaudRateIsUsed)
{
    FixPort(QStringLiteral("USB_SEP_5"), QStringLiteral("COM5"));
    // A Baud key that is already there takes precedence over the 38400 this device gets by
    // default.
    SysIni().WriteInteger(QStringLiteral("USB_SEP_5"), QStringLiteral("Baud"), 57600);
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_SEP_5"), false);
    ASSERT_TRUE(port.IsConnected());
    EXPECT_EQ(Com5->Settings.BaudRate, 57600u);
}

TEST_F(USBCPort, NoPortFoundGivesStatusAndWritesDefaults)
{
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_LX2C"), false);
    EXPECT_FALSE(port.IsConnected());
    // With no fixed port, no remembered port and no autodetection there is nothing to open. The
    // "?" in the text is the default written for the key "Ruri".
    EXPECT_EQ(port.StatusText(), QStringLiteral("USB_LX2C: ? not connected"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("USB_LX2C: ? not connected")));
    EXPECT_EQ(SysValue(QStringLiteral("USB_LX2C"), QStringLiteral("FixPort")), QStringLiteral("(no)"));
    EXPECT_EQ(SysValue(QStringLiteral("USB_LX2C"), QStringLiteral("Ruri")), QStringLiteral("?"));
    EXPECT_EQ(Com5->OpenCount, 0);
}

TEST_F(USBCPort, RemembersAndReusesTheFoundPort)
{
    // The fixed port is gone: the port remembered from last time is opened instead.
    SysIni().WriteString(QStringLiteral("SerialPorts"), QStringLiteral("COM9"), Dir() + QStringLiteral("/gone"));
    // COM9 is mapped to a path that does not exist, so the fixed port cannot be used and the
    // search goes on to the remembered COM6.
    FixPort(QStringLiteral("USB_SEP_100"), QStringLiteral("COM9"));
    SysIni().WriteString(QStringLiteral("USB_SEP_100"), QStringLiteral("Ruri"), QStringLiteral("COM6"));
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_SEP_100"), false);
    ASSERT_TRUE(port.IsConnected());
    EXPECT_EQ(port.PortName(), QStringLiteral("COM6"));
    EXPECT_EQ(Com6->OpenCount, 1);
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("Use fix port COM9")));

    // A remembered port that is not there leaves the device unconnected.
    port.CloseDevice();
    // The fixed and the remembered port now both name COM9, which leaves nothing to fall back on.
    // The port was closed first because OpenDevice does nothing on an open one.
    SysIni().WriteString(QStringLiteral("USB_SEP_100"), QStringLiteral("Ruri"), QStringLiteral("COM9"));
    port.OpenDevice(QStringLiteral("USB_SEP_100"), false);
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(port.StatusText(), QStringLiteral("USB_SEP_100: COM9 not connected"));
}

TEST_F(USBCPort, AutodetectionFindsTheProductId)
{
    SysIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("AutodetectUSB"), true);
    const TListerGuard lister([] {
        TSerialPortEntry other{QStringLiteral("/dev/zero"), 0x0403, 0xDD28, QStringLiteral("A1")};
        // Both entries share the first id, so only the product id tells them apart. The one that
        // belongs to USB_LX2C is listed second: taking simply the first entry would open COM6.
        TSerialPortEntry logger{QStringLiteral("/dev/null"), 0x0403, 0xDD29, QStringLiteral("B2")};
        return QList<TSerialPortEntry>{other, logger};
    });
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_LX2C"), false);
    ASSERT_TRUE(port.IsConnected());
    EXPECT_EQ(port.PortName(), QStringLiteral("COM5"));
    EXPECT_EQ(SysValue(QStringLiteral("USB_LX2C"), QStringLiteral("Ruri")), QStringLiteral("COM5"));
    EXPECT_EQ(Com6->OpenCount, 0);

    // Another product id finds the other port.
    TUSBCPort ganzfeld;
    // The first port object still holds COM5 while this one opens COM6, so both ids are resolved
    // from the same list.
    ganzfeld.OpenDevice(QStringLiteral("USB_VCP1"), true);
    ASSERT_TRUE(ganzfeld.IsConnected());
    EXPECT_EQ(ganzfeld.PortName(), QStringLiteral("COM6"));
}

TEST_F(USBCPort, OpenOnAnOpenPortAndCloseForGood)
{
    FixPort(QStringLiteral("USB_NXL"), QStringLiteral("COM5"));
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_NXL"), false);
    ASSERT_TRUE(port.IsConnected());
    // A call on an open port is ignored: the device name stays USB_NXL and the port is not opened
    // a second time.
    port.OpenDevice(QStringLiteral("USB_SEP_5"), false);
    EXPECT_EQ(port.DeviceName(), QStringLiteral("USB_NXL"));
    EXPECT_EQ(Com5->OpenCount, 1);

    // Lost and waiting to be reopened: closing the device ends the reopen attempts too.
    port.ReportError(3, 5);
    // After the error the port is closed but KeepOpen() stays true, which is the state in which
    // PollTimer() tries to reopen it.
    EXPECT_FALSE(port.IsConnected());
    EXPECT_TRUE(port.KeepOpen());
    port.CloseDevice();
    EXPECT_FALSE(port.KeepOpen());
    // With KeepOpen() false the timer must not open anything; a reopen would raise the count to 2.
    port.PollTimer();
    EXPECT_EQ(Com5->OpenCount, 1);
}

TEST_F(USBCPort, CloseLogsThePort)
{
    FixPort(QStringLiteral("USB_NXL"), QStringLiteral("COM5"));
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_NXL"), false);
    port.CloseDevice();
    EXPECT_FALSE(port.IsConnected());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("closed: COM5")));
}

// Offers a pseudo terminal as COM8, so that a test can send bytes from the far end of the line.
class USBCPortPty : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Peer = std::make_unique<TPtyPeer>(SysIni(), QStringLiteral("COM8"), Dir());
        // Where no pseudo terminal can be made the tests are skipped. The test body does not run
        // then, but TearDown() still does.
        if (!Peer->IsValid()) GTEST_SKIP() << Peer->ErrorText().toStdString();
    }
    void TearDown() override
    {
        // The peer was built with SysIni() and Dir() of the base fixture and is therefore released
        // before the base is torn down.
        Peer.reset();
        DevicesFixture::TearDown();
    }
    std::unique_ptr<TPtyPeer> Peer;
};

TEST_F(USBCPortPty, RuriKeyOpensThePseudoTerminal)
{
    SysIni().WriteString(QStringLiteral("USB_LX2C"), QStringLiteral("Ruri"), QStringLiteral("COM8"));
    TUSBCPort port;
    int received = 0;
    port.OpenDevice(QStringLiteral("USB_LX2C"), false);
    ASSERT_TRUE(port.IsConnected()) << port.StatusText().toStdString();
    EXPECT_EQ(port.PortName(), QStringLiteral("COM8"));
    EXPECT_EQ(port.LineSettings().BaudRate, 921600u);

    // Received blocks reach the copy buffer.
    Peer->Send(QByteArray("R12345"));
    // The bytes arrive some time after Send(), so the count is polled until all 6 of "R12345" are
    // there, and only then is the buffer compared.
    ASSERT_TRUE(WaitUntil([&] {
        received = port.CopyCapacity();
        return received >= 6;
    }));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(port.CopyBuffer()), 6), QByteArray("R12345"));
}

TEST_F(USBCPortPty, AutodetectionOnThePseudoTerminal)
{
    SysIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("AutodetectUSB"), true);
    const QString link = Peer->LinkPath();
    // The lister is stored and called later, so it keeps its own copy of the path. It reports the
    // path of the terminal, and the port opened for it carries the configured name COM8.
    const TListerGuard lister([link] {
        return QList<TSerialPortEntry>{TSerialPortEntry{link, 0x0403, 0xDD31, QStringLiteral("S5")}};
    });
    TUSBCPort port;
    port.OpenDevice(QStringLiteral("USB_SEP_5"), false);
    ASSERT_TRUE(port.IsConnected()) << port.StatusText().toStdString();
    EXPECT_EQ(port.PortName(), QStringLiteral("COM8"));
    EXPECT_EQ(SysIni().ReadString(QStringLiteral("USB_SEP_5"), QStringLiteral("Ruri"), QString()),
              QStringLiteral("COM8"));
}
