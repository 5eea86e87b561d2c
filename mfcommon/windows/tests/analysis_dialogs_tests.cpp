// The channel configuration and the colour-range dialog of the analysis window, driven through
// their visible fields on records built in memory.

#include "analysis_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/col_range_form.h"
#include "mfcommon/windows/analysis/ed_chan_form.h"
#include "platform/testkit/files.h"
#include "platform/text/cp1252.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Drives two dialogs of the analysis window by clicks and field edits, then checks both what they
// display and what they stored. The colour tests compare the fields with a legend table that lives
// outside the dialog, so it is read again without an ini after each test. The channel tests point
// the dialog at a record in memory, let it fill its rows and press OK, then look at the record and
// at the formula file in the test's own program folder. In both, FormShow is called by hand before
// the window is shown.
class ColourRange : public AnalysisFixture
{
protected:
    void TearDown() override
    {
        ReadColorLegendRanges(nullptr);
        AnalysisFixture::TearDown();
    }
    // The assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    void Type(QLineEdit *Field, const QString &Text)
    {
        ASSERT_TRUE(ClickVisible(Field));
        // With everything selected, the typed keys replace the old text instead of being added to
        // it.
        Field->selectAll();
        QTest::keyClicks(Field, Text);
    }
    QStringList Fields(const TfmColRange &Dialog)
    {
        QStringList texts;
        for (QLineEdit *field : Dialog.edTo)
            texts << field->text();
        return texts;
    }
};

TEST_F(ColourRange, DefaultsTypedValuesAndCancel)
{
    // Only the first two limits come from the ini; the other three expected below, 40, 60 and 100,
    // are the defaults.
    Ini().WriteInteger("ColLeg", "R1", 10);
    Ini().WriteInteger("ColLeg", "R2", 30);
    ReadColorLegendRanges(&Ini());
    // A copy by value, taken before the dialog can change the shared table, so that Cancel can be
    // checked against it.
    const TLegendColors opened = LegendColorTable();
    TfmColRange dialog;
    dialog.FormShow();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Setup Color Range");
    EXPECT_EQ(Fields(dialog), (QStringList{"10", "30", "40", "60", "100"}));
    EXPECT_EQ(dialog.lbFrom[0]->text(), "0");
    // Each range starts where the one before ends: lbFrom[2] repeats the 30 of edTo[1].
    EXPECT_EQ(dialog.lbFrom[2]->text(), "30");
    EXPECT_EQ(dialog.lbTo6->text(), "100");

    ASSERT_TRUE(ClickVisible(dialog.BitBtn3));
    EXPECT_EQ(Fields(dialog), (QStringList{"5", "20", "40", "60", "100"}));
    // Fields hold percent, the table fractions, and field i belongs to entry i + 1: the 5 in
    // edTo[0] becomes 0.05 in entry 1.
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.05);

    // 150 is used as 1.0 while the field and the next "From" keep showing it; no number is 0.
    ASSERT_NO_FATAL_FAILURE(Type(dialog.edTo[1], "150"));
    ASSERT_NO_FATAL_FAILURE(Type(dialog.edTo[2], "abc"));
    // Moves the focus out of edTo[2], so that its entry is finished before the table is read.
    ASSERT_TRUE(ClickVisible(dialog.edTo[3]));
    EXPECT_DOUBLE_EQ(LegendColorTable()[2].Position, 1.0);
    EXPECT_DOUBLE_EQ(LegendColorTable()[3].Position, 0.0);
    EXPECT_EQ(dialog.edTo[1]->text(), "150");
    EXPECT_EQ(dialog.lbFrom[2]->text(), "150");
    EXPECT_EQ(dialog.lbFrom[3]->text(), "abc");

    // "&Reset" brings the table of the opening back, and the fields are refilled from it.
    ASSERT_TRUE(ClickVisible(dialog.btnReset));
    EXPECT_EQ(Fields(dialog), (QStringList{"10", "30", "40", "60", "100"}));
    ASSERT_NO_FATAL_FAILURE(Type(dialog.edTo[0], "2"));
    ASSERT_TRUE(ClickVisible(dialog.BitBtn3));
    // Cancel has to undo the loaded defaults as well as this value, whose field still has the
    // focus when the button is clicked.
    ASSERT_NO_FATAL_FAILURE(Type(dialog.edTo[4], "90"));
    ASSERT_TRUE(ClickVisible(dialog.BitBtn2));
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_DOUBLE_EQ(LegendColorTable()[i].Position, opened[i].Position) << i;

    // "&Save" keeps the edited table.
    dialog.FormShow();
    dialog.show();
    ASSERT_NO_FATAL_FAILURE(Type(dialog.edTo[0], "7"));
    ASSERT_TRUE(ClickVisible(dialog.BitBtn1));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.07);
}

