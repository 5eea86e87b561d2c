// The analysis window driven offscreen: records built in memory, its visible controls clicked.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/version/version_info.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/decide_form.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Keeps the box order, so comparing the list catches a misplaced entry as well as a missing one.
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// Hidden pages stay in the tab widget and are still counted, so each one is tested for visibility.
// The result holds object names in tab order, independent of the tab captions.
QStringList VisiblePages(const QTabWidget *Tabs)
{
    QStringList pages;
    for (int i = 0; i < Tabs->count(); ++i)
        if (Tabs->isTabVisible(i)) pages << Tabs->widget(i)->objectName();
    return pages;
}

// The click goes to the centre of the page's tab, so the form must already be shown. A failed
// assertion here returns from this helper only; the calling test runs on to its own checks.
void ClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
}

// Every test gets its own window from Window(), which does not show it. Tests that send clicks or
// keys call show() and wait for exposure first.
class AnalysisWindow : public AnalysisFixture
{
protected:
    QString BaseCaption() const { return "Mosquel " + GetFullVersion() + " - Patient and exam. data file"; }

    // A window showing Data as a loaded check (or as fresh data).
    std::unique_ptr<TfmAnalysis> Window(std::unique_ptr<TScanData> Data = nullptr, bool NewData = false)
    {
        // SetData hands the record over and DisplayCheck then fills the window from it. Without
        // Data neither runs, and the caller sees the state the constructor leaves. Afterwards the
        // record is reached through form->Data() only, since the pointer has been moved away.
        auto form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        if (Data) {
            form->SetData(std::move(Data));
            form->DisplayCheck(NewData);
        }
        return form;
    }
};

// Window() gets no record here, so all these values come from constructing the form alone.
TEST_F(AnalysisWindow, StartsOnTheNoDataPageAndIsLaidOut)
{
    auto form = Window();
    EXPECT_EQ(VisiblePages(form->pcView), QStringList{"tsNoData"});
    EXPECT_EQ(form->pcView->currentWidget(), form->tsNoData);
    EXPECT_EQ(form->lbNotLoaded->text(), "Data not loaded");
    EXPECT_EQ(form->windowTitle(), BaseCaption());
    // No database: loading, patient data and maintenance are off, recording is not.
    EXPECT_FALSE(form->btnLoad->isEnabled());
    EXPECT_FALSE(form->btnPatient->isEnabled());
    EXPECT_TRUE(form->btnMeas->isEnabled());
    EXPECT_FALSE(form->cbAnalyse->isEnabled());
    EXPECT_TRUE(Ini().ValueExists("Controls", "ShowBaseLine"));
    EXPECT_FLOAT_EQ(form->LatencyDelta, 0.1f);
    // The empty default makes a missing key fail: the constructor has to have stored the text 0.1,
    // matching the value in LatencyDelta.
    EXPECT_EQ(Ini().ReadString("Controls", "LatencyDelta", ""), "0.1");
    form->StartSelectorState = 2; // no start selector in this test
    ExpectLaidOut(*form);
}

// The record carries a patient name but no recording, and it is passed as fresh data. The window
// must tell this case apart from having no data at all.
TEST_F(AnalysisWindow, PatientWithoutExaminationSaysSo)
{
    auto data = std::make_unique<TScanData>();
    data->Patient.Name = "Miller";
    auto form = Window(std::move(data), true);
    EXPECT_EQ(form->lbNotLoaded->text(), "Patient loaded, exam. data empty");
    EXPECT_EQ(form->edPatName->text().contains("Miller"), true);
}

// One recording and the program settings it is opened under. OpModes and ErgN2 are set outside the
// form before it is built; Kinds is the expected box content in its order.
struct KindBoxCase
{
    const char *Name;
    uint32_t Code;
    uint32_t OpModes;
    bool ErgN2;
    QStringList Kinds;
};

