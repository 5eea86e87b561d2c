/*
 * Drives the scan stimulator with commands and compares its replies and kept state byte for byte.
 * On the full path TLinkCodec::Feed cuts the bytes into frames, TScanStimulator::Handle turns each
 * frame into a reply command and data, and Encode wraps these again. The tests of kept state skip
 * the codec and call Handle directly. State builds up inside one stimulator, so the order of
 * commands counts wherever an instance is reused.
 */
#include "apps/Lorvex/link_codec.h"
#include "apps/Lorvex/scan_stimulator.h"
#include "apps/Lorvex/transcript.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// Builds a command frame: A5, a two-byte length with the low byte first, the command, then the
// data. The length counts the command and the data but not the three bytes before them, so 482
// data bytes give 483 = 0x01E3, sent as E3 01.
QByteArray Frame(uint8_t Command, const QByteArray &Data = {})
{
    const int length = 1 + int(Data.size());
    QByteArray frame;
    frame.append(char(0xA5));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(char(Command));
    return frame + Data;
}

// Low byte first. Negative values come out in two's complement: -3 gives FD FF, and 700 gives BC
// 02.
QByteArray U16(int Value)
{
    return QByteArray(1, char(Value & 0xFF)) + QByteArray(1, char((Value >> 8) & 0xFF));
}

QByteArray Filled(int Count, char Byte = 0)
{
    return QByteArray(Count, Byte);
}

TAliveInfo ScanAlive()
{
    TAliveInfo alive;
    // Comes back low byte first as the closing 0F 00 of the alive reply in Rows.
    alive.DevFlags = 0x000F;
    return alive;
}

// The line as the peer runs it in the scan format.
QByteArray Answer(TLinkCodec &Codec, TScanStimulator &Stimulator, const QByteArray &Bytes)
{
    // One call may bring several frames or none; the replies are joined in the order the frames
    // came.
    QByteArray out;
    for (const TLinkFrame &frame :
         Codec.Feed(reinterpret_cast<const uint8_t *>(Bytes.constData()), int(Bytes.size()))) {
        const TStimReply reply = Stimulator.Handle(frame.Command, frame.Data, ScanAlive());
        out += Codec.Encode(reply.Command, reply.Data);
    }
    return out;
}

// Length 2 covers the command F1 and one status byte, 00 for accepted; kAckError differs only in
// its status 01.
const char *const kAck = "A5 02 00 F1 00";
const char *const kAckError = "A5 02 00 F1 01";

struct TRow
{
    const char *Name;
    uint8_t Command;
    QByteArray Data;
    QByteArray Reply;
};

// A sequence header has 9 fixed bytes, 4 n marks and one closing byte, where n is its second byte:
// n = 2 makes 18. A chunk starts with its byte count and its position. The time shift reply
// carries 241 data bytes, so its length is 242 = F2 00. Command FF in an ordinary frame is
// answered as an unknown command, not as a break.
QList<TRow> Rows()
{
    const QByteArray ack = Hex(kAck);
    return {
        {"alive", 0x90, {}, Hex("A5 07 00 90 3C 00 36 04 0F 00")},
        {"sequence header, n = 2", 0x12, Hex("01 02 05 07 00 03 04 02 06") + Hex("01 02 00 00 00 00 00 00") + Filled(1),
         ack},
        {"sequence bytes", 0x14, U16(2) + U16(0) + Hex("39 00"), ack},
        {"empty closing chunk", 0x14, U16(0) + U16(256), ack},
        {"segment shifts", 0x15, Filled(482), ack},
        {"dark set", 0x31, Hex("1F 01") + Filled(31), ack},
        {"stimulus block", 0x11, Filled(36), ack},
        {"geometry, old", 0x53, Hex("64 05 00 06 00"), ack},
        {"geometry", 0x53, Hex("64 F0 05 00 06 00"), ack},
        {"LED profile", 0x32, Filled(8, 63), ack},
        {"test ERG", 0x26, Filled(6, 1), ack},
        {"VISUCAM", 0x51, Hex("01"), ack},
        {"test screen", 0x13, {}, ack},
        {"fixation text start", 0x17, {}, ack},
        {"fixation text", 0x16, U16(3) + QByteArray("abc"), ack},
        {"run", 0x22, U16(12) + Hex("00"), ack},
        {"run, flags 80", 0x22, U16(0) + Hex("80"), ack},
        {"run, flags C0", 0x22, U16(0) + Hex("C0"), ack},
        {"stop", 0xFE, {}, ack},
        {"time shifts", 0x30, {}, Hex("A5 F2 00 30") + Filled(241)},
        {"unknown", 0x77, Hex("01 02"), Hex(kAckError)},
        {"not a reset", 0xFF, {}, Hex(kAckError)},
    };
}

