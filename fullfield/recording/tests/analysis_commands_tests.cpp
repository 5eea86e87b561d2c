/*
 * Drives the Analysis page's command buttons and checks which modal dialogs and message boxes a
 * click reaches and what the record looks like afterwards. The fixture's runner stands in for
 * running a dialog: it notes the object name, hands the dialog to the test's callback and returns
 * Rejected, so the command goes on as after a cancel. Message boxes take another way, with Answer
 * preparing a reply by text and Boxes holding what was shown. Tests change the record first, then
 * call UpdateAnalysisPage so the page follows it, and click last.
 */
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "fullfield/recording/spectrum/spectrum_form.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"
#include "platform/delphi/exceptions.h"
#include "records/db/dm1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {
// The modal dialogs the window opens: their names, and what a test reads of each while it is
// open; every dialog is cancelled.
class AnalysisCommands : public AnalysisPage
{
protected:
    void SetUp() override
    {
        AnalysisPage::SetUp();
        m_runner.emplace([this](QDialog &Dialog) {
            Dialogs << Dialog.objectName();
            if (OnDialog) OnDialog(Dialog);
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // Goes before the base tear-down: the runner's callback uses Dialogs and OnDialog, and a
        // test's callback may hold references to locals that ended with the test body, so closing
        // the program must not reach it.
        m_runner.reset();
        AnalysisPage::TearDown();
    }

    QStringList Dialogs;
    // May stay empty. It runs while the dialog exists, so a test copies values out of the dialog
    // instead of keeping a pointer to it.
    std::function<void(QDialog &)> OnDialog;

private:
    std::optional<TScopedModalRunner> m_runner;
};
} // namespace

TEST_F(AnalysisCommands, PrintPassesItsGatesBeforeTheDialog)
{
    AddStep(1);
    Port().UpdateAnalysisPage(0);
    // An empty patient: No prints nothing, Yes opens the patient form instead.
    Answer(QStringLiteral("Patient still empty"), 7);
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Patient still empty - fill data first and then retry?")));
    EXPECT_TRUE(Dialogs.isEmpty());
    Answer(QStringLiteral("Patient still empty"), 6);
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmPatient")});

    Dialogs.clear();
    Rec().Patient.Name = QStringLiteral("Smith");
    Rec().Patient.CName = QStringLiteral("Anna");
    Child<QCheckBox>(Port(), "cbForcePupilSize")->setChecked(true);
    Rec().SetPatParam(QStringLiteral("Pupilsize"), QString(), 3);
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Fill in pupil size first!")));
    // Dialogs was cleared above, so this is a second opening: the missing pupil size leads back to
    // the patient form.
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmPatient")});

    // Filled in: the print dialog, with the group's grid and the configured logo.
    Dialogs.clear();
    Rec().SetPatParamValue(QStringLiteral("Pupilsize"), QStringLiteral("4"));
    Rec().GetCurrentGroup()->PrintGrid = 1;
    GeneralData().ProgIni->WriteString(QStringLiteral("Information"), QStringLiteral("OEMLogo"),
                                       QStringLiteral("logo.bmp"));
    // Empty until the print dialog fills them, so a dialog that never opened fails the comparisons
    // below.
    std::optional<uint8_t> mode, grid;
    bool logo = false;
    OnDialog = [&](QDialog &Dialog) {
        if (auto *query = qobject_cast<TfmPrintQuery *>(&Dialog)) {
            mode = query->PortPrint->PrintMode;
            grid = query->PortPrint->GridStyle;
            logo = query->PortPrint->ShowOEMLogo && query->PortPrint->OEMLogo == QStringLiteral("logo.bmp");
        }
    };
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmPrintQuery")});
    EXPECT_EQ(mode, pmNormal);
    // The group's PrintGrid of 1 reaches the print form as grid style 2; the two fields are
    // numbered differently.
    EXPECT_EQ(grid, 2);
    EXPECT_TRUE(logo);
}

TEST_F(AnalysisCommands, PrintKeepsTheCurrentGroupAndTheSplitCheck)
{
    AddStep(1);
    Rec().AddGroup(QStringLiteral("G2"), -1);
    EXPECT_TRUE(Rec().AssignStepToGroup(AddStep(1).StepNo, 2));
    Rec().Patient.Name = QStringLiteral("Smith");
    Rec().SetCurrentGroup(2);
    Port().UpdateAnalysisPage(0);
    // Moves the record to group 1 while the print dialog for group 2 is open; the command has to
    // put group 2 back when it ends.
    OnDialog = [this](QDialog &) { Rec().SetCurrentGroup(1); };
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_EQ(Rec().CurrentGroup, 2);
}

TEST_F(AnalysisCommands, PrintSourceReadsTheGridsAndThePlotsShown)
{
    AddStep(2);
    Port().UpdateAnalysisPage(0);
    TPortPrintSource &source = Port();
    EXPECT_EQ(source.GridRowCount(TPrintGrid::sgData), 3);
    EXPECT_EQ(source.GridCell(TPrintGrid::sgControls, 0, 0), QStringLiteral("Channel"));
    // GridCell takes the column before the row, while QTableWidget::item takes the row first: (0,
    // 2) and item(2, 0) are the same cell.
    EXPECT_EQ(source.GridCell(TPrintGrid::sgData, 0, 2), Child<QTableWidget>(Port(), "sgData")->item(2, 0)->text());
    EXPECT_EQ(source.GridCell(TPrintGrid::sgData, 9, 9), QString());
    EXPECT_FALSE(source.GridVisible(TPrintGrid::sgGrpVals));
    EXPECT_EQ(source.AnalysisPlot(TAnalysisPlot::spEval), Child<TGraph2D>(Port(), "spEval"));
    EXPECT_EQ(source.AnalysisPlot(TAnalysisPlot::spEval2), nullptr);
    EXPECT_EQ(source.AnalysisCurveRows(), 2);
    EXPECT_EQ(source.ShowVoPDiagram(0), nullptr);
}

TEST_F(AnalysisCommands, NextGroupSkipsGroupsWithoutStepsAndWraps)
{
    AddStep(1);
    Rec().AddGroup(QStringLiteral("empty"), -1);
    Rec().AddGroup(QStringLiteral("G3"), -1);
    EXPECT_TRUE(Rec().AssignStepToGroup(AddStep(1).StepNo, 3));
    Port().UpdateAnalysisPage(0);
    // Group 2 has no steps, so the clicks go from 1 to 3 and, past the end, back to 1.
    Child<QPushButton>(Port(), "btnNextGrp")->click();
    EXPECT_EQ(Rec().CurrentGroup, 3);
    Child<QPushButton>(Port(), "btnNextGrp")->click();
    EXPECT_EQ(Rec().CurrentGroup, 1);
}

TEST_F(AnalysisCommands, SpectrumGetsTheUnsplitSelectorAndSplitComesBack)
{
    AddStep(3);
    TEvalGrp &group = *Rec().GetCurrentGroup();
    // Curve 3 is on neither side of the split, so three buttons in the spectrum window can only
    // come from the unsplit selector.
    group.SplitL[0] = 1;
    group.SplitR[0] = 2;
    Child<QCheckBox>(Port(), "cbSplit")->setChecked(true);
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(2);
    // Start values that match no expected result, so the checks fail if the spectrum window never
    // opens.
    int buttons = -1, checked = -1;
    bool splitDuring = true;
    OnDialog = [&](QDialog &Dialog) {
        if (auto *spectrum = qobject_cast<TfmSpec *>(&Dialog)) {
            buttons = int(spectrum->rgSelChanButtons->buttons().size());
            checked = spectrum->rgSelChanButtons->checkedId();
            splitDuring = Child<QCheckBox>(Port(), "cbSplit")->isChecked();
        }
    };
    // A click on a disabled QPushButton does nothing, so the button is enabled by hand to reach
    // the command.
    Child<QPushButton>(Port(), "btnFreqSpec")->setEnabled(true);
    Child<QPushButton>(Port(), "btnFreqSpec")->click();
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmSpec")});
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(checked, 2);
    EXPECT_FALSE(splitDuring);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbSplit")->isChecked());
}

// A failure inside the spectrum window ends the command, not the program: its text is shown
// and the split selector comes back.
TEST_F(AnalysisCommands, SpectrumFailureIsShownAndSplitComesBack)
{
    AddStep(3);
    TEvalGrp &group = *Rec().GetCurrentGroup();
    group.SplitL[0] = 1;
    group.SplitR[0] = 2;
    Child<QCheckBox>(Port(), "cbSplit")->setChecked(true);
    Port().UpdateAnalysisPage(0);
    // Thrown from inside the runner, the exception passes through the command at the point where
    // it waits for the dialog, when the split has already been switched off.
    OnDialog = [](QDialog &) { throw Exception(QStringLiteral("GridSizeY must be greater than 0")); };
    Child<QPushButton>(Port(), "btnFreqSpec")->setEnabled(true);
    EXPECT_NO_THROW(Child<QPushButton>(Port(), "btnFreqSpec")->click());
    EXPECT_TRUE(Boxes().contains(QStringLiteral("GridSizeY must be greater than 0")));
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbSplit")->isChecked());
}

TEST_F(AnalysisCommands, ParametersAndCalculatedCurvesOpenTheirDialogs)
{
    AddStep(1);
    Port().UpdateAnalysisPage(0);
    Child<QPushButton>(Port(), "btnExamParams")->click();
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmDlgPatParams")});
    Child<QPushButton>(Port(), "btnCalcPlots")->click();
    // The group's step is not a calculated one, so this command stops at a message.
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Group has no calculated steps")));
}

TEST_F(AnalysisCommands, LoadAndDatabaseServiceAskToStoreFirstAndReachTheDatabase)
{
    TDM1 *dm1 = Port().Forms().DM1;
    ASSERT_NE(dm1, nullptr);
    // An examination not yet stored: Cancel on the save question keeps it.
    AddStep(1);
    Rec().Empty = false;
    TPortData *before = Port().Record();
    Answer(QStringLiteral("Exam. data not written"), 2);
    Child<QPushButton>(Port(), "btnLoadTest")->setEnabled(true);
    Child<QPushButton>(Port(), "btnLoadTest")->click();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Exam. data not written to database, save first?")));
    EXPECT_EQ(Port().Record(), before);

    // No: the database service gets a record of its own.
    Answer(QStringLiteral("Exam. data not written"), 7);
    bool handed = false;
    // The hook takes over the record and destroys it on return, so only the outcome of the
    // comparison is kept.
    dm1->Hooks.ShowServiceDialog = [&](std::unique_ptr<TSIROdata> Record) {
        handed = Record && Record.get() != before;
        return 2;
    };
    Child<QPushButton>(Port(), "btnDBServ")->setEnabled(true);
    Child<QPushButton>(Port(), "btnDBServ")->click();
    EXPECT_TRUE(handed);
    EXPECT_EQ(Port().Record(), before);
    // The hook refers to locals of this test and belongs to an object that outlives them, so it is
    // taken out again.
    dm1->Hooks.ShowServiceDialog = nullptr;
}

TEST_F(AnalysisCommands, OfflineAveragingOpensOnTheSelectedCurveOfAnOfflineStep)
{
    TTestSet &step = AddStep(2);
    step.AvgMode = 2; // OFFL
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(1);
    Port().rgSelChanClick();
    // Not enabled by hand here: the selection handler has to release the button for an offline
    // step.
    ASSERT_TRUE(Child<QPushButton>(Port(), "btnOfflineAvg")->isEnabled());
    Child<QPushButton>(Port(), "btnOfflineAvg")->click();
    EXPECT_EQ(Dialogs, QStringList{QStringLiteral("fmOfflAvg")});
    EXPECT_EQ(Port().SelectedCurve(), 2);
}
