// The acquisition run: start, the poll of the A/D board, artifact rewind, completion, stop.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/help/context_help.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "imaging/slo/zqslo_form.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/modes/take_extraction.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mfwindows {

namespace {
// One bit per channel, with channel c at bit c - 1.
constexpr uint32_t kAllChannels = (1u << TAcqSession::kChannels) - 1;
// Scales both the samples per poll and the scope divisor in the accelerated demo, so the two stay
// in step.
constexpr int kAccDemoFactor = 5;
// The mode code whose recording runs in two halves, tracked by FHalfState.
constexpr int kLoHalfMode = 0x4811;
constexpr int kMaxDrainPasses = 100;
constexpr int kImpedanceClockMs = 500;

// The form's key preview during a recording: the keys reach FormKeyDown first.
class TKeyPreview : public QObject
{
public:
    // Owned by the form through the Qt parent.
    explicit TKeyPreview(TfmMeasure *Form) : QObject(Form), m_form(Form) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // FormKeyDown may send key events of its own, and these pass through this application-wide
        // filter too. m_inside lets them through instead of handling them again.
        if (Event->type() != QEvent::KeyPress || m_inside) return QObject::eventFilter(Watched, Event);
        auto *key = static_cast<QKeyEvent *>(Event);
        // Other keys go on to the focused control. Pause and F1 are consumed below, so that
        // control never sees them.
        if (key->key() != Qt::Key_Pause && key->key() != Qt::Key_F1) return false;
        m_inside = true;
        m_form->FormKeyDown(key);
        m_inside = false;
        return true;
    }

private:
    TfmMeasure *m_form;
    bool m_inside = false;
};
} // namespace

void TfmMeasure::CreateRunControls()
{
    connect(AdcClock, &QTimer::timeout, this, [this] { AdcClockTimer(); });
    connect(SampleTOUT, &QTimer::timeout, this, [this] { SampleTOUTTimer(); });
    connect(btnStartTest, &QPushButton::clicked, this, [this] { btnStartTestClick(btnStartTest); });
    connect(btnStartNext, &QPushButton::clicked, this, [this] { btnStartNextClick(btnStartNext); });
    connect(btnBioSignal, &QPushButton::clicked, this, [this] { btnBioSignalClick(btnBioSignal); });
    connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(btnPause); });
    // Created once but not yet active: Acquire and AcquireFromStep install it for a recording, and
    // a finished stop removes it.
    FKeyPreview = new TKeyPreview(this);
    connect(FSession.get(), &TAcqSession::RowsReady, this, &TfmMeasure::ShowBlockRows);
    connect(FSession.get(), &TAcqSession::TimingArtifact, this, [this](int Count) {
        SetStatusText(2, TranslateFormat(QStringLiteral("Tm-Artifact %d: oversampled"), {Count}));
    });
}

void TfmMeasure::Beep()
{
    ++FBeeps;
    QApplication::beep();
}

// Step is 0 for a new run, or the step found by the rewind when a recording resumes. Flags carry
// the biosignal and dark bits.
bool TfmMeasure::SendStart(int Step, uint8_t Flags)
{
    const QByteArray data = StartData(Step, Flags);
    return SendStimCommand(StimProg::Start, StimCmd::Ack, reinterpret_cast<const uint8_t *>(data.constData()),
                           int(data.size()), 0);
}

int TfmMeasure::ReadRunSamples(int Channel, uint16_t *Dest, int Count)
{
    return FSession->ReadSamples(Channel, Dest, Count);
}

// Starting and stopping.

void TfmMeasure::btnStartTestClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // A start inside the programming's waits would run half programmed.
    if (FBusy) return;
    // A second press during a recording is ignored; any other running activity goes through the
    // question in ConfirmStop.
    if (FOpKind == TOpKind::okRecord && FSession->State() == TAcqState::asRunning) return;
    if (GeneralData().SLOEnabled && FRawData->GetChannelCount() > 1) {
        ShowTranslatedMessage(QStringLiteral(
            "SLO Mode: unable to record multiple channels in one step, select single channel only and retry"));
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("START CMD"));
    if (!ConfirmStop(TranslateText(QStringLiteral("Clear Data && Start Scan")))) return;
    // Asked after the running activity has stopped, so declining here leaves that activity stopped
    // and the takes untouched.
    if (!ClearTakes(false)) return;
    // The number of takes for the automatic sequence. Text that is no number gives 0, and then a
    // single take is recorded.
    FCycleCountdown = edCycleCnt->text().toInt();
    if (TfrZQSLO *slo = SLOFrame()) {
        slo->StartLive();
        slo->btnShotClick();
    }
    Acquire(TOpKind::okRecord, TranslateText(QStringLiteral("Scan")) + QLatin1Char(' ') +
                                   QString::number(FRawData->CountValidTakes() + 1));
}

