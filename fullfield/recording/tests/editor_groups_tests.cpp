/*
 * Drives the parameter editor's group pages against a live record and checks both what the widgets
 * show and what lands in the record. A test changes the record first, calls Open(), brings up one
 * page, and then acts on widgets or calls the form's handlers directly, because much of the
 * storing happens on a button click or a change of focus. Curve, step and group numbers start at 1
 * while the arrays behind them start at 0, so curve n is bit or element n - 1. The handlers taking
 * a cell expect the column before the row, the reverse of QTableWidget::item.
 */
#include "editor_fixture.h"

#include "common/controls/radio_group.h"
#include "common/dialogs/modal_runner.h"
#include "common/testkit/scripted_choosers.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/dialogs/val_def_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Gives an empty string for a cell without an item, so comparing with QString() accepts both a
// cleared cell and one that was never filled.
QString Cell(const QTableWidget &Grid, int Row, int Col)
{
    const QTableWidgetItem *item = Grid.item(Row, Col);
    return item ? item->text() : QString();
}
} // namespace

class EditorGroupsTest : public EditorFixture
{
protected:
    // Appends a monitor step to group 1 with channel 1 "OD" and, when Both, channel 2 "OS".
    void AddGroupStep(bool Both)
    {
        TTestSet &step = NewStep(kMonitor);
        step.AmplChannel[0] = Record().GetStep(1)->AmplChannel[0];
        step.AmplChannel[1] = Record().GetStep(1)->AmplChannel[1];
        step.AmplChannel[1].Active = Both;
        step.UpdateChannels();
        // The step just made is the last one, so its 1-based number equals the step count.
        Record().AssignStepToGroup(Record().GetStepCount(), 1);
    }
};

