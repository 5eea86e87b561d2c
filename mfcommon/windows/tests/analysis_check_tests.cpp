// Taking a record into the analysis window: the start selector's commands, the normal-channel
// box, the filter tree, the normal references of the field maps and the database it works on.

#include "analysis_fixture.h"
#include "norm_db_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/decide_form.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Changes the page with a real mouse click in the middle of the tab, so the window runs its own
// page-change handling, which setCurrentWidget on a page already in front would not start. A page
// not in Tabs has index -1 and fails the first check. The assertions leave this helper, not the
// calling test.
void ClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    ASSERT_TRUE(Tabs->isTabVisible(Tabs->indexOf(Page)));
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
}

// The window with its recording and loading commands counted instead of run.
class TProbeAnalysis : public TfmAnalysis
{
public:
    using TfmAnalysis::TfmAnalysis;
    // The counters stand in for the real commands, so a test can press the buttons without an
    // acquisition window or a load dialog.
    void btnMeasClick(QObject *) override { ++Measures; }
    void Load1Click(QObject *) override { ++Loads; }
    // The return value means "stop": true keeps the window open, false lets the closing go on.
    bool AskSaveChanged() override
    {
        ++Asks;
        return StopOnAsk;
    }
    int Measures = 0;
    int Loads = 0;
    int Asks = 0;
    bool StopOnAsk = false;
};

