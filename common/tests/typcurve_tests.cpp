/*
 * Tests reference curves from their text form to the screen: the lines written for markers and
 * values, the lookups into them, the dialog that chooses a key and the window that draws the
 * curve. BuildRefPlotText writes blocks of four lines headed [Pn] or [Vn]; TRefPlotData finds a
 * block by its header and reads entries at fixed offsets, and the window turns the blocks into
 * plot tags and table cells. No dialog waits for a user: a TScopedModalRunner passes it to a
 * callback and takes the callback's return value as the modal result. Choose and Show wrap that
 * step for the tests.
 */
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/typcurve/ref_plot_data.h"
#include "common/typcurve/rplot_key_form.h"
#include "common/typcurve/typical_curve_form.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

// Builds the text block shared by two tests. Numbers are written with the decimal separator in
// force at the time of the call, so a test that wants commas must set it first.
std::unique_ptr<QStringList> StepText()
{
    std::array<TRefPlotMarkerDef, 12> markers{};
    // The arrays count from 0 and the headers from 1, so this entry becomes [P1] and the one at 2
    // becomes [P3].
    markers[0] = {true, "a-wave"};
    markers[2] = {true, "b-wave"};
    std::array<TRefPlotValueDef, 8> values{};
    values[1] = {true, "Amp", "uV"};
    std::array<int, 12> indices{};
    // Indexes count samples from 1, so the time is (index - 1) times the step: 16 gives 15 * 0.001
    // = 0.015. Index 235 gives 0.234, which is written with two digits as 0.23.
    indices[0] = 16;
    indices[1] = 99; // marker 2 is not defined
    indices[2] = 235;
    std::array<float, 8> numbers{};
    numbers[1] = 1.5f;
    return BuildRefPlotText(markers, values, indices, 0.001f, numbers);
}

TEST(TypCurveText, MarkersThenValues)
{
    const QStringList expected = {"[P1]",     "Name=a-wave", "Indx=16", "Time=0.015", "[P3]",    "Name=b-wave",
                                  "Indx=235", "Time=0.23",   "[V2]",    "Name=Amp",   "Unit=uV", "Valu=1.5"};
    TRefPlotData curve;
    curve.Lines = StepText();
    EXPECT_EQ(*curve.Lines, expected);

    // The result is the position of the header line. With four lines to a block, [P1], [P3] and
    // [V2] stand at 0, 4 and 8.
    EXPECT_EQ(curve.FindPoint(1), 0);
    // Test for -1 before adding an offset: -1 + 1 is 0, which is a real line.
    EXPECT_EQ(curve.FindPoint(2), -1);
    EXPECT_EQ(curve.FindPoint(3), 4);
    EXPECT_EQ(curve.FindValue(1), -1);
    EXPECT_EQ(curve.FindValue(2), 8);
    // Offset 1 is the name in both kinds of block. Offset 2 is the index of a marker or the unit
    // of a value, and offset 3 the time or the number.
    EXPECT_EQ(curve.GetEntryValue(curve.FindPoint(3) + 1), "b-wave");
    EXPECT_EQ(curve.GetEntryValue(curve.FindPoint(3) + 2), "235");
    EXPECT_EQ(curve.GetEntryValue(curve.FindValue(2) + 3), "1.5");
}

TEST(TypCurveText, MissingDefinitionsOrNumbersWriteNoLines)
{
    std::array<TRefPlotMarkerDef, 12> markers{};
    markers[0] = {true, "a"};
    std::array<TRefPlotValueDef, 8> values{};
    values[0] = {true, "v", "s"};
    const std::array<int, 12> indices{};
    const std::array<float, 8> numbers{};
    // Definitions alone write nothing; they need the indexes or numbers that go with them.
    EXPECT_EQ(BuildRefPlotText(markers, values, {}, 0.001f, {})->size(), 0);
    EXPECT_EQ(BuildRefPlotText({}, {}, indices, 0.001f, numbers)->size(), 0);
    // One kind can be left out without affecting the other. The index here is 0, and the marker
    // still gets its four lines.
    EXPECT_EQ(BuildRefPlotText(markers, {}, indices, 0.001f, numbers)->size(), 4);
    EXPECT_EQ(BuildRefPlotText({}, values, indices, 0.001f, numbers)->size(), 4);
}

