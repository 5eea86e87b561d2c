#include "perimetry/tests/measure_fixture.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/testkit/stepping_clock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

using namespace measuretest;
using mfwindows::TAcqState;
using perimetry::TfmMeasure;

namespace {
constexpr int kPatternLtCode = 0x2102;

class MeasureRun : public MeasureFixture
{
protected:
    // The window without a stimulation computer, or against ours in the scan framing.
    void OpenRun(bool Peer = false, const QString &Mode = QStringLiteral("PATTERN-LT"))
    {
        if (Peer) {
            ASSERT_NO_FATAL_FAILURE(StartPeer(TLink::Scan));
        }
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        Window->MClock->stop();
        ASSERT_NO_FATAL_FAILURE(SelectMode(Mode));
        // The rows of the Channels page as the test wants them, applied as a box click applies them.
        for (int n = 1; n <= TfmMeasure::kChannelCount; ++n) {
            QCheckBox *box = Window->ChannelRows().at(n - 1).Active;
            const QSignalBlocker quiet(box);
            box->setChecked((Channels & (1u << (n - 1))) != 0);
        }
        Window->ChangeChannels(nullptr);
        // The board as the test drives it: every read gives the level of its channel.
        Window->Session().SetSampleSource([this](int Channel, uint16_t *Dest, int Count) {
            if (OnRead) OnRead(Channel, Dest);
            if (!Dest) return Drained ? Count : 0;
            const int n = std::min(Count, PerTick - (Channel == 2 ? Short : 0));
            for (int i = 0; i < n; ++i)
                Dest[i] = Levels[size_t(Channel - 1)];
            return n;
        });
        Window->resize(1024, 768);
        Window->show();
        // A download left from the settings goes out now, not at the first start.
        if (Window->SettingsChangedFlag()) Window->TestInit();
    }

    void SelectMode(const QString &Name)
    {
        const int index = Window->rgModeSel->findText(Name);
        ASSERT_GE(index, 0) << Name.toStdString();
        Window->rgModeSel->setCurrentIndex(index);
        Window->rgModeSelChange(Window->rgModeSel);
    }

    perimetry::TScanRawData &Raw() { return Window->GetRawData(); }
    int StepSamples() { return Raw().GetModeRecord().SamplesPerStep; }

    // Upper and lower limit at 95 % of the range: +-1946 digits.
    void SetLimits(int Position = 5)
    {
        Window->tbArtLvlMax->setValue(Position);
        Window->tbArtLvlMin->setValue(Position);
    }
    void SetMaxArtifacts(int Count)
    {
        Window->edArtMax->setText(QString::number(Count));
        ASSERT_TRUE(Window->edArtMaxExit());
    }
    void Auto(bool On, int Cycles = 1)
    {
        if (Window->cbAuto->isChecked() != On) Window->cbAuto->click();
        Window->edCycleCnt->setText(QString::number(Cycles));
        Window->edCycleCntChange();
    }

    void Tick(int Times = 1)
    {
        for (int i = 0; i < Times && Window->State() == TAcqState::asRunning; ++i)
            Window->AdcClockTimer();
    }
    // Ticks until the cycle is over, within a bound.
    void TickToEnd()
    {
        for (int i = 0; i < 100000 && Window->State() == TAcqState::asRunning; ++i)
            Window->AdcClockTimer();
    }
    // Ticks while the current step stays below Step.
    void TickToStep(int Step)
    {
        for (int i = 0; i < 100000 && Window->State() == TAcqState::asRunning && Window->Session().CurrentStep() < Step;
             ++i)
            Window->AdcClockTimer();
    }

    QList<TFrame> IncomingAfter(qsizetype Count) const { return Incoming().mid(Count); }

    std::array<uint16_t, 6> Levels{2058, 2058, 2058, 2058, 2058, 2058};
    uint32_t Channels = 1;
    int PerTick = 300;
    int Short = 0;
    bool Drained = false;
    std::function<void(int, uint16_t *)> OnRead;
};
} // namespace

