// Selection of normal sets on a real normals table.

#include "norm_db_fixture.h"

#include "mfcommon/display/fieldmap/comb_types.h"
#include "mfcommon/windows/normals/norm_db.h"

#include <QFileInfo>

using namespace mfwindows;
using namespace normtest;

namespace {

// Checks how TNormDB picks a set of normals for a recording and what it makes of the stored
// vectors. SetUp opens the component and fills Selection with conditions that an untouched
// TNormRow meets; a test then adds rows, changes the fields it is about and calls SelectNormals.
// The outcome is read from the return value, ValsValid, Vals and the minimum and maximum getters.
// Rows are written while the component is open, and tests with several cases empty the table in
// between so that earlier rows cannot match.
class NormSelection : public NormDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NormDbFixture::SetUp());
        db.SetActive(true);
        ASSERT_TRUE(db.Active());
        // The switches for angle, age, sex and distortion are left alone here. A test that needs
        // one of these conditions to count turns its switch on itself.
        TNormSelection &s = db.Selection;
        s.Res = 7;
        s.StimType = 0x1101;
        s.StimDev = 0;
        s.ViewAngle = 30;
        s.Distortion = 4;
        s.ValType = 1;
        s.Chan = 1;
        s.EyeText = QStringLiteral("OD");
    }

    // The mean of segment 1 of the last selection: tells the sets of AddSet apart.
    float Mean1() const { return db.Vals[0][0]; }

    TNormDB db;
};

TEST_F(NormSelection, CompleteSetIsLoadedBitForBitAndScaled)
{
    // Tiny and negative values on purpose: a detour through text or rounding would change their
    // bits and fail the exact comparison below.
    const std::vector<float> mean{1.25e-7f, 3.5e-8f, -2.0e-9f, 7.0e-8f, 1.0e-7f, 6.0e-8f, 5.5e-8f};
    TNormRow row;
    const std::vector<std::vector<float>> vectors{
        mean, {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}, {0.5f, 0.25f, 0.125f, 1, 2, 4, 8}};
    // ValDef numbers the four vectors of a set: 1 mean, 2 minimum, 3 maximum, 4 standard
    // deviation. Vals holds them from index 0, while the getters count from 1.
    for (int k = 1; k <= 4; ++k) {
        row.ValDef = k;
        row.Data = vectors[size_t(k - 1)];
        AddRow(row);
    }
    ASSERT_TRUE(db.SelectNormals());
    EXPECT_TRUE(db.ValsValid);
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < 7; ++s)
            EXPECT_EQ(db.Vals[size_t(k)][size_t(s)], vectors[size_t(k)][size_t(s)]) << k << " " << s;
    EXPECT_EQ(db.GetMinVal(1), -2.0e-9f);
    EXPECT_EQ(db.GetMaxVal(1), 1.25e-7f);
    EXPECT_EQ(db.GetMinVal(4), 0.125f);
    EXPECT_EQ(db.GetMaxVal(4), 8.0f);
    // Vector numbers outside 1 to 4 give 0 and do not reach into Vals.
    EXPECT_EQ(db.GetMinVal(0), 0.0f);
    EXPECT_EQ(db.GetMaxVal(5), 0.0f);

    // Divisors by segment: powers of two keep every quotient exact.
    db.SegScale.fill(1.0f);
    // The second selection must start from the stored values again. In the minimum vector segment
    // 1 becomes 1 / 0.5 = 2 and segment 7 becomes 7 / 4 = 1.75.
    db.SegScale[0] = 0.5f;
    db.SegScale[6] = 4.0f;
    ASSERT_TRUE(db.SelectNormals());
    EXPECT_EQ(db.Vals[1][0], 2.0f);
    EXPECT_EQ(db.Vals[1][6], 1.75f);
    EXPECT_EQ(db.Vals[2][6], 3.5f);
    EXPECT_EQ(db.Vals[3][0], 1.0f);
    EXPECT_EQ(db.GetMinVal(2), 1.75f); // 7 / 4
    // Segment 7 has dropped to 1.75, so the unscaled 6 of segment 6 is now the largest value.
    EXPECT_EQ(db.GetMaxVal(2), 6.0f);
    EXPECT_EQ(db.GetMaxVal(3), 16.0f); // 8 / 0.5
}

