/*
 * Checks the rules of the channel settings as plain functions, mostly with tables of inputs and
 * expected results, so no window is opened. The choice of the eye is tested in both directions,
 * from mask and names to an item and back. The other tests cover the mask in effect, the defaults,
 * the gain and the places and tags of the controls. They share no state and can run in any order.
 */
#include "mfcommon/windows/acquisition/core/channels_rules.h"

#include "platform/testkit/qstring_printer.h"

#include <QList>
#include <QRect>

#include <gtest/gtest.h>

using namespace mfwindows;

// With mask 1 only the first name counts and with mask 2 only the second; mask 3 needs one "OD"
// and one "OS". The rest gives 6, including lower-case names and masks with further channels.
TEST(ChannelsRules, EyeItemFromTheActiveChannelsAndTheNames)
{
    struct TCase
    {
        uint32_t Mask;
        const char *Name1;
        const char *Name2;
        int Item;
    };
    const TCase cases[] = {
        {1, "OD", "OS", 0}, {1, "OS", "OD", 1}, {1, "OD", "OD", 0}, {1, "C1", "OS", 6}, {2, "OS", "OD", 2},
        {2, "OD", "OS", 3}, {2, "OD", "C2", 6}, {3, "OD", "OS", 4}, {3, "OS", "OD", 5}, {3, "OD", "OD", 6},
        {3, "od", "os", 6}, {7, "OD", "OS", 6}, {5, "OD", "OS", 6}, {0, "OD", "OS", 6}, {4, "OD", "OS", 6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mask << ' ' << c.Name1 << ' ' << c.Name2);
        EXPECT_EQ(EyeItemFor(c.Mask, QString::fromLatin1(c.Name1), QString::fromLatin1(c.Name2)), c.Item);
    }
}

// Choosing an item and reading the box back from the result gives the same item.
TEST(ChannelsRules, EveryEyeItemIsShownAgainAfterItIsApplied)
{
    for (int item = 0; item < kEyeItemManual; ++item) {
        SCOPED_TRACE(item);
        const std::optional<TEyeAssignment> a = EyeAssignment(item);
        // Checked before the values are read, since the names are optional even when an assignment
        // exists.
        ASSERT_TRUE(a && a->Name1 && a->Name2);
        EXPECT_TRUE(a->CopyChannel1);
        EXPECT_EQ(EyeItemFor(a->Mask, *a->Name1, *a->Name2), item);
    }
    const std::optional<TEyeAssignment> manual = EyeAssignment(kEyeItemManual);
    ASSERT_TRUE(manual);
    EXPECT_FALSE(manual->Name1);
    EXPECT_FALSE(manual->Name2);
    EXPECT_EQ(manual->Mask, 3u);
    EXPECT_FALSE(manual->CopyChannel1);
    // Numbers outside the items, here -1 and 7, give no assignment at all.
    EXPECT_FALSE(EyeAssignment(-1));
    EXPECT_FALSE(EyeAssignment(7));
}

TEST(ChannelsRules, EffectiveMaskLeavesOutTheArtifactOnlyChannel)
{
    struct TCase
    {
        uint32_t Checked;
        bool Artifact;
        uint32_t Effective;
    };
    // Channel 1 is bit 0: with the artifact flag 0b1011 becomes 0b1010, while 0b1010 stays as it
    // is.
    const TCase cases[] = {{0b1, false, 0b1},           {0b1, true, 0}, {0b1011, true, 0b1010}, {0b1010, true, 0b1010},
                           {0b111111, false, 0b111111}, {0, true, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Checked << ' ' << c.Artifact);
        EXPECT_EQ(EffectiveChannelMask(c.Checked, c.Artifact), c.Effective);
    }
}

TEST(ChannelsRules, DefaultsOfTheOperationTypes)
{
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(DefaultChannelSelect(n, true), n <= 4);
        EXPECT_EQ(DefaultChannelSelect(n, false), n == 1);
    }
    EXPECT_EQ(DefaultStimBsRes(true), 3);
    EXPECT_EQ(DefaultStimBsRes(false), 1);
    EXPECT_TRUE(IsVepCode(0x0002));
    EXPECT_TRUE(IsVepCode(0x010A));
    EXPECT_FALSE(IsVepCode(0x0001));
    EXPECT_FALSE(IsVepCode(0x1201));
}

// Full scale of the 12-bit converter is the range.
TEST(ChannelsRules, GainMapsFullScaleOntoTheRange)
{
    for (const float vmax : {2e-5f, 1e-5f, 1e-3f, 0.01f}) {
        SCOPED_TRACE(vmax);
        const float gain = GainOfRange(vmax);
        // For a range of 0.01 the gain is about 4.884e-6. The codes 4095 and 0 lie 2047 above and
        // 2048 below the middle, giving about 0.0099976 and -0.0100024, so the range falls between
        // the two.
        EXPECT_FLOAT_EQ(gain, vmax / 2047.5f);
        EXPECT_FLOAT_EQ((4095.0f - kMidScale) * gain, vmax * 2047.0f / 2047.5f);
        EXPECT_FLOAT_EQ((0.0f - kMidScale) * gain, -vmax * 2048.0f / 2047.5f);
    }
    EXPECT_EQ(GainOfRange(0), 0.0f);
}

TEST(ChannelsRules, RowPlacesAndTags)
{
    // Rows are 45 apart, so row 3 starts at 55 + 2 * 45 = 145; these columns are 90 apart. The box
    // for the active channel sits 4 lower than its row.
    EXPECT_EQ(ChannelRowRect(1, ccName, 22), QRect(40, 55, 80, 22));
    EXPECT_EQ(ChannelRowRect(1, ccRange, 22), QRect(130, 55, 80, 22));
    EXPECT_EQ(ChannelRowRect(2, ccLowCut, 22), QRect(220, 100, 80, 22));
    EXPECT_EQ(ChannelRowRect(3, ccHighCut, 22), QRect(310, 145, 80, 22));
    EXPECT_EQ(ChannelRowRect(6, ccActive, 20), QRect(400, 284, 40, 20));
    EXPECT_EQ(ChannelRowRect(6, ccNumber, 20).topLeft(), QPoint(10, 280));
    EXPECT_EQ(ScopeLabelRect(1), QRect(5, 25, 40, 15));
    EXPECT_EQ(ScopeLabelRect(6), QRect(210, 25, 40, 15));
    EXPECT_EQ(ChannelTag(3, ccActive), 34);
    EXPECT_EQ(TagChannel(ChannelTag(6, ccNumber)), 6);
    EXPECT_EQ(TagChannel(ChannelTag(1, ccName)), 1);
    // No two controls of the page, nor two scope labels, overlap at the heights Qt gives them.
    QList<QRect> all;
    for (int n = 1; n <= 6; ++n) {
        for (int column = ccName; column <= ccNumber; ++column)
            all << ChannelRowRect(n, column, 30);
        for (int m = n + 1; m <= 6; ++m)
            EXPECT_FALSE(ScopeLabelRect(n).intersects(ScopeLabelRect(m))) << n << ' ' << m;
    }
    // Starting j behind i compares each pair once and never a rectangle with itself.
    for (qsizetype i = 0; i < all.size(); ++i)
        for (qsizetype j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all.at(i).intersects(all.at(j))) << i << ' ' << j;
}
