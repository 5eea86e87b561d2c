/*
 * Checks the bytes that TLinkCodec and TStimulator produce together, in the sync format and the
 * old one. Request bytes are built by SyncTestFrame or OldFrame, Answer feeds them to the codec,
 * passes each decoded frame to the stimulator and encodes the replies, and the result is compared
 * with written-out hex. The later tests cover what the codec keeps between calls: the running
 * sequence number, half-received frames and the format it has locked on. As that state changes the
 * bytes, a test that needs known numbers starts with a new codec.
 */
#include "apps/Lorvex/link_codec.h"
#include "apps/Lorvex/stimulator.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/testkit/sync_test_support.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// The length field, low byte first, counts the command and the data but not the three bytes before
// them: a command with one data byte has length 2 and is five bytes long.
QByteArray OldFrame(uint8_t Command, const QByteArray &Data = {})
{
    const int length = 1 + int(Data.size());
    QByteArray frame;
    frame.append(char(0xA5));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(char(Command));
    return frame + Data;
}

// The bytes after A5 are no length here; read as one they would mean 0xFFAA, or 65450. The
// receiver has to know this sequence as a frame of its own.
const QByteArray kReset = Hex("A5 AA FF");

// The line as the peer runs it: every frame fed, answered by the stimulator, encoded.
QByteArray Answer(TLinkCodec &Codec, TStimulator &Stimulator, const QByteArray &Bytes)
{
    // The whole input is decoded before the first reply is encoded, so a codec that starts
    // unlocked already has its format by then. A command without a reply adds nothing to the
    // result and takes no sequence number.
    QByteArray out;
    const QList<TLinkFrame> frames =
        Codec.Feed(reinterpret_cast<const uint8_t *>(Bytes.constData()), int(Bytes.size()));
    for (const TLinkFrame &frame : frames) {
        const auto reply = Stimulator.Handle(frame.Command, frame.Data, frame.Format == TLinkFormat::Old, frame.Reset);
        if (reply) out += Codec.Encode(reply->Command, reply->Data);
    }
    return out;
}

// A pattern block the stimulator accepts: 31 bytes. The table also sends one of 30, which is
// refused.
QByteArray Block()
{
    QByteArray block(31, '\0');
    block[0] = 0x20;
    block[1] = 64;
    return block;
}

struct TCommandCase
{
    const char *Name;
    uint8_t Command;
    QByteArray Data;
    const char *SyncReply; // our sequence number 1
    const char *OldReply;  // "" for none
};

// In the sync frames the second byte makes the sum of all bytes end in 00: 53 + B2 + 01 + 09 + F1
// = 200 in hex. The error reply has 01 as its last byte, so its checksum is one lower, B1.
const char *const kAck = "53 B2 01 00 09 00 00 F1 00";
const char *const kAckError = "53 B1 01 00 09 00 00 F1 01";
const char *const kOldAck = "A5 02 00 F1 00";
const char *const kOldAckError = "A5 02 00 F1 01";

const QList<TCommandCase> &CommandCases()
{
    // The cases come in pairs around a limit: EOG preparation passes with 7 data bytes and fails
    // with 1 or 8, an EOG jump passes with 03 and fails with 04. The impedance text is split after
    // \x03 because a hex escape takes in all hex digits that follow, and the 5 would become part
    // of it; its closing zero is added separately, since the text is refused without one.
    static const QList<TCommandCase> cases = {
        {"break", C_BREAK, {}, kAck, ""},
        {"alive", C_ALIVE, {}, "53 36 01 00 0F 00 00 F0 3C 00 36 04 01 00 00", "A5 08 00 F0 3C 00 36 04 01 00 00"},
        {"pattern", C_PATTERN, Block(), kAck, kOldAck},
        {"pattern too short", C_PATTERN, QByteArray(30, '\0'), kAckError, kOldAckError},
        {"newfix", C_NEWFIX, Hex("81 8A 00"), kAck, kOldAck},
        {"spot", C_SPOT, Hex("05"), kAck, kOldAck},
        {"free spot", C_FFOSPOT, Hex("F4 01 0C FE 64 00"), kAck, kOldAck},
        {"mirror", C_MIRROR, Hex("01"), kAck, kOldAck},
        {"impedance screen", C_IMPCTRL, Hex("08 01"), kAck, kOldAck},
        {"impedance value", C_IMPVAL,
         QByteArray("\x02\x03"
                    "5.2k",
                    6) +
             '\0',
         kAck, kOldAck},
        {"impedance value without end", C_IMPVAL, Hex("02 03 41"), kAckError, kOldAckError},
        {"calibration", C_CALIBRT, {}, kAck, kOldAck},
        {"stop", C_STOP, {}, kAckError, kOldAckError},
        {"eog prepare too short", C_EOGPREP, Hex("01"), kAckError, kOldAckError},
        {"eog prepare", C_EOGPREP, Hex("14 FF FF FF FF 00 00"), kAck, kOldAck},
        {"eog prepare too long", C_EOGPREP, Hex("14 FF FF FF FF 00 00 00"), kAckError, kOldAckError},
        {"eog jump", C_EOGJUMP, Hex("03"), kAck, kOldAck},
        {"eog jump to no position", C_EOGJUMP, Hex("04"), kAckError, kOldAckError},
        {"eog jump without data", C_EOGJUMP, {}, kAckError, kOldAckError},
        {"eog jump of two bytes", C_EOGJUMP, Hex("01 01"), kAckError, kOldAckError},
        {"unknown", 0x99, {}, kAckError, kOldAckError},
    };
    return cases;
}
} // namespace

