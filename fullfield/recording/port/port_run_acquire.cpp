// Start and stop of a step: the Start/Stop button, the new-or-overwrite question, setting up
// the hardware for a run and stopping it again.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/decide_form.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/adc/sim/stream_name.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/log_levels.h"
#include "fullfield/recording/core/sim_stimulus.h"
#include "imaging/slo/zqslo_form.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {
// Less than this much of a day since its creation: the examination may still be overwritten.
constexpr double kOverwriteDays = 0.04;
// Lies just under 1 Hz so that exactly 1 Hz does not count as slow. Of the two biosignal rates,
// 1.0 starts its trigger before the routing and 0.5 after it.
constexpr float kLowTriggerRate = 0.999f; // Hz
constexpr float kBioLongSweep = 0.8f;     // s
constexpr float kBioRateShort = 1.0f;     // Hz
constexpr float kBioRateLong = 0.5f;      // Hz
constexpr int kG380BackgroundOnTime = 100;
constexpr int kTriggerOff = 0;
constexpr int kTriggerTimer = 1;
constexpr int kTriggerSBC = 2;

// Splits the devices into two start sequences in Acquire: the USB loggers get their trigger
// routing before the parameters and no internal trigger from here, other kinds are routed after
// the start.
bool UsesMessages()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}
} // namespace

// One button serves both directions, and its text is the state: the translated "Start (F2)" means
// a run can begin, anything else means there is one to stop. A null Sender stands for a call that
// did not come from a button.
void TfmPort::btnStartClick(QObject *Sender)
{
    // FBusy keeps a second click out while this one is handled. Both ways out below must clear it
    // and enable the button again, or no later start would get through.
    if (m_session->FBusy || m_session->CommandInFlight()) return;
    InitProgramAndStatus();
    m_session->FBusy = true;
    btnStart->setEnabled(false);
    StartBioClock->stop();
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Start/Stop\" clicked, Btn state=") + btnStart->text());
    SwitchOffGFIllumination();
    m_session->FStopRequested = false;
    m_session->FStopBreakSent = false;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // Cycles and repetitions are loaded only for a press of the button. A call without a Sender
    // keeps the counts as they stand, so a running series goes on counting.
    if (Sender && Record()) {
        m_session->FAutoCycles = Record()->Cycles;
        m_session->FStepReps = step ? step->Reps : 0;
    }
    // The comparison works on the translated text, so the key has to be the same one that is used
    // when the text is set.
    if (btnStart->text() != TranslateText(QStringLiteral("Start (F2)"))) {
        m_session->StopAcquisition();
        btnStart->setText(TranslateText(QStringLiteral("Start (F2)")));
        UpdateStepList();
        m_session->FBusy = false;
        btnStart->setEnabled(true);
        // Moves on if the step asks for it, or if the record restarts by itself and the stop did
        // not come from the button. With AutoRestart alone, a press by the user stays on the step.
        if ((step && step->NextStepOnStop) || (Record() && Record()->AutoRestart && !Sender)) btnNextClick(btnNext);
        return;
    }
    // A refused start falls through to the end, where the busy flag and the button are reset.
    if (!DecideNewOrOverwrite()) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Exit start (checkrunnew)"));
    } else if (step) {
        if (TfrZQSLO *slo = SLOFrame())
            slo->ShowWarning(step->StimCode() == StepCode::FocalSpot && step->SpotEnum,
                             QStringLiteral("Warning: numbers/grid visible on stimulator!"));
        // A live biosignal is ended before recording begins. FBioMode is still needed for this
        // test, which is why it is cleared only further down.
        if (m_session->FRunState != rsIdle && m_session->FBioMode)
            m_session->StopAcquisition();
        else
            WriteDebugLine(
                kLogCDT,
                QStringLiteral("Acq-Stop skipped, already stopped, biomode=%1").arg(m_session->FBioMode ? 1 : 0));
        btnStart->setText(TranslateText(QStringLiteral("Stop (F2)")));
        // Repeat clears the slot now selected. Auto passes 0, and only when the step wants a fresh
        // start; in the other modes earlier averages stay and are added to.
        if (step->AvgMode == StepAvgMode::Repeat)
            step->ClearAverages(FCurSlot[0]);
        else if (step->AvgMode == StepAvgMode::Auto && step->ClearBeforeStart)
            step->ClearAverages(0);
        // Must come before the next calls: SelectRecordingView picks the view by this flag, and
        // Acquire picks trigger, rate and operating mode by it.
        m_session->FBioMode = false;
        SelectRecordingView();
        SetStatusText(0, TranslateText(QStringLiteral("Press \"F4\" to pause data recording")));
        Acquire();
    }
    m_session->FBusy = false;
    btnStart->setEnabled(true);
}

