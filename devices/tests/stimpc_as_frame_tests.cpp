#include "devices/stimpc/as_frame.h"

#include "platform/testkit/bytes.h"
#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {
QByteArray Build(uint8_t command, const QByteArray &data, int maxData = ASMaxSendData)
{
    uint8_t frame[ASMaxFrame] = {};
    const int size =
        BuildASFrame(frame, command, reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()), maxData);
    return QByteArray(reinterpret_cast<const char *>(frame), size);
}

// Data bytes that count up, so a shifted or cut data area shows.
QByteArray Counting(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(i * 7 + 1));
    return data;
}

struct TReadFrame
{
    uint8_t Command;
    QByteArray Data;
    bool operator==(const TReadFrame &other) const = default;
};

// What a reader reports for a stream: the frames, the rejected lengths and the resets.
struct TReadResult
{
    QList<TReadFrame> Frames;
    QList<int> LengthErrors;
    int Resets = 0;
};

void Feed(TASFrameReader &reader, const QByteArray &bytes, TReadResult &result)
{
    for (char c : bytes) {
        switch (reader.Feed(uint8_t(c))) {
        case TASFrameReader::TResult::More: break;
        case TASFrameReader::TResult::Complete:
            result.Frames << TReadFrame{reader.Command(),
                                        QByteArray(reinterpret_cast<const char *>(reader.Data()), reader.DataCount())};
            break;
        case TASFrameReader::TResult::LengthError: result.LengthErrors << reader.Length(); break;
        case TASFrameReader::TResult::Reset: ++result.Resets; break;
        }
    }
}
} // namespace

TEST(ASFrame, GoldenFrames)
{
    EXPECT_EQ(Build(0x22, {}), Bytes({0xA5, 0x01, 0x00, 0x22}));
    EXPECT_EQ(Build(0x11, Bytes({0xA5, 0x00, 0x07})), Bytes({0xA5, 0x04, 0x00, 0x11, 0xA5, 0x00, 0x07}));

    // 512 data bytes: length 513 = 0x0201, a frame of 516 bytes.
    const QByteArray longest = Build(0xA0, Counting(512));
    ASSERT_EQ(longest.size(), 516);
    EXPECT_EQ(longest.left(4), Bytes({0xA5, 0x01, 0x02, 0xA0}));
    EXPECT_EQ(longest.mid(4), Counting(512));
    EXPECT_TRUE(Build(0xA0, Counting(513)).isEmpty());

    // The stimulation computer's side builds at most 510.
    EXPECT_EQ(Build(0xA0, Counting(510), ASPeerMaxSendData).left(4), Bytes({0xA5, 0xFF, 0x01, 0xA0}));
    EXPECT_TRUE(Build(0xA0, Counting(511), ASPeerMaxSendData).isEmpty());

    // The reset frame, whatever the data.
    EXPECT_EQ(Build(0xFF, {}), Bytes({0xA5, 0xAA, 0xFF}));
    EXPECT_EQ(Build(0xFF, Counting(600)), Bytes({0xA5, 0xAA, 0xFF}));
}