// An artifact while the highest step is still within the margin rewinds to position 1 and
// restarts the stimulus at step 0; what was stored before stays until the write-from position
// is passed again.
TEST_F(MeasureRun, AnArtifactInStepOneRewindsToTheStartKeepingStoredSamples)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    SetLimits();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    ASSERT_EQ(Window->State(), TAcqState::asRunning);
    EXPECT_EQ(Window->RunKind(), TfmMeasure::kRunRecord);
    ASSERT_GT(Window->Session().LeadIn(), 2);
    PerTick = 2 * StepSamples() + 7;
    Tick();
    const int step = Window->Session().CurrentStep();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(Window->Session().HighWater(), 1);
    const std::vector<float> &bio = Raw().GetBioBuffer(1);
    const float stored = float(10 * Window->ChannelGain(1));
    EXPECT_FLOAT_EQ(bio[0], stored);
    EXPECT_FLOAT_EQ(bio[size_t(PerTick - 1)], stored);

    Levels[0] = 4095;
    Tick();
    EXPECT_EQ(Window->Session().ArtifactCount(), 1);
    EXPECT_EQ(Window->lbACnt->text(), QStringLiteral("1 of 1000"));
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    EXPECT_EQ(Window->Session().Position(), 1);
    EXPECT_EQ(Window->Session().StoreFrom(), (step - 1) * StepSamples() + 1);
    // The second run of the same positions does not overwrite them.
    Levels[0] = 2048 + 20;
    PerTick = 10;
    Tick();
    EXPECT_FLOAT_EQ(bio[0], stored);
    EXPECT_EQ(Window->Session().Position(), 11);
}

// Later the rewind goes to the safe step: the stimulator gets C_BREAK, then C_START at safe
// step - 1; without an artifact level nothing is an artifact.
TEST_F(MeasureRun, ALaterArtifactStopsAndRestartsTheStimulatorAtTheSafeStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun(true));
    SetLimits(0);
    EXPECT_EQ(Window->ArtifactLimits().Upper, 2049);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    ASSERT_TRUE(WaitReceived(perimetry::PerCmd::Start, 1));
    const QByteArray start = Payload(TLink::Scan, Incoming().last());
    EXPECT_EQ(start, QByteArray::fromHex("000000"));
    PerTick = StepSamples();
    Levels[0] = 4095;
    TickToStep(Window->Session().LeadIn() + 12);
    EXPECT_EQ(Window->Session().ArtifactCount(), 0) << "full-scale samples are no artifact without a level";
    const int safe = Window->Session().HighWater();
    EXPECT_EQ(safe, Window->Session().CurrentStep() - Window->Session().LeadIn());
    ASSERT_GT(safe, 1);

    SetLimits(5);
    const qsizetype before = Incoming().size();
    const int step = Window->Session().CurrentStep();
    Tick();
    ASSERT_EQ(Window->Session().ArtifactCount(), 1);
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    EXPECT_EQ(Window->Session().Position(), (safe - 1) * StepSamples() + 1);
    EXPECT_EQ(Window->Session().StoreFrom(), (step - 1) * StepSamples() + 1);
    ASSERT_TRUE(WaitUntil([&] { return Incoming().size() >= before + 2; }));
    const QList<TFrame> frames = IncomingAfter(before);
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames.at(0).Command, perimetry::PerCmd::Break);
    EXPECT_EQ(frames.at(1).Command, perimetry::PerCmd::Start);
    const int restart = safe - 1;
    EXPECT_EQ(Payload(TLink::Scan, frames.at(1)),
              QByteArray::fromHex(QByteArray::number(restart & 0xFF, 16).rightJustified(2, '0') +
                                  QByteArray::number(restart >> 8, 16).rightJustified(2, '0') + "00"));
    EXPECT_EQ(Window->Session().ArtEye()->Position(), restart);
}

TEST_F(MeasureRun, AMaximumOfZeroCancelsAtTheFirstArtifact)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    SetLimits();
    ASSERT_NO_FATAL_FAILURE(SetMaxArtifacts(0));
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Tick();
    Levels[0] = 0;
    Tick();
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_TRUE(Messages.contains(QStringLiteral("Acquisition cancelled: too many artifacts")))
        << Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Raw().CycleCount, 0);
    EXPECT_EQ(Window->StatusText(1), QStringLiteral("Idle"));
}