class AnalysisCheck : public AnalysisFixture
{
protected:
    // Builds a window around Data and fills it, without showing it. Tests that don't call Show
    // must therefore ask isHidden or isVisibleTo, since isVisible is false for a child of a window
    // that is not shown.
    std::unique_ptr<TfmAnalysis> Window(std::unique_ptr<TScanData> Data, bool NewData = false)
    {
        auto form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        // 2 is the state the selector test finds after the dialog has run. Setting it first keeps
        // the start selector from opening when a test shows the window.
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->DisplayCheck(NewData);
        return form;
    }
    // Clicks and key presses need a window that is really on screen, so this waits for its
    // exposure. The check is fatal here only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Show(TfmAnalysis &Form)
    {
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
};

// Runs the selector twice, pressing one button in each run. The command counters then show that
// the button reached its own command and not the other one: btnMeasure must give 1 and 0, btnLoad
// 0 and 1.
TEST_F(AnalysisCheck, StartSelectorMeasureAndLoadReachTheirCommands)
{
    struct Case
    {
        const char *Button;
        int Measures, Loads;
    };
    for (const Case &c : {Case{"btnMeasure", 1, 0}, Case{"btnLoad", 0, 1}}) {
        int shown = 0;
        // The responder and the runner are declared before the window, so they are destroyed after
        // it and cover any dialog or message box that its destruction might raise.
        TRecordingResponder answers({mrOk});
        TScopedModalRunner runner([&](QDialog &Dialog) {
            ++shown;
            Dialog.show();
            auto *button = Dialog.findChild<QPushButton *>(QString::fromLatin1(c.Button));
            EXPECT_NE(button, nullptr) << c.Button;
            if (button) ClickVisible(button);
            // The click has set the result of the dialog, and the runner hands it to the window as
            // if the dialog had been run modally.
            return Dialog.result();
        });
        TProbeAnalysis form{TAnalysisForms{}};
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The selector may open during the exposure wait or later from the event loop. This keeps
        // events running for up to 5 seconds and ends as soon as the dialog was seen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 5000)) << c.Button;
        EXPECT_NO_FATAL_FAILURE(ExpectNoSecondSelector(form)) << c.Button;
        EXPECT_EQ(shown, 1) << c.Button;
        EXPECT_EQ(form.Measures, c.Measures) << c.Button;
        EXPECT_EQ(form.Loads, c.Loads) << c.Button;
        EXPECT_EQ(form.StartSelectorState, 2) << c.Button;
        EXPECT_FALSE(ApplicationTerminated()) << c.Button;
        EXPECT_TRUE(answers.Requests().isEmpty()) << c.Button;
    }
}

// Presses Exit three times on one window, with different answers. Asks is never reset, so the
// expected values 0, 1 and 2 are running totals.
TEST_F(AnalysisCheck, ClosingAsksForUnsavedChangesOnlyAfterOk)
{
    TProbeAnalysis form{TAnalysisForms{}};
    form.StartSelectorState = 2;
    form.SetData(Record(0x1101));
    form.DisplayCheck(false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    {
        // Cancel to the quit question ends the command before AskSaveChanged is reached, so the
        // counter stays at 0.
        TRecordingResponder answers({mrCancel});
        ASSERT_TRUE(ClickVisible(form.btnExit));
        EXPECT_EQ(form.Asks, 0);
    }
    {
        // The unsaved-changes question asks to stop: the window stays.
        TRecordingResponder answers({mrOk});
        form.StopOnAsk = true;
        ASSERT_TRUE(ClickVisible(form.btnExit));
        EXPECT_EQ(form.Asks, 1);
        EXPECT_FALSE(ApplicationTerminated());
        EXPECT_TRUE(form.isVisible());
    }
    {
        TRecordingResponder answers({mrOk});
        // With OK to the quit question and nothing to stop for, the third press goes through to
        // the end of the program.
        form.StopOnAsk = false;
        ASSERT_TRUE(ClickVisible(form.btnExit));
        EXPECT_EQ(form.Asks, 2);
        EXPECT_TRUE(ApplicationTerminated());
    }
}

// Follows NormalChannelMask while the box and the channel selection change. Bit 0 stands for
// channel 1 and bit 2 for channel 3, so marking both gives 0b101.
TEST_F(AnalysisCheck, NormalChannelBoxMarksTheCurrentChannel)
{
    // The record holds channels 1 and 3. The channel list has no entry for channel 2, so one
    // Key_Down leads from 1 straight to 3.
    auto data = Record(0x1101, 0b101);
    // Cleared before the window takes the record, so that a later true can come only from what the
    // window did.
    data->Modified = false;
    auto form = Window(std::move(data));
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    TScanData &d = form->Data();
    EXPECT_TRUE(form->cbIsNormal->isEnabled());
    EXPECT_FALSE(form->cbIsNormal->isChecked());
    EXPECT_FALSE(d.Modified);

    ASSERT_TRUE(ClickVisible(form->cbIsNormal));
    EXPECT_EQ(d.NormalChannelMask, 0b1);
    EXPECT_TRUE(d.Modified);

    // Channel 3 is not marked; channel 1 shows its mark again.
    form->cbChanSelect->setFocus();
    QTest::keyClick(form->cbChanSelect, Qt::Key_Down);
    ASSERT_EQ(d.CurrentChannel, 3);
    EXPECT_FALSE(form->cbIsNormal->isChecked());
    ASSERT_TRUE(ClickVisible(form->cbIsNormal));
    EXPECT_EQ(d.NormalChannelMask, 0b101);
    ASSERT_TRUE(ClickVisible(form->cbIsNormal));
    // Unchecking clears the bit of the current channel alone: 0b101 becomes 0b001, and channel 1
    // keeps its mark.
    EXPECT_EQ(d.NormalChannelMask, 0b001);
    QTest::keyClick(form->cbChanSelect, Qt::Key_Up);
    ASSERT_EQ(d.CurrentChannel, 1);
    EXPECT_TRUE(form->cbIsNormal->isChecked());

    // Showing the record again keeps the marks and does not mark it changed; a new recording
    // has none.
    d.Modified = false;
    form->DisplayCheck(false);
    EXPECT_TRUE(form->cbIsNormal->isChecked());
    EXPECT_FALSE(d.Modified);
    // The reference d belongs to the previous record. From here on the checks fetch the record
    // from the window again.
    form->SetData(Record(0x1101, 0b101));
    form->DisplayCheck(true);
    EXPECT_FALSE(form->cbIsNormal->isChecked());
    EXPECT_EQ(form->Data().NormalChannelMask, 0);
    form->Data().Clear();
    EXPECT_EQ(form->Data().NormalChannelMask, 0);
}

// Checks text and image of the filter entries before and after processing steps are applied. Image
// 1 marks a step that has been applied, 0 one that has not.
TEST_F(AnalysisCheck, FilterTreeShowsTheAppliedSteps)
{
    auto form = Window(Record(0x1101), true); // smoothed twice and mains-filtered
    // Finds an entry by the step number stored in its user data, not by its row. It searches anew
    // on each call, so no item pointer is kept across UpdateFilterTree.
    const auto node = [&](int Step) -> QTreeWidgetItem * {
        for (int i = 0; i < form->tvFilters->topLevelItemCount(); ++i)
            if (form->tvFilters->topLevelItem(i)->data(0, Qt::UserRole).toInt() == Step)
                return form->tvFilters->topLevelItem(i);
        return nullptr;
    };
    // Needs an entry for Step, because the item found is used without a further check.
    const auto image = [&](int Step) { return node(Step)->data(0, kFilterImageRole).toInt(); };
    ASSERT_NE(node(0), nullptr);
    EXPECT_EQ(node(0)->text(0), "2*Smooth");
    EXPECT_EQ(image(0), 1);
    EXPECT_EQ(node(1)->text(0), "Neighb. Avg");
    EXPECT_EQ(image(1), 0);
    EXPECT_EQ(node(2)->text(0), "Ring Neig. Avg");
    EXPECT_EQ(node(3)->text(0), "50Hz");
    EXPECT_EQ(image(3), 1);
    EXPECT_EQ(image(6), 0);

    // The first application changes the image and leaves the text as it was. Only the second one
    // puts the count "2*" in front.
    form->Data().ApplyProcessing(1);
    // ApplyProcessing works on the record alone, so the tree has to be brought up to date before
    // it is read.
    form->UpdateFilterTree();
    EXPECT_EQ(node(1)->text(0), "Neighb. Avg");
    EXPECT_EQ(image(1), 1);
    form->Data().ApplyProcessing(1);
    form->UpdateFilterTree();
    EXPECT_EQ(node(1)->text(0), "2* Neighb. Avg");
}

// Covers two labels that follow a switch, and the setting and the view that have to change
// together with the second one.
TEST_F(AnalysisCheck, TotalsLabelAndResultViewLabel)
{
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    auto form = Window(Record(0x1101));
    EXPECT_EQ(form->stTotals->text(), "Vals: Averages");
    form->miTotals->setChecked(true);
    // Setting the check mark of an action from code does not emit triggered, so the handler is
    // called directly, after the mark it goes with.
    form->miTotalsClick(form->miTotals);
    EXPECT_EQ(form->stTotals->text(), "Vals: Totals");
    EXPECT_TRUE(form->Data().GetGroupTotals());

    // One call has to change the text, the mirroring of the 2D map and the stored setting. The
    // second call, with false, shows the text and the setting going back.
    form->SetRetinaView(true);
    EXPECT_EQ(form->lbResView->text(), "Result view: Retina view");
    EXPECT_TRUE(form->cv2DComb->MirroredVertical());
    form->SetRetinaView(false);
    EXPECT_EQ(form->lbResView->text(), "Result view: Static perimetry");
    // The default passed is true, so false can come only from a value that was really written.
    EXPECT_FALSE(Ini().ReadBool("Display", "RetinaView", true));
    // The text is the printout header's; the ERG check's Plots page does not call its field a
    // perimetry.
    EXPECT_FALSE(form->lbResView->isVisibleTo(form.get()));
    for (const QLabel *label : form->tsPlots->findChildren<QLabel *>())
        EXPECT_FALSE(label->isVisibleTo(form.get()) && label->text().contains("perimetry"))
            << label->objectName().toStdString();
}

// Creates a window for each stored text and looks at what the constructor made of it. No record is
// needed, so Window is not used.
TEST_F(AnalysisCheck, LatencyDeltaFromTheIniAndTheProgramWideWindow)
{
    struct Case
    {
        const char *Stored;
        float Delta;
        const char *Written;
    };
    // "abc" is no number and gives the default 0.1, which is also written back. "0" is a valid
    // value and must not be mistaken for a missing one; 0.25 is kept as it is.
    for (const Case &c : {Case{"abc", 0.1f, "0.1"}, Case{"0", 0.0f, "0"}, Case{"0.25", 0.25f, "0.25"}}) {
        Ini().WriteString("Controls", "LatencyDelta", c.Stored);
        auto form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        EXPECT_FLOAT_EQ(form->LatencyDelta, c.Delta) << c.Stored;
        EXPECT_EQ(Ini().ReadString("Controls", "LatencyDelta", ""), c.Written) << c.Stored;
        // The window is reachable through AnalysisForm from its construction until its
        // destruction; after the reset the function must return null and not a dangling pointer.
        EXPECT_EQ(AnalysisForm(), form.get());
        form->StartSelectorState = 2;
        form.reset();
        EXPECT_EQ(AnalysisForm(), nullptr);
    }
}

// Compares two windows on the same stored settings, the first with the scanning laser option and
// the second without it.
TEST_F(AnalysisCheck, ScanningLaserOptionShowsTheRetinaViewWithoutAngleScales)
{
    // Both settings are stored the opposite way to what the option demands, so the checks below
    // show that the option wins over the ini.
    Ini().WriteBool("Display", "RetinaView", false);
    Ini().WriteBool("Controls", "PlotGrads", true);
    GeneralData().SLOEnabled = true;
    auto form = Window(Record(0x1101));
    EXPECT_TRUE(form->RetinaView);
    EXPECT_TRUE(form->miRetinaView->isChecked());
    EXPECT_FALSE(form->cbPlotsGrad->isChecked());
    for (QCheckBox *angles : {form->cb2DAngles, form->cb3DAngles}) {
        EXPECT_FALSE(angles->isChecked()) << angles->objectName().toStdString();
        EXPECT_TRUE(angles->isHidden()) << angles->objectName().toStdString();
    }
    // The flag is program-wide and is changed before the second window is built.
    GeneralData().SLOEnabled = false;
    auto plain = Window(Record(0x1101));
    // PlotGrads is still read as true, so the first window switched its box off without storing
    // that.
    EXPECT_TRUE(plain->cbPlotsGrad->isChecked());
    EXPECT_FALSE(plain->cb2DAngles->isHidden());
    EXPECT_EQ(plain->pcBlocks->currentWidget(), plain->tsRings);
    EXPECT_TRUE(plain->UGSelecttoallChannels->isChecked()); // [Display] UGTOALLCHAN, default on
    EXPECT_FALSE(plain->pcBlocks->isTabVisible(plain->pcBlocks->indexOf(plain->tsSegments)));
}

// Gives the window a second record as the normal reference, checks the menus and ranges it
// provides, and then takes it away again.
TEST_F(AnalysisCheck, ReferenceRecordEnablesTheReferenceViewsAndGivesTheRanges)
{
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    auto form = Window(Record(0x1101));
    auto ref = Record(0x1101);
    ref->SetNormalized(false);
    ref->SetSearchRanges(0.01f, 0.03f, 0.02f, 0.05f, 0.08f, 0.16f, 0.005f);
    ref->SetAnalyseKind(0);
    ref->CurrentChannel = 1;
    // Ownership goes to the window with SetRefData. This plain pointer serves for the comparisons
    // below and is not used once the reference has been removed.
    TScanData *reference = ref.get();
    form->SetRefData(std::move(ref));
    // SetDataChannel follows both the setting and the removal of the reference before the results
    // are checked: mode 2 with a reference record, mode 0 without one.
    form->SetDataChannel(1);
    EXPECT_EQ(form->NormalReferenceMode, 2);
    for (QAction *item : {form->miRelReference, form->miReferenceOnly, form->miDeactivateReference})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    for (QAction *item : {form->miLimitCheck, form->miDiffNormal, form->miNormalOnly})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    // The reference record's own results, unscaled; the minimum and maximum by 0.8 and 1.2.
    const double r30 = reference->GetCombResult(1, 30);
    // Segment 30 gives 3 * (1 + 30 / 100) = 3.9 µV, here in volts. The minimum is then 3.12 µV and
    // the maximum 4.68 µV.
    EXPECT_NEAR(r30, 3.9e-6, 1e-9);
    EXPECT_DOUBLE_EQ(form->NormalRefCombValue(0, 30), r30 * 0.8);
    EXPECT_DOUBLE_EQ(form->NormalRefCombValue(1, 30), r30 * 1.2);
    EXPECT_DOUBLE_EQ(form->NormalRefCombValue(2, 30), 0);
    // The ends of the range are the channel's own extremes. Unlike the segment values above, they
    // are not multiplied by 0.8 or 1.2.
    EXPECT_DOUBLE_EQ(form->NormalRefMin(0), reference->GetChannelResultMin(1));
    EXPECT_DOUBLE_EQ(form->NormalRefMax(1), reference->GetChannelResultMax(1));
    EXPECT_EQ(form->NormalValdef(0), 1); // value definitions only for the normals database

    form->SetRefData(nullptr);
    form->SetDataChannel(1);
    EXPECT_EQ(form->NormalReferenceMode, 0);
    EXPECT_FALSE(form->miRelReference->isEnabled());
    EXPECT_DOUBLE_EQ(form->NormalRefMin(0), 0);
}

// Runs the same record through three study modes and once without a study. Mode 1 switches filters
// and CSV export off, and of the three only mode 2 offers the generation of normals.
TEST_F(AnalysisCheck, StudyModesLockAndNameAsTheirModeSays)
{
    struct Case
    {
        const char *Name;
        uint8_t Mode;
        bool Locked;
        bool FiltersEnabled, CsvVisible, NormalGeneration;
        const char *PatientName;
    };
    // The patient name starts with 0 in mode 2 and with 1 in modes 1 and 3; the center from the
    // ini follows it, so "07" gives "0_CS07" or "1_CS07".
    for (const Case &c : {Case{"STUDY_C locked", 1, true, false, false, false, "1_CS07"},
                          Case{"STUDY_N", 2, false, true, true, true, "0_CS07"},
                          Case{"STUDY_MC locked", 3, true, true, true, false, "1_CS07"}}) {
        // The switches are in force before the window is created and end with the loop body, so
        // the window after the loop runs without a study mode.
        TScopedMfSwitches study(
            TMfSwitches{.LockedMode = c.Locked, .StudyMode = c.Mode, .ProgramLongName = QStringLiteral("Mosquel")});
        Ini().WriteString("Study", "Center", "07");
        auto form = Window(Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 5)); // 103 segments
        // The record was made with a view angle of 15. The study modes replace it and set the
        // distortion, which the check after the loop contrasts with the untouched 15.
        EXPECT_FLOAT_EQ(form->Data().RawData().StimBlock.ViewAngle(), 27.27f) << c.Name;
        EXPECT_FLOAT_EQ(form->Data().RawData().StimBlock.Distortion(), 4.0f) << c.Name;
        EXPECT_TRUE(form->btnExtraPlotView->isHidden()) << c.Name;
        EXPECT_EQ(form->mnFilters->isEnabled(), c.FiltersEnabled) << c.Name;
        EXPECT_EQ(form->tvFilters->isEnabled(), c.FiltersEnabled) << c.Name;
        EXPECT_EQ(!form->btnExpCSV->isHidden(), c.CsvVisible) << c.Name;
        EXPECT_EQ(form->miNormalGeneration->isVisible(), c.NormalGeneration) << c.Name;
        form->SetStudyPatientDefaults();
        EXPECT_EQ(form->Data().Patient.Name, c.PatientName) << c.Name;
        EXPECT_EQ(form->Data().Patient.CName, c.Mode == 2 ? QString("controlxx") : QString("xx_240517OD")) << c.Name;
    }
    // Outside the study modes a 103-segment record keeps its geometry.
    auto form = Window(Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 5));
    EXPECT_FLOAT_EQ(form->Data().RawData().StimBlock.ViewAngle(), 15.0f);
    EXPECT_EQ(form->Data().Patient.Name, "Miller");
    // Without a study mode the call must leave the name of a real patient alone.
    form->SetStudyPatientDefaults();
    EXPECT_EQ(form->Data().Patient.Name, "Miller");
}

