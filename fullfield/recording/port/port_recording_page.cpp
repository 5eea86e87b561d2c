/*
 * Sets up the four plots of the recording page and brings the page in line with the current record
 * and step. InitRecordingPlots builds the zoom table and the common plot look. UpdateRecordingPage
 * then works from the tab and caption to the step's controls, ranges, time base, pretrigger line
 * and imaging frame, and ends with the recording view. The zoom table has to exist before that
 * update, because loading the display ranges looks up scales in it.
 */
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/log/debug_log.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"

#include "common/log/log_levels.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x008000;
// The pretrigger mark of the average plots.
constexpr int kPretriggerTag = 384;
constexpr int kTagVerticalLine = 1;
} // namespace

// Range numbers start at 1. Without an amplifier the list is empty, and the zoom table is built
// from that.
std::vector<float> TfmPort::AmplifierRanges() const
{
    std::vector<float> ranges;
    TAmplCtrl *ampl = m_forms.AmplGui ? m_forms.AmplGui->Amplifier() : nullptr;
    if (!ampl) return ranges;
    for (int i = 1; i <= ampl->GetRangeCount(); ++i)
        ranges.push_back(ampl->GetRangeValue(1, i));
    return ranges;
}

void TfmPort::InitRecordingPlots()
{
    FZoomTable = BuildZoomTable(AmplifierRanges());
    spBio1->SetGridOffsX(0);
    spBio1->SetRollOver(true);
    spBio1->SetLineWidth(1);
    // The limits are 1.1 times 2e-5, the same margin that SetAmplitudeScale puts around a scale.
    spBio1->SetSampleMin(-2.2e-5f);
    spBio1->SetSampleMax(2.2e-5f);
    spBio1->SetGridOffsY(0);
    spBio1->SetGridSizeY(1e-5f);
    spBio1->SetGridEnabled(true);
    spBio1->SetCaption(2, TranslateText(QStringLiteral("Biosig.")), FDarkRoom ? kRed : kGreen, 12);
    // Assign copies the settings made on spBio1 so far, so a setting meant for all four plots
    // belongs above this loop.
    for (TGraph2D *plot : {spAvg1, spAvg2, spBio2})
        plot->Assign(spBio1);
    // Follows Assign so that the copy cannot replace these colours. ShowShadowCurves recolours the
    // curves it uses.
    for (TGraph2D *plot : {spAvg1, spAvg2})
        for (int c = 7; c <= Graph2DMaxChannels; ++c)
            plot->SetChanColor(c, kSilver);
    btnStart->setText(TranslateText(QStringLiteral("Start (F2)")));
    ResetImpedanceTexts();
}

void TfmPort::UpdateRecordingPage()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Update Rec. page"));
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // The artifact controls as the program's check class wants them.
    paArtCtrl->setVisible(ProgBool(QStringLiteral("RecordWin"),
                                   QStringLiteral("ShowArtCtrl_") + (Record() ? Record()->CheckClass : QString()),
                                   false));
    // The Recording page only for a record that can still be recorded.
    if (!(FDarkRoom && pcPort->currentWidget() == tsTest)) {
        // A record that is not stored needs at least one step; a stored one must also be the
        // record in FAcquiredRecord. The dark room skips this while the page is in front, so the
        // tab is not taken away there.
        const bool loaded = Record() && Record()->GetStepCount() > 0;
        const bool visible = Record() && Record()->Stored ? (Record() == m_session->FAcquiredRecord && loaded) : loaded;
        pcPort->setTabVisible(pcPort->indexOf(tsTest), visible);
    }
    // The caption and the step's own controls.
    UpdateCaption();
    // A step implies a record, so the code below uses Record() without testing it again.
    if (!step) return;
    btnSetFix->setVisible(step->IsFrameLocked());
    lbSEPCurr->setVisible(step->StimCode() == StepCode::SEP5 || step->StimCode() == StepCode::SEP100);
    cbGFIllumin->setVisible(step->StimCode() == StepCode::G380 && step->DarkIllumination != 0 && G380());
    // The display ranges set the gains before the artifact levels are derived from them.
    const TTestSet *master = Record()->GetMasterStep();
    const int points = (master ? master : step)->SampleCount();
    for (TGraph2D *plot : {spAvg1, spAvg2, spBio1, spBio2})
        plot->SetSampleCount(points);
    LoadDisplayRanges();
    m_session->UpdateArtifactLevels();
    UpdateStepList();
    BuildMuteMenu();
    // The time base of the split or single plots.
    const bool split =
        IsSplitView(step->RecSplit, cbSplitRecWin->isChecked(), step->GetChannelMask() & ~m_session->FMuteMask);
    // One plot of each pair carries the time label: the second in the split view, the first
    // otherwise. Muted channels do not count towards a split.
    SetPlotTimeBase(spAvg1, !split, 100);
    SetPlotTimeBase(spBio1, !split, 100);
    SetPlotTimeBase(spAvg2, split, 100);
    SetPlotTimeBase(spBio2, split, 100);
    // The pretrigger line.
    const float offset = step->GetTimeOffset();
    for (TGraph2D *plot : {spAvg1, spAvg2}) {
        if (offset > 0) {
            plot->SetTagKind(kPretriggerTag, kTagVerticalLine);
            plot->SetTagIndex(kPretriggerTag, step->TimeToSample(offset));
        } else {
            // Kind 0 takes away the line that an earlier step with a time offset may have left.
            plot->SetTagKind(kPretriggerTag, 0);
        }
    }
    FillCycleList();
    // The imaging frame of a frame-locked step.
    const bool imaging = ProgramSwitches().AnyImagingOption() || step->StimCode() == StepCode::FreeSpot;
    // The frame opens for a frame-locked step of a record that is neither a default program nor
    // stored, provided imaging applies. If neither condition holds, the frame is left as it is.
    if (step->IsFrameLocked() && !Record()->IsDefaultProgram && !Record()->Stored) {
        if (imaging)
            OpenImagingFrame();
        else
            CloseImagingFrame();
    } else if (imaging) {
        CloseImagingFrame();
    }
    UpdateHexagonSelection();
    m_session->SelectRecordingView();
    ApplyRedlight();
}

void TfmPort::SetPlotTimeBase(TGraph2D *Plot, bool WithLabel, int Percent)
{
    const TTestSet *master = Record() ? Record()->GetMasterStep() : nullptr;
    if (!master && Record()) master = Record()->GetCurrentStep();
    if (!master) return;
    const int points = master->SampleCount();
    float time = master->PlotTime();
    int shown = points;
    // Percentages from 30 to 99 show just the leading part, and other values the whole curve. With
    // 501 points over 0.25 s, 50 percent shows 250 points, which span 249 of 500 intervals or
    // 0.1245 s.
    if (Percent >= 30 && Percent <= 99) {
        shown = Percent * points / 100;
        time = points > 1 ? float(double(shown - 1) * master->PlotTime() / (points - 1)) : 0;
    }
    if (shown < 1) return;
    Plot->SetSampleCount(shown);
    const float division = NiceStepSize(10, time);
    // The grid size is in samples: a division of 0.025 s on 501 points over 0.25 s gives 0.025 *
    // 500 / 0.25 = 50. The guard avoids dividing by a zero time.
    if (time > 0 && shown > 1) Plot->SetGridSizeX(float(double(division) * (shown - 1) / time));
    Plot->SetCaption(5, WithLabel ? FloatToSIText(1, division) + QStringLiteral("s/div") : QString(), SchemeTextColor(),
                     12);
}
