#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace measuretest;
using mfwindows::TAcqState;
using mfwindows::TOpKind;

namespace {
// The data of a frame the peer received, after its header.
QByteArray Payload(TLink Format, const TTranscriptLine &Line)
{
    return Line.Raw.mid(Format == TLink::Scan ? 4 : 8);
}

class MeasureRun : public MeasureFixture, public ::testing::WithParamInterface<TLink>
{
protected:
    TLink Format() const { return GetParam(); }

    // Ticks a channel on the Channels page, as the operator does.
    void Record(int Channel)
    {
        QCheckBox *box = Window->ChannelRows().at(Channel - 1).Active;
        if (!box->isChecked()) box->click();
    }

    void Open()
    {
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 7500);
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(Format()));
        Window->MClock->stop();
        const int index = Window->rgModeSel->findText(QStringLiteral("FOK"));
        ASSERT_GE(index, 0);
        Window->rgModeSel->setCurrentIndex(index);
        Window->rgModeSelChange(Window->rgModeSel);
        Record(1);
        // The board as the test drives it: each read gives the level of its channel.
        Window->Session().SetSampleSource([this](int Channel, uint16_t *Dest, int Count) {
            if (!Dest) return 0;
            const int n = std::min(Count, PerPoll);
            for (int i = 0; i < n; ++i)
                Dest[i] = Levels[size_t(Channel - 1)];
            return n;
        });
        Window->AdcClock->setInterval(1000000);
        Window->SampleTOUT->setInterval(1000000);
        Window->show();
    }

    // The frames of Command the peer received after the first Skip of them.
    QList<QByteArray> ReceivedFrames(uint8_t Command) const
    {
        QList<QByteArray> frames;
        for (const TTranscriptLine &line : Transcript())
            if (line.Incoming && line.Command == Command) frames << Payload(Format(), line);
        return frames;
    }

    void Poll(int Times = 1)
    {
        for (int i = 0; i < Times && Window->AcqState() == TAcqState::asRunning; ++i)
            Window->AdcClockTimer();
    }

    // Polls until the take is complete, within a bound.
    void PollToEnd()
    {
        for (int i = 0; i < 10000 && Window->AcqState() == TAcqState::asRunning; ++i)
            Window->AdcClockTimer();
    }

    // Upper and lower limit at 95 % of the range: +-1946 counts.
    void SetLimits()
    {
        Window->tbArtLvlMax->setValue(5);
        Window->tbArtLvlMin->setValue(5);
    }

    // One take, accepted automatically.
    void AutoAccept()
    {
        Window->cbAuto->setChecked(true);
        Window->edCycleCnt->setText(QStringLiteral("1"));
    }

    std::array<uint16_t, 6> Levels{2058, 2058, 2058, 2058, 2058, 2058};
    int PerPoll = 6000;
};
} // namespace

