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
constexpr double kRowMarker = 9.999e13;
constexpr double kRowMarkerLimit = 9.999e12;
constexpr double kArtChannelFactor = 0.9;
constexpr int kDrainSamples = 32767;
constexpr int kMaxBlock = TfmMeasure::kDisplayBufferFloats;
constexpr int kAccDemoFactor = 5;
constexpr int kLoHalfMode = 0x4811;
constexpr int kMaxDrainPasses = 100;
constexpr int kImpedanceClockMs = 500;

// The form's key preview during a recording: the keys reach FormKeyDown first.
class TKeyPreview : public QObject
{
public:
    explicit TKeyPreview(TfmMeasure *Form) : QObject(Form), m_form(Form) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress || m_inside) return QObject::eventFilter(Watched, Event);
        auto *key = static_cast<QKeyEvent *>(Event);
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
    FKeyPreview = new TKeyPreview(this);
}

void TfmMeasure::Beep()
{
    ++FBeeps;
    QApplication::beep();
}

bool TfmMeasure::SendStart(int Step, uint8_t Flags)
{
    const QByteArray data = StartData(Step, Flags);
    return SendStimCommand(StimProg::Start, StimCmd::Ack, reinterpret_cast<const uint8_t *>(data.constData()),
                           int(data.size()), 0);
}

int TfmMeasure::ReadRunSamples(int Channel, uint16_t *Dest, int Count)
{
    if (FSampleSource) return std::clamp(FSampleSource(Channel, Dest, Count), 0, Count);
    return std::clamp(FAdc->ReadSamples(Channel, Dest, Count), 0, Count);
}

// Starting and stopping.

void TfmMeasure::btnStartTestClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // A start inside the programming's waits would run half programmed.
    if (FBusy) return;
    if (FOpKind == TOpKind::okRecord && FAcqState == TAcqState::asRunning) return;
    if (GeneralData().SLOEnabled && FRawData->GetChannelCount() > 1) {
        ShowTranslatedMessage(QStringLiteral(
            "SLO Mode: unable to record multiple channels in one step, select single channel only and retry"));
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("START CMD"));
    if (!ConfirmStop(TranslateText(QStringLiteral("Clear Data && Start Scan")))) return;
    if (!ClearTakes(false)) return;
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
    ConfirmStop(QString());
}

void TfmMeasure::btnPauseClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FOpKind == TOpKind::okRecord) FPauseRequest = true;
}

void TfmMeasure::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    if (Event->key() != Qt::Key_Pause) return;
    if (FOpKind != TOpKind::okRecord || FAcqState != TAcqState::asRunning) return;
    if (!FPauseRequest) {
        FPauseRequest = true;
        return;
    }
    if (QWidget *focus = QApplication::focusWidget()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QApplication::sendEvent(focus, &release);
    }
}

