/*
 * Drives the offline averaging window through its widgets and checks what it shows and what it
 * writes back to the step. Except for the last two, the tests fill slots on channel 1 by hand, let
 * Window() build and initialise a form, then change blocks, checks or buttons. The slots feed the
 * stacked row plot, the average preview with its counter and, after accept, the channel's stored
 * average. Slot numbers count from 1, while list rows and block numbers count from 0.
 */
#include "offline_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/testkit/laid_out.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {
using OfflineAverageTest = OfflineFixture;

constexpr int kOffl = 2;
constexpr int kRept = 3;

// Samples count from 1 here. The tolerance is only a few float steps at microvolt size, and a
// failed ASSERT leaves this helper but not the calling test.
void ExpectCurve(const TGraph2D &Plot, int Channel, int Count, float Value)
{
    for (int i = 1; i <= Count; ++i)
        ASSERT_NEAR(Plot.GetValue(Channel, i), Value, 1e-12) << "sample " << i;
}

struct TBlockCase
{
    int UsedSlots;
    int Blocks;
    std::vector<int> Rows;
    // A null pointer marks a block without entries, where there is no first item to read.
    std::vector<const char *> FirstEntries;
};

TEST_F(OfflineAverageTest, UsedSlotsMakeBlocksOfEightRows)
{
    const TBlockCase cases[] = {
        {19, 3, {8, 8, 3}, {"Sgl. Resp. 1", "Sgl. Resp. 9", "Sgl. Resp. 17"}},
        {16, 2, {8, 8}, {"Sgl. Resp. 1", "Sgl. Resp. 9"}},
        {0, 1, {0}, {nullptr}},
    };
    for (const TBlockCase &c : cases) {
        // Slots beyond the used ones stay empty; an empty slot in between still counts.
        TTestSet &step = SlotStep(kOffl, 24);
        FillSingles(step, c.UsedSlots);
        // The used count follows the highest filled slot, not the number of filled ones: with slot
        // 2 emptied again, 19 stays 19.
        if (c.UsedSlots > 2) FillSlot(step, 1, 2, 0, 0);
        TfmOfflAvg &form = Window(step);
        EXPECT_EQ(form.UsedSlots(), c.UsedSlots);
        EXPECT_EQ(form.BlockCount(), c.Blocks);
        EXPECT_EQ(form.udBlock->maximum(), c.Blocks - 1);
        for (int b = 0; b < c.Blocks; ++b) {
            form.udBlock->setValue(b);
            SCOPED_TRACE(testing::Message() << c.UsedSlots << " slots, block " << b);
            EXPECT_EQ(form.lbBlock->text(), QStringLiteral("Block %1/%2").arg(b + 1).arg(c.Blocks));
            ASSERT_EQ(form.clbExcludes->count(), c.Rows[size_t(b)]);
            if (c.FirstEntries[size_t(b)]) {
                EXPECT_EQ(form.clbExcludes->item(0)->text(), QLatin1String(c.FirstEntries[size_t(b)]));
            }
            for (int row = 1; row <= TfmOfflAvg::kBlockRows; ++row)
                EXPECT_EQ(form.spOfflAvg->GetChanVisible(row), row <= c.Rows[size_t(b)]) << "row " << row;
        }
    }
}

