// The recording loop of the acquisition window: starting a record cycle or a biosignal run,
// the poll of the A/D board with scaling and storing, artifact rewind, the cycle end with the
// extraction of the segment responses, stopping, and the hardware time-out.

#include "perimetry/measure/measure_form.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/files/text_log.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/modes/take_extraction.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace perimetry {

namespace {
// The poll interval and the samples per poll are set together in StartAcquisition, which passes
// this interval to SamplesPerPoll.
constexpr int kRunClockMs = 100;
constexpr int kAccDemoFactor = 5;
constexpr uint32_t kHalvesMode = 0x4811;
// Digits of the 12-bit board on either side of its mid-scale.
constexpr double kDigitsPerRange = 2047.5;
constexpr uint8_t kStartBio = 0x80;
constexpr uint8_t kStartDarkBio = 0xC0;

QString Tr(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}
} // namespace

// Marks a stretch in which button handlers must do nothing, for as long as the object lives.
// FRunBusy is a count, so guards can nest: the outermost one locks the settings tabs and the last
// one to end unlocks them.
TfmMeasure::TRunBusy::TRunBusy(TfmMeasure &Window) : m_window(Window)
{
    if (m_window.FRunBusy++ == 0) m_window.pcSettings->tabBar()->setEnabled(false);
}

TfmMeasure::TRunBusy::~TRunBusy()
{
    if (--m_window.FRunBusy == 0) m_window.pcSettings->tabBar()->setEnabled(true);
}

void TfmMeasure::ConnectRunControls()
{
    connect(btnStartTest, &QPushButton::clicked, this, &TfmMeasure::btnStartTestClick);
    connect(btnStartNext, &QPushButton::clicked, this, &TfmMeasure::btnStartNextClick);
    connect(btnBioSignal, &QPushButton::clicked, this, &TfmMeasure::btnBioSignalClick);
    connect(AdcClock, &QTimer::timeout, this, &TfmMeasure::AdcClockTimer);
    connect(SampleTOUT, &QTimer::timeout, this, &TfmMeasure::SampleTOUTTimer);
    connect(FSession.get(), &mfwindows::TAcqSession::RowsReady, this, &TfmMeasure::AppendToScope);
    connect(FSession.get(), &mfwindows::TAcqSession::SamplesLost, this, &TfmMeasure::NoteLostData);
    connect(FSession.get(), &mfwindows::TAcqSession::TimingArtifact, this, [this](int Count) {
        ShowError(TranslateFormat(QStringLiteral("Timing Artifact %d: oversampled"), {Count}));
    });
    CreateScopeControls();
}

// The channels a recording reads, one bit each: channels 1 and 3 give 5. With Artifact1Only
// channel 1 is added even if it is not selected, because AdcClockTimer checks that channel for
// artifacts. The last step cuts off bits beyond kChannelCount.
uint32_t TfmMeasure::AcquisitionMask() const
{
    uint32_t mask = FRawData->GetChannelMask();
    for (int c = 1; c <= kChannelCount; ++c)
        if (FRawData->GetChannelRecord(c).Selected) mask |= 1u << (c - 1);
    if (Artifact1Only()) mask |= 1u;
    return mask & ((1u << kChannelCount) - 1);
}

double TfmMeasure::ChannelGain(int Channel) const
{
    if (Channel < 1 || Channel > kChannelCount) return 0;
    return double(FRawData->GetChannelRecord(Channel).VMax) / kDigitsPerRange;
}

int TfmMeasure::ReadRunSamples(int Channel, uint16_t *Dest, int Count)
{
    return FSession->ReadSamples(Channel, Dest, Count);
}

void TfmMeasure::Beep()
{
    ++FBeeps;
    QApplication::beep();
}

// Names the cycle about to be recorded, hence the + 1: with two cycles averaged it reads "Scan 3".
QString TfmMeasure::ScanText(const QString &Suffix) const
{
    return Tr("Scan") + QLatin1Char(' ') + QString::number(FRawData->CycleCount + 1) + Suffix;
}

