/*
 * Pins down how the electrode table is addressed and copied: electrodes count from 1, a write
 * either replaces an existing one or appends right behind the last, and names are cut at 100
 * characters. TwoElectrodes supplies the common starting table, and Entry reads an electrode back
 * as a TEntry. Comparing whole records also catches a setter that disturbs a neighbouring field.
 */
#include "mfcommon/core/signals/elec_config.h"

#include <gtest/gtest.h>

namespace {

// Fields stand in the argument order of SetEntry and GetEntry, with Z before X, so {7, 30, 20, 10,
// "Oz"} means Z = 30 and X = 10.
struct TEntry
{
    uint8_t Tag = 0;
    int32_t Z = 0, Y = 0, X = 0;
    QString Name;
    bool operator==(const TEntry &o) const
    {
        return Tag == o.Tag && Z == o.Z && Y == o.Y && X == o.X && Name == o.Name;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TEntry.
// The tag is cast to int because a uint8_t would be streamed as a character.
void PrintTo(const TEntry &e, std::ostream *os)
{
    *os << "{tag " << int(e.Tag) << ", z " << e.Z << ", y " << e.Y << ", x " << e.X << ", " << e.Name.toStdString()
        << "}";
}

// A missing electrode fails the test without ending it, and the blank TEntry comes back, since
// GetEntry leaves its outputs alone on failure.
TEntry Entry(const TElecConfig &c, int n)
{
    TEntry e;
    EXPECT_TRUE(c.GetEntry(n, e.Tag, e.Z, e.Y, e.X, e.Name)) << "electrode " << n;
    return e;
}

// The two electrodes differ in every field, so values taken from the wrong one show up. They are
// set in ascending order because a gap would be refused.
TElecConfig TwoElectrodes()
{
    TElecConfig c;
    EXPECT_TRUE(c.SetEntry(1, 7, 30, 20, 10, QStringLiteral("Oz")));
    EXPECT_TRUE(c.SetEntry(2, 8, 33, 22, 11, QStringLiteral("O1")));
    return c;
}

TEST(ElecConfig, MissingElectrodesReadAsFalseZeroMinusOneAndEmpty)
{
    const TElecConfig empty;
    EXPECT_EQ(empty.GetElectrodeCount(), 0);
    EXPECT_EQ(empty.GetElectrodeX(1), -1);
    const TElecConfig two = TwoElectrodes();
    // 0 and -1 lie below the first electrode, 3 is one past the last.
    for (const int n : {0, -1, 3}) {
        // A stored coordinate may itself be -1, so only the result of GetEntry tells a missing
        // electrode for certain.
        EXPECT_EQ(two.GetElectrodeX(n), -1) << n;
        EXPECT_EQ(two.GetElectrodeY(n), -1) << n;
        EXPECT_EQ(two.GetElectrodeZ(n), -1) << n;
        EXPECT_EQ(two.GetElectrodeTag(n), 0) << n;
        EXPECT_EQ(two.GetElectrodeName(n), QString()) << n;
        // Preset values prove that a failed read writes to none of its outputs.
        TEntry e{1, 2, 3, 4, QStringLiteral("kept")};
        EXPECT_FALSE(two.GetEntry(n, e.Tag, e.Z, e.Y, e.X, e.Name)) << n;
        EXPECT_EQ(e, (TEntry{1, 2, 3, 4, QStringLiteral("kept")})) << n;
    }
    EXPECT_EQ(two.GetElectrodeX(2), 11);
    EXPECT_EQ(two.GetElectrodeY(2), 22);
    EXPECT_EQ(two.GetElectrodeZ(2), 33);
    EXPECT_EQ(two.GetElectrodeTag(2), 8);
    EXPECT_EQ(two.GetElectrodeName(2), QStringLiteral("O1"));
}

TEST(ElecConfig, SetEntryReplacesOrAppendsAndRefusesGaps)
{
    // With two electrodes, 3 would append; 4 would leave a gap and is refused.
    for (const int n : {0, -1, 4}) {
        TElecConfig c = TwoElectrodes();
        EXPECT_FALSE(c.SetEntry(n, 1, 1, 1, 1, QStringLiteral("X"))) << n;
        EXPECT_EQ(c.GetElectrodeCount(), 2) << n;
        EXPECT_EQ(Entry(c, 1), (TEntry{7, 30, 20, 10, QStringLiteral("Oz")})) << n;
        EXPECT_EQ(Entry(c, 2), (TEntry{8, 33, 22, 11, QStringLiteral("O1")})) << n;
    }
    TElecConfig c = TwoElectrodes();
    EXPECT_TRUE(c.SetEntry(3, 9, -3, -2, -1, QStringLiteral("Pz")));
    // Zeros and an empty name are valid content: electrode 1 is overwritten, not removed, and the
    // count stays 3.
    EXPECT_TRUE(c.SetEntry(1, 255, 0, 0, 0, QString()));
    EXPECT_EQ(c.GetElectrodeCount(), 3);
    EXPECT_EQ(Entry(c, 1), (TEntry{255, 0, 0, 0, QString()}));
    EXPECT_EQ(Entry(c, 3), (TEntry{9, -3, -2, -1, QStringLiteral("Pz")}));
}

TEST(ElecConfig, NamesAreCutToOneHundredCharacters)
{
    // Only character 101 is a 'b', so the cut must drop exactly the end.
    const QString long101 = QString(100, QLatin1Char('a')) + QLatin1Char('b');
    TElecConfig c;
    ASSERT_TRUE(c.SetEntry(1, 0, 0, 0, 0, long101));
    EXPECT_EQ(c.GetElectrodeName(1), QString(100, QLatin1Char('a')));
    // 102 characters go in; the 'x' and 99 of the 'a' remain.
    ASSERT_TRUE(c.SetElectrodeName(1, QStringLiteral("x") + long101));
    EXPECT_EQ(c.GetElectrodeName(1), QStringLiteral("x") + QString(99, QLatin1Char('a')));
    c.SetConfigName(long101);
    EXPECT_EQ(c.GetConfigName(), QString(100, QLatin1Char('a')));
}

TEST(ElecConfig, EachSetterReplacesItsFieldOrAppendsABlankElectrodeWithIt)
{
    struct TCase
    {
        const char *Setter;
        // Lambdas without captures convert to this plain function pointer, which lets one table
        // drive all the setters.
        bool (*Set)(TElecConfig &, int);
        TEntry ChangedFirst; // electrode 1 after the setter
        TEntry Appended;     // electrode 3 after the setter with n = 3
    };
    // SetElectrodeValue2 changes the field read back as Y: 20 becomes -5 while X stays 10.
    const std::vector<TCase> cases{
        {"Tag", [](TElecConfig &c, int n) { return c.SetElectrodeTag(n, 5); }, {5, 30, 20, 10, "Oz"}, {5, 0, 0, 0, ""}},
        {"Name",
         [](TElecConfig &c, int n) { return c.SetElectrodeName(n, QStringLiteral("Cz")); },
         {7, 30, 20, 10, "Cz"},
         {0, 0, 0, 0, "Cz"}},
        {"X", [](TElecConfig &c, int n) { return c.SetElectrodeX(n, -5); }, {7, 30, 20, -5, "Oz"}, {0, 0, 0, -5, ""}},
        {"Value2",
         [](TElecConfig &c, int n) { return c.SetElectrodeValue2(n, -5); },
         {7, 30, -5, 10, "Oz"},
         {0, 0, -5, 0, ""}},
        {"Z", [](TElecConfig &c, int n) { return c.SetElectrodeZ(n, -5); }, {7, -5, 20, 10, "Oz"}, {0, -5, 0, 0, ""}},
    };
    for (const TCase &k : cases) {
        TElecConfig c = TwoElectrodes();
        ASSERT_TRUE(k.Set(c, 1)) << k.Setter;
        EXPECT_EQ(Entry(c, 1), k.ChangedFirst) << k.Setter;
        EXPECT_EQ(Entry(c, 2), (TEntry{8, 33, 22, 11, QStringLiteral("O1")})) << k.Setter;
        // The electrode read last (2) lends nothing to the appended one.
        (void)Entry(c, 2);
        ASSERT_TRUE(k.Set(c, 3)) << k.Setter;
        EXPECT_EQ(Entry(c, 3), k.Appended) << k.Setter;
        // The append made the count 3, so only 4 would be accepted as new; 5 skips a place.
        EXPECT_FALSE(k.Set(c, 5)) << k.Setter;
        EXPECT_FALSE(k.Set(c, 0)) << k.Setter;
        EXPECT_EQ(c.GetElectrodeCount(), 3) << k.Setter;
    }
}

TEST(ElecConfig, ClearEmptiesAndAssignCopiesNameHeaderAndEveryElectrode)
{
    TElecConfig source = TwoElectrodes();
    source.SetConfigName(QStringLiteral("VECP 3D"));
    // Each header value is different, so a copy shifted by one place would be noticed.
    for (int i = 1; i <= TElecConfig::kHeaderValueCount; ++i)
        source.SetHeaderValue(i, 100 * i);
    // Writes just outside the range are dropped; a 9 landing in a neighbouring place would fail
    // the check of the copied values below.
    source.SetHeaderValue(0, 9);
    source.SetHeaderValue(TElecConfig::kHeaderValueCount + 1, 9);
    EXPECT_EQ(source.GetHeaderValue(0), 0);
    EXPECT_EQ(source.GetHeaderValue(TElecConfig::kHeaderValueCount + 1), 0);

    // Starting with three electrodes shows that Assign also shrinks the target to the two of the
    // source.
    TElecConfig target;
    ASSERT_TRUE(target.SetEntry(1, 1, 1, 1, 1, QStringLiteral("old 1")));
    ASSERT_TRUE(target.SetEntry(2, 1, 1, 1, 1, QStringLiteral("old 2")));
    ASSERT_TRUE(target.SetEntry(3, 1, 1, 1, 1, QStringLiteral("old 3")));
    target.SetConfigName(QStringLiteral("old"));
    target.Assign(source);
    EXPECT_EQ(target.GetConfigName(), QStringLiteral("VECP 3D"));
    for (int i = 1; i <= TElecConfig::kHeaderValueCount; ++i)
        EXPECT_EQ(target.GetHeaderValue(i), 100 * i) << i;
    ASSERT_EQ(target.GetElectrodeCount(), 2);
    EXPECT_EQ(Entry(target, 1), Entry(source, 1));
    EXPECT_EQ(Entry(target, 2), Entry(source, 2));

    // The copy stands on its own.
    ASSERT_TRUE(source.SetElectrodeX(1, 999));
    EXPECT_EQ(target.GetElectrodeX(1), 10);
    // Self-assignment must keep the content; clearing the target before copying would lose it
    // here.
    target.Assign(target);
    EXPECT_EQ(target.GetElectrodeCount(), 2);

    target.Clear();
    EXPECT_EQ(target.GetElectrodeCount(), 0);
    EXPECT_EQ(target.GetConfigName(), QString());
    for (int i = 1; i <= TElecConfig::kHeaderValueCount; ++i)
        EXPECT_EQ(target.GetHeaderValue(i), 0) << i;
    // After Clear, electrode 1 is again the next one to append.
    EXPECT_TRUE(target.SetEntry(1, 0, 0, 0, 0, QStringLiteral("new")));
}

} // namespace
