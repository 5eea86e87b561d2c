// One sweep of a run through the sweep core, the artifact limits, and the current of the
// electrical stimulators.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/artifact_levels.h"
#include "fullfield/recording/core/sweep_processor.h"
#include "platform/clock/clock.h"
#include "platform/wait/window_messages.h"

#include <algorithm>

namespace {
// The least time between two queries for the stimulator current, in milliseconds.
constexpr qint64 kSEPPollMs = 2000;
} // namespace

// Gives each channel a window symmetrical about zero, which ProcessSweep hands to the sweep
// processor. A limit of 50 becomes -50 to 50. The limit depends on the amplifier range of the
// channel, so channels of one step can differ. Without a step the earlier limits stay.
void TPortSession::UpdateArtifactLevels()
{
    const TTestSet *step = CurrentStep();
    if (!step) return;
    for (int c = 1; c <= kRunChannels; ++c) {
        const float limit = ArtifactLimit(step->ArtAbs, step->ArtLvl, step->AmplChannel[size_t(c - 1)].Range);
        FArtUpper[size_t(c - 1)] = limit;
        FArtLower[size_t(c - 1)] = -limit;
    }
    if (Hooks.ShowArtifactLevel) Hooks.ShowArtifactLevel(ArtifactLevelText(step->ArtAbs, step->ArtLvl));
}

void TPortSession::ProcessSweep()
{
    SetAduTimeout(false);
    TTestSet *step = CurrentStep();
    if (!step) return;
    // The processor works on this copy of the run state and changes it in place. What it may
    // change is copied back below; the other fields are input only.
    TSweepWindow window;
    window.SkipCount = FSkipCount;
    window.ClearSamples = FClearSamples;
    window.BioMode = FBioMode;
    window.StopRequested = FStopRequested;
    window.SingleSweep = FSingleSweep;
    window.TrackingArtifact = FTrackingArtifact;
    window.AEPStep = FAEPStep;
    window.NoBioDC = FNoBioDC;
    window.MuteMask = FMuteMask;
    window.CurSlot = FCurSlot;
    window.ArtUpper = FArtUpper;
    window.ArtLower = FArtLower;

    // Channels beyond those in FSweep keep a null pointer. The smaller of the two counts keeps the
    // loop inside both arrays.
    std::array<float *, kRunChannels> sweeps{};
    const int channels = std::min(int(FSweep.size()), int(kRunChannels));
    for (int c = 0; c < channels; ++c)
        sweeps[size_t(c)] = FSweep[size_t(c)].data();
    // A sweep whose stimulator was lost, or not yet programmed again, is held back as if paused.
    const bool linked = CheckStimulatorLinks();
    TSweepProcessor processor(*step, window);
    const TSweepResult result =
        processor.Process(sweeps.data(), channels, FRunState == rsAcquiring, FPaused || !linked);

    // Copied back before the outcome is looked at, since three of the four outcomes return early
    // and their changes must survive too.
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
    case TSweepOutcome::Skipped:
        if (Hooks.ShowSkipCaption) Hooks.ShowSkipCaption(result.SkipShown);
        return;
    case TSweepOutcome::Processed: break;
    }
    if (Hooks.ShowSkipCaption) Hooks.ShowSkipCaption(0);

    // The stimulator reports by itself when it is present; otherwise it is asked.
    const qint64 now = Clock().NowMs();
    // The comparison is strict: after a query at 10000 ms the next one can go out at 12001 ms, not
    // at 12000.
    if (Hooks.SEPLabelVisible && Hooks.SEPLabelVisible() && !FBioMode && FLastSEPPoll < now - kSEPPollMs && m_devCtrl) {
        if (step->StimCode() == StepCode::SEP5 && !m_devCtrl->IsSEP5Present()) {
            // The time is noted before the query, so a failed query also waits out the full
            // interval instead of being repeated with each sweep.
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
    // Only channels with a destination add a number, and each number is followed by a bar: reject
    // counts 3 and 0 give "3|0|". A channel left out leaves no empty place.
    for (int c = 1; c <= channels; ++c)
        if (result.Channels[size_t(c - 1)].Dest)
            counts += QString::number(step->Channel(c)->RejectCount) + QLatin1Char('|');
    if (Hooks.ShowArtifactCounts) Hooks.ShowArtifactCounts(counts);

    if (Hooks.ShowSweepCurves) Hooks.ShowSweepCurves(result);
    if (!FBioMode) {
        if (Hooks.ShowAverageCounts) Hooks.ShowAverageCounts();
        // Posted rather than called, so the restart is handled after this sweep has been finished
        // and shown.
        if (result.StopRequested) (void)PostWindowMessage(this, WM_RESTARTADU, 0, 0);
    }
}

// The reported counterpart of the query in ProcessSweep: the current arrives in the message
// itself. Any step other than SEP5, or no step at all, is shown as the other stimulator.
void TPortSession::WMSEPCurrent(intptr_t WParam)
{
    WriteDebugLine(kLogRemote, QStringLiteral("Ruri got sep curr info %1").arg(WParam));
    FSEPActual = int(WParam);
    const TTestSet *step = CurrentStep();
    ShowSEPCurrent(step && step->StimCode() == StepCode::SEP5);
}
