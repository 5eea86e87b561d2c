// What a sweep shows on the Recording page: the skipping caption, the live curves of the
// average and biosignal plots, the artifact counters, the electrical stimulator's label.

#include "fullfield/recording/port/port_form.h"

#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "platform/clock/clock.h"
#include "platform/delphi/tcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QSignalBlocker>

#include <algorithm>
#include <span>

namespace {
constexpr int kCaptionBottomCentre = 4;
constexpr int kCaptionTopCentre = 1;
constexpr int kSkipFontSize = 12;
constexpr int kSEPFontSize = 8;
constexpr int kPlotCurves = 31;
constexpr qint64 kAEPRedrawMs = 2000;
constexpr TColor kArtifactColour = 0x000080FF; // RGB(255,128,0)
constexpr TColor kDarkRoomColour = 0x000000FF; // red
constexpr TColor kBrightColour = 0x00000000;   // black
constexpr TColor kCurveColour = 0x00FFFF00;    // cyan
constexpr TColor kArtCountColour = 0x000000FF;
constexpr TColor kCountColour = 0x00000000;
constexpr TColor kArtTagColour = 0x000000FF;
constexpr int kTagVerticalLine = 1;
constexpr int kTagPoint = 4;

// Draws at most what both sides hold: 1000 points on a plot of 600 samples give 600. A plot that
// is not on screen is skipped, and a count of 0 does nothing. Entries left null are slots without
// a curve.
void PutCurves(TGraph2D *Plot, int Points, const std::array<const float *, kPlotCurves> &Curves)
{
    if (!Plot || !Plot->isVisible()) return;
    const int count = std::min(Points, Plot->SampleCount());
    if (count >= 1) Plot->SetAllChanValues(1, count, std::span<const float *const>(Curves.data(), Curves.size()));
}
} // namespace

void TfmPort::ShowSkipCaption(int SkipCount)
{
    // A count of 0 sends an empty text, which takes the caption away once skipping is over.
    const QString text =
        SkipCount >= 1 ? TranslateText(QStringLiteral("Skipping")) + QStringLiteral(": ") + QString::number(SkipCount)
                       : QString();
    spAvg1->SetCaption(kCaptionBottomCentre, text, SchemeTextColor(), kSkipFontSize);
}

// Brings one finished sweep to the screen. It first gathers a curve pointer for each plot and
// channel, following the flags that ApplyRecordingView left behind, and then passes whole sets to
// the plots, so a plot is filled once per sweep and not once per channel.
void TfmPort::ShowSweepCurves(const TSweepResult &Result)
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    const bool cycles = step->AvgMode == StepAvgMode::Repeat || step->AvgMode == StepAvgMode::Alternate;
    if (!m_session->FBioMode && step->AvgMode == StepAvgMode::Alternate) ShowCycleCurves();
    const int points = step->SampleCount();
    // Per plot (spAvg1, spAvg2, spBio1, spBio2) the curves of the channels shown there.
    std::array<std::array<const float *, kPlotCurves>, 4> curves{};
    TGraph2D *const bio[2] = {spBio1, spBio2};
    for (int c = 1; c <= kRunChannels; ++c) {
        const size_t i = size_t(c - 1);
        const TSweepChannelResult &r = Result.Channels[i];
        // A channel without a destination took no part in this sweep and keeps its empty slots.
        if (!r.Dest) continue;
        // Repeat and Alternate keep several averages per channel, so the one this sweep went into
        // is drawn. In the other modes, and for the biosignal, it is the step's own curve.
        const float *average = m_session->FBioMode || !cycles ? step->Curve(c) : r.Dest;
        for (int p : {rpAvg1, rpAvg2})
            if (FShowFlags[size_t(p)][i]) curves[size_t(p)][i] = average;
        // The order sets the priority: an artifact shows even in the dark room, and red for the
        // dark room comes before the choice for a bright background.
        const TColor colour = r.Art > 0            ? kArtifactColour
                              : FDarkRoom          ? kDarkRoomColour
                              : cbBOW->isChecked() ? kBrightColour
                                                   : kCurveColour;
        for (int p : {rpBio1, rpBio2}) {
            if (!FShowFlags[size_t(p)][i]) continue;
            // Only the address is stored, so the session's sweep buffer must stay unchanged until
            // the curves are handed over below.
            curves[size_t(p)][i] = m_session->FSweep[i].data();
            // The index works because rpBio1 and rpBio2 follow each other, giving 0 and 1.
            TGraph2D *plot = bio[p - rpBio1];
            plot->SetChanColor(c, colour);
            ShowArtifactTags(plot, c, Result.WindowStart, Result.WindowEnd, r.Art, points);
        }
    }
    if (paRecBio->isVisible()) {
        PutCurves(spBio1, points, curves[rpBio1]);
        PutCurves(spBio2, points, curves[rpBio2]);
    }
    // Acoustic steps run fast: their averages are redrawn at most every two seconds.
    const qint64 now = Clock().NowMs();
    // With the last redraw at 10000 ms, an acoustic sweep at 11500 is held back and one at 12000
    // is drawn. Other steps always redraw. The time is moved on only when something is drawn, so
    // sweeps behind a hidden panel do not push the next redraw back.
    const bool redraw = !m_session->FAEPStep || now - m_session->FLastAvgRedraw >= kAEPRedrawMs;
    if (paRecRes->isVisible() && redraw) {
        if (m_session->FAEPStep) m_session->FLastAvgRedraw = now;
        PutCurves(spAvg1, points, curves[rpAvg1]);
        PutCurves(spAvg2, points, curves[rpAvg2]);
    }
    AutoScaleAverages(false);
}