bool TfmMeasure::ConfirmStop(const QString &Text)
{
    if (FAcqState != TAcqState::asRunning) {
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

void TfmMeasure::Acquire(TOpKind Kind, const QString &Activity)
{
    if (MScope->SampleCount() > 0) MScope->ClearAll();
    if (!TestInit() && FHalfState != 0) ProgramStimulus();
    FHalfState = 0;
    AdcClock->stop();
    for (std::vector<float> &average : FAverageBuffers)
        std::fill(average.begin(), average.end(), 0.0f);

    QString activity = Activity;
    const TMfMode &mode = FRawData->GetModeRecord();
    const int spf = std::max(mode.SamplesPerFrame, 1);
    const double frameHz = FRawData->GetSyncFreq();
    const int bio = FRawData->GetBioLength();
    if (Kind != TOpKind::okImpedance) {
        FTimingArtifacts = 0;
        FArtifactCount = 0;
        FRecordedSamples = 0;
        lbACnt->setText(Format(QStringLiteral("%d of %d"), {0, MaxArtifacts()}));
        lbACnt->setStyleSheet(QString());
        if (Kind == TOpKind::okRecord) {
            FRawData->SetCurrentTake(FRawData->AddTake());
            FLeadInSteps = LeadInStepCount(mode.StepDuration);
            if (ModeGen().ReseedSequence(FRawData->CountValidTakes())) {
                activity += QStringLiteral(" SQ") + QString::number(FRawData->CountValidTakes() + 1);
                TMfMode reseeded;
                ModeGen().GetCurrentMode(reseeded);
                FRawData->SetModeRecord(reseeded);
                for (int k = 0; k < reseeded.SeqLen; ++k)
                    FArtEye->SetStimState(k, reseeded.SeqBit(k));
                SendSequenceBytes();
            }
            InitProgress(bio, activity);
        } else if (Kind == TOpKind::okTestErg) {
            // The sweeps go into a take that is not valid, never over a recorded one.
            FRawData->SetCurrentTake(FRawData->AddTake());
            FErgDone = 0;
            bool number = false;
            int wanted = edERGcnt->text().toInt(&number);
            if (!number) wanted = 10;
            wanted = std::max(wanted, 1);
            FErgFramesPerSweep = TestErgFramesPerSweep(FRawData->GetCTime(), mode.FramePeriod, mode.IsCycleCoded());
            const int fitted = TestErgSweepCount(wanted, FErgFramesPerSweep, spf, bio);
            if (fitted != wanted) {
                wanted = fitted;
                edERGcnt->setText(QString::number(wanted));
            }
            FErgWanted = wanted;
            InitProgress(wanted, activity);
        }
        FSamplePos = 1;
        FCurrentStep = 1;
        FStoreFrom = 1;
        FStepHighWater = 1;
        FOnlineCount = 0;
        FLastAveragedStep = 0;
        FDisplayRows = 0;
        AdcClock->setInterval(kAdcClockMs);
        FAdc->StartSampling(ChannelMask(), true, 0, int(double(FRawData->GetSamplePeriod()) * 1000000.0), spf);
        FAdc->SamplesPerPoll = uint16_t(std::clamp(SamplesPerPoll(spf, frameHz, kAdcClockMs), 0, 65535));
        Beep();
    } else {
        AdcClock->setInterval(kImpedanceClockMs);
        ProgramImpedanceChannel();
        StartImpedanceSampling();
    }

    FOpKind = Kind;
    WriteDebugLine(kLogADU, QStringLiteral("Acquire (start)"));
    FAcqState = TAcqState::asRunning;
    FStopRequest = false;
    EnableRunControls(false);
    FActivityText = activity;
    SetStatusText(1, TranslateText(QStringLiteral("Busy")));
    FArtEye->Restart(0);

    if (Kind != TOpKind::okImpedance) {
        for (int c = 1; c <= ChannelBufferCount(); ++c)
            ReadRunSamples(c, nullptr, kDrainSamples);
        FAdc->SetRunning(true);
        if (Kind == TOpKind::okRecord) {
            FPauseRequest = false;
            btnPause->setEnabled(true);
            qApp->installEventFilter(FKeyPreview);
            if (cbAccDemo->isChecked())
                FAdc->SamplesPerPoll = uint16_t(std::min(int(FAdc->SamplesPerPoll) * kAccDemoFactor, 65535));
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
        FBlockArrived = true;
        SampleTOUT->start();
    } else {
        FAdc->Restart();
    }
    AdcClock->start();
}

void TfmMeasure::AcquireFromStep(int Step)
{
    WriteDebugLine(kLogADU, QStringLiteral("Acquire"));
    if (FOpKind == TOpKind::okRecord) {
        qApp->installEventFilter(FKeyPreview);
        FPauseRequest = false;
        btnPause->setEnabled(true);
    }
    FAcqState = TAcqState::asRunning;
    FStopRequest = false;
    FAdc->SetRunning(true);
    SendStart(Step, 0);
    FArtEye->Restart(Step);
    AdcClock->start();
    cbEye->setEnabled(false);
}

void TfmMeasure::StopAcquisition(bool Finish)
{
    WriteDebugLine(kLogADU, QStringLiteral("Stopping"));
    FAcqState = TAcqState::asStopping;
    if (Finish) FStopRequest = true;
    SendStimCommand(StimProg::Stop, StimCmd::Ack, nullptr, 0, 0);
    if (!FSimulated && !FSampleSource) {
        const double hz = FRawData->GetSyncFreq();
        const int waitMs = int(Round(1000.0 / (hz > 0 ? hz : 60.0))) + 5;
        const uint32_t mask = FOpKind == TOpKind::okImpedance ? ImpedanceMask() : ChannelMask();
        // A board that never runs dry must not hang the window.
        for (int pass = 0; pass < kMaxDrainPasses; ++pass) {
            BusyWaitMs(waitMs);
            int drained = 0;
            for (int c = 1; c <= ChannelBufferCount(); ++c)
                if (mask & (1u << (c - 1))) drained += ReadRunSamples(c, nullptr, kDrainSamples);
            if (pass > 0 && drained == 0) break;
            if (pass > 0) SendStimCommand(StimProg::Stop, StimCmd::Ack, nullptr, 0, 0);
        }
    }
    FAdc->SetRunning(false);
    QApplication::processEvents();
    if (!FStopRequest) return;
    qApp->removeEventFilter(FKeyPreview);
    SetStatusText(1, TranslateText(QStringLiteral("Idle")));
    SetProgress(0);
    FActivityText.clear();
    WriteDebugLine(kLogADU, QStringLiteral("Stopped (idle)"));
    FAcqState = TAcqState::asReady;
    EnableRunControls(true);
    ShowRestTime(-1);
    btnPause->setEnabled(false);
    const bool locked = MfSwitches().LockedMode;
    for (int page : {1, 2, 3, 4, 5}) {
        const bool enable = page > 2 || !locked;
        Page(page)->setEnabled(enable);
        PageButton(page)->setEnabled(enable);
    }
    if (!IsStimOffline()) SetStatusText(2, QString());
    if (FOpKind == TOpKind::okImpedance) EndImpedanceTest();
}

// The poll.

void TfmMeasure::AdcClockTimer()
{
    if (FAcqState != TAcqState::asRunning) {
        WriteDebugLine(kLogADU, QStringLiteral("Disable ADC clock"));
        AdcClock->stop();
        return;
    }
    const int channels = ChannelBufferCount();
    const uint32_t mask = FOpKind == TOpKind::okImpedance ? ImpedanceMask() : ChannelMask();
    const uint32_t artifactMask = Artifact1Ch() ? 1u : mask;
    const bool artificial = cbForceArtBio->isChecked();

    int n = mask != 0 ? kMaxBlock : 0;
    for (int c = 1; c <= channels; ++c) {
        if (!(mask & (1u << (c - 1)))) continue;
        const int k = ReadRunSamples(c, FSampleBuffers[size_t(c - 1)].data(), n);
        n = std::min(n, k);
    }
    if (n < 1) return;
    FBlockArrived = true;
    WriteDebugLine(kLogADU, QStringLiteral("CLOCK: got block"));
    if (FOpKind == TOpKind::okImpedance) {
        ImpedancePoll();
        return;
    }

    bool artifact = false;
    bool overrun = false;
    if (FAdc->CheckOverrun() == TAdc::OverrunCode) {
        ++FTimingArtifacts;
        overrun = true;
        SetStatusText(2, TranslateFormat(QStringLiteral("Tm-Artifact %d: oversampled"), {FTimingArtifacts}));
    }

    const TMfMode &mode = FRawData->GetModeRecord();
    const int bio = std::max(FRawData->GetBioLength(), 1);
    const bool cycle = mode.IsCycleCoded();
    const int upper = ArtifactLimitUpper();
    const int lower = ArtifactLimitLower();
    const int quarter = std::max(MScope->SampleCount() / 4, 1);
    const bool accDemo = cbAccDemo->isChecked();
    const int current = FRawData->GetCurrentTake();
    const bool storing = (FOpKind == TOpKind::okRecord || FOpKind == TOpKind::okTestErg) && current >= 0 &&
                         current < FRawData->GetTakeCount() && !FRawData->GetTake(current).Valid;
    TScanTake *take = storing ? &FRawData->GetTake(current) : nullptr;
    std::array<const float *, kChannelBuffers> rows{};
    auto flush = [&] {
        if (FDisplayRows <= 0) return;
        int count = FDisplayRows;
        if (accDemo) count /= kAccDemoFactor;
        for (int c = 1; c <= channels; ++c)
            rows[size_t(c - 1)] = (mask & (1u << (c - 1))) ? FDisplayBuffers[size_t(c - 1)].data() : nullptr;
        if (MScope->SampleCount() > 0 && count > 0)
            MScope->AppendAllChanValues(count, std::span<const float *const>(rows.data(), size_t(channels)));
        FDisplayRows = 0;
    };

    const int p0 = FSamplePos;
    for (int i = 0; i < n && !artifact; ++i) {
        double v = kRowMarker;
        const int row = FDisplayRows++;
        for (int c = 1; c <= channels; ++c) {
            if (!(mask & (1u << (c - 1)))) continue;
            const double gain = ChannelGain(c);
            int r = 0;
            if (!artificial) {
                r = int(FSampleBuffers[size_t(c - 1)][size_t(i)]) - 2048;
                v = double(r) * gain;
            } else {
                if (v <= kRowMarkerLimit)
                    v = kArtChannelFactor * v;
                else
                    v = cycle ? FArtEye->NextFlickerSample() : FArtEye->NextSample();
                r = gain != 0 ? std::clamp(int(std::trunc(v / gain)), -2047, 2048) : 0;
            }
            if (row < kMaxBlock) FDisplayBuffers[size_t(c - 1)][size_t(row)] = float(r);
            if (take && FSamplePos >= FStoreFrom && FRawData->IsChannelSelected(c)) {
                std::vector<float> &raw = take->RawBio[size_t(c - 1)];
                if (size_t(FSamplePos - 1) < raw.size()) raw[size_t(FSamplePos - 1)] = float(v);
            }
            if ((artifactMask & (1u << (c - 1))) && (r >= upper || r <= lower)) artifact = true;
        }
        FSamplePos = NextSamplePosition(FSamplePos, bio);
        if (take) FRecordedSamples = std::max(FRecordedSamples, FSamplePos == 1 ? bio : FSamplePos - 1);
        if (FManualArtifact) {
            FManualArtifact = false;
            artifact = true;
        }
        if (FOpKind == TOpKind::okTestErg) artifact = false;
        if (FDisplayRows > quarter || FDisplayRows >= kMaxBlock) flush();
    }
    flush();
    if (overrun && FOpKind != TOpKind::okTestErg) artifact = true;

    if (FPauseRequest) {
        FPauseRequest = false;
        RewindRecording(p0, true);
        return;
    }
    if (artifact) {
        FSamplePos = p0;
        if (FOpKind != TOpKind::okRecord) {
            Beep();
            return;
        }
        ++FArtifactCount;
        lbACnt->setText(Format(QStringLiteral("%d of %d"), {FArtifactCount, MaxArtifacts()}));
        lbACnt->setStyleSheet(QStringLiteral("color: red"));
        if (FArtifactCount < MaxArtifacts()) {
            RewindRecording(p0, false);
        } else {
            StopAcquisition(true);
            ShowTranslatedMessage(QStringLiteral("Acquisition cancelled: too many artifacts"));
        }
        return;
    }

    switch (FOpKind) {
    case TOpKind::okRecord:
        SetProgress(FSamplePos);
        ShowRestTime(bio - FSamplePos);
        FCurrentStep = StepOfPosition(FSamplePos, mode.SamplesPerStep);
        FStepHighWater = NextHighWater(FStepHighWater, FCurrentStep, FLeadInSteps);
        if (OnlineAnalysis()) UpdateOnlineAverage();
        if (FCurrentStep < mode.RunSteps) return;
        CompleteTake();
        break;
    case TOpKind::okTestErg:
        FErgDone =
            mfwindows::TestErgSweepsDone(FErgDone, FSamplePos, std::max(mode.SamplesPerFrame, 1), FErgFramesPerSweep);
        if (FErgDone >= FErgWanted) {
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

// After an artifact or a pause the stimulator goes back to the last clean step.
void TfmMeasure::RewindRecording(int P0, bool Pause)
{
    const int sps = std::max(FRawData->GetModeRecord().SamplesPerStep, 1);
    FSamplePos = P0;
    StopAcquisition(false);
    const TRewind rewind = RewindAfterArtifact(FCurrentStep, FStepHighWater, sps, FStoreFrom);
    FSamplePos = rewind.Position;
    FStoreFrom = rewind.StoreFrom;
    if (Pause) ShowMessageText(TranslateText(QStringLiteral("Hit \"ok\" to finish pause!")));
    // A stop meanwhile (in the box or while the board drained) ends the run.
    if (FStopRequest) {
        StopAcquisition(true);
        return;
    }
    AcquireFromStep(rewind.StartStep);
}

void TfmMeasure::CompleteTake()
{
    Progress->setText(QStringLiteral("[%]"));
    ShowRestTime(-1);
    StopAcquisition(true);
    const bool firstHalf = FRawData->GetModeCode() == kLoHalfMode && FHalfState == 0;
    if (!firstHalf) Beep();
    FRawData->MarkCurrentTakeValid();
    ApplyAutoPreFilter();
    UpdateSloResults();
    InitProgress(100, TranslateText(QStringLiteral("o.k.")));
    ConfirmStop(QString());
    if (firstHalf) {
        FHalfState = 1;
        Acquire(TOpKind::okRecord, TranslateText(QStringLiteral("Scan")) + QLatin1Char(' ') +
                                       QString::number(FRawData->CountValidTakes() + 1) + QStringLiteral(" / 1:2"));
        FHalfState = 2;
        return;
    }
    if (!cbAuto->isChecked()) {
        ShowPreview = true;
        QMetaObject::invokeMethod(
            this, [this] { FormActivate(); }, Qt::QueuedConnection);
    }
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
    if (FAcqState != TAcqState::asRunning) {
        SampleTOUT->stop();
        return;
    }
    if (!FBlockArrived) {
        ConfirmStop(QString());
        ShowErrorMessage(QStringLiteral("Runtime Error occured!"),
                         TranslateText(QStringLiteral("Measurement Hardware does not respond - check all cables!")));
        return;
    }
    FBlockArrived = false;
}

// Progress.

void TfmMeasure::InitProgress(int Max, const QString &Text)
{
    FProgressMax = std::max(Max, 1);
    ggProgress->setMaximum(FProgressMax);
    ggProgress->setValue(0);
    FProgressPercent = 0;
    Progress->setText(QStringLiteral("[0%]"));
    SetStatusText(0, Text);
}

void TfmMeasure::SetProgress(int Value)
{
    if (FRawData->GetModeCode() == kLoHalfMode) {
        Value /= 2;
        if (FHalfState == 2) Value += FProgressMax / 2;
    }
    ggProgress->setValue(std::clamp(Value, 0, FProgressMax));
    const int percent = int(std::min<long long>(100LL * std::max(Value, 0) / FProgressMax, 100));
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
    if (!batch.isEmpty()) {
        FRawData->GenerateFilteredBio(batch);
        ExtractTakeResponses(-1);
    } else {
        FRawData->RestoreRawBio();
        ExtractTakeResponses(FRawData->GetCurrentTake());
    }
}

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
            if (work.empty()) continue;
            TTakeChannel channel;
            channel.Data = work;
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

void TfmMeasure::UpdateOnlineAverage()
{
    const TMfMode &mode = FRawData->GetModeRecord();
    const int sps = mode.SamplesPerStep;
    const int w = OnlineWindowSteps(FRawData->GetSamplePeriod(), sps);
    if (w <= 0 || FCurrentStep - w <= FLastAveragedStep) return;
    const int length = w * sps;
    const int start = (FCurrentStep - w - 1) * sps;
    const int current = FRawData->GetCurrentTake();
    if (current < 0 || current >= FRawData->GetTakeCount()) return;
    TScanTake &take = FRawData->GetTake(current);
    std::array<const float *, kChannelBuffers> rows{};
    for (int c = 1; c <= ChannelBufferCount(); ++c) {
        if (!FRawData->IsChannelSelected(c)) continue;
        const std::vector<float> &raw = take.RawBio[size_t(c - 1)];
        if (start < 0 || size_t(start + length) > raw.size()) continue;
        std::vector<float> &average = FAverageBuffers[size_t(c - 1)];
        if (int(average.size()) != length) average.assign(size_t(length), 0.0f);
        UpdateOnlineAverageRows(average, std::span<const float>(raw.data() + start, size_t(length)), ChannelGain(c),
                                FOnlineCount);
        rows[size_t(c - 1)] = average.data();
    }
    if (AvgScope->SampleCount() > 0)
        AvgScope->SetAllChanValues(1, std::min(length, AvgScope->SampleCount()),
                                   std::span<const float *const>(rows.data(), size_t(ChannelBufferCount())));
    ++FOnlineCount;
    FLastAveragedStep = FCurrentStep - 1;
}

// Values other pages keep.

bool TfmMeasure::RunDarkBiosignal() const
{
    return cbStillBio->isChecked();
}

int TfmMeasure::RunTimeShiftMode() const
{
    return std::max(cbTimeShift->currentIndex(), 0);
}

double TfmMeasure::RunFixedTimeShiftMs() const
{
    return edTimeShift->text().toDouble();
}

} // namespace mfwindows
