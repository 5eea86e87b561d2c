/*
 * Drives the model's dialogs and its front notice without a user. For a modal dialog a test first
 * installs a runner whose callback receives the dialog, inspects or edits it and returns the
 * result code; the call that shows the dialog then runs through that callback, and the test checks
 * what reached the record. The runner must therefore exist before the dialog is opened. The front
 * notice is not modal and is reached through a global accessor, so its tests look at the live
 * window and at the ini file it leaves behind.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/dialogs/calc_plots_form.h"
#include "fullfield/model/dialogs/cex_hlp_form.h"
#include "fullfield/model/dialogs/dlg_pat_params_form.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/dialogs/sv_step_form.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "platform/ui/message_dialogs.h"
#include "records/patient/pat_params_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using StepWindowsTest = ModelFixture;

TEST_F(StepWindowsTest, FormulaHelpListsTheVariablesAndIsFreedWhenClosed)
{
    QString text, title;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        title = Dialog.windowTitle();
        // Copied out here because the dialog no longer exists once ShowFormulaHelp has returned.
        text = Dialog.findChild<QLabel *>(QStringLiteral("lbHelp"))->text();
        return int(QDialog::Accepted);
    });
    ShowFormulaHelp();
    EXPECT_EQ(title, QStringLiteral("DAVIdidi - Formula calculator help"));
    for (const char *line : {"T1..Tx: Time Value of point 1..x,", "Value 1 of group curve 3 : 'V1C3' ",
                             "abs(T1-T4): time difference of P1 and P4", "(2 * C1 + C2) / 3", "\"Case insensitive\""})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // A dialog that was merely hidden would still be listed among the top-level widgets, so this
    // tells freeing from closing.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmCexHlp *>(widget), nullptr);
}

TEST_F(StepWindowsTest, F1AsksForTheContextHelpOfTheDialog)
{
    QStringList asked;
    // The handler is global and captures a local list by reference, so it is removed again before
    // the test ends.
    SetContextHelpHandler([&](QWidget *Form) { asked << Form->objectName(); });
    {
        TfmPointDef point;
        TfmValDef value;
        TfmSvStep save;
        for (QWidget *form : std::initializer_list<QWidget *>{&point, &value, &save})
            QTest::keyClick(form, Qt::Key_F1);
    }
    SetContextHelpHandler(nullptr);
    EXPECT_EQ(asked, (QStringList{"fmPointDef", "fmValDef", "fmSvStep"}));
}

class FrontNotifyTest : public ModelFixture
{
protected:
    // The notice is global and would outlast a test that stops at a failed assertion. Tests also
    // hide it themselves, so hiding must work when there is no notice left.
    void TearDown() override
    {
        HideFrontNotify();
        ModelFixture::TearDown();
    }
};

TEST_F(FrontNotifyTest, IsPlacedInsideTheScreenAndWritesItsPositionWhenFreed)
{
    const QString path = BaseFile(QStringLiteral("notify.ini"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // This ini object is gone before the notice is hidden, so the position written on hiding
        // can't depend on the caller's object still being alive.
        TExtInifile ini(path);
        // Both stored coordinates lie outside the usable screen area, to the right and above, so
        // the notice has to correct them.
        ini.WriteInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Left"), area.right() + 500);
        ini.WriteInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Top"), -20);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Left"), 0), area.right() + 500);
        ShowFrontNotify(QStringLiteral("Warn"), QStringLiteral("Check electrodes"), &ini, clRed);
        // The test never wrote a Size; reading 28 instead of the default 0 shows that
        // ShowFrontNotify stored one.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Size"), 0), 28);
    }
    TfmFrontNotify *form = FrontNotify();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    // QRect::right() is left + width - 1, hence the + 1. On an area 800 wide starting at 0,
    // right() is 799, the stored Left is 1299, and the notice must end at 800.
    EXPECT_EQ(form->x() + form->width(), area.right() + 1);
    EXPECT_EQ(form->y(), area.top());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Warn"));
    // Read before hiding, because hiding destroys the form.
    const int left = form->x();
    HideFrontNotify();
    EXPECT_EQ(FrontNotify(), nullptr);
    TExtInifile ini(path);
    // The corrected position is saved, not the one first read from the file.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Left"), -1), left);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FrontNotifier"), QStringLiteral("Top"), -1), area.top());
}

TEST_F(FrontNotifyTest, WithoutIniRemembersNoPosition)
{
    ShowFrontNotify(QString(), QStringLiteral("Text"), nullptr, clBlack);
    ASSERT_NE(FrontNotify(), nullptr);
    // The window is already shown here, so the limit to the screen area must also hold for later
    // moves and not just for the first placement.
    FrontNotify()->move(-50, -50);
    EXPECT_EQ(FrontNotify()->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    HideFrontNotify();
}

// Group 1 with two recorded steps of one curve each and a calculated step on channel 1.
class CalcPlotsTest : public ModelFixture
{
protected:
    // The base set-up comes first because it provides the record with its first step. The step
    // added here is number 2 and joins group 1.
    void SetUp() override
    {
        ModelFixture::SetUp();
        TPortData &record = Record();
        record.CalcExpress = &m_calc;
        record.AddStep(QString());
        ASSERT_TRUE(record.AssignStepToGroup(2, 1));
        // ShowCalcPlotsDialog receives only the record, so the group to work on has to be chosen
        // there.
        record.CurrentGroup = 1;
    }
    TEvalGrp &Group() { return *Record().GetGroup(1); }
    // Fills the first curve slot and lets the record build the calculated step from it; until then
    // the group has none. Bit n of Mask stands for row n of the dialog's list, so 0b10 includes
    // only the second curve.
    void AddCalculatedCurve(int Mask)
    {
        Group().CalcPlots[0].Name = QStringLiteral("Calc");
        Group().CalcPlots[0].ChanMask = Mask;
        Record().UpdateCalculatedStep(1);
    }
    TCalcExpress m_calc;
};

TEST_F(CalcPlotsTest, WithoutCalculatedStepOnlyTellsSo)
{
    // Collects the message texts, so the notice can be compared afterwards.
    TRecordingResponder responder;
    bool shown = false;
    TScopedModalRunner runner([&](QDialog &) {
        shown = true;
        return int(QDialog::Accepted);
    });
    ShowCalcPlotsDialog(Record());
    EXPECT_FALSE(shown);
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("Group has no calculated steps")});
}

TEST_F(CalcPlotsTest, ChecksFollowTheMaskAndOkStoresThem)
{
    AddCalculatedCurve(0b10);
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmCalcPlots &>(Dialog);
        // Only the one slot that was given a name gets a button.
        EXPECT_EQ(form.rgCPlotsButtons->buttons().size(), 1);
        EXPECT_TRUE(form.rgCPlotsButtons->button(0)->isChecked());
        // The calculated step's own curve is left out.
        EXPECT_EQ(form.clbIncl->count(), 2);
        EXPECT_TRUE(form.clbIncl->item(0)->text().startsWith(QStringLiteral("1: ")));
        EXPECT_EQ(form.clbIncl->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(form.clbIncl->item(1)->checkState(), Qt::Checked);
        // Both checks are swapped, so the stored mask must go from 0b10 to 0b01. A result that
        // kept the old bit would be 0b11 and fail.
        form.clbIncl->item(0)->setCheckState(Qt::Checked);
        form.clbIncl->item(1)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    ShowCalcPlotsDialog(Record());
    EXPECT_EQ(Group().CalcPlots[0].ChanMask, 0b01);
}

TEST_F(CalcPlotsTest, ChecksAreReplacedWhenACurveIsSelectedAgainAndCancelKeepsTheMask)
{
    AddCalculatedCurve(0b11);
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = static_cast<TfmCalcPlots &>(Dialog);
        form.clbIncl->item(0)->setCheckState(Qt::Unchecked);
        // Selecting the curve again reloads the checks from its mask 0b11, which discards the
        // unchecked first row.
        form.rgCPlotsButtons->button(0)->click();
        EXPECT_EQ(form.clbIncl->item(0)->checkState(), Qt::Checked);
        return int(QDialog::Rejected);
    });
    ShowCalcPlotsDialog(Record());
    EXPECT_EQ(Group().CalcPlots[0].ChanMask, 0b11);
}

} // namespace

namespace {

TEST_F(StepWindowsTest, PatientParametersDialogStoresOnOkAndKeepsTheRecordOnCancel)
{
    TRecordingResponder responder({mrYes});
    TPortData &record = Record();
    record.SetPatParam(QStringLiteral("Remark"), QStringLiteral("calm"), 3);
    // Cancel has to come first: after OK the record would hold "restless", and an unchanged "calm"
    // could no longer be checked.
    for (const int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto &form = static_cast<TfmDlgPatParams &>(Dialog);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Patient examination parameters"));
            // The row of "Remark" among the visible parameters.
            QComboBox *combo = nullptr;
            const QTableWidget &grid = *form.frmPatParams->sgPP;
            // Starts below row 0. Cells may have no item, so each is tested before its text is
            // read.
            for (int r = 1; r < grid.rowCount(); ++r)
                if (grid.item(r, 0) && grid.item(r, 0)->text() == QLatin1String("Remark"))
                    combo = form.frmPatParams->RowCombo(r);
            // An ASSERT would not compile here, since it returns without a value and this lambda
            // returns an int. The check for null below takes its place.
            EXPECT_NE(combo, nullptr);
            if (combo) combo->setCurrentText(QStringLiteral("restless"));
            return answer;
        });
        EXPECT_EQ(EditPatientParams(record), answer);
        // Cancel keeps the record; OK stores the edit.
        EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Remark")),
                  answer == int(QDialog::Rejected) ? QStringLiteral("calm") : QStringLiteral("restless"));
    }
}

} // namespace