// Absolute output (µV): segment s has a P1 amplitude of 3 (1 + s / 100) µV.
class AnalysisNormals : public AnalysisCheck
{
protected:
    // The ini values are written before the window is created. The normals go straight into the
    // window's own set, so no database file is needed.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisCheck::SetUp());
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
        Ini().WriteInteger("ColLeg", "R1", 10);
        Ini().WriteInteger("ColLeg", "R2", 30);
        Ini().WriteInteger("ColLeg", "R3", 50);
        Ini().WriteInteger("ColLeg", "R4", 70);
        form = Window(Record(0x1101));
        ASSERT_NO_FATAL_FAILURE(Show(*form));
        // A normals set of 3.5 .. 4.5 µV with the mean 4 µV on every segment.
        TNormDB &db = form->NormDB();
        // Index 0 holds the mean, 1 the lower and 2 the upper limit, with one value in volts for
        // each of the 61 segments.
        db.Vals[0].assign(61, 4e-6f);
        db.Vals[1].assign(61, 3.5e-6f);
        db.Vals[2].assign(61, 4.5e-6f);
        // These are the ends of the colour ranges. Entry 0 belongs to the mean, so both ends are 4
        // µV; entries 1 and 2 both span the whole 3.5 to 4.5 µV.
        db.MinVals = {4e-6f, 3.5e-6f, 3.5e-6f, 0};
        db.MaxVals = {4e-6f, 4.5e-6f, 4.5e-6f, 0};
    }
    void TearDown() override
    {
        form.reset();
        // The colour table is shared by the whole program. The ColLeg ranges must not stay in it
        // for later tests, and the window that draws with it has to be gone first.
        ReadColorLegendRanges(nullptr);
        AnalysisCheck::TearDown();
    }
    std::unique_ptr<TfmAnalysis> form;
};