void TfmMeasure::SendStart(int Step, uint8_t Mode)
{
    // The step goes out low byte first: step 300 (0x012C) becomes 0x2C, 0x01. Two bytes hold steps
    // up to 65535.
    const uint8_t data[3] = {uint8_t(Step & 0xFF), uint8_t((Step >> 8) & 0xFF), Mode};
    SendStimCommand(PerCmd::Start, PerCmd::Ack, 0, 3, data);
}

// ---- Buttons ----

void TfmMeasure::btnStartTestClick()
{
    if (RunBusy()) return;
    WriteDebugLine(kLogADU, QStringLiteral("START CMD"));
    // A running acquisition is stopped before the question about the collected cycles, so
    // answering No there keeps the cycles but does not resume the run.
    if (!RequestStop(Tr("Clear Data && Start Scan"))) return;
    if (FRawData->CycleCount > 0) {
        if (ConfirmYesNo(Tr("Already collected cycles will be lost - Continue?")) != mrYes) return;
        FRawData->ResetAverages();
    }
    FCyclesLeft = FAutoCycles;
    StartAcquisition(kRunRecord, ScanText());
}

void TfmMeasure::btnStartNextClick()
{
    if (RunBusy()) return;
    if (!RequestStop(Tr("Start Next Take"))) return;
    // Unlike btnStartTestClick this keeps the averages, so the new cycle adds to those already
    // collected.
    FCyclesLeft = FAutoCycles;
    StartAcquisition(kRunRecord, ScanText());
}

void TfmMeasure::btnBioSignalClick()
{
    if (RunBusy()) return;
    WriteDebugLine(kLogADU, QStringLiteral("START CMD (BIO)"));
    if (!RequestStop(Tr("Biosignal"))) return;
    StartAcquisition(kRunBiosignal, Tr("Biosignal"));
}

void TfmMeasure::btnStopClick()
{
    if (RunBusy()) return;
    WriteDebugLine(kLogADU, QStringLiteral("STOP CMD"));
    // The two impedance buttons are looked up by object name, and either may be absent.
    if (auto *run = findChild<QPushButton *>(QStringLiteral("btnImpRun"))) run->setEnabled(true);
    if (auto *stop = findChild<QPushButton *>(QStringLiteral("btnImpStop"))) stop->setEnabled(false);
    RequestStop(QString());
    // Sent even when nothing was running, since RequestStop then returns without sending a break.
    SendBreak();
}

void TfmMeasure::btnGoAnalyseClick()
{
    if (RunBusy()) return;
    if (!FocusedEditAccepts()) return;
    if (!RequestStop(Tr("Switching to Analyse"))) return;
    StopCamera();
    // The result tells the caller whether there is at least one averaged cycle to analyse.
    done(FRawData->CycleCount > 0 ? kAccepted : kNothing);
}

// ---- Starting and stopping ----

bool TfmMeasure::RequestStop(const QString &Reason)
{
    if (FSession->State() != mfwindows::TAcqState::asRunning) {
        // Also reached while a stop is in progress. StopAcquisition looks at this flag after its
        // wait, so a request made during the wait still takes the run to idle.
        FIdleRequested = true;
        return true;
    }
    // No question is asked for an empty reason, which is a stop from the program itself, or when
    // the reason names the activity already running.
    if (!Reason.isEmpty() && Reason != FStopReason &&
        ConfirmYesNo(TranslateFormat(QStringLiteral("%s will cause to stop %s - Continue ?"),
                                     {mfwindows::StopReasonText(Reason), FStopReason})) != mrYes)
        return false;
    StopAcquisition(true);
    return true;
}