TEST(LinkCodec, AnswersEveryCommandWithTheExactBytesInBothFormats)
{
    for (const TCommandCase &c : CommandCases()) {
        SCOPED_TRACE(c.Name);
        {
            // A new codec and stimulator for each case: the reply then has sequence number 1, and
            // no case depends on the state left by another. The request's own number, 7, does not
            // come back in the reply.
            TLinkCodec codec(TLinkFormat::Sync);
            TStimulator stimulator;
            EXPECT_EQ(Answer(codec, stimulator, SyncTestFrame(c.Command, 7, c.Data)), Hex(c.SyncReply));
        }
        {
            TLinkCodec codec(TLinkFormat::Old);
            TStimulator stimulator;
            EXPECT_EQ(Answer(codec, stimulator, OldFrame(c.Command, c.Data)), Hex(c.OldReply));
        }
    }
}

TEST(LinkCodec, OldFormatAnswersItsAliveRequestAndNotItsReset)
{
    TLinkCodec codec(TLinkFormat::Old);
    TStimulator stimulator;
    // Reset and request arrive in one piece, yet the result is a single frame, so the reset was
    // taken without an answer.
    EXPECT_EQ(Answer(codec, stimulator, kReset + OldFrame(OldAliveRequest)), Hex("A5 08 00 F0 3C 00 36 04 01 00 00"));
}

TEST(LinkCodec, AliveFieldsAndShortReply)
{
    TAliveInfo alive;
    alive.FrameHz = 75.04;
    alive.Version = 0x040F;
    alive.DevFlags = 0x0120;
    alive.ScreenCode = 3;
    TStimulator stimulator(alive);
    // The rate 75.04 goes out as 4B and 04, whole part and hundredths. The version 0x040F and the
    // flags 0x0120 follow low byte first, then the screen code.
    EXPECT_EQ(stimulator.AliveData(), Hex("4B 04 0F 04 20 01 03"));
    // A smaller ByteCount cuts the reply at its end; the first four bytes stay the same.
    stimulator.Alive().ByteCount = 4;
    EXPECT_EQ(stimulator.AliveData(), Hex("4B 04 0F 04"));
}

TEST(LinkCodec, OurSequenceNumberRunsFrom1To255AndSkips0)
{
    TLinkCodec codec(TLinkFormat::Sync);
    QList<int> seen;
    for (int i = 0; i < 257; ++i)
        seen << uint8_t(codec.Encode(C_ACK, QByteArray(1, '\0')).at(2));
    EXPECT_EQ(seen.at(0), 1);
    EXPECT_EQ(seen.at(254), 255);
    EXPECT_EQ(seen.at(255), 1);
    EXPECT_EQ(seen.at(256), 2);
    TLinkCodec wrapped(TLinkFormat::Sync);
    // These 254 calls use up 1..254, so the frame compared below carries FF, the last value before
    // the wrap.
    for (int i = 0; i < 254; ++i)
        (void)wrapped.Encode(C_ACK, QByteArray(1, '\0'));
    EXPECT_EQ(wrapped.Encode(C_ACK, QByteArray(1, '\0')), Hex("53 B4 FF 00 09 00 00 F1 00"));
}