TEST(TypCurveText, GetEntryValue)
{
    TRefPlotData curve;
    // Lines is still null here, and both lookups must cope with that.
    EXPECT_EQ(curve.GetEntryValue(0), "");
    EXPECT_EQ(curve.FindPoint(1), -1);
    // The value is what follows the first "=", with the blanks around it removed, so a later "="
    // stays in the text. A line without one is returned whole, trimmed.
    curve.Lines = std::make_unique<QStringList>(QStringList{"[P1]", "Name= a b = c ", "  no equals  ", "=", ""});
    // Index 5 is one past the end; it, -1 and 1000 all give an empty text instead of failing.
    const std::pair<int, QString> cases[] = {
        {0, "[P1]"}, {1, "a b = c"}, {2, "no equals"}, {3, ""}, {4, ""}, {5, ""}, {-1, ""}, {1000, ""},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(curve.GetEntryValue(n), text) << n;
}

// Keys and descriptions belong together by position; the dialog lists them as "ABC:first".
const QStringList kKeys = {"ABC", "XYZ"};
const QStringList kDescriptions = {"first", "second"};

// Runs the key dialog with the script in place of the user and returns the resulting choice.
TRefPlotKeyChoice Choose(const QStringList &keys, const std::function<void(TfmRPlotKey &)> &script)
{
    TScopedModalRunner runner([&](QDialog &dialog) {
        auto &form = dynamic_cast<TfmRPlotKey &>(dialog);
        // The scripts ask isVisible, which is false for a child of a window that is not shown.
        form.show();
        script(form);
        const int result = form.result();
        form.hide();
        return result;
    });
    return ChooseRefPlotKey(keys, kDescriptions);
}

TEST(TypCurveKeyDialog, StoreDeleteAndNothing)
{
    TRecordingResponder responder;
    TRefPlotKeyChoice c = Choose(kKeys, [](TfmRPlotKey &form) {
        EXPECT_EQ(form.cbList->count(), 2);
        EXPECT_EQ(form.cbList->currentText(), "ABC:first");
        EXPECT_EQ(form.DeleteIndex, -1);
        form.edKey->setText("p30 scotopicx");
        form.edDesc->setText("Scotopic");
        form.btnOK->click();
        // The field now holds the key in upper case, cut to ten characters, and the choice returns
        // the same text.
        EXPECT_EQ(form.edKey->text(), "P30 SCOTOP");
    });
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkStore);
    EXPECT_EQ(c.Key, "P30 SCOTOP");
    EXPECT_EQ(c.Description, "Scotopic");

    c = Choose(kKeys, [](TfmRPlotKey &form) {
        form.cbList->setCurrentIndex(1);
        // Deleting goes by the list selection: the key returned is "XYZ", not the text typed here.
        form.edKey->setText("ignored");
        form.btnDelKey->click();
    });
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkDelete);
    EXPECT_EQ(c.DeleteIndex, 1);
    EXPECT_EQ(c.Key, "XYZ");

    c = Choose(kKeys, [](TfmRPlotKey &form) {
        form.edKey->setText("NEW");
        form.btnCancel->click();
    });
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkNone);

    // OK with an empty key counts as no choice, and the recorder below shows that no message
    // appears.
    c = Choose(kKeys, [](TfmRPlotKey &form) { form.btnOK->click(); });
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkNone);
    EXPECT_EQ(c.Key, "");
    EXPECT_EQ(responder.Texts(), QStringList());
}

// The typed key is compared with the start of each "key:description" line without regard to case,
// so a shortened key is refused too: "ab" collides with "ABC:first".
TEST(TypCurveKeyDialog, KeyThatBeginsAListLineIsRefused)
{
    TRecordingResponder responder({mrCancel}); // the answer is not used
    const TRefPlotKeyChoice c = Choose(kKeys, [&](TfmRPlotKey &form) {
        // Typed and confirmed with Return: the field refuses it and the dialog stays open.
        QTest::keyClicks(form.edKey, "ab");
        QTest::keyClick(form.edKey, Qt::Key_Return);
        EXPECT_EQ(responder.Texts(), QStringList{"Key already exists!"});
        EXPECT_EQ(form.edKey->text(), "");
        EXPECT_TRUE(form.isVisible());
        // Return must not reach the dialog as an acceptance after the field has refused the key.
        EXPECT_NE(form.result(), QDialog::Accepted);

        form.edKey->setText("xyz"); // a whole existing key, by a click on OK
        form.btnOK->click();
        EXPECT_EQ(responder.Texts().size(), 2);
        EXPECT_TRUE(form.isVisible());

        form.edKey->setText("BC"); // inside a line, not at its start
        form.btnOK->click();
    });
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkStore);
    EXPECT_EQ(c.Key, "BC");
    // Still the two earlier messages, so "BC" was accepted without one.
    EXPECT_EQ(responder.Texts().size(), 2);
}