// Common start of the three run kinds. The session state, the status text and the clock are
// shared; an impedance test sets up its own sampling and leaves before the stimulator is started.
// The caller has to end an earlier run first through RequestStop.
void TfmMeasure::StartAcquisition(int Kind, const QString &Text)
{
    // Changed settings go to the stimulator before the run.
    MScope->ClearAll();
    if (!TestInit()) {
        // A marker left by a halves cycle means that the parameters have to go out again, unless
        // TestInit has just sent them.
        if (FHalfMarker != 0) SendStimParams();
        FHalfMarker = 0;
    }
    // The status text of the run.
    AdcClock->stop();
    QString text = Text;
    const int bio = std::max(FRawData->GetBioLength(), 1);
    if (Kind == kRunImpedance) {
        StartImpedanceSampling();
    } else {
        // A recording starts its first take after the lead-in.
        if (Kind == kRunRecord) {
            SetArtifactCount(0);
            FRawData->SetCurrentTake(1);
            FSession->SetLeadIn(mfwindows::LeadInStepCount(FRawData->GetModeRecord().StepDuration));
            // The sequence may depend on the cycle number. When it was reseeded, the raw data must
            // take over the new mode and the stimulator its blocks, or the responses would be
            // extracted with a different sequence from the one shown.
            if (ModeGen().ModeCount() > 0 && ModeGen().ReseedSequence(FRawData->CycleCount)) {
                text += QStringLiteral(" SQ") + QString::number(FRawData->CycleCount);
                TMfMode reseeded;
                ModeGen().GetCurrentMode(reseeded);
                FRawData->SetModeRecord(reseeded);
                SendSequenceData();
            }
            ResetProgress(bio, text);
        }
        // The positions start at the first step.
        FSession->ResetPositions();
        // The A/D board samples on the mode's frame clock.
        const TMfMode &mode = FRawData->GetModeRecord();
        const int spf = std::max(mode.SamplesPerFrame, 1);
        AdcClock->setInterval(kRunClockMs);
        // The sample period is held in seconds and the board takes microseconds: 0.002 s becomes
        // 2000.
        FSession->Adc()->StartSampling(AcquisitionMask(), true, 0,
                                       int(Round(double(FRawData->GetSamplePeriod()) * 1e6)), spf);
        int perTick = mfwindows::SamplesPerPoll(spf, FRawData->GetSyncFreq(), kRunClockMs);
        if (FAccDemo) perTick *= kAccDemoFactor;
        // The board's field has 16 bits, so the value is limited instead of wrapping round to a
        // small number.
        FSession->Adc()->SamplesPerPoll = uint16_t(std::clamp(perTick, 0, 65535));
        Beep();
    }
    // The window runs.
    FRunKind = Kind;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Acquire (start)"));
    // Set before the clock starts, because AdcClockTimer stops the clock when it finds any other
    // state.
    FSession->SetState(mfwindows::TAcqState::asRunning);
    FIdleRequested = false;
    rgModeSel->setEnabled(false);
    btnDefault->setEnabled(false);
    // RequestStop quotes this text when it asks whether the run may be interrupted.
    FStopReason = text;
    sbPanels[1]->setText(Tr("Busy"));
    if (Kind != kRunImpedance) {
        PrepareArtEye();
        FSession->ArtEye()->Restart(0);
    }
    AdcClock->start();
    // The board's old samples drained; an impedance test starts nothing more.
    FSession->Adc()->SetRunning(true);
    (void)FSession->Drain((1u << kChannelCount) - 1);
    if (Kind == kRunImpedance) return;
    // The start command to the stimulator.
    SendStart(0, Kind == kRunRecord ? 0 : cbStillBio->isChecked() ? kStartDarkBio : kStartBio);
    // The recording page, and the time-out for samples.
    pcSettings->setCurrentWidget(tsRecord);
    // Gives the first time-out period to the hardware: the first tick only clears the flag, and an
    // error needs a further period without samples.
    FSamplesSeen = true;
    SampleTOUT->start();
}

// Resumes a recording after an artifact, at the step that Rewind returned. The board settings, the
// averages and the artifact count stay as they are, which is why StartAcquisition is not used.
void TfmMeasure::RestartAtStep(int Step)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Acquire"));
    FSession->SetState(mfwindows::TAcqState::asRunning);
    FIdleRequested = false;
    FSession->Adc()->SetRunning(true);
    SendStart(Step, 0);
    FSession->ArtEye()->Restart(Step);
    AdcClock->start();
}

