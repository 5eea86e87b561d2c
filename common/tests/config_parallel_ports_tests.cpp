/*
 * Checks that the base address of a parallel port leads to the device path set in [ParallelPorts],
 * and to /dev/parport0 when none is set.
 */
#include "common/testkit/config_install.h"

#include "common/config/parallel_ports.h"

class ParallelPorts : public ConfigInstall
{
};

TEST_F(ParallelPorts, DevicePathOfABase)
{
    // Keys are hexadecimal, with or without 0x. LPT1 is not such a number, so only 378 and 278 are
    // listed as bases.
    LayOutBase(QStringLiteral("[ParallelPorts]\n378=/dev/parport1\n0x278 = /dev/parport2\n3bc=\nLPT1=/dev/x\n"));
    Start();
    struct TCase
    {
        uint16_t base;
        const char *path;
    };
    const TCase cases[] = {
        {0x378, "/dev/parport1"},
        {0x278, "/dev/parport2"},
        {0x3BC, "/dev/parport0"}, // an empty entry is none
        {0x1000, "/dev/parport0"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(LptDevicePath(c.base), QString::fromLatin1(c.path)) << c.base;
    EXPECT_EQ(ConfiguredLptBases(), (QList<uint16_t>{0x378, 0x278}));

    // Without a configuration every base is the first port.
    FreeSystemConfig();
    EXPECT_EQ(LptDevicePath(0x378), QStringLiteral("/dev/parport0"));
    EXPECT_TRUE(ConfiguredLptBases().isEmpty());
}