TEST_F(NormSelection, MonitorDevicesShareNormalsOtherDevicesNot)
{
    struct TCase
    {
        int Stored, Recorded;
        bool Valid;
    };
    // Devices below 16 stand in for one another, so normals stored for 3 serve a recording made
    // with 0. From 16 on the numbers have to be equal, and a monitor does not match 16 in either
    // direction.
    const TCase cases[] = {{3, 0, true},   {0, 15, true},   {3, 16, false}, {16, 16, true},
                           {16, 2, false}, {32, 16, false}, {64, 64, true}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(db.EmptyNDB());
        TNormRow row;
        row.StimDev = c.Stored;
        AddSet(row, 4, 0);
        db.Selection.StimDev = c.Recorded;
        EXPECT_EQ(db.SelectNormals(), c.Valid) << c.Stored << " for " << c.Recorded;
    }
}

TEST_F(NormSelection, EyeTextAndChannelChooseTheEye)
{
    // Right-eye rows of "OD" (value type 1) and "RA" (type 2), left of "OS" (1) and "LA" (2).
    TNormRow row;
    // The base makes the eyes distinguishable: segment 1 of the mean is base + 1, hence 11 for
    // right and 21 for left.
    for (auto [channel, type, base] : {std::tuple{"OD", 1, 10.0f}, std::tuple{"RA", 2, 10.0f},
                                       std::tuple{"OS", 1, 20.0f}, std::tuple{"LA", 2, 20.0f}}) {
        row.Channel = QString::fromLatin1(channel);
        row.ValType = type;
        AddSet(row, 4, base);
    }
    struct TCase
    {
        const char *Eye;
        int Chan;
        float Mean1; // 11: right, 21: left
    };
    // A known eye text wins over the channel number: "OD" on channel 2 is still right. With an
    // empty or unknown text the number decides, 1 being right and 2 or 3 left.
    const TCase cases[] = {{"OD", 2, 11}, {"R", 2, 11}, {"RE", 2, 11}, {"", 1, 11}, {"xx", 1, 11},
                           {"OS", 1, 21}, {"L", 1, 21}, {"LE", 1, 21}, {"", 2, 21}, {"", 3, 21}};
    // Both value types are tried because their rows name the eyes differently, "OD" and "OS" for
    // type 1 but "RA" and "LA" for type 2.
    for (const TCase &c : cases)
        for (int type : {1, 2}) {
            db.Selection.EyeText = QString::fromLatin1(c.Eye);
            db.Selection.Chan = c.Chan;
            db.Selection.ValType = type;
            ASSERT_TRUE(db.SelectNormals()) << c.Eye << " " << c.Chan << " " << type;
            EXPECT_EQ(Mean1(), c.Mean1) << c.Eye << " " << c.Chan << " " << type;
        }
}

TEST_F(NormSelection, ViewAngleWithinFifteenPercentInclusive)
{
    struct TCase
    {
        double Stored;
        bool Valid;
    };
    // The 15 percent are taken of the recorded angle: 30 gives 4.5 to either side, so 25.5 and
    // 34.5 just match. Taken of the stored angle, 25.5 would reach only to 29.3 and miss 30.
    const TCase cases[] = {{25.5, true}, {34.5, true}, {30, true}, {25.49, false}, {34.51, false}, {10, false}};
    db.Selection.UseViewAngle = true;
    for (const TCase &c : cases) {
        ASSERT_TRUE(db.EmptyNDB());
        TNormRow row;
        row.ViewAngle = c.Stored;
        AddSet(row, 4, 0);
        EXPECT_EQ(db.SelectNormals(), c.Valid) << c.Stored;
    }
    // Without the switch the angle does not count.
    db.Selection.UseViewAngle = false;
    // The table still holds the set for 10 degrees from the last case, which was refused a moment
    // ago.
    EXPECT_TRUE(db.SelectNormals());
}

TEST_F(NormSelection, AgeRangesOnlyWithUseAge)
{
    TNormRow row;
    row.AgeLow = 20;
    row.AgeHigh = 40;
    AddSet(row, 4, 10); // age-specific: mean 11
    // Zero for both limits marks a set that is not tied to an age.
    row.AgeLow = row.AgeHigh = 0;
    AddSet(row, 4, 20); // for every age: mean 21

    // Without UseAge the set for 20 to 40 is passed over even though it was stored first.
    ASSERT_TRUE(db.SelectNormals());
    EXPECT_EQ(Mean1(), 21);

    db.Selection.UseAge = true;
    // Both limits belong to the range, so 20 and 40 match as well as 30.
    for (int age : {20, 30, 40}) {
        db.Selection.Age = age;
        ASSERT_TRUE(db.SelectNormals()) << age;
        EXPECT_EQ(Mean1(), 11) << age;
    }
    // At 41 the general set is not used as a fallback; the selection fails.
    db.Selection.Age = 41;
    EXPECT_FALSE(db.SelectNormals());
}

