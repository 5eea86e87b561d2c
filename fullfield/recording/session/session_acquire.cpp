// Setting up the hardware for a run: the trigger routing, the A/D parameters, the stimulus
// modules, the demonstration stream and the start command to the stimulation computer.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/adc/sim/stream_name.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/sim_stimulus.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"

namespace {
// Just under 1 Hz, so that a run at exactly 1 Hz does not count as slow.
constexpr float kLowTriggerRate = 0.999f; // Hz
constexpr float kBioLongSweep = 0.8f;     // s
constexpr float kBioRateShort = 1.0f;     // Hz
constexpr float kBioRateLong = 0.5f;      // Hz
constexpr int kG380BackgroundOnTime = 100;
constexpr int kTriggerOff = 0;
constexpr int kTriggerTimer = 1;
constexpr int kTriggerSBC = 2;

// True for the two USB loggers. Acquire routes their trigger before the A/D parameters are set,
// and that of the other boards only after StartADU.
bool UsesMessages()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}
} // namespace

// Checks whether a run may start, then sets the state to rsAcquiring, configures trigger,
// converter and stimulator from the current step, and starts the converter before the stimulation
// computer. The early returns all come before the state change, so a refused start leaves the run
// state as it was.
void TPortSession::Acquire()
{
    FTrackingArtifact = false;
    FStopBreakSent = false;
    if (FRunState == rsStopping) {
        WriteDebugLine(kLogCDT, QStringLiteral("aquire: stopping"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Acquire\" called"));
    if (Hooks.ImagingRunStart) Hooks.ImagingRunStart();
    TTestSet *step = CurrentStep();
    if (!step || !m_devCtrl) return;
    TGeneralData &g = GeneralData();
    // GTriggerSource is written through here, so a default chosen for "off" outlasts this run. The
    // overrides below go into q and hold for this run only.
    if (GTriggerSource() == kTriggerOff) GTriggerSource() = g.StimulatorPC ? kTriggerSBC : kTriggerTimer;
    emit AutoRangeChanged(!FBioMode && step->AutoRange);

    // g380Step includes the null check of m_g380, which is why the calls further down that depend
    // on it, flicker or fullColour use the pointer directly.
    const bool g380Step = m_g380 && step->StimCode() == StepCode::G380;
    const bool flicker = g380Step && step->G380Mode == G380StepMode::Flicker;
    const bool fullColour = g380Step && step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2;
    uint8_t q = GTriggerSource();
    // A biosignal run on an external output step falls back to the timer unless the stimulation
    // computer triggers; on a flicker step it takes the timer whatever the source.
    if (FBioMode && step->StimCode() == StepCode::ExternalOutput && GTriggerSource() != kTriggerSBC)
        q = kTriggerTimer;
    else if (FBioMode && flicker)
        q = kTriggerTimer;
    // Tested on q, not on the configured source, so a biosignal run of a flicker step with a
    // pretrigger is refused even when the source is the stimulation computer.
    if (step->GetPreTrigger() > 0 && q != kTriggerSBC) {
        ShowTranslatedMessage(QStringLiteral("Pretrigger mode requires SBC stimulator, change parameter and retry!"));
        return;
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: starting"));
    SetRunState(rsAcquiring);
    emit RunButtonsChanged();
    FAcquiredRecord = m_record;
    // Zero is handled apart so that the subtraction cannot make it negative; a clear time that
    // converts to sample 20 gives 19.
    FClearSamples = step->ClearTime() == 0 ? 0 : step->TimeToSample(step->ClearTime()) - 1;

    float rate;
    int period;
    if (FBioMode) {
        // The slower rate leaves room for long sweeps: a plot time of 0.5 s runs at 1 Hz with a
        // period of 1000 ms, one of 1.2 s at 0.5 Hz with 2000 ms.
        FBioRate = step->PlotTime() <= kBioLongSweep ? kBioRateShort : kBioRateLong;
        period = int(Trunc(1000.0 / FBioRate));
        FSkipCount = 0;
        rate = FBioRate;
    } else {
        // The period is cut to whole milliseconds, so 30 Hz gives 33. The converter gets the exact
        // rate, and StimRate must not be 0.
        period = int(Trunc(1000.0 / step->StimRate()));
        FSkipCount = step->BlindsBefore;
        rate = step->StimRate();
    }
    // TrigIn is set first so that it is in place for whichever call follows: ProgramTrigger when
    // the controller is already in the wanted mode, SetBioMode when the mode changes.
    const auto routeTrigger = [&] {
        m_devCtrl->TrigIn = q;
        if (m_devCtrl->BioMode == FBioMode)
            m_devCtrl->ProgramTrigger();
        else
            m_devCtrl->SetBioMode(FBioMode);
    };
    if (UsesMessages()) routeTrigger();
    // Biosignal runs use the soft mode on every board; only stimulated runs distinguish the PCI
    // board from the others.
    const TOpMode opMode = FBioMode ? omSoft : g.AduKind == TAduKind::PciBoard ? omExtern : omContExtern;
    (void)m_devCtrl->SetADParameters(step->GetChannelMask(), uint32_t(step->SampleCount()),
                                     1.0 / double(step->GetSampleRate()), 0, rate, opMode, 1, 1, 0);
    // Without the hardware the simulated eye answers the step's stimulus at its time offset.
    TSimSignals &sim = m_devCtrl->SimSignals();
    sim.Stimulus = SimStimulusOf(*step);
    for (int c = 1; c <= TSimSignals::Channels; ++c)
        sim.Bands[size_t(c - 1)] = SimBandOf(*step, c);
    const double interval = step->GetSampleInterval();
    // Turns the time offset into a sample index: an offset of 0.02 s at an interval of 0.0005 s
    // gives 40. An offset that is not positive or lies beyond the sweep becomes 0, and the
    // interval test avoids a division by zero.
    const double stimulusAt = interval > 0 ? double(step->GetTimeOffset()) / interval : 0;
    sim.SetTiming(rate, stimulusAt > 0 && stimulusAt < step->SampleCount() ? uint32_t(Round(stimulusAt)) : 0);
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: activate events handlers"));
    // Both handlers are installed before StartADU, so the first block of data already finds them.
    m_devCtrl->SetOnDataAvail([this](QObject *) { DataAvailable(); });
    m_devCtrl->SetOnTaskDone([this](QObject *) { TaskDone(); });
    FLastAvgRedraw = Clock().NowMs();
    FLastSEPPoll = 0;
    const bool audio = step->AudioChan >= 1;
    m_devCtrl->SetAudioMonitor(audio, audio ? step->AudioChan : 0, 0);

    // Programming at the start has to be switched on in the program ini. A biosignal run then
    // programs a flash value of 0 instead of the step's stimulus.
    if (g380Step && UsesMessages() && g.ProgIni &&
        g.ProgIni->ReadBool(QStringLiteral("G380"), QStringLiteral("ProgramOnStart"), false)) {
        if (FBioMode)
            (void)m_g380->ProgramFlash(0, kG380BackgroundOnTime);
        else
            ProgramG380Step();
    }
    if (!FBioMode && flicker) {
        (void)m_g380->SetFlickerRun(1);
        (void)m_g380->SetFlickerRun(2);
    }
    if (!FBioMode && fullColour) (void)m_g380->SetFullColourRun(1);

    if (step->StimCode() == StepCode::SEP5 || step->StimCode() == StepCode::SEP100) {
        const bool five = step->StimCode() == StepCode::SEP5;
        if (FBioMode) {
            five ? m_devCtrl->ResetSEP5() : m_devCtrl->ResetSEP100();
            FSEPNominal = 0;
        } else {
            // The two accessors return different types, so both are cast to the common base to fit
            // one conditional expression.
            TZQStimSEP &sep =
                five ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
            five ? m_devCtrl->ProgramSEP5(&sep, false) : m_devCtrl->ProgramSEP100(&sep, false);
            // ChangeSEPCurrent compares against this value and leaves the stimulator alone when
            // the current is the same.
            FSEPNominal = sep.Current;
        }
        five ? m_devCtrl->StartSEP5() : m_devCtrl->StartSEP100();
    }
    // Each step has its own demo file: short name "ERG" at step 3 gives "ERG_s3".
    if (FDemoRecord && !FBioMode)
        // The short name comes from a program file: it stays one file name inside "Demos".
        m_devCtrl->SetStreamFile(
            GetDemoStreamFilePath(m_record->ShortName + QStringLiteral("_s") + QString::number(m_record->CurrentStep)),
            0);
    else
        m_devCtrl->SetStreamFile(QString(), 0);

    WriteDebugLine(kLogCDT, QStringLiteral("aquire: start adu"));
    (void)m_devCtrl->StartADU();
    if (!UsesMessages()) {
        // A slow internal trigger would fire once before its routing is set: start it after.
        const bool low = q == kTriggerTimer && rate < kLowTriggerRate;
        // At 2 Hz the timer starts before the routing; at 0.5 Hz, below the limit, it starts after
        // it.
        if (q == kTriggerTimer && !low) (void)m_devCtrl->StartInternalTrigger(rate);
        routeTrigger();
        if (low) (void)m_devCtrl->StartInternalTrigger(rate);
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: start SBC if available"));
    // The period goes out low byte first, so 1000 ms is sent as E8 03 00 00; the fifth byte marks
    // a biosignal run. The result is ignored, so the run goes on without a reply too.
    const uint8_t data[5] = {uint8_t(period), uint8_t(period >> 8), uint8_t(period >> 16), uint8_t(period >> 24),
                             uint8_t(FBioMode ? 1 : 0)};
    (void)SendStimCommand(C_START, C_ACK, 0, 5, data);
    SetAduTimeout(true);
}