bool TfmPort::DecideNewOrOverwrite()
{
    if (!Record() || !Record()->Stored || !m_session->FAskNewExam) return true;
    m_session->FAskNewExam = false;
    const QString line1 = QStringLiteral("You are about to change data of an already stored examination.");
    int answer;
    // Dates count in days, so the limit of 0.04 is 57.6 minutes. An examination 50 minutes old may
    // be overwritten, one of an hour may not.
    if (Clock().Now() - Record()->CreationDate < kOverwriteDays) {
        answer = DecideDialog(QStringLiteral("Warning"), line1,
                              QStringLiteral("Please decide to run new or overwrite current examination!"),
                              QStringLiteral("New Exam."), QStringLiteral("Overwrite"), QStringLiteral("Cancel"));
    } else {
        answer = DecideDialog(QStringLiteral("Warning"), line1,
                              QStringLiteral("Enter \"New Exam.\" to create new examination from current settings!"),
                              QStringLiteral("New Exam."), QString(), QStringLiteral("Cancel"));
    }
    // mrOk empties the examination and goes on, mrRetry goes on with the data as they are, and any
    // other answer stops the start.
    if (answer == mrOk) {
        Record()->ClearExamData();
        return true;
    }
    return answer == mrRetry;
}

void TfmPort::Acquire()
{
    m_session->FTrackingArtifact = false;
    m_session->FStopBreakSent = false;
    if (m_session->FRunState == rsStopping) {
        WriteDebugLine(kLogCDT, QStringLiteral("aquire: stopping"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Acquire\" called"));
    if (TfrZQSLO *slo = SLOFrame()) {
        slo->StartLive();
        slo->btnShotClick();
    }
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // Without a step or a device the call ends here, before the run state changes, so there is
    // nothing to undo.
    if (!step || !DevCtrl()) return;
    TGeneralData &g = GeneralData();
    // GTriggerSource gives a reference, so a source chosen here also holds for later runs.
    if (GTriggerSource() == kTriggerOff) GTriggerSource() = g.StimulatorPC ? kTriggerSBC : kTriggerTimer;
    SetAutoRangeChecked(!m_session->FBioMode && step->AutoRange);

    const bool g380Step = G380() && step->StimCode() == StepCode::G380;
    const bool flicker = g380Step && step->G380Mode == G380StepMode::Flicker;
    const bool fullColour = g380Step && step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2;
    // A copy is used because the timer is forced for this run only. The biosignal of an
    // external-output step, unless the SBC triggers it, and that of a flicker step run on the
    // timer while the chosen source stays.
    uint8_t q = GTriggerSource();
    if (m_session->FBioMode && step->StimCode() == StepCode::ExternalOutput && GTriggerSource() != kTriggerSBC)
        q = kTriggerTimer;
    else if (m_session->FBioMode && flicker)
        q = kTriggerTimer;
    // Checked before the state becomes rsAcquiring, so a refused run does not leave the window in
    // a running state.
    if (step->GetPreTrigger() > 0 && q != kTriggerSBC) {
        ShowTranslatedMessage(QStringLiteral("Pretrigger mode requires SBC stimulator, change parameter and retry!"));
        return;
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: starting"));
    m_session->SetRunState(rsAcquiring);
    UpdateRunButtons();
    m_session->FAcquiredRecord = Record();
    // The sample number counts from 1, so the samples before it are one fewer: a clear time that
    // falls on sample 21 gives 20. A time of 0 clears nothing and must not become -1.
    m_session->FClearSamples = step->ClearTime() == 0 ? 0 : step->TimeToSample(step->ClearTime()) - 1;

    float rate;
    int period;
    if (m_session->FBioMode) {
        // The sweep has to fit into the time between triggers: up to 0.8 s it runs once a second
        // with a period of 1000 ms, longer ones every two seconds with 2000 ms.
        m_session->FBioRate = step->PlotTime() <= kBioLongSweep ? kBioRateShort : kBioRateLong;
        period = int(Trunc(1000.0 / m_session->FBioRate));
        m_session->FSkipCount = 0;
        rate = m_session->FBioRate;
    } else {
        // The period is cut to whole milliseconds: 30 Hz gives 33.3 and is sent as 33. The device
        // gets the exact rate.
        period = int(Trunc(1000.0 / step->StimRate()));
        m_session->FSkipCount = step->BlindsBefore;
        rate = step->StimRate();
    }
    // A change of mode goes through SetBioMode; if the device already has the right mode, only the
    // trigger is programmed. TrigIn is set first in both cases.
    const auto routeTrigger = [&] {
        DevCtrl()->TrigIn = q;
        if (DevCtrl()->BioMode == m_session->FBioMode)
            DevCtrl()->ProgramTrigger();
        else
            DevCtrl()->SetBioMode(m_session->FBioMode);
    };
    if (UsesMessages()) routeTrigger();
    // The biosignal runs under software mode. Recording follows the external trigger, in single
    // mode on the PCI board and continuous mode on the other kinds.
    const TOpMode opMode = m_session->FBioMode ? omSoft : g.AduKind == TAduKind::PciBoard ? omExtern : omContExtern;
    (void)DevCtrl()->SetADParameters(step->GetChannelMask(), uint32_t(step->SampleCount()),
                                     1.0 / double(step->GetSampleRate()), 0, rate, opMode, 1, 1, 0);
    // Without the hardware the simulated eye answers the step's stimulus at its time offset.
    TSimSignals &sim = DevCtrl()->SimSignals();
    sim.Stimulus = SimStimulusOf(*step);
    const double interval = step->GetSampleInterval();
    // Turns the time offset into a sample position: an offset of 20 with an interval of 0.5 in the
    // same unit gives 40. The test on the interval avoids a division by zero, and a position
    // outside the sweep becomes 0.
    const double stimulusAt = interval > 0 ? double(step->GetTimeOffset()) / interval : 0;
    sim.SetTiming(rate, stimulusAt > 0 && stimulusAt < step->SampleCount() ? uint32_t(Round(stimulusAt)) : 0);
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: activate events handlers"));
    // The handlers have to be in place before StartADU, or the first data could arrive with nobody
    // to take them.
    DevCtrl()->SetOnDataAvail([this](QObject *) { m_session->DataAvailable(); });
    DevCtrl()->SetOnTaskDone([this](QObject *) { m_session->TaskDone(); });
    m_session->FLastAvgRedraw = Clock().NowMs();
    m_session->FLastSEPPoll = 0;
    const bool audio = step->AudioChan >= 1;
    DevCtrl()->SetAudioMonitor(audio, audio ? step->AudioChan : 0, 0);

    // Programming the flash at the start is optional and off unless the program file turns it on.
    // The biosignal gets only the background, a recording the whole step.
    if (g380Step && UsesMessages() && g.ProgIni &&
        g.ProgIni->ReadBool(QStringLiteral("G380"), QStringLiteral("ProgramOnStart"), false)) {
        if (m_session->FBioMode)
            (void)G380()->ProgramFlash(0, kG380BackgroundOnTime);
        else
            ProgramG380Step();
    }
    if (!m_session->FBioMode && flicker) {
        (void)G380()->SetFlickerRun(1);
        (void)G380()->SetFlickerRun(2);
    }
    if (!m_session->FBioMode && fullColour) (void)G380()->SetFullColourRun(1);

    // The biosignal resets the stimulator and counts with a nominal current of 0. A recording
    // programs the step's settings first and keeps their current as the nominal value.
    if (step->StimCode() == StepCode::SEP5 || step->StimCode() == StepCode::SEP100) {
        const bool five = step->StimCode() == StepCode::SEP5;
        if (m_session->FBioMode) {
            five ? DevCtrl()->ResetSEP5() : DevCtrl()->ResetSEP100();
            m_session->FSEPNominal = 0;
        } else {
            // The two settings types differ, so both are cast to their common base; the
            // conditional needs one type for its result.
            TZQStimSEP &sep =
                five ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
            five ? DevCtrl()->ProgramSEP5(&sep, false) : DevCtrl()->ProgramSEP100(&sep, false);
            m_session->FSEPNominal = sep.Current;
        }
        five ? DevCtrl()->StartSEP5() : DevCtrl()->StartSEP100();
    }
    // Only recordings go to a demo file, never the biosignal. Short name and step number form its
    // name: step 3 of "Demo" becomes "Demo_s3".
    if (cbDemoRecord->isChecked() && !m_session->FBioMode)
        // The short name comes from a program file: it stays one file name inside "Demos".
        DevCtrl()->SetStreamFile(
            GetDemoStreamFilePath(Record()->ShortName + QStringLiteral("_s") + QString::number(Record()->CurrentStep)),
            0);
    else
        DevCtrl()->SetStreamFile(QString(), 0);

    WriteDebugLine(kLogCDT, QStringLiteral("aquire: start adu"));
    (void)DevCtrl()->StartADU();
    if (!UsesMessages()) {
        // A slow internal trigger would fire once before its routing is set: start it after.
        const bool low = q == kTriggerTimer && rate < kLowTriggerRate;
        if (q == kTriggerTimer && !low) (void)DevCtrl()->StartInternalTrigger(rate);
        routeTrigger();
        if (low) (void)DevCtrl()->StartInternalTrigger(rate);
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: start SBC if available"));
    // The period goes out in four bytes, lowest first: 2000 ms becomes 208, 7, 0, 0, since 7 * 256
    // + 208 = 2000. The fifth byte tells biosignal from recording.
    const uint8_t data[5] = {uint8_t(period), uint8_t(period >> 8), uint8_t(period >> 16), uint8_t(period >> 24),
                             uint8_t(m_session->FBioMode ? 1 : 0)};
    (void)m_session->SendStimCommand(C_START, C_ACK, 0, 5, data);
    // Switched on last, after the device and the stimulator have both been told to start.
    m_session->SetAduTimeout(true);
}

void TfmPort::SelectRecordingView()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    uint8_t view;
    // RecBoth is only partly a view code. 1, 3 and 4 pass straight through, 0 means choose by the
    // state of the run, and the rest, 2 included, show the biosignal alone.
    switch (step->RecBoth) {
    case 0: {
        TExtInifile *prog = GeneralData().ProgIni;
        // The program file can ask for both panels at once. Otherwise the live biosignal gets its
        // own panel and a recording gets the averages.
        if (prog && prog->ReadBool(QStringLiteral("Controls"), QStringLiteral("AllBio"), false))
            view = 1;
        else
            view = m_session->FBioMode ? 0 : 2;
        break;
    }
    case 1:
    case 3:
    case 4: view = uint8_t(step->RecBoth); break;
    default: view = 0; break;
    }
    ApplyRecordingView(view);
}