void TfmPort::ShowArtifactTags(TGraph2D *Plot, int Channel, int Start, int End, int Art, int Points)
{
    // A red line where the artifact window opens and closes when it is narrower than the sweep,
    // and a red point on the first sample beyond the limits, riding on the channel's curve.
    const auto line = [&](int Tag, bool Shown, int Index) {
        // The kind is set in both cases, so a line from an earlier, narrower window goes away when
        // the window covers the sweep again.
        Plot->SetTagKind(Tag, Shown ? kTagVerticalLine : 0);
        if (!Shown) return;
        Plot->SetTagIndex(Tag, Index);
        Plot->SetTagColor(Tag, kArtTagColour);
    };
    // In a sweep of 500 samples a window from 1 to 500 needs no lines, while one from 50 to 400
    // gets both.
    line(ArtifactTag(Channel, atStart), Start >= 2, Start);
    line(ArtifactTag(Channel, atEnd), End < Points, End);
    const int point = ArtifactTag(Channel, atPoint);
    Plot->SetTagKind(point, Art > 0 ? kTagPoint : 0);
    // Art is the sample of the first artifact; 0 means there was none, and the point has just been
    // switched off.
    if (Art <= 0) return;
    Plot->SetTagIndex(point, Art);
    Plot->SetTagPlot(point, Channel);
    Plot->SetTagColor(point, kArtTagColour);
}

void TfmPort::ShowArtifactCounts(const QString &Text)
{
    lbArtCnt->setText(Text);
    // The text holds the counts of the channels divided by bars: "0|3|0" contains a 3 and turns
    // the label red. A part that is no number counts as 0. In the dark room the label is red
    // regardless.
    bool any = false;
    for (const QString &count : Text.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        any = any || count.toInt() > 0;
    QPalette palette = lbArtCnt->palette();
    palette.setColor(QPalette::WindowText, TColorToQColor(any || FDarkRoom ? kArtCountColour : kCountColour));
    lbArtCnt->setPalette(palette);
}

void TfmPort::ShowArtifactLevel(const QString &Text)
{
    lbArtCtrl->setText(Text);
}

// Fills the limits and tells whether they apply; both at 0 means none are set. For a channel out
// of range the two outputs are left as they were, so the result has to be checked first.
bool TfmPort::ArtifactLimits(int Channel, float &Upper, float &Lower) const
{
    if (Channel < 1 || Channel > kRunChannels) return false;
    Upper = m_session->FArtUpper[size_t(Channel - 1)];
    Lower = m_session->FArtLower[size_t(Channel - 1)];
    return Upper != 0 || Lower != 0;
}

bool TfmPort::SEPLabelVisible() const
{
    // Asks for the label's own state, so it counts as shown even while another tab covers it.
    return !lbSEPCurr->isHidden();
}

void TfmPort::ShowSEPLabel(const QString &Text)
{
    lbSEPCurr->setText(Text);
}

void TfmPort::ShowSEPCaption(const QString &Text)
{
    spAvg1->SetCaption(kCaptionTopCentre, Text, SchemeTextColor(), kSEPFontSize);
}

void TfmPort::SetAutoRangeChecked(bool On)
{
    cbAutoRange->setChecked(On);
    // setChecked emits nothing when the value stays the same and never counts as a click, so the
    // handler is called directly to apply the setting in any case.
    cbAutoRangeClick();
}

bool TfmPort::NextCycleEntry()
{
    // Stops at the last entry. An empty list has index -1 and count 0, so it ends here as well.
    if (cbRepeats->currentIndex() + 1 >= cbRepeats->count()) return false;
    {
        // The blocker keeps the list's own signal back, so the change is handled once, by the call
        // below.
        const QSignalBlocker blocker(cbRepeats);
        cbRepeats->setCurrentIndex(cbRepeats->currentIndex() + 1);
    }
    cbRepeatsChange();
    return true;
}