// Samples are digits around 2048 times the range / 2047.5; at range 1e-5 a digit is 4.884 nV.
// With "Chan 1 - Only Artifacts" off every sampled channel is checked.
TEST_F(MeasureRun, ScalesTheSamplesByTheChannelRange)
{
    Channels = 3;
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Raw().ChannelRecord(1).VMax = 1e-5f;
    Raw().ChannelRecord(2).VMax = 1e-4f;
    EXPECT_EQ(Window->AcquisitionMask(), 3u);
    Levels = {2148, 1948, 2048, 2048, 2048, 2048};
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Tick();
    EXPECT_NEAR(Window->ChannelGain(1), 1e-5 / 2047.5, 1e-7 * 1e-5 / 2047.5);
    EXPECT_FLOAT_EQ(Raw().GetBioBuffer(1)[5], float(100 * Window->ChannelGain(1)));
    EXPECT_FLOAT_EQ(Raw().GetBioBuffer(2)[5], float(-100 * Window->ChannelGain(2)));
    float shown = 0;
    Window->MScope->GetValues(1, 1, &shown, 1);
    EXPECT_FLOAT_EQ(shown, 100);
    Window->MScope->GetValues(2, 1, &shown, 1);
    EXPECT_FLOAT_EQ(shown, -100);
    EXPECT_EQ(Window->Session().Position(), PerTick + 1);
}

// The artificial eye replaces the board: channel after channel 90 % of the one before, the
// digits the value / gain cut to -2047..2048.
TEST_F(MeasureRun, TheArtificialEyeFeedsEveryChannelAtNinetyPercentOfTheOneBefore)
{
    Configure(false, "[ArtBio]\r\nEnabled=1\r\nVoltage=500\r\nWaveLength=40\r\nWaves=1\r\n");
    Channels = 7;
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    ASSERT_TRUE(Window->ArtBioEnabled());
    for (int c = 1; c <= 3; ++c)
        Raw().ChannelRecord(c).VMax = 1e-4f;
    SetLimits(0);
    // A window of 20 s holds the whole tick.
    Window->cbXRange->setCurrentIndex(7);
    Window->cbXRangeChange();
    PerTick = 1200;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Tick();
    const std::vector<float> &one = Raw().GetBioBuffer(1);
    const std::vector<float> &two = Raw().GetBioBuffer(2);
    const std::vector<float> &three = Raw().GetBioBuffer(3);
    int signal = 0;
    for (int i = 0; i < PerTick; ++i) {
        const double tolerance = 1e-6 * std::fabs(one[size_t(i)]) + 1e-18;
        EXPECT_NEAR(two[size_t(i)], 0.9 * one[size_t(i)], tolerance);
        EXPECT_NEAR(three[size_t(i)], 0.81 * one[size_t(i)], tolerance);
        if (std::fabs(one[size_t(i)]) > 1e-7) ++signal;
    }
    EXPECT_GT(signal, 100) << "the eye answered nothing";
    float shown = 0;
    for (int i = 1; i <= PerTick; ++i) {
        Window->MScope->GetValues(1, i, &shown, 1);
        EXPECT_EQ(shown, std::clamp(std::trunc(one[size_t(i - 1)] / Window->ChannelGain(1)), -2047.0, 2048.0));
    }
}

// "Continue" without cbAuto asks after every cycle and never starts the next by itself.
TEST_F(MeasureRun, ContinueWithoutAutoAsksAfterEveryCycle)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Auto(false, 3);
    FormAnswers[QStringLiteral("fmMPreview")] = [](QDialog &) { return int(mrOk); };
    PerTick = 6000;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    TickToEnd();
    EXPECT_EQ(Forms.count(QStringLiteral("fmMPreview")), 1);
    EXPECT_EQ(Raw().CycleCount, 1);
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_TRUE(Window->btnStartNext->isEnabled());
    for (int cycle = 2; cycle <= 3; ++cycle) {
        ASSERT_TRUE(ClickVisible(Window->btnStartNext));
        EXPECT_EQ(Window->StatusText(0).left(6), QStringLiteral("Scan ") + QString::number(cycle));
        TickToEnd();
        EXPECT_EQ(Forms.count(QStringLiteral("fmMPreview")), cycle);
        EXPECT_EQ(Raw().CycleCount, cycle);
        EXPECT_EQ(Window->State(), TAcqState::asReady);
    }
    // A new start asks before the cycles go.
    Answers << mrNo;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    EXPECT_TRUE(Messages.contains(QStringLiteral("Already collected cycles will be lost - Continue?")));
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_EQ(Raw().CycleCount, 3);
}

TEST_F(MeasureRun, AnalyseAfterADiscardedCycleGivesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Auto(false);
    FormAnswers[QStringLiteral("fmMPreview")] = [](QDialog &) { return int(mrCancel); };
    PerTick = 6000;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    TickToEnd();
    EXPECT_EQ(Forms.count(QStringLiteral("fmMPreview")), 1);
    EXPECT_EQ(Raw().CycleCount, 0);
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    EXPECT_EQ(Window->result(), TfmMeasure::kNothing);
}

