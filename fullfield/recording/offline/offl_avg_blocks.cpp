/*
 * Shows the stored slots of one channel block by block, lets the user tick which of them count,
 * previews their average and hands the choice to the step. InitAveraging has to run first, as it
 * sets the slot count, the block count and m_flags. From there udBlockClick rebuilds the list and
 * the curves of one block, and clbExcludesClickCheck matches ticks with flags and refreshes
 * colours and preview. m_flags covers the slots of all blocks, while the list holds just the shown
 * one, so choices survive paging.
 */
#include "fullfield/recording/offline/offl_avg_form.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/math/array_ops.h"
#include "common/math/scale_steps.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/offline_slots.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QSpinBox>

#include <algorithm>

namespace {
constexpr int kOfflMode = 2;     // AvgMode of single responses
constexpr int kTextTagKind = 9;  // tag kind of a text label
constexpr int kTailSamples = 16; // samples left out at the end of every row
constexpr int kTagFromEnd = 5;   // the row's label stands this many samples before the end
// Below this the signals count as flat and the range comes from the channel's setting instead.
constexpr float kMinRange = 1e-12f;
constexpr TColor kIncluded = clYellow;
constexpr TColor kExcluded = clGray;
constexpr int kCaptionSize = 8;
} // namespace

// Slots count from 1 and flags from 0; a slot outside the flags is not included.
bool TfmOfflAvg::IsIncluded(int Slot) const
{
    return Slot >= 1 && size_t(Slot) <= m_flags.size() && m_flags[size_t(Slot - 1)];
}

int TfmOfflAvg::ShownBlock() const
{
    return udBlock->value();
}

void TfmOfflAvg::InitAveraging()
{
    if (!m_step) {
        hide();
        return;
    }
    // Keeps setRange and setValue from signalling a block change; the block is drawn once, by the
    // explicit call at the end.
    const QSignalBlocker quiet(udBlock);
    m_scale = 1.0f;
    m_usedSlots = UsedSlotCount(*m_step, m_channel);
    m_blockCount = OfflineBlockCount(m_usedSlots);
    // A step may hold more slots than the editor allows; every one of them gets a flag.
    m_flags.assign(size_t(std::max(kMaxSlots, m_usedSlots)), false);
    std::fill_n(m_flags.begin(), m_usedSlots, true);
    udBlock->setRange(0, m_blockCount - 1);
    udBlock->setValue(0);
    udBlockClick();
}

