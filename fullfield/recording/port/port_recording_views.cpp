/*
 * Shows, hides and arranges the panels of the recording page: averages, biosignal and the analysis
 * panel, which moves between two parents. ApplyRecordingView turns a view code into panel
 * visibility, derives the split state, captions and channel flags from what is then shown, and
 * goes on to lay out, redraw and caption the plots. FViewCode holds the current view and also
 * serves as the guard against nested changes. FShowFlags outlives the call, because the sweep
 * display reads it to pick the curves for each plot.
 */
#include "common/config/general_data.h"
#include "common/controls/edge_layout.h"
#include "common/log/debug_log.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/port/port_form.h"

#include "common/log/log_levels.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QTabWidget>

#include <algorithm>

namespace {
constexpr uint8_t kViewChanging = 5;
constexpr int kTagText = 11;
constexpr int kCycleCurves = 4;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kAqua = 0xFFFF00;
} // namespace

void TfmPort::ApplyRecordingView(uint8_t View)
{
    // A handler set off by the steps below could ask for a view again. It finds the value 5 here
    // and returns, so a second change cannot start halfway through the first.
    if (FViewCode == kViewChanging) return;
    FViewCode = kViewChanging;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const int mask = step ? step->GetChannelMask() : 0;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Step chan state: cc=%1, mute=%2").arg(mask).arg(m_session->FMuteMask));
    // Muted channels are taken out bit by bit: a step mask of 7 with a mute mask of 2 leaves 5, so
    // channels 1 and 3 stay.
    const int m = mask & ~m_session->FMuteMask;
    FSplit = step && IsSplitView(step->RecSplit, cbSplitRecWin->isChecked(), m);

    // A code beyond the known views shows both pairs and is kept as that view, so that it can
    // never be taken for the change in progress.
    const uint8_t view = View <= 4 ? View : 1;
    // Views 0 and 2 show one recording panel, 1 shows both, 3 and 4 give room to the analysis
    // panel. The last two check no menu entry.
    switch (view) {
    case 0:
        paRecRes->setVisible(false);
        paRecBio->setVisible(true);
        miShowBio->setChecked(true);
        PlaceAnalysisPanel(true);
        break;
    case 2:
        paRecRes->setVisible(true);
        paRecBio->setVisible(false);
        miShowAvg->setChecked(true);
        PlaceAnalysisPanel(true);
        break;
    case 3:
        paRecRes->setVisible(false);
        paRecBio->setVisible(true);
        PlaceAnalysisPanel(false);
        break;
    case 4:
        paRecRes->setVisible(false);
        paRecBio->setVisible(false);
        PlaceAnalysisPanel(false);
        break;
    default:
        paRecRes->setVisible(true);
        paRecBio->setVisible(true);
        miShowBoth->setChecked(true);
        PlaceAnalysisPanel(true);
        break;
    }
    // This also lifts the guard. The stored code is the reduced one, so a View of 7 is remembered
    // as 1.
    FViewCode = view;
    spBio2->setVisible(FSplit);
    spAvg2->setVisible(FSplit);

    // isHidden reads the widget's own flag, so the answer holds while another tab is in front;
    // isVisible would be false then.
    const bool resShown = !paRecRes->isHidden();
    const bool bioShown = !paRecBio->isHidden();
    const TColor text = SchemeTextColor();
    const QString averaged = TranslateText(QStringLiteral("Averaged Response"));
    const QString single = TranslateText(QStringLiteral("Single Response"));
    if (resShown) {
        // The title belongs to the lower plot of a split pair. The other plot gets an empty text,
        // or the title of the previous view would stay on it.
        spAvg2->SetCaption(2, FSplit ? averaged : QString(), text, 12);
        spAvg1->SetCaption(2, FSplit ? QString() : averaged, text, 12);
    }
    if (bioShown) (FSplit ? spBio2 : spBio1)->SetCaption(2, single, text, 12);
    // In split view the title sits on spBio2, which leaves position 2 of spBio1 free for the
    // description; otherwise the title holds 2 and the description takes 1. It appears here only
    // while the averages are hidden.
    const int descCaption = FSplit ? 2 : 1;
    const QString desc = !resShown && step ? step->GetStimulusDescription() : QString();
    spBio1->SetCaption(descCaption, desc, text, 8);

    const int channels = std::clamp(GeneralData().ChannelCount, 0, kRecordingChannels);
    FShowFlags = ComputeShowFlags(m, channels, FSplit, resShown, bioShown);
    const std::array<TGraph2D *, 4> plots{spAvg1, spAvg2, spBio1, spBio2};
    // Plots count channels from 1 and the flags from 0, so channel 3 reads flag 2.
    for (size_t p = 0; p < plots.size(); ++p)
        for (int c = 1; c <= channels; ++c)
            ShowChannelOnPlot(plots[p], c, FShowFlags[p][size_t(c - 1)]);

    ArrangeRecordingPanels();
    ArrangeTraces(false);
    ArrangeTraces(true);
    paZoomRes->setVisible(!cbAutoRange->isChecked() && spAvg1->isVisibleTo(tsTest));
    RedrawRecordedCurves();
    ShowStepCaption();
}