// "Preview" ends the window with 9 showing the cycle's own curves; shown again, the window asks
// anew, and "Accept" then averages it.
TEST_F(MeasureRun, PreviewEndsWithNineAndAsksAgainWhenShownAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Auto(false);
    QList<int> answers{mrRetry, mrOk};
    FormAnswers[QStringLiteral("fmMPreview")] = [&](QDialog &) { return answers.takeFirst(); };
    PerTick = 6000;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    TickToEnd();
    EXPECT_EQ(Forms.count(QStringLiteral("fmMPreview")), 1);
    EXPECT_TRUE(Window->PreviewPending());
    EXPECT_EQ(Raw().DataTake, 1);
    EXPECT_EQ(Raw().CycleCount, 0);
    ASSERT_TRUE(Window->ModalTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !Window->isVisible(); }));
    EXPECT_EQ(Window->result(), TfmMeasure::kPreview);

    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return Forms.count(QStringLiteral("fmMPreview")) == 2; }));
    EXPECT_FALSE(Window->PreviewPending());
    EXPECT_EQ(Raw().CycleCount, 1);
    EXPECT_EQ(Raw().DataTake, 0);
}

TEST_F(MeasureRun, AutoCyclesRunOneAfterTheOtherAndAverage)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Auto(true, 2);
    PerTick = 6000;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    for (int i = 0; i < 100000 && Raw().CycleCount == 0 && Window->State() == TAcqState::asRunning; ++i)
        Window->AdcClockTimer();
    EXPECT_EQ(Raw().CycleCount, 1);
    EXPECT_EQ(Window->State(), TAcqState::asRunning) << "the second cycle starts by itself";
    EXPECT_EQ(Window->CyclesLeft(), 1);
    TickToEnd();
    EXPECT_EQ(Raw().CycleCount, 2);
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_EQ(Raw().GetChannelAverages(1), 2);
    EXPECT_TRUE(Forms.filter(QStringLiteral("fmMPreview")).isEmpty());
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    EXPECT_EQ(Window->result(), TfmMeasure::kAccepted);
}

// The mode of two half cycles: the progress is at 50 % when the second half begins, "Rest"
// counts down over both halves, the extraction runs after each and only one beep ends them.
TEST_F(MeasureRun, TheRatioModeRunsTwoHalvesWithOneProgress)
{
    Open();
    ASSERT_FALSE(ApplicationTerminated());
    Window->MClock->stop();
    // The ratio mode is an LED mode, which the dartboard's list does not offer: made current
    // as a stimulator with LEDs would have it.
    ModeGen().BuildModeList(ProgIni(), 60, -1);
    const int index = ModeGen().IndexOfModeName(QStringLiteral("LED-NonLinarity"));
    ASSERT_EQ(ModeGen().GetModeName(index), QStringLiteral("LED-NonLinarity"));
    ModeGen().SetMode(index, Raw().GetSegmentCount(), 60);
    Window->UpdateModeDisplay();
    ASSERT_EQ(Raw().GetModeCode(), 0x4811u);
    Raw().SetChannelMask(1);
    Window->Session().SetSampleSource([this](int, uint16_t *Dest, int Count) {
        if (!Dest) return 0;
        const int n = std::min(Count, PerTick);
        std::fill_n(Dest, n, uint16_t(2058));
        return n;
    });
    Window->show();
    Auto(true);
    PerTick = 200;
    const int beeps = Window->Beeps();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Tick();
    const int max = Window->ggProgress->maximum();
    EXPECT_LT(Window->ggProgress->value(), max / 2);
    const QString firstRest = Window->lbTRest->text();
    for (int i = 0; i < 100000 && Window->HalfMarker() == 0; ++i)
        Tick();
    ASSERT_EQ(Window->HalfMarker(), 2);
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    EXPECT_TRUE(Window->StatusText(0).endsWith(QStringLiteral(" / 1:2"))) << Window->StatusText(0).toStdString();
    EXPECT_EQ(Window->Beeps(), beeps + 2) << "two starts, no beep between the halves";
    Tick();
    EXPECT_GE(Window->ggProgress->value(), max / 2);
    EXPECT_GE(Window->Progress->text(), QStringLiteral("[50%]"));
    EXPECT_LT(Window->lbTRest->text(), firstRest);
    TickToEnd();
    EXPECT_EQ(Window->Beeps(), beeps + 3);
    EXPECT_EQ(Raw().CycleCount, 1);
}

