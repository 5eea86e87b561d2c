// The internal normals dialog, driven through its visible controls offscreen.

#include "normals_fixture.h"

#include "common/config/general_data.h"
#include "common/controls/color_string_grid.h"
#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/config_ini_scope.h"
#include "common/testkit/ini_values.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "mfcommon/windows/normals/normals_form.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace mfwindows;
using namespace normtest;

namespace {

// Index of the 61-segment resolution, both in the dialog's rbRes buttons and as the argument of
// Execute; 103 segments follow at 5.
constexpr int kRes61 = 4;

// Surrounds the dialog with a program folder, a program ini, a clock and message boxes of the
// test's own. A test prepares the files, acts on the dialog inside Run, and checks the files
// afterwards. Each Run builds a new dialog, so whatever a second Run shows must have come from
// disk or the ini.
class NormalsDialog : public NormalsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NormalsFixture::SetUp());
        // The ini lies in the temporary folder, so this has to follow the base SetUp that creates
        // it.
        m_ini.emplace(&TGeneralData::ProgIni, IniPath());
        // 14:07:09 on 5 March 2021; the name of the file kept by the load of the defaults is built
        // from this time.
        m_clock.SetNow(EncodeDate(2021, 3, 5) + EncodeTime(14, 7, 9, 0));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the ini redirection goes before the base fixture
        // is torn down.
        m_ini.reset();
        NormalsFixture::TearDown();
    }

    QString IniPath() const { return m_dir.filePath("varuvoro.ini"); }

    // Executes the dialog for MON_HX with 61 segments; Body acts on the shown dialog.
    void Run(const std::function<void(TfmNormals &)> &Body, const QString &File = QString())
    {
        TfmNormals form;
        // The runner takes the place of the modal loop and must exist before Execute is called. It
        // shows the dialog, waits until the window is active because the key clicks depend on
        // focus, and runs Body; its 1 is what Execute returns.
        TScopedModalRunner runner([&](QDialog &) {
            form.show();
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            Body(form);
            return 1;
        });
        EXPECT_EQ(form.Execute(QStringLiteral("MON_HX"), kRes61, File), 1);
    }

    // Types Text into a cell of the grid as the operator does and leaves it with Return.
    static void TypeCell(TColorStringGrid &Grid, int Col, int Row, const QString &Text)
    {
        Grid.setFocus();
        // Qt takes the row first, whereas Cells and this helper take the column first.
        Grid.setCurrentCell(Row, Col);
        QTest::keyClick(&Grid, Qt::Key_F2);
        // F2 opens the cell's editor, which takes the focus; that is the way to get hold of it.
        // The parent check below makes sure it is the editor of this grid and not some other line
        // edit. A failed assertion leaves only this helper, and the calling test goes on.
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr) << Grid.objectName().toStdString();
        ASSERT_EQ(line->parentWidget(), Grid.viewport());
        line->selectAll();
        QTest::keyClicks(line, Text);
        // Return commits the text to the cell; until then it is only in the editor.
        QTest::keyClick(line, Qt::Key_Return);
    }

    // Clicks a check box or radio button on its box, where a user aims.
    static bool ClickBox(QWidget *Button) { return ClickVisible(Button, QPoint(8, Button->height() / 2)); }

    static void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        // Deleting first matters for an empty Text: no keys are typed then, and the old content
        // would otherwise stay.
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }

    // Texts of all message boxes in the order they came, questions and errors alike.
    QStringList boxes;
    int answer = mrYes;
    // A box with a Yes button gets the current answer, any other gets OK. The answer is read when
    // the box comes up, so a test can change it between two clicks.
    TScopedMessageResponder m_boxes{[this](const TMessageRequest &r) {
        boxes << r.Text;
        return r.Buttons & mbYes ? answer : int(mrOk);
    }};
    // Optional because its path depends on the temporary folder, which is not there yet when the
    // members are constructed.
    std::optional<TScopedConfigIni> m_ini;
    TTestClock m_clock;
    // Declared after m_clock, which it refers to, so that it is destroyed first.
    TScopedClock m_clockScope{m_clock};
};