TEST(ASFrame, ReaderStatesAndLengthLimits)
{
    // A command without data is complete with its command byte.
    TASFrameReader reader;
    const QByteArray bare = Bytes({0xA5, 0x01, 0x00, 0x50});
    const QList<int> states = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.Feed(uint8_t(bare[i])), TASFrameReader::TResult::More) << i;
        EXPECT_EQ(reader.State(), states[i]) << i;
    }
    EXPECT_EQ(reader.Feed(uint8_t(bare[3])), TASFrameReader::TResult::Complete);
    EXPECT_EQ(reader.State(), 0);
    EXPECT_EQ(reader.Command(), 0x50);
    EXPECT_EQ(reader.DataCount(), 0);

    struct TCase
    {
        const char *title;
        int maxLength;
        bool knowsReset;
        QByteArray header;
        TASFrameReader::TResult result; // after the length's high byte
        int length;
    };
    const TCase cases[] = {
        {"length 0", ASMaxRecvLength, false, Bytes({0xA5, 0x00, 0x00}), TASFrameReader::TResult::LengthError, 0},
        {"length 511", ASMaxRecvLength, false, Bytes({0xA5, 0xFF, 0x01}), TASFrameReader::TResult::More, 511},
        {"length 512", ASMaxRecvLength, false, Bytes({0xA5, 0x00, 0x02}), TASFrameReader::TResult::LengthError, 512},
        {"reset frame here", ASMaxRecvLength, false, Bytes({0xA5, 0xAA, 0xFF}), TASFrameReader::TResult::LengthError,
         0xFFAA},
        {"peer length 513", ASPeerMaxRecvLength, true, Bytes({0xA5, 0x01, 0x02}), TASFrameReader::TResult::More, 513},
        {"peer length 514", ASPeerMaxRecvLength, true, Bytes({0xA5, 0x02, 0x02}), TASFrameReader::TResult::LengthError,
         514},
        {"peer length 0", ASPeerMaxRecvLength, true, Bytes({0xA5, 0x00, 0x00}), TASFrameReader::TResult::LengthError,
         0},
        {"peer reset frame", ASPeerMaxRecvLength, true, Bytes({0xA5, 0xAA, 0xFF}), TASFrameReader::TResult::Reset,
         0xFFAA},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        TASFrameReader r(c.maxLength, c.knowsReset);
        r.Feed(uint8_t(c.header[0]));
        r.Feed(uint8_t(c.header[1]));
        EXPECT_EQ(r.Feed(uint8_t(c.header[2])), c.result);
        EXPECT_EQ(r.Length(), c.length);
        EXPECT_EQ(r.State(), c.result == TASFrameReader::TResult::More ? 3 : 0);
    }
}

TEST(ASFrame, ReaderSkipsToTheNextStartByte)
{
    // Garbage, a rejected header whose command and data bytes hold no 0xA5, then a good
    // frame whose data hold 0xA5 (taken as data, not as a start).
    const QByteArray stream = Bytes({0x00, 0x5A, 0xFF}) + Bytes({0xA5, 0x00, 0x02, 0x22, 0x01, 0x02}) +
                              Bytes({0xA5, 0x03, 0x00, 0x41, 0xA5, 0x01});
    TASFrameReader reader;
    TReadResult result;
    Feed(reader, stream, result);
    EXPECT_EQ(result.LengthErrors, QList<int>{512});
    EXPECT_EQ(result.Frames, (QList<TReadFrame>{{0x41, Bytes({0xA5, 0x01})}}));
}

// Frames of one side through the other side's reader, the stream cut in two at every byte.
TEST(ASFrame, RoundTripAtEverySplit)
{
    struct TCase
    {
        const char *title;
        int maxSendData; // the builder's side
        int maxRecvLength;
        bool knowsReset; // the reader's side
    };
    const TCase cases[] = {
        {"to the stimulation computer", ASMaxSendData, ASPeerMaxRecvLength, true},
        {"from the stimulation computer", ASPeerMaxSendData, ASMaxRecvLength, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        const QList<TReadFrame> sent = {
            {0xF0, {}}, {0x11, Counting(3)}, {0xA0, Counting(c.maxSendData)}, {0x23, Bytes({0xA5})}, {0x12, {}}};
        QByteArray stream = Bytes({0x13, 0x00});
        for (const TReadFrame &frame : sent) {
            const QByteArray built = Build(frame.Command, frame.Data, c.maxSendData);
            ASSERT_FALSE(built.isEmpty());
            stream += built;
        }
        // The longest frame of a side is the longest the other side takes.
        ASSERT_EQ(Build(0xA0, Counting(c.maxSendData + 1), c.maxSendData), QByteArray());

        for (int split = 0; split <= stream.size(); ++split) {
            TASFrameReader reader(c.maxRecvLength, c.knowsReset);
            TReadResult result;
            Feed(reader, stream.left(split), result);
            Feed(reader, stream.mid(split), result);
            ASSERT_EQ(result.Frames, sent) << split;
            ASSERT_TRUE(result.LengthErrors.isEmpty()) << split;
        }
    }

    // The reset frame in the stream to the stimulation computer, split anywhere.
    const QByteArray stream = Build(0xFF, {}) + Build(0xF0, {});
    for (int split = 0; split <= stream.size(); ++split) {
        TASFrameReader reader(ASPeerMaxRecvLength, true);
        TReadResult result;
        Feed(reader, stream.left(split), result);
        Feed(reader, stream.mid(split), result);
        EXPECT_EQ(result.Resets, 1) << split;
        EXPECT_EQ(result.Frames, (QList<TReadFrame>{{0xF0, {}}})) << split;
    }
}
