// The processing controls of the perimetry analysis window on a recorded examination: the
// automatic processing, the filter tree and the "&Filters" menu, the DSP filters and form, the
// channel editor, the DFT text and the best-of channel.

#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/analysis/ed_chan_form.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"
#include "platform/delphi/tcolor.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVepMode = 0x2;

// A trough at 40 ms and a peak at 100 ms with a ripple, larger for higher channels.
float Wave(int Channel, int Segment, int Sample0)
{
    // Grows linearly with the channel and slowly with the segment, so no two channels share a
    // curve: channel 3 at segment 29 gives 3e-6 * 1.5 = 4.5e-6.
    const float scale = 1e-6f * float(Channel) * (1.0f + float(Segment) / 58.0f);
    // Sample0 counts from 0, while the positions below count from 1, so the trough's lowest point
    // at i = 40 is sample index 39.
    const int i = Sample0 + 1;
    // The ripple repeats every five samples as 0, 2, -1, 1, -2 times 0.05 * scale. It sums to zero
    // over a period, yet gives the smoothing something to change in every stretch of the curve.
    float v = 0.05f * scale * float((i * 7) % 5 - 2);
    // A triangle that is 5 * scale deep at i = 40 and still 1 * scale deep at 36 and 44, the last
    // samples it touches.
    if (i >= 36 && i <= 44) v -= scale * float(5 - std::abs(i - 40));
    // The peak reaches 2 * scale at i = 100 and falls to 2/11 of scale at 90 and 110.
    if (i >= 90 && i <= 110) v += 2 * scale * float(11 - std::abs(i - 100)) / 11;
    return v;
}

class PervaneFilters : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        // Boxes are matched by the start of their text, and those without an entry get mrOk. This
        // question needs mrYes, so the entry must exist before the first Record().
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }

    // A new examination of three channels in Mode, taken over from the acquisition window.
    void Record(uint32_t Mode = kVepMode, int Resolution = 5)
    {
        // Both form answers are registered before the click below, because the runner looks a form
        // up by name at the moment it opens and rejects one it doesn't find.
        OnForm(QStringLiteral("fmPatient"), [this](QDialog &Dialog) {
            return EnterPatient(Dialog, QStringLiteral("Miller"), QStringLiteral("Laura"));
        });
        // Captures by value: the handler stays stored in the fixture after Record() has returned,
        // when references to Mode and Resolution would dangle.
        OnForm(QStringLiteral("fmMeasure"), [=](QDialog &Dialog) {
            auto &measure = static_cast<TfmMeasure &>(Dialog);
            // The prepared raw data replaces whatever the form holds, and the accepting result is
            // returned at once, so no measurement has to run.
            measure.GetRawData() = *MakeDartboardRaw(MakeMode(Mode, 2), Resolution, Wave);
            return int(TfmMeasure::kAccepted);
        });
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        // A failed ASSERT leaves only Record() itself, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(Analysis().Data().Empty);
        // The tests click real positions and grab pixels, so the window needs a fixed size and
        // must be exposed before they go on.
        W().resize(1280, 1024);
        W().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    }

    TfmAnalysis &W() const { return Analysis(); }
    perimetry::TScanData &D() const { return Analysis().Data(); }
    int C() const { return Analysis().CurrentChannel(); }

    // Looks a node up by its step number rather than its text, since the text changes with the
    // count ("Smooth" becomes "2*Smooth"). Returns null if the current tree has no such step.
    QTreeWidgetItem *Node(int Step) const
    {
        for (int i = 0; i < W().tvFilters->topLevelItemCount(); ++i)
            if (mfwindows::FilterNodeStep(*W().tvFilters->topLevelItem(i)) == Step)
                return W().tvFilters->topLevelItem(i);
        return nullptr;
    }
    // 1 for a step applied to the current channel, 0 for one that is not.
    static int Image(const QTreeWidgetItem *Node) { return Node->data(0, kFilterImageRole).toInt(); }

    // The click goes to the viewport, because visualItemRect() gives its rectangle in viewport
    // coordinates.
    bool ClickNode(int Step)
    {
        QTreeWidgetItem *node = Node(Step);
        if (!node) return false;
        const QRect rect = W().tvFilters->visualItemRect(node);
        return ClickVisible(W().tvFilters->viewport(), rect.center());
    }

    // popup() announces the menu through aboutToShow and returns at once, where exec() would block
    // in the menu's own loop. The entries stay readable after hide().
    void OpenFiltersMenu()
    {
        W().mnFilters->popup(W().mapToGlobal(QPoint(10, 10)));
        W().mnFilters->hide();
    }

    // The first L samples of the averaged raw curve: the analysis curve before any processing.
    std::vector<float> RawCurve(int Channel, int Segment) const
    {
        const std::vector<float> &raw = *D().RawData().ResultCurve(Channel, Segment);
        return {raw.begin(), raw.begin() + D().RawData().GetAnalysisLength()};
    }
};

} // namespace