TEST(TypCurveKeyDialog, EmptyListShowsTheNoteAndF1AsksForHelp)
{
    QWidget *helped = nullptr;
    SetContextHelpHandler([&](QWidget *form) { helped = form; });
    const TRefPlotKeyChoice c = Choose({}, [&](TfmRPlotKey &form) {
        EXPECT_TRUE(form.gbList->isHidden());
        EXPECT_TRUE(form.lbNoRecords->isVisible());
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_EQ(helped, &form);
        form.btnCancel->click();
    });
    // The handler holds a reference to a local variable, so it has to be removed before the test
    // ends.
    SetContextHelpHandler(nullptr);
    EXPECT_EQ(c.Action, TRefPlotKeyChoice::rkNone);

    // The opposite case: with keys present the list shows and the note is hidden.
    Choose(kKeys, [](TfmRPlotKey &form) {
        EXPECT_TRUE(form.gbList->isVisible());
        EXPECT_TRUE(form.lbNoRecords->isHidden());
        form.btnCancel->click();
    });
}

// Runs ShowTypicalCurve and hands the prepared window to Inspect.
void Show(const TRefPlotData &curve, int n, float duration, const std::function<void(TfmTypicalCurve &)> &inspect,
          const TGraph2D *mainPlot = nullptr, const TGraph2D *secondPlot = nullptr)
{
    // Set by the callback and checked at the end; without it, a window that never ran would skip
    // every check in inspect and still pass.
    bool ran = false;
    TScopedModalRunner runner([&](QDialog &dialog) {
        ran = true;
        inspect(dynamic_cast<TfmTypicalCurve &>(dialog));
        return int(QDialog::Accepted);
    });
    // The tests rely on these fixed values: 400 by 300 is the expected plot size, and 2.0 gives
    // the vertical range from -2 to 2.
    ShowTypicalCurve(curve, 400, 300, n, 2.0f, duration, mainPlot, secondPlot);
    EXPECT_TRUE(ran);
}

// 1001 samples over one second (1 ms apart), sample j holding j.
TRefPlotData RampCurve()
{
    TRefPlotData curve;
    curve.Key = "RAMP";
    curve.Description = "test ramp";
    // 1001 samples have 1000 gaps between them, so one second gives a step of exactly 1 ms.
    curve.PlotLength = 1.0f;
    curve.SampleCount = 1001;
    for (int j = 0; j < 1001; ++j)
        curve.Samples.push_back(float(j));
    return curve;
}

QString Cell(const TfmTypicalCurve &form, int row, int column)
{
    const QTableWidgetItem *item = form.sgVP->item(row, column);
    // A missing cell gives a readable text, so the comparison fails with a message and no null
    // item is dereferenced.
    return item ? item->text() : QString("<none>");
}

TEST(TypCurveWindow, WithoutLinesThePanelIsHidden)
{
    TRefPlotData curve = RampCurve();
    Show(curve, 251, 0.5f, [](TfmTypicalCurve &form) {
        EXPECT_TRUE(form.pnVP->isHidden());
        // A hidden panel adds nothing to the requested height; with the panel shown, its minimum
        // height is added.
        EXPECT_EQ(form.size(), QSize(400, 300));
        // Only the column with the row labels remains.
        EXPECT_EQ(form.sgVP->columnCount(), 1);
        TGraph2D *plot = form.grTypCurve;
        EXPECT_EQ(plot->SampleCount(), 251);
        EXPECT_EQ(plot->SampleMin(), -2.0f);
        EXPECT_EQ(plot->SampleMax(), 2.0f);
        EXPECT_TRUE(plot->GetChanVisible(1));
        // 2 ms per display sample over a 1 ms source: display sample k holds source 2 (k - 1).
        EXPECT_NEAR(plot->GetValue(1, 11), 20.0f, 1e-3f);
        EXPECT_EQ(plot->GetCaption(2), "RAMP: test ramp");
    });
}

