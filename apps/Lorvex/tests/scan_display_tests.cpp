#include "apps/Lorvex/scan_display.h"

#include <gtest/gtest.h>

namespace {
// L = 7 with the bits 1 0 0 1 1 1 0 (0x39, bit 0 first).
TScanState Sequence(const QByteArray &Marks, uint8_t FramesPerStep, uint8_t SokShift = 0)
{
    TScanState s;
    s.HasHeader = true;
    s.Repeat = 1;
    s.FramesPerStep = FramesPerStep;
    s.SeqLength = 7;
    s.SokShift = SokShift;
    s.Marks = Marks + QByteArray(4 * FramesPerStep - Marks.size(), '\0');
    s.Sequence = QByteArray(1, char(0x39));
    s.Shifts[1] = 3;  // segment 2
    s.Shifts[2] = -1; // segment 3
    return s;
}

QByteArray Marks(std::initializer_list<int> Values)
{
    QByteArray marks;
    for (int v : Values)
        marks.append(char(v));
    return marks;
}

struct TLitCase
{
    qint64 step;
    int frame;
    bool seg1, seg2, seg3;
};

void ExpectLit(const TScanState &State, const std::vector<TLitCase> &Cases)
{
    for (const TLitCase &c : Cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " frame " << c.frame);
        const TScanPosition at{c.step, c.frame};
        EXPECT_EQ(ScanSegmentLit(State, 1, at), c.seg1);
        EXPECT_EQ(ScanSegmentLit(State, 2, at), c.seg2);
        EXPECT_EQ(ScanSegmentLit(State, 3, at), c.seg3);
    }
}
} // namespace

TEST(ScanDisplay, SequenceBitsAreTakenCyclically)
{
    const TScanState s = Sequence(Marks({1}), 1);
    const bool expected[] = {1, 0, 0, 1, 1, 1, 0};
    for (int k = -7; k < 14; ++k)
        EXPECT_EQ(ScanSequenceBit(s, k), expected[((k % 7) + 7) % 7]) << k;
}

TEST(ScanDisplay, FrameMarksOfTheFokModes)
{
    // Segment 1 reads bit T, segment 2 bit T + 3, segment 3 bit T - 1.
    // Mark 1 lights on bit 1 in frame 0; frame 1 has mark 0 and lights nothing.
    ExpectLit(Sequence(Marks({1, 0}), 2), {
                                              {0, 0, true, true, false},
                                              {0, 1, false, false, false},
                                              {2, 0, false, true, false},
                                              {4, 0, true, true, true},
                                              {7, 0, true, true, false},
                                              {-3, 0, true, true, true},
                                          });
    // Mark 2 (a "G" frame) lights every segment whatever its element.
    ExpectLit(Sequence(Marks({1, 2}), 2), {
                                              {0, 1, true, true, true},
                                              {2, 1, true, true, true},
                                              {2, 2, false, true, false}, // frame k takes mark k mod n
                                              {2, 3, true, true, true},
                                          });
    // Two extra frames follow the marked ones and light nothing; a repeat starts the marks again.
    TScanState extra = Sequence(Marks({1, 2}), 2);
    extra.ExtraFrames = 2;
    extra.Repeat = 2;
    ExpectLit(extra, {
                         {0, 0, true, true, false},
                         {0, 1, true, true, true},
                         {0, 2, false, false, false},
                         {0, 3, false, false, false},
                         {0, 4, true, true, false},
                         {0, 5, true, true, true},
                         {0, 7, false, false, false},
                     });
}

TEST(ScanDisplay, StateMasksOfTheSokModes)
{
    // Lists 1..4 of n = 2: S1 = bit 0 and bit 17, S0 = bit 16; the look-ahead one step on.
    const TScanState s = Sequence(Marks({1, 0, 0, 1, 0, 0, 1, 0}), 2, 1);
    struct TCase
    {
        qint64 step;
        bool frame0, frame1;
    };
    // Segment 1: T = 0 b 1 b' 0: S1 | S0 >> 16 = 0x20001; T = 1 b 0 b' 0: 0x10001;
    // T = 2 b 0 b' 1: S0 | S1 >> 16 = 0x10002; T = 3 b 1 b' 1: 0x20003.
    const TCase cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(ScanSegmentLit(s, 1, {c.step, 0}), c.frame0);
        EXPECT_EQ(ScanSegmentLit(s, 1, {c.step, 1}), c.frame1);
    }
}

TEST(ScanDisplay, DarkSetAndMissingProgramStayOff)
{
    TScanState s = Sequence(Marks({1}), 1);
    ASSERT_TRUE(ScanSegmentLit(s, 1, {0, 0}));
    ASSERT_TRUE(ScanSegmentLit(s, 2, {0, 0}));
    s.DarkSet[0] = 0x02; // bit 1: segment 1
    EXPECT_FALSE(ScanSegmentLit(s, 1, {0, 0}));
    EXPECT_TRUE(ScanSegmentLit(s, 2, {0, 0}));
    EXPECT_FALSE(ScanSegmentLit(s, 0, {0, 0}));
    EXPECT_FALSE(ScanSegmentLit(s, 242, {0, 0}));

    TScanState empty;
    EXPECT_FALSE(ScanSegmentLit(empty, 1, {0, 0}));
    s.SeqLength = 0;
    EXPECT_FALSE(ScanSegmentLit(s, 2, {0, 0}));
}

TEST(ScanDisplay, PositionOfTheRun)
{
    TScanState s = Sequence(Marks({1, 0}), 2);
    s.Repeat = 2; // four frames a step
    s.StartStep = 5;
    s.StartMs = 1000;
    EXPECT_FALSE(ScanPositionAt(s, 1000, 60.0));
    s.Running = true;
    struct TCase
    {
        qint64 ms;
        TScanPosition at;
    };
    const TCase cases[] = {
        {1000, {5, 0}}, {1016, {5, 0}},         {1017, {5, 1}}, {1050, {5, 3}},
        {1067, {6, 0}}, {1000 + 1000, {20, 0}}, {900, {5, 0}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ScanPositionAt(s, c.ms, 60.0), c.at) << c.ms;
    // Two extra frames lengthen each repeat: four frames a repeat, eight a step.
    s.ExtraFrames = 2;
    EXPECT_EQ(ScanPositionAt(s, 1117, 60.0), (TScanPosition{5, 7}));
    EXPECT_EQ(ScanPositionAt(s, 1134, 60.0), (TScanPosition{6, 0}));
    s.HasHeader = false;
    EXPECT_FALSE(ScanPositionAt(s, 1100, 60.0));
}

TEST(ScanDisplay, WhatTheScreenShows)
{
    struct TCase
    {
        const char *name;
        bool running, testScreen;
        uint8_t flags, pattern;
        TScanShow show;
    };
    const TCase cases[] = {
        {"programmed, not started", false, false, 0, 1, TScanShow::Still},
        {"recording", true, false, 0x00, 1, TScanShow::Sequence},
        {"pattern mode", true, false, 0x00, 4, TScanShow::Sequence},
        {"bio signal", true, false, 0x80, 1, TScanShow::Still},
        {"dark bio signal", true, false, 0xC0, 1, TScanShow::Background},
        {"cycle-coded mode", true, false, 0x00, 101, TScanShow::Still},
        {"calibration", false, true, 0x00, 1, TScanShow::Calibration},
    };
    for (const TCase &c : cases) {
        TScanState s;
        s.Running = c.running;
        s.TestScreen = c.testScreen;
        s.RunFlags = c.flags;
        s.Block[0] = c.pattern;
        EXPECT_EQ(ScanShowOf(s), c.show) << c.name;
    }
}