TEST_F(PervaneFilters, NewRecordingRunsTheAutomaticProcessingAndMarksTheTree)
{
    Launch();
    ASSERT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("Smooth")), "<none>");
    ASSERT_NO_FATAL_FAILURE(Record());
    EXPECT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("Smooth")), "2");
    EXPECT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("Mains")), "1");
    EXPECT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("1stHarmonic")), "0");
    EXPECT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("Inversion")), "0");
    // Counts are indexed by step and channels number from 1, hence C() - 1. The steps missing from
    // the braces are zero.
    EXPECT_EQ(D().ProcessingCounts[size_t(C() - 1)], (std::array<uint8_t, kProcessingSteps>{2, 1}));
    EXPECT_EQ(W().gbFilters->title(), "Filters");
    EXPECT_EQ(W().btnFilterReset->text(), "&Reset All");
    // The steps of a perimetry recording, the smoothing counted and the applied ones marked.
    QStringList texts;
    QList<int> images;
    for (int i = 0; i < W().tvFilters->topLevelItemCount(); ++i) {
        texts << W().tvFilters->topLevelItem(i)->text(0);
        images << Image(W().tvFilters->topLevelItem(i));
    }
    EXPECT_EQ(texts, (QStringList{"2*Smooth", "50Hz", "100Hz", "Invert", "Mark < 20%", "Check Peaks", "VEP-Finder"}));
    EXPECT_EQ(images, (QList<int>{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Node(kStepMains)->toolTip(0), "Eliminate mains interferences in curves.");
    ExpectLaidOut(W());
}

TEST_F(PervaneFilters, AutomaticSmoothingIsLimitedToWhatACountHolds)
{
    {
        // The inner block destroys this writer before Launch() starts the program on the same
        // file.
        TIniFile ini(ProgIni());
        // Far above the 255 a uint8_t count can hold. Plain narrowing would keep only the low
        // byte, which is 0 for this number, so the 255 expected below proves a limit and not a
        // truncation.
        ini.WriteString(QStringLiteral("AutoFiltering"), QStringLiteral("Smooth"), QStringLiteral("2000000000"));
        ini.WriteString(QStringLiteral("AutoFiltering"), QStringLiteral("Mains"), QStringLiteral("0"));
        ini.WriteString(QStringLiteral("AutoFiltering"), QStringLiteral("Inversion"), QStringLiteral("1"));
    }
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(kVepMode, 2));
    EXPECT_EQ(D().ProcessingCounts[0], (std::array<uint8_t, kProcessingSteps>{255, 0, 0, 0, 1}));
    // The limit applies to the count alone; the configured number is left as it was.
    EXPECT_EQ(IniValue(QStringLiteral("AutoFiltering"), QStringLiteral("Smooth")), "2000000000");
    EXPECT_EQ(Node(kStepSmooth)->text(0), "255*Smooth");
    EXPECT_EQ(Image(Node(kStepInvert)), 1);
}