TEST_F(ColourRange, IsLaidOut)
{
    TfmColRange dialog;
    dialog.FormShow();
    ExpectLaidOut(dialog);
}

class ChannelConfiguration : public AnalysisFixture
{
protected:
    QString FormulaFile() const { return Path("program/FORMULA.TXT"); }
    // Record must be set before FormShow, which fills the rows from it. The dialog keeps only a
    // pointer, so Data has to outlive its use.
    void Show(TfmEdChan &Dialog, TScanData &Data)
    {
        Dialog.Record = &Data;
        Dialog.FormShow();
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    }
    static QStringList Offered(const QComboBox *Box)
    {
        QStringList items;
        for (int i = 0; i < Box->count(); ++i)
            items << Box->itemText(i);
        return items;
    }
};

TEST_F(ChannelConfiguration, RowsFromTheRecordFortyPixelsApart)
{
    auto data = Record(0x1101, 0b11);
    data->RawData().SetChannelName(2, "OS");
    // Bit n - 1 stands for channel n: 0b1010 has bits 1 and 3 set, shown below as "E2,E4".
    data->ChanBack[0] = 0b1010;
    TfmEdChan dialog;
    ASSERT_NO_FATAL_FAILURE(Show(dialog, *data));
    EXPECT_EQ(dialog.windowTitle(), "Channel - Configuration");
    for (int n = 1; n <= 6; ++n) {
        const TfmEdChan::TChannelRow &row = dialog.Rows[size_t(n - 1)];
        EXPECT_EQ(row.lbNo->text(), QString("E%1").arg(n));
        if (n > 1) {
            EXPECT_EQ(row.Row->y() - dialog.Rows[size_t(n - 2)].Row->y(), 40) << n;
        }
        EXPECT_EQ(row.cbFormula->isEnabled(), n > 2) << n; // recorded channels without formula
        EXPECT_EQ(row.cbFormula->currentText(), n <= 2 ? "* RAW Data *" : "") << n;
        EXPECT_EQ(row.edName->width(), dialog.Rows[0].edName->width());
    }
    EXPECT_EQ(dialog.Rows[0].edName->text(), "C1");
    EXPECT_EQ(dialog.Rows[1].edName->text(), "OS");
    EXPECT_EQ(dialog.Rows[0].cbBackground->currentText(), "E2,E4");
    // Without FORMULA.TXT the built-in formulas, sorted.
    EXPECT_EQ(Offered(dialog.Rows[3].cbFormula), (QStringList{"Abs(E1)+Sqrt(E2)", "BESTVEPOF(E1,E2,E3,E4)", "E1-E2"}));
    EXPECT_EQ(Offered(dialog.Rows[3].cbBackground),
              (QStringList{"E1,E2,E3", "E1,E2,E3,E4", "E1", "E3", "E4", "E5", "E6"}));
    ExpectLaidOut(dialog);
}

