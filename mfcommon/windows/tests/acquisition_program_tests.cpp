/*
 * Checks the bytes sent to the stimulator and the arithmetic that paces an acquisition. The
 * StimProgram tests build a mode or a stimulus input, turn it into a message and compare offsets
 * or whole byte strings; multi-byte numbers go low byte first, and several layouts depend on the
 * stimulator version. The AcqRules and TestErgRules tests call functions on plain numbers: steps
 * and positions counted from 1, rewinds after an artifact, sweeps, averages and signal levels.
 */
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "mfcommon/windows/acquisition/core/test_erg_rules.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

using namespace mfwindows;

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// QByteArray holds char, which may be signed; the cast lets bytes from 0x80 up compare as 128 to
// 255.
uint8_t At(const QByteArray &Data, int Index)
{
    return uint8_t(Data.at(Index));
}

TMfMode SeqMode(int SeqLen)
{
    TMfMode mode;
    mode.SeqLen = SeqLen;
    auto seq = std::make_shared<TMSequence>();
    // The bytes run 1, 8, 15 and on modulo 256, so a shift by less than 256 shows up. Byte 256 is
    // 1 again, like byte 0.
    for (size_t i = 0; i < seq->Bytes.size(); ++i)
        seq->Bytes[i] = uint8_t(i * 7 + 1);
    mode.Seq = seq;
    return mode;
}
} // namespace

// A chunk starts with its length and its offset, two bytes each, followed by at most 256 sequence
// bytes. When the last one is full, an empty chunk with the end offset closes the sequence: order
// 12 ends with length 0 at offset 0x0200.
TEST(StimProgram, SequenceChunksByOrder)
{
    // Order 9: 511 div 8 + 1 = 64 bytes in one chunk.
    const QList<QByteArray> nine = SequenceChunks(SeqMode(511));
    ASSERT_EQ(nine.size(), 1);
    EXPECT_EQ(nine.first().left(4), Hex("40 00 00 00"));
    EXPECT_EQ(nine.first().size(), 68);
    EXPECT_EQ(At(nine.first(), 4 + 63), uint8_t(63 * 7 + 1));
    // Order 11: exactly 256 bytes, then an empty chunk at offset 256.
    const QList<QByteArray> eleven = SequenceChunks(SeqMode(2047));
    ASSERT_EQ(eleven.size(), 2);
    EXPECT_EQ(eleven.at(0).left(4), Hex("00 01 00 00"));
    EXPECT_EQ(eleven.at(0).size(), 260);
    EXPECT_EQ(eleven.at(1), Hex("00 00 00 01"));
    // Order 12: 512 bytes, two full chunks and the empty one.
    const QList<QByteArray> twelve = SequenceChunks(SeqMode(4095));
    ASSERT_EQ(twelve.size(), 3);
    EXPECT_EQ(twelve.at(1).left(4), Hex("00 01 00 01"));
    EXPECT_EQ(At(twelve.at(1), 4), uint8_t(256 * 7 + 1));
    EXPECT_EQ(twelve.at(2), Hex("00 00 00 02"));
}