TEST_F(NormalsDialog, ShowsTheNormalsOfTheBuiltInFileAndIsLaidOut)
{
    WriteDefaults();
    Run([&](TfmNormals &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Internal Reference Normals per Stimulator and Resolution "
                                                  "(default normal file: mfnormals.xml)"));
        EXPECT_EQ(f.btnSaveNormals->text(), QStringLiteral("Save (61 Segs)"));
        EXPECT_EQ(f.cbStimulator->currentText(), QStringLiteral("Monitor Hexagon"));
        EXPECT_TRUE(f.rbRes[kRes61]->isChecked());
        EXPECT_FALSE(f.btnLoadUserFile->isVisible());
        EXPECT_FALSE(f.btnSaveUserFile->isVisible());

        const TColorStringGrid &rel = *f.sgNormRel, &abs = *f.sgNormAbs;
        // The heading row and 19 values.
        EXPECT_EQ(rel.RowCount(), 20);
        EXPECT_EQ((QStringList{rel.Cells(0, 0), rel.Cells(1, 0), rel.Cells(2, 0)}),
                  (QStringList{QStringLiteral("Value"), QStringLiteral("Min"), QStringLiteral("Max")}));
        EXPECT_EQ(rel.Cells(0, 1), QString::fromUtf8("Amplitude P1 [nV/deg²]"));
        EXPECT_EQ(rel.Cells(1, 1), QStringLiteral("0.0"));
        // The file holds volts per square degree: 1.3E-7 is shown as 130.0 in nV.
        EXPECT_EQ(rel.Cells(2, 1), QStringLiteral("130.0"));
        EXPECT_EQ(abs.Cells(0, 1), QString::fromUtf8("Amplitude P1 [µV]"));
        EXPECT_EQ(abs.Cells(2, 1), QStringLiteral("3.0"));
        EXPECT_EQ(rel.Cells(0, 4), QStringLiteral("Peak Time N1 [ms]"));
        EXPECT_EQ(rel.Cells(2, 4), QStringLiteral("100.0"));
        EXPECT_EQ(abs.Cells(2, 2), QStringLiteral("100.0"));  // 1E-4 V
        EXPECT_EQ(rel.Cells(2, 17), QStringLiteral("100.0")); // Quot 2H/1H: its default
        EXPECT_EQ(rel.Cells(0, 19), QStringLiteral("Non-Linearity [%]"));
        EXPECT_EQ(f.edPlotScale->text(), QStringLiteral("1.0"));

        const TColorStringGrid &ring = *f.sgRingNormals;
        EXPECT_EQ(ring.Cells(1, 0), QString::fromUtf8("Min. [nV/deg²]"));
        EXPECT_EQ(ring.Cells(0, 1), QStringLiteral("R1"));
        // The columns are pairs of minimum and maximum for amplitude, time and ratio; row 2 is the
        // second ring.
        EXPECT_EQ((QStringList{ring.Cells(1, 2), ring.Cells(2, 2), ring.Cells(3, 2), ring.Cells(4, 2), ring.Cells(5, 2),
                               ring.Cells(6, 2)}),
                  (QStringList{QStringLiteral("30.9"), QStringLiteral("77.8"), QStringLiteral("0.0"),
                               QStringLiteral("100.0"), QStringLiteral("1.6"), QStringLiteral("2.4")}));
        EXPECT_EQ(ring.Cells(5, 1), QStringLiteral("1"));
        EXPECT_EQ(f.cbDistortion->currentText(), QStringLiteral("4"));
        EXPECT_FALSE(f.pnAge->isVisible());

        ExpectLaidOut(f);
        f.pcNormals->setCurrentWidget(f.tsNormals);
    });
}