TEST_F(OfflineAverageTest, RowsStackTopDownOnTheLargestSlotRange)
{
    // Three rows; slot 2 a ramp over 2 µV, the others flat: the row range is 2 µV.
    TTestSet &step = SlotStep(kRept, 3);
    FillSingles(step, 3);
    std::vector<float> &ramp = step.Channel(1)->SlotBuffers[1];
    // Runs from 0 to exactly 2 µV. Slots 1 and 3 stay at 1 and 3 µV, so the spread over all slots
    // is 3 µV and the figures below hold only if the range is taken slot by slot.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 2 * kMicro * float(i) / float(ramp.size() - 1);
    TfmOfflAvg &form = Window(step);
    EXPECT_EQ(form.clbExcludes->item(0)->text(), QStringLiteral("Repeat Grp 1"));
    EXPECT_FLOAT_EQ(form.spOfflAvg->SampleMax(), 6e-6f);
    EXPECT_FLOAT_EQ(form.spOfflAvg->GridSizeY(), 1e-6f);
    EXPECT_FLOAT_EQ(form.spOfflRes->SampleMin(), -1e-6f);
    EXPECT_FLOAT_EQ(form.spOfflRes->SampleMax(), 1e-6f);
    // Three bands of 2 µV make the top 6 µV; each offset is the middle of its band, the first at 6
    // - 1 = 5 µV.
    const float offsets[] = {5e-6f, 3e-6f, 1e-6f};
    for (int row = 1; row <= 3; ++row)
        EXPECT_FLOAT_EQ(form.spOfflAvg->GetChanOffset(row), offsets[row - 1]) << row;
    // The label of a row: its slot number near the end of the curve, on the row.
    EXPECT_EQ(form.spOfflAvg->GetTagText(2), QStringLiteral("2"));
    EXPECT_EQ(form.spOfflAvg->GetTagIndex(2), 64 - 5);
    EXPECT_FLOAT_EQ(form.spOfflAvg->GetTagValue(2), 3e-6f + ramp[58]);
    // The last 16 samples of a row are left out.
    EXPECT_FLOAT_EQ(form.spOfflAvg->GetValue(1, 48), 1e-6f);
    // With 64 samples the curve ends at 48. The value checked just before is slot 1's bare 1 µV,
    // without its row offset.
    EXPECT_TRUE(IsEmptySample(form.spOfflAvg->GetValue(1, 49)));
    // The average takes one row's share of the panel height.
    form.show();
    QApplication::processEvents();
    // Three rows and the average make four equal shares, hence the quarter below, with one pixel
    // allowed for rounding.
    const int plots = form.Panel3->height() - 5 - 1;
    EXPECT_NEAR(form.spOfflRes->height(), plots / 4, 1);
    EXPECT_EQ(form.spOfflAvg->height() + form.spOfflRes->height(), plots);
    ExpectLaidOut(form);
}

TEST_F(OfflineAverageTest, FlatSlotsTakeTwiceTheAmplifierRange)
{
    TTestSet &step = SlotStep(kOffl, 2);
    // Both slots are constant, so their range is 0 and gives no scale. Each of the two rows then
    // takes 2 x Range.
    FillSlot(step, 1, 1, 1, 0);
    FillSlot(step, 1, 2, 1, 0);
    TfmOfflAvg &form = Window(step);
    EXPECT_FLOAT_EQ(form.spOfflAvg->SampleMax(), 2 * 2 * step.AmplChannel[0].Range);
}

TEST_F(OfflineAverageTest, UncheckedSingleResponseLeavesThePreviewAndCounter)
{
    TTestSet &step = SlotStep(kOffl, 5);
    FillSingles(step, 5);
    TfmOfflAvg &form = Window(step);
    EXPECT_EQ(form.lbAvgCnt->text(), QStringLiteral("5/5"));
    ExpectCurve(*form.spOfflRes, 1, 64, 3 * kMicro);
    // Row 2 is slot 3, whose value equals the mean of all five, so the preview stays at 3 µV. Only
    // clearing slot 1 as well, which gives 11/3 µV, shows the curve being recomputed.
    SetCheck(form, 2, false);
    EXPECT_FALSE(form.IsIncluded(3));
    EXPECT_EQ(form.lbAvgCnt->text(), QStringLiteral("4/5"));
    ExpectCurve(*form.spOfflRes, 1, 64, 3 * kMicro); // (1 + 2 + 4 + 5) / 4
    EXPECT_EQ(form.spOfflAvg->GetChanColor(3), clGray);
    EXPECT_EQ(form.spOfflAvg->GetChanColor(4), clYellow);
    SetCheck(form, 0, false);
    ExpectCurve(*form.spOfflRes, 1, 64, 11 * kMicro / 3); // (2 + 4 + 5) / 3
}

TEST_F(OfflineAverageTest, PreviewWeighsBySweepsWhileAcceptTakesThePlainMean)
{
    TTestSet &step = SlotStep(kRept, 2);
    // Unequal sweep counts separate the two formulas: the preview gives 160 / 40 = 4 µV, while
    // accept stores (1 + 5) / 2 = 3 µV and counts 2 slots, not 40 sweeps.
    FillSlot(step, 1, 1, 10, 1 * kMicro);
    FillSlot(step, 1, 2, 30, 5 * kMicro);
    step.ManualMarker[0][0] = true;
    TfmOfflAvg &form = Window(step);
    EXPECT_EQ(form.lbAvgCnt->text(), QStringLiteral("40/40"));
    ExpectCurve(*form.spOfflRes, 1, 64, 4 * kMicro); // (10 x 1 + 30 x 5) / 40
    form.btnAcceptOffl->click();
    EXPECT_TRUE(form.Accepted());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(step.GetAverageCount(1), 2);
    EXPECT_FLOAT_EQ(step.RawAverage(1)[10], 3 * kMicro);
    EXPECT_FLOAT_EQ(step.Curve(1)[10], 3 * kMicro);
    EXPECT_FALSE(step.ManualMarker[0][0]);
}