TEST_P(MeasureRun, ProgramsTheStimulatorWithTheMode)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const qsizetype before = Received().size();
    ASSERT_TRUE(Window->SettingsChanged());
    EXPECT_TRUE(Window->TestInit());
    EXPECT_FALSE(Window->SettingsChanged());
    EXPECT_FALSE(Window->DataLost());
    EXPECT_FALSE(Window->TestInit()); // nothing changed since
    ASSERT_TRUE(WaitReceived(0x30, 1));
    const QList<uint8_t> series = Received().mid(before);
    const TMfMode &mode = Window->RawData().GetModeRecord();
    const qsizetype chunks = mfwindows::SequenceChunks(mode).size();
    QList<uint8_t> expected{0x12};
    for (qsizetype i = 0; i < chunks; ++i)
        expected << 0x14;
    expected << 0x15 << 0x31 << 0x11 << 0x53 << 0x30;
    EXPECT_EQ(series, expected);

    EXPECT_EQ(ReceivedFrames(0x12).value(0), mfwindows::SequenceHeader(mode));
    EXPECT_EQ(ReceivedFrames(0x14).value(0), mfwindows::SequenceChunks(mode).value(0));
    EXPECT_EQ(ReceivedFrames(0x15).value(0), mfwindows::SegmentShiftsData(mode));
    EXPECT_EQ(ReceivedFrames(0x31).value(0).size(), 33);
    const QByteArray block = ReceivedFrames(0x11).value(0);
    ASSERT_EQ(block.size(), 36);
    EXPECT_EQ(uint8_t(block.at(1)), Window->RawData().GetResolution());
    EXPECT_EQ(uint8_t(block.at(2)), 0x0F);                                     // Monitor Hexagons
    EXPECT_EQ(block.mid(4, 9), QByteArray::fromHex("000000FFFFFF000000"));     // background, light, dark
    EXPECT_EQ(block.mid(18, 2), QByteArray::fromHex("0400"));                  // distortion 4.0
    EXPECT_EQ(uint8_t(block.at(22)), 1);                                       // cross
    EXPECT_EQ(uint8_t(block.at(27)), Window->RawData().GetSegmentCount() / 2); // centre segment - 1
    // Version 3.20.4 of our stimulator: the older geometry form.
    EXPECT_EQ(ReceivedFrames(0x53).value(0), QByteArray::fromHex("6400000000"));
    EXPECT_EQ(Window->RawData().StimBlock.Bytes[44], 21);
    EXPECT_EQ(Window->RawData().StimBlock.OnColor(), 0xFFFFFFu);
}

TEST_P(MeasureRun, DarkSegmentsGoWithTheSeries)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->PageButton(6)));
    Window->cvTestsCombClick(Window->cvTests, 3);
    Window->cvTestsCombClick(Window->cvTests, 9);
    Window->cvTestsCombClick(Window->cvTests, 3);
    EXPECT_TRUE(Window->DarkSegmentsChanged());
    Window->cbOffSegsWhite->setChecked(true);
    ASSERT_TRUE(Window->TestInit());
    const QByteArray mask = ReceivedFrames(0x31).value(0);
    ASSERT_EQ(mask.size(), 33);
    EXPECT_EQ(uint8_t(mask.at(0)), 31);
    EXPECT_EQ(uint8_t(mask.at(1)), 1);    // white off segments, version 3.20.4
    EXPECT_EQ(uint8_t(mask.at(3)), 0x02); // segment 9 is bit 1 of byte 1
    EXPECT_EQ(uint8_t(mask.at(2)), 0x00);
}

TEST_P(MeasureRun, StartRecordsOneTakeToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    AutoAccept();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    ASSERT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->OpKind(), TOpKind::okRecord);
    EXPECT_TRUE(Window->btnPause->isEnabled());
    EXPECT_FALSE(Window->rgModeSel->isEnabled());
    EXPECT_EQ(Window->ActivityText(), QStringLiteral("Scan 1"));
    EXPECT_EQ(Window->StatusText(1), QStringLiteral("Busy"));
    ASSERT_TRUE(WaitReceived(0x22, 1));
    EXPECT_EQ(ReceivedFrames(0x22).value(0), QByteArray::fromHex("000000"));
    const int beeps = Window->Beeps();

    PollToEnd();
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->RawData().CountValidTakes(), 1);
    EXPECT_EQ(Window->Beeps(), beeps + 1);
    EXPECT_TRUE(Window->btnStartNext->isEnabled());
    EXPECT_TRUE(Window->rgModeSel->isEnabled());
    EXPECT_EQ(Window->StatusText(1), QStringLiteral("Idle"));
    EXPECT_EQ(Window->Session().ArtifactCount(), 0);
    ASSERT_TRUE(WaitReceived(0xFE, 1));
    EXPECT_EQ(Received().count(0xFE), 1);
    // Every stored sample is the board's level in volts.
    TScanRawData &raw = Window->RawData();
    const double gain = raw.GetChannelRecord(1).VMax / 2047.5;
    const std::vector<float> &bio = raw.GetTake(0).RawBio[0];
    ASSERT_EQ(int(bio.size()), raw.GetBioLength());
    EXPECT_FLOAT_EQ(bio.front(), float(10 * gain));
    const TMfMode &mode = raw.GetModeRecord();
    const size_t last = size_t((mode.RunSteps - 1) * mode.SamplesPerStep - 1);
    ASSERT_LT(last, bio.size());
    EXPECT_FLOAT_EQ(bio[last], float(10 * gain));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