// Nine bytes of settings come first, with SeqLen 1023 as FF 03, while SegDelta 0x1234 and
// LeadInSteps 0x108 are cut to their low bytes 34 and 08. Then follow 4 x StimBlockLen frame marks
// and one last byte: 9 + 40 + 1 = 50.
TEST(StimProgram, SequenceHeaderFrameMarks)
{
    TMfMode sok;
    sok.Code = StimProg::SokCode;
    sok.StimBlockLen = 10;
    sok.StimS1 = (1u << 0) | (1u << 21) | (1u << 22);
    sok.StimS0 = 1u << 21;
    sok.RepCount = 2;
    sok.SegDelta = 0x1234;
    sok.SeqLen = 1023;
    sok.LeadInSteps = 0x108;
    sok.TailSteps = 10;
    sok.HalfSecSteps = 30;
    sok.SokShift = 3;
    const QByteArray header = SequenceHeader(sok);
    ASSERT_EQ(header.size(), 50);
    EXPECT_EQ(header.left(9), Hex("02 0A 34 FF 03 08 0A 1E 03"));
    // In this mode a group of marks covers 16 bits: the low and high half of StimS1, then those of
    // StimS0. Bits 21 and 22 are 16 + 5 and 16 + 6, so they fall on places 5 and 6 of the second
    // group.
    EXPECT_EQ(header.mid(9, 10), Hex("01 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(header.mid(19, 10), Hex("00 00 00 00 00 01 01 00 00 00"));
    EXPECT_EQ(header.mid(29, 10), QByteArray(10, '\0'));
    EXPECT_EQ(header.mid(39, 10), Hex("00 00 00 00 00 01 00 00 00 00"));
    EXPECT_EQ(At(header, 49), 0);

    TMfMode plain;
    plain.StimBlockLen = 2;
    plain.StimS1 = 1;
    plain.StimS0 = 0;
    const QByteArray small = SequenceHeader(plain);
    ASSERT_EQ(small.size(), 18);
    EXPECT_EQ(small.mid(9), Hex("01 00 00 00 00 00 00 00 00"));
    // A "G" frame wins over a "1" frame.
    plain.StimS0 = 1;
    EXPECT_EQ(At(SequenceHeader(plain), 9), 2);
}

// The extra frames are the last byte, behind 4 x 3 marks, at 9 + 12 = 21. Without the user code
// the 4 is sent as 0.
TEST(StimProgram, ExtraFramesOnlyForUserModes)
{
    TMfMode mode;
    mode.StimBlockLen = 3;
    mode.ExtraFrames = 4;
    EXPECT_EQ(At(SequenceHeader(mode), 9 + 12), 0);
    mode.Code = MfCode::User | MfCode::ERG;
    EXPECT_EQ(At(SequenceHeader(mode), 9 + 12), 4);
}

// The 482 bytes are 241 shifts of 16 bits, of which three are used here. -2 is FE FF in two's
// complement, and 300 is 0x012C.
TEST(StimProgram, SegmentShiftsSignedAndPadded)
{
    TMfMode mode;
    mode.SegCount = 3;
    mode.Shifts = {5, -2, 300};
    const QByteArray data = SegmentShiftsData(mode);
    ASSERT_EQ(data.size(), 482);
    EXPECT_EQ(data.left(6), Hex("05 00 FE FF 2C 01"));
    EXPECT_EQ(data.mid(6), QByteArray(476, '\0'));
}

// 1F is 31, the length of the bit set behind the two leading bytes: 2 + 31 = 33. Byte 1 carries
// the switch at version 0x3204 but stays 0 at 0x3203, even with the switch on.
TEST(StimProgram, DarkMaskByVersion)
{
    TSegmentSet dark{};
    dark[0] = 0x06; // segments 1 and 2
    const QByteArray old = DarkMaskData(dark, true, 0x3203);
    ASSERT_EQ(old.size(), 33);
    EXPECT_EQ(old.left(3), Hex("1F 00 06"));
    EXPECT_EQ(At(DarkMaskData(dark, true, 0x3204), 1), 1);
    EXPECT_EQ(At(DarkMaskData(dark, false, 0x4030), 1), 0);
}

// The value is rounded to whole hundredths before it is split, so 2.999 becomes 300 and carries
// into 3 and 0. The tie 0.005 x 100 = 0.5 goes to the even 0.
TEST(StimProgram, WholeAndHundredthsRound)
{
    struct TCase
    {
        double Value;
        int Whole, Hundredths;
    };
    // 4.1 x 100 is 409.99...: cut, it went out as 4 and 9.
    for (const TCase &c : {TCase{3.75, 3, 75}, TCase{4.1, 4, 10}, TCase{1.0, 1, 0}, TCase{59.94, 59, 94},
                           TCase{0.005, 0, 0}, TCase{2.999, 3, 0}}) {
        const TWholeHundredths parts = WholeAndHundredths(c.Value);
        EXPECT_EQ(parts.Whole, c.Whole) << c.Value;
        EXPECT_EQ(parts.Hundredths, c.Hundredths) << c.Value;
    }
}

// 20 and 101 are both replaced by 100 (0x64), while 25 passes; a value that is too small does not
// go to the nearer limit. Version 0x4030 has an extra byte F0 in second place, which shifts the
// offsets by one.
TEST(StimProgram, ScreenGeometryByVersion)
{
    EXPECT_EQ(ScreenGeometryData(80, 3, 4, 0x4030), Hex("50 F0 03 00 04 00"));
    EXPECT_EQ(ScreenGeometryData(80, 3, 4, 0x402F), Hex("50 03 00 04 00"));
    EXPECT_EQ(ScreenGeometryData(20, 0, 0, 0x3204), Hex("64 00 00 00 00"));
    EXPECT_EQ(ScreenGeometryData(101, 0, 0, 0x3204), Hex("64 00 00 00 00"));
    EXPECT_EQ(ScreenGeometryData(25, 0, 0, 0x3204), Hex("19 00 00 00 00"));
    // Negative offsets keep their sign (-5 arrived as 251).
    EXPECT_EQ(ScreenGeometryData(100, -5, -300, 0x4030), Hex("64 F0 FB FF D4 FE"));
}

// The seven LED values keep their lower seven bits: 128 becomes 0 and 200 becomes 72 (0x48). A
// start command is the step in two bytes and a flag byte, in which StartBio (80) and StartDark
// (40) combine to C0.
TEST(StimProgram, LedProfileAndRunCommands)
{
    EXPECT_EQ(LedProfileData(255, {63, 64, 127, 128, 200, 0, 1}), Hex("FF 3F 40 7F 00 48 00 01"));
    EXPECT_EQ(StartData(0, 0), Hex("00 00 00"));
    EXPECT_EQ(StartData(31, 0), Hex("1F 00 00"));
    EXPECT_EQ(StartData(0, StimProg::StartBio), Hex("00 00 80"));
    EXPECT_EQ(StartData(0, StimProg::StartBio | StimProg::StartDark), Hex("00 00 C0"));
    EXPECT_EQ(StartData(0x1234, 0), Hex("34 12 00"));
    EXPECT_EQ(TestErgData(0x0F, 60, 15, 10, true), Hex("0F 00 0A 00 01 00"));
    EXPECT_EQ(TestErgData(0x0F, 60, 15, 10, false), Hex("0F 00 0A 00 00 00"));
    // The flash device: its frame rate and the frames of all sweeps (kept to 16 bits).
    EXPECT_EQ(TestErgData(0x80, 99.6, 15, 10, true), Hex("64 00 96 00 00 00"));
    // 1000 x 70 = 70000 frames leave 70000 - 65536 = 4464, or 0x1170, in 16 bits.
    EXPECT_EQ(TestErgData(0x80, 60, 1000, 70, true), Hex("3C 00 70 11 00 00"));
}

// The code sent differs from the entry's index, hence the way back through FixTypeItemOfCode. The
// size byte is a percentage of the angle of half the screen: 100 x 1.0 / 27.35 = 3.656 for a
// cross, half of that for a dot. Lines, a second argument of false and a tiny screen angle give 5
// instead.
TEST(StimProgram, FixationCodesAndSize)
{
    EXPECT_EQ(FixTypeCode(TFixType::Off), 0);
    EXPECT_EQ(FixTypeCode(TFixType::Dot), 2);
    EXPECT_EQ(FixTypeCode(TFixType::Lines), 3);
    EXPECT_EQ(FixTypeCode(TFixType::Cross), 1);
    EXPECT_EQ(FixTypeCode(TFixType::Text), 4);
    // A stored code selects its entry back; other codes are entry indexes.
    for (const TFixType type : {TFixType::Dot, TFixType::Lines, TFixType::Cross})
        EXPECT_EQ(FixTypeItemOfCode(FixTypeCode(type)), int(type));
    EXPECT_EQ(FixTypeItemOfCode(0), int(TFixType::Off));
    EXPECT_EQ(FixTypeItemOfCode(4), int(TFixType::Text));
    // Half height 150 mm at 290 mm: a = 27.35 degrees.
    EXPECT_EQ(FixSizeByte(TFixType::Cross, true, 1.0, 300, 290), 4);  // round(3.656)
    EXPECT_EQ(FixSizeByte(TFixType::Dot, true, 1.0, 300, 290), 2);    // round(1.828)
    EXPECT_EQ(FixSizeByte(TFixType::Cross, true, 28.0, 300, 290), 1); // round(102.4) mod 101
    EXPECT_EQ(FixSizeByte(TFixType::Cross, false, 1.0, 300, 290), 5);
    EXPECT_EQ(FixSizeByte(TFixType::Lines, true, 1.0, 300, 290), 5);
    EXPECT_EQ(FixSizeByte(TFixType::Cross, true, 1.0, 1, 290), 5); // angle 0.1 degree
}

// Distortion 3.75 is sent as 03 4B. 13 is the output 3 with the sync bit 0x10, and 42 the dot code
// 2 with the blinking bit 0x40. Segment 0 means a free fixation: the segment count 61 (3D) stands
// in its place, and the position follows in thousandths, 0.1234 as 123 (7B 00). The distortion
// centre 31 goes out as 30.
TEST(StimProgram, StimulusBlockOfAMonitor)
{
    TStimBlockInput in;
    in.Device = 0x0F;
    in.Resolution = 4;
    in.Light = 0xFFFFFF;
    in.Dark = 0x102030;
    in.Background = 0x808080;
    in.Fixation = 0x0000FF;
    in.Edges = true;
    in.PatternType1 = true;
    in.Numbers = true;
    in.Distortion = 3.75;
    in.SloInput = 2;
    in.SloOutput = 3;
    in.SloRgbSync = true;
    in.FixType = TFixType::Dot;
    in.Blinking = true;
    in.FixSize = 7;
    in.FixSegment = 0;
    in.SegCount = 61;
    in.FixX = 0.1234;
    in.FixY = 0.5;
    in.DistortionCentre = 31;
    in.HraLine = 4;
    in.CombGap = 5;
    in.ScreenRes = 3;
    in.Version = 0x3204;
    const QByteArray block = StimBlockData(in);
    ASSERT_EQ(block.size(), 36);
    EXPECT_EQ(block, Hex("01 04 0F 00 808080 FFFFFF 302010 FFFFFF 03 01 03 4B 02 13 42 07 FF0000 3D 1E 04 05 03"
                         "7B 00 F4 01"));
    in.DistortionAllowed = false;
    EXPECT_EQ(StimBlockData(in).mid(18, 2), Hex("01 00"));
    // A fixation on a segment: its number - 1 and no free position.
    in.FixSegment = 31;
    EXPECT_EQ(StimBlockData(in).mid(27, 1), Hex("1E"));
    EXPECT_EQ(StimBlockData(in).mid(32, 4), Hex("00 00 00 00"));
    in.Version = 0x4030;
    EXPECT_EQ(At(StimBlockData(in), 31), 10);
}

// The stronger rule is added at each step: 1 by default, the chosen pattern in pattern mode, 101
// when cycle coded, and 100 for device 0x100. Byte 2 is the low byte of the device, so 0 for
// 0x100, but device 0 is sent as 15.
TEST(StimProgram, StimulusBlockPatternCodes)
{
    TStimBlockInput in;
    EXPECT_EQ(StimPatternCode(in), 1);
    in.PatternMode = true;
    in.Pattern = 3;
    EXPECT_EQ(StimPatternCode(in), 3);
    in.CycleCoded = true;
    EXPECT_EQ(StimPatternCode(in), 101);
    in.Device = 0x100;
    EXPECT_EQ(StimPatternCode(in), 100);
    const QByteArray dart = StimBlockData(in);
    EXPECT_EQ(dart.mid(13, 3), Hex("00 00 00"));
    EXPECT_EQ(At(dart, 2), 0);
    in.Device = 0;
    EXPECT_EQ(At(StimBlockData(in), 2), 15);
}

// For device 0x80 the flicker rate and flash length take bytes 18 to 20, where a monitor has
// distortion and SLO input: 30.5 Hz is 1E 32. With the LED selected the rate moves to byte 28,
// which holds whole hertz.
TEST(StimProgram, StimulusBlockOfTheFlashDevices)
{
    TStimBlockInput in;
    in.Device = 0x80;
    in.Edges = true;
    in.FlickerHz = 30.5;
    in.FlashLength = 3;
    in.DistortionCentre = 10;
    // Without the LED selection the flicker goes in 18/19, the edges bit is the half mark.
    QByteArray block = StimBlockData(in);
    EXPECT_EQ(block.mid(16, 5), Hex("00 00 1E 32 03"));
    EXPECT_EQ(At(block, 28), 0);
    in.SecondHalf = true;
    in.LedSelected = true;
    block = StimBlockData(in);
    EXPECT_EQ(At(block, 16), 1);
    EXPECT_EQ(block.mid(18, 2), Hex("04 00"));
    EXPECT_EQ(At(block, 28), 30); // round(30.5) to even
    in.Device = 0x200;
    EXPECT_EQ(At(StimBlockData(in), 2), 0);
}

// The 48-byte stimulus block as both programs store it: pattern at 12, comb gap at 16, line
// offset (flash length) at 24, fixation colour at 40, marker 21 at 44, little-endian.
TEST(StimProgram, ProgrammedFieldsLieAtTheBlocksOffsets)
{
    TScanStimBlock block;
    mfwindows::SetProgrammedStimFields(block, 7, 25.0f, 0x00112233, 0x0A0B0C0D);
    // The expected block starts as zeros and is compared whole, so a write outside the programmed
    // fields fails too.
    std::array<uint8_t, 48> want{};
    want[12] = 7;
    // 25.0f is 0x41C80000.
    want[18] = 0xC8;
    want[19] = 0x41;
    for (int i = 0; i < 4; ++i)
        want[size_t(24 + i)] = uint8_t(0x0D - i);
    want[40] = 0x33;
    want[41] = 0x22;
    want[42] = 0x11;
    want[44] = 21;
    EXPECT_EQ(block.Bytes, want);
    EXPECT_EQ(mfwindows::StimFixColor(block), 0x00112233u);
    EXPECT_EQ(mfwindows::StimHraOrFlash(block), 0x0A0B0C0D);
    EXPECT_EQ(mfwindows::StimPattern(block), 7);
    EXPECT_EQ(mfwindows::StimCombGap(block), 25.0f);
    EXPECT_EQ(mfwindows::StimMarker(block), 21);
}

// The lead-in is half a second in steps, rounded: 0.5 / 0.3 = 1.67 gives 2, and a step of zero
// length gives 0. A poll of 100 ms has 17 x 60 x 0.1 = 102 samples. The high water is the step
// less the lead-in steps and does not fall back: 40 - 8 = 32, and 39 - 8 = 31 leaves it at 32.
TEST(AcqRules, LeadInAndSteps)
{
    EXPECT_EQ(LeadInStepCount(1.0f / 60.0f * 4.0f), 8); // 66.7 ms steps: 7.5 -> 8
    EXPECT_EQ(LeadInStepCount(0.05f), 10);
    EXPECT_EQ(LeadInStepCount(0.3f), 2);
    EXPECT_EQ(LeadInStepCount(0.0f), 0);
    EXPECT_EQ(StepOfPosition(1, 40), 1);
    EXPECT_EQ(StepOfPosition(40, 40), 1);
    EXPECT_EQ(StepOfPosition(41, 40), 2);
    EXPECT_EQ(NextSamplePosition(99, 100), 100);
    EXPECT_EQ(NextSamplePosition(100, 100), 1);
    EXPECT_EQ(SamplesPerPoll(17, 60, 100), 102);
    EXPECT_EQ(SamplesPerPoll(8, 75, 100), 60);
    EXPECT_EQ(NextHighWater(1, 3, 8), 1);
    EXPECT_EQ(NextHighWater(1, 40, 8), 32);
    EXPECT_EQ(NextHighWater(32, 39, 8), 32);
}

TEST(AcqRules, RewindCases)
{
    struct TCase
    {
        int Step, HighWater, StoreFrom;
        int StartStep, Position, NewStoreFrom;
    };
    const int sps = 40;
    for (const TCase &c : {
             // Still in the lead-in: back to the start, stored again only from step 3.
             TCase{3, 1, 1, 0, 1, 2 * sps + 1},
             // Last clean block in step 40 with 8 lead-in steps: the stimulator restarts at 31.
             TCase{40, 32, 1, 31, 31 * sps + 1, 39 * sps + 1},
             // A second artifact before step 40 was reached again keeps what was stored.
             TCase{35, 32, 39 * sps + 1, 31, 31 * sps + 1, 39 * sps + 1},
         }) {
        // In the third case step 35 alone would store from 34 x 40 + 1 = 1361, but the 1561 noted
        // before is larger and stays.
        const TRewind r = RewindAfterArtifact(c.Step, c.HighWater, sps, c.StoreFrom);
        EXPECT_EQ(r.StartStep, c.StartStep) << c.Step;
        EXPECT_EQ(r.Position, c.Position) << c.Step;
        EXPECT_EQ(r.StoreFrom, c.NewStoreFrom) << c.Step;
    }
}

// 6000 samples of the limit are kept back and a sweep takes 15 x 17 = 255, so 4000 / 255 gives 15
// sweeps at most. With 100 samples left the result is still 1. Sweeps done are (position - 1) /
// 255: position 256 completes the first, and 1000 gives 3.
TEST(AcqRules, TestErgSweeps)
{
    EXPECT_EQ(TestErgFramesPerSweep(0.25f, 1.0f / 60.0f, false), 15);
    EXPECT_EQ(TestErgFramesPerSweep(0.25f, 1.0f / 60.0f, true), 45);
    // 10 sweeps of 15 frames at 17 samples fit 10000 samples; 20 do not.
    EXPECT_EQ(TestErgSweepCount(10, 15, 17, 10000), 10);
    EXPECT_EQ(TestErgSweepCount(20, 15, 17, 10000), (10000 - 6000) / 255);
    EXPECT_EQ(TestErgSweepCount(5, 15, 17, 6100), 1);
    EXPECT_EQ(TestErgSweepsDone(0, 255, 17, 15), 0);
    EXPECT_EQ(TestErgSweepsDone(0, 256, 17, 15), 1);
    EXPECT_EQ(TestErgSweepsDone(1, 1000, 17, 15), 3);
}

// A row becomes (k x old + 2 x sample / gain) / (k + 1) less half of the old avg[0]. That first
// value must be kept from before the call, though row 0 is overwritten: with the new 3 in place of
// 2, row 1 would come to 2.5 and not 3.
TEST(AcqRules, OnlineAverageFormula)
{
    std::vector<float> avg{0, 0, 0};
    const std::vector<float> x1{1e-6f, 2e-6f, 3e-6f}, x2{3e-6f, 2e-6f, 1e-6f};
    const double gain = 1e-6;
    UpdateOnlineAverageRows(avg, x1, gain, 0);
    EXPECT_FLOAT_EQ(avg[0], 2.0f);
    EXPECT_FLOAT_EQ(avg[2], 6.0f);
    // k = 1, avg[0] before = 2: (2 + 6) / 2 - 1 = 3; (6 + 2) / 2 - 1 = 3.
    UpdateOnlineAverageRows(avg, x2, gain, 1);
    EXPECT_FLOAT_EQ(avg[0], 3.0f);
    EXPECT_FLOAT_EQ(avg[1], 3.0f);
    EXPECT_FLOAT_EQ(avg[2], 3.0f);
    EXPECT_EQ(OnlineWindowSteps(0.001f, 40), 2); // 81 points, 80 / 40
    EXPECT_EQ(OnlineWindowSteps(0.001f, 30), 3); // 80 / 30 up
    EXPECT_EQ(OnlineWindowSteps(1.0f / 1020, 68), 2);
}

// A half fills half the gauge, and HalfState 2 adds the first half, so 0 of 1000 gives 500. Values
// are held between 0 and the maximum. A maximum of 0 gives gauge 1 and 100 percent, without a
// division by zero.
TEST(AcqRules, ProgressOfOneTakeAndOfTheTwoHalves)
{
    struct TCase
    {
        int Value, Max;
        bool Halves;
        int HalfState;
        int Gauge, Percent;
    };
    // The two-half mode is half way at the end of its first half and full at the end of the
    // second.
    const TCase cases[] = {
        {500, 1000, false, 0, 500, 50}, {1000, 1000, true, 0, 500, 50},    {1000, 1000, true, 2, 1000, 100},
        {0, 1000, true, 2, 500, 50},    {1500, 1000, false, 0, 1000, 100}, {-5, 1000, false, 0, 0, 0},
        {333, 1000, false, 0, 333, 33}, {5, 0, false, 0, 1, 100},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " of " << c.Max << (c.Halves ? " in halves " : " ")
                                        << c.HalfState);
        const int gauge = ProgressGaugeValue(c.Value, c.Max, c.Halves, c.HalfState);
        EXPECT_EQ(gauge, c.Gauge);
        EXPECT_EQ(ProgressPercent(gauge, c.Max), c.Percent);
    }
}

// Pairs are replaced in a single pass, so four ampersands become two and not one.
TEST(AcqRules, StopReasonShowsEachAmpersandOnce)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Clear Data && Start Scan", "Clear Data & Start Scan"},
        {"Start Next Take", "Start Next Take"},
        {"A &&&& B", "A && B"},
        {"", ""},
    };
    for (const auto &[reason, shown] : cases)
        EXPECT_EQ(mfwindows::StopReasonText(QString::fromUtf8(reason)), QString::fromUtf8(shown)) << reason;
}