TEST(TypCurveWindow, MarkersAndValues)
{
    TRefPlotData curve = RampCurve();
    // Marker 1 was written with the two-digit time "0.23" of sample 235 (0.234 s); marker 3
    // lies beyond the display's 0.5 s; marker 5 has no index and a time written with ",".
    curve.Lines = std::make_unique<QStringList>(
        QStringList{"[P1]", "Name=a", "Indx=235", "Time=0.23", "[P3]", "Name=late", "Indx=1001", "Time=1.0", "[P5]",
                    "Name=comma", "Indx=", "Time=0,12", "[V2]", "Name=Amp", "Unit=V", "Valu=0,0015"});
    // Caption 5 differs between the two plots, so the text found in the window tells which of them
    // it was taken from.
    TGraph2D mainPlot;
    mainPlot.SetGridSizeX(25);
    mainPlot.SetGridSizeY(0.5f);
    mainPlot.SetCaption(0, "10uV/div", clWhite, 8);
    mainPlot.SetCaption(5, "main 5", clWhite, 8);
    TGraph2D secondPlot;
    secondPlot.SetCaption(5, "second 5", clWhite, 8);
    secondPlot.hide();

    Show(
        curve, 251, 0.5f,
        [](TfmTypicalCurve &form) {
            EXPECT_FALSE(form.pnVP->isHidden());
            EXPECT_EQ(form.size(), QSize(400, 300 + form.pnVP->minimumHeight()));
            // One column of labels, three for the markers and one for the value.
            ASSERT_EQ(form.sgVP->columnCount(), 5);
            EXPECT_EQ(Cell(form, 0, 0), "Name:");
            EXPECT_EQ(Cell(form, 1, 0), "Value:");
            const QStringList names = {"a", "late", "comma", "Amp"};
            // "a" shows 234 ms, worked out from its index 235, and not the rounded 0.23 in the
            // text. "0,12" is read as 0.12 s although it has a comma, and 0.0015 V is scaled to
            // 1.50 mV.
            const QStringList texts = {"234ms", "1.0s", "120ms", "1.50mV"};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(Cell(form, 0, i + 1), names[i]) << i;
                EXPECT_EQ(Cell(form, 1, i + 1), texts[i]) << i;
            }
            TGraph2D *plot = form.grTypCurve;
            // 2 ms per display sample: 0.234 s is sample 118 (the two-digit time gave 116),
            // 1.0 s is past the end (the last sample), 0.12 s is sample 61.
            const int expected[] = {118, 251, 61};
            // Tags are numbered without gaps, so markers 1, 3 and 5 become tags 1, 2 and 3.
            for (int tag = 1; tag <= 3; ++tag) {
                EXPECT_EQ(plot->GetTagIndex(tag), expected[tag - 1]) << tag;
                EXPECT_EQ(plot->GetTagKind(tag), 4) << tag;
                EXPECT_EQ(plot->GetTagColor(tag), TColor(0x0000FF)) << tag;
                EXPECT_EQ(plot->GetTagPlot(tag), 1) << tag;
                EXPECT_EQ(plot->GetTagText(tag), names[tag - 1]) << tag;
            }
            // The grid steps come from the main plot, so both windows can be read on the same
            // scale.
            EXPECT_EQ(plot->GridSizeX(), 25.0f);
            EXPECT_EQ(plot->GridSizeY(), 0.5f);
            EXPECT_EQ(plot->GetCaption(0), "10uV/div");
            EXPECT_EQ(plot->GetCaption(5), "main 5"); // the second plot is hidden
        },
        &mainPlot, &secondPlot);

    // The holder is never shown, so its child is not on the screen, but it was not explicitly
    // hidden either. That is enough for the second plot's caption to be used.
    QWidget holder;
    TGraph2D shownSecond(&holder);
    shownSecond.SetCaption(5, "second 5", clWhite, 8);
    Show(
        curve, 251, 0.5f, [](TfmTypicalCurve &form) { EXPECT_EQ(form.grTypCurve->GetCaption(5), "second 5"); },
        &mainPlot, &shownSecond);
}

TEST(TypCurveWindow, BlockWrittenWithCommaPlacesMarkersFromIndex)
{
    std::unique_ptr<QStringList> lines;
    {
        // The guard covers only the writing. The window reads the block later under the usual
        // separator, as when the setting changed between storing and showing.
        TDecimalSeparatorGuard comma(',');
        lines = StepText();
    }
    // Makes sure the block really holds a comma, or the checks below would prove nothing about it.
    ASSERT_EQ(lines->at(3), "Time=0,015");
    TRefPlotData curve = RampCurve();
    curve.Lines = std::move(lines);
    // 1001 display samples over the full second match the source step, so each tag must land
    // exactly on its stored index.
    Show(curve, 1001, 1.0f, [](TfmTypicalCurve &form) {
        EXPECT_EQ(form.grTypCurve->GetTagIndex(1), 16);
        EXPECT_EQ(form.grTypCurve->GetTagIndex(2), 235);
        EXPECT_EQ(Cell(form, 1, 1), "15.0ms");
        // The text says "0,23"; the 234 ms can come only from index 235.
        EXPECT_EQ(Cell(form, 1, 2), "234ms");
    });
}

} // namespace