// Each command with one data byte too many or too few.
QList<TRow> WrongSizes()
{
    // Some rows have a count that agrees with their data and break a limit instead: 257 bytes are
    // too many for a chunk or a text, and 2 bytes at 8191 would reach position 8192. Flags 40 are
    // refused at the correct size, though 00, 80 and C0 pass. Reply stays empty because each row
    // is expected to get the same status.
    return {
        {"header short", 0x12, Filled(9), {}},
        {"header, n = 2, 17 bytes", 0x12, Hex("01 02") + Filled(15), {}},
        {"chunk longer than its count", 0x14, U16(2) + U16(0) + Hex("39 00 00"), {}},
        {"chunk of 257", 0x14, U16(257) + U16(0) + Filled(257), {}},
        {"chunk beyond the sequence room", 0x14, U16(2) + U16(8191) + Hex("01 02"), {}},
        {"shifts 481", 0x15, Filled(481), {}},
        {"dark set 32", 0x31, Filled(32), {}},
        {"block 35", 0x11, Filled(35), {}},
        {"block 37", 0x11, Filled(37), {}},
        {"geometry 4", 0x53, Filled(4), {}},
        {"geometry 7", 0x53, Filled(7), {}},
        {"LED profile 7", 0x32, Filled(7), {}},
        {"test ERG 5", 0x26, Filled(5), {}},
        {"VISUCAM 2", 0x51, Filled(2), {}},
        {"test screen with data", 0x13, Filled(1), {}},
        {"fixation text start with data", 0x17, Filled(1), {}},
        {"fixation text count off", 0x16, U16(4) + QByteArray("abc"), {}},
        {"fixation text of 257", 0x16, U16(257) + Filled(257, 'x'), {}},
        {"run short", 0x22, U16(1), {}},
        {"run, flags 40", 0x22, U16(1) + Hex("40"), {}},
        {"stop with data", 0xFE, Filled(1), {}},
        {"time shifts with data", 0x30, Filled(1), {}},
    };
}
} // namespace

TEST(ScanStimulator, GoldenReplyForEveryCommand)
{
    for (const TRow &row : Rows()) {
        SCOPED_TRACE(row.Name);
        // A fresh codec and stimulator for each row keep its reply independent of the rows before.
        TLinkCodec codec(TLinkFormat::Scan);
        TScanStimulator stimulator;
        EXPECT_EQ(Answer(codec, stimulator, Frame(row.Command, row.Data)).toHex(' '), row.Reply.toHex(' '));
    }
}

TEST(ScanStimulator, WrongSizeGetsStatusOneAndChangesNothing)
{
    TScanStimulator stimulator;
    // Something kept first, so a change would show.
    for (const TRow &row : Rows())
        stimulator.Handle(row.Command, row.Data, ScanAlive());
    // A copy, so that it does not follow the stimulator through the commands below.
    const TScanState before = stimulator.State();
    for (const TRow &row : WrongSizes()) {
        SCOPED_TRACE(row.Name);
        const TStimReply reply = stimulator.Handle(row.Command, row.Data, ScanAlive());
        EXPECT_EQ(reply.Command, 0xF1);
        EXPECT_EQ(reply.Data, Hex("01"));
        EXPECT_TRUE(stimulator.State() == before);
    }
}