// Ends the sampling and, when idle was asked for, puts the window back to its resting state. With
// ToIdle false it returns after the board has stopped, so that the caller can rewind and restart.
void TfmMeasure::StopAcquisition(bool ToIdle)
{
    // The break to the stimulator.
    WriteDebugLine(kLogWorkflow, QStringLiteral("Stopping"));
    // Leaving the running state first makes AdcClockTimer stop its clock instead of reading
    // samples that StopWait is draining.
    FSession->SetState(mfwindows::TAcqState::asStopping);
    // False does not clear the flag, because a stop requested earlier or during the wait below
    // must not be lost.
    if (ToIdle) FIdleRequested = true;
    SendStimCommand(PerCmd::Break, PerCmd::Ack, 0, 0, nullptr);
    {
        // Messages processed here must not start or stop anything.
        const TRunBusy busy(*this);
        if (!FSession->Simulated()) StopWait();
        FSession->Adc()->SetRunning(false);
        QApplication::processEvents();
    }
    // Idle once asked for.
    if (!FIdleRequested) return;
    sbPanels[1]->setText(Tr("Idle"));
    ggProgress->setValue(0);
    FStopReason.clear();
    WriteDebugLine(kLogWorkflow, QStringLiteral("Stopped (idle)"));
    // From here on TestInit may send again, so settings changed during the run go out with the
    // next clock tick.
    FSession->SetState(mfwindows::TAcqState::asReady);
    FlushLostData(false);
    ProgramAmplifier();
    EndImpedanceTest();
    rgModeSel->setEnabled(true);
    btnDefault->setEnabled(true);
    for (QWidget *page : {tsControls, tsStimulus, tsChannels, tsImpedance})
        page->setEnabled(true);
    if (!IsStimOffline()) ShowError(QString());
    // The test screen ends through this path too, so its button is released here, with signals
    // blocked to keep its click handler from stopping again.
    if (sbCalibrate->isChecked()) {
        const QSignalBlocker quiet(sbCalibrate);
        sbCalibrate->setChecked(false);
        sbCalibrate->setText(Tr("Show Calibration Pattern"));
    }
}

// Waits in passes of one frame until the board runs dry; a board that keeps delivering ends the
// wait after a bounded number of passes or time.
void TfmMeasure::StopWait()
{
    const double hz = FRawData->GetSyncFreq();
    // One frame plus 5 ms of margin: at 60 Hz this is 17 + 5 = 22 ms. An unset frequency is taken
    // as 60 Hz, which also avoids a division by zero.
    const int passMs = int(Round(1000.0 / (hz > 0 ? hz : 60.0))) + 5;
    // Must name the channels the run sampled, so the impedance test uses its single-channel mask.
    const uint32_t mask = FRunKind == kRunImpedance ? ImpedanceMask() : AcquisitionMask();
    const qint64 start = Clock().NowMs();
    // The first pass lowers the count to 1 whatever it drains, as samples may still be on their
    // way. After that one empty pass ends the wait, while a pass that still finds samples sends
    // the break again.
    int counter = 2;
    for (int pass = 0; counter > 0; ++pass) {
        if (pass >= kStopWaitPasses || Clock().NowMs() - start >= kStopWaitMs) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("Stop timeout"));
            return;
        }
        BusyWaitMs(passMs);
        const int drained = FSession->Drain(mask);
        if (drained == 0 || counter == 2)
            --counter;
        else
            SendStimCommand(PerCmd::Break, PerCmd::Ack, 0, 0, nullptr);
    }
}

// ---- The poll ----

void TfmMeasure::NoteLostData(int Lost)
{
    if (Lost <= 0) return;
    // Losses add up until FlushLostData writes them, so the logged number covers everything since
    // the last entry.
    FLostPending += Lost;
    FlushLostData(false);
}

void TfmMeasure::FlushLostData(bool Force)
{
    if (FLostPending <= 0) return;
    const qint64 now = Clock().NowMs();
    // The first loss is logged at once and later ones at most once per kLostDataIntervalMs, which
    // keeps a steady loss from flooding the log. What is held back stays in FLostPending.
    if (!Force && FLostLogged && now - FLostLastMs < kLostDataIntervalMs) return;
    AppendToExceptLog(QString(), QStringLiteral("Lost Data: ") + QString::number(FLostPending), true, true);
    FLostPending = 0;
    FLostLastMs = now;
    FLostLogged = true;
}