TEST(LinkCodec, FramesSplitAtEveryPositionAreTakenOnce)
{
    struct TCase
    {
        const char *Name;
        TLinkFormat Mode;
        QByteArray Frame;
    };
    const QList<TCase> cases = {
        {"sync", TLinkFormat::Sync, SyncTestFrame(C_START, 3, Hex("E8 03 00 00 01"))},
        {"old", TLinkFormat::Old, OldFrame(C_START, Hex("E8 03 00 00 01"))},
        {"old reset", TLinkFormat::Old, kReset},
    };
    for (const TCase &c : cases)
        for (qsizetype cut = 0; cut <= c.Frame.size(); ++cut) {
            // The cut runs from 0 to the full size, so an empty first or second part is fed too.
            // For the three-byte reset that makes four ways to split it.
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.Name).arg(cut).toStdString());
            TLinkCodec codec(c.Mode);
            const QByteArray head = c.Frame.left(cut), tail = c.Frame.mid(cut);
            QList<TLinkFrame> frames =
                codec.Feed(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
            frames += codec.Feed(reinterpret_cast<const uint8_t *>(tail.constData()), int(tail.size()));
            ASSERT_EQ(frames.size(), 1);
            EXPECT_EQ(frames.at(0).Raw, c.Frame);
        }
}