// The window keeps the size of the analysis window: the artifact count a run starts with must
// fit beside the other controls.
TEST_P(MeasureRun, TheArtifactCountOfARunIsShownWhole)
{
    Host.Place = QRect(0, 0, 1024, 768);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->size(), QSize(1024, 768));
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    ASSERT_EQ(Window->lbACnt->text(), QStringLiteral("0 of 1000"));
    QCoreApplication::processEvents();
    EXPECT_GE(Window->lbACnt->width(), Window->lbACnt->sizeHint().width());
    EXPECT_LE(Window->lbACnt->mapTo(Window.get(), QPoint(Window->lbACnt->width(), 0)).x(), Window->width());
}

TEST_P(MeasureRun, ArtifactRewindsToTheLastCleanStep)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetLimits();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    // The start sets the window's own clock; only the test polls here. The first start must be
    // in the transcript before the starts are counted.
    Window->AdcClock->setInterval(1000000);
    ASSERT_TRUE(WaitReceived(0x22, 1));
    const TMfMode &mode = Window->RawData().GetModeRecord();
    const int sps = mode.SamplesPerStep;
    ASSERT_GT(sps, 0);
    ASSERT_GT(Window->Session().LeadIn(), 1);
    // Clean blocks up to step 3 + lead-in, then one with an artifact in its middle.
    PerPoll = sps;
    Poll(Window->Session().LeadIn() + 3);
    const int s = Window->Session().CurrentStep();
    const int h = Window->Session().HighWater();
    // The position is the next sample's: after n whole steps it is in step n + 1.
    EXPECT_EQ(s, Window->Session().LeadIn() + 4);
    EXPECT_EQ(h, 4);
    std::vector<uint16_t> block(size_t(sps), 2058);
    block[size_t(sps / 2)] = 4000;
    Window->Session().SetSampleSource([&](int, uint16_t *Dest, int Count) {
        if (!Dest) return 0;
        const int n = std::min(Count, sps);
        std::copy_n(block.begin(), n, Dest);
        return n;
    });
    const qsizetype starts = Received().count(0x22);
    Poll();
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->Session().ArtifactCount(), 1);
    EXPECT_EQ(Window->lbACnt->text(), QStringLiteral("1 of 1000"));
    EXPECT_EQ(Window->Session().Position(), (h - 1) * sps + 1);
    EXPECT_EQ(Window->Session().StoreFrom(), (s - 1) * sps + 1);
    ASSERT_TRUE(WaitReceived(0x22, starts + 1));
    EXPECT_EQ(ReceivedFrames(0x22).last(), mfwindows::StartData(h - 1, 0));
    EXPECT_EQ(Received().count(0xFE), 1);
}

TEST_P(MeasureRun, TheThousandthArtifactCancels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetLimits();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    // Only the test polls here: a busy machine lets the window's own clock in between, also
    // while a restart after an artifact waits for its answer.
    Window->AdcClock->stop();
    Window->AdcClock->setInterval(1000000);
    Levels[0] = 4000;
    PerPoll = 20;
    Poll(999);
    EXPECT_EQ(Window->Session().ArtifactCount(), 999);
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_TRUE(Messages.isEmpty());
    Poll();
    EXPECT_EQ(Window->Session().ArtifactCount(), 1000);
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Acquisition cancelled: too many artifacts")});
    EXPECT_EQ(Window->RawData().CountValidTakes(), 0);
}