TEST_F(AnalysisWindow, KindBoxFollowsTheRecording)
{
    // The lists grow from each other: transient has 5 entries, ergOnly adds 3 for 8, flicker adds
    // 7 for 15 and nonLinear one more for 16. The N2 list is written out separately because its
    // entries stand between the others instead of at the end; vep extends that one.
    const QStringList transient{"Amplitude P1", "Amplitude N1", "Peak Time N1", "Peak Time P1", "Scalar Prod."};
    const QStringList withN2{"Amplitude P1", "Amplitude N1", "Amplitude N2", "Peak Time N1",
                             "Peak Time P1", "Peak Time N2", "Scalar Prod."};
    QStringList vep = withN2;
    vep << "VEP-Maximum";
    QStringList ergOnly = transient;
    ergOnly << "DFT 1H Ampl"
            << "DFT 1H Phase"
            << "DFT 1H Ph.";
    QStringList flicker = ergOnly;
    flicker << "DFT 2H Ampl"
            << "DFT 2H Phase"
            << "DFT 2H Ph."
            << "DFT 3H Ampl"
            << "DFT 3H Phase"
            << "DFT 3H Ph."
            << "Quot DFT 2H/1H";
    QStringList nonLinear = flicker;
    nonLinear << "Non-Linearity";
    const std::vector<KindBoxCase> cases{
        {"mfERG", 0x1101, kOpModeHarmonics, false, transient},
        {"mfERG with ERG_N2", 0x1101, kOpModeHarmonics, true, withN2},
        {"mfVEP forces N2", 0x1102, kOpModeHarmonics, false, vep},
        {"flicker mfERG", 0x4101, kOpModeHarmonics, false, flicker},
        {"LED non-linearity", 0x4811, kOpModeHarmonics, false, nonLinear},
        {"ERG-only program", 0x4101, kOpModeHarmonics | kOpModeErgOnly, false, ergOnly},
    };
    for (const auto &c : cases) {
        // Modes and ini value are set before Window() builds the form, and each case builds a new
        // one, so no box content carries over from the case before.
        SetMfOpModes(c.OpModes);
        Ini().WriteBool("Controls", "ERG_N2", c.ErgN2);
        auto form = Window(Record(c.Code));
        EXPECT_EQ(Items(form->cbAnalyse), c.Kinds) << c.Name;
        EXPECT_EQ(form->cbAnalyse->currentText(), "Amplitude P1") << c.Name;
        // N2 is analysed when the ini asks for it or when the code has the VEP bit. The mfVEP row
        // has ErgN2 false and must still give true.
        EXPECT_EQ(form->N2Analysis, c.ErgN2 || (c.Code & kModeVep)) << c.Name;
    }
}

TEST_F(AnalysisWindow, HiddenStoredKindFallsBackToTheFirstEntry)
{
    auto data = Record(0x1101);
    // The kind is a number of its own, not a position in the box. Scalar Prod. is kind 6, for
    // example, yet it is the fifth entry of the transient list. A stored kind can therefore have
    // no entry at all.
    data->SetAnalyseKind(8); // a DFT phase in a transient recording
    auto form = Window(std::move(data));
    EXPECT_EQ(form->cbAnalyse->currentText(), "Amplitude P1");
    // The fallback must reach the record too. If only the box changed, the window would name one
    // kind and compute another.
    EXPECT_EQ(form->Data().GetAnalyseKind(), 0);
    EXPECT_EQ(form->lbAnalyse->text(), "Find Maximum in Range: 20 - 50ms");

    // The operator picks another kind in the box.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->cbAnalyse->setFocus();
    // One key press moves from entry 0 to entry 1. For these two entries the position and the kind
    // number agree, so kind 1 is expected below.
    QTest::keyClick(form->cbAnalyse, Qt::Key_Down);
    EXPECT_EQ(form->cbAnalyse->currentText(), "Amplitude N1");
    EXPECT_EQ(form->Data().GetAnalyseKind(), 1);
    EXPECT_EQ(form->lbAnalyse->text(), "Find Minimum in Range: 10 - 30ms");
}

