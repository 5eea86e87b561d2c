/*
 * Puts the recorded averages of the current step into the two average plots, together with the
 * curves of single cycles and of a shadow step for comparison. AveragePlotOf decides which plot
 * carries a channel, and the drawing methods skip channels without one. m_session->FCurSlot holds
 * the one-based cycle selected per channel: FillCycleList resets it, cbRepeatsChange sets it, and
 * the count and curve methods read it. Cycle and shadow curves take their offset from the
 * channel's own curve, so that curve has to be arranged first.
 */
#include "common/config/general_data.h"
#include "common/math/statistics.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace {
constexpr int kCycleCurves = 4;
// TColor keeps red in the low byte and blue in the high one, so 0x0000FF is red and not blue.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kTeal = 0x808000;

bool HasCycles(const TTestSet &Step)
{
    return Step.AvgMode == StepAvgMode::Repeat || Step.AvgMode == StepAvgMode::Alternate;
}

void SetTextColour(QLabel *Label, TColor Colour)
{
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, TColorToQColor(Colour));
    Label->setPalette(palette);
}

// The clamp keeps the curve loops within the channels this page can show, and gives at least one
// channel when the configuration holds 0.
int SystemChannels()
{
    return std::clamp(GeneralData().ChannelCount, 1, kRecordingChannels);
}

// Count samples of Data into curve Curve of Plot, cut to what the plot shows.
void PutCurve(TGraph2D *Plot, int Curve, const float *Data, int Count)
{
    // Null data leaves the curve's earlier samples in place.
    if (!Data) return;
    Plot->SetValuesNoPaint(Curve, 1, std::min(Count, Plot->SampleCount()), Data);
}
} // namespace

// The first plot wins if both flags are set. Null means the channel is out of range or shown in
// neither plot, so callers must test the result.
TGraph2D *TfmPort::AveragePlotOf(int Channel) const
{
    if (Channel < 1 || Channel > kRecordingChannels) return nullptr;
    if (FShowFlags[rpAvg1][size_t(Channel - 1)]) return spAvg1;
    if (FShowFlags[rpAvg2][size_t(Channel - 1)]) return spAvg2;
    return nullptr;
}

void TfmPort::ShowAverageCounts()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    const bool cycles = HasCycles(*step);
    lbAvgCnt2->setVisible(cycles);
    lbAvgChan->setVisible(cycles);
    QString channels, counts, totals;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        const TStepChannel *ch = step->Channel(c);
        if (!step->IsChannelActive(c) || !ch) continue;
        const QString bar = QStringLiteral("|");
        if (cycles) {
            // FCurSlot counts from 1 and SlotCounts from 0. A slot beyond the stored counts is
            // shown as 0.
            const size_t slot = size_t(m_session->FCurSlot[size_t(c - 1)] - 1);
            channels += QString::number(c) + bar;
            counts += QString::number(slot < ch->SlotCounts.size() ? ch->SlotCounts[slot] : 0) + bar;
            totals += QString::number(ch->SweepCount) + bar;
        } else {
            counts += QString::number(ch->SweepCount) + bar;
        }
    }
    lbAvgChan->setText(channels);
    lbAvgCnt2->setText(totals);
    // Two channels with 12 and 11 sweeps and a target of 20 averages read "12|11|20". With cycles
    // the first numbers count the selected slot, and the sweep totals go to lbAvgCnt2.
    lbAvgCnt->setText(counts + QString::number(step->Averages));
}

void TfmPort::RedrawRecordedCurves()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    QString rejects;
    bool anyReject = false;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        const TStepChannel *ch = step->Channel(c);
        if (!step->IsChannelActive(c) || !ch) continue;
        rejects += QString::number(ch->RejectCount) + QStringLiteral("|");
        anyReject = anyReject || ch->RejectCount > 0;
    }
    lbArtCnt->setText(rejects);
    // In the dark room the text is red even without rejects, so there the colour alone does not
    // signal one.
    SetTextColour(lbArtCnt, anyReject || FDarkRoom ? kRed : kBlack);
    ShowAverageCounts();
    const bool cycles = HasCycles(*step);
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        TStepChannel *ch = step->Channel(c);
        TGraph2D *plot = AveragePlotOf(c);
        if (!step->IsChannelActive(c) || !ch || !plot) continue;
        const size_t slot = size_t(m_session->FCurSlot[size_t(c - 1)] - 1);
        // A step with cycles shows the selected slot as the channel's main curve. Without cycles,
        // or when that slot has no buffer, the raw average takes its place.
        const std::vector<float> &data =
            cycles && slot < ch->SlotBuffers.size() ? ch->SlotBuffers[slot] : ch->RawAverage;
        if (!data.empty()) PutCurve(plot, c, data.data(), int(data.size()));
    }
    for (TGraph2D *plot : {spAvg1, spAvg2})
        if (plot->isVisibleTo(tsTest)) plot->Redraw();
    for (TGraph2D *plot : {spBio1, spBio2})
        plot->ZeroAll();
    // Scaling measures the samples held by spAvg1, so it has to follow the loop that fills the
    // curves.
    AutoScaleAverages(false);
    UpdateRunButtons();
}