TEST(ScanStimulator, KeepsWhatEachCommandCarries)
{
    TScanStimulator stimulator;
    const auto send = [&](uint8_t command, const QByteArray &data) {
        // A failed ASSERT leaves only the lambda, so the sends after it still run.
        ASSERT_EQ(stimulator.Handle(command, data, ScanAlive()).Data, Hex("00")) << int(command);
    };
    // Here n = 3, so 12 mark bytes follow the 9 fixed ones and the last byte gives the extra
    // frames, 22 bytes in all. FF 07 is the sequence length 0x07FF.
    send(0x12, Hex("02 03 05 FF 07 03 04 02 06") + Hex("01 02 00") + Hex("00 01 00") + Hex("00 00 01") +
                   Hex("01 00 00") + Hex("04"));
    // The later part goes first: a chunk is written at its own position, and the size becomes 256
    // + 2 = 258, which the chunk at 0 does not cut back.
    send(0x14, U16(2) + U16(256) + Hex("AB CD"));
    send(0x14, U16(1) + U16(0) + Hex("39"));
    QByteArray shifts = Filled(482);
    // The 482 bytes are 241 signed words, so byte 480 starts the last one, Shifts[240].
    shifts.replace(0, 2, U16(-3));
    shifts.replace(480, 2, U16(700));
    send(0x15, shifts);
    send(0x31, Hex("1F 01 06") + Filled(30, 0));
    send(0x17, {});
    send(0x16, U16(2) + QByteArray("ab"));
    // The second piece is added to the first, giving "abc".
    send(0x16, U16(1) + QByteArray("c"));
    // Zoom 0x32 = 50, the marker F0, then two signed words: 0xFF9C = -100 and 0x0028 = 40.
    send(0x53, Hex("32 F0 9C FF 28 00"));
    send(0x13, {});
    // The run also ends the test screen opened just before, hence TestScreen is false below.
    send(0x22, U16(260) + Hex("80"));

    const TScanState &s = stimulator.State();
    EXPECT_TRUE(s.HasHeader);
    EXPECT_EQ(s.Repeat, 2);
    EXPECT_EQ(s.FramesPerStep, 3);
    EXPECT_EQ(s.Delta, 5);
    EXPECT_EQ(s.SeqLength, 0x07FF);
    EXPECT_EQ(s.LeadIn, 3);
    EXPECT_EQ(s.Tail, 4);
    EXPECT_EQ(s.HalfSteps, 2);
    EXPECT_EQ(s.SokShift, 6);
    EXPECT_EQ(s.Marks, Hex("01 02 00 00 01 00 00 00 01 01 00 00"));
    EXPECT_EQ(s.ExtraFrames, 4);
    EXPECT_EQ(s.Sequence.size(), 258);
    EXPECT_EQ(uint8_t(s.Sequence.at(0)), 0x39);
    EXPECT_EQ(s.Sequence.mid(256), Hex("AB CD"));
    EXPECT_EQ(s.Shifts[0], -3);
    EXPECT_EQ(s.Shifts[240], 700);
    EXPECT_TRUE(s.WhiteOff);
    EXPECT_EQ(s.DarkSet[0], 0x06);
    EXPECT_EQ(s.FixText, QStringLiteral("abc"));
    EXPECT_EQ(s.Zoom, 50);
    EXPECT_EQ(s.XOff, -100);
    EXPECT_EQ(s.YOff, 40);
    EXPECT_FALSE(s.TestScreen);
    EXPECT_TRUE(s.Running);
    EXPECT_EQ(s.StartStep, 260);
    EXPECT_EQ(s.RunFlags, 0x80);
    send(0xFE, {});
    EXPECT_FALSE(stimulator.State().Running);
    // The older geometry has no marker byte; the stop also ends the calibration screen.
    send(0x53, Hex("64 F6 FF 05 00"));
    EXPECT_EQ(stimulator.State().Zoom, 100);
    // The offsets follow the zoom directly in this form: F6 FF is -10.
    EXPECT_EQ(stimulator.State().XOff, -10);
    EXPECT_EQ(stimulator.State().YOff, 5);
    send(0x13, {});
    EXPECT_TRUE(stimulator.State().TestScreen);
    send(0xFE, {});
    EXPECT_FALSE(stimulator.State().TestScreen);

    // The time shifts as given.
    stimulator.TimeShifts[0] = 25;
    stimulator.TimeShifts[240] = 7;
    // The command takes no data and only reads out the member set above, one byte for each entry.
    const TStimReply reply = stimulator.Handle(0x30, {}, ScanAlive());
    EXPECT_EQ(reply.Command, 0x30);
    ASSERT_EQ(reply.Data.size(), 241);
    EXPECT_EQ(reply.Data.at(0), 25);
    EXPECT_EQ(reply.Data.at(240), 7);
}