TEST_F(AnalysisWindow, FreshDataGetsTheAutomaticProcessingAndDefaultGroups)
{
    // The second argument is a channel mask: 0b101 records channels 1 and 3 and leaves 2 out. The
    // third is the view angle, given as 0 to exercise its replacement.
    auto data = Record(0x1101, 0b101, 0);
    // Cleared first, so the check below shows that the automatic steps do not mark the record as
    // changed by the user.
    data->Modified = false;
    auto form = Window(std::move(data), true);
    TScanData &d = form->Data();
    EXPECT_FALSE(d.Modified);
    EXPECT_FLOAT_EQ(d.RawData().StimBlock.ViewAngle(), 30.0f); // 0 is kept as 30 degrees
    EXPECT_EQ(Ini().ReadString("AutoFiltering", "Smooth", ""), "2");
    for (int c : {1, 3}) {
        // The counters are indexed by channel less one, so channel 3 is read from row 2. Column 0
        // holds 2, the same number as the Smooth setting; a loaded check has 0 there.
        EXPECT_EQ(d.ProcessingCounters[size_t(c - 1)][0], 2) << c;
        EXPECT_EQ(d.ProcessingCounters[size_t(c - 1)][3], 1) << c;
        EXPECT_EQ(d.ProcessingCounters[size_t(c - 1)][6], 0) << c;
        EXPECT_EQ(d.GetGroupCombs(c, ScanGroup::All).Count(), 61) << c;
        EXPECT_EQ(d.GetGroupCombs(c, ScanGroup::FirstRing).Count(), 1) << c; // the centre
    }
    // One tree node per offered step of a transient mfERG: all but DSP, the DFT and VEP steps.
    QList<int> steps;
    // Each node carries its step number in the user role of column 0, so the comparison does not
    // depend on the captions. Step 5 is the gap in the expected list.
    for (int i = 0; i < form->tvFilters->topLevelItemCount(); ++i)
        steps << form->tvFilters->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    EXPECT_EQ(steps, (QList<int>{0, 1, 2, 3, 4, 6, 7, 8}));
    // The box lists the recorded channel numbers, not positions: its second entry is channel 3.
    EXPECT_EQ(Items(form->cbChanSelect), (QStringList{"1", "3"}));
    EXPECT_EQ(VisiblePages(form->pcView), (QStringList{"tsPlots", "ts2D", "ts3D", "tsGrps", "tsInfo"}));
    form->StartSelectorState = 2;
    ExpectLaidOut(*form);
}

TEST_F(AnalysisWindow, LoadedCheckKeepsItsGroups)
{
    auto data = Record(0x1101);
    // Both sets differ from what fresh data receives, where the All group holds all 61 segments.
    // If the defaults were applied to a loaded check, these checks would notice.
    data->SetGroupCombs(1, ScanGroup::All, TCombSet{1, 2, 3});
    data->SetGroupCombs(1, ScanGroup::FirstUser, TCombSet{7});
    auto form = Window(std::move(data), false);
    EXPECT_EQ(form->Data().GetGroupCombs(1, ScanGroup::All), (TCombSet{1, 2, 3}));
    EXPECT_EQ(form->Data().GetGroupCombs(1, ScanGroup::FirstUser), TCombSet{7});
    EXPECT_EQ(form->Data().ProcessingCounters[0][0], 0); // no automatic processing
}

TEST_F(AnalysisWindow, SumLinePlainAndWithGroupTotals)
{
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    auto form = Window(Record(0x1101));
    // P1 (from N1) of the mean curve of 61 segments: 3 µV times the mean factor 1.31, at
    // sample 4 of 1/120 s; without group totals the sum line shows 61 times it.
    EXPECT_EQ(form->stSum->text(), "Sum P1-wave: 239.73µV/33.3ms");
    // setChecked only changes the check mark and does not trigger the item, so the handler is
    // called directly afterwards.
    form->miTotals->setChecked(true);
    form->miTotalsClick(form->miTotals);
    // With group totals the group's value is already the total.
    EXPECT_EQ(form->stSum->text(), "Sum P1-wave: 239.73µV/33.3ms");
}

TEST_F(AnalysisWindow, DartboardHasNoAreaNormalisedOutput)
{
    // Mode 1 would start with absolute values in any case, and the checks below would then prove
    // nothing about the layout.
    Ini().WriteInteger("Presets", "NormalizedStartMode", 0);
    auto form = Window(Record(0x1101, 1, 15, 256));
    EXPECT_TRUE(form->DartLayout);
    EXPECT_FALSE(form->miNormalized->isEnabled());
    EXPECT_FALSE(form->miNormalized->isChecked());
    EXPECT_FALSE(form->Data().GetNormalized());
    EXPECT_EQ(form->cvPlots->CombType(), ctDart);
    EXPECT_FALSE(form->cvPlots->ShowFlags().Contains(csfOutlines));
}