void TfmMeasure::btnStartNextClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FBusy) return;
    if (!ConfirmStop(TranslateText(QStringLiteral("Start Next Take")))) return;
    // Starts the countdown afresh but keeps the takes, so the new take continues their numbering.
    FCycleCountdown = edCycleCnt->text().toInt();
    Acquire(TOpKind::okRecord, TranslateText(QStringLiteral("Scan")) + QLatin1Char(' ') +
                                   QString::number(FRawData->CountValidTakes() + 1));
}

void TfmMeasure::btnBioSignalClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FBusy) return;
    WriteDebugLine(kLogADU, QStringLiteral("START CMD (BIO)"));
    if (ConfirmStop(TranslateText(QStringLiteral("Biosignal"))))
        Acquire(TOpKind::okBiosignal, TranslateText(QStringLiteral("Biosignal")));
}

void TfmMeasure::btnStopClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteDebugLine(kLogADU, QStringLiteral("STOP CMD"));
    btnImpRun->setEnabled(true);
    btnImpStop->setEnabled(false);
    // An empty text stops without a question.
    ConfirmStop(QString());
}

void TfmMeasure::btnPauseClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Sets a flag only. The next poll that gets a block sees it and rewinds to the start of that
    // block.
    if (FOpKind == TOpKind::okRecord) FPauseRequest = true;
}

void TfmMeasure::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    if (Event->key() != Qt::Key_Pause) return;
    // FOpKind keeps its value after a run ends, so the session state has to be tested as well.
    if (FOpKind != TOpKind::okRecord || FSession->State() != TAcqState::asRunning) return;
    if (!FPauseRequest) {
        FPauseRequest = true;
        return;
    }
    // A further Pause while the first request is still pending acts as Return on the focused
    // control, with press and release as a real key would send them.
    if (QWidget *focus = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QApplication::sendEvent(focus, &release);
    }
}

