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
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    for (int c = 1; c <= kRunChannels; ++c) {
        const float limit = ArtifactLimit(step->ArtAbs, step->ArtLvl, step->AmplChannel[size_t(c - 1)].Range);
        m_session->FArtUpper[size_t(c - 1)] = limit;
        m_session->FArtLower[size_t(c - 1)] = -limit;
    }
    ShowArtifactLevel(ArtifactLevelText(step->ArtAbs, step->ArtLvl));
}

void TfmPort::ProcessSweep()
{
    m_session->SetAduTimeout(false);
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    TSweepWindow window;
    window.SkipCount = m_session->FSkipCount;
    window.ClearSamples = m_session->FClearSamples;
    window.BioMode = m_session->FBioMode;
    window.StopRequested = m_session->FStopRequested;
    window.SingleSweep = m_session->FSingleSweep;
    window.TrackingArtifact = m_session->FTrackingArtifact;
    window.AEPStep = m_session->FAEPStep;
    window.NoBioDC = cbNoBioDC->isChecked();
    window.MuteMask = m_session->FMuteMask;
    window.CurSlot = FCurSlot;
    window.ArtUpper = m_session->FArtUpper;
    window.ArtLower = m_session->FArtLower;

    std::array<float *, kRunChannels> sweeps{};
    const int channels = std::min(int(m_session->FSweep.size()), int(kRunChannels));
    for (int c = 0; c < channels; ++c)
        sweeps[size_t(c)] = m_session->FSweep[size_t(c)].data();
    // A sweep whose stimulator was lost, or not yet programmed again, is held back as if paused.
    const bool linked = m_session->CheckStimulatorLinks();
    TSweepProcessor processor(*step, window);
    const TSweepResult result =
        processor.Process(sweeps.data(), channels, m_session->FRunState == rsAcquiring, m_session->FPaused || !linked);

    m_session->FSkipCount = window.SkipCount;
    m_session->FStopRequested = window.StopRequested;
    m_session->FSingleSweep = window.SingleSweep;
    m_session->FTrackingArtifact = window.TrackingArtifact;
    FCurSlot = window.CurSlot;

    switch (result.Outcome) {
    case TSweepOutcome::Ignored:
        WriteDebugLine(kLogCDT, QStringLiteral("data ignored (stopping)"));
        // One break stops the stimulator. A break for every later sweep would keep a command
        // in flight at every clock tick, and the run would never get to its stop.
        if (GeneralData().StimulatorPC && !m_session->FStopBreakSent) {
            m_session->FStopBreakSent = true;
            m_session->SendBreak();
        }
        return;
    case TSweepOutcome::Paused: return;
    case TSweepOutcome::Skipped: ShowSkipCaption(result.SkipShown); return;
    case TSweepOutcome::Processed: break;
    }
    ShowSkipCaption(0);

    // The stimulator reports by itself when it is present; otherwise it is asked.
    const qint64 now = Clock().NowMs();
    if (SEPLabelVisible() && !m_session->FBioMode && m_session->FLastSEPPoll < now - kSEPPollMs && DevCtrl()) {
        if (step->StimCode() == StepCode::SEP5 && !DevCtrl()->IsSEP5Present()) {
            m_session->FLastSEPPoll = now;
            m_session->FSEPFailed = !DevCtrl()->GetSEP5Current(m_session->FSEPActual);
            ShowSEPCurrent(true);
        } else if (step->StimCode() == StepCode::SEP100 && !DevCtrl()->IsSEP100Present()) {
            m_session->FLastSEPPoll = now;
            m_session->FSEPFailed = !DevCtrl()->GetSEP100Current(m_session->FSEPActual);
            ShowSEPCurrent(false);
        }
    }

    QString counts;
    for (int c = 1; c <= channels; ++c)
        if (result.Channels[size_t(c - 1)].Dest)
            counts += QString::number(step->Channel(c)->RejectCount) + QLatin1Char('|');
    ShowArtifactCounts(counts);

    ShowSweepCurves(result);
    if (!m_session->FBioMode) {
        ShowAverageCounts();
        if (result.StopRequested) (void)PostWindowMessage(this, WM_RESTARTADU, 0, 0);
    }
}

void TfmPort::WMSEPCurrent(intptr_t WParam)
{
    WriteDebugLine(kLogRemote, QStringLiteral("Ruri got sep curr info %1").arg(WParam));
    m_session->FSEPActual = int(WParam);
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    ShowSEPCurrent(step && step->StimCode() == StepCode::SEP5);
}

void TfmPort::ChangeSEPCurrent(int Direction)
{
    if (!SEPLabelVisible() || !Record()) return;
    TTestSet *step = Record()->GetCurrentStep();
    if (!step) return;
    WriteDebugLine(kLogSep, QStringLiteral("Change current: %1").arg(Direction < 0 ? -1 : 1));
    step->ChangeSEPCurrent(Direction < 0 ? -1 : 1);
    const bool micro = step->StimCode() == StepCode::SEP5;
    TZQStimSEP &sep = micro ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
    const QString current = micro ? QString::number(sep.Current) + QStringLiteral("uA")
                                  : FormatFloat(QStringLiteral("0.#"), sep.Current / 1000.0) + QStringLiteral("mA");
    ShowSEPLabel(TranslateText(QStringLiteral("F5/F6: change current, Curr: ")) + current);
    ShowSEPCaption(sep.GetShortName() + QLatin1Char(' ') + step->GetStimulusDescription());
    if (m_session->FBioMode || (m_session->FRunState != rsAcquiring && m_session->FRunState != rsIdle) ||
        sep.Current == m_session->FSEPNominal || !DevCtrl())
        return;
    micro ? DevCtrl()->ProgramSEP5(&sep, true) : DevCtrl()->ProgramSEP100(&sep, true);
    m_session->FSEPNominal = sep.Current;
    m_session->FSEPActual = kSEPUnknown;
    ShowSEPCurrent(micro);
    step->ClearAverages(0);
    Record()->UpdateEmptyFlag();
    RedrawRecordedCurves();
    FillCycleList();
    UpdateStepList();
    m_session->FSkipCount = 1;
}

void TfmPort::RunAlarmTimer()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    if (DevCtrl()) DevCtrl()->SetFlashButtonNotify(nullptr);
    TfmAlrmTimer alarm(this);
    // Its "Impedance" runs the page's own impedance test.
    (void)alarm.Execute(step->AlarmMinutes * 60, true, FDarkRoom, btnCalImp);
    if (DevCtrl() && pcPort->currentWidget() == tsTest) DevCtrl()->SetFlashButtonNotify(FlashButtonWindow(step));
}