TEST_F(PervaneFilters, TreeMenuAndResetAll)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    const int c = C();
    // A copy, not a reference, so it keeps the state after the automatic processing while later
    // steps change the channel's curve.
    const std::vector<float> processed = D().GetCombCurve(c, 12);
    // If both were equal, the reset checks further down would prove nothing.
    ASSERT_NE(processed, RawCurve(c, 12));
    // "Mark < 20%" twice by clicks on its node: counted for the current channel only.
    ASSERT_TRUE(ClickNode(kStepMarkLow));
    ASSERT_TRUE(ClickNode(kStepMarkLow));
    EXPECT_EQ(D().ProcessingCounts[size_t(c - 1)][kStepMarkLow], 2);
    // c % 3 is the zero-based index of the next channel: 1 gives index 1 (channel 2), 3 wraps to
    // index 0 (channel 1).
    EXPECT_EQ(D().ProcessingCounts[size_t(c % 3)][kStepMarkLow], 0);
    EXPECT_EQ(Image(Node(kStepMarkLow)), 1);
    EXPECT_EQ(W().tvFilters->currentItem(), Node(kStepMarkLow));
    // Marking is counted but leaves the samples alone.
    EXPECT_EQ(D().GetCombCurve(c, 12), processed);
    // Space on the selected node runs its step again.
    W().tvFilters->setFocus();
    QTest::keyClick(W().tvFilters, Qt::Key_Space);
    EXPECT_EQ(D().ProcessingCounts[size_t(c - 1)][kStepMarkLow], 3);

    // The menu mirrors the tree before its separator and "&Reset".
    OpenFiltersMenu();
    const QList<QAction *> items = W().mnFilters->actions();
    // Two more than the tree: the separator and "&Reset".
    ASSERT_EQ(items.size(), W().tvFilters->topLevelItemCount() + 2);
    for (int i = 0; i < W().tvFilters->topLevelItemCount(); ++i) {
        EXPECT_EQ(items[i]->text(), W().tvFilters->topLevelItem(i)->text(0));
        EXPECT_EQ(items[i]->isChecked(), Image(W().tvFilters->topLevelItem(i)) == 1) << i;
    }
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.last()->text(), "&Reset");
    EXPECT_EQ(items[3]->statusTip(), "Upside down curves of all segments (if electrodes were mistaken).");
    // Row and step number differ: "Invert" is row 3 of the tree but step 4, and the action is
    // named after the step.
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("miStep4")));
    EXPECT_EQ(D().ProcessingCounts[size_t(c - 1)][kStepInvert], 1);
    EXPECT_EQ(D().GetCombCurve(c, 12)[30], -processed[30]);

    // "&Reset All" brings the recorded curves back and clears every count.
    ASSERT_TRUE(ClickVisible(W().btnFilterReset));
    for (int ch = 1; ch <= 3; ++ch)
        EXPECT_EQ(D().ProcessingCounts[size_t(ch - 1)], (std::array<uint8_t, kProcessingSteps>{})) << ch;
    EXPECT_EQ(D().GetCombCurve(c, 12), RawCurve(c, 12));
    EXPECT_EQ(Node(kStepSmooth)->text(0), "Smooth");
    EXPECT_EQ(Image(Node(kStepMarkLow)), 0);
    // The menu's "&Reset" does the same after a step.
    ASSERT_TRUE(ClickNode(kStepSmooth));
    // Confirms that the curve has left its raw state again, so that the menu's reset has something
    // to undo.
    EXPECT_NE(D().GetCombCurve(c, 12), RawCurve(c, 12));
    OpenFiltersMenu();
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("FilterReset1")));
    EXPECT_EQ(D().GetCombCurve(c, 12), RawCurve(c, 12));
}

TEST_F(PervaneFilters, TheParameterPageShowsTheProcessingOfTheChannel)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // The automatic processing of the new recording: two smoothing passes and the mains filter.
    EXPECT_EQ(W().lbInfoFilters->text(), "2*Smooth 50Hz");
    EXPECT_EQ(W().PrintProcessingText(C()), "2*Smooth 50Hz");
    ASSERT_TRUE(ClickNode(kStepMarkLow));
    EXPECT_EQ(W().lbInfoFilters->text(), "2*Smooth 50Hz Mark<20%");
    // Each channel shows its own steps: the marking was counted for the current one only.
    const int other = C() % 3 + 1;
    EXPECT_EQ(W().PrintProcessingText(other), "2*Smooth 50Hz");
    // Entries are found by the channel number stored as their data. Setting the index from code
    // does not emit activated(), which Qt keeps for a user's choice, so ChangeChannel is called
    // directly.
    W().cbChanSelect->setCurrentIndex(W().cbChanSelect->findData(other));
    W().ChangeChannel(W().cbChanSelect);
    EXPECT_EQ(W().lbInfoFilters->text(), "2*Smooth 50Hz");
    ASSERT_TRUE(ClickVisible(W().btnFilterReset));
    EXPECT_EQ(W().lbInfoFilters->text(), "");
}

