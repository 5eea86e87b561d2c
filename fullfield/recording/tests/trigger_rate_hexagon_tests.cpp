// The hexagon selection of a focal-spot step: shown for stimulus code 81 without the
// scanning-laser option, clicks written into the step, and what the main window sends after.

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/hexagon/sel_hexagon_form.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

constexpr int kFocalSpot = 81;

class HexagonSelection : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Launch();
        // 19 hexagons, the flashing one 3, a free fixation.
        Step().SetStimCode(kFocalSpot);
        Step().SpotRes = 2;
        Step().Spot = 3;
        Step().FixComb = 0;
    }
    // Looked up anew on each call, so it follows the record's current step instead of holding on
    // to an old one.
    TTestSet &Step() { return *Port().Record()->GetCurrentStep(); }
    // Calls the control's click handler with the hexagon number itself, so no mouse event or pixel
    // position has to be matched to a hexagon.
    static void Click(TfmSelHexagon &Form, Qt::MouseButton Button, int Comb)
    {
        Form.cvHexa->OnCombClick(Form.cvHexa, Button, TComb(Comb), 0, 0);
    }
};

// UpdateHexagonSelection both opens and frees the window, depending on the current step and the
// options. The test walks through the cases in turn: a focal-spot step opens it, a second call
// keeps it, and another stimulus code or the ZQSLO switch removes it.
TEST_F(HexagonSelection, ShownForFocalSpotStepsOnly)
{
    Port().UpdateHexagonSelection();
    TfmSelHexagon *form = Port().HexagonSelection();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Select Target Hexagon"));
    EXPECT_EQ(form->cvHexa->GetCombCount(), 19);
    EXPECT_EQ(form->cvHexa->ActiveComb(), 3);
    EXPECT_EQ(form->lbFix->text(), QStringLiteral("Free Fixation"));
    EXPECT_EQ(form->lbSpot->text(), QStringLiteral("3"));

    // Showing it again keeps the one window.
    Port().UpdateHexagonSelection();
    EXPECT_EQ(Port().HexagonSelection(), form);

    Step().SetStimCode(1);
    Port().UpdateHexagonSelection();
    EXPECT_FALSE(Port().HexagonSelection());

    Step().SetStimCode(kFocalSpot);
    // The switches are global to the process. The check after it is an EXPECT, which goes on after
    // a failure, so the switch is put back in either case and the window can open again below.
    ProgramSwitches().ZQSLO = true;
    Port().UpdateHexagonSelection();
    EXPECT_FALSE(Port().HexagonSelection());
    ProgramSwitches().ZQSLO = false;

    Port().UpdateHexagonSelection();
    ASSERT_TRUE(Port().HexagonSelection());
    // Frees the window although the step still is a focal-spot step, which an update alone would
    // keep open.
    Port().FreeHexagonSelection();
    EXPECT_FALSE(Port().HexagonSelection());
}

TEST_F(HexagonSelection, TheRecordingPageShowsItAndLeavingItFreesIt)
{
    Port().UpdateRecordingPage();
    ASSERT_TRUE(Port().HexagonSelection());
    EXPECT_TRUE(Port().HexagonSelection()->isVisible());
    // Moving on to tsTest keeps the window; only the change to tsMainMenu below frees it.
    Port().ChangeToPage(Child<QWidget>(Port(), "tsTest"));
    EXPECT_TRUE(Port().HexagonSelection());
    Port().ChangeToPage(Child<QWidget>(Port(), "tsMainMenu"));
    EXPECT_FALSE(Port().HexagonSelection());
}