// Looks at the 2D map first as a plain map and then as a limit check, where a segment gets one of
// three class values instead of its amplitude.
TEST_F(AnalysisNormals, LimitCheckMapsBelowWithinAndAboveTheNormalRange)
{
    ClickTab(form->pcView, form->ts2D);
    // Entries 1 and 4 come from R1 = 10 and R4 = 70, stored as fractions of 1.
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.10);
    EXPECT_DOUBLE_EQ(LegendColorTable()[4].Position, 0.70);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 4.83, 1e-4); // no normals: the plain value

    form->NormalReferenceMode = 1;
    // No set was searched for in a database, so the test puts the mode and the menu item into the
    // state a found set would give.
    form->miLimitCheck->setEnabled(true);
    form->miLimitCheck->setChecked(true);
    // The check mark alone does not redraw the map. Leaving the 2D page and coming back makes the
    // window fill it again.
    ClickTab(form->pcView, form->tsPlots);
    ClickTab(form->pcView, form->ts2D);
    // The limit check draws with the built-in colour table.
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.05);
    EXPECT_DOUBLE_EQ(LegendColorTable()[4].Position, 0.60);
    EXPECT_NEAR(form->cv2DComb->ValMin(), 3.5, 1e-5);
    EXPECT_NEAR(form->cv2DComb->ValMax(), 4.5, 1e-5);
    // The three class values lie within the range of 3.5 to 4.5: 0 is below it, 3.75 is a quarter
    // of the way up and 4.1 is 0.6 of the way up.
    EXPECT_NEAR(form->cv2DComb->GetCombValue(1), 0, 1e-5);     // 3.03 below the minimum
    EXPECT_NEAR(form->cv2DComb->GetCombValue(30), 3.75, 1e-5); // 3.9 within
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 4.1, 1e-5);  // 4.83 above
    EXPECT_EQ(form->windowTitle().endsWith(" - 2D Limit Check with Normal DB"), true)
        << form->windowTitle().toStdString();
}

