/*
 * Checks the byte frames exchanged with the USB devices, from packing single numbers up to reading
 * a stream. A frame starts with 0x52, followed by checksum, address, a zero byte, an optional
 * header field, length, command and payload, with the low byte of each number first. Frames made
 * by BuildZQFrame are compared with worked-out bytes, and a builder of the tests supplies the
 * input for the reader. The reader takes one byte at a time, stores it in a buffer owned by the
 * caller and returns a result for each byte.
 */
#include "devices/testkit/sim_usb_logger.h"
#include "devices/usb/byte_pack.h"
#include "devices/usb/op_mode.h"
#include "devices/usb/zq_frame.h"
#include "usb_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The payload is put in place before BuildZQFrame runs, because the checksum covers it. The length
// passed on is that of the whole frame, header included.
QByteArray Built(int HeaderSize, int Address, uint32_t HeaderField, uint16_t Command, const QByteArray &Payload)
{
    std::vector<uint8_t> frame(size_t(HeaderSize + Payload.size()));
    std::copy(Payload.begin(), Payload.end(), frame.begin() + HeaderSize);
    BuildZQFrame(frame.data(), HeaderSize, Address, HeaderField, Command, int(frame.size()));
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

using TResult = TZQFrameReader::TResult;

// Feeds every byte and keeps the results other than More.
struct TFed
{
    // Results of both kinds in the order they came up; Frames has one entry for each Complete in
    // Results.
    QList<TResult> Results;
    QList<QByteArray> Frames;
};

TFed Feed(TZQFrameReader &reader, const uint8_t *buffer, const QByteArray &bytes)
{
    TFed fed;
    for (char c : bytes) {
        const TResult r = reader.Feed(uint8_t(c));
        if (r == TResult::More) continue;
        fed.Results << r;
        // The bytes are copied out at once, since the next frame is written into the same buffer.
        if (r == TResult::Complete) fed.Frames << QByteArray(reinterpret_cast<const char *>(buffer), reader.Length());
    }
    return fed;
}
} // namespace

TEST(USBFrame, GoldenFrames)
{
    // Address 3, command 0x000E, no payload: 0xAE - (0x03 + 0x08 + 0x0E) = 0x95.
    EXPECT_EQ(Built(8, 3, 0, 0x0E, {}), HexBytes("5295030008000E00"));
    // A 12-byte header carries the header field before length and command:
    // 0xAE - (07 + 44 + 33 + 22 + 11 + 0D + 02 + 01 + AA) mod 256 = 0xAE - 0x6B = 0x43.
    EXPECT_EQ(Built(12, 7, 0x11223344, 0x0102, HexBytes("AA")), HexBytes("52430700443322110D000201AA"));
    // The bus address -1 of devices without one goes out as its low byte.
    EXPECT_EQ(Built(8, -1, 0, 0x0E, {}).at(2), char(0xFF));
    // The independent builder of the tests agrees.
    EXPECT_EQ(ZQTestFrame(0x0E, {}, 3), HexBytes("5295030008000E00"));

    const uint8_t shortFrame[2] = {0x52, 0x11};
    // The sum begins after the start byte and the checksum itself. A length of 2, or even 0,
    // leaves nothing to add, and the result is the starting value 0xAE.
    EXPECT_EQ(FrameChecksum(shortFrame, 2), 0xAE);
    EXPECT_EQ(FrameChecksum(shortFrame, 0), 0xAE);
}

TEST(USBFrame, BytePacking)
{
    uint8_t b[8] = {};
    // Positions count from 1: position 1 is b[0], and the 32-bit value at position 3 fills b[2] to
    // b[5].
    WriteU16LE(b, 1, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    WriteU32LE(b, 3, 0xA1B2C3D4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b), 8), HexBytes("3412D4C3B2A10000"));
    EXPECT_EQ(ReadU32LE(b, 3), 0xA1B2C3D4u);
    EXPECT_EQ(ReadU16LE(b, 1), 0x1234);
    // Position 5 is b[4], so this overwrites the last two bytes of the value before. -2 is
    // 0xFFFFFFFE, stored with FE first.
    WriteI32LE(b, 5, -2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b + 4), 4), HexBytes("FEFFFFFF"));

    const uint8_t text[] = {'x', 'L', 'X', '2', 0, 'Z', 'A', 'B'};
    // Position 2 is the 'L', and the text ends at the zero byte long before the limit of 64. In
    // the next check the limit of 2 ends it before the 'B'.
    EXPECT_EQ(ReadZString(text, 2, 64), QStringLiteral("LX2"));
    EXPECT_EQ(ReadZString(text, 6, 2), QStringLiteral("ZA"));
    // The byte 0xFC becomes the character U+00FC, so bytes above 0x7F are taken as Latin-1 and not
    // as UTF-8.
    const uint8_t accented[] = {'M', 0xFC, 'n', 0};
    EXPECT_EQ(ReadZString(accented, 1, 4), QStringLiteral("M\u00FCn"));
}

TEST(USBFrame, OpModeNames)
{
    const QStringList names = {OpModeName(omOff),        OpModeName(omSoft), OpModeName(omExtern),
                               OpModeName(omContExtern), OpModeName(omAuto), OpModeName(omFree)};
    EXPECT_EQ(names, (QStringList{"Off", "Soft", "Extern", "ContExtern", "Auto", "Free"}));
    EXPECT_EQ(DataModeName(0), QStringLiteral("RawSamples"));
    EXPECT_EQ(DataModeName(1), QStringLiteral("Voltage"));
    // Only 0 and 1 have names; the first number after them and a higher one both give "Unknown".
    EXPECT_EQ(DataModeName(2), QStringLiteral("Unknown"));
    EXPECT_EQ(DataModeName(7), QStringLiteral("Unknown"));
}

