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
constexpr float kLowTriggerRate = 0.999f; // Hz
constexpr float kBioLongSweep = 0.8f;     // s
constexpr float kBioRateShort = 1.0f;     // Hz
constexpr float kBioRateLong = 0.5f;      // Hz
constexpr int kG380BackgroundOnTime = 100;
constexpr int kTriggerOff = 0;
constexpr int kTriggerTimer = 1;
constexpr int kTriggerSBC = 2;

bool UsesMessages()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}
} // namespace

bool TfmPort::CommandInFlight() const
{
    return FSendingCmd || (m_syncLink && m_syncLink->Sending());
}

void TfmPort::btnStartClick(QObject *Sender)
{
    if (FBusy || CommandInFlight()) return;
    InitProgramAndStatus();
    FBusy = true;
    btnStart->setEnabled(false);
    StartBioClock->stop();
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Start/Stop\" clicked, Btn state=") + btnStart->text());
    SwitchOffGFIllumination();
    FStopRequested = false;
    FStopBreakSent = false;
    TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (Sender && m_record) {
        FAutoCycles = m_record->Cycles;
        FStepReps = step ? step->Reps : 0;
    }
    if (btnStart->text() != TranslateText(QStringLiteral("Start (F2)"))) {
        StopAcquisition();
        btnStart->setText(TranslateText(QStringLiteral("Start (F2)")));
        UpdateStepList();
        FBusy = false;
        btnStart->setEnabled(true);
        if ((step && step->NextStepOnStop) || (m_record && m_record->AutoRestart && !Sender)) btnNextClick(btnNext);
        return;
    }
    if (!DecideNewOrOverwrite()) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Exit start (checkrunnew)"));
    } else if (step) {
        if (TfrZQSLO *slo = SLOFrame())
            slo->ShowWarning(step->StimCode() == StepCode::FocalSpot && step->SpotEnum,
                             QStringLiteral("Warning: numbers/grid visible on stimulator!"));
        if (FRunState != rsIdle && FBioMode)
            StopAcquisition();
        else
            WriteDebugLine(kLogCDT,
                           QStringLiteral("Acq-Stop skipped, already stopped, biomode=%1").arg(FBioMode ? 1 : 0));
        btnStart->setText(TranslateText(QStringLiteral("Stop (F2)")));
        if (step->AvgMode == StepAvgMode::Repeat)
            step->ClearAverages(FCurSlot[0]);
        else if (step->AvgMode == StepAvgMode::Auto && step->ClearBeforeStart)
            step->ClearAverages(0);
        FBioMode = false;
        SelectRecordingView();
        SetStatusText(0, TranslateText(QStringLiteral("Press \"F4\" to pause data recording")));
        Acquire();
    }
    FBusy = false;
    btnStart->setEnabled(true);
}

bool TfmPort::DecideNewOrOverwrite()
{
    if (!m_record || !m_record->Stored || !FAskNewExam) return true;
    FAskNewExam = false;
    const QString line1 = QStringLiteral("You are about to change data of an already stored examination.");
    int answer;
    if (Clock().Now() - m_record->CreationDate < kOverwriteDays) {
        answer = DecideDialog(QStringLiteral("Warning"), line1,
                              QStringLiteral("Please decide to run new or overwrite current examination!"),
                              QStringLiteral("New Exam."), QStringLiteral("Overwrite"), QStringLiteral("Cancel"));
    } else {
        answer = DecideDialog(QStringLiteral("Warning"), line1,
                              QStringLiteral("Enter \"New Exam.\" to create new examination from current settings!"),
                              QStringLiteral("New Exam."), QString(), QStringLiteral("Cancel"));
    }
    if (answer == mrOk) {
        m_record->ClearExamData();
        return true;
    }
    return answer == mrRetry;
}