// With true as the first argument the window is cut to whole cycles of 40 samples: 1010 holds 25
// of them, so N is 1000. With false it has 67 samples and two cycles here, or the 50 samples there
// are. The last argument doubles the cycles.
TEST(TestErgRules, BaseWaveWindows)
{
    TBaseWaveWindow w = BaseWaveWindow(true, 40, 1000, 0.001f, false);
    EXPECT_EQ(w.N, 1000);
    EXPECT_EQ(w.Cycles, 25);
    w = BaseWaveWindow(true, 40, 1000, 0.001f, true);
    EXPECT_EQ(w.Cycles, 50);
    w = BaseWaveWindow(true, 40, 1010, 0.001f, false);
    EXPECT_EQ(w.N, 1000);
    w = BaseWaveWindow(false, 40, 1000, 0.001f, false);
    EXPECT_EQ(w.N, 67);
    EXPECT_EQ(w.Cycles, 2);
    EXPECT_EQ(BaseWaveWindow(false, 40, 1000, 0.001f, true).Cycles, 4);
    EXPECT_EQ(BaseWaveWindow(false, 40, 50, 0.001f, true).N, 50);
}

// The amplitudes scale with 61 x 1e-5. The fifth argument counts from 0 and gives 0.5 x (value +
// 1): 0 yields 0.5 and 2 yields 1.5. The seventh is in tenths and has an effect when the last
// argument is true; otherwise InteractScale is 0.
TEST(TestErgRules, ArtificialSignalLevels)
{
    const TArtSignalLevels levels = ArtSignalLevels(1e-5, 61, 1, 3, 0, 2, 5, true);
    EXPECT_DOUBLE_EQ(levels.Noise, 0.25 * 61 * 1e-5);
    EXPECT_DOUBLE_EQ(levels.SpikeProbability, 0.03);
    EXPECT_DOUBLE_EQ(levels.SpikeAmplitude, 0.5 * 61 * 1e-5);
    EXPECT_DOUBLE_EQ(levels.Hum, 0.1 * 61 * 1e-5);
    EXPECT_DOUBLE_EQ(levels.InteractScale, 0.5);
    EXPECT_DOUBLE_EQ(ArtSignalLevels(1e-5, 61, 0, 0, 2, 0, 5, false).InteractScale, 0.0);
    EXPECT_DOUBLE_EQ(ArtSignalLevels(1e-5, 61, 0, 0, 2, 0, 5, false).SpikeAmplitude, 1.5 * 61 * 1e-5);
}