TEST(LinkCodec, ReceiversResynchronise)
{
    const QByteArray good = SyncTestFrame(C_ALIVE, 4);
    QByteArray badSum = SyncTestFrame(C_START, 5, Hex("E8 03 00 00 01"));
    // One more in the checksum makes the sum end in 01 instead of 00.
    badSum[1] = char(badSum[1] + 1);
    QByteArray badLength = SyncTestFrame(C_ALIVE, 6);
    // The header alone takes eight bytes, so no frame can have a length of 7.
    badLength[4] = 7;
    struct TCase
    {
        const char *Name;
        TLinkFormat Mode;
        QByteArray Bytes;
        QList<uint8_t> Commands;
    };
    // The two sizes sit on either side of the limit of 512 data bytes. The filler 5A is not the
    // start byte A5, so while the refused frame is skipped none of its data can pass for the start
    // of another.
    const QByteArray big = OldFrame(C_PATTERN, QByteArray(512, '\x5A'));
    const QByteArray tooBig = OldFrame(C_PATTERN, QByteArray(513, '\x5A'));
    const QList<TCase> cases = {
        {"garbage before the start byte", TLinkFormat::Sync, Hex("00 FF 12") + good, {C_ALIVE}},
        {"bad sum dropped", TLinkFormat::Sync, badSum + good, {C_ALIVE}},
        {"length below the header", TLinkFormat::Sync, badLength + good, {C_ALIVE}},
        {"old garbage", TLinkFormat::Old, Hex("00 11") + OldFrame(C_ALIVE), {C_ALIVE}},
        {"old length 0", TLinkFormat::Old, Hex("A5 00 00") + OldFrame(C_ALIVE), {C_ALIVE}},
        {"old 512 data bytes", TLinkFormat::Old, big, {C_PATTERN}},
        {"old 513 data bytes refused", TLinkFormat::Old, tooBig + OldFrame(C_ALIVE), {C_ALIVE}},
        {"old reset between frames", TLinkFormat::Old, OldFrame(C_SPOT, Hex("01")) + kReset, {C_SPOT, 0xFF}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkCodec codec(c.Mode);
        QList<uint8_t> commands;
        for (const TLinkFrame &frame :
             codec.Feed(reinterpret_cast<const uint8_t *>(c.Bytes.constData()), int(c.Bytes.size())))
            commands << frame.Command;
        EXPECT_EQ(commands, c.Commands);
    }
}

TEST(LinkCodec, AutoLocksOnTheFirstValidSyncFrameOrOldReset)
{
    TStimulator stimulator;
    {
        TLinkCodec codec;
        QByteArray badSum = SyncTestFrame(C_ALIVE, 1);
        badSum[1] = char(badSum[1] + 1);
        // Neither a sync frame with a wrong sum nor an old frame without a reset before it fixes
        // the format.
        EXPECT_TRUE(Answer(codec, stimulator, badSum + OldFrame(C_ALIVE)).isEmpty());
        EXPECT_EQ(codec.Format(), TLinkFormat::Auto);
        // With no format chosen there is nothing to encode in. The call must not use up a sequence
        // number either, as the next reply is expected to carry 1.
        EXPECT_TRUE(codec.Encode(C_ACK, QByteArray(1, '\0')).isEmpty());
        EXPECT_EQ(Answer(codec, stimulator, SyncTestFrame(C_BREAK, 2)), Hex(kAck));
        EXPECT_EQ(codec.Format(), TLinkFormat::Sync);
        // Locked: old frames are bytes to skip now.
        EXPECT_TRUE(Answer(codec, stimulator, kReset + OldFrame(C_ALIVE)).isEmpty());
    }
    {
        TLinkCodec codec;
        EXPECT_TRUE(Answer(codec, stimulator, kReset).isEmpty());
        EXPECT_EQ(codec.Format(), TLinkFormat::Old);
        EXPECT_EQ(Answer(codec, stimulator, OldFrame(C_MIRROR, Hex("00"))), Hex(kOldAck));
        // Unlocking lets the same codec change sides: the sync frame that follows is answered in
        // its own format, with sequence number 1.
        codec.Unlock();
        EXPECT_EQ(codec.Format(), TLinkFormat::Auto);
        EXPECT_EQ(Answer(codec, stimulator, SyncTestFrame(C_MIRROR, 9, Hex("00"))), Hex(kAck));
    }
}

TEST(LinkCodec, SpoiltRepliesFailTheReceiversChecks)
{
    TLinkCodec codec(TLinkFormat::Sync);
    const QByteArray badSum = codec.Encode(C_ACK, QByteArray(1, '\0'), TFrameFault::BadChecksum);
    // The good reply has B2 here. Everything else is unchanged, so a receiver can refuse the frame
    // for its sum alone.
    EXPECT_EQ(badSum, Hex("53 B3 01 00 09 00 00 F1 00"));
    const QByteArray badLength = codec.Encode(C_ACK, QByteArray(1, '\0'), TFrameFault::BadLength);
    EXPECT_EQ(SyncFrameLength(reinterpret_cast<const uint8_t *>(badLength.constData())), 629);
    TLinkCodec old(TLinkFormat::Old);
    // The old format has no checksum, and its length field is written as 0 where 2 would be right.
    EXPECT_EQ(old.Encode(C_ACK, QByteArray(1, '\0'), TFrameFault::BadLength), Hex("A5 00 00 F1 00"));
}

TEST(LinkCodec, EOGCommandFramesAsTheEOGProgramSendsThem)
{
    // Worked out by hand: header 53, checksum (all bytes add up to 0), sequence, length,
    // parameter 0, command, data.
    EXPECT_EQ(SyncTestFrame(C_EOGPREP, 7, Hex("14 FF FF FF FF 00 00")),
              Hex("53 45 07 00 0F 00 00 42 14 FF FF FF FF 00 00"));
    EXPECT_EQ(SyncTestFrame(C_EOGJUMP, 8, Hex("01")), Hex("53 58 08 00 09 00 00 43 01"));
}

TEST(LinkCodec, RefusedEOGCommandsChangeNothing)
{
    TStimulator stimulator;
    ASSERT_TRUE(stimulator.Handle(C_EOGPREP, Hex("05 FF FF FF FF 00 00"), false));
    ASSERT_TRUE(stimulator.Handle(C_EOGJUMP, Hex("01"), false));
    // A copy, to compare with after the refusals. The refused preparation asks for size 9, so a
    // handler that stored it before checking the length would no longer show 5.
    const TStimState before = stimulator.State();
    EXPECT_EQ(stimulator.Handle(C_EOGPREP, Hex("09 00 00 00"), false)->Data, Hex("01"));
    EXPECT_EQ(stimulator.Handle(C_EOGJUMP, Hex("07"), false)->Data, Hex("01"));
    EXPECT_EQ(stimulator.State().EOGDot, before.EOGDot);
    EXPECT_EQ(stimulator.State().EOGDotSize, before.EOGDotSize);
    EXPECT_EQ(stimulator.State().EOGBackground, before.EOGBackground);
    // A new preparation keeps the dot's size and colour and hides it.
    ASSERT_TRUE(stimulator.Handle(C_EOGPREP, Hex("05 00 00 00 FF 00 00"), false));
    EXPECT_EQ(stimulator.State().EOGDot, TEOGDot::Hidden);
    EXPECT_EQ(stimulator.State().EOGDotSize, 5);
    EXPECT_EQ(stimulator.State().Screen, TStimScreen::EOG);
}
