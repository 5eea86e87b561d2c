/*
 * Checks how serial port names become device paths and back, which paths pass as a usable port,
 * and how an FTDI adapter is picked from the list of ports. Each test writes a [SerialPorts]
 * section with LayOutBase and then calls Start, because the lookups use the loaded configuration.
 * A pseudo terminal, /dev/null and a replaced port lister take the place of real hardware.
 */
#include "common/testkit/config_install.h"

#include <pty.h>

class ComPorts : public ConfigInstall
{
};

TEST_F(ComPorts, DevicePathOfAPortName)
{
    LayOutBase(QStringLiteral("[SerialPorts]\nCOM3=/dev/ttyUSB0\ncom9 = /dev/serial/by-id/adapter\n"));
    Start();
    struct TCase
    {
        const char *name;
        const char *path;
    };
    // An entry of the ini wins, with case ignored on both sides. Other names follow COMn to
    // /dev/ttyS(n-1), so Com12 gives ttyS11, and COM0 has no path because n starts at 1. A device
    // path passes through unchanged.
    const TCase cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"Com12", "/dev/ttyS11"},
        {"COM3", "/dev/ttyUSB0"},
        {"com3", "/dev/ttyUSB0"},
        {"COM9", "/dev/serial/by-id/adapter"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"COM0", ""},
        {"LPT1", ""},
        {"?", ""},
        {"", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ComPortDevicePath(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
    EXPECT_EQ(ComPortNameOf(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("COM3"));
    EXPECT_EQ(ComPortNameOf(QStringLiteral("/dev/ttyUSB7")), QStringLiteral("/dev/ttyUSB7"));

    // Without a configuration only the fixed rule applies.
    FreeSystemConfig();
    // COM3 was /dev/ttyUSB0 while the entry was loaded; now 3 - 1 = 2 decides.
    EXPECT_EQ(ComPortDevicePath(QStringLiteral("COM3")), QStringLiteral("/dev/ttyS2"));
}

TEST_F(ComPorts, ProbeTakesOnlyCharacterDevices)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString pty = QString::fromLocal8Bit(name);
    WriteText(Root + QStringLiteral("/plain"), QStringLiteral("x"));
    // COM7 is a character device, COM8 a plain file, COM9 a path that does not exist and COM10 a
    // folder.
    LayOutBase(QStringLiteral("[SerialPorts]\nCOM7=") + pty + QStringLiteral("\nCOM8=") + Root +
               QStringLiteral("/plain\nCOM9=") + Root + QStringLiteral("/missing\nCOM10=") + Root + QLatin1Char('\n'));
    Start();
    EXPECT_TRUE(ProbeComPort(QStringLiteral("COM7")));
    EXPECT_TRUE(ProbeComPort(QStringLiteral("com7")));
    EXPECT_TRUE(ProbeComPort(pty));
    EXPECT_FALSE(ProbeComPort(QStringLiteral("COM8")));
    EXPECT_FALSE(ProbeComPort(QStringLiteral("COM9")));
    EXPECT_FALSE(ProbeComPort(QStringLiteral("COM10")));
    EXPECT_FALSE(ProbeComPort(QStringLiteral("?")));
    ::close(slave);
    ::close(master);
}

TEST_F(ComPorts, FtdiDetection)
{
    LayOutBase(QStringLiteral("[SerialPorts]\nCOM4=/dev/null\n"));
    Start();
    const QString missing = Root + QStringLiteral("/ttyUSB9");
    struct TCase
    {
        const char *title;
        QList<TSerialPortEntry> ports;
        bool found;
        QString ruri;
    };
    // In the first case the vendor rules out 0x1234, the product rules out 0x6001 and the missing
    // node rules out A, so B is taken before C and its path is reported as COM4.
    const TCase cases[] = {
        {"first present adapter of the product",
         {{QStringLiteral("/dev/null"), 0x1234, 0xDD32, QString()},
          {QStringLiteral("/dev/null"), 0x0403, 0x6001, QString()},
          {missing, 0x0403, 0xDD32, QStringLiteral("A")},
          {QStringLiteral("/dev/null"), 0x0403, 0xDD32, QStringLiteral("B")},
          {QStringLiteral("/dev/zero"), 0x0403, 0xDD32, QStringLiteral("C")}},
         true,
         QStringLiteral("COM4")},
        {"a port without a COM name keeps its device path",
         {{QStringLiteral("/dev/zero"), 0x0403, 0xDD32, QString()}},
         true,
         QStringLiteral("/dev/zero")},
        {"installed but not present", {{missing, 0x0403, 0xDD32, QString()}}, false, QStringLiteral("?")},
        {"not installed", {{QStringLiteral("/dev/null"), 0x0403, 0x6015, QString()}}, false, QStringLiteral("?")},
        {"no ports", {}, false, QStringLiteral("?")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        const QList<TSerialPortEntry> ports = c.ports;
        SetSerialPortLister([ports] { return ports; });
        // Both outputs start with values the case does not expect, so a call that leaves them
        // alone fails.
        bool found = !c.found;
        QString ruri = QStringLiteral("unchanged");
        FindFtdiComPort(QStringLiteral("DD32"), found, ruri);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(ruri, c.ruri);
    }

    // The product id is matched at the start of the adapter's id, case ignored.
    SetSerialPortLister([] {
        return QList<TSerialPortEntry>{{QStringLiteral("/dev/null"), 0x0403, 0xDD32, QString()}};
    });
    bool found = false;
    QString ruri;
    FindFtdiComPort(QStringLiteral("dd3"), found, ruri);
    EXPECT_TRUE(found);
    // D32 occurs in DD32 but not at its start. The true left from the call before shows that a
    // miss clears the flag.
    FindFtdiComPort(QStringLiteral("D32"), found, ruri);
    EXPECT_FALSE(found);
}