TEST_F(NormalsDialog, SwitchesGoToTheProgramIniAtOnce)
{
    Run([&](TfmNormals &f) {
        ASSERT_TRUE(ClickBox(f.cbIgnoreNormDB));
        // Read while the dialog is still open, so the click itself must have written the value,
        // not the closing of the dialog.
        EXPECT_EQ(IniValue(IniPath(), QStringLiteral("Analyse"), QStringLiteral("IgnoreNormDB")), QStringLiteral("1"));
        ASSERT_TRUE(ClickBox(f.cbIgnoreNormDBMax));
        EXPECT_EQ(IniValue(IniPath(), QStringLiteral("Analyse"), QStringLiteral("IgnoreNormDBMax")),
                  QStringLiteral("1"));
        // Two steps down from the first entry reach index 2, and the index is what the ini stores.
        f.cbRingNormalMode->setFocus();
        QTest::keyClick(f.cbRingNormalMode, Qt::Key_Down);
        QTest::keyClick(f.cbRingNormalMode, Qt::Key_Down);
        EXPECT_EQ(IniValue(IniPath(), QStringLiteral("Analyse"), QStringLiteral("RingNormalsMode")),
                  QStringLiteral("2"));
        ASSERT_TRUE(ClickBox(f.cbIgnoreNormDB));
        EXPECT_EQ(IniValue(IniPath(), QStringLiteral("Analyse"), QStringLiteral("IgnoreNormDB")), QStringLiteral("0"));
    });
    // Read back by the next dialog; an out-of-range mode reads as off.
    Run([&](TfmNormals &f) {
        EXPECT_FALSE(f.cbIgnoreNormDB->isChecked());
        EXPECT_TRUE(f.cbIgnoreNormDBMax->isChecked());
        EXPECT_EQ(f.cbRingNormalMode->currentText(), QStringLiteral("Use Table Values"));
    });
    // Modes run from 0 to 2, so 3 is the first number that must fall back to 0.
    m_ini->Ini().WriteInteger(QStringLiteral("Analyse"), QStringLiteral("RingNormalsMode"), 3);
    Run([&](TfmNormals &f) { EXPECT_EQ(f.cbRingNormalMode->currentIndex(), 0); });
}

TEST_F(NormalsDialog, ResolutionAndStimulatorChooseTheNormals)
{
    WriteDefaults();
    Run([&](TfmNormals &f) {
        ASSERT_TRUE(ClickBox(f.rbRes[5]));
        EXPECT_EQ(f.btnSaveNormals->text(), QStringLiteral("Save (103 Segs)"));
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("179.0"));
        EXPECT_EQ(f.edPlotScale->text(), QStringLiteral("2.0"));
        // Ring normals follow the resolution as well, not just the two value grids.
        EXPECT_EQ(f.sgRingNormals->Cells(1, 6), QStringLiteral("8.0"));

        f.cbStimulator->setFocus();
        QTest::keyClick(f.cbStimulator, Qt::Key_Down); // Monitor Dartboard: not in the file
        EXPECT_EQ(f.StimKey(), QStringLiteral("MON_DART"));
        // A stimulator without an entry in the file shows fixed defaults, not the values of the
        // one chosen before: 179.0 becomes 100.0 and the plot scale goes from 2.0 to 10.0.
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("100.0"));
        EXPECT_EQ(f.edPlotScale->text(), QStringLiteral("10.0"));
    });
}