TEST_F(NormSelection, SexAndDistortion)
{
    TNormRow row;
    row.Sex = QStringLiteral("F");
    // The single nearest to 1.1 is about 1.10000002, so comparing it exactly with the stored
    // double would reject a fitting set.
    row.Distortion = 1.1; // stored as the double; recordings carry the single
    AddSet(row, 4, 0);

    db.Selection.UseSex = true;
    db.Selection.Sex = u'M';
    EXPECT_FALSE(db.SelectNormals());
    db.Selection.Sex = u'F';
    EXPECT_TRUE(db.SelectNormals());

    db.Selection.UseDistortion = true;
    db.Selection.Distortion = 1.1f;
    EXPECT_TRUE(db.SelectNormals());
    db.Selection.Distortion = 1.2f;
    EXPECT_FALSE(db.SelectNormals());
    // Distortion is still 1.2 here, so only the switch makes the set match again.
    db.Selection.UseDistortion = false;
    EXPECT_TRUE(db.SelectNormals());

    // A factor stored from the single itself matches as well.
    ASSERT_TRUE(db.EmptyNDB());
    row.Distortion = double(1.1f);
    AddSet(row, 4, 0);
    db.Selection.UseDistortion = true;
    db.Selection.Distortion = 1.1f;
    EXPECT_TRUE(db.SelectNormals());
}

TEST_F(NormSelection, IncompleteSets)
{
    TNormRow row;
    // The maximum is missing too, which makes the set unusable; a set lacking only the deviation
    // is accepted, as the next test shows.
    AddSet(row, 2, 0); // mean and minimum only
    EXPECT_FALSE(db.SelectNormals());
    EXPECT_FALSE(db.ValsValid);

    ASSERT_TRUE(db.EmptyNDB());
    EXPECT_FALSE(db.SelectNormals()); // nothing at all
}

TEST_F(NormSelection, MissingDeviationIsATenthOfTheMeanSpread)
{
    TNormRow row;
    // The mean runs from 2 to 6, so a spread of 4 gives 0.4 as the deviation in every segment.
    row.Data = {2, 6, 4, 3, 5, 2.5f, 3.5f}; // spread 4
    row.ValDef = 1;
    AddRow(row);
    for (int k : {2, 3}) {
        row.ValDef = k;
        AddRow(row);
    }
    // Selecting twice shows that the substituted deviation comes out the same when values of an
    // earlier selection are already in place.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(db.SelectNormals());
        for (int s = 0; s < 7; ++s)
            EXPECT_FLOAT_EQ(db.Vals[3][size_t(s)], 0.4f) << s;
        EXPECT_FLOAT_EQ(db.GetMinVal(4), 0.4f);
        EXPECT_FLOAT_EQ(db.GetMaxVal(4), 0.4f);
    }
}

TEST_F(NormSelection, ShortBlobIsAReadError)
{
    TNormRow row;
    AddSet(row, 1, 0);
    // Seven singles take 28 bytes; with 27 the last value is incomplete.
    const QByteArray shortBlob = FloatBytes(SetValues(7, 2)).left(27);
    row.ValDef = 2;
    AddRow(row, &shortBlob);
    // The rest of the set is intact, so the short minimum alone must make the selection fail.
    row.ValDef = 3;
    AddRow(row);
    row.Data = SetValues(7, 4);
    row.ValDef = 4;
    AddRow(row);
    EXPECT_FALSE(db.SelectNormals());
    EXPECT_FALSE(db.ValsValid);
}

TEST_F(NormSelection, TheOlderOfTwoGenerationsWins)
{
    TNormRow row;
    // Both sets have the same conditions and differ only in their values, with factors from 11 on
    // in the first and from 21 on in the second.
    AddSet(row, 4, 10);
    AddSet(row, 4, 20);
    ASSERT_TRUE(db.SelectNormals());
    EXPECT_EQ(Mean1(), 11);
    // The deviation has to come from the same set as the mean: (10 + 4) times segment 7 is 98.
    EXPECT_EQ(db.Vals[3][6], 14.0f * 7);
}