// Shows the same segments first as a difference from the mean of 4 µV and then as a percentage of
// it.
TEST_F(AnalysisNormals, DifferenceViewAroundTheNormalMean)
{
    form->NormalReferenceMode = 1;
    form->miDiffNormal->setEnabled(true);
    form->miDiffNormal->setChecked(true);
    form->miDifference->setChecked(true);
    ClickTab(form->pcView, form->ts2D);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(1), 3.03 - 4, 1e-4);
    EXPECT_NEAR(form->cv2DComb->GetCombValue(61), 4.83 - 4, 1e-4);
    // The largest difference counts by size without its sign: segment 1 lies 0.97 below the mean,
    // segment 61 only 0.83 above it.
    EXPECT_NEAR(form->LargestDifference, 0.97, 1e-4);
    // The range is half the normal maximum either side of 0.
    EXPECT_NEAR(form->cv2DComb->ValMin(), -2.25, 1e-5);
    EXPECT_NEAR(form->cv2DComb->ValMax(), 2.25, 1e-5);

    form->miRelative->setChecked(true);
    ClickTab(form->pcView, form->ts3D);
    // 3.03 of 4 µV is 75.75 percent. The range is now 60 to 125 percent and no longer depends on
    // the normal maximum.
    EXPECT_NEAR(form->cv3DComb->GetCombValue(1), 3.03 / 4 * 100, 1e-3);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMin(), 60);
    EXPECT_FLOAT_EQ(form->cv3DComb->ValMax(), 125);
}