TEST_F(NormalsDialog, SavingCopiesTheTimeRowsIntoTheAbsoluteGrid)
{
    WriteDefaults();
    Run([&](TfmNormals &f) {
        TypeCell(*f.sgNormRel, 2, 4, QStringLiteral("45.5")); // Peak Time N1 max, ms
        TypeCell(*f.sgNormAbs, 2, 1, QStringLiteral("4.5"));  // Amplitude P1 max, µV
        // Spoils the relative minimum of Amplitude P1; the save goes through without a message and
        // writes 0 for it.
        TypeCell(*f.sgNormRel, 1, 1, QStringLiteral("oops"));
        TypeInto(f.edPlotScale, QStringLiteral("2.5"));
        ASSERT_TRUE(ClickVisible(f.btnSaveNormals));
        // Peak times are typed in the relative grid, and the save carries them over to the
        // absolute one. Amplitudes are not carried over, so the 4.5 typed there survives.
        EXPECT_EQ(f.sgNormAbs->Cells(2, 4), QStringLiteral("45.5"));
        EXPECT_EQ(f.sgNormAbs->Cells(2, 1), QStringLiteral("4.5"));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    });
    // 45.5 ms is stored in seconds, and the same number stands in the relative and the absolute
    // limits.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/PeT.N1")),
              QStringLiteral("AbsMax=0.0455 AbsMin=0 RelMax=0.0455 RelMin=0"));
    // A text that is no number is saved as the default.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/Amp.P1")),
              QStringLiteral("AbsMax=4.5E-6 AbsMin=0 RelMax=1.3E-7 RelMin=0"));
    // The plot scale is in µV: 2.5 becomes 2.5E-6 V.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/PlotsNormal")), QStringLiteral("PlotMax=2.5E-6"));
    // The other resolutions stay.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_103/PlotsNormal")), QStringLiteral("PlotMax=2E-6"));
}

TEST_F(NormalsDialog, RingNormalsPerDistortionFactor)
{
    WriteDefaults();
    Run([&](TfmNormals &f) {
        // The ring grid is on the second tab, and its controls can be clicked only once that page
        // is shown.
        ASSERT_TRUE(ClickVisible(f.pcNormals->tabBar(), f.pcNormals->tabBar()->tabRect(1).center()));
        ASSERT_TRUE(f.sgRingNormals->isVisible());
        ExpectLaidOut(f);
        TypeInto(f.cbDistortion->lineEdit(), QStringLiteral("2.5"));
        EXPECT_EQ(f.Distortion(), 2.5f);
        EXPECT_EQ(f.sgRingNormals->Cells(2, 2), QStringLiteral("100.0")); // nothing stored yet
        TypeCell(*f.sgRingNormals, 2, 2, QStringLiteral("66.6"));
        TypeCell(*f.sgRingNormals, 5, 2, QStringLiteral("1.5"));
        ASSERT_TRUE(ClickVisible(f.btnSaveRingNormals));
        EXPECT_TRUE(boxes.isEmpty());
        // A number, but far out of range: the factor falls back to 4, as it does for an empty text
        // below.
        TypeInto(f.cbDistortion->lineEdit(), QStringLiteral("1e30"));
        EXPECT_EQ(f.Distortion(), 4.0f);
        // A comma is accepted as the decimal separator, so this selects the same factor as 2.5.
        TypeInto(f.cbDistortion->lineEdit(), QStringLiteral("2,5"));
        EXPECT_EQ(f.Distortion(), 2.5f);
        TypeInto(f.cbDistortion->lineEdit(), QString());
        EXPECT_EQ(f.Distortion(), 4.0f);
        EXPECT_EQ(f.cbDistortion->currentText(), QStringLiteral("4"));
        // Factor 4 still has its own 77.8: saving 66.6 under 2.5 did not touch it.
        EXPECT_EQ(f.sgRingNormals->Cells(2, 2), QStringLiteral("77.8"));
        QStringList items;
        for (int i = 0; i < f.cbDistortion->count(); ++i)
            items << f.cbDistortion->itemText(i);
        // The saved 2.5 has joined the list in ascending order and only once, although it was
        // entered in two spellings; the rejected 1e30 left no entry.
        EXPECT_EQ(items, (QStringList{QStringLiteral("2.5"), QStringLiteral("4")}));
    });
    // The element name carries the factor times 100: 2.5 gives DIST_250, 4 would give DIST_400.
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<DIST_250>")));
    // 66.6 nV is stored as 6.66E-8 V. The cells nobody typed into are written as well, with the
    // defaults they showed.
    EXPECT_EQ(Attributes(QStringLiteral("MON_HX/Res_61/DIST_250/Ring2/Amp.P1")),
              QStringLiteral("RTMax=100 RTMin=0 RatioMax=1 RatioMin=1.5 RelMax=6.66E-8 RelMin=0"));
}