// One poll of the board: reads a block, hands it to the impedance test or the raw data, and then
// either rewinds after an artifact, moves on, or ends the cycle.
void TfmMeasure::AdcClockTimer()
{
    // The clock stops once the run has ended.
    if (FSession->State() != mfwindows::TAcqState::asRunning) {
        WriteDebugLine(kLogADU, QStringLiteral("Disable ADC clock"));
        AdcClock->stop();
        return;
    }
    // As many samples as every channel read has.
    const uint32_t readMask = FRunKind == kRunImpedance ? ImpedanceMask() : AcquisitionMask();
    const int count = FSession->ReadBlock(readMask);
    // An empty poll leaves FSamplesSeen alone, which is how SampleTOUTTimer notices that the
    // hardware has gone silent.
    if (count < 1) return;
    FSamplesSeen = true;
    // An impedance test takes its samples itself.
    if (FRunKind == kRunImpedance) {
        ImpedancePoll(count);
        return;
    }
    // The samples into the raw data, checked for artifacts.
    const TMfMode &mode = FRawData->GetModeRecord();
    const int bio = std::max(FRawData->GetBioLength(), 1);
    mfwindows::TAcqBlockSettings settings;
    settings.ReadMask = readMask;
    // With Artifact1Only just channel 1 is judged, although all the channels in the read mask are
    // still read.
    settings.ArtifactMask = Artifact1Only() ? 1u : AcquisitionMask();
    settings.Artificial = FArtBioEnabled && FSession->Simulated();
    settings.CycleCoded = mode.IsCycleCoded();
    settings.UpperLimit = FArtLimits.Upper;
    settings.LowerLimit = FArtLimits.Lower;
    settings.OverrunDropsBlock = true;
    settings.BioLength = bio;
    settings.ScopeQuarter = std::max(MScope->SampleCount() / 4, 1);
    mfwindows::TAcqBlockStores stores{};
    for (int c = 1; c <= kChannelCount; ++c) {
        settings.Gains[size_t(c - 1)] = ChannelGain(c);
        // A channel without a store, because it is unselected or its buffer is shorter than the
        // recording, keeps an empty entry. This way a block is not written past the end of a short
        // buffer.
        if (!FRawData->IsChannelSelected(c)) continue;
        std::vector<float> &buffer = FRawData->GetBioBuffer(c);
        if (int(buffer.size()) >= bio) stores[size_t(c - 1)] = buffer;
    }
    const mfwindows::TAcqBlockOutcome block = FSession->ProcessBlock(settings, stores, count);

    // An artifact takes the samples back.
    if (block.Artifact) {
        // A biosignal run has no take to repair, so an artifact is only signalled by a beep.
        if (FRunKind != kRunRecord) {
            Beep();
            return;
        }
        SetArtifactCount(FSession->ArtifactCount() + 1);
        // The count already includes this artifact: with a limit of 3 the first two are rewound
        // and the third cancels the recording.
        if (FSession->ArtifactCount() < FMaxArtifacts) {
            // The stimulator and the board have to stand still before Rewind moves the positions
            // back, or samples of the old pass would land after the restart point.
            StopAcquisition(false);
            const int startStep = FSession->Rewind(std::max(mode.SamplesPerStep, 1));
            // A stop asked for while the board ran dry ends the run where it is.
            if (FIdleRequested)
                StopAcquisition(true);
            else
                RestartAtStep(startStep);
        } else {
            StopAcquisition(true);
            ShowMessageText(Tr("Acquisition cancelled: too many artifacts"));
        }
        // The rest must be skipped, since the position has been rewound or the run has ended.
        return;
    }
    if (FRunKind != kRunRecord) return;
    // The progress and the current step.
    SetProgress(FSession->Position());
    ShowRest(bio - FSession->Position());
    // A finished take ends the cycle.
    if (!FSession->AdvanceSteps(std::max(mode.SamplesPerStep, 1), mode.RunSteps)) return;
    CycleEnd();
}