TEST(USBFrame, ReaderTakesFramesAndResynchronises)
{
    // The reader writes through the pointer it is given, so the buffer has to outlive it.
    std::vector<uint8_t> buffer(ZQFrameBufferSize);
    TZQFrameReader reader(buffer.data());
    reader.SetAddress(3);

    // A frame whose length equals the header is complete with its last command byte.
    QByteArray bare = ZQTestFrame(0x0E, {}, 3);
    TFed fed = Feed(reader, buffer.data(), bare.left(7));
    EXPECT_TRUE(fed.Results.isEmpty());
    // Seven of the eight bytes are in and the reader waits for the high byte of the command. It
    // keeps this state between calls, so a frame may arrive in pieces; state 1 below is the wait
    // for a start byte.
    EXPECT_EQ(reader.State(), 12);
    fed = Feed(reader, buffer.data(), bare.mid(7));
    ASSERT_EQ(fed.Frames.size(), 1);
    EXPECT_EQ(fed.Frames[0], bare);
    EXPECT_EQ(reader.Command(), 0x0E);
    EXPECT_EQ(reader.State(), 1);

    // Byte 3 is stored as 0 whatever the device sent, so the checksum test ignores it.
    QByteArray odd = ZQTestFrame(0x20, HexBytes("01020304"), 3);
    odd[3] = char(0x77);
    fed = Feed(reader, buffer.data(), odd);
    ASSERT_EQ(fed.Frames.size(), 1);
    EXPECT_EQ(fed.Frames[0].at(3), char(0));
    EXPECT_EQ(FrameChecksum(buffer.data(), reader.Length()), buffer[1]);

    // Garbage, a frame for another address, then a good one.
    fed = Feed(reader, buffer.data(), HexBytes("0011") + ZQTestFrame(0x0E, {}, 4) + bare);
    // The two garbage bytes give one MissingStart each. The frame for address 4 is dropped at its
    // third byte, and its other five bytes, none of them 0x52, count as garbage again.
    EXPECT_EQ(fed.Results, (QList<TResult>{TResult::MissingStart, TResult::MissingStart, TResult::WrongAddress,
                                           TResult::MissingStart, TResult::MissingStart, TResult::MissingStart,
                                           TResult::MissingStart, TResult::MissingStart, TResult::Complete}));
    EXPECT_EQ(reader.FoundAddress(), 4);
    EXPECT_EQ(fed.Frames.last(), bare);
}

TEST(USBFrame, LengthOutsideTheBufferIsDropped)
{
    // A guard zone behind the buffer shows any write past its end.
    std::vector<uint8_t> memory(ZQFrameBufferSize + 64, 0xCC);
    TZQFrameReader reader(memory.data());
    reader.SetAddress(0);

    struct TCase
    {
        const char *Name;
        // The header has 8 bytes, so 7 is too short, and 8253 is one more than the buffer holds.
        int Length;
    } cases[] = {{"below the header", 7}, {"zero", 0}, {"one past the buffer", 8253}, {"all ones", 0xFFFF}};
    const QByteArray good = ZQTestFrame(0x0E);
    for (const TCase &c : cases) {
        // The zeros matter: after the bad length the rest of this frame is searched for a start
        // byte, and none of it can be mistaken for one before the good frame begins.
        QByteArray bad = ZQTestFrame(0x20, QByteArray(16, char(0x00)));
        // Bytes 4 and 5 are the length, low byte first. The checksum no longer fits after this,
        // yet BadLength is the first result, so the length is judged before the checksum.
        bad[4] = char(c.Length & 0xFF);
        bad[5] = char(c.Length >> 8);
        const TFed fed = Feed(reader, memory.data(), bad + good);
        ASSERT_FALSE(fed.Results.isEmpty()) << c.Name;
        EXPECT_EQ(fed.Results.first(), TResult::BadLength) << c.Name;
        ASSERT_FALSE(fed.Frames.isEmpty()) << c.Name;
        EXPECT_EQ(fed.Frames.last(), good) << c.Name;
        EXPECT_EQ(reader.State(), 1) << c.Name;
    }
    for (size_t i = ZQFrameBufferSize; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], 0xCC) << "written past the buffer at " << i;

    // The largest frame the buffer holds is taken.
    QByteArray largest = ZQTestFrame(0x20, QByteArray(ZQFrameBufferSize - 8, char(0x5A)));
    const TFed fed = Feed(reader, memory.data(), largest);
    ASSERT_EQ(fed.Frames.size(), 1);
    EXPECT_EQ(fed.Frames[0], largest);
}

TEST(USBFrame, TwelveByteHeader)
{
    std::vector<uint8_t> buffer(ZQFrameBufferSize);
    TZQFrameReader reader(buffer.data());
    // The header size decides where the reader expects length and command, so it is set before the
    // first byte.
    reader.SetHeaderSize(12);
    reader.SetAddress(7);
    const QByteArray frame = ZQTestFrame(0x0102, HexBytes("AABB"), 7, 12, 0xCAFEF00D);
    const TFed fed = Feed(reader, buffer.data(), frame);
    ASSERT_EQ(fed.Frames.size(), 1);
    EXPECT_EQ(fed.Frames[0], frame);
    EXPECT_EQ(reader.Command(), 0x0102);
    EXPECT_EQ(reader.Length(), 14);
    // The header field starts at position 5, directly after the zero byte, and the length of 14 is
    // 12 header bytes plus 2 of payload.
    EXPECT_EQ(ReadU32LE(buffer.data(), 5), 0xCAFEF00Du);
}
