#include "mfcommon/core/record/scan_data.h"

#include "mfcommon/core/tests/scan_fixture.h"

#include <gtest/gtest.h>

namespace {

// Channels 1 and 2 recorded in one take; the response curves written by hand (the extraction is
// not run here): channel 1 segment s sample i is s + i, channel 2 is 2 i.
class ScanFormula : public ScanFixture
{
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        TScanRawData raw;
        SmallRecording(raw, 0b11);
        raw.SetChannelSettings(1, 2e-4f, 3, 150);
        raw.SetChannelSettings(2, 5e-5f, 1, 300);
        raw.AddTake();
        FillTake(raw, 0, 0);
        raw.RebuildAverage();
        m_data.AssignRawData(raw);
        for (int s = 1; s <= 61; ++s) {
            std::span<float> c1 = m_data.GetCombCurve(1, s), c2 = m_data.GetCombCurve(2, s);
            ASSERT_EQ(c1.size(), 6u);
            for (size_t i = 0; i < 6; ++i) {
                c1[i] = float(s) + float(i);
                c2[i] = 2.0f * float(i);
            }
        }
        m_data.CombRecord(1, 5).Results[0] = 4.5f;
        m_data.GroupRecord(1, 3).Results[7] = 1.25f;
    }

    TScanData m_data;
};

TEST_F(ScanFormula, AHalfDifferenceChannel)
{
    ASSERT_TRUE(m_data.AddFormulaChannel(3, QStringLiteral("(C1-C2)/2")));
    TScanRawData &raw = m_data.RawData();
    EXPECT_TRUE(raw.IsChannelSelected(3));
    for (int s : {1, 30, 61}) {
        // Raw averages: channel c segment s sample i is 100 c + s + i / 8, so (C1-C2)/2 is -50.
        const float *avg = SegmentBuffer(raw.GetAverage(), 3, s);
        ASSERT_NE(avg, nullptr);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(avg[i], -50.0f) << s << " " << i;
        const std::span<float> curve = m_data.GetCombCurve(3, s);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(curve[i], (float(s) + float(i) - 2.0f * float(i)) / 2) << s << " " << i;
        EXPECT_NE(curve.data(), m_data.GetCombCurve(1, s).data());
    }
    // The records and settings of the first named channel.
    EXPECT_FLOAT_EQ(m_data.CombRecord(3, 5).Results[0], 4.5f);
    EXPECT_FLOAT_EQ(m_data.GroupRecord(3, 3).Results[7], 1.25f);
    EXPECT_NE(m_data.GroupRecord(3, 3).Curve.data(), m_data.GroupRecord(1, 3).Curve.data());
    EXPECT_FLOAT_EQ(raw.GetChannelRecord(3).VMax, 2e-4f);
    EXPECT_FLOAT_EQ(raw.GetChannelRecord(3).FLow, 3);
    EXPECT_FLOAT_EQ(raw.GetChannelRecord(3).FHigh, 150);
    EXPECT_FALSE(m_data.IsChannelDirty(3));
    // The recorded channels stay as they were.
    EXPECT_FLOAT_EQ(m_data.GetCombCurve(1, 2)[3], 5);
    EXPECT_FLOAT_EQ(SegmentBuffer(raw.GetAverage(), 2, 1)[0], 201);
}

TEST_F(ScanFormula, RefusedFormulasGiveFalse)
{
    QString longFormula = QStringLiteral("C1");
    for (int i = 0; i < 25; ++i)
        longFormula += QStringLiteral("+C2");
    struct TCase
    {
        int Target;
        QString Formula;
        bool TargetSelected;
    };
    // A refused formula leaves every channel as it was: a target that was not recorded is not
    // recorded afterwards (it would be stored as a channel of zeros), a recorded one keeps its
    // curves.
    const TCase cases[] = {
        {4, QStringLiteral("C1+C5"), false},   // channel 5 was not recorded
        {6, QStringLiteral("C6*2"), false},    // nor was the target itself
        {4, QStringLiteral("2*3"), false},     // no channel
        {4, QStringLiteral("FOO(C1)"), false}, // unknown name
        {4, QStringLiteral("(C1-C2"), false},  // does not close
        {5, longFormula, false},               // beyond the token limit
        {2, QStringLiteral("C1*C5"), true},    // a recorded target
        {0, QStringLiteral("C1"), false},      // no such target
        {7, QStringLiteral("C1"), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Formula.toStdString());
        const std::vector<float> before = m_data.CombRecord(1, 1).Curve;
        const bool valid = c.Target >= 1 && c.Target <= 6;
        const std::vector<float> targetBefore = valid ? m_data.CombRecord(c.Target, 5).Curve : std::vector<float>();
        const float *buffer = valid ? SegmentBuffer(m_data.RawData().GetAverage(), c.Target, 5) : nullptr;
        const float sampleBefore = buffer ? buffer[0] : 0.0f;
        EXPECT_FALSE(m_data.AddFormulaChannel(c.Target, c.Formula));
        if (valid) {
            EXPECT_EQ(m_data.RawData().IsChannelSelected(c.Target), c.TargetSelected);
            const TScanResult &target = m_data.CombRecord(c.Target, 5);
            EXPECT_EQ(target.Results[0], 0.0f); // no results
            EXPECT_EQ(target.Curve, targetBefore);
            const float *after = SegmentBuffer(m_data.RawData().GetAverage(), c.Target, 5);
            if (c.TargetSelected) {
                ASSERT_NE(after, nullptr);
                EXPECT_EQ(after[0], sampleBefore);
            } else {
                EXPECT_EQ(after, nullptr);
            }
        }
        EXPECT_EQ(m_data.CombRecord(1, 1).Curve, before);
    }
    EXPECT_EQ(m_data.RawData().GetChannelMask(), 0b11u);
}

} // namespace