// Called by AdcClockTimer when the last step is complete. Stops the run, extracts the responses
// and then starts the second half, accepts the cycle or asks the user about it.
void TfmMeasure::CycleEnd()
{
    // The cycle ends: the acquisition stops.
    Progress->setText(QStringLiteral("[%]"));
    ShowRest(-1);
    StopAcquisition(true);
    // Worked out before anything below changes the marker: only a halves mode with marker 0 has a
    // second half still to come.
    const bool firstHalf = FRawData->GetModeCode() == kHalvesMode && FHalfMarker == 0;
    if (!firstHalf) Beep();
    ExtractResponses();
    ResetProgress(100, Tr("o.k."));
    RequestStop(QString());
    // A first half starts the second.
    if (firstHalf) {
        // A marker other than 0 makes StartAcquisition send the stimulus parameters again if
        // TestInit did not, and it is then cleared there. That is why the 2, which stands for the
        // running second half, is set after the call.
        FHalfMarker = 1;
        StartAcquisition(kRunRecord, ScanText(QStringLiteral(" / 1:2")));
        FHalfMarker = 2;
        return;
    }
    if (cbAuto->isChecked()) {
        AcceptCycle();
    } else {
        // FormActivate returns at once unless this flag is set. If it cannot ask now, the flag
        // stays and changeEvent tries again when the window becomes active.
        FPreviewPending = true;
        FormActivate();
    }
    --FCyclesLeft;
    btnStartNext->setEnabled(true);
    // Further cycles follow by themselves only with automatic acceptance; otherwise the user
    // starts the next one.
    if (FCyclesLeft > 0 && cbAuto->isChecked()) StartAcquisition(kRunRecord, ScanText());
}

// Each tick clears the flag that AdcClockTimer sets, so a tick that finds it cleared means a whole
// interval without samples.
void TfmMeasure::SampleTOUTTimer()
{
    if (FSession->State() != mfwindows::TAcqState::asRunning) {
        SampleTOUT->stop();
        return;
    }
    if (FSamplesSeen) {
        FSamplesSeen = false;
        return;
    }
    // Stops first, so that no run is active while the error message is open.
    RequestStop(QString());
    ShowErrorMessage(QStringLiteral("Runtime Error occured!"),
                     Tr("Measurement Hardware does not respond - check all cables!"));
}

// ---- Responses ----

void TfmMeasure::ExtractResponses()
{
    // Held for the whole extraction, so that no button starts a run that would overwrite the
    // buffers being read.
    const TRunBusy busy(*this);
    const TMfMode &mode = FRawData->GetModeRecord();
    const int segments = std::min(FRawData->GetSegmentCount(), kSegments);
    const int respLen = FRawData->GetAnalysisLength();
    const int curveLen = FRawData->GetRawLength();
    // In seconds per sample; the fixed shift below is divided by it.
    const double period = FRawData->GetSamplePeriod();
    // The time shift of the fields.
    const int shiftMode = std::clamp(cbTimeShift->currentIndex(), 0, 2);
    // The field is in milliseconds and the shift in samples: 5 ms at a period of 0.0005 s gives 10
    // samples. A period of 0 gives no shift instead of a division by zero.
    const int fixed = period > 0 ? int(Round(edTimeShift->text().trimmed().toDouble() * 0.001 / period)) : 0;
    TTakeExtraction extraction{.RespLen = respLen,
                               .CurveLen = curveLen,
                               .Offsets = SegmentOffsets(FTimeShifts, segments, mode.SamplesPerFrame, shiftMode, fixed),
                               .HalfFlags = FHalfMarker,
                               .CentreFolded = true,
                               .Channels = {},
                               .Progress = nullptr};
    QStringList names;
    for (const TChannelEntry &entry : FRawData->GetChannelList()) {
        const int c = entry.Channel;
        TTakeChannel channel;
        channel.Data = FRawData->GetBioBuffer(c);
        for (int s = 1; s <= segments; ++s) {
            std::vector<float> *curve = FRawData->TakeCurve(c, s);
            // A missing curve is entered as null and not skipped, so that entry s - 1 still
            // belongs to segment s.
            channel.Curves.push_back(curve ? curve->data() : nullptr);
        }
        extraction.Channels.push_back(std::move(channel));
        names << entry.Name;
    }
    // The channels run side by side: the progress moves per channel.
    ResetProgress(int(extraction.Channels.size()),
                  Tr("Processing") + QLatin1Char(' ') + names.join(QStringLiteral(", ")));
    extraction.Progress = [this](int Done) { SetProgress(Done); };
    // Works directly on the buffers and curves of the raw data, so the results are in place when
    // the call returns. AcceptCycle adds them to the average later.
    ExtractTakeChannels(mode, extraction);
}