TEST_P(MeasureRun, OnlyChannelOneMayRejectWhenItIsTheArtifactChannel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetLimits();
    Record(2);
    Window->cbArtifact1Ch->setChecked(true);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Levels[1] = 4000;
    Poll();
    EXPECT_EQ(Window->Session().ArtifactCount(), 0);
    Levels[0] = 100;
    Poll();
    EXPECT_EQ(Window->Session().ArtifactCount(), 1);
}

TEST_P(MeasureRun, TheArtificialSignalFallsOffByChannel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Record(2);
    Record(3);
    Window->cbForceArtBio->setChecked(true);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    PerPoll = 500;
    Poll();
    const TScanTake &take = Window->RawData().GetTake(Window->RawData().GetCurrentTake());
    int compared = 0;
    for (int i = 0; i < 500; ++i) {
        const float first = take.RawBio[0][size_t(i)];
        EXPECT_FLOAT_EQ(take.RawBio[1][size_t(i)], float(0.9 * first));
        EXPECT_FLOAT_EQ(take.RawBio[2][size_t(i)], float(0.81 * first));
        compared += first != 0;
    }
    EXPECT_GT(compared, 0);
}

TEST_P(MeasureRun, PauseRewindsAndResumesUnlessStopped)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    const int sps = Window->RawData().GetModeRecord().SamplesPerStep;
    PerPoll = sps;
    Poll(Window->Session().LeadIn() + 5);
    const int h = Window->Session().HighWater();
    ASSERT_TRUE(ClickVisible(Window->btnPause));
    {
        QStringList boxes;
        const TScopedMessageResponder responder([&](const TMessageRequest &Request) {
            boxes << Request.Text;
            return int(mrOk);
        });
        Poll();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Hit \"ok\" to finish pause!")});
    }
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->Session().Position(), (h - 1) * sps + 1);
    ASSERT_TRUE(WaitReceived(0x22, 2));
    EXPECT_EQ(ReceivedFrames(0x22).last(), mfwindows::StartData(h - 1, 0));

    // A Stop while the box is up ends the run.
    QTest::keyClick(Window->btnStartTest, Qt::Key_Pause);
    EXPECT_TRUE(Window->PauseRequest());
    {
        const TScopedMessageResponder responder([&](const TMessageRequest &) {
            Window->btnStop->click();
            return int(mrOk);
        });
        Poll();
    }
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->StatusText(1), QStringLiteral("Idle"));
    QTest::qWait(50);
    EXPECT_EQ(Received().count(0x22), 2);
}

TEST_P(MeasureRun, TestErgNeverRejectsAndCountsSweeps)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SetLimits();
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    Window->edERGcnt->setText(QStringLiteral("3"));
    const QImage empty = Window->spCheckRes->grab().toImage();
    ASSERT_TRUE(ClickVisible(Window->btnTestERG));
    ASSERT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->OpKind(), TOpKind::okTestErg);
    EXPECT_TRUE(Window->ActivityText().startsWith(QStringLiteral("Test-ERG: ")));
    EXPECT_EQ(Window->TestErgSweepsWanted(), 3);
    ASSERT_TRUE(WaitReceived(0x26, 1));
    const QByteArray command = ReceivedFrames(0x26).value(0);
    ASSERT_EQ(command.size(), 6);
    EXPECT_EQ(uint8_t(command.at(2)), 3);
    EXPECT_EQ(uint8_t(command.at(4)), 1); // 100 % density is the default
    Levels[0] = 4000;
    PerPoll = 100;
    PollToEnd();
    EXPECT_EQ(Window->Session().ArtifactCount(), 0);
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->TestErgSweepsDone(), 3);
    EXPECT_EQ(Window->ActivePageIndex(), 4);
    EXPECT_TRUE(Window->btnBaseWave->isEnabled());
    EXPECT_EQ(Window->RawData().CountValidTakes(), 0);
    // The sweeps' average is drawn on the result plot.
    const QImage plot = Window->spCheckRes->grab().toImage();
    EXPECT_NE(plot, empty);
    ASSERT_TRUE(ClickVisible(Window->btnBaseWave));
    EXPECT_TRUE(Window->lbDFT->text().startsWith(QStringLiteral("Ampl: "))) << Window->lbDFT->text().toStdString();
}

