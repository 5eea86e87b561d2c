// What the image frames report to the main window: segment and fixation clicks, free spots and
// the grid placement. Taken while idle (after the question when averages would be lost),
// refused otherwise with the frame set back to the step; a taken spot goes to the stimulator.

#include "devices/spot/controls/spot_view.h"
#include "devices/spot/free_spot_form.h"
#include "fullfield/recording/tests/imaging_frame_fixture.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kFocalSpot = 81;
constexpr int kFreeSpot = 84;
constexpr int kPatNo = 7;

// How the operator meets a change: the run state, averages in the step, the answer.
struct TSituation
{
    // Shown through SCOPED_TRACE, so a failed check names its situation.
    const char *Name;
    uint8_t State;
    bool Averages;
    int Answer;
    // Whether the change is expected to reach the step; the checks derive their expected values
    // from it.
    bool Taken;
};

// Other tests pick entries by index: 0 is idle without averages, 2 is averages kept, 3 is
// acquiring. Add new situations at the end. While acquiring, the prepared answer is yes although
// no question is expected, so a question asked by mistake would let the change through and fail
// the checks.
const TSituation kSituations[] = {
    {"idle without averages", rsIdle, false, mrNo, true},
    {"idle, averages given up", rsIdle, true, mrYes, true},
    {"idle, averages kept", rsIdle, true, mrNo, false},
    {"acquiring", rsAcquiring, false, mrYes, false},
};

class FrameHandlers : public ImagingFrameFixture
{
protected:
    // The scanning-laser frame over a 19-field focal spot step: spot 3, fixation on field 10.
    TfrZQSLO &OpenFocalSpotFrame()
    {
        UseSwitches({.ZQSLO = true});
        SelectPatient(kPatNo);
        Step().SetStimCode(kFocalSpot);
        // Resolution 2 is the 19-field layout, whose central field is 10. Spot 3 and fixation 10
        // are the values a refused change must leave in place.
        Step().SpotRes = 2;
        Step().Spot = 3;
        Step().SpotDist = 1;
        Step().FixComb = 10;
        Step().SpotEnum = false;
        Port().OpenImagingFrame();
        EXPECT_TRUE(Port().SLOFrame());
        return *Port().SLOFrame();
    }

    // Brings step and session into the situation S just before the operator's action. Old averages
    // are dropped before new ones are made, and both session flags and the list of message boxes
    // are emptied, so whatever is found there afterwards comes from the action itself. The run
    // state goes in last.
    void Meet(const TSituation &S, const QString &Question)
    {
        Step().ClearAverages(0);
        if (S.Averages) Average();
        Port().Session().FRunState = rsIdle;
        Port().Session().FSpotPending = false;
        Port().Session().FReprogram = false;
        ClearBoxes();
        Answer(Question, S.Answer);
        Port().Session().FRunState = S.State;
    }

    void TearDown() override
    {
        // The last situation leaves the session acquiring, so it is put back to idle before the
        // base class takes the program down. Without a program there is no session to reset.
        if (m_program) Port().Session().FRunState = rsIdle;
        ImagingFrameFixture::TearDown();
    }
};

TEST_F(FrameHandlers, SpotSegment)
{
    const QString question = QStringLiteral("Changing spot segment will clear recorded data - proceed?");
    for (const TSituation &s : kSituations) {
        SCOPED_TRACE(s.Name);
        TfrZQSLO &frame = OpenFocalSpotFrame();
        Meet(s, question);
        // Hides a warning left by an earlier round, so that a visible one after the click belongs
        // to this click.
        frame.ShowWarning(false, QString());
        // The right button moves the spot; the fixation test below uses the left button on the
        // same view.
        frame.cvFundus->OnCombClick(frame.cvFundus, Qt::RightButton, TComb(5), 0, 0);

        // The question is due only when the change is possible and would cost averages. While
        // acquiring, the click is refused without asking.
        EXPECT_EQ(Boxes().contains(question), s.State == rsIdle && s.Averages);
        EXPECT_EQ(Step().Spot, s.Taken ? 5 : 3);
        EXPECT_EQ(Port().Session().FSpotPending, s.Taken);
        // Averages outlive the click only when the change was refused. In the first situation
        // there were none, so this is false there too.
        EXPECT_EQ(Step().HasAverages(), s.Averages && !s.Taken);
        // The view must agree with the step after a refusal as well: field 5 was clicked, but 3
        // has to be marked again.
        EXPECT_EQ(frame.cvFundus->ActiveComb(), s.Taken ? 5 : 3);
        EXPECT_EQ(!frame.lbWarning->isHidden(), s.State != rsIdle);
        if (s.State != rsIdle) {
            EXPECT_EQ(frame.lbWarning->text(), QStringLiteral("Stop first to change stimulus setup"));
        }
    }
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Try to set spot to segment 5")));
}