// No samples for a whole time-out period stops the run with its texts.
TEST_F(MeasureRun, TheTimeOutStopsTheRunWithItsTexts)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    ASSERT_TRUE(ClickVisible(Window->btnBioSignal));
    EXPECT_EQ(Window->RunKind(), TfmMeasure::kRunBiosignal);
    EXPECT_TRUE(Window->SampleTOUT->isActive());
    Window->SampleTOUTTimer(); // the start counts as seen
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    Tick();
    Window->SampleTOUTTimer();
    EXPECT_EQ(Window->State(), TAcqState::asRunning);
    EXPECT_TRUE(Messages.isEmpty());
    PerTick = 0;
    Tick();
    Window->SampleTOUTTimer();
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    const QString texts = Messages.join(QLatin1Char('|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Runtime Error occured!"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Measurement Hardware does not respond - check all cables!")))
        << texts.toStdString();
    Window->SampleTOUTTimer();
    EXPECT_FALSE(Window->SampleTOUT->isActive());
}

// Unequal sample counts go to the exception log at most once a second, with the count since
// the last line.
TEST_F(MeasureRun, LostDataIsLoggedAtMostOnceASecond)
{
    Channels = 3;
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    TTestClock clock;
    const TScopedClock scoped(clock);
    QFile::remove(WritableProgramDir() + QStringLiteral("/except.log"));
    ASSERT_TRUE(ClickVisible(Window->btnBioSignal));
    Short = 10;
    Tick(5);
    clock.Advance(999);
    Tick();
    clock.Advance(1);
    Tick(2);
    QFile log(WritableProgramDir() + QStringLiteral("/except.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << log.fileName().toStdString();
    EXPECT_TRUE(lines.at(0).trimmed().endsWith(": Lost Data: 10")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).trimmed().endsWith(": Lost Data: 60")) << lines.at(1).toStdString();
    // Only the smallest count is processed.
    EXPECT_EQ(Window->Session().Position(), 1 + 8 * (PerTick - 10));
}

// A board that keeps delivering after the stop ends the wait after its bound with "Stop
// timeout"; meanwhile the run's buttons and the pages refuse.
TEST_F(MeasureRun, TheStopWaitIsBoundedAndRefusesTheRunsControls)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Window->Session().SetSimulated(false);
    TSteppingClock clock(1);
    const TScopedClock scoped(clock);
    ASSERT_TRUE(ClickVisible(Window->btnBioSignal));
    Tick();
    Drained = true;
    int inside = 0;
    int refusedPages = 0;
    OnRead = [&](int, uint16_t *Dest) {
        if (Dest || !Window->RunBusy()) return;
        if (inside++ > 0) return;
        Window->btnStartTestClick();
        Window->btnBioSignalClick();
        Window->btnStopClick();
        Window->btnGoAnalyseClick();
        if (!Window->pcSettingsChanging(1)) ++refusedPages;
        if (!Window->pcSettings->tabBar()->isEnabled()) ++refusedPages;
    };
    ASSERT_TRUE(ClickVisible(Window->btnStop));
    EXPECT_GT(inside, 0);
    EXPECT_EQ(refusedPages, 2);
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_FALSE(Window->isHidden()) << "Analyse ran inside the stop";
    EXPECT_FALSE(Window->RunBusy());
    EXPECT_TRUE(Window->pcSettings->tabBar()->isEnabled());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Stop timeout"))) << LogTexts().join('|').toStdString();
    EXPECT_LE(inside, TfmMeasure::kStopWaitPasses);
}

// The extraction processes messages between segments; a start that arrives then is refused.
TEST_F(MeasureRun, AStartArrivingDuringTheExtractionIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Auto(true);
    PerTick = 6000;
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    bool busyInside = false;
    bool clicked = false;
    const int runSteps = Raw().GetModeRecord().RunSteps;
    OnRead = [&](int, uint16_t *Dest) {
        if (!Dest || clicked) return;
        if (Window->Session().CurrentStep() + 6000 / StepSamples() + 1 < runSteps) return;
        clicked = true;
        QTimer::singleShot(0, Window.get(), [&] {
            busyInside = Window->RunBusy();
            Window->btnStartTest->click();
        });
    };
    const int beeps = Window->Beeps();
    TickToEnd();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_EQ(Raw().CycleCount, 1);
    EXPECT_EQ(Window->Beeps(), beeps + 1);
}

// The live display: the scale follows the range and the zoom, the red marker lines show only
// with an artifact level, the labels hide and move channels.
TEST_F(MeasureRun, TheLiveDisplayScalesZoomsAndHidesChannels)
{
    // Channel 2 recorded: the label of an inactive channel is disabled.
    Channels = 3;
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    Raw().ChannelRecord(1).VMax = 1e-4f;
    Window->UpdateScopeScale();
    EXPECT_EQ(Window->lbYAxis->text(), FormatVolts(2, NiceStepSize(4, 1e-4f)) + QStringLiteral("/Div"));
    EXPECT_FLOAT_EQ(Window->MScope->SampleMax(), 2252.8f);
    Window->SetScopeZoom(2.0);
    EXPECT_EQ(Window->lbYAxis->text(), FormatVolts(2, NiceStepSize(4, 5e-5f)) + QStringLiteral("/Div  200%"));
    EXPECT_FLOAT_EQ(Window->MScope->SampleMax(), 1126.4f);
    EXPECT_TRUE(Window->ScpZoomItems.at(2)->isChecked());
    SetLimits(0);
    EXPECT_EQ(Window->MScope->MarkerKind(3), 0);
    SetLimits(10);
    EXPECT_EQ(Window->MScope->MarkerKind(3), 3);
    EXPECT_EQ(Window->MScope->MarkerKind(1), 3);

    ASSERT_TRUE(
        ClickVisible(Window->pcSettings->tabBar(),
                     Window->pcSettings->tabBar()->tabRect(Window->pcSettings->indexOf(Window->tsRecord)).center()));
    QLineEdit *label = Window->MLabels[1];
    EXPECT_EQ(label->text(), Raw().GetChannelRecord(2).Name);
    ASSERT_TRUE(ClickVisible(label));
    EXPECT_FALSE(Window->MScope->GetChanVisible(2));
    EXPECT_EQ(Window->focusWidget(), Window->btnStop);
    Window->MLabelClick(2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(Window->MScope->GetChanOffset(2), Window->MScope->SampleMax() / 10);
    Window->MLabelClick(2, Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(Window->MScope->GetChanVisible(2));
    Window->MLabelClick(2, Qt::LeftButton, Qt::AltModifier);
    EXPECT_FLOAT_EQ(Window->MScope->GetChanOffset(2), 0);
    Window->MLabelClick(2, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(Window->MScope->GetChanVisible(2));

    // The time window: the sample count and a tenth of it as the grid.
    Window->cbXRange->setCurrentIndex(3);
    Window->cbXRangeChange();
    EXPECT_EQ(Window->MScope->SampleCount(),
              int(std::ceil(Raw().GetSamplesPerFrame() * Raw().GetSyncFreq() * 1.0)) + 1);
    EXPECT_FLOAT_EQ(Window->MScope->GridSizeX(), Window->MScope->SampleCount() / 10.0f);
    ExpectLaidOut(*Window);
}

// "Run DSP" takes the recorded part of every sampled channel, and only while idle.
TEST_F(MeasureRun, RunDspOffersTheRecordedPart)
{
    Channels = 3;
    ASSERT_NO_FATAL_FAILURE(OpenRun());
    int curves = -1;
    int length = 0;
    QString name;
    FormAnswers[QStringLiteral("fmDspProz")] = [&](QDialog &Dialog) {
        auto &form = static_cast<TfmDspProz &>(Dialog);
        curves = form.CurveCount;
        length = form.Curves[0].Count;
        name = form.Curves[1].Name;
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(ClickVisible(Window->btnBioSignal));
    Tick(2);
    emit Window->ScopePopup->aboutToShow();
    EXPECT_FALSE(Window->ScpDSP->isEnabled());
    ASSERT_TRUE(ClickVisible(Window->btnStop));
    emit Window->ScopePopup->aboutToShow();
    EXPECT_TRUE(Window->ScpDSP->isEnabled());
    Window->ScpDSP->trigger();
    EXPECT_EQ(Forms.count(QStringLiteral("fmDspProz")), 1) << Forms.join('|').toStdString();
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(length, 2 * PerTick);
    EXPECT_EQ(name, QStringLiteral("Chan 2"));
}