// Returns whether the caller may go on. Text names the activity that wants to start; an empty text
// stops at once.
bool TfmMeasure::ConfirmStop(const QString &Text)
{
    if (FSession->State() != TAcqState::asRunning) {
        // Nothing is running, but a rewind may be waiting in its pause box; this flag makes it end
        // the run instead of resuming.
        FStopRequest = true;
        return true;
    }
    bool stop = true;
    if (Text.isEmpty())
        stop = true;
    else if (Text == FActivityText)
        stop = false;
    else
        stop = MessageDlg(TranslateFormat(QStringLiteral("%s will cause to stop %s - Continue ?"),
                                          {StopReasonText(Text), FActivityText}),
                          TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
    if (stop) StopAcquisition(true);
    return stop;
}

// Returns false, with nothing changed, when the operator wants to keep the valid takes.
bool TfmMeasure::ClearTakes(bool WithoutQuestion)
{
    if (FRawData->CountValidTakes() > 0 && !WithoutQuestion &&
        ConfirmYesNo(QStringLiteral("Already collected cycles will be lost - Continue?")) != mrYes)
        return false;
    FRawData->InvalidateTakes();
    // What is recorded from now on is recorded now.
    FRawData->RecordedAt = 0;
    UpdateSloResults();
    return true;
}

void TfmMeasure::EnableRunControls(bool Idle)
{
    const bool locked = MfSwitches().IsStudyMode() && MfSwitches().LockedMode;
    rgModeSel->setEnabled(Idle && !locked);
    cbOpType->setEnabled(Idle && !locked && cbOpType->count() > 1);
    btnOpMode->setEnabled(Idle);
    btnDefault->setEnabled(Idle);
    cbEye->setEnabled(Idle);
}

// Starts a run of any kind and returns once it is under way; from then on the timers drive it.
// Board and stimulator are set up first, then the state goes to running, and the poll clock starts
// last.
void TfmMeasure::Acquire(TOpKind Kind, const QString &Activity)
{
    if (MScope->SampleCount() > 0) MScope->ClearAll();
    // Has to come before FHalfState is cleared: a value left from a two-half recording means the
    // stimulus is programmed again, and ProgramStimulus can still see which half is due.
    if (!TestInit() && FHalfState != 0) ProgramStimulus();
    FHalfState = 0;
    AdcClock->stop();
    for (std::vector<float> &average : FAverageBuffers)
        std::fill(average.begin(), average.end(), 0.0f);

    QString activity = Activity;
    const TMfMode &mode = FRawData->GetModeRecord();
    // At least 1, because the value is used in the sweep and poll calculations.
    const int spf = std::max(mode.SamplesPerFrame, 1);
    const double frameHz = FRawData->GetSyncFreq();
    const int bio = FRawData->GetBioLength();
    // An impedance test leaves the artifact counters, positions and current take as they are.
    if (Kind != TOpKind::okImpedance) {
        FSession->SetTimingArtifacts(0);
        FSession->SetArtifactCount(0);
        FSession->SetRecordedSamples(0);
        lbACnt->setText(Format(QStringLiteral("%d of %d"), {0, MaxArtifacts()}));
        lbACnt->setStyleSheet(QString());
        if (Kind == TOpKind::okRecord) {
            // Recording goes into a new take that becomes valid only in CompleteTake, so an
            // aborted run is not counted.
            FRawData->SetCurrentTake(FRawData->AddTake());
            FSession->SetLeadIn(LeadInStepCount(mode.StepDuration));
            // When the sequence changes with the take, the mode record, the artificial eye and the
            // stimulator must all receive the new one; otherwise the responses would be computed
            // against a sequence that was not shown. With two valid takes the activity text gains
            // " SQ3".
            if (ModeGen().ReseedSequence(FRawData->CountValidTakes())) {
                activity += QStringLiteral(" SQ") + QString::number(FRawData->CountValidTakes() + 1);
                TMfMode reseeded;
                ModeGen().GetCurrentMode(reseeded);
                FRawData->SetModeRecord(reseeded);
                for (int k = 0; k < reseeded.SeqLen; ++k)
                    FSession->ArtEye()->SetStimState(k, reseeded.SeqBit(k));
                SendSequenceBytes();
            }
            InitProgress(bio, activity);
        } else if (Kind == TOpKind::okTestErg) {
            // The sweeps go into a take that is not valid, never over a recorded one.
            FRawData->SetCurrentTake(FRawData->AddTake());
            FErgDone = 0;
            bool number = false;
            int wanted = edERGcnt->text().toInt(&number);
            // Text that is no number means 10 sweeps, while zero or a negative number becomes 1.
            if (!number) wanted = 10;
            wanted = std::max(wanted, 1);
            FErgFramesPerSweep = TestErgFramesPerSweep(FRawData->GetCTime(), mode.FramePeriod, mode.IsCycleCoded());
            // The sweeps have to fit the bio length. If the count had to change, the field is
            // corrected so that it shows what is run.
            const int fitted = TestErgSweepCount(wanted, FErgFramesPerSweep, spf, bio);
            if (fitted != wanted) {
                wanted = fitted;
                edERGcnt->setText(QString::number(wanted));
            }
            FErgWanted = wanted;
            // The gauge counts sweeps here, but samples in a recording.
            InitProgress(wanted, activity);
        }
        FSession->ResetPositions();
        FOnlineCount = 0;
        FLastAveragedStep = 0;
        AdcClock->setInterval(kAdcClockMs);
        // The sample period goes over in whole microseconds, cut off: 1/1200 s becomes 833.
        FSession->Adc()->StartSampling(ChannelMask(), true, 0, int(double(FRawData->GetSamplePeriod()) * 1000000.0),
                                       spf);
        // The board's field has 16 bits, hence the clamp.
        FSession->Adc()->SamplesPerPoll = uint16_t(std::clamp(SamplesPerPoll(spf, frameHz, kAdcClockMs), 0, 65535));
        Beep();
    } else {
        AdcClock->setInterval(kImpedanceClockMs);
        ProgramImpedanceChannel();
        StartImpedanceSampling();
    }

    FOpKind = Kind;
    WriteDebugLine(kLogADU, QStringLiteral("Acquire (start)"));
    // Must precede the timer starts, since both timer handlers stop their timer when the state is
    // not running.
    FSession->SetState(TAcqState::asRunning);
    FStopRequest = false;
    EnableRunControls(false);
    // ConfirmStop compares a new request with this text and names it in its question.
    FActivityText = activity;
    SetStatusText(1, TranslateText(QStringLiteral("Busy")));
    FSession->ArtEye()->Restart(0);

    if (Kind != TOpKind::okImpedance) {
        (void)FSession->Drain(kAllChannels);
        // Set after the drain, so that samples left in the board from before are not taken as part
        // of this run.
        FSession->Adc()->SetRunning(true);
        if (Kind == TOpKind::okRecord) {
            // Drops a request left over from before, which would rewind the first block.
            FPauseRequest = false;
            btnPause->setEnabled(true);
            qApp->installEventFilter(FKeyPreview);
            // Larger polls make the demo run faster: 100 samples per poll become 500, with 65535
            // as the ceiling.
            if (cbAccDemo->isChecked())
                FSession->Adc()->SamplesPerPoll =
                    uint16_t(std::min(int(FSession->Adc()->SamplesPerPoll) * kAccDemoFactor, 65535));
            SendStart(0, 0);
        } else if (Kind == TOpKind::okBiosignal) {
            SendStart(0, RunDarkBiosignal() ? StimProg::StartBio | StimProg::StartDark : StimProg::StartBio);
        } else if (Kind == TOpKind::okTestErg) {
            const bool full = StimDensityButtons && StimDensityButtons->checkedId() == 1;
            const QByteArray data = TestErgData(SelectedStimDevice(), frameHz, FErgFramesPerSweep, FErgWanted, full);
            SendStimCommand(StimProg::TestErg, StimCmd::Ack, reinterpret_cast<const uint8_t *>(data.constData()),
                            int(data.size()), 0);
        }
        SelectPage(0, nullptr);
        // Counts as a first block, so the watchdog's first tick passes and the board has until the
        // second tick to deliver.
        FBlockArrived = true;
        SampleTOUT->start();
    } else {
        // An impedance test sends no start to the stimulator from here and does not start the
        // watchdog.
        FSession->Adc()->Restart();
    }
    AdcClock->start();
}

// Resumes a recording after a rewind. Unlike Acquire it keeps the take, the position and the
// artifact count, and does not program the stimulus.
void TfmMeasure::AcquireFromStep(int Step)
{
    WriteDebugLine(kLogADU, QStringLiteral("Acquire"));
    if (FOpKind == TOpKind::okRecord) {
        qApp->installEventFilter(FKeyPreview);
        FPauseRequest = false;
        btnPause->setEnabled(true);
    }
    FSession->SetState(TAcqState::asRunning);
    // RewindRecording has already looked at this flag, and the resumed run needs it clear.
    FStopRequest = false;
    FSession->Adc()->SetRunning(true);
    SendStart(Step, 0);
    // The artificial eye has to start at the same step as the stimulator, or its signal would not
    // match the stimulus.
    FSession->ArtEye()->Restart(Step);
    AdcClock->start();
    cbEye->setEnabled(false);
}

// With Finish false this only halts stimulator and board, for a rewind. With Finish true it also
// returns the window to idle.
void TfmMeasure::StopAcquisition(bool Finish)
{
    WriteDebugLine(kLogADU, QStringLiteral("Stopping"));
    // Set first, so that a poll arriving during the waits below finds the run no longer running
    // and reads nothing.
    FSession->SetState(TAcqState::asStopping);
    if (Finish) FStopRequest = true;
    SendStimCommand(StimProg::Stop, StimCmd::Ack, nullptr, 0, 0);
    if (!FSession->Simulated() && !FSession->HasSampleSource()) {
        const double hz = FRawData->GetSyncFreq();
        // One frame plus 5 ms, so that the board can deliver what is still on its way: 60 Hz gives
        // 17 + 5 = 22 ms. Without a known rate, 60 Hz is assumed.
        const int waitMs = int(Round(1000.0 / (hz > 0 ? hz : 60.0))) + 5;
        const uint32_t mask = FOpKind == TOpKind::okImpedance ? ImpedanceMask() : ChannelMask();
        // A board that never runs dry must not hang the window.
        for (int pass = 0; pass < kMaxDrainPasses; ++pass) {
            BusyWaitMs(waitMs);
            const int drained = FSession->Drain(mask);
            // The first pass never ends the loop, so an empty first read is checked once more.
            // While samples keep coming, the stop command is repeated.
            if (pass > 0 && drained == 0) break;
            if (pass > 0) SendStimCommand(StimProg::Stop, StimCmd::Ack, nullptr, 0, 0);
        }
    }
    FSession->Adc()->SetRunning(false);
    // Lets waiting events run; one of them may set FStopRequest, and then even a halt for a rewind
    // ends the run below.
    QApplication::processEvents();
    if (!FStopRequest) return;
    qApp->removeEventFilter(FKeyPreview);
    SetStatusText(1, TranslateText(QStringLiteral("Idle")));
    SetProgress(0);
    FActivityText.clear();
    WriteDebugLine(kLogADU, QStringLiteral("Stopped (idle)"));
    FSession->SetState(TAcqState::asReady);
    EnableRunControls(true);
    ShowRestTime(-1);
    btnPause->setEnabled(false);
    const bool locked = MfSwitches().LockedMode;
    for (int page : {1, 2, 3, 4, 5}) {
        // A locked mode keeps pages 1 and 2 disabled; pages 3 to 5 are always enabled again.
        const bool enable = page > 2 || !locked;
        Page(page)->setEnabled(enable);
        PageButton(page)->setEnabled(enable);
    }
    if (!IsStimOffline()) SetStatusText(2, QString());
    // Comes last, when the state is ready and the controls are enabled again.
    if (FOpKind == TOpKind::okImpedance) EndImpedanceTest();
}

// The poll.

void TfmMeasure::AdcClockTimer()
{
    // One poll: read a block, let the session process it, then handle a pause, an artifact or the
    // progress, in that order. Outside a run the clock turns itself off here.
    if (FSession->State() != TAcqState::asRunning) {
        WriteDebugLine(kLogADU, QStringLiteral("Disable ADC clock"));
        AdcClock->stop();
        return;
    }
    const uint32_t mask = FOpKind == TOpKind::okImpedance ? ImpedanceMask() : ChannelMask();
    const int n = FSession->ReadBlock(mask);
    // Without new samples FBlockArrived stays as it is, which is how the watchdog notices a silent
    // board.
    if (n < 1) return;
    FBlockArrived = true;
    WriteDebugLine(kLogADU, QStringLiteral("CLOCK: got block"));
    if (FOpKind == TOpKind::okImpedance) {
        ImpedancePoll();
        return;
    }

    const TMfMode &mode = FRawData->GetModeRecord();
    const int bio = std::max(FRawData->GetBioLength(), 1);
    const int current = FRawData->GetCurrentTake();
    // Samples are stored only into an existing take that is not yet valid, so a completed take is
    // never overwritten.
    const bool storing = (FOpKind == TOpKind::okRecord || FOpKind == TOpKind::okTestErg) && current >= 0 &&
                         current < FRawData->GetTakeCount() && !FRawData->GetTake(current).Valid;
    TAcqBlockSettings settings;
    settings.ReadMask = mask;
    // The artifact test looks either at channel 1 alone or at every channel that is read.
    settings.ArtifactMask = Artifact1Ch() ? 1u : mask;
    for (int c = 1; c <= FSession->ChannelCount(); ++c)
        settings.Gains[size_t(c - 1)] = ChannelGain(c);
    settings.Artificial = cbForceArtBio->isChecked();
    settings.CycleCoded = mode.IsCycleCoded();
    settings.UpperLimit = ArtifactLimitUpper();
    settings.LowerLimit = ArtifactLimitLower();
    // A test ERG is never rewound, so its blocks are not rejected.
    settings.RejectArtifacts = FOpKind != TOpKind::okTestErg;
    settings.BioLength = bio;
    settings.ScopeQuarter = std::max(MScope->SampleCount() / 4, 1);
    settings.ScopeDivisor = cbAccDemo->isChecked() ? kAccDemoFactor : 1;
    settings.Storing = storing;
    TAcqBlockStores stores{};
    if (storing) {
        TScanTake &take = FRawData->GetTake(current);
        // Unselected channels keep an empty store.
        for (int c = 1; c <= FSession->ChannelCount(); ++c)
            if (FRawData->IsChannelSelected(c)) stores[size_t(c - 1)] = take.RawBio[size_t(c - 1)];
    }
    const TAcqBlockOutcome block = FSession->ProcessBlock(settings, stores, n);

    // Tested before the artifact: the block is recorded again after the pause anyway, so an
    // artifact in it does not count against the limit.
    if (FPauseRequest) {
        FPauseRequest = false;
        RewindRecording(block.StartPosition, true);
        return;
    }
    if (block.Artifact) {
        // Outside a recording there is nothing to rewind, so an artifact is only signalled.
        if (FOpKind != TOpKind::okRecord) {
            Beep();
            return;
        }
        FSession->SetArtifactCount(FSession->ArtifactCount() + 1);
        lbACnt->setText(Format(QStringLiteral("%d of %d"), {FSession->ArtifactCount(), MaxArtifacts()}));
        lbACnt->setStyleSheet(QStringLiteral("color: red"));
        // With a limit of 10, the first nine artifacts rewind and the tenth cancels the run.
        if (FSession->ArtifactCount() < MaxArtifacts()) {
            RewindRecording(block.StartPosition, false);
        } else {
            StopAcquisition(true);
            ShowTranslatedMessage(QStringLiteral("Acquisition cancelled: too many artifacts"));
        }
        return;
    }

    const int p = FSession->Position();
    switch (FOpKind) {
    case TOpKind::okRecord: {
        SetProgress(p);
        ShowRestTime(bio - p);
        // True once the steps of the run are complete.
        const bool complete = FSession->AdvanceSteps(mode.SamplesPerStep, mode.RunSteps);
        // Must come before CompleteTake, which may start the next take and so change the position
        // and current take this update reads.
        if (OnlineAnalysis()) UpdateOnlineAverage();
        if (complete) CompleteTake();
        break;
    }
    case TOpKind::okTestErg:
        FErgDone = mfwindows::TestErgSweepsDone(FErgDone, p, std::max(mode.SamplesPerFrame, 1), FErgFramesPerSweep);
        if (FErgDone >= FErgWanted) {
            // The run is stopped before its result is computed and shown.
            ConfirmStop(QString());
            InitProgress(100, TranslateText(QStringLiteral("o.k.")));
            SetTestErgFramesPerSweep(FErgFramesPerSweep);
            ShowTestErgResult();
            SelectPage(4, nullptr);
        } else {
            SetProgress(FErgDone);
        }
        break;
    default: break;
    }
}

// The rows of the last block on the live scope.
void TfmMeasure::ShowBlockRows(int Count, uint32_t Mask)
{
    if (MScope->SampleCount() <= 0 || Count <= 0) return;
    std::array<const float *, kChannelBuffers> rows{};
    const int channels = FSession->ChannelCount();
    // A channel outside the mask gets a null row, so the others keep their place on the scope.
    for (int c = 1; c <= channels; ++c)
        rows[size_t(c - 1)] = (Mask & (1u << (c - 1))) ? FSession->DisplayBuffer(c).data() : nullptr;
    MScope->AppendAllChanValues(Count, std::span<const float *const>(rows.data(), size_t(channels)));
}

// After an artifact or a pause the stimulator goes back to the last clean step.
void TfmMeasure::RewindRecording(int P0, bool Pause)
{
    // The step to resume from is worked out by Rewind from this position, so it has to be set
    // first. P0 is the start of the block that is given up.
    FSession->SetPosition(P0);
    StopAcquisition(false);
    const int startStep = FSession->Rewind(FRawData->GetModeRecord().SamplesPerStep);
    if (Pause) ShowMessageText(TranslateText(QStringLiteral("Hit \"ok\" to finish pause!")));
    // A stop meanwhile (in the box or while the board drained) ends the run.
    if (FStopRequest) {
        // The run was only halted above, and ConfirmStop merely sets the flag while the state is
        // not running, so the change to idle is made here.
        StopAcquisition(true);
        return;
    }
    AcquireFromStep(startStep);
}

// Closes a finished take: stop, mark valid, filter and extract, then go on with the second half,
// the preview or the next automatic take.
void TfmMeasure::CompleteTake()
{
    Progress->setText(QStringLiteral("[%]"));
    ShowRestTime(-1);
    StopAcquisition(true);
    // Read before FHalfState changes below. A first half ends without a beep, as the recording
    // goes on at once.
    const bool firstHalf = FRawData->GetModeCode() == kLoHalfMode && FHalfState == 0;
    if (!firstHalf) Beep();
    // Has to come before the extraction, because extracting with -1 takes valid takes only.
    FRawData->MarkCurrentTakeValid();
    ApplyAutoPreFilter();
    UpdateSloResults();
    // The extraction used the gauge for its own progress, so it is set up again here.
    InitProgress(100, TranslateText(QStringLiteral("o.k.")));
    ConfirmStop(QString());
    if (firstHalf) {
        // Acquire needs a value other than 0 to program the second half and then clears it. The 2
        // is set after it returns, before the poll clock can fire, and marks the second half while
        // it is recorded and extracted.
        FHalfState = 1;
        Acquire(TOpKind::okRecord, TranslateText(QStringLiteral("Scan")) + QLatin1Char(' ') +
                                       QString::number(FRawData->CountValidTakes() + 1) + QStringLiteral(" / 1:2"));
        FHalfState = 2;
        return;
    }
    if (!cbAuto->isChecked()) {
        ShowPreview = true;
        // Queued, so the preview opens after this method and the poll that called it have
        // returned.
        QMetaObject::invokeMethod(
            this, [this] { FormActivate(); }, Qt::QueuedConnection);
    }
    // A count of 3 gives three takes: 2 and 1 are left after the first two, which start another,
    // and 0 after the third.
    --FCycleCountdown;
    btnStartNext->setEnabled(true);
    if (FCycleCountdown > 0 && cbAuto->isChecked()) {
        if (TfrZQSLO *slo = SLOFrame()) slo->btnShotClick();
        Acquire(TOpKind::okRecord, TranslateText(QStringLiteral("Scan")) + QLatin1Char(' ') +
                                       QString::number(FRawData->CountValidTakes() + 1));
    }
}

void TfmMeasure::SampleTOUTTimer()
{
    // The watchdog ends itself at its first tick after a run.
    if (FSession->State() != TAcqState::asRunning) {
        SampleTOUT->stop();
        return;
    }
    if (!FBlockArrived) {
        // Stops the run before the message is shown, so the board is not polled while the box is
        // open.
        ConfirmStop(QString());
        ShowErrorMessage(QStringLiteral("Runtime Error occured!"),
                         TranslateText(QStringLiteral("Measurement Hardware does not respond - check all cables!")));
        return;
    }
    // Cleared at each tick and set by the poll, so at least one block has to arrive between two
    // ticks.
    FBlockArrived = false;
}

// Progress.

void TfmMeasure::InitProgress(int Max, const QString &Text)
{
    // At least 1, so that a percentage can be formed.
    FProgressMax = std::max(Max, 1);
    ggProgress->setMaximum(FProgressMax);
    ggProgress->setValue(0);
    FProgressPercent = 0;
    Progress->setText(QStringLiteral("[0%]"));
    SetStatusText(0, Text);
}

void TfmMeasure::SetProgress(int Value)
{
    // In a two-half recording the gauge value also depends on which half is running.
    const int value = ProgressGaugeValue(Value, FProgressMax, FRawData->GetModeCode() == kLoHalfMode, FHalfState);
    ggProgress->setValue(value);
    const int percent = ProgressPercent(value, FProgressMax);
    // Called at every poll, so the text is rewritten only when the whole percentage changes.
    if (percent != FProgressPercent) {
        FProgressPercent = percent;
        Progress->setText(QLatin1Char('[') + QString::number(percent) + QStringLiteral("%]"));
    }
}

// Responses after a take.

void TfmMeasure::ApplyAutoPreFilter()
{
    QString batch;
    if (TExtInifile *ini = &SettingsSource(); ini && !FModeSection.isEmpty())
        batch = ini->ReadOrAddString(FModeSection, QStringLiteral("AutoPreFilter"), QString());
    // With a batch the filtered signals are generated anew and every valid take is extracted
    // again. Without one the raw signals are restored and only the current take needs extracting.
    if (!batch.isEmpty()) {
        FRawData->GenerateFilteredBio(batch);
        ExtractTakeResponses(-1);
    } else {
        FRawData->RestoreRawBio();
        ExtractTakeResponses(FRawData->GetCurrentTake());
    }
}

// Computes the segment curves from the working signals. Take selects one take, valid or not; -1
// means every valid take.
void TfmMeasure::ExtractTakeResponses(int Take)
{
    // The stimulator's time-shift answer to the last programming may still wait in the queue:
    // the shifts are read once, after what has arrived, so every take of one run is extracted
    // with the same shifts.
    QApplication::processEvents();
    const TMfMode &mode = FRawData->GetModeRecord();
    const int segments = FRawData->GetSegmentCount();
    const int respLen = FRawData->GetPlotLen();
    const int curveLen = FRawData->GetRawLength();
    const double period = FRawData->GetSamplePeriod();
    const int shiftMode = RunTimeShiftMode();
    // Converts the fixed shift from milliseconds to samples: 10 ms at 1200 Hz gives 12. Without a
    // sample period the shift is 0.
    const int fixed = period > 0 ? int(Round(RunFixedTimeShiftMs() * 0.001 / period)) : 0;
    const std::vector<int> offsets =
        SegmentOffsets(FRawData->TimeShifts, segments, mode.SamplesPerFrame, shiftMode, fixed);
    for (int t = 0; t < FRawData->GetTakeCount(); ++t) {
        if (Take >= 0 ? t != Take : !FRawData->GetTake(t).Valid) continue;
        TScanTake &take = FRawData->GetTake(t);
        // Folded cycles keep their level.
        TTakeExtraction extraction{.RespLen = respLen,
                                   .CurveLen = curveLen,
                                   .Offsets = offsets,
                                   .HalfFlags = FHalfState,
                                   .CentreFolded = false,
                                   .Channels = {},
                                   .Progress = nullptr};
        QStringList names;
        for (const TScanChannelEntry &entry : FRawData->GetChannelList()) {
            const int c = entry.Channel;
            const std::vector<float> &work = take.WorkBio[size_t(c - 1)];
            // A channel without a working signal is left out, and its name is left out of the
            // progress text too.
            if (work.empty()) continue;
            TTakeChannel channel;
            channel.Data = work;
            // Segments count from 1, and their buffers are added in that order to match the
            // offsets.
            for (int s = 1; s <= segments; ++s)
                channel.Curves.push_back(SegmentBuffer(take.Segments, c, s));
            extraction.Channels.push_back(std::move(channel));
            names << entry.Name;
        }
        if (extraction.Channels.empty()) continue;
        // The channels run side by side: the progress moves per channel.
        InitProgress(int(extraction.Channels.size()),
                     TranslateText(QStringLiteral("Processing")) + QLatin1Char(' ') + names.join(QStringLiteral(", ")));
        extraction.Progress = [this](int Done) { SetProgress(Done); };
        ExtractTakeChannels(mode, extraction);
    }
}

// Averages successive windows of the running take for the online display. A window is added once w
// further steps are complete.
void TfmMeasure::UpdateOnlineAverage()
{
    const TMfMode &mode = FRawData->GetModeRecord();
    const int sps = mode.SamplesPerStep;
    const int w = OnlineWindowSteps(FRawData->GetSamplePeriod(), sps);
    const int step = FSession->CurrentStep();
    // With w = 4, the window is due at step 5 and covers steps 1 to 4; FLastAveragedStep becomes
    // 4, so the next is due at step 9. After a rewind the step is lower, and nothing is added
    // until it has caught up.
    if (w <= 0 || step - w <= FLastAveragedStep) return;
    const int length = w * sps;
    // Steps count from 1 and the current one is not finished, so the window ends just before it.
    // With w = 4, 16 samples per step and step 9, it covers samples 64 to 127.
    const int start = (step - w - 1) * sps;
    const int current = FRawData->GetCurrentTake();
    if (current < 0 || current >= FRawData->GetTakeCount()) return;
    TScanTake &take = FRawData->GetTake(current);
    std::array<const float *, kChannelBuffers> rows{};
    for (int c = 1; c <= FSession->ChannelCount(); ++c) {
        if (!FRawData->IsChannelSelected(c)) continue;
        const std::vector<float> &raw = take.RawBio[size_t(c - 1)];
        // A window that does not lie wholly inside the stored signal is skipped, and the channel's
        // row stays null.
        if (start < 0 || size_t(start + length) > raw.size()) continue;
        std::vector<float> &average = FAverageBuffers[size_t(c - 1)];
        // A changed window length starts the average again from zeros.
        if (int(average.size()) != length) average.assign(size_t(length), 0.0f);
        UpdateOnlineAverageRows(average, std::span<const float>(raw.data() + start, size_t(length)), ChannelGain(c),
                                FOnlineCount);
        rows[size_t(c - 1)] = average.data();
    }
    if (AvgScope->SampleCount() > 0)
        AvgScope->SetAllChanValues(1, std::min(length, AvgScope->SampleCount()),
                                   std::span<const float *const>(rows.data(), size_t(FSession->ChannelCount())));
    // Raised after the channel loop, so every channel is averaged with the same count.
    ++FOnlineCount;
    FLastAveragedStep = step - 1;
}

// Values other pages keep.

bool TfmMeasure::RunDarkBiosignal() const
{
    return cbStillBio->isChecked();
}

int TfmMeasure::RunTimeShiftMode() const
{
    // No selection gives -1, which counts as mode 0.
    return std::max(cbTimeShift->currentIndex(), 0);
}

double TfmMeasure::RunFixedTimeShiftMs() const
{
    // Expects a decimal point; text that is no number gives 0 ms.
    return edTimeShift->text().toDouble();
}

} // namespace mfwindows