TEST_F(FrameHandlers, Fixation)
{
    // The two blanks after "stimulus" belong to the text; the box is looked up by the exact
    // string.
    const QString question = QStringLiteral("Changing stimulus  will clear recorded data - proceed?");
    for (const TSituation &s : kSituations) {
        SCOPED_TRACE(s.Name);
        TfrZQSLO &frame = OpenFocalSpotFrame();
        Meet(s, question);
        // With free fixation off the click is expected to select a field by its number, here 7,
        // and not a position.
        frame.cbFreeFix->setChecked(false);
        frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, TComb(7), 0, 0);

        EXPECT_EQ(Boxes().contains(question), s.State == rsIdle && s.Averages);
        EXPECT_EQ(Boxes().contains(QStringLiteral("Stop first to modify stimulus!")), s.State != rsIdle);
        EXPECT_EQ(Step().FixComb, s.Taken ? 7 : 10);
        EXPECT_EQ(Port().Session().FReprogram, s.Taken);
        EXPECT_EQ(Step().HasAverages(), s.Averages && !s.Taken);
        EXPECT_EQ(frame.cvFundus->GetFixation().Comb, s.Taken ? 7 : 10);
    }

    // The numbers on the stimulator change the stimulus as well; refused, the box goes back.
    TfrZQSLO &frame = OpenFocalSpotFrame();
    // Situation 3 is acquiring, situation 0 further down is idle without averages, so neither part
    // needs the question.
    Meet(kSituations[3], question);
    frame.cbNumbers->setChecked(true);
    // setChecked() does not emit clicked(), so the test reports the change to the port itself. The
    // fixation is passed unchanged, which leaves the check box as the only difference.
    Port().FixationChanged(&frame, frame.cvFundus->GetFixation());
    EXPECT_FALSE(frame.cbNumbers->isChecked());
    EXPECT_FALSE(Step().SpotEnum);
    Meet(kSituations[0], question);
    frame.cbNumbers->setChecked(true);
    Port().FixationChanged(&frame, frame.cvFundus->GetFixation());
    EXPECT_TRUE(Step().SpotEnum);
}

TEST_F(FrameHandlers, FreeSpotRefusalsSetTheFrameBack)
{
    const QString question = QStringLiteral("Changing spot stimulus will clear recorded data - proceed?");
    Step().SetStimCode(kFreeSpot);
    Step().FreeSpotX = 0.1f;
    Step().FreeSpotY = 0.2f;
    Step().FreeSpotRad = 0.05f;
    // Only the two refused situations are run: averages kept by answering no, and acquiring. A
    // spot that is taken is covered by FreeSpotLink below.
    for (const TSituation &s : {kSituations[2], kSituations[3]}) {
        SCOPED_TRACE(s.Name);
        // Run in each round before the frame is fetched, since the page is what provides the
        // free-spot frame for this stimulus.
        Port().UpdateRecordingPage();
        TfrFreeSpot *frame = Port().FreeSpotFrame();
        ASSERT_TRUE(frame);
        Meet(s, question);
        frame->svStimulus->SetPosX(-0.5f);
        frame->svStimulus->SetRadius(0.3f);
        frame->btnSend->click();

        EXPECT_EQ(Boxes().contains(QStringLiteral("Stop first to change stimulus")), s.State != rsIdle);
        // The step keeps 0.1 and the view returns from -0.5 to it; the radius likewise goes from
        // 0.3 back to 0.05.
        EXPECT_FLOAT_EQ(Step().FreeSpotX, 0.1f);
        EXPECT_FLOAT_EQ(frame->svStimulus->PosX(), 0.1f);
        EXPECT_FLOAT_EQ(frame->svStimulus->Radius(), 0.05f);
        // A refusal leaves the averages as they were: present in the first round, absent in the
        // second.
        EXPECT_EQ(Step().HasAverages(), s.Averages);
    }
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("New free spot data")));
}