// Type 2 shows the record itself; 4, 5 and 6 show the mean, the minimum and the maximum of the
// normals set.
TEST_F(AnalysisNormals, PlotsPageShowsTheNormalTypesOfTheDisplayBox)
{
    form->NormalReferenceMode = 1;
    form->miDiffNormal->setEnabled(true); // the normal types need a usable normals database
    struct Case
    {
        int Type;
        double Segment1;
    };
    for (const Case &c : {Case{2, 3.03}, Case{4, 4.0}, Case{5, 3.5}, Case{6, 4.5}}) {
        form->cbPlotsViewType->setCurrentIndex(c.Type);
        form->RefreshResults();
        EXPECT_NEAR(form->cvPlots->GetCombValue(1), c.Segment1, 1e-4) << c.Type;
    }
    // Without a normals reference the normal types show 0.
    form->NormalReferenceMode = 0;
    form->RefreshResults();
    EXPECT_NEAR(form->cvPlots->GetCombValue(1), 0, 1e-6);
}

// The window on a database in temporary operator folders.
class AnalysisDb : public normtest::NormDbFixture
{
protected:
    // The window comes last, because it is given the open data module and is built under the ini,
    // the modes and the switches set here.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NormDbFixture::SetUp());
        m_progIni.emplace(&TGeneralData::ProgIni, Path("varuvoro.ini"));
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModeHarmonics);
        m_switches.emplace(TMfSwitches{.ProgramLongName = QStringLiteral("Mosquel")});
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
        form->StartSelectorState = 2;
    }
    // Undoes SetUp from the end: the window goes first, while the database and the ini it works
    // with still exist.
    void TearDown() override
    {
        form.reset();
        m_switches.reset();
        SetMfOpModes(m_opModes);
        m_progIni.reset();
        NormDbFixture::TearDown();
    }
    // Puts a record into the window that already exists, so a test can show several records one
    // after the other.
    void Take(std::unique_ptr<TScanData> Data, bool NewData = false)
    {
        form->SetData(std::move(Data));
        form->DisplayCheck(NewData);
    }

    std::unique_ptr<TfmAnalysis> form;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedMfSwitches> m_switches;
    uint32_t m_opModes = 0;
    TScopedModeGen m_modeGen;
};