TEST_F(ChannelConfiguration, OkAppliesNamesFormulasAndBackgroundsAndListsTheFormulas)
{
    auto data = Record(0x1101, 0b11);
    TfmEdChan dialog;
    ASSERT_NO_FATAL_FAILURE(Show(dialog, *data));
    // A blank name leaves "C1" in place, while the next one is stored without its outer spaces.
    dialog.Rows[0].edName->setText("  ");
    dialog.Rows[1].edName->setText(" Left eye ");
    // Free text is accepted: the letter case and the word between the channels do not matter, and
    // E1 is dropped because this is its own row.
    dialog.Rows[0].cbBackground->setEditText("e2 and E4, E1");
    dialog.Rows[4].cbFormula->setEditText(" E1-E2 ");
    dialog.Rows[5].cbFormula->setEditText("(E1+E2)/2");
    ASSERT_TRUE(ClickVisible(dialog.btnOK));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(dialog.Changed);
    EXPECT_EQ(dialog.Channel, 6);
    const TScanRawData &raw = data->RawData();
    EXPECT_EQ(raw.GetChannelRecord(1).Name, "C1");
    EXPECT_EQ(raw.GetChannelRecord(2).Name, "Left eye");
    EXPECT_EQ(data->ChanBack[0], 0b1010); // channels 2 and 4, never the channel itself
    for (int n : {5, 6})
        EXPECT_TRUE(raw.IsChannelSelected(n)) << n;
    EXPECT_EQ(data->ChannelFormula[4], "E1-E2");
    // Both recorded channels carry the same wave: their mean is that wave, their difference none.
    const float wave = data->GetCombCurve(1, 30)[4];
    // With a zero here the two comparisons below would also pass on empty curves. Their tolerance
    // is tiny because the signal itself is only microvolts.
    ASSERT_NE(wave, 0);
    EXPECT_NEAR(data->GetCombCurve(6, 30)[4], wave, 1e-12);
    EXPECT_NEAR(data->GetCombCurve(5, 30)[4], 0, 1e-12);
    // The new formula joins the list, sorted; the built-in "E1-E2" is there once.
    EXPECT_EQ(QString::fromUtf8(ReadBytes(FormulaFile())),
              "(E1+E2)/2\nAbs(E1)+Sqrt(E2)\nBESTVEPOF(E1,E2,E3,E4)\nE1-E2\n");

    // Computed channels are edited again; a change of letter case is no change, emptying removes it.
    TfmEdChan again;
    // A second dialog on the same record shows that the values come from the record and the file,
    // not from the first dialog.
    ASSERT_NO_FATAL_FAILURE(Show(again, *data));
    EXPECT_TRUE(again.Rows[4].cbFormula->isEnabled());
    EXPECT_EQ(again.Rows[4].cbFormula->currentText(), "E1-E2");
    EXPECT_EQ(Offered(again.Rows[4].cbFormula).first(), "(E1+E2)/2");
    again.Rows[4].cbFormula->setEditText("e1-e2");
    again.Rows[5].cbFormula->setEditText("");
    ASSERT_TRUE(ClickVisible(again.btnOK));
    EXPECT_EQ(data->ChannelFormula[4], "E1-E2");
    EXPECT_TRUE(raw.IsChannelSelected(5));
    EXPECT_FALSE(raw.IsChannelSelected(6));
    EXPECT_TRUE(data->ChannelFormula[5].isEmpty());
    // Emptying row 6 took the formula from the channel only; "(E1+E2)/2" is still one of the four
    // lines.
    EXPECT_EQ(ReadBytes(FormulaFile()).count('\n'), 4); // "e1-e2" counts as listed
}

TEST_F(ChannelConfiguration, ARejectedFormulaKeepsTheDialogOpenAndIsNotStored)
{
    auto data = Record(0x1101, 0b11);
    TfmEdChan dialog;
    ASSERT_NO_FATAL_FAILURE(Show(dialog, *data));
    dialog.Rows[2].cbFormula->setEditText("Abs(E1)");
    dialog.Rows[3].cbFormula->setEditText("E1-E5"); // channel 5 is not recorded
    // Valid in itself, but rows are applied in channel order and the failure in row 4 stops the
    // run before this one.
    dialog.Rows[4].cbFormula->setEditText("E2");
    // Has to exist before the click, since the message box comes up while the click is handled.
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(dialog.btnOK));
    EXPECT_EQ(boxes.Texts(), QStringList{"cannot execute formula: \"E1-E5\" for channel 4"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.Changed); // the row before it was applied
    const TScanRawData &raw = data->RawData();
    EXPECT_TRUE(raw.IsChannelSelected(3));
    EXPECT_EQ(data->ChannelFormula[2], "Abs(E1)");
    EXPECT_FALSE(raw.IsChannelSelected(4));
    EXPECT_TRUE(data->ChannelFormula[3].isEmpty());
    EXPECT_FALSE(raw.IsChannelSelected(5));
    // The list is not written after a failure, not even for the accepted "Abs(E1)".
    EXPECT_FALSE(QFile::exists(FormulaFile()));
}

TEST_F(ChannelConfiguration, FormulaFileFromWindowsIsReadSorted)
{
    // The umlaut is a single byte here, which is not valid UTF-8, unlike the files the dialog's
    // own save produces. Line ends are CR LF and one line is empty; neither may show up in the
    // list.
    WriteBytes(FormulaFile(), EncodeWindows1252(QString::fromUtf8("Z\u00e4hler(E1)\r\nE2-E1\r\n\r\nabs(E3)\r\n")));
    // Sorted without regard to case: by character code "E2-E1" would come before "abs(E3)".
    EXPECT_EQ(LoadFormulaList(), (QStringList{"abs(E3)", "E2-E1", QString::fromUtf8("Z\u00e4hler(E1)")}));
    EXPECT_TRUE(SaveFormulaList({"b", "A"}));
    EXPECT_EQ(ReadBytes(FormulaFile()), "A\nb\n");
    EXPECT_EQ(BackgroundText(0b100001), "E1,E6");
    // The second argument is the row's own channel, which is left out: E1, E3 and E6 give bits 0,
    // 2 and 5, and bit 2 is dropped for channel 3.
    EXPECT_EQ(BackgroundMask("e1,E3,e6", 3), 0b100001);
}

} // namespace