void TfmOfflAvg::udBlockClick(bool)
{
    if (!m_step) return;
    const int block = ShownBlock();
    lbBlock->setText(TranslateText(QStringLiteral("Block")) + QLatin1Char(' ') + QString::number(block + 1) +
                     QLatin1Char('/') + QString::number(m_blockCount));
    const int rows = OfflineBlockRows(block, m_blockCount, m_usedSlots);

    m_plotLayout->setStretch(0, rows);

    const bool offline = m_step->AvgMode == kOfflMode;
    {
        const QSignalBlocker quiet(clbExcludes);
        clbExcludes->clear();
        for (int i = 1; i <= rows; ++i) {
            // Slot numbers run on across blocks: with 8 rows to a block, row 3 of block 1 would be
            // slot 11. Its buffer and flag sit one lower, at index 10.
            const int slot = kBlockRows * block + i;
            auto *item = new QListWidgetItem((offline ? QStringLiteral("Sgl. Resp. ") : QStringLiteral("Repeat Grp ")) +
                                                 QString::number(slot),
                                             clbExcludes);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }

    const int points = m_step->SampleCount();
    const TStepChannel *channel = m_step->Channel(m_channel);
    float range = 0;
    for (int i = 1; i <= rows && channel; ++i) {
        const std::vector<float> &slot = channel->SlotBuffers[size_t(kBlockRows * block + i - 1)];
        // A slot may be shorter than the step's sample count, so the smaller of the two limits the
        // read.
        float p = SignalRange(slot.data(), std::min(points, int(slot.size())));
        if (p > 0) p = Step125Value(false, false, p);
        // The widest row sets one range for the whole block, so amplitudes can be compared between
        // rows.
        range = std::max(range, p);
    }
    if (rows == 0 || range < kMinRange) range = 2 * m_step->AmplChannel[size_t(m_channel - 1)].Range;
    ShowBlockRows(block, rows, range);

    // Read back after ShowBlockRows, which sets the grid size this caption reports.
    spOfflAvg->SetCaption(0, FormatVolts(1, spOfflAvg->GridSizeY() / m_scale) + QStringLiteral("/div"), clWhite,
                          kCaptionSize);
    SetTimeAxis(spOfflRes);
    if (rows > 0) {
        const QSignalBlocker quiet(clbExcludes);
        clbExcludesClickCheck();
    }
    for (TGraph2D *plot : {spOfflAvg, spOfflRes}) {
        plot->SetGridStyle(m_gridStyle);
        plot->SetGridColor(m_gridColor);
    }
}

void TfmOfflAvg::ShowBlockRows(int Block, int Rows, float Range)
{
    const int points = m_step->SampleCount();
    if (Rows > 0) {
        spOfflAvg->SetSampleCount(points);
        spOfflAvg->SetGridSizeX(m_xGridStep);
        spOfflAvg->SetGridSizeY(Range / 2);
        spOfflAvg->SetSampleMin(0);
        spOfflAvg->SetSampleMax(Rows * Range);
        spOfflRes->SetSampleMin(-Range / 2);
        spOfflRes->SetSampleMax(Range / 2);
        spOfflRes->SetGridSizeY(Range / 2);
    }
    const TStepChannel *channel = m_step->Channel(m_channel);
    // With 500 points, samples 1 to 484 are drawn and 485 to 500 are blanked below. With 16 points
    // or fewer nothing is drawn.
    const int shown = std::max(points - kTailSamples, 0);
    // Runs over all rows of a full block, not just the used ones, so curves left from a fuller
    // block are hidden.
    for (int i = 1; i <= kBlockRows; ++i) {
        if (i > Rows || !channel) {
            spOfflAvg->SetChanVisible(i, false);
            spOfflAvg->SetChanScale(i, m_scale);
            spOfflAvg->SetTagKind(i, 0);
            continue;
        }
        const std::vector<float> &slot = channel->SlotBuffers[size_t(kBlockRows * Block + i - 1)];
        // Each row gets a band of height Range and sits in its middle: 4 rows of range 2 fill 0 to
        // 8, with row 1 at 7 and row 4 at 1.
        const float offset = Rows * Range - (i - 0.5f) * Range; // row 1 on top
        spOfflAvg->SetChanScale(i, m_scale);
        spOfflAvg->SetChanOffset(i, offset);
        spOfflAvg->SetValues(i, 1, std::min(shown, int(slot.size())), slot.data());
        // The tail of a row is not drawn, so a longer curve of another block cannot show in it.
        const std::vector<float> empty(size_t(points - shown), Graph2DEmptySample);
        if (!empty.empty()) spOfflAvg->SetValues(i, shown + 1, int(empty.size()), empty.data());
        spOfflAvg->SetTagKind(i, kTextTagKind);
        spOfflAvg->SetTagIndex(i, std::max(points - kTagFromEnd, 1));
        spOfflAvg->SetTagText(i, QString::number(kBlockRows * Block + i));
        spOfflAvg->SetTagColor(i, clWhite);
        TGraph2DFont *font = spOfflAvg->GetTagFont(i);
        font->SetBold(true);
        font->SetColor(clWhite);
        // The tag index counts from 1 and the buffer from 0: with 500 points the tag is at 495 and
        // its height comes from slot[494], so the label lies on the curve.
        const size_t labelSample = size_t(std::max(points - kTagFromEnd - 1, 0));
        spOfflAvg->SetTagValue(i, offset + (labelSample < slot.size() ? slot[labelSample] : 0.0f));
        spOfflAvg->SetChanVisible(i, true);
    }
}

void TfmOfflAvg::SetTimeAxis(TGraph2D *Plot)
{
    const TTestSet *master = m_record ? m_record->GetMasterStep() : nullptr;
    if (!master) master = m_step;
    if (!master || !Plot) return;
    const int points = master->SampleCount();
    const float plotTime = master->PlotTime();
    const float step = NiceStepSize(10, plotTime);
    Plot->SetSampleCount(points);
    // The grid is measured in samples: 500 points over 0.2 s with a step of 0.02 s give 50 samples
    // per division. The test avoids a division by zero.
    if (plotTime > 0) Plot->SetGridSizeX(points * step / plotTime);
    Plot->SetCaption(5, FloatToSIText(1, step) + QStringLiteral("s/div"), clWhite, kCaptionSize);
}

// With Sender set, the ticks go into m_flags; without it the flags go to the ticks, which a
// freshly built, unticked list needs. Both ways end in new row colours and a new preview.
void TfmOfflAvg::clbExcludesClickCheck(bool Sender)
{
    if (!m_step) return;
    const int first = kBlockRows * ShownBlock();
    {
        // Setting a tick signals an item change, which must not start this handler again.
        const QSignalBlocker quiet(clbExcludes);
        for (int i = 0; i < clbExcludes->count(); ++i) {
            const size_t flag = size_t(first + i);
            if (flag >= m_flags.size()) break;
            QListWidgetItem *item = clbExcludes->item(i);
            if (Sender)
                m_flags[flag] = item->checkState() == Qt::Checked;
            else
                item->setCheckState(m_flags[flag] ? Qt::Checked : Qt::Unchecked);
        }
    }
    PaintRowStates();
    ShowPreview();
}

void TfmOfflAvg::PaintRowStates()
{
    const int first = kBlockRows * ShownBlock();
    for (int i = 1; i <= clbExcludes->count() && i <= kBlockRows; ++i) {
        const bool included = IsIncluded(first + i);
        spOfflAvg->SetChanColor(i, included ? kIncluded : kExcluded);
        spOfflAvg->SetTagColor(i, included ? clWhite : kExcluded);
        spOfflAvg->GetTagFont(i)->SetColor(included ? clWhite : kExcluded);
    }
    spOfflAvg->Redraw();
}

void TfmOfflAvg::ShowPreview()
{
    // The preview weights every slot by its sweeps; "Accept" takes the plain mean.
    const TOfflinePreview preview = WeightedSlotAverage(*m_step, m_channel, m_usedSlots, m_flags);
    lbAvgCnt->setText(QString::number(preview.Weight) + QLatin1Char('/') + QString::number(preview.Total));
    // With no sweeps included there is no average, so the curve is cleared instead of keeping the
    // last one.
    if (preview.Weight == 0) {
        spOfflRes->ZeroAll();
        return;
    }
    spOfflRes->SetValues(1, 1, std::min(spOfflRes->SampleCount(), int(preview.Average.size())), preview.Average.data());
}

// Excludes the slots of the shown block only. Redrawing through udBlockClick then carries the
// cleared flags to ticks, colours and preview.
void TfmOfflAvg::Button1Click()
{
    const int first = kBlockRows * ShownBlock();
    for (int i = 0; i < clbExcludes->count(); ++i)
        if (size_t(first + i) < m_flags.size()) m_flags[size_t(first + i)] = false;
    udBlockClick();
}

// The dialog closes with Accepted either way, so m_accepted, not the dialog result, tells whether
// the average was taken over. Without a step it stays false.
void TfmOfflAvg::btnAcceptOfflClick(bool Accept)
{
    m_accepted = Accept && m_step;
    if (m_accepted) m_step->SetChannelAverage(m_channel, m_flags);
    done(QDialog::Accepted);
}