// The captions are compared whole. The blank after Plots and after Parameter belongs to the
// expected text.
TEST_F(AnalysisWindow, CaptionPerPageAndPreview)
{
    auto form = Window(Record(0x1101));
    // 2 is also the state the form holds once the selector has been shown, so the window opens
    // without a modal dialog that would block the test. It has to be set before show().
    form->StartSelectorState = 2;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->pcView->setCurrentWidget(form->tsPlots);
    EXPECT_EQ(form->windowTitle(), BaseCaption() + " - Plots ");
    ClickTab(form->pcView, form->ts2D);
    EXPECT_EQ(form->windowTitle(), BaseCaption() + " - 2D Relative To Internal Normal");
    ClickTab(form->pcView, form->tsInfo);
    EXPECT_EQ(form->windowTitle(), BaseCaption() + " - Parameter ");

    // Changing the flag alone is not relied on: DisplayCheck runs again so that caption and
    // buttons are set for the preview.
    form->PreviewMode = true;
    form->DisplayCheck(false);
    EXPECT_TRUE(form->windowTitle().endsWith(" - Preview results")) << form->windowTitle().toStdString();
    EXPECT_EQ(form->btnMeas->text(), "&Back");
    EXPECT_FALSE(form->btnSave->isEnabled());
    const QImage shot = form->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture is kept for looking at; whether saving succeeds does not decide the test.
    shot.save(Path("analysis.png"));
}

TEST_F(AnalysisWindow, HeaderTexts)
{
    auto data = Record(0x1101, 1, 15, 512);
    data->Patient.Notice = "Glaucoma\r\nright eye";
    auto form = Window(std::move(data));
    EXPECT_EQ(form->edCheckDevice->text(), "LED Ganzfeld 2");
    // The line break of the notice, a carriage return with a line feed, becomes one comma and a
    // blank because the field has a single line.
    EXPECT_EQ(form->edPatComment->text(), "Glaucoma, right eye");
    EXPECT_EQ(form->edAge->text(), "64");
    EXPECT_TRUE(form->edCheckTime->text().endsWith("  (Age: 64)")) << form->edCheckTime->text().toStdString();

    auto old = Record(0x1101, 1, 15, 31);
    // This date stands for an unknown birth date: no age is shown, neither in its own field nor
    // behind the time.
    old->Patient.BDate = EncodeDate(1899, 12, 31);
    // The same window takes the second record, so the empty field also proves that the 64 of the
    // first one was cleared.
    form->SetData(std::move(old));
    form->DisplayCheck(false);
    EXPECT_EQ(form->edCheckDevice->text(), "SLO");
    EXPECT_EQ(form->edAge->text(), "");
    EXPECT_FALSE(form->edCheckTime->text().contains("Age")) << form->edCheckTime->text().toStdString();
}

TEST_F(AnalysisWindow, ChannelBoxSwitchesTheDataChannel)
{
    auto form = Window(Record(0x1101, 0b101));
    form->StartSelectorState = 2;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->edChanName->text(), "C1");
    form->cbChanSelect->setFocus();
    // Moves to the second entry. The record must switch to channel 3, the number in the box, not
    // to 2, the position.
    QTest::keyClick(form->cbChanSelect, Qt::Key_Down);
    EXPECT_EQ(form->Data().CurrentChannel, 3);
    EXPECT_EQ(form->edChanName->text(), "C3");
    // Choosing the current channel again changes nothing.
    const QString sum = form->stSum->text();
    form->ChangeChannel(form->cbChanSelect);
    EXPECT_EQ(form->Data().CurrentChannel, 3);
    EXPECT_EQ(form->stSum->text(), sum);
}

TEST_F(AnalysisWindow, StatusBarShowsHintsOrTheIgnoredErrors)
{
    auto form = Window(Record(0x1101));
    form->StartSelectorState = 2;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->btnMeas->setStatusTip("Start a test");
    QStatusTipEvent tip("Start a test");
    // The event goes to the button, as when the mouse rests on it. Qt passes a status tip up
    // through the parents until the window handles it.
    QApplication::sendEvent(form->btnMeas, &tip);
    EXPECT_EQ(form->sbStatus->currentMessage(), "Start a test");
    // The flag is global and not part of the form. The same event with the same tip must now show
    // the warning instead of the hint.
    GeneralData().ErrorFlag = true;
    QApplication::sendEvent(form->btnMeas, &tip);
    EXPECT_EQ(form->sbStatus->currentMessage(), "There were ignored errors, please exit as soon as possible!");
}

