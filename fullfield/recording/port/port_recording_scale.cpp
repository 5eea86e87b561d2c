/*
 * Chooses the amplitude scale of the average and biosignal plots and stacks the channel traces
 * inside it. The scale comes either from the data, through AutoScaleAverages, or from one-based
 * indices into FZoomTable that LoadDisplayRanges loads and ScopeRangeChange moves and stores. In
 * both cases SetAmplitudeScale runs before ArrangeTraces, because the offsets are derived from the
 * plot's upper limit. While the evaluation panel sits in paScopes, zooming of the averages goes to
 * AnalysisZoom instead.
 */
#include "common/config/general_data.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/delphi/delphi_math.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
constexpr TColor kRed = 0x0000FF;
constexpr int kTagHorizontalLine = 3;
// The two artifact limit lines of channel c in the biosignal plots.
constexpr int LimitTag(int C, bool Upper)
{
    // Channel 1 gets tags 41 (upper) and 42 (lower), channel 2 gets 43 and 44. The tags numbered
    // like the channels themselves are moved with the traces in ArrangeTraces.
    return 40 + 2 * C - (Upper ? 1 : 0);
}

QString DivisionCaption(float Step)
{
    return FloatToSIText(2, Step) + QStringLiteral("/div");
}

// Half the largest peak-to-peak amplitude among the enabled curves of a plot.
float HalfLargestAmplitude(TGraph2D *Plot)
{
    // Curves are measured one by one, without their offsets. Samples from -3e-6 to 5e-6 span 8e-6
    // and give 4e-6; a curve without finite samples counts as 0.
    std::array<float *, Graph2DMaxChannels> buffers{};
    Plot->GetChanBuffers(buffers);
    float largest = 0;
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        const float *data = buffers[size_t(c - 1)];
        if (!data || !Plot->GetChanEnabled(c) || Plot->SampleCount() < 1) continue;
        // Samples never written hold the plot's empty mark (infinity).
        float lo = 0, hi = 0;
        bool any = false;
        for (int i = 0; i < Plot->SampleCount(); ++i) {
            if (!std::isfinite(data[i])) continue;
            lo = any ? std::min(lo, data[i]) : data[i];
            hi = any ? std::max(hi, data[i]) : data[i];
            any = true;
        }
        largest = std::max(largest, hi - lo);
    }
    return largest / 2;
}

void SetAmplitudeScale(TGraph2D *Plot, float Scale, bool WithLabel, TColor TextColor)
{
    // ArrangeTraces divides the upper limit by the same 1.1 to get the scale back, so the two
    // factors must change together.
    Plot->SetSampleMin(-1.1f * Scale);
    Plot->SetSampleMax(1.1f * Scale);
    const float step = NiceStepSize(5, Scale);
    Plot->SetGridSizeY(step);
    if (WithLabel) Plot->SetCaption(0, DivisionCaption(step), TextColor, 12);
}
} // namespace

// Force scales even when the auto range box is clear. The zoom indices are not touched here, so a
// later ScopeRangeChange can return to the indexed scale.
void TfmPort::AutoScaleAverages(bool Force)
{
    if (!Force && !cbAutoRange->isChecked()) return;
    if (paEval->parentWidget() == paScopes) {
        const float largest = LargestRecordAmplitude();
        const float scale = AnalysisScale();
        // The gap between the two limits keeps the zoom from flipping back and forth. For a
        // largest amplitude of 10, a scale of 8 asks for "-", 27 asks for "+", and 20 stays.
        if (scale < largest)
            AnalysisZoom(QStringLiteral("-"));
        else if (scale > 2.6f * largest)
            AnalysisZoom(QStringLiteral("+"));
        return;
    }
    // Measured on spAvg1 alone; spAvg2 takes the same scale so that both plots can be compared.
    const float m = FScaleHistory.Add(HalfLargestAmplitude(spAvg1), Force, FAutoScaleDefault);
    const float scale = ChooseZoomScale(FZoomTable, m);
    SetAmplitudeScale(spAvg1, scale, true, SchemeTextColor());
    SetAmplitudeScale(spAvg2, scale, false, SchemeTextColor());
    ArrangeTraces(false);
}

void TfmPort::ArrangeTraces(bool Biosignal)
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    for (TGraph2D *plot : Biosignal ? std::array{spBio1, spBio2} : std::array{spAvg1, spAvg2}) {
        // A plot that is not shown keeps its old offsets, so the traces have to be arranged again
        // once it appears.
        if (!plot->isVisibleTo(tsTest)) continue;
        std::vector<int> channels;
        for (int c = 1; c <= kRecordingChannels; ++c)
            if (plot->GetChanEnabled(c)) channels.push_back(c);
        const std::vector<float> offsets = StackedTraceOffsets(plot->SampleMax(), int(channels.size()));
        // The height available to one trace. A scale of 2e-5 with two channels gives 2 * 2e-5 / 2
        // = 2e-5.
        const float spacing = channels.empty() ? 0 : 2 * (plot->SampleMax() / 1.1f) / float(channels.size());
        for (size_t k = 0; k < channels.size(); ++k) {
            const int c = channels[k];
            plot->SetChanOffset(c, offsets[k]);
            if (plot->GetTagKind(c) != 0) plot->SetTagValue(c, offsets[k]);
            // Cycle curves move with their channel so that they stay on top of its trace.
            for (int cycle = 1; cycle <= 4; ++cycle)
                plot->SetChanOffset(CycleCurve(c, cycle), offsets[k]);
        }
        if (!Biosignal) continue;
        for (int c = 1; c <= kRecordingChannels; ++c) {
            float upper = 0, lower = 0;
            const auto at = std::find(channels.begin(), channels.end(), c);
            // Limit lines need a visible channel, a level that rounds to less than 100 percent,
            // and an upper limit below half the trace height. With a height of 2e-5, a limit of
            // 1.2e-5 is not drawn, as it would reach into the next trace.
            const bool shown = at != channels.end() && plot->GetChanVisible(c) && step &&
                               Round(double(step->ArtLvl) * 100) < 100 && ArtifactLimits(c, upper, lower) &&
                               spacing / 2 > upper;
            for (bool isUpper : {true, false}) {
                const int tag = LimitTag(c, isUpper);
                if (!shown) {
                    plot->SetTagKind(tag, 0);
                    continue;
                }
                // The iterator may be used here because shown implies that the channel was found.
                const float offset = offsets[size_t(at - channels.begin())];
                plot->SetTagKind(tag, kTagHorizontalLine);
                plot->SetTagColor(tag, kRed);
                plot->SetTagValue(tag, offset + (isUpper ? upper : lower));
            }
        }
    }
}