void TfmPort::FillCycleList()
{
    // All channels go back to the first cycle, even for steps that get no list.
    m_session->FCurSlot.fill(1);
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const bool repeats = step && step->AvgMode == StepAvgMode::Repeat;
    {
        // Without the blocker, clearing and refilling the list would emit index changes in the
        // middle of the update.
        const QSignalBlocker block(cbRepeats);
        cbRepeats->clear();
        if (repeats) {
            cbRepeats->addItem(QStringLiteral("1. Cycle"));
            for (int n = 2; n <= step->PSlots(); ++n)
                cbRepeats->addItem(QString::number(n) + QStringLiteral(". Cycle"));
            cbRepeats->setCurrentIndex(0);
        }
    }
    // The step list's layout lets it extend over the hidden selector.
    cbRepeats->setVisible(repeats);
}

void TfmPort::cbRepeatsChange()
{
    // Index 2 selects slot 3 for all channels. An empty list reports index -1, which max turns
    // into slot 1.
    m_session->FCurSlot.fill(std::max(cbRepeats->currentIndex(), 0) + 1);
    ShowAverageCounts();
    RedrawRecordedCurves();
    ShowCycleCurves();
}

// Both plots are covered because a channel can sit in either of them.
void TfmPort::HideCycleCurves()
{
    for (TGraph2D *plot : {spAvg1, spAvg2})
        for (int c = 1; c <= SystemChannels(); ++c)
            for (int k = 1; k <= kCycleCurves; ++k)
                plot->SetChanVisible(CycleCurve(c, k), false);
}

void TfmPort::ShowCycleCurves()
{
    HideCycleCurves();
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    const bool alte = step->AvgMode == StepAvgMode::Alternate;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        TStepChannel *ch = step->Channel(c);
        TGraph2D *plot = AveragePlotOf(c);
        if (!step->IsChannelActive(c) || !ch || !plot) continue;
        // Only four cycle curves exist per channel.
        const int slotCount = std::min({step->PSlots(), kCycleCurves, int(ch->SlotBuffers.size())});
        for (int j = 1; j <= slotCount; ++j) {
            if (size_t(j - 1) >= ch->SlotCounts.size() || ch->SlotCounts[size_t(j - 1)] == 0) continue;
            // In Repeat mode the selected slot is already on screen as the channel's main curve.
            // Alternate steps draw it again so that both slots can be compared.
            if (!alte && j == m_session->FCurSlot[size_t(c - 1)]) continue;
            const int curve = CycleCurve(c, j);
            plot->SetChanEnabled(curve, true);
            PutCurve(plot, curve, ch->SlotBuffers[size_t(j - 1)].data(), step->SampleCount());
            plot->SetChanVisible(curve, true);
            plot->SetChanOffset(curve, plot->GetChanOffset(c));
        }
        if (alte && ch->SlotBuffers.size() >= 2)
            ShowCorrelation(plot, ch->SlotBuffers[0].data(), ch->SlotBuffers[1].data());
    }
}

// Compares the two slots within the step's correlation window. The end is cut to the sample count
// so the comparison does not read past the recorded samples, and the threshold picks the caption's
// colour.
void TfmPort::ShowCorrelation(TGraph2D *Plot, const float *Slot1, const float *Slot2)
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step || !Slot1 || !Slot2) return;
    const int from = step->TimeToSample(step->CorrWinFr);
    const int to = std::min(step->TimeToSample(step->CorrWinTo), step->SampleCount());
    const int percent = CorrelationPercent(CorrelationCoef(Slot1, Slot2, from, to));
    Plot->SetCaption(4, CorrelationCaption(percent), CorrelationColor(percent, step->CorrThreshold), 10);
}

void TfmPort::ShowShadowCurves()
{
    const int n = SystemChannels();
    // Shadow curves take the last n of curves 1 to 32: with 4 channels that is 29 to 32. Hiding
    // them first removes the shadow of an earlier step when the new one has no compatible shadow.
    for (TGraph2D *plot : {spAvg1, spAvg2})
        for (int curve = 33 - n; curve <= 32; ++curve)
            plot->SetChanVisible(curve, false);
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // The check has to pass before the shadow step is fetched, since the result of GetStep is used
    // below without a null test.
    if (!step || !Record()->StepsCompatible(Record()->CurrentStep, step->Shadow)) return;
    TTestSet *shadow = Record()->GetStep(step->Shadow);
    for (int c = 1; c <= n; ++c) {
        TGraph2D *plot = AveragePlotOf(c);
        if (!shadow->IsChannelActive(c) || !plot) continue;
        const int curve = ShadowCurve(n, c);
        plot->SetChanColor(curve, kTeal);
        plot->SetChanEnabled(curve, true);
        PutCurve(plot, curve, shadow->Curve(c), shadow->SampleCount());
        plot->SetChanVisible(curve, true);
        plot->SetChanOffset(curve, plot->GetChanOffset(c));
    }
}

void TfmPort::ShowCycleAndShadowCurves()
{
    // Needed for steps without cycles: ShowCycleCurves is not called for them, and the curves of
    // the step before would stay visible.
    HideCycleCurves();
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (step && HasCycles(*step)) ShowCycleCurves();
    ShowShadowCurves();
}