void TfmPort::Acquire()
{
    FTrackingArtifact = false;
    FStopBreakSent = false;
    if (FRunState == rsStopping) {
        WriteDebugLine(kLogCDT, QStringLiteral("aquire: stopping"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("\"Acquire\" called"));
    if (TfrZQSLO *slo = SLOFrame()) {
        slo->StartLive();
        slo->btnShotClick();
    }
    TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step || !m_devCtrl) return;
    TGeneralData &g = GeneralData();
    if (GTriggerSource() == kTriggerOff) GTriggerSource() = g.StimulatorPC ? kTriggerSBC : kTriggerTimer;
    SetAutoRangeChecked(!FBioMode && step->AutoRange);

    const bool g380Step = m_g380 && step->StimCode() == StepCode::G380;
    const bool flicker = g380Step && step->G380Mode == G380StepMode::Flicker;
    const bool fullColour = g380Step && step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2;
    uint8_t q = GTriggerSource();
    if (FBioMode && step->StimCode() == StepCode::ExternalOutput && GTriggerSource() != kTriggerSBC)
        q = kTriggerTimer;
    else if (FBioMode && flicker)
        q = kTriggerTimer;
    if (step->GetPreTrigger() > 0 && q != kTriggerSBC) {
        ShowTranslatedMessage(QStringLiteral("Pretrigger mode requires SBC stimulator, change parameter and retry!"));
        return;
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: starting"));
    SetRunState(rsAcquiring);
    UpdateRunButtons();
    FAcquiredRecord = m_record;
    FClearSamples = step->ClearTime() == 0 ? 0 : step->TimeToSample(step->ClearTime()) - 1;

    float rate;
    int period;
    if (FBioMode) {
        FBioRate = step->PlotTime() <= kBioLongSweep ? kBioRateShort : kBioRateLong;
        period = int(Trunc(1000.0 / FBioRate));
        FSkipCount = 0;
        rate = FBioRate;
    } else {
        period = int(Trunc(1000.0 / step->StimRate()));
        FSkipCount = step->BlindsBefore;
        rate = step->StimRate();
    }
    const auto routeTrigger = [&] {
        m_devCtrl->TrigIn = q;
        if (m_devCtrl->BioMode == FBioMode)
            m_devCtrl->ProgramTrigger();
        else
            m_devCtrl->SetBioMode(FBioMode);
    };
    if (UsesMessages()) routeTrigger();
    const TOpMode opMode = FBioMode ? omSoft : g.AduKind == TAduKind::PciBoard ? omExtern : omContExtern;
    (void)m_devCtrl->SetADParameters(step->GetChannelMask(), uint32_t(step->SampleCount()),
                                     1.0 / double(step->GetSampleRate()), 0, rate, opMode, 1, 1, 0);
    // Without the hardware the simulated eye answers the step's stimulus at its time offset.
    TSimSignals &sim = m_devCtrl->SimSignals();
    sim.Stimulus = SimStimulusOf(*step);
    const double interval = step->GetSampleInterval();
    const double stimulusAt = interval > 0 ? double(step->GetTimeOffset()) / interval : 0;
    sim.SetTiming(rate, stimulusAt > 0 && stimulusAt < step->SampleCount() ? uint32_t(Round(stimulusAt)) : 0);
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: activate events handlers"));
    m_devCtrl->SetOnDataAvail([this](QObject *) { DataAvailable(); });
    m_devCtrl->SetOnTaskDone([this](QObject *) { TaskDone(); });
    FLastAvgRedraw = Clock().NowMs();
    FLastSEPPoll = 0;
    const bool audio = step->AudioChan >= 1;
    m_devCtrl->SetAudioMonitor(audio, audio ? step->AudioChan : 0, 0);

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
            TZQStimSEP &sep =
                five ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
            five ? m_devCtrl->ProgramSEP5(&sep, false) : m_devCtrl->ProgramSEP100(&sep, false);
            FSEPNominal = sep.Current;
        }
        five ? m_devCtrl->StartSEP5() : m_devCtrl->StartSEP100();
    }
    if (cbDemoRecord->isChecked() && !FBioMode)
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
        if (q == kTriggerTimer && !low) (void)m_devCtrl->StartInternalTrigger(rate);
        routeTrigger();
        if (low) (void)m_devCtrl->StartInternalTrigger(rate);
    }
    WriteDebugLine(kLogCDT, QStringLiteral("aquire: start SBC if available"));
    const uint8_t data[5] = {uint8_t(period), uint8_t(period >> 8), uint8_t(period >> 16), uint8_t(period >> 24),
                             uint8_t(FBioMode ? 1 : 0)};
    (void)SendStimCommand(C_START, C_ACK, 0, 5, data);
    SetAduTimeout(true);
}

void TfmPort::StopAcquisition()
{
    const uint8_t before = FRunState;
    SetRunState(rsStopping);
    SetAduTimeout(false);
    if (m_devCtrl) {
        m_devCtrl->SetOnTaskDone(nullptr);
        m_devCtrl->StopADU();
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: disable ad trg & CTC"));
        m_devCtrl->TrigIn = kTriggerOff;
        m_devCtrl->ProgramTrigger();
        (void)m_devCtrl->StopInternalTrigger();
    }
    if (GeneralData().StimulatorPC) {
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: send break to sbc"));
        SendBreak();
    }
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (step && m_g380 && step->StimCode() == StepCode::G380) {
        if (step->G380Mode == G380StepMode::Flicker && step->FlickerFreq > 0) (void)m_g380->SetFlickerRun(1);
        if (step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2) (void)m_g380->SetFullColourRun(0);
    }
    if (step && m_devCtrl) {
        if (step->StimCode() == StepCode::SEP5) m_devCtrl->StopSEP5();
        if (step->StimCode() == StepCode::SEP100) m_devCtrl->StopSEP100();
    }
    SetBioWanted(false);
    if (before == rsIdle) {
        SetRunState(rsIdle);
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: alrdy stopped, exit"));
        return;
    }
    SetStatusText(2, TranslateText(QStringLiteral("Idle")));
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: stopped, now prog ampl"));
    ProgramAmplifier();
    if (!IsStimOffline()) SetStatusText(3, QString());
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: status=idle"));
    SetRunState(rsIdle);
    UpdateRunButtons();
}

void TfmPort::SelectRecordingView()
{
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step) return;
    uint8_t view;
    switch (step->RecBoth) {
    case 0: {
        TExtInifile *prog = GeneralData().ProgIni;
        if (prog && prog->ReadBool(QStringLiteral("Controls"), QStringLiteral("AllBio"), false))
            view = 1;
        else
            view = FBioMode ? 0 : 2;
        break;
    }
    case 1:
    case 3:
    case 4: view = uint8_t(step->RecBoth); break;
    default: view = 0; break;
    }
    ApplyRecordingView(view);
}