TEST_P(MeasureRun, BiosignalRunsUntilStopped)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->btnBioSignal));
    ASSERT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->OpKind(), TOpKind::okBiosignal);
    EXPECT_FALSE(Window->btnPause->isEnabled());
    ASSERT_TRUE(WaitReceived(0x22, 1));
    EXPECT_EQ(ReceivedFrames(0x22).value(0), QByteArray::fromHex("000080"));
    Poll(50);
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    // The recording asks before it stops the bio signal; No keeps it.
    Answers << int(mrNo);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    EXPECT_EQ(Window->OpKind(), TOpKind::okBiosignal);
    ASSERT_EQ(Messages.size(), 1);
    // The caption's doubled ampersand shows once in the box.
    EXPECT_EQ(Messages.first(), QStringLiteral("Clear Data & Start Scan will cause to stop Biosignal - Continue ?"));
    ASSERT_TRUE(ClickVisible(Window->btnStop));
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    ASSERT_TRUE(WaitReceived(0xFE, 1));
}

TEST_P(MeasureRun, WatchdogStopsASilentBoard)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Window->SampleTOUTTimer(); // the start counts as a block
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    PerPoll = 0;
    Poll();
    Window->SampleTOUTTimer();
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Runtime Error occured!")));
    EXPECT_TRUE(Messages.first().endsWith(QStringLiteral("Measurement Hardware does not respond - check all cables!")));
}

TEST_P(MeasureRun, ANewStartAsksBeforeItClearsTheTakes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    AutoAccept();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    PollToEnd();
    ASSERT_EQ(Window->RawData().CountValidTakes(), 1);
    Answers << int(mrNo);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Already collected cycles will be lost - Continue?")});
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->RawData().CountValidTakes(), 1);
    // "Continue" keeps the take and records the next.
    ASSERT_TRUE(ClickVisible(Window->btnStartNext));
    EXPECT_EQ(Window->ActivityText(), QStringLiteral("Scan 2"));
    PollToEnd();
    EXPECT_EQ(Window->RawData().CountValidTakes(), 2);
}

TEST_P(MeasureRun, TheLiveScopeShowsTheBlocks)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->MScope->SetSampleCount(1000);
    Window->MScope->SetChanEnabled(1, true);
    Window->MScope->SetChanVisible(1, true);
    Window->MScope->SetSampleMin(-2048);
    Window->MScope->SetSampleMax(2048);
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Levels[0] = 2548;
    PerPoll = 300;
    Poll(5);
    EXPECT_EQ(Window->MScope->GetValue(1, 1), 500.0f);
    EXPECT_EQ(Window->MScope->GetValue(1, 1000), 500.0f);
    const QImage image = Window->MScope->grab().toImage();
    const QRgb background = image.pixel(2, 2);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background;
    EXPECT_GT(drawn, 100);
}

// A stimulator that restarts during a take has lost it: the board stops and the operator is told.
TEST_P(MeasureRun, AliveWhileRunningStopsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    Poll(2);
    const uint8_t alive[] = {60, 0, 0x04, 0x32, 0x0F, 0x00};
    Window->StimMessage(nullptr, 0xF0, alive, int(sizeof alive));
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Stimulator restarted - acquisition stopped")});
    EXPECT_TRUE(Window->SettingsChanged());
    EXPECT_EQ(Window->RawData().CountValidTakes(), 0);
    ASSERT_TRUE(WaitReceived(0xFE, 1));
}

