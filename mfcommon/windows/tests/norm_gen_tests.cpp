// The statistics and row rules of the normal generation, on records made by hand.

#include "mfcommon/windows/normals/norm_gen.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mfwindows;

namespace {

// A record whose kind-Kind values over segments 1.. are Values.
TNormGenRecord Record(int Kind, std::initializer_list<float> Values, const char *Descr = "")
{
    TNormGenRecord r;
    // Segments count from 1 here, while the statistics arrays are read from 0, so segment s is
    // found at index s - 1.
    int s = 1;
    for (float v : Values)
        r.SetValue(s++, Kind, v);
    // s already stands one past the last value: two values leave it at 3 and give a count of 2, an
    // empty list gives 0.
    r.SegCount = s - 1;
    r.Descr = QLatin1String(Descr);
    return r;
}

TEST(NormGenStats, MeanExtremesAndPopulationDeviationPerSegment)
{
    // Segment 1: 1, 2, 6 -> mean 3, deviation sqrt((4 + 1 + 9) / 3); segment 2: 4, 4, 1.
    const std::vector<TNormGenRecord> records{Record(0, {1, 4}, "a"), Record(0, {2, 4}, "b"), Record(0, {6, 1}, "c")};
    TNormGenStats s;
    // The arguments after the records are the kind, the number of segments to run over, the centre
    // segment whose extremes are remembered with their record, and whether Min and Max come from
    // the deviation.
    ComputeNormGenStats(records, 0, 2, 2, false, s);
    EXPECT_FLOAT_EQ(s.Mean[0], 3.0f);
    EXPECT_FLOAT_EQ(s.SDev[0], float(std::sqrt(14.0 / 3)));
    EXPECT_EQ(s.Min[0], 1.0f);
    EXPECT_EQ(s.Max[0], 6.0f);
    EXPECT_FLOAT_EQ(s.Mean[1], 3.0f);
    // Segment 2 lies 1, 1 and -2 off its mean of 3; the squares sum to 6, and dividing by all 3
    // records, not by 2, leaves 2 under the root.
    EXPECT_FLOAT_EQ(s.SDev[1], float(std::sqrt(2.0)));
    EXPECT_EQ(s.Min[1], 1.0f);
    EXPECT_EQ(s.Max[1], 4.0f);
    // The centre segment 2: the first of the equal maxima, the third record for the minimum.
    EXPECT_EQ(s.MaxRecord, 0);
    EXPECT_EQ(s.MaxValue, 4.0f);
    EXPECT_EQ(s.MinRecord, 2);
    EXPECT_EQ(s.MinValue, 1.0f);

    // Via the deviation: mean -/+ 2 deviations; the remembered extremes stay the raw ones.
    ComputeNormGenStats(records, 0, 2, 2, true, s);
    // About 0.17 and 5.83, so limits from the deviation may lie outside the raw range of 1 to 4.
    EXPECT_FLOAT_EQ(s.Min[1], float(3 - 2 * std::sqrt(2.0)));
    EXPECT_FLOAT_EQ(s.Max[1], float(3 + 2 * std::sqrt(2.0)));
    EXPECT_EQ(s.MaxValue, 4.0f);
    EXPECT_EQ(s.MinValue, 1.0f);
}

TEST(NormGenStats, OneRecordHasNoDeviationAndNegativeValuesNoMaximum)
{
    TNormGenStats s;
    const std::vector<TNormGenRecord> one{Record(6, {2.5e-7f, -1e-7f})};
    // A single record has deviation 0, so mean -/+ 2 deviations collapses to the mean for both
    // limits.
    ComputeNormGenStats(one, 6, 2, 1, true, s);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.SDev[i], 0.0f);
        EXPECT_EQ(s.Min[i], s.Mean[i]);
        EXPECT_EQ(s.Max[i], s.Mean[i]);
    }
    EXPECT_EQ(s.Mean[1], -1e-7f);

    // All values below 0: the maximum is never below 0, so no record sets it.
    const std::vector<TNormGenRecord> negative{Record(6, {-3, -1}), Record(6, {-2, -5})};
    ComputeNormGenStats(negative, 6, 2, 1, false, s);
    EXPECT_EQ(s.Max[0], 0.0f);
    EXPECT_EQ(s.Max[1], 0.0f);
    EXPECT_EQ(s.Min[0], -3.0f);
    EXPECT_EQ(s.Min[1], -5.0f);
    EXPECT_FLOAT_EQ(s.Mean[1], -3.0f);
    // -1 stands for no record. The minimum has no such bound: in centre segment 1, record 0 holds
    // -3 against -2.
    EXPECT_EQ(s.MaxRecord, -1);
    EXPECT_EQ(s.MaxValue, 0.0f);
    EXPECT_EQ(s.MinRecord, 0);
}

TEST(NormGenStats, SegmentsBeyondTheRunKeepTheirValuesAndNoRecordChangesNothing)
{
    TNormGenStats s;
    // The 9 marks untouched entries: the record has two segments but the run covers one, so index
    // 1 must keep it.
    s.Mean.fill(9);
    ComputeNormGenStats(std::vector<TNormGenRecord>{Record(0, {1, 2})}, 0, 1, 1, false, s);
    EXPECT_EQ(s.Mean[0], 1.0f);
    EXPECT_EQ(s.Mean[1], 9.0f);
    // With no records the call leaves the earlier results in place, so a caller that reuses the
    // structure still sees the old mean.
    ComputeNormGenStats(std::vector<TNormGenRecord>{}, 0, 1, 1, false, s);
    EXPECT_EQ(s.Mean[0], 1.0f);
}