// Adds the extracted take of every listed channel to the averages. Until this runs, the cycle is
// not counted and can still be discarded.
void TfmMeasure::AcceptCycle()
{
    bool first = true;
    for (const TChannelEntry &entry : FRawData->GetChannelList()) {
        // The cycle is counted once, with the first channel.
        FRawData->AddTakeToAverage(entry.Channel, 1, first ? 1 : 0);
        first = false;
    }
    // Undoes the 1 that FormActivate sets when the cycle is handed over for a preview.
    FRawData->DataTake = 0;
}

// ---- Progress and labels ----

void TfmMeasure::ResetProgress(int Maximum, const QString &Text)
{
    // At least 1, because a QProgressBar whose range is 0 to 0 shows a busy indicator, and the
    // percentage is worked out from this maximum.
    FProgressMax = std::max(Maximum, 1);
    ggProgress->setMaximum(FProgressMax);
    ggProgress->setValue(0);
    FProgressPercent = 0;
    Progress->setText(QStringLiteral("[0%]"));
    ShowStatus(Text);
}

void TfmMeasure::SetProgress(int Value)
{
    // In a halves mode the marker is passed along, so the gauge can tell the first half from the
    // second.
    const int value =
        mfwindows::ProgressGaugeValue(Value, FProgressMax, FRawData->GetModeCode() == kHalvesMode, FHalfMarker);
    ggProgress->setValue(value);
    const int percent = mfwindows::ProgressPercent(value, FProgressMax);
    // The poll calls this many times a second; the label is written only when the whole percent
    // changes.
    if (percent != FProgressPercent) {
        FProgressPercent = percent;
        Progress->setText(QLatin1Char('[') + QString::number(percent) + QStringLiteral("%]"));
    }
}

// A negative count shows 00:00, which CycleEnd uses to clear the display.
void TfmMeasure::ShowRest(int SamplesLeft)
{
    long long seconds = 0;
    if (SamplesLeft >= 0) {
        const long long n = std::max(FRawData->GetBioLength(), 1);
        long long cycle = Round(double(n) * double(FRawData->GetSamplePeriod()));
        const bool halves = FRawData->GetModeCode() == kHalvesMode;
        if (halves) cycle *= 2;
        const long long part = halves ? cycle / 2 : cycle;
        // Multiplied before dividing to keep whole seconds exact; part is 64 bits wide, so the
        // product does not overflow an int.
        seconds = SamplesLeft * part / n;
        // The first half adds the time of the second. With 60 s per half and half the samples left
        // this gives 30 + 60 = 90 s, shown as 01:30; the same point in the second half shows
        // 00:30.
        if (halves && FHalfMarker == 0) seconds += cycle - part;
    }
    lbTRest->setText(
        Tr("Rest") + QStringLiteral(": ") +
        QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Sets the count in the session and the label together. AdcClockTimer compares the session's count
// with the limit shown here.
void TfmMeasure::SetArtifactCount(int Count)
{
    FSession->SetArtifactCount(Count);
    lbACnt->setText(TranslateFormat(QStringLiteral("%d of %d"), {Count, FMaxArtifacts}));
    lbACnt->setStyleSheet(Count > 0 ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

} // namespace perimetry