// The non-linearity mode records its two halves in one start: two takes, the second marked
// " / 1:2", and the completion beep only after the second.
TEST_P(MeasureRun, TheNonLinearityModeRecordsTwoHalves)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TModeGen &gen = ModeGen();
    gen.BuildModeList(ProgIni(), 60, -1);
    const int index = gen.IndexOfModeCode(0x4811);
    ASSERT_GE(index, 1);
    gen.SetMode(index, Window->RawData().GetSegmentCount(), 60);
    TMfMode mode;
    gen.GetCurrentMode(mode);
    Window->RawData().SetModeRecord(mode);
    ASSERT_GT(Window->RawData().GetBioLength(), 0);
    AutoAccept();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    const int beeps = Window->Beeps(); // the start's
    QStringList activities;
    for (int i = 0; i < 10000 && Window->AcqState() == TAcqState::asRunning; ++i) {
        if (activities.isEmpty() || activities.last() != Window->ActivityText()) activities << Window->ActivityText();
        Window->AdcClockTimer();
    }
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Scan 1"), QStringLiteral("Scan 2 / 1:2")}));
    EXPECT_EQ(Window->RawData().CountValidTakes(), 2);
    // The second half's start beeps, the first half's end does not.
    EXPECT_EQ(Window->Beeps(), beeps + 2);
    EXPECT_EQ(Window->HalfState(), 2);
    // The stimulus block went again for the second half, with its mark.
    ASSERT_TRUE(WaitReceived(0x11, 2));
    EXPECT_EQ(Received().count(0x11), 2);
}

// The artificial eye answers in every lit segment; a dark segment gives no response.
TEST_P(MeasureRun, ResponsesAreExtractedAfterTheTake)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->cvTestsCombClick(Window->cvTests, 5);
    Window->cbForceArtBio->setChecked(true);
    // No rejection: the artificial eye's responses exceed the default limits of the 20 uV range.
    Window->tbArtLvlMax->setValue(0);
    Window->tbArtLvlMin->setValue(0);
    AutoAccept();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    // Blocks of a paced board (100 ms, five times accelerated), which never jump the take's end.
    PerPoll = 510;
    PollToEnd();
    ASSERT_EQ(Window->RawData().CountValidTakes(), 1);
    TScanTake &take = Window->RawData().GetTake(0);
    auto peak = [&](int Segment) {
        const float *curve = SegmentBuffer(take.Segments, 1, Segment);
        float most = 0;
        for (int i = 0; curve && i < Window->RawData().GetRawLength(); ++i)
            most = std::max(most, std::abs(curve[i]));
        return most;
    };
    EXPECT_GT(peak(1), 1e-7f);
    EXPECT_GT(peak(31), 1e-7f);
    EXPECT_LT(peak(5), peak(1) / 20);
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("o.k."));
}

// A block that runs past the bio length goes on at position 1.
TEST_P(MeasureRun, ThePositionWrapsAtTheBioLength)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    const int b = Window->RawData().GetBioLength();
    int before = Window->Session().Position();
    while (Window->AcqState() == TAcqState::asRunning && before + PerPoll <= b) {
        Poll();
        before = Window->Session().Position();
    }
    ASSERT_EQ(Window->AcqState(), TAcqState::asRunning);
    Poll();
    EXPECT_EQ(Window->Session().Position(), before + PerPoll - b);
}

// The Pause key sets the request; pressed again before the poll took it, it is Enter.
TEST_P(MeasureRun, ASecondPauseKeyIsEnter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    // A field that has the focus, as the pause box's button would.
    auto *field = new QLineEdit(Window->tsScopes);
    field->show();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QSignalSpy enter(field, &QLineEdit::returnPressed);
    QTest::keyClick(field, Qt::Key_Pause);
    EXPECT_TRUE(Window->PauseRequest());
    EXPECT_EQ(enter.count(), 0);
    QTest::keyClick(field, Qt::Key_Pause);
    EXPECT_EQ(enter.count(), 1);
    ASSERT_TRUE(ClickVisible(Window->btnStop));
    // Idle, the key is the field's own again.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Pause);
    EXPECT_EQ(enter.count(), 1);
}