TEST(NormGenStats, RightEyeVectorsAreMirroredInTheirRows)
{
    // The 7-segment layout has the rows 1 2 / 3 4 5 / 6 7.
    TNormGenStats left, right;
    // Each array gets its own scale or sign, so a mix-up between Mean, Min, Max and SDev would
    // show as well as a wrong position.
    for (int s = 1; s <= 7; ++s) {
        left.Mean[size_t(s - 1)] = float(s);
        left.Min[size_t(s - 1)] = float(10 * s);
        left.Max[size_t(s - 1)] = float(100 * s);
        left.SDev[size_t(s - 1)] = float(-s);
    }
    MirrorNormGenStats(left, 1, 7, right);
    // Each row is reversed on its own: 3 4 5 becomes 5 4 3 and never takes values from a
    // neighbouring row.
    const float mirrored[] = {2, 1, 5, 4, 3, 7, 6};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(right.Mean[i], mirrored[i]) << i;
        EXPECT_EQ(right.Min[i], 10 * mirrored[i]) << i;
        EXPECT_EQ(right.Max[i], 100 * mirrored[i]) << i;
        EXPECT_EQ(right.SDev[i], -mirrored[i]) << i;
    }
    // 61 segments: the first row 1..5 turns round, the centre stays.
    left.Mean[0] = 42;
    // Index 30 is segment 31, the middle of the 61, which mirrors onto itself.
    left.Mean[30] = 7;
    MirrorNormGenStats(left, 4, 61, right);
    EXPECT_EQ(right.Mean[4], 42.0f);
    EXPECT_EQ(right.Mean[30], 7.0f);
}

TEST(NormGenRows, KindsValueTypesUnitsAndNames)
{
    struct TCase
    {
        int Kind, ValType;
        const char *Unit;
    };
    const TCase cases[] = {{0, 1, "V"},  {1, 2, "V"},  {3, 10, "s"},  {4, 11, "s"},
                           {6, 20, "V"}, {7, 30, "V"}, {10, 31, "V"}, {13, 32, "V"}};
    ASSERT_EQ(NormGenKinds().size(), std::size(cases));
    // The kinds are compared by position too, so the order of the table is part of what is
    // checked.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(NormGenKinds()[i].Kind, cases[i].Kind);
        const TNormGenKind *k = NormGenKindOf(cases[i].Kind);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->ValType, cases[i].ValType);
        EXPECT_STREQ(k->Unit, cases[i].Unit);
    }
    // These are the numbers from 0 to 19 that the table leaves out, and one beyond either end.
    for (int kind : {2, 5, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, -1, 20})
        EXPECT_EQ(NormGenKindOf(kind), nullptr) << kind;

    // The last argument picks the statistic: 1 to 4 give Mean, Min, Max and SDev.
    EXPECT_EQ(NormGenRowId(61, QStringLiteral("OS"), 1), QStringLiteral("Mon61_OS_Mean"));
    EXPECT_EQ(NormGenRowId(7, QStringLiteral("OD"), 2), QStringLiteral("Mon7_OD_Min"));
    EXPECT_EQ(NormGenRowId(103, QStringLiteral("OD"), 3), QStringLiteral("Mon103_OD_Max"));
    EXPECT_EQ(NormGenRowId(241, QStringLiteral("OS"), 4), QStringLiteral("Mon241_OS_SDev"));
}

TEST(NormGenRows, EyesDevicesAndFreeKeys)
{
    for (const char *left : {"OS", "LA", "Left", "L"})
        EXPECT_TRUE(NormGenIsLeftEye(QLatin1String(left))) << left;
    // The match is case-sensitive, and a text that is not recognised, even an empty one, counts as
    // not left.
    for (const char *right : {"OD", "C1", "Right", "RA", "os", "", "XL"})
        EXPECT_FALSE(NormGenIsLeftEye(QLatin1String(right))) << right;

    EXPECT_TRUE(NormGenDevicesMatch(5, 15));
    EXPECT_TRUE(NormGenDevicesMatch(0, 15));
    EXPECT_TRUE(NormGenDevicesMatch(16, 16));
    EXPECT_FALSE(NormGenDevicesMatch(15, 16));
    // The low byte of 256 is 0, which would match 15, so the number must not be cut to a byte.
    EXPECT_FALSE(NormGenDevicesMatch(256, 15));
    EXPECT_FALSE(NormGenDevicesMatch(32, 64));

    EXPECT_EQ(NormGenFreeKey(QStringLiteral("Zazerov Study"), 3, 100), QStringLiteral("Zazerov Study NC:3"));
    EXPECT_EQ(NormGenFreeKey(QString(), 12, 100), QStringLiteral(" NC:12"));
    // A key longer than the field keeps the record count.
    const QString key = NormGenFreeKey(QString(120, u'x'), 1234, 100);
    // The suffix " NC:1234" takes 8 characters, so the name is cut to 92 to fill the 100 exactly.
    EXPECT_EQ(key.size(), 100);
    EXPECT_TRUE(key.endsWith(QStringLiteral("x NC:1234")));
    // A field length of 0 means no limit, not an empty key.
    EXPECT_EQ(NormGenFreeKey(QStringLiteral("abc"), 1, 0), QStringLiteral("abc NC:1"));
}

} // namespace
