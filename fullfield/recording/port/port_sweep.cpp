// One sweep of a run through the sweep core, the artifact limits, and the current of the
// electrical stimulators.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/sound/alarm_timer_form.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/artifact_levels.h"
#include "fullfield/recording/core/log_levels.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "platform/wait/window_messages.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {
constexpr qint64 kSEPPollMs = 2000;
constexpr int kSEPUnknown = 999999;
} // namespace

void TfmPort::UpdateArtifactLevels()
{
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step) return;
    for (int c = 1; c <= kRunChannels; ++c) {
        const float limit = ArtifactLimit(step->ArtAbs, step->ArtLvl, step->AmplChannel[size_t(c - 1)].Range);
        FArtUpper[size_t(c - 1)] = limit;
        FArtLower[size_t(c - 1)] = -limit;
    }
    ShowArtifactLevel(ArtifactLevelText(step->ArtAbs, step->ArtLvl));
}

void TfmPort::ProcessSweep()
{
    SetAduTimeout(false);
    TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step) return;
    TSweepWindow window;
    window.SkipCount = FSkipCount;
    window.ClearSamples = FClearSamples;
    window.BioMode = FBioMode;
    window.StopRequested = FStopRequested;
    window.SingleSweep = FSingleSweep;
    window.TrackingArtifact = FTrackingArtifact;
    window.AEPStep = FAEPStep;
    window.NoBioDC = cbNoBioDC->isChecked();
    window.MuteMask = FMuteMask;
    window.CurSlot = FCurSlot;
    window.ArtUpper = FArtUpper;
    window.ArtLower = FArtLower;

    std::array<float *, kRunChannels> sweeps{};
    const int channels = std::min(int(FSweep.size()), int(kRunChannels));
    for (int c = 0; c < channels; ++c)
        sweeps[size_t(c)] = FSweep[size_t(c)].data();
    // A sweep whose stimulator was lost, or not yet programmed again, is held back as if paused.
    const bool linked = CheckStimulatorLinks();
    TSweepProcessor processor(*step, window);
    const TSweepResult result =
        processor.Process(sweeps.data(), channels, FRunState == rsAcquiring, FPaused || !linked);

    FSkipCount = window.SkipCount;
    FStopRequested = window.StopRequested;
    FSingleSweep = window.SingleSweep;
    FTrackingArtifact = window.TrackingArtifact;
    FCurSlot = window.CurSlot;

    switch (result.Outcome) {
    case TSweepOutcome::Ignored:
        WriteDebugLine(kLogCDT, QStringLiteral("data ignored (stopping)"));
        // One break stops the stimulator. A break for every later sweep would keep a command
        // in flight at every clock tick, and the run would never get to its stop.
        if (GeneralData().StimulatorPC && !FStopBreakSent) {
            FStopBreakSent = true;
            SendBreak();
        }
        return;
    case TSweepOutcome::Paused: return;
    case TSweepOutcome::Skipped: ShowSkipCaption(result.SkipShown); return;
    case TSweepOutcome::Processed: break;
    }
    ShowSkipCaption(0);

    // The stimulator reports by itself when it is present; otherwise it is asked.
    const qint64 now = Clock().NowMs();
    if (SEPLabelVisible() && !FBioMode && FLastSEPPoll < now - kSEPPollMs && m_devCtrl) {
        if (step->StimCode() == StepCode::SEP5 && !m_devCtrl->IsSEP5Present()) {
            FLastSEPPoll = now;
            FSEPFailed = !m_devCtrl->GetSEP5Current(FSEPActual);
            ShowSEPCurrent(true);
        } else if (step->StimCode() == StepCode::SEP100 && !m_devCtrl->IsSEP100Present()) {
            FLastSEPPoll = now;
            FSEPFailed = !m_devCtrl->GetSEP100Current(FSEPActual);
            ShowSEPCurrent(false);
        }
    }

    QString counts;
    for (int c = 1; c <= channels; ++c)
        if (result.Channels[size_t(c - 1)].Dest)
            counts += QString::number(step->Channel(c)->RejectCount) + QLatin1Char('|');
    ShowArtifactCounts(counts);

    ShowSweepCurves(result);
    if (!FBioMode) {
        ShowAverageCounts();
        if (result.StopRequested) (void)PostWindowMessage(this, WM_RESTARTADU, 0, 0);
    }
}

void TfmPort::WMSEPCurrent(intptr_t WParam)
{
    WriteDebugLine(kLogRemote, QStringLiteral("Ruri got sep curr info %1").arg(WParam));
    FSEPActual = int(WParam);
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    ShowSEPCurrent(step && step->StimCode() == StepCode::SEP5);
}

void TfmPort::ChangeSEPCurrent(int Direction)
{
    if (!SEPLabelVisible() || !m_record) return;
    TTestSet *step = m_record->GetCurrentStep();
    if (!step) return;
    WriteDebugLine(kLogSep, QStringLiteral("Change current: %1").arg(Direction < 0 ? -1 : 1));
    step->ChangeSEPCurrent(Direction < 0 ? -1 : 1);
    const bool micro = step->StimCode() == StepCode::SEP5;
    TZQStimSEP &sep = micro ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
    const QString current = micro ? QString::number(sep.Current) + QStringLiteral("uA")
                                  : FormatFloat(QStringLiteral("0.#"), sep.Current / 1000.0) + QStringLiteral("mA");
    ShowSEPLabel(TranslateText(QStringLiteral("F5/F6: change current, Curr: ")) + current);
    ShowSEPCaption(sep.GetShortName() + QLatin1Char(' ') + step->GetStimulusDescription());
    if (FBioMode || (FRunState != rsAcquiring && FRunState != rsIdle) || sep.Current == FSEPNominal || !m_devCtrl)
        return;
    micro ? m_devCtrl->ProgramSEP5(&sep, true) : m_devCtrl->ProgramSEP100(&sep, true);
    FSEPNominal = sep.Current;
    FSEPActual = kSEPUnknown;
    ShowSEPCurrent(micro);
    step->ClearAverages(0);
    m_record->UpdateEmptyFlag();
    RedrawRecordedCurves();
    FillCycleList();
    UpdateStepList();
    FSkipCount = 1;
}

void TfmPort::RunAlarmTimer()
{
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step) return;
    if (m_devCtrl) m_devCtrl->SetFlashButtonNotify(nullptr);
    TfmAlrmTimer alarm(this);
    // Its "Impedance" runs the page's own impedance test.
    (void)alarm.Execute(step->AlarmMinutes * 60, true, FDarkRoom, btnCalImp);
    if (m_devCtrl && pcPort->currentWidget() == tsTest) m_devCtrl->SetFlashButtonNotify(FlashButtonWindow(step));
}