TEST_F(AnalysisDb, NormalsDatabaseMenusOnlyForFokWithTheTableBesideTheDatabase)
{
    EXPECT_TRUE(GeneralData().DBOpen);
    EXPECT_TRUE(form->btnLoad->isEnabled());
    // A second-order recording offers SOK, FOK and SOR; it starts on SOK.
    Take(AnalysisFixture::Record(0x1201));
    ASSERT_EQ(form->cbCheckType->count(), 3);
    // The overview of the table is offered whatever the response type shown.
    EXPECT_TRUE(form->miNormDBOverview->isEnabled());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->cbCheckType->setFocus();
    // One step down in the list leads from SOK to FOK. The next check reads the name behind the
    // record's current source to make sure of it.
    QTest::keyClick(form->cbCheckType, Qt::Key_Down);
    ASSERT_EQ(form->Data().GetDataSources()[form->Data().GetDataSource()], "FOK");
    EXPECT_TRUE(form->miNormDBOverview->isEnabled());
    EXPECT_TRUE(form->miExportNormDB->isEnabled());
    EXPECT_EQ(form->NormalReferenceMode, 0); // no set of this check is searched for yet
    EXPECT_FALSE(form->miLimitCheck->isEnabled());

    // Without the table beside the working database nothing is offered.
    ASSERT_TRUE(QFile::rename(QDir(Work()).filePath("normals.db"), QDir(Work()).filePath("normals.old")));
    // Setting the channel makes the window look for the table again; renaming the file alone would
    // not change the menu.
    form->SetDataChannel(1);
    EXPECT_FALSE(form->miNormDBOverview->isEnabled());
}