TEST_F(OfflineAverageTest, AcceptWithoutIncludedSlotsLeavesAnEmptyAverage)
{
    TTestSet &step = SlotStep(kOffl, 3);
    FillSingles(step, 3);
    TfmOfflAvg &form = Window(step);
    // Clears the shown block, here all three slots. Accepting with nothing included must give
    // zeros, not a division by the zero count.
    form.Button1->click();
    EXPECT_EQ(form.lbAvgCnt->text(), QStringLiteral("0/3"));
    ExpectCurve(*form.spOfflRes, 1, 64, 0);
    form.btnAcceptOffl->click();
    EXPECT_TRUE(form.Accepted());
    EXPECT_EQ(step.GetAverageCount(1), 0);
    EXPECT_FLOAT_EQ(step.RawAverage(1)[5], 0);
}

TEST_F(OfflineAverageTest, CancelLeavesTheChannelAsItWas)
{
    TTestSet &step = SlotStep(kOffl, 3);
    FillSingles(step, 3);
    // Gives the channel an average count of 1 to lose; accepting with no slot included would set
    // it to 0.
    step.AddSweep(1, step.Channel(1)->SlotBuffers[0].data());
    TfmOfflAvg &form = Window(step);
    form.Button1->click();
    form.btnCancelOffl->click();
    EXPECT_FALSE(form.Accepted());
    // The dialog result is Accepted after cancel too, so a caller has to ask Accepted() to tell
    // the two apart.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(step.GetAverageCount(1), 1);
}

TEST_F(OfflineAverageTest, DeselectAllClearsOnlyTheShownBlock)
{
    TTestSet &step = SlotStep(kOffl, 10);
    FillSingles(step, 10);
    TfmOfflAvg &form = Window(step);
    // Block index 1 holds slots 9 and 10, the rest of ten after a full block of eight.
    form.udBlock->setValue(1);
    ASSERT_EQ(form.clbExcludes->count(), 2);
    form.Button1->click();
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(form.clbExcludes->item(row)->checkState(), Qt::Unchecked);
    for (int slot = 1; slot <= 10; ++slot)
        EXPECT_EQ(form.IsIncluded(slot), slot <= 8) << slot;
    EXPECT_EQ(form.lbAvgCnt->text(), QStringLiteral("8/10"));
    ExpectCurve(*form.spOfflRes, 1, 64, 4.5f * kMicro); // the mean of 1..8
    form.udBlock->setValue(0);
    EXPECT_EQ(form.clbExcludes->item(7)->checkState(), Qt::Checked);
}

TEST_F(OfflineAverageTest, ExecuteWithoutStepEndsAtOnce)
{
    bool shown = false;
    // Takes the place of the modal loop and returns the dialog's result without a click, so no
    // operator is waited for.
    const TScopedModalRunner runner([&shown](QDialog &Dialog) {
        shown = true;
        return Dialog.result();
    });
    TOfflAvgCurve curve;
    curve.Record = &Record();
    EXPECT_FALSE(TfmOfflAvg::Execute(nullptr, curve));
    EXPECT_TRUE(shown);
}

TEST_F(OfflineAverageTest, FormCarriesItsCaptionsSizeAndControls)
{
    // Built without SetCurve or InitAveraging, so everything checked here has to come from the
    // constructor.
    TfmOfflAvg form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Offline Averager"));
    EXPECT_EQ(form.size(), QSize(926, 633));
    for (const char *name : {"Panel3", "spOfflAvg", "spOfflRes", "Panel2", "clbExcludes", "Button1", "lbBlock",
                             "udBlock", "lbAvgCnt", "btnExp", "btnExpAll", "btnExportSetup", "btnAcceptOffl",
                             "btnCancelOffl", "edExpDir", "rgExpMode", "Button2"})
        EXPECT_NE(form.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.spOfflAvg->GetCaption(2), QStringLiteral("Single Responses"));
    EXPECT_EQ(form.spOfflRes->GetCaption(2), QStringLiteral("Average Response"));
    EXPECT_EQ(form.spOfflAvg->Color(), TColor(0x400000));
}
} // namespace
