/*
 * Checks how raw reply bytes of the stimulator become values: the alive reply gives frequency,
 * version, flags and screen size, the flags with the program options give the name of the screen
 * kind, and the info reply gives a text. Replies are passed as a pointer and a length, and the
 * decoders must keep within that length. The last test feeds damaged replies to both decoders and
 * checks only limits that hold for whatever bytes arrive.
 */
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/core/stim_replies.h"
#include "platform/testkit/mutations.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// The pointer borrows the array's storage, so the array must outlive its use.
const uint8_t *Bytes(const QByteArray &Data)
{
    return reinterpret_cast<const uint8_t *>(Data.constData());
}
} // namespace

TEST(StimReplies, AliveReplyGivesFrequencyVersionFlagsAndScreen)
{
    struct TCase
    {
        QByteArray Data;
        float Hz;
        uint16_t Version;
        uint16_t Flags;
        int Width, Height;
        bool Imaging;
    };
    // Byte 0 is whole hertz and byte 1 hundredths: 0x4B and 0x32 give 75.5. Version and flags
    // follow as two bytes each, low byte first, so 36 04 is 0x436, and the last byte selects the
    // screen.
    const TCase cases[] = {
        {QByteArray("\x3C\x00\x36\x04\x01\x00\x03", 7), 60.0f, 0x436, 0x0001, 1280, 1024, false},
        {QByteArray("\x4B\x32\x10\x04\x00\x01\x01", 7), 75.5f, 0x410, 0x0100, 800, 600, false},
        {QByteArray("\x64\x00\x0F\x04\x10\x00\x02", 7), 100.0f, 0x40F, 0x0010, 1024, 768, false},
        // Any other screen code is the smallest screen.
        {QByteArray("\x3C\x00\x20\x04\x40\x00\x09", 7), 60.0f, 0x420, 0x0040, 640, 480, false},
        // Flags 32 in the fourth byte: the imaging stimulator, whatever version and screen it names.
        {QByteArray("\x3C\x00\x36\x04\x20\x00\x03", 7), 60.0f, 0x415, 0x0020, 256, 256, true},
    };
    for (const TCase &c : cases) {
        const TAliveReply alive = DecodeAliveReply(Bytes(c.Data), int(c.Data.size()));
        EXPECT_FLOAT_EQ(alive.FrameFrequency, c.Hz) << c.Data.toHex().toStdString();
        EXPECT_EQ(alive.Version, c.Version) << c.Data.toHex().toStdString();
        EXPECT_EQ(alive.DeviceFlags, c.Flags) << c.Data.toHex().toStdString();
        EXPECT_EQ(alive.ScreenWidth, c.Width) << c.Data.toHex().toStdString();
        EXPECT_EQ(alive.ScreenHeight, c.Height) << c.Data.toHex().toStdString();
        EXPECT_EQ(alive.ImagingStimulator, c.Imaging) << c.Data.toHex().toStdString();
    }
}

TEST(StimReplies, BytesBeyondTheMessageReadZero)
{
    const QByteArray data("\x07\x09", 2);
    const TStimReplyData d(Bytes(data), int(data.size()));
    EXPECT_EQ(d[0], 7);
    EXPECT_EQ(d[1], 9);
    EXPECT_EQ(d[2], 0);
    // A negative index is out of range like one past the end. The null pointer below reads zero
    // even though a length of 5 is claimed.
    EXPECT_EQ(d[-1], 0);
    EXPECT_EQ(TStimReplyData(nullptr, 5)[0], 0);
}

TEST(StimReplies, ScreenKindFollowsFlagsAndOptions)
{
    TProgramSwitches none;
    // Two options are set at once to fix their precedence: with flags 0x0003 ZQSLO wins over
    // Visucam, and in the next set Visucam wins over HRA2 with flags 0x0002.
    TProgramSwitches slo;
    slo.ZQSLO = true;
    slo.Visucam = true;
    TProgramSwitches visucam;
    visucam.Visucam = true;
    visucam.HRA2 = true;
    TProgramSwitches hra;
    hra.HRA2 = true;
    struct TCase
    {
        uint16_t Flags;
        const TProgramSwitches *Switches;
        bool TFT;
        const char *Kind;
    };
    // Options matter only together with a matching flag: 0x0010 is "SLO" in spite of ZQSLO. With
    // 0x0030 the bit 0x10 wins over 0x20.
    const TCase cases[] = {
        {0x0001, &none, false, "CRT"},       {0x0008, &none, true, "TFT"},  {0x0003, &slo, false, "ZQ SLO"},
        {0x0002, &visucam, true, "VISUCAM"}, {0x0004, &hra, false, "HRA2"}, {0x0010, &slo, false, "SLO"},
        {0x0020, &none, false, "HRA"},       {0x0040, &none, false, "LED"}, {0x0030, &none, false, "SLO"},
        {0x0080, &none, false, ""},          {0x0000, &visucam, true, ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(StimScreenKind(c.Flags, *c.Switches, c.TFT), QLatin1String(c.Kind)) << c.Flags;
}

TEST(StimReplies, InfoTextEndsAtItsZeroOrAfter127Characters)
{
    // The explicit length keeps the bytes after the embedded zero, which a plain literal would
    // lose.
    const QByteArray zero("ready\0rest", 10);
    EXPECT_EQ(StimInfoText(Bytes(zero), int(zero.size())), QStringLiteral("ready"));
    const QByteArray longText(200, 'x');
    EXPECT_EQ(StimInfoText(Bytes(longText), int(longText.size())).size(), 127);
    // The length ends the text before any zero is reached.
    EXPECT_EQ(StimInfoText(Bytes(zero), 3), QStringLiteral("rea"));
}

// Damaged alive and info replies, each in a buffer of exactly its size: decoded without reading
// beyond it.
TEST(StimReplies, DamagedRepliesAreReadWithinTheirBytes)
{
    const QByteArray good[] = {QByteArray("\x3C\x00\x36\x04\x01\x00\x03", 7),
                               QByteArray("Stimulator 4.36 ready\0x", 23)};
    for (const QByteArray &reply : good) {
        for (const TMutation &m : MutatedVariants(reply, 300, 67)) {
            const std::vector<uint8_t> bytes(m.Bytes.begin(), m.Bytes.end());
            // An empty reply is passed as a null pointer with length 0, which both decoders must
            // accept.
            const uint8_t *data = bytes.empty() ? nullptr : bytes.data();
            const TAliveReply alive = DecodeAliveReply(data, int(bytes.size()));
            EXPECT_TRUE(std::isfinite(alive.FrameFrequency)) << m.Index;
            // Holds for damaged bytes too, because an unknown screen code falls back to the
            // smallest screen.
            EXPECT_GT(alive.ScreenWidth, 0) << m.Index;
            EXPECT_LE(StimInfoText(data, int(bytes.size())).size(), 127) << m.Index;
        }
    }
}