// A null Sender applies both stored indices again without saving anything. Otherwise a Tag of 2
// selects the biosignal pair and other values the average pair.
void TfmPort::ScopeRangeChange(QObject *Sender)
{
    const int count = int(FZoomTable.size());
    if (count == 0) return;
    auto apply = [this](bool Biosignal) {
        const int index = Biosignal ? FBioZoomIndex : FAvgZoomIndex;
        const float scale = FZoomTable[size_t(index - 1)];
        TGraph2D *left = Biosignal ? spBio1 : spAvg1;
        TGraph2D *right = Biosignal ? spBio2 : spAvg2;
        SetAmplitudeScale(left, scale, true, SchemeTextColor());
        SetAmplitudeScale(right, scale, false, SchemeTextColor());
        ArrangeTraces(Biosignal);
    };
    if (!Sender) {
        apply(false);
        apply(true);
    } else {
        const bool biosignal = Sender->property("Tag").toInt() == 2;
        if (!biosignal && paEval->parentWidget() == paScopes) {
            // The cast requires that average senders are push buttons while the analysis view is
            // active, since their text is the zoom command.
            AnalysisZoom(static_cast<QPushButton *>(Sender)->text());
            return;
        }
        int &index = biosignal ? FBioZoomIndex : FAvgZoomIndex;
        // Plus moves towards the start of the table. Plus at index 1 gives 0, which the clamp
        // below turns back into 1.
        if (Sender == btnAvgPlus || Sender == btnBioPlus)
            --index;
        else if (Sender == btnAvgMinus || Sender == btnBioMinus)
            ++index;
        else
            index = biosignal ? FBioZoomDefault : FAvgZoomDefault;
        index = std::clamp(index, 1, count);
        // Saves the index under the program's key, from which LoadDisplayRanges reads it again.
        DefaultRangeValue(false, biosignal, index);
        apply(biosignal);
    }
    // Both pairs of buttons follow the average pair.
    for (QPushButton *b : {btnAvgMinus, btnBioMinus})
        b->setEnabled(FAvgZoomIndex < count);
    for (QPushButton *b : {btnAvgPlus, btnBioPlus})
        b->setEnabled(FAvgZoomIndex > 1);
}

void TfmPort::LoadDisplayRanges()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    TAmplCtrl *ampl = m_forms.AmplGui ? m_forms.AmplGui->Amplifier() : nullptr;
    const int channels = std::min(GeneralData().ChannelCount, int(TTestSet::MaxChannels));
    float largest = 0;
    for (int c = 1; c <= channels; ++c) {
        // The device gets the inverse of the amplifier gain: a gain of 1000 gives 0.001. Inactive
        // channels and an unknown gain of 0 keep the factor 1, which also avoids a division by
        // zero.
        float factor = 1;
        if (step->IsChannelActive(c)) {
            const float range = step->AmplChannel[size_t(c - 1)].Range;
            const float gain = ampl ? ampl->GetGainValue(c, ampl->RangeIndexOf(range)) : 0;
            if (gain != 0) factor = 1 / gain;
            largest = std::max(largest, range);
        }
        if (DevCtrl()) DevCtrl()->ChannelGain[size_t(c - 1)] = factor;
    }
    FLargestRange = largest;
    // Handed on as the fallback for programs without a stored index; an amplifier range index of 2
    // gives 12.
    const int p = 10 + (ampl ? ampl->RangeIndexOf(largest) : 0);
    FBioZoomIndex = FBioZoomDefault = DefaultRangeValue(true, true, p);
    FAvgZoomIndex = FAvgZoomDefault = DefaultRangeValue(true, false, p);
    // Cleared so that amplitudes from before the load do not influence the next automatic scale.
    FScaleHistory.Clear();
    ScopeRangeChange(nullptr);
    m_session->UpdateArtifactLevels();
}

// Loading passes Value on as the fallback, while saving writes it and returns it unchanged. The
// key is built from the same inputs in both directions, so a saved index is found again.
int TfmPort::DefaultRangeValue(bool Load, bool Biosignal, int Value)
{
    const QString key = DefaultRangesKey(Biosignal, Record() ? Record()->ShortName : QString(), FRangesDiffer,
                                         Record() ? Record()->CurrentStep : 0);
    const QString section = QStringLiteral("DefaultRanges");
    if (Load) return StoredZoomIndex(ProgInteger(section, key, 0), int(FZoomTable.size()), Value);
    WriteProgInteger(section, key, Value);
    return Value;
}