TEST_F(HexagonSelection, ClicksSetSpotAndFixation)
{
    Port().UpdateHexagonSelection();
    TfmSelHexagon &form = *Port().HexagonSelection();
    // Both flags start cleared so that each click shows which one it raises: the right button only
    // marks the spot as pending, the left button asks for the step to be programmed again.
    Port().Session().FSpotPending = false;
    Port().Session().FReprogram = false;

    Click(form, Qt::RightButton, 7);
    EXPECT_EQ(Step().Spot, 7);
    EXPECT_EQ(form.cvHexa->ActiveComb(), 7);
    EXPECT_EQ(form.lbSpot->text(), QStringLiteral("7"));
    EXPECT_TRUE(Port().Session().FSpotPending);
    EXPECT_FALSE(Port().Session().FReprogram);

    Click(form, Qt::LeftButton, 12);
    EXPECT_EQ(Step().FixComb, 12);
    EXPECT_EQ(form.cvHexa->GetFixation().Comb, 12);
    EXPECT_EQ(form.lbFix->text(), QStringLiteral("12"));
    EXPECT_TRUE(Port().Session().FReprogram);
    // The fixation click must leave the spot chosen before it alone.
    EXPECT_EQ(Step().Spot, 7);

    // Hexagon 0 is the free fixation; a number beyond the layout changes nothing.
    form.cvHexaCombClick(Qt::LeftButton, 0);
    EXPECT_EQ(Step().FixComb, 0);
    EXPECT_EQ(form.lbFix->text(), QStringLiteral("Free Fixation"));
    // With 19 hexagons, 20 is the first number outside the layout, so the spot stays at 7.
    form.cvHexaCombClick(Qt::RightButton, 20);
    EXPECT_EQ(Step().Spot, 7);
}

class HexagonSelectionLink : public VantrelLink
{
};

// Follows both clicks to the stimulator's end of the link. A new spot travels alone in a sync 54
// line, while a new fixation makes the whole step go out again, seen as one more sync 11 line.
TEST_F(HexagonSelectionLink, SpotAndFixationReachTheStimulator)
{
    StartStimulator(true, "{\"alive\": {\"version\": 1078}}\n");
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    // One clock event takes the window from rsStimReady to rsIdle, the state the rest of the test
    // relies on.
    Invoke(&port, "ClockEvent");
    ASSERT_EQ(port.RunState(), rsIdle);
    TTestSet &step = *port.Record()->GetCurrentStep();
    step.SetStimCode(kFocalSpot);
    step.SpotRes = 2;
    port.Session().FReprogram = true;
    port.Session().InitProgramAndStatus();
    const auto blocks = [&] { return Received().filter(QRegularExpression(QStringLiteral("^sync 11 "))).size(); };
    ASSERT_TRUE(WaitReceived(QStringLiteral("sync 54")));
    // Counted only after a sync 54 line has come in, so that the first programming does not pass
    // for a later one.
    const qsizetype before = blocks();

    port.UpdateHexagonSelection();
    TfmSelHexagon &form = *port.HexagonSelection();
    form.cvHexa->OnCombClick(form.cvHexa, Qt::RightButton, TComb(9), 0, 0);
    EXPECT_EQ(step.Spot, 9);
    // Idle: the next initialisation sends the pending spot.
    port.Session().InitProgramAndStatus();
    // The last sync 54 line counts, as the first programming already sent one. Spot 9 is written
    // with two digits, hence the ending 54 09.
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList spots = Received().filter(QRegularExpression(QStringLiteral("^sync 54 ")));
        return !spots.isEmpty() && spots.last().endsWith(QStringLiteral(" 54 09"));
    })) << Received().join(u'|').toStdString();
    // No further sync 11 line: the spot was changed without programming the step again.
    EXPECT_EQ(blocks(), before);

    form.cvHexa->OnCombClick(form.cvHexa, Qt::LeftButton, TComb(5), 0, 0);
    EXPECT_EQ(step.FixComb, 5);
    // The next status tick programs the step again.
    Invoke(&port, "ClockEvent");
    EXPECT_TRUE(WaitUntil([&] { return blocks() == before + 1; })) << Received().join(u'|').toStdString();
}

} // namespace