// Offers the same check three times: refusing its pictures, accepting them, and with the pictures
// already listed.
TEST_F(AnalysisDb, PicturesOfAStoredCheckFoundInItsFolderAreTakenOnYes)
{
    const int patNo = StorePatient("Miller", "Anna", EncodeDate(1960, 5, 10), "F");
    // The folder follows from the patient number and check number 7, so the records below must
    // carry the same two numbers.
    const QString folder = QDir(dm->ImageDir).filePath(dm->GetImageSubDir(patNo, 7));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteBytes(QDir(folder).filePath("A.JPG"), "jpeg");
    WriteBytes(QDir(folder).filePath("b.jpg"), "jpeg");
    WriteBytes(QDir(folder).filePath("notes.txt"), "text");
    // Makes a fresh record for each round, since the window takes it over. It is marked as stored
    // but lists no pictures, which is the mismatch the window asks about.
    const auto stored = [&] {
        auto data = AnalysisFixture::Record(0x1101);
        data->Stored = true;
        data->Patient.PatNo = patNo;
        data->CheckNo = 7;
        data->Modified = false;
        return data;
    };

    boxes.Answer({mrNo});
    // Empties the list of boxes, so the count after Take covers this round alone.
    boxes.Clear();
    Take(stored());
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_EQ(boxes.Texts()[0],
              "Found images of examination not stored in DB in \"\n\r" + folder + "\", try to correct?");
    EXPECT_TRUE(form->Data().Pictures.isEmpty());
    EXPECT_FALSE(form->pcView->isTabVisible(form->pcView->indexOf(form->tsImages)));

    boxes.Answer({mrYes});
    boxes.Clear();
    Take(stored());
    EXPECT_EQ(boxes.Requests().size(), 1);
    EXPECT_EQ(form->Data().Pictures.size(), 2); // both pictures, whatever the case of ".jpg"
    EXPECT_TRUE(form->pcView->isTabVisible(form->pcView->indexOf(form->tsImages)));
    EXPECT_FALSE(form->Data().Modified);
    // The overlay switches of the visible page come from the program ini at every refresh.
    EXPECT_TRUE(form->cbOverlayCurves->isChecked());
    EXPECT_TRUE(form->cbOverlayGrid->isChecked());
    // Written behind the window's back, so the changed box after the refresh proves that the ini
    // was read again.
    GeneralData().ProgIni->WriteBool("Images", "ShowGrid", false);
    form->RefreshResults();
    EXPECT_TRUE(form->cbOverlayCurves->isChecked());
    EXPECT_FALSE(form->cbOverlayGrid->isChecked());

    // The check now lists its pictures: no question.
    boxes.Clear();
    auto again = stored();
    // The list is filled before the window sees the record, which therefore has no missing
    // pictures to ask about.
    dm->ListExamPictures(patNo, 7, again->Pictures);
    Take(std::move(again));
    EXPECT_TRUE(boxes.Requests().isEmpty());
    ExpectLaidOut(*form);
}

} // namespace