TEST_F(NormSelection, SetMeanOverGroupMembers)
{
    TNormRow row;
    AddSet(row, 4, 0); // mean of segment s is s
    ASSERT_TRUE(db.SelectNormals());
    // Averages the chosen segments of vector 1: (1 + 3 + 6) / 3.
    EXPECT_FLOAT_EQ(db.GetSetMean(1, TCombSet{1, 3, 6}, 7), 10.0f / 3);
    EXPECT_FLOAT_EQ(db.GetSetMean(2, TCombSet{7}, 7), 14.0f);
    // Segment 7 lies beyond the six segments asked for, so no member is left and the result is 0,
    // not a division by zero.
    EXPECT_EQ(db.GetSetMean(1, TCombSet{7}, 6), 0.0f); // beyond n
    EXPECT_EQ(db.GetSetMean(1, TCombSet{}, 7), 0.0f);
    // Vector numbers outside 1 to 4 give 0 here too.
    EXPECT_EQ(db.GetSetMean(0, TCombSet{1}, 7), 0.0f);
    EXPECT_EQ(db.GetSetMean(5, TCombSet{1}, 7), 0.0f);
}

TEST_F(NormSelection, EmptyingKeepsTheFileAndTheOpenState)
{
    TNormRow row;
    AddSet(row, 4, 0);
    ASSERT_EQ(RowCount(), 4);
    ASSERT_TRUE(db.EmptyNDB());
    EXPECT_TRUE(db.Active());
    EXPECT_EQ(RowCount(), 0);
    // The emptied table may lie in either folder; what counts is that the file still exists.
    EXPECT_TRUE(QFileInfo::exists(Work() + QStringLiteral("/normals.db")) ||
                QFileInfo::exists(D + QStringLiteral("/normals.db")));

    // Emptying also works on a closed component, which must be closed again afterwards.
    db.SetActive(false);
    AddSet(row, 4, 0);
    ASSERT_TRUE(db.EmptyNDB());
    EXPECT_FALSE(db.Active());
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(NormSelection, AMissingTableLeavesTheComponentInactive)
{
    TNormDB other;
    other.SetTableName(QStringLiteral("nonormals.db"));
    other.SetActive(true);
    // A failed opening does not throw; callers have to look at Active().
    EXPECT_FALSE(other.Active());
    EXPECT_FALSE(other.SelectNormals());
    // Trying to open a missing table must not create it.
    EXPECT_FALSE(QFileInfo::exists(D + QStringLiteral("/nonormals.db")));

    // Renaming an open component reopens it on the new table.
    db.SetTableName(QStringLiteral("nonormals.db"));
    EXPECT_FALSE(db.Active());
    // The change to the missing table has closed the component, so going back to the right name
    // does not open it. That takes a SetActive(true).
    db.SetTableName(QStringLiteral("normals.db"));
    EXPECT_FALSE(db.Active());
    db.SetActive(true);
    EXPECT_TRUE(db.Active());
}

TEST(ValueTypes, NamesAndKinds)
{
    struct TCase
    {
        int Code;
        const char *Name;
        // -1 marks a code for which no kind is checked.
        int Kind;
    };
    // Codes and kinds do not run in parallel: 31 belongs to kind 10 and 32 to kind 13.
    const TCase cases[] = {{1, "AMPLB", 0},  {2, "AMPLA", 1},  {3, "AMPLC", 2},  {10, "LATA", 3},  {11, "LATB", 4},
                           {12, "LATC", 5},  {20, "SCLR", 6},  {30, "DFT0", 7},  {31, "DFT1", 10}, {32, "DFT2", 13},
                           {40, "VALA", -1}, {41, "VALB", -1}, {42, "VALC", -1}, {50, "SNR", -1}};
    for (const TCase &c : cases) {
        EXPECT_EQ(ValTypeName(c.Code), QString::fromLatin1(c.Name)) << c.Code;
        if (c.Kind >= 0) {
            EXPECT_EQ(ValTypeOfKind(c.Kind), c.Code) << c.Kind;
        }
    }
    EXPECT_EQ(ValTypeName(4), QString());
    // The gaps between the known kinds and the values beyond both ends must give -1 and not a
    // neighbouring code.
    for (int kind : {8, 9, 11, 12, 14, 15, 16, 17, 18, 19, -1, 20})
        EXPECT_EQ(ValTypeOfKind(kind), -1) << kind;
}

} // namespace
