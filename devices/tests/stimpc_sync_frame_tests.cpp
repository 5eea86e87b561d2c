/*
 * Pins the byte layout of sync frames in both directions: frames are built and compared with bytes
 * worked out by hand, then streams are fed byte by byte to a reader. A frame is 0x53, checksum,
 * sequence number, a zero, the length low byte first, parameter, command and data. The length
 * counts the eight header bytes too.
 */
#include "devices/stimpc/sync_frame.h"
#include "platform/testkit/bytes.h"
#include "devices/testkit/sync_test_support.h"

#include <gtest/gtest.h>

namespace {
// The returned length sizes the copy, so a refused frame, whose length is 0, comes back as an
// empty array.
QByteArray Build(uint8_t command, uint8_t param, uint8_t seqNo, const QByteArray &data)
{
    uint8_t frame[SyncMaxFrame] = {};
    const int length = BuildSyncFrame(frame, command, param, seqNo, reinterpret_cast<const uint8_t *>(data.constData()),
                                      int(data.size()));
    return QByteArray(reinterpret_cast<const char *>(frame), length);
}
} // namespace

TEST(SyncFrame, GoldenFrames)
{
    // By hand: 0x53 + 0x01 + 0x08 + 0xFE = 0x15A, so the checksum is 0x100 - 0x5A = 0xA6.
    EXPECT_EQ(Build(0xFE, 0, 1, {}), Bytes({0x53, 0xA6, 0x01, 0x00, 0x08, 0x00, 0x00, 0xFE}));
    // Three data bytes, length 11: 0x53 + 0x01 + 0x0B + 0x22 + 1 + 2 + 3 = 0x87, checksum 0x79.
    EXPECT_EQ(Build(0x22, 0, 1, Bytes({1, 2, 3})),
              Bytes({0x53, 0x79, 0x01, 0x00, 0x0B, 0x00, 0x00, 0x22, 0x01, 0x02, 0x03}));
    // The parameter byte and the sequence number count in the sum: 0x53+0xFF+0x08+0x05+0x40 = 0x19F.
    EXPECT_EQ(Build(0x40, 0x05, 0xFF, {}), Bytes({0x53, 0x61, 0xFF, 0x00, 0x08, 0x00, 0x05, 0x40}));
    // The longest frame: 620 data bytes, length 628 = 0x274 little-endian.
    const QByteArray longest = Build(0xA0, 0, 2, QByteArray(620, '\x01'));
    ASSERT_EQ(longest.size(), 628);
    EXPECT_EQ(uint8_t(longest[4]), 0x74);
    EXPECT_EQ(uint8_t(longest[5]), 0x02);
    EXPECT_EQ(longest, SyncTestFrame(0xA0, 2, QByteArray(620, '\x01')));
    // 621 data bytes would make 629, one more than the longest frame, and the builder reports that
    // with length 0.
    uint8_t frame[SyncMaxFrame];
    EXPECT_EQ(
        BuildSyncFrame(frame, 0xA0, 0, 1, reinterpret_cast<const uint8_t *>(QByteArray(621, 'x').constData()), 621), 0);
}

TEST(SyncFrame, ChecksumMakesTheSumZero)
{
    for (const QByteArray &frame :
         {Build(0x22, 0, 1, Bytes({1, 2, 3})), Build(0x61, 7, 200, QByteArray(100, '\xEE'))}) {
        unsigned sum = 0;
        for (char c : frame)
            sum += uint8_t(c);
        EXPECT_EQ(sum % 256, 0u);
    }
    // Shorter than three bytes: 0 minus byte 0.
    const uint8_t tag[] = {0x53, 0x99};
    // 0x100 - 0x53 = 0xAD both times: byte 1 is the checksum's own place, so the 0x99 there does
    // not count.
    EXPECT_EQ(SyncChecksum(tag, 1), 0xAD);
    EXPECT_EQ(SyncChecksum(tag, 2), 0xAD);
}

TEST(SyncFrame, ReaderAssemblesFramesFromAnyStream)
{
    const QByteArray header = SyncTestFrame(0xF1, 9);
    // The 0x53 among the data must not be taken for the start of another frame.
    const QByteArray withData = SyncTestFrame(0x22, 10, Bytes({0x53, 0x00, 0xFF}));
    // Noise stands before both frames. The zero byte needs its explicit size, as a QByteArray made
    // from the bare literal would be empty.
    const QByteArray stream = QByteArray("xx") + header + QByteArray("\x00", 1) + withData;
    TSyncFrameReader reader;
    uint8_t buffer[SyncMaxFrame];
    QList<QByteArray> frames;
    for (char c : stream)
        if (reader.Feed(uint8_t(c), buffer) == TSyncFrameReader::TResult::Complete)
            frames << QByteArray(reinterpret_cast<const char *>(buffer), SyncFrameLength(buffer));
    EXPECT_EQ(frames, (QList<QByteArray>{header, withData}));

    // A header-only frame is complete with its eighth byte.
    TSyncFrameReader single;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(single.Feed(uint8_t(header[i]), buffer), TSyncFrameReader::TResult::More) << i;
    EXPECT_EQ(single.Feed(uint8_t(header[7]), buffer), TSyncFrameReader::TResult::Complete);
    EXPECT_FALSE(single.InFrame());
}

TEST(SyncFrame, LengthOutsideTheBufferStartsOver)
{
    // 7 is one less than the header and 629 one more than the longest frame.
    for (const int length : {0, 7, 629, 0xFFFF}) {
        SCOPED_TRACE(length);
        QByteArray bad = SyncTestFrame(0x22, 1);
        bad[4] = char(length & 0xFF);
        bad[5] = char(length >> 8);
        TSyncFrameReader reader;
        uint8_t buffer[SyncMaxFrame];
        TSyncFrameReader::TResult last = TSyncFrameReader::TResult::More;
        for (char c : bad)
            last = reader.Feed(uint8_t(c), buffer);
        // The bad frame is just eight bytes long and last holds the result of the eighth, so the
        // error comes with the end of the header, not with the second length byte.
        EXPECT_EQ(last, TSyncFrameReader::TResult::LengthError);
        // The refused length stays readable after the reader has started over.
        EXPECT_EQ(reader.Length(), length);
        EXPECT_FALSE(reader.InFrame());
    }
}