TEST_F(PervaneFilters, DspFiltersAndForms)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    const int c = C();
    const std::vector<float> before = D().GetCombCurve(c, 3);
    // Apply without a named filter.
    W().cbDSPFilters->setCurrentIndex(-1);
    // The recording has already collected boxes of its own; without clearing them the exact
    // comparison below would fail.
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(W().btnDSPFlt));
    EXPECT_EQ(Boxes(), QStringList{"Select DSP filter first!"});
    EXPECT_EQ(D().GetCombCurve(c, 3), before);

    // The DSP step's form closed without OK: nothing filtered, nothing counted.
    int curves = 0;
    // The step offers all 58 segments of the channel as curves, index 0 being "Comb 1" and index
    // 57 "Comb 58".
    OnForm(QStringLiteral("fmDspProz"), [&](QDialog &Dialog) {
        auto &form = static_cast<TfmDspProz &>(Dialog);
        curves = form.CurveCount;
        EXPECT_EQ(form.Curves[0].Name, "Comb 1");
        EXPECT_EQ(form.Curves[57].Name, "Comb 58");
        EXPECT_TRUE(!form.ExitOnly);
        return int(QDialog::Rejected);
    });
    W().btnFilterRunClick(kStepDsp);
    EXPECT_EQ(curves, 58);
    EXPECT_EQ(D().ProcessingCounts[size_t(c - 1)][kStepDsp], 0);
    EXPECT_EQ(D().GetCombCurve(c, 3), before);

    // "Run DSP" shows the plot's visible rows for inspection only.
    W().pcView->setCurrentWidget(W().tsPlots);
    // Lets the page switch take effect before the popup is placed relative to the plot.
    QCoreApplication::processEvents();
    QStringList names;
    bool exitOnly = false;
    // Replaces the earlier answer for the same form name. This one accepts, so the unchanged curve
    // afterwards comes from the inspection mode and not from a cancelled form.
    OnForm(QStringLiteral("fmDspProz"), [&](QDialog &Dialog) {
        auto &form = static_cast<TfmDspProz &>(Dialog);
        for (int i = 0; i < form.CurveCount; ++i)
            names << form.Curves[size_t(i)].Name;
        exitOnly = form.ExitOnly;
        return int(QDialog::Accepted);
    });
    W().ScopePopup->popup(W().scPlots->mapToGlobal(QPoint(20, 20)));
    W().ScopePopup->hide();
    W().ZRunDSP1->trigger();
    EXPECT_EQ(names, (QStringList{"Curve", "Sum"}));
    EXPECT_TRUE(exitOnly);
    EXPECT_EQ(D().GetCombCurve(c, 3), before);
    // Without a visible row nothing opens.
    for (int r = 1; r <= 32; ++r)
        W().scPlots->SetChanVisible(r, false);
    // The runner lists each modal form it is asked to run, answered or not, so an unchanged length
    // means that none was opened.
    const qsizetype shown = Forms().size();
    W().ZRunDSP1->trigger();
    EXPECT_EQ(Forms().size(), shown);
}

TEST_F(PervaneFilters, ChannelEditorComputesAndSelectsItsChannel)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    EXPECT_EQ(W().ChannelsFormula1->text(), "Channels Formula/Background");
    OnForm(QStringLiteral("fmEdChan"), [](QDialog &Dialog) {
        auto &editor = static_cast<mfwindows::TfmEdChan &>(Dialog);
        EXPECT_EQ(editor.Rows[0].cbFormula->currentText(), "* RAW Data *");
        // Rows count from 0, so row 4 defines channel 5. Channel 4 is left out, which shows that
        // the new channel need not follow the recorded ones directly.
        editor.Rows[4].cbFormula->setEditText(QStringLiteral("E3-E1"));
        ExpectLaidOut(editor);
        editor.show();
        QCoreApplication::processEvents();
        // The click on OK sets the dialog's result, which is then passed on as the answer of the
        // modal run.
        ClickVisible(editor.btnOK);
        return editor.result();
    });
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("ChannelsFormula1")));
    ASSERT_TRUE(D().RawData().IsChannelSelected(5));
    EXPECT_EQ(D().Formula[4], "E3-E1");
    EXPECT_EQ(C(), 5);
    EXPECT_EQ(W().cbChanSelect->currentData().toInt(), 5);
    EXPECT_TRUE(D().Modified);
    const std::vector<float> &one = D().GetCombCurve(1, 7), &three = D().GetCombCurve(3, 7),
                             &five = D().GetCombCurve(5, 7);
    // The formula holds sample by sample on the analysis curves, not just on the raw data.
    for (size_t i = 0; i < five.size(); ++i)
        ASSERT_FLOAT_EQ(five[i], three[i] - one[i]) << i;
}