TEST_F(NormalsDialog, AgeRangesAreSetUpAndChosen)
{
    WriteDefaults();
    Run([&](TfmNormals &f) {
        ASSERT_TRUE(ClickBox(f.cbAgeRelated));
        EXPECT_TRUE(f.pnAge->isVisible());
        // The switch is written by the click alone; nothing has been saved yet at this point.
        EXPECT_TRUE(NormalsText().contains(QStringLiteral("<AgeRelated>true</AgeRelated>")));
        TypeInto(f.edAgeRanges, QStringLiteral("1")); // at least two
        EXPECT_EQ(f.edAgeRanges->text(), QStringLiteral("2"));
        TypeInto(f.edAgeRanges, QStringLiteral("3"));
        // Three ranges and the heading row, which is why the loop below types into row r + 1.
        ASSERT_EQ(f.sgAgeTable->RowCount(), 4);
        const char *ids[] = {"child", "adult", "senior"};
        const char *starts[] = {"0", "18", "65"};
        for (int r = 0; r < 3; ++r) {
            TypeCell(*f.sgAgeTable, 0, r + 1, QString::fromLatin1(ids[r]));
            TypeCell(*f.sgAgeTable, 1, r + 1, QString::fromLatin1(starts[r]));
        }
        ASSERT_TRUE(ClickVisible(f.btnSaveAgeSetup));
        EXPECT_TRUE(boxes.isEmpty());
        ASSERT_EQ(f.cbAgeRange->count(), 3);
        // Only the starts are typed. The end of a range is the next start less one, 65 - 1 = 64,
        // and the last range is closed with 999.
        EXPECT_EQ(f.cbAgeRange->itemText(1), QStringLiteral("adult: 18-64"));
        EXPECT_EQ(f.sgAgeTable->Cells(2, 3), QStringLiteral("999"));
        EXPECT_EQ(f.AgeIndex(), 0);
        EXPECT_EQ(f.cbAgeRange->currentIndex(), 0);
        ExpectLaidOut(f);

        // The adult range has no values of its own yet; saved ones go under R2.
        f.cbAgeRange->setFocus();
        QTest::keyClick(f.cbAgeRange, Qt::Key_Down);
        EXPECT_EQ(f.AgeIndex(), 1);
        // An age range without values shows the defaults, not the 130.0 that the file holds for
        // all ages.
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("100.0"));
        TypeCell(*f.sgNormRel, 2, 1, QStringLiteral("150"));
        ASSERT_TRUE(ClickVisible(f.btnSaveNormals));
        // Back to the child range, which must still show its default: the save went to the chosen
        // range alone.
        QTest::keyClick(f.cbAgeRange, Qt::Key_Up);
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("100.0"));
        QTest::keyClick(f.cbAgeRange, Qt::Key_Down);
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("150.0"));

        ASSERT_TRUE(ClickBox(f.cbAgeRelated));
        EXPECT_FALSE(f.pnAge->isVisible());
        EXPECT_FALSE(f.cbAgeRange->isEnabled());
        // -1 means that age does not matter, and the grid returns to the general values, which the
        // 150 saved for adults has not changed.
        EXPECT_EQ(f.AgeIndex(), -1);
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("130.0"));
    });
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<AgeRelated>false</AgeRelated>")));
    // Switching the age relation off changes just the flag; the ranges stay in the file for the
    // next time.
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<ID>senior</ID>")));
}

TEST_F(NormalsDialog, LoadDefaultsKeepsTheOldFile)
{
    // The Mine element occurs only in this file, so it tells the old content from the built-in
    // one.
    WriteNormals("<mfNormals><Mine/></mfNormals>");
    Run([&](TfmNormals &f) {
        answer = mrNo;
        ASSERT_TRUE(ClickVisible(f.btnLoadDefaults));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0],
                  QStringLiteral("This will replace you current normal setup with built in data - Continue?"));
        // After No the file is as it was, and the question was the only box.
        EXPECT_TRUE(NormalsText().contains(QStringLiteral("<Mine/>")));
        answer = mrYes;
        ASSERT_TRUE(ClickVisible(f.btnLoadDefaults));
        EXPECT_EQ(boxes.size(), 2);
        EXPECT_EQ(f.sgNormRel->Cells(2, 1), QStringLiteral("130.0"));
    });
    EXPECT_EQ(ReadBytes(NormalsFile()), DefaultNormalsText());
    // The replaced file is kept beside the new one, its name extended by the date and time of the
    // test clock.
    const QString kept = ProgramFolder() + QStringLiteral("/mfnormals_20210305_140709.xml");
    EXPECT_EQ(QString::fromUtf8(ReadBytes(kept)), QStringLiteral("<mfNormals><Mine/></mfNormals>"));
}

