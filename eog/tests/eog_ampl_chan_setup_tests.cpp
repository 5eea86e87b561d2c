/*
 * Tests the frame that edits one channel's range and filters through three combo boxes.
 * ShowChannel turns stored values into selections, and ReadChannel writes the selected entries
 * back to the table. Channels and amplifier entries count from 1, but table slots and box indexes
 * from 0. The fixture gives every test a new amplifier, frame and zeroed table.
 */
#include "devices/amplifier/ampl_ctrl.h"
#include "eog/controls/ampl_chan_setup.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// The fixed board: its tables need no settings file.
struct AmplChanSetup : ::testing::Test
{
    AmplChanSetup() : Amplifier(CreateAmplCtrl(2)) { Amplifier->SetChannelCount(8); }
    std::unique_ptr<TAmplCtrl> Amplifier;
    TfrmAmplChanSetup Frame;
    TfrmAmplChanSetup::TChannelTable Table{};
};

// The boxes stay empty here, so a ReadChannel that wrote anything would lose the stored 0.123.
TEST_F(AmplChanSetup, WithoutAnAmplifierNothingChanges)
{
    Table[0].Range = 0.123f;
    Frame.ShowChannel(Table, 1);
    Frame.ReadChannel(Table, 1);
    EXPECT_EQ(Table[0].Range, 0.123f);
    EXPECT_EQ(Frame.cbRange->count(), 0);
    EXPECT_EQ(Frame.cbRange->currentIndex(), -1);
}

TEST_F(AmplChanSetup, ListsTheAmplifierAndSelectsItsFirstEntries)
{
    Frame.SetAmplifier(Amplifier.get());
    ASSERT_GE(Frame.cbRange->count(), 2);
    EXPECT_EQ(Frame.cbRange->count(), Amplifier->GetRangeCount());
    EXPECT_EQ(Frame.cbHPass->count(), Amplifier->GetHighPassCount());
    EXPECT_EQ(Frame.cbLPass->count(), Amplifier->GetLowPassCount());
    for (QComboBox *box : {Frame.cbRange, Frame.cbHPass, Frame.cbLPass}) {
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(box->maxVisibleItems(), box->count());
    }
}

TEST_F(AmplChanSetup, AValueBetweenEntriesTakesTheNextOneAndReadsBackExact)
{
    Frame.SetAmplifier(Amplifier.get());
    const float first = Amplifier->GetRangeValue(1, 1);
    const float second = Amplifier->GetRangeValue(1, 2);
    const int last = Amplifier->GetRangeCount();
    // The midpoint case needs ascending ranges with two different first entries.
    ASSERT_LT(first, second);
    const struct
    {
        float Stored;
        int Entry; // 1-based
    } cases[] = {{(first + second) / 2, 2}, {first, 1}, {Amplifier->GetRangeValue(1, last) * 10, last}};
    // A midpoint selects entry 2, an exact value its own entry, and ten times the largest range
    // stays at the last entry.
    for (const auto &c : cases) {
        Table[1].Range = c.Stored;
        Table[1].HPass = Amplifier->GetHighPassValue(2, 1);
        Table[1].LPass = Amplifier->GetLowPassValue(2, 1);
        Frame.ShowChannel(Table, 2);
        EXPECT_EQ(Frame.cbRange->currentIndex(), c.Entry - 1) << c.Stored;
        Frame.ReadChannel(Table, 2);
        // Showing and then reading rounds the table: the stored midpoint becomes the amplifier's
        // own value for entry 2.
        EXPECT_EQ(Table[1].Range, Amplifier->GetRangeValue(2, c.Entry)) << c.Stored;
        // Channel 1 is not touched.
        EXPECT_EQ(Table[0].Range, 0.0f);
    }
}

// Index -1 must read as entry 1, not as an entry before the list.
TEST_F(AmplChanSetup, NothingSelectedReadsTheFirstEntry)
{
    Frame.SetAmplifier(Amplifier.get());
    Frame.cbRange->setCurrentIndex(-1);
    Frame.cbHPass->setCurrentIndex(-1);
    Frame.cbLPass->setCurrentIndex(-1);
    Frame.ReadChannel(Table, 1);
    EXPECT_EQ(Table[0].Range, Amplifier->GetRangeValue(1, 1));
    EXPECT_EQ(Table[0].HPass, Amplifier->GetHighPassValue(1, 1));
    EXPECT_EQ(Table[0].LPass, Amplifier->GetLowPassValue(1, 1));
}

} // namespace