TEST_F(FrameHandlers, TheScanningLaserFrameWarnsOfAFreeSpotWhileRunning)
{
    UseSwitches({.ZQSLO = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFreeSpot);
    Step().FreeSpotRad = 0.2f;
    Port().OpenImagingFrame();
    TfrZQSLO *frame = Port().SLOFrame();
    ASSERT_TRUE(frame);
    Meet(kSituations[3], QStringLiteral("Changing spot stimulus will clear recorded data - proceed?"));
    frame->btnDotPlus->click();
    frame->btnDotSend->click();
    EXPECT_FALSE(frame->lbWarning->isHidden());
    EXPECT_EQ(frame->lbWarning->text(), QStringLiteral("Stop first to change stimulus"));
    EXPECT_FLOAT_EQ(frame->svStimulus->Radius(), Step().FreeSpotRad);
    // This frame reports the refusal in its own label and opens no box, unlike the free-spot
    // frame, which shows a message.
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(FrameHandlers, GridIsWrittenIntoTheStepUnlessStored)
{
    struct Case
    {
        const char *Name;
        bool Stored;
        bool Averages;
    };
    for (const Case &c :
         {Case{"new", false, false}, Case{"new with averages", false, true}, Case{"stored", true, true}}) {
        SCOPED_TRACE(c.Name);
        Record().Stored = c.Stored;
        Step().PattScaleS = 100;
        Step().PattScaleL = 0;
        Step().PattScaleT = 0;
        Step().ClearAverages(0);
        if (c.Averages) Average();
        // The order is scale, left, top: 80 goes to PattScaleS, 5 to PattScaleL and -5 to
        // PattScaleT.
        std::array<int, 3> grid{80, 5, -5};
        Port().GridChanged(grid);
        EXPECT_EQ(Step().PattScaleS, c.Stored ? 100 : 80);
        EXPECT_EQ(Step().PattScaleL, c.Stored ? 0 : 5);
        EXPECT_EQ(Step().PattScaleT, c.Stored ? 0 : -5);
        // Writing a new grid drops the averages; a stored record keeps both its old grid and its
        // averages.
        EXPECT_EQ(Step().HasAverages(), c.Stored && c.Averages);
    }
}

// The free spot taken from the free-spot frame goes to our stimulation computer.
class FreeSpotLink : public VantrelLink
{
};

TEST_F(FreeSpotLink, ASpotTakenAfterTheQuestionIsSent)
{
    // JSON has no hexadecimal numbers, so 0x436 is sent as decimal 1078.
    StartStimulator(true, "{\"alive\": {\"version\": " + QByteArray::number(0x436) + "}}\n");
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    // The stimulator being ready is not yet idle; one clock event makes that step. The spot can
    // only be taken in the idle state, hence the check that follows.
    Invoke(&port, "ClockEvent");
    ASSERT_EQ(port.RunState(), rsIdle);

    TPortData &record = *port.Record();
    record.IsDefaultProgram = false;
    TTestSet &step = *record.GetCurrentStep();
    step.SetStimDevice(MonitorStimDevice());
    step.SetStimCode(kFreeSpot);
    step.AmplChannel[0].Active = true;
    // The curves are built from the active channels and the buffers sized before the sweep is
    // added. That sweep gives the step averages, without which the question would not appear.
    step.BuildCurveList();
    step.AllocateBuffers(step.SampleCount());
    const std::vector<float> sweep(size_t(step.SampleCount()), 1e-6f);
    step.AddSweep(1, sweep.data());
    port.UpdateRecordingPage();
    TfrFreeSpot *frame = port.FreeSpotFrame();
    ASSERT_TRUE(frame);

    const QString question = QStringLiteral("Changing spot stimulus will clear recorded data - proceed?");
    Answer(question, mrYes);
    frame->svStimulus->SetPosX(0.5f);
    frame->svStimulus->SetPosY(-0.25f);
    frame->svStimulus->SetRadius(0.1f);
    frame->btnSend->click();

    EXPECT_TRUE(Boxes().contains(question));
    EXPECT_FLOAT_EQ(step.FreeSpotX, 0.5f);
    EXPECT_FLOAT_EQ(step.FreeSpotY, -0.25f);
    EXPECT_FLOAT_EQ(step.FreeSpotRad, 0.1f);
    EXPECT_FALSE(step.HasAverages());
    // x 1000 as 16 bits little-endian: 500, -250, 100.
    ASSERT_TRUE(WaitReceived(QStringLiteral("sync 55")));
    const QStringList spots = Received().filter(QStringLiteral("sync 55 "));
    // Exactly one message may go out for one press of the button; a second would mean the spot was
    // sent twice.
    ASSERT_EQ(spots.size(), 1);
    // 500 is 0x01F4 and goes out as F4 01, -250 is 0xFF06 in two's complement and goes out as 06
    // FF, 100 is 0x0064 and goes out as 64 00.
    EXPECT_TRUE(spots.first().endsWith(QStringLiteral(" 55 F4 01 06 FF 64 00"))) << spots.first().toStdString();
}

} // namespace