TEST_F(NormalsDialog, LoadDefaultsDoesNothingForAUserFile)
{
    WriteNormals("<mfNormals><Mine/></mfNormals>");
    WriteBytes(ProgramFolder() + QStringLiteral("/study.xml"), "<mfNormals/>");
    Run(
        [&](TfmNormals &f) {
            EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(" (file: study.xml)")));
            ASSERT_TRUE(ClickVisible(f.btnLoadDefaults));
            // With a user file open the button does not even ask, although the default answer here
            // would be Yes.
            EXPECT_TRUE(boxes.isEmpty());
        },
        QStringLiteral("study.xml"));
    EXPECT_TRUE(NormalsText().contains(QStringLiteral("<Mine/>")));
    // The two files written above and no third one, so no old version was put aside either.
    EXPECT_EQ(QDir(ProgramFolder()).entryList(QDir::Files).size(), 2);
}

TEST_F(NormalsDialog, SaveErrorsNameTheFile)
{
    // Has to come before Run, as the dialog takes its folder from the environment variable set
    // here.
    UseUnwritableFolder();
    Run([&](TfmNormals &f) {
        ASSERT_TRUE(ClickVisible(f.btnSaveNormals));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(m_dir.filePath("blocked/program/mfnormals.xml"))) << boxes[0].toStdString();
        ASSERT_TRUE(ClickVisible(f.pcNormals->tabBar(), f.pcNormals->tabBar()->tabRect(1).center()));
        ASSERT_TRUE(ClickVisible(f.btnSaveRingNormals));
        EXPECT_EQ(boxes.size(), 2);
        ASSERT_TRUE(ClickVisible(f.btnLoadDefaults));
        // Two errors from the save buttons, then the question, answered with Yes, and the error of
        // the write that follows it.
        EXPECT_EQ(boxes.size(), 3 + 1); // the question and the error
        EXPECT_TRUE(boxes.last().contains(QStringLiteral("mfnormals.xml")));
    });
}

TEST_F(NormalsDialog, UserFilesLiveInTheProgramFolder)
{
    WriteDefaults();
    TScriptedFileChooser chooser;
    Run([&](TfmNormals &f) {
        // The buttons are hidden; the operator cannot reach them, the handlers still work.
        chooser.SaveAnswer = m_dir.filePath("elsewhere/study.xml");
        // click() triggers the button even while it is hidden, which a simulated mouse click on a
        // visible place could not do.
        f.btnSaveUserFile->click();
        EXPECT_EQ(f.FileName(), QStringLiteral("study.xml"));
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral(" (file: study.xml)")));
        // Only the name is taken from the chosen path: the file lands in the program folder, not
        // in "elsewhere", with the content of the normals in use.
        EXPECT_EQ(ReadBytes(ProgramFolder() + QStringLiteral("/study.xml")), DefaultNormalsText());
        chooser.OpenAnswer = m_dir.filePath("anywhere/mfnormals.xml");
        f.btnLoadUserFile->click();
        EXPECT_EQ(chooser.OpenDir, ProgramFolder() + QLatin1Char('/'));
        EXPECT_EQ(f.FileName(), QStringLiteral("mfnormals.xml"));
        // Choosing the name mfnormals.xml, whatever folder it was picked in, leads back to the
        // default file and its title.
        EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("(default normal file: mfnormals.xml)")));
    });
}

} // namespace