void TfmPort::miShowBioClick(QAction *Entry)
{
    if (FViewCode == kViewChanging || !Entry) return;
    // The menu data are not view codes: entry 1 means view 2, entry 2 means view 0 and entry 3
    // means view 1.
    switch (Entry->data().toInt()) {
    case 1: ApplyRecordingView(2); break;
    case 2: ApplyRecordingView(0); break;
    case 3: ApplyRecordingView(1); break;
    default: break;
    }
}

void TfmPort::ShowChannelOnPlot(TGraph2D *Plot, int Channel, bool On)
{
    Plot->SetChanEnabled(Channel, On);
    Plot->SetChanVisible(Channel, On);
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (On) {
        Plot->SetTagKind(Channel, kTagText);
        Plot->SetTagColor(Channel, SchemeTextColor());
        Plot->SetTagText(Channel, step ? step->AmplChannel[size_t(Channel - 1)].Name : QString());
        TGraph2DFont *font = Plot->GetTagFont(Channel);
        font->SetSize(14);
        font->SetColor(FDarkRoom ? kRed : (cbBOW->isChecked() ? kBlack : kAqua));
        Plot->SetTagIndex(Channel, 4);
        Plot->SetTagValue(Channel, Plot->GetChanOffset(Channel));
    } else {
        Plot->SetTagKind(Channel, 0);
    }
    // Cycle curves exist on the averages plots only, so the biosignal plots are done here.
    if (Plot != spAvg1 && Plot != spAvg2) return;
    for (int k = 1; k <= kCycleCurves; ++k) {
        // The cycle curves are enabled with their channel but left invisible, so showing a channel
        // does not bring up old cycles by itself.
        Plot->SetChanEnabled(CycleCurve(Channel, k), On);
        Plot->SetChanVisible(CycleCurve(Channel, k), false);
    }
}

void TfmPort::PlaceAnalysisPanel(bool OnAnalysisTab)
{
    // While the analysis page is in front the panel stays on the Curves tab, even if the view asks
    // for it elsewhere.
    const bool onTab = OnAnalysisTab || pcPort->currentWidget() == tsEval;
    QWidget *parent = onTab ? tsCurves : paScopes;
    if (paEval->parentWidget() != parent) {
        paEval->setParent(parent);
        // Back on the Curves tab the plots take what the controls at the bottom leave; on the
        // Recording page they take the averages' place.
        if (onTab)
            static_cast<TEdgeLayout *>(tsCurves->layout())->AddWidget(paEval, TEdge::Client);
        else
            static_cast<QBoxLayout *>(paScopes->layout())->insertWidget(1, paEval, 1);
        // setParent hides a widget as part of the move, so it has to be shown again.
        paEval->show();
    }
    miSaveTypicalCurve->setEnabled(onTab);
}

void TfmPort::ArrangeRecordingPanels()
{
    PlaceImagingFrame();
    // The shown panels share the plot area in halves: side by side for a step recorded so,
    // else the averages (or the analysis plots) above the biosignal.
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    auto *panels = static_cast<QBoxLayout *>(paScopes->layout());
    panels->setDirection(step && step->RecVert ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const bool combined = paEval->parentWidget() == paScopes;
    paBioZoom->setVisible(spBio1->isVisibleTo(tsTest));
    // Layouts normally settle later in the event loop. Activating them now, from the outside in,
    // gives the panels their new sizes before the analysis plots are arranged from them.
    paMLeft->layout()->activate();
    panels->activate();
    for (QWidget *panel : {paRecRes, paRecBio})
        panel->layout()->activate();
    if (combined) ArrangeAnalysisPlots();
}

void TfmPort::ShowStepCaption()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const QString desc = step ? step->GetStimulusDescription() : QString();
    // With the averages split, the title is on spAvg2 and the description moves to position 2 of
    // spAvg1. Position 1 is emptied so that the text does not appear twice.
    if (spAvg2->isVisibleTo(tsTest)) {
        spAvg1->SetCaption(1, QString(), SchemeTextColor(), 8);
        spAvg1->SetCaption(2, desc, SchemeTextColor(), 8);
    } else {
        spAvg1->SetCaption(1, desc, SchemeTextColor(), 8);
    }
}