// The group starts with four curves; three steps of two channels and one of a single channel add
// seven, which gives the eleven needed for a two-digit curve number.
TEST_F(EditorGroupsTest, CalculatedCurvesPickOnlyTheEntriesOfTheirCell)
{
    // Eleven curves named OD, OS, OD, ... so that curve 11 is an "OD" as curve 1 is.
    for (bool both : {true, true, true, false})
        AddGroupStep(both);
    TfmParams &form = Open();
    ASSERT_EQ(Record().GroupCurveCount(1), 11);
    ShowGroupPage(form.tsCalcCurves);
    ASSERT_EQ(form.ceCalcPlotList->count(), 11);
    EXPECT_EQ(form.ceCalcPlotList->item(10)->text(), QStringLiteral("11:OD"));

    form.sgCalcPlots->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Sum")));
    form.sgCalcPlots->setItem(0, 3, new QTableWidgetItem(QStringLiteral("11:OD")));
    // The cell text must be compared entry by entry. "11:OD" contains "1:OD", so a plain substring
    // search would tick curve 1 as well as curve 11.
    form.ceCalcPlotListSetChecks(0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(form.ceCalcPlotList->item(i)->checkState() == Qt::Checked, i == 10) << i;
    form.ceCalcPlotList->item(1)->setCheckState(Qt::Checked);
    form.ceCalcPlotListSetText(0);
    // The text follows list order, not the order of ticking: curve 2 was ticked last but comes
    // first. A space follows each entry here; the stored form read back further down uses commas
    // instead.
    EXPECT_EQ(Cell(*form.sgCalcPlots, 0, 3), QStringLiteral("2:OS 11:OD "));

    form.btnSetCalcPlots->click();
    const TCalcPlotData &plot = Record().GetGroup(1)->CalcPlots[0];
    EXPECT_EQ(plot.Name, QStringLiteral("Sum"));
    // Curve n sets bit n - 1, so curves 2 and 11 give 2 + 1024 = 1026.
    EXPECT_EQ(plot.ChanMask, (1 << 1) | (1 << 10));
    // Applying the curves also returns to the group parameter page, where cbPreTrgAll is expected
    // to be ticked and locked.
    EXPECT_EQ(form.pcParams->currentWidget(), form.tsGrpParams);
    EXPECT_TRUE(form.cbPreTrgAll->isChecked());
    EXPECT_FALSE(form.cbPreTrgAll->isEnabled());
    EXPECT_EQ(Cell(*form.sgCalcPlots, 0, 3), QStringLiteral("2:OS,11:OD"));
}

// Row n of the split grid below the title row belongs to element n - 1, with column 1 stored in
// SplitL and column 2 in SplitR. With four curves, 9 is refused: the element becomes 0 and the
// cell is blanked, while the valid 2 beside it is still taken.
TEST_F(EditorGroupsTest, SplitEditsAreValidatedWhenThePageIsLeft)
{
    TfmParams &form = Open();
    ShowGroupPage(form.tsSplit);
    ASSERT_EQ(form.sgSplit->rowCount(), 5) << "four curves and the title row";
    form.sgSplit->setFocus();
    form.sgSplit->item(1, 1)->setText(QStringLiteral("9"));
    form.sgSplit->item(2, 2)->setText(QStringLiteral("2"));
    form.edLeftColNm->setFocus();
    form.edLeftColNm->setText(QStringLiteral("OD"));
    // Moving the focus from the grid to edLeftColNm stays on the page; the step list lies outside
    // it, so this move is the one that counts as leaving. The record is therefore read after this
    // line.
    form.lbTests->setFocus();
    const TEvalGrp &group = *Record().GetGroup(1);
    EXPECT_EQ(group.SplitL[0], 0) << "beyond the curve count";
    EXPECT_EQ(group.SplitR[1], 2);
    EXPECT_EQ(group.LeftColNm, QStringLiteral("OD"));
    EXPECT_EQ(Cell(*form.sgSplit, 1, 1), QString());
    // These split edits reach the group without setting FChanged, unlike the print settings tested
    // further down.
    EXPECT_FALSE(form.FChanged);
}

TEST_F(EditorGroupsTest, SplitCellsShowPrintColoursAndTakeANewOne)
{
    TfmParams &form = Open();
    ShowGroupPage(form.tsSplit);
    TEvalGrp &group = *Record().GetGroup(1);
    group.PCol[1] = 0x00FF00;
    int background = 0, text = 0;
    // Column 0, row 2: the title column has its own fixed colours and ignores the print colour of
    // curve 2.
    form.sgSplitGetCellColor(0, 2, background, text);
    EXPECT_EQ(background, 0x808080);
    EXPECT_EQ(text, 0xFFFFFF);
    form.sgSplit->item(2, 1)->setText(QStringLiteral("2"));
    // The cell text picks the colour, not the row: the cell holds "2", so the text takes PCol[1],
    // set to green above.
    form.sgSplitGetCellColor(1, 2, background, text);
    EXPECT_EQ(background, 0xFFFFFF);
    EXPECT_EQ(text, 0x00FF00);
    form.sgSplitGetCellColor(2, 2, background, text);
    EXPECT_EQ(text, 0) << "no curve in the cell";

    TScriptedColorChooser chooser;
    form.sgSplitSelectCell(2, 2);
    // Releasing the mouse acts on the cell selected before it, so sgSplitSelectCell has to come
    // first. An empty data cell must not open the colour chooser at all.
    form.sgSplitMouseUp();
    EXPECT_TRUE(chooser.Opened.isEmpty()) << "a data cell without a curve";
    // Column 0 stands for every curve of both columns; curve 4 is in neither.
    form.sgSplit->item(1, 1)->setText(QStringLiteral("1"));
    form.sgSplit->item(3, 2)->setText(QStringLiteral("3"));
    form.sgSplit->item(4, 1)->setText(QString());
    // The answer is queued before the mouse release, since the chooser is opened and answered
    // inside that call.
    chooser.Answers << 0x0000FF;
    form.sgSplitSelectCell(0, 3);
    EXPECT_EQ(form.lbSplitSel->text(), QStringLiteral("Current Selection: All plots"));
    // Remembered before the release, because the default colour of curve 4 is not fixed by this
    // test. Curves 1, 2 and 3 appear in the grid and are recoloured.
    const int untouched = group.PCol[3];
    form.sgSplitMouseUp();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(group.PCol[size_t(n)], 0x0000FF) << n;
    EXPECT_EQ(group.PCol[3], untouched);
}

// The exponent is shown as a prefix: -9 becomes "n", and with the unit "V" the column title reads
// "VMin[nV]". Row 0 of the grids holds titles, so parameter n stands in row n.
TEST_F(EditorGroupsTest, DiagramScalesShowAndStoreTheirPowers)
{
    TVoPDef &diagram = *Record().GetGroup(1)->AddDiagram(QStringLiteral("Amplitude"));
    diagram.SetCount(2, 1);
    diagram.VExp = -9;
    diagram.VUnit = QStringLiteral("V");
    TfmParams &form = Open();
    ShowGroupPage(form.tsVOP);
    EXPECT_EQ(form.cbVScale->currentText(), QStringLiteral("n"));
    EXPECT_EQ(Cell(*form.sgVOPParams, 0, 2), QStringLiteral("VMin[nV]"));
    EXPECT_EQ(Cell(*form.sgVOPParams, 2, 0), QStringLiteral("P2"));
    EXPECT_EQ(Cell(*form.sgVOPAssign, 2, 1), QStringLiteral("P2"));

    // Entry 6 of the scale box stands for the power -12, and the diagram keeps its old exponent of
    // -9 until the button is clicked.
    form.cbVScale->setCurrentIndex(6);
    form.edVOPCaption->setText(QStringLiteral("Renamed"));
    form.btnSetVOPDta->click();
    EXPECT_EQ(diagram.VExp, -12);
    EXPECT_EQ(Record().GetGroup(1)->GetDiagramName(0), QStringLiteral("Renamed"));

    // Counts stay within what a diagram can hold.
    form.edParCnt->setText(QStringLiteral("100000"));
    form.edTraceCnt->setText(QStringLiteral("0"));
    // Both ends are tested in one click: 100000 parameters are cut to 50 and 0 traces are raised
    // to 1. The grid then has 51 rows, 50 parameters plus the title row.
    form.btnFixCounts->click();
    EXPECT_EQ(form.edParCnt->text(), QStringLiteral("50"));
    EXPECT_EQ(form.edTraceCnt->text(), QStringLiteral("1"));
    EXPECT_EQ(form.sgVOPParams->rowCount(), 51);
    form.edVOPCnt->setText(QStringLiteral("1000"));
    form.btnSetVOPCnt->click();
    EXPECT_EQ(Record().GetGroup(1)->GetDiagCount(), 50);
}

// Parameter rows start at 0 here, without a title row. Mode 129 shows the same usage as mode 1,
// since 129 % 128 = 1.
TEST_F(EditorGroupsTest, PatientParameterRowsAndTheirModes)
{
    Record().ClearPatParams();
    Record().SetPatParam(QStringLiteral("Electrode"), QStringLiteral("DTL Thread"), 2);
    Record().SetPatParam(QStringLiteral("Dilated pupils"), QStringLiteral("Yes"), 129);
    TfmParams &form = Open();
    ASSERT_EQ(form.xsgPatParams->rowCount(), 2);
    const auto usage = [&](int Row) {
        // The usage column holds a combo box set as a cell widget, so its value can't be read
        // through an item as Cell() does.
        return qobject_cast<QComboBox *>(form.xsgPatParams->cellWidget(Row, 1))->currentText();
    };
    EXPECT_EQ(usage(0), QStringLiteral("Ask for value"));
    EXPECT_EQ(usage(1), QStringLiteral("Fix value")) << "the mode taken modulo 128";

    // Column 2, row 1: selecting the default cell loads the choices of that row's parameter, so
    // the same box offers different entries for row 0 afterwards.
    form.xsgPatParamsSelectCell(2, 1);
    EXPECT_EQ(form.cbPPDefault->count(), 2);
    EXPECT_EQ(form.cbPPDefault->itemText(1), QStringLiteral("No"));
    form.xsgPatParamsSelectCell(2, 0);
    EXPECT_EQ(form.cbPPDefault->itemText(0), QStringLiteral("DTL Thread"));

    // One click more than there are rows: the last row, here "Electrode", can't be deleted.
    for (int i = 0; i < 3; ++i)
        form.btnDelPPRow->click();
    EXPECT_EQ(form.xsgPatParams->rowCount(), 1);
    form.btnAddPPRow->click();
    form.xsgPatParams->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Notes")));
    // The combo index is the mode number, so index 3 is stored as mode 3.
    qobject_cast<QComboBox *>(form.xsgPatParams->cellWidget(1, 1))->setCurrentIndex(3);
    form.btnApplyPP->click();
    EXPECT_EQ(Record().ParamNames, (QStringList{QStringLiteral("Electrode"), QStringLiteral("Notes")}));
    EXPECT_EQ(Record().GetPatParamMode(QStringLiteral("Notes")), 3);
    EXPECT_EQ(Record().GetPatParamMode(QStringLiteral("Electrode")), 2);
}

// Values outside the range are pulled to its nearest end and written back to the box: 20 becomes
// 30, and a spacing of 80 becomes 50. The normal value is typed in millionths, so 25 is stored as
// 25e-6.
TEST_F(EditorGroupsTest, PrintControlsAreTakenWhenThePageIsLeft)
{
    TfmParams &form = Open();
    ShowGroupPage(form.tsPrintCtrls);
    Leave(form.edEvalPerc, QStringLiteral("20"));
    EXPECT_EQ(Record().GetGroup(1)->EvalViewPerc, 30);
    EXPECT_EQ(form.edEvalPerc->text(), QStringLiteral("30"));
    Leave(form.edGroupNormal, QStringLiteral("25"));
    EXPECT_FLOAT_EQ(Record().GetGroup(1)->GroupNormal, 25e-6f);
    Leave(form.edSpaceBefore, QStringLiteral("80"));
    EXPECT_EQ(Record().PrintSpaceBefore, 50);
    EXPECT_TRUE(form.FChanged);
}

TEST_F(EditorGroupsTest, PointMenuFollowsTheMasterStep)
{
    TfmParams &form = Open();
    ShowGroupPage(form.tsPointsValues);
    EXPECT_EQ(form.lbPoints->item(0)->text(), QStringLiteral("P01: inactive"));
    EXPECT_EQ(form.lbPoints->contextMenuPolicy(), Qt::NoContextMenu);
    form.lbPoints->setCurrentRow(0);
    // Emitted by hand because setCurrentRow changes the selection without sending itemClicked, and
    // the context menu is not enabled until an entry has been clicked.
    emit form.lbPoints->itemClicked(form.lbPoints->item(0));
    EXPECT_EQ(form.lbPoints->contextMenuPolicy(), Qt::CustomContextMenu);
    // Point 1 is still inactive, so it can be added but not deleted.
    EXPECT_FALSE(form.miDelPoint->isEnabled());
    EXPECT_TRUE(form.miAddPoint->isEnabled());
    form.miAddPoint->trigger();
    EXPECT_TRUE(Record().GetStep(1)->Point[0].Active);
    EXPECT_TRUE(Record().GetStep(2)->Point[0].Active) << "copied from the master step";
    EXPECT_TRUE(Record().Modified);
}

TEST_F(EditorGroupsTest, ADefinitionEditedOnAnotherStepOfTheGroupStays)
{
    // Step 2 shares group 1 with its master step 1; the edit must survive the copy from the master.
    struct TCase
    {
        const char *Name;
        bool Point;
    };
    for (const TCase c : {TCase{"point", true}, TCase{"value", false}}) {
        SCOPED_TRACE(c.Name);
        Record().GetStep(1)->Point[0].Active = true;
        Record().GetStep(1)->Value[0].Active = true;
        // Brings the active point and value to step 2 as well, so both steps start from the same
        // definitions before the edit.
        Record().CopyMasterSettings();
        TfmParams &form = Open();
        ClickStep(2);
        ShowGroupPage(form.tsPointsValues);
        // Installed before the double click, because the dialog runs modally inside that signal
        // and the test could not reach it afterwards. A dialog of another type is accepted without
        // edits, which leaves the ID unchanged and fails the checks below.
        const TScopedModalRunner runner([](QDialog &Dialog) {
            if (auto *point = qobject_cast<TfmPointDef *>(&Dialog)) {
                point->edPointID->setText(QStringLiteral("N35"));
                point->btnApplyPoint->click();
            } else if (auto *value = qobject_cast<TfmValDef *>(&Dialog)) {
                value->edValID->setText(QStringLiteral("Amp"));
                value->btnApplyVal->click();
            }
            return int(QDialog::Accepted);
        });
        QListWidget *list = c.Point ? form.lbPoints : form.lbValues;
        list->setCurrentRow(0);
        emit list->itemDoubleClicked(list->item(0));

        const QString id = c.Point ? QStringLiteral("N35") : QStringLiteral("Amp");
        // Both steps are checked: an edit kept on step 2 alone would be overwritten by the next
        // copy from the master, and one kept on step 1 alone would not show on the step being
        // edited.
        for (int n : {1, 2}) {
            const TTestSet &step = *Record().GetStep(n);
            EXPECT_EQ(c.Point ? step.Point[0].ID : step.Value[0].ID, id) << "step " << n;
        }
        EXPECT_EQ(list->item(0)->text(), (c.Point ? QStringLiteral("P01: ") : QStringLiteral("V01: ")) + id);
    }
}