// The flash count comes from the field: 200 sweeps of FOK fit its bio buffer (the cut to what
// fits is the rule's table), a text that is no number runs ten.
TEST_P(MeasureRun, TestErgCountFromTheField)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    Window->edERGcnt->setText(QStringLiteral("200"));
    ASSERT_TRUE(ClickVisible(Window->btnTestERG));
    EXPECT_EQ(Window->TestErgSweepsWanted(), 200);
    EXPECT_EQ(Window->edERGcnt->text(), QStringLiteral("200"));
    ASSERT_TRUE(ClickVisible(Window->btnStop));
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    Window->edERGcnt->setText(QStringLiteral("ten"));
    ASSERT_TRUE(ClickVisible(Window->btnTestERG));
    EXPECT_EQ(Window->TestErgSweepsWanted(), 10);
    EXPECT_EQ(Window->ggProgress->maximum(), 10);
}

// With the online view shown, every new whole step updates the average once.
TEST_P(MeasureRun, TheOnlineAverageTakesEachStepOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->paOnline->show();
    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    const TScanRawData &raw = Window->RawData();
    const int sps = raw.GetModeRecord().SamplesPerStep;
    const int w = mfwindows::OnlineWindowSteps(raw.GetSamplePeriod(), sps);
    ASSERT_GT(w, 0);
    PerPoll = sps;
    const int polls = w + 6;
    Poll(polls);
    // After n polls the position is in step n + 1; updates ran from step w + 1 on.
    EXPECT_EQ(Window->OnlineAverageCount(), polls - w + 1);
    // Two steps in one block: one update, the windows do not overlap.
    PerPoll = 2 * sps;
    Poll();
    EXPECT_EQ(Window->OnlineAverageCount(), polls - w + 2);
    // The scope shows the average: the level is 10 counts above mid-scale, each window adds
    // 2 x 10 and takes half the first sample off, a(k+1) = (k a(k) + 20) / (k + 1) - a(k) / 2.
    double a = 0;
    for (int k = 0; k < Window->OnlineAverageCount(); ++k)
        a = (k * a + 20.0) / (k + 1) - a / 2;
    ASSERT_GT(Window->AvgScope->SampleCount(), 0);
    for (int j = 1; j <= Window->AvgScope->SampleCount(); ++j)
        ASSERT_NEAR(Window->AvgScope->GetValue(1, j), a, 1e-3) << j;
}

INSTANTIATE_TEST_SUITE_P(Links, MeasureRun, ::testing::Values(TLink::Scan, TLink::Sync), LinkName);

// On the sync link the programming waits for every answer and lets clicks through meanwhile;
// a start among them must not run half programmed.
TEST_F(MeasureFixture, RunButtonsWaitForTheProgramming)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Sync));
    Window->MClock->stop();
    Window->Session().SetSampleSource([](int, uint16_t *, int) { return 0; });
    int clicks = 0;
    QTimer::singleShot(0, Window.get(), [&] {
        EXPECT_TRUE(Window->Busy());
        Window->btnStartTest->click();
        Window->btnBioSignal->click();
        ++clicks;
    });
    ASSERT_TRUE(Window->TestInit());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Received().count(0x22), 0);
}

// A message the stimulator never answers leaves the settings to be programmed again.
TEST_F(MeasureFixture, AFailedSeriesIsProgrammedAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Sync, "{\"command\": 18, \"nth\": 1, \"fault\": \"silence\"}\n"));
    Window->MClock->stop();
    EXPECT_FALSE(Window->TestInit());
    EXPECT_TRUE(Window->SettingsChanged());
    EXPECT_FALSE(Window->Busy());
    EXPECT_TRUE(Window->TestInit());
    EXPECT_FALSE(Window->SettingsChanged());
    ASSERT_TRUE(WaitReceived(0x12, 2));
}