TEST(ScanCodec, FramesInAndOut)
{
    TLinkCodec codec(TLinkFormat::Scan);
    EXPECT_EQ(codec.Format(), TLinkFormat::Scan);
    // Length 0 is dropped and the next frame taken; A5 AA FF is the break frame (code 255); the
    // longest command the program sends (512 data bytes) arrives whole.
    const QByteArray bytes = Hex("A5 00 00 90") + Hex("A5 AA FF") + Frame(0x90) + Frame(0x14, Filled(512, 1));
    const QList<TLinkFrame> frames =
        codec.Feed(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    // Four pieces go in and three frames come out, since the one of length 0 yields none. Read as
    // an ordinary length, AA FF would announce 65450 bytes, so the break has to be told apart
    // before the length is used.
    ASSERT_EQ(frames.size(), 3);
    EXPECT_TRUE(frames.at(0).Reset);
    EXPECT_EQ(frames.at(0).Command, 0xFF);
    EXPECT_EQ(frames.at(1).Command, 0x90);
    EXPECT_EQ(frames.at(1).Format, TLinkFormat::Scan);
    // Raw keeps the frame as received, with its A5 and length.
    EXPECT_EQ(frames.at(1).Raw, Frame(0x90));
    EXPECT_EQ(frames.at(2).Data.size(), 512);
    EXPECT_FALSE(frames.at(2).Reset);

    // Replies: 506 data bytes at most; the faults spoil only the length field.
    EXPECT_EQ(codec.Encode(0x30, Filled(506)).size(), 510);
    // One byte too many gives an empty result, not a shortened frame.
    EXPECT_TRUE(codec.Encode(0x30, Filled(507)).isEmpty());
    // The frame has no checksum to spoil, so this fault leaves it as it is.
    EXPECT_EQ(codec.Encode(0xF1, Hex("00"), TFrameFault::BadChecksum), Hex(kAck));
    EXPECT_EQ(codec.Encode(0xF1, Hex("00"), TFrameFault::BadLength), Hex("A5 00 00 F1 00"));
    // FC 01 is 508, one above the largest true length of 1 + 506.
    EXPECT_EQ(codec.Encode(0xF1, Hex("00"), TFrameFault::OverLength), Hex("A5 FC 01 F1 00"));
    EXPECT_EQ(codec.Encode(0xFF, {}), Hex("A5 01 00 FF"));
}

TEST(ScanCodec, TranscriptLineNamesTheScanCommand)
{
    // The second argument is the direction, true for in. The frame is written out whole, so the
    // command shows both by name and inside the bytes.
    EXPECT_EQ(TTranscript::Line(5, true, TLinkFormat::Scan, 0x22, Hex("A5 04 00 22 00 00 00")),
              QStringLiteral("5 in scan 22 S_RUN A5 04 00 22 00 00 00"));
    EXPECT_EQ(TTranscript::Line(6, false, TLinkFormat::Scan, 0xF1, Hex(kAck)),
              QStringLiteral("6 out scan F1 S_ACK A5 02 00 F1 00"));
    // A code without a name still shows its number.
    EXPECT_EQ(ScanCmdName(0x77), QStringLiteral("77 S_UNKNOWN"));
}