TEST_F(PervaneFilters, DftResultTextOfACyclicRecording)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record(0x4811, 2));
    ASSERT_TRUE(W().ViewDFT1->isVisible());
    QStringList lines;
    OnForm(QStringLiteral("fmEditNL"), [&](QDialog &Dialog) {
        // Without a memo the list stays empty, and the size check after the trigger stops the test
        // before lines[1] and lines[2] are read.
        if (auto *memo = Dialog.findChild<QPlainTextEdit *>()) lines = memo->toPlainText().split(QLatin1Char('\n'));
        ExpectLaidOut(Dialog);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("ViewDFT1")));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1].trimmed(), "Channel 1 Combs 19");
    EXPECT_TRUE(lines[2].startsWith("## Wabe 1 NL ")) << lines[2].toStdString();
}

TEST_F(PervaneFilters, BestOfChannelShowsItsSourcesAndSnr)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // Raised above the three recorded channels before the best-of channel is switched on, which
    // then takes number 4.
    GeneralData().ChannelCount = 6;
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("miAutoBestOf")));
    EXPECT_EQ(IniValue(QStringLiteral("Controls"), QStringLiteral("AutoBestOf")), "1");
    ASSERT_EQ(D().BestOfChannel, 4);
    EXPECT_TRUE(W().miBestOfAnalyzer->isEnabled());
    EXPECT_EQ(C(), 4);
    EXPECT_EQ(W().cbChanSelect->currentText(), "R BestOf");
    // The automatic processing stays in effect on every channel.
    EXPECT_EQ(D().ProcessingCounts[0], (std::array<uint8_t, kProcessingSteps>{2, 1}));
    EXPECT_EQ(D().ProcessingCounts[3], (std::array<uint8_t, kProcessingSteps>{2, 1}));

    W().pcView->setCurrentWidget(W().tsPlots);
    QCoreApplication::processEvents();
    const int s = W().PlotsSegment();
    // The source is kept per segment, so it is read for the segment the plots show; segments count
    // from 1.
    const int source = D().BestChannel[size_t(s - 1)];
    // The source serves below as a channel number in the memo and as a row of the plot, both of
    // which start at 1.
    ASSERT_GE(source, 1);
    const QString memo = W().mmVals->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Best SNR\t"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral(" (Chan: %1)").arg(source))) << memo.toStdString();
    for (int ch = 1; ch <= 3; ++ch)
        EXPECT_TRUE(memo.contains(QStringLiteral("SNR Chan %1\t").arg(ch))) << ch;
    ASSERT_TRUE(W().paBestOfAll->isVisible());
    // The source's row is drawn green, the others grey.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(W().grBestOfAll->GetChanColor(r) == clGray, r != source) << r;
    const QImage drawn = W().grBestOfAll->grab().toImage();
    const QColor green = TColorToQColor(W().grBestOfAll->GetChanColor(source));
    bool found = false;
    // Looks for one pixel of exactly the source's colour in the rendered widget, and both loops
    // end at the first hit. This shows that the row was really drawn, not just given a colour.
    for (int y = 0; y < drawn.height() && !found; ++y)
        for (int x = 0; x < drawn.width() && !found; ++x)
            found = drawn.pixelColor(x, y) == green;
    EXPECT_TRUE(found);
    ExpectLaidOut(W());

    // Switched off, the channel goes.
    ASSERT_TRUE(TriggerAction(W().menuBar(), QStringLiteral("miAutoBestOf")));
    EXPECT_FALSE(D().RawData().IsChannelSelected(4));
    EXPECT_EQ(W().cbChanSelect->count(), 3);
    EXPECT_FALSE(W().miBestOfAnalyzer->isEnabled());
}