TEST_F(AnalysisWindow, NormalsDatabaseViewsOnlyForFok)
{
    auto form = Window(Record(0x1101));
    // Without a reference record and without a normals database nothing is offered.
    EXPECT_EQ(form->NormalReferenceMode, 0);
    EXPECT_FALSE(form->miLimitCheck->isEnabled());
    EXPECT_FALSE(form->miRelReference->isEnabled());
    EXPECT_TRUE(form->miRelNormal->isChecked());
}

// Each block has its own responder, so its list of questions starts empty. The accepted quit comes
// last because it ends the application, which the blocks before it require to be still running.
TEST_F(AnalysisWindow, ClosingAsksAndCancelKeepsTheWindow)
{
    auto form = Window(Record(0x1101));
    form->StartSelectorState = 2;
    form->show();
    {
        TRecordingResponder answers({mrCancel});
        ASSERT_TRUE(ClickVisible(form->btnExit));
        EXPECT_EQ(answers.Texts(), QStringList{"Do you really want to quit?"});
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(ApplicationTerminated());
    }
    {
        // In preview the window warns about losing the results instead of asking the plain quit
        // question, and the type of the message is checked along with its text.
        form->PreviewMode = true;
        TRecordingResponder answers({mrNo});
        form->close();
        ASSERT_EQ(answers.Requests().size(), 1);
        EXPECT_EQ(answers.Texts()[0],
                  "You are previewing test results.\rIf you continue all data will be lost!\rContinue?");
        EXPECT_EQ(answers.Requests()[0].Type, TMsgDlgType::mtWarning);
        EXPECT_FALSE(ApplicationTerminated());
    }
    {
        // Preview is switched off again so that the exit button asks the plain question, this time
        // answered with OK.
        form->PreviewMode = false;
        TRecordingResponder answers({mrOk});
        ASSERT_TRUE(ClickVisible(form->btnExit));
        EXPECT_TRUE(ApplicationTerminated());
    }
    form.reset();
    EXPECT_TRUE(Ini().ValueExists("Settings", "FullScreen"));
    // The default is true, so false can only come from a stored value.
    EXPECT_FALSE(Ini().ReadBool("Settings", "FullScreen", true));
}

// The selector state is left alone here, so showing the window really opens the dialog. The runner
// takes over the modal dialog, counts it and presses its terminate button; the result that click
// leaves is returned as the result of the dialog.
TEST_F(AnalysisWindow, StartSelectorOnceAndReturnToMainMenuEndsTheProgram)
{
    int shown = 0;
    // An OK is ready although no question is expected. A stray quit question would then be
    // answered and recorded, and the last check would fail instead of the test hanging.
    TRecordingResponder answers({mrOk});
    TScopedModalRunner runner([&](QDialog &Dialog) {
        ++shown;
        Dialog.show();
        EXPECT_EQ(Dialog.windowTitle(), "Start selector");
        auto *decide = qobject_cast<TfmDecide *>(&Dialog);
        EXPECT_NE(decide, nullptr);
        if (decide) ClickVisible(decide->btnTerminate);
        return Dialog.result();
    });
    auto form = Window();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Runs the event loop for up to five seconds, as the selector need not be open yet when show()
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 5000));
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_EQ(form->StartSelectorState, 2);
    ASSERT_NO_FATAL_FAILURE(ExpectNoSecondSelector(*form));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(answers.Requests().isEmpty()); // no quit question
}

TEST(DecideForm, CentredAfterAResizeAndLaidOut)
{
    TfmDecide decide;
    decide.resize(1000, 600);
    // Qt holds back the resize event of a hidden widget until it is shown, so the handler is
    // called by hand. The panel is 641 x 105: (1000 - 641) / 2 = 179 and (600 - 105) / 2 = 247,
    // both rounded down.
    decide.FormResize();
    EXPECT_EQ(decide.Panel1->pos(), QPoint(179, 247));
    ExpectLaidOut(decide);
    // Shown, the dialog fills the screen and keeps the panel in the middle.
    EXPECT_EQ(decide.Panel1->pos(), QPoint((decide.width() - 641) / 2, (decide.height() - 105) / 2));
}

} // namespace
