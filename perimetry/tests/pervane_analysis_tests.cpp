/*
 * Runs the analysis program from launch to quit and operates its main window: recording, storing,
 * loading, preview, printing, help and the questions in between. PervaneFixture starts the program
 * and keeps lists of the boxes and forms that appeared. Tests script the forms with OnForm and the
 * boxes with Answer before the click, because a modal dialog has to be answered inside it. A
 * scripted recording goes from the acquisition form into the window's current record, from there
 * into the database tables, and back through a scripted load chooser. Ini entries written by a
 * test have to be in place before Launch if the program is to start with them.
 */
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/printing/print_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"
#include "platform/db/field.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/service/database_forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

constexpr uint32_t kVepMode = 0x2;

// Supplies a recording without a stimulator or a person at the keyboard: the patient and
// acquisition forms are answered by script, and the load dialog is replaced by a chooser that goes
// straight to given rows.
class PervaneAnalysis : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        // Storing a new examination may ask this; with the answer set here, the tests need not
        // deal with it.
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }

    // A recording of three channels in Mode, the first named First; the acquisition window
    // returns Result with it.
    void ScriptMeasure(int Result, const QString &First = QStringLiteral("R_C1"), uint32_t Mode = kVepMode,
                       uint16_t Device = 256)
    {
        // Captures by value, because the handler runs when the form opens, after this function has
        // returned.
        OnForm(QStringLiteral("fmMeasure"), [=](QDialog &Dialog) {
            auto &measure = static_cast<TfmMeasure &>(Dialog);
            // For kNothing the form's raw data is left alone, as when the operator returns without
            // recording.
            if (Result != TfmMeasure::kNothing) {
                // Mask 0b111 selects channels 1 to 3. The values follow a small repeating ramp: c
                // = 1, s = 2 and i = 4 give 1e-6 * 3 * 4 = 1.2e-5, and i = 5 starts again at 0.
                auto raw = MakeRaw(MakeMode(Mode), 0.1f, 4, 0b111,
                                   [](int c, int s, int i) { return 1e-6f * float(c + s) * float(i % 5); });
                raw->SetChannelName(1, First);
                raw->SetChannelName(2, QStringLiteral("R_C2"));
                raw->SetChannelName(3, QStringLiteral("R_C3"));
                raw->StimBlock.SetDevice(Device);
                raw->AverageCnt = 1;
                measure.GetRawData() = *raw;
            }
            return Result;
        });
    }

    void PatientBy(const QString &Name, const QString &FirstName, const QString &Year = QStringLiteral("1968"))
    {
        // The names are copied into the handler, which outlives this call; EnterPatient fills the
        // form with them and supplies its result.
        OnForm(QStringLiteral("fmPatient"),
               [=, this](QDialog &Dialog) { return EnterPatient(Dialog, Name, FirstName, Year); });
    }

    // A new examination recorded through the Measure button.
    void Record(const QString &First = QStringLiteral("R_C1"), uint16_t Device = 256)
    {
        // Both forms open within the one click on Measure, so both scripts have to be ready before
        // it.
        PatientBy(QStringLiteral("Miller"), QStringLiteral("Laura"));
        ScriptMeasure(TfmMeasure::kAccepted, First, kVepMode, Device);
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        // Guards the tests that follow: without a record their later checks would fail for a
        // misleading reason.
        ASSERT_FALSE(Analysis().Data().Empty);
    }

    TDM1 &DM1() { return m_program->Database()->DM1; }

    // The channel-1 name in the stored row of the current examination.
    QString StoredChannelName()
    {
        // The examination row is located first because the check rows follow it. The two
        // placeholder texts tell which of the tables had no matching row.
        if (!DM1().tbExamins.Locate(QStringLiteral("CheckNo"), {Analysis().Data().CheckNo}))
            return QStringLiteral("<no exam>");
        TDataSet &checks = DM1().tbChecks;
        if (!checks.Locate(QStringLiteral("CheckNo"), {Analysis().Data().CheckNo})) return QStringLiteral("<no row>");
        return checks.FieldByName(QStringLiteral("C1Name"))->AsString();
    }

    // Loads the examination CheckNo of PatNo through the Load button.
    void LoadThroughButton(int PatNo, int CheckNo)
    {
        // Stands in for the load dialog. It places the tables on the wanted patient and
        // examination and returns 1, or 2 when either row is not found.
        struct TChooser : TLoadChooser
        {
            int PatNo = 0, CheckNo = 0;
            int Choose(TDM1 &M, TLoadDialogMode) override
            {
                if (!M.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo})) return 2;
                if (!M.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})) return 2;
                return 1;
            }
        } chooser;
        chooser.PatNo = PatNo;
        chooser.CheckNo = CheckNo;
        // The replacement holds for this one click and ends with the function, while the chooser,
        // declared earlier, is still alive.
        TScopedLoadChooser scope(chooser);
        ClickVisible(Analysis().btnLoadTest);
    }
};

} // namespace

TEST_F(PervaneAnalysis, StoresWithThePerimetryMarkAndLoadsWithoutIt)
{
    // Each pair is the recorded name and the name after loading. The stored name is expected to
    // hold ten characters including the mark: "R_Occip12" would need twelve with "OP$", so
    // "OP$R_Occip" is stored and "R_Occip" comes back. "R_C1" fits and returns unchanged.
    const std::pair<const char *, const char *> names[] = {{"R_C1", "R_C1"}, {"R_Occip12", "R_Occip"}};
    for (const auto &[name, loaded] : names) {
        SCOPED_TRACE(name);
        Launch();
        ASSERT_NO_FATAL_FAILURE(Record(QLatin1String(name)));
        // Drops the boxes of the recording, so the success message checked below belongs to this
        // save.
        ClearBoxes();
        ASSERT_TRUE(ClickVisible(Analysis().btnDB));
        EXPECT_TRUE(OwnBoxes().contains(QStringLiteral("Examination saved ok.")))
            << OwnBoxes().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(StoredChannelName(), QStringLiteral("OP$") + QLatin1String(loaded));
        // The window shows the name without the mark again.
        EXPECT_EQ(Analysis().Data().RawData().GetChannelRecord(1).Name, QLatin1String(name));
        // Putting the plain name back after storing must not count as a change of the record.
        EXPECT_FALSE(Analysis().Data().Modified);
        const int patNo = Analysis().Data().GetPatNo();
        const int checkNo = Analysis().Data().CheckNo;
        // Loading by way of the table shows the shortened name; until then the window still holds
        // the full one.
        ASSERT_NO_FATAL_FAILURE(LoadThroughButton(patNo, checkNo));
        EXPECT_EQ(Analysis().Data().RawData().GetChannelRecord(1).Name, QLatin1String(loaded));
        EXPECT_EQ(Analysis().cbChanSelect->itemText(0), QLatin1String(loaded));
        EXPECT_FALSE(Analysis().Data().Empty);
        Finish();
    }
}

TEST_F(PervaneAnalysis, RefusesAForeignOrDamagedCheckAndKeepsTheCurrentRecord)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    const int patNo = Analysis().Data().GetPatNo();
    // A multifocal check of the same table: channel 1 without the mark.
    TScanData foreign;
    // Uses the same patient, so the foreign examination can be reached under the same patient
    // number.
    foreign.AssignPatient(Analysis().Data());
    foreign.AssignRawData(Analysis().Data().RawData());
    // Writes through the database module directly. The window's own save adds the mark to channel
    // 1; this way the name is stored as it stands.
    ASSERT_TRUE(DM1().WriteExamInDB(foreign)) << foreign.LastError.toStdString();
    const int foreignCheck = foreign.CheckNo;
    ClearBoxes();
    LoadThroughButton(patNo, foreignCheck);
    EXPECT_TRUE(OwnBoxes().contains(QStringLiteral("Examination is not a mfVEP record, cannot load.")));
    // A refused load must leave the earlier record current, with its own number and channel name.
    EXPECT_NE(Analysis().Data().CheckNo, foreignCheck);
    EXPECT_EQ(Analysis().Data().RawData().GetChannelRecord(1).Name, QStringLiteral("R_C1"));

    // A damaged row: its blob cut short.
    const int kept = Analysis().Data().CheckNo;
    // The check rows follow the examination row.
    ASSERT_TRUE(DM1().tbExamins.Locate(QStringLiteral("CheckNo"), {kept}));
    TDataSet &checks = DM1().tbChecks;
    ASSERT_TRUE(checks.Locate(QStringLiteral("CheckNo"), {kept}));
    checks.Edit();
    TField *curves = checks.FieldByName(QStringLiteral("RawPlots"));
    // One byte of the blob is left, so the row can still be found but its curves cannot be read.
    curves->SetAsBlob(curves->AsBlob().left(1));
    checks.Post();
    ClearBoxes();
    // The damaged row is that of the current examination, whose good copy is still in memory.
    LoadThroughButton(patNo, kept);
    // The module says which table failed; the record's own "Load Check: " text goes to the
    // exception log beside the program.
    EXPECT_EQ(OwnBoxes().filter(QStringLiteral("table of checks.")).size(), 1) << OwnBoxes().join('|').toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(ExceptLogFileName())).contains(QStringLiteral("Load Check: ")));
    EXPECT_EQ(Analysis().Data().CheckNo, kept);
    // The number alone proves little, since the damaged row has the same one. A record that is not
    // empty shows that the failed load did not clear it.
    EXPECT_FALSE(Analysis().Data().Empty);
}

TEST_F(PervaneAnalysis, ASavedChangeIsAskedForBeforeItIsLost)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    EXPECT_TRUE(Analysis().Data().Modified);
    // Compared exactly, including the single carriage return; an answer set under another text
    // would not match this box.
    const QString question = QStringLiteral("Data changed!.\rSave first?");
    // Cancel: nothing happens.
    Answer(question, mrCancel);
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("Clear1")));
    EXPECT_FALSE(Analysis().Data().Empty);
    // Exactly one question: cancelling does not ask again.
    EXPECT_EQ(Boxes().count(question), 1);
    // Yes: stored first, then emptied.
    Answer(question, mrYes);
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("Clear1")));
    EXPECT_TRUE(Analysis().Data().Empty);
    // Yes leads through the normal save, so its success message appears before the record is
    // emptied.
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved ok.")));
    // No: emptied without storing.
    ASSERT_NO_FATAL_FAILURE(Record());
    Answer(question, mrNo);
    // The success message of the previous step is still in the list and would spoil the check that
    // No stores nothing.
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("Clear1")));
    EXPECT_TRUE(Analysis().Data().Empty);
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Examination saved ok.")));
    EXPECT_EQ(Analysis().lbNotLoaded->text(), QStringLiteral("Data not loaded"));
}

TEST_F(PervaneAnalysis, QuittingAfterProcessingOrResetAllAsksToSave)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    Analysis().show();
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    // A clean start matters: any question asked below then comes from the processing, not from the
    // recording.
    ASSERT_FALSE(Analysis().Data().Modified);
    const QString quit = QStringLiteral("Do you really want to quit?");
    const QString save = QStringLiteral("Data changed!.\rSave first?");
    Answer(quit, mrOk);
    // Quitting is confirmed but the save question cancelled, so both boxes appear and the program
    // stays open for the next steps.
    Answer(save, mrCancel);
    // "&Reset All" puts the recorded curves in place of the stored, processed ones.
    ASSERT_TRUE(ClickVisible(Analysis().btnFilterReset));
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(Analysis().btnExit));
    // The order counts as well: first whether to quit, then whether to save.
    EXPECT_EQ(Boxes(), (QStringList{quit, save}));
    EXPECT_FALSE(m_program->Terminated());
    // A step applied to the saved record asks the same.
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    ASSERT_FALSE(Analysis().Data().Modified);
    // Calls the step's handler directly, which applies smoothing to the record just saved.
    Analysis().btnFilterRunClick(kStepSmooth);
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(Analysis().btnExit));
    EXPECT_EQ(Boxes(), (QStringList{quit, save}));
    // With nothing applied there is nothing to restore: "&Reset All" changes nothing.
    ASSERT_TRUE(ClickVisible(Analysis().btnFilterReset));
    // The reset before this took the smoothing off again, and this save clears the Modified mark.
    // The next reset finds no applied step, so a mark set after it could come from the reset
    // alone.
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    ASSERT_TRUE(ClickVisible(Analysis().btnFilterReset));
    EXPECT_FALSE(Analysis().Data().Modified);
}

TEST_F(PervaneAnalysis, APreviewIsShownAsSuchAndBackReturnsToTheKeptRecord)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // Kept as a pointer: the later comparisons by address show that the very same record object is
    // set aside and brought back, not a copy of it.
    TScanData *recorded = &Analysis().Data();
    ScriptMeasure(TfmMeasure::kPreview, QStringLiteral("R_P1"));
    // The first recording was never stored, so measuring again asks about it; No lets the preview
    // go ahead.
    Answer(QStringLiteral("Data changed!.\rSave first?"), mrNo);
    ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
    TfmAnalysis &window = Analysis();
    EXPECT_TRUE(window.PreviewMode());
    EXPECT_EQ(window.KeptData(), recorded);
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral(" - Preview Test Results")))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.btnMeas->text(), QStringLiteral("&Back"));
    EXPECT_EQ(window.Take1->text(), QStringLiteral("&Back"));
    EXPECT_EQ(window.btnMeas->toolTip(), QStringLiteral("Finish preview mode and return to test window."));
    // Actions that would store, replace, clear or print the record are blocked as long as a
    // preview is shown.
    for (QAction *item : {window.Save1, window.Load1, window.Clear1, window.Print1, window.Database1})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_EQ(window.Data().RawData().GetChannelRecord(1).Name, QStringLiteral("R_P1"));
    // The preview is shown under the patient of the kept record.
    EXPECT_EQ(window.Data().GetPatNo(), recorded->GetPatNo());
    // Closing asks the preview question; No keeps the program.
    const QString preview = QStringLiteral("You are previewing test results.");
    // No refuses the close event, so the window and the program stay.
    Answer(preview, mrNo);
    window.close();
    EXPECT_EQ(Boxes().filter(preview).size(), 1);
    EXPECT_FALSE(m_program->Terminated());
    // Back: nothing recorded this time, the kept record is current again.
    ScriptMeasure(TfmMeasure::kNothing);
    // In preview the Measure button acts as Back and opens the acquisition form again, which is
    // scripted to bring nothing this time.
    ASSERT_TRUE(ClickVisible(window.btnMeas));
    EXPECT_FALSE(window.PreviewMode());
    EXPECT_EQ(&window.Data(), recorded);
    EXPECT_EQ(window.btnMeas->text(), QStringLiteral("&Measure"));
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral(" - Preview Test Results")));
    // Three openings: the first recording, the preview and the return from it.
    EXPECT_EQ(Forms().count(QStringLiteral("fmMeasure")), 3);
}

TEST_F(PervaneAnalysis, HeaderAndParameterPageOfARecording)
{
    Launch();
    PatientBy(QStringLiteral("Old"), QStringLiteral("Anna"));
    // The name "Oz" carries no eye prefix on purpose; the checks below expect the window to supply
    // one.
    ScriptMeasure(TfmMeasure::kAccepted, QStringLiteral("Oz"), kVepMode, 48);
    ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
    TfmAnalysis &w = Analysis();
    EXPECT_EQ(w.edPatName->text(), QStringLiteral("Old; Anna"));
    EXPECT_TRUE(w.edCheckTime->text().contains(QStringLiteral("  (Age: ")));
    EXPECT_FALSE(w.edAge->text().isEmpty());
    // A birth date the patient table keeps from before 1900.
    w.Data().Patient.BDate = EncodeDate(1890, 5, 1);
    // The birth date was changed directly in the record, so the header has to be rebuilt before
    // its fields can show the effect.
    w.ShowHeader();
    // Born before 1900: no age.
    EXPECT_EQ(w.edAge->text(), QString());
    EXPECT_FALSE(w.edCheckTime->text().contains(QStringLiteral("(Age: ")));
    // Header and parameter page name the device separately: code 48 is Unknown in one and SLO
    // Rodenstock in the other, while 256 further down reads CRT Dartboard in both.
    EXPECT_EQ(w.edCheckDevice->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(w.lbInfoDev->text(), QStringLiteral("SLO Rodenstock"));
    EXPECT_EQ(w.lbInfoPattern->text(), QStringLiteral("Ext. Dart, 58 Segs."));
    EXPECT_EQ(w.lbInfoChans->text(), QStringLiteral("1,2,3"));
    // A first channel without an eye becomes the right eye.
    EXPECT_TRUE(w.RightEye());
    EXPECT_EQ(w.Data().RawData().GetChannelRecord(1).Name, QStringLiteral("R_Oz"));
    // One entry per memo line, so entry 0 is the heading and entry n describes channel n.
    const QStringList memo = w.mmAmpl->toPlainText().split(QLatin1Char('\n'));
    // The heading and one line per channel up to the last recorded one: three recorded on a
    // system configured for two.
    ASSERT_EQ(GeneralData().ChannelCount, 2);
    ASSERT_EQ(memo.size(), 1 + 3);
    EXPECT_EQ(memo.at(0), QStringLiteral("Channel      Active Voltage/Bandpass [Hz]"));
    EXPECT_TRUE(memo.at(1).startsWith(QStringLiteral("1 R_Oz       Yes    +/-"))) << memo.at(1).toStdString();
    EXPECT_TRUE(memo.at(3).startsWith(QStringLiteral("3 R_C3       Yes    +/-"))) << memo.at(3).toStdString();
    // The diagnosis on one line.
    w.Data().Patient.Notice = QStringLiteral("line one\r\nline two");
    // The notice is stored with a line break, which the one-line edit shows as a comma and a
    // space.
    w.ShowHeader();
    EXPECT_EQ(w.edPatComment->text(), QStringLiteral("line one, line two"));
    ExpectLaidOut(w);

    // Ends this run and starts another for the left eye. The reference w belongs to the finished
    // run, so the code below asks for Analysis() anew.
    Finish();
    Launch();
    PatientBy(QStringLiteral("Young"), QStringLiteral("Ben"));
    ScriptMeasure(TfmMeasure::kAccepted, QStringLiteral("L_Oz"), kVepMode, 256);
    ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
    EXPECT_EQ(Analysis().edCheckDevice->text(), QStringLiteral("CRT Dartboard"));
    EXPECT_EQ(Analysis().lbInfoDev->text(), QStringLiteral("CRT Dartboard"));
    EXPECT_FALSE(Analysis().RightEye());
    EXPECT_EQ(Analysis().lbEye->text(), QStringLiteral("Left"));
}

TEST_F(PervaneAnalysis, ExtensionSegmentsStayWhereTheStimulusShowedThem)
{
    // The stimulus board of the acquisition shows the extension segments 57 and 58 on the right
    // for the right eye; every result board draws and groups them there too: on the right,
    // quadrant 1 (upper right) holds 58 and quadrant 2 (lower right) 57; on the left, quadrant 3
    // holds 58 and quadrant 4 57.
    struct TCase
    {
        const char *Channel;
        TDartMode Mode;
        int QuadrantOf58, QuadrantOf57;
    };
    const TCase cases[] = {{"R_C1", dmRExt, 1, 2}, {"L_C1", dmLExt, 3, 4}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Channel);
        Launch();
        // The channel name doubles as first name, which gives the two passes different patients.
        PatientBy(QStringLiteral("Side"), QString::fromLatin1(c.Channel));
        ScriptMeasure(TfmMeasure::kAccepted, QString::fromLatin1(c.Channel));
        ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
        TfmAnalysis &w = Analysis();
        EXPECT_EQ(EyeDartMode(w.RightEye()), c.Mode);
        // The three boards have to agree with the mode that EyeDartMode derives from the eye.
        for (TDartView *view : {w.dvPlots, w.dvGrps, w.dv2D})
            EXPECT_EQ(view->DartMode(), c.Mode) << view->objectName().toStdString();
        for (int q = 1; q <= 4; ++q) {
            // Quadrants 1 to 4 are groups 8 to 11 of the channel, hence 7 + q.
            const TCombSet members = w.Data().GetGroupCombs(1, 7 + q);
            // Compared for equality in every quadrant, so the segment must be in the expected one
            // and missing from the other three. For the right eye, 58 is in group 8 and 57 in
            // group 9.
            EXPECT_EQ(members.Contains(58), q == c.QuadrantOf58) << "quadrant " << q;
            EXPECT_EQ(members.Contains(57), q == c.QuadrantOf57) << "quadrant " << q;
        }
        Finish();
    }
}

TEST_F(PervaneAnalysis, TheResultTextReachesTheRecordWhenTheMemoIsLeft)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // Stored once beforehand, so the later save concerns an existing examination with a new text.
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    ASSERT_TRUE(ClickVisible(Analysis().edDescTestResult));
    QTest::keyClicks(Analysis().edDescTestResult, QStringLiteral("normal field"));
    // Storing takes the text still being typed.
    ClearBoxes();
    // Called as a function instead of clicking the button, since a click could move the focus out
    // of the memo. The save itself has to fetch the text.
    Analysis().Save1Click(Analysis().btnDB);
    EXPECT_EQ(Analysis().Data().Diagnosis, QStringLiteral("normal field"));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved ok.")));
}

TEST_F(PervaneAnalysis, SearchWindowsAndAutoMarking)
{
    // Written before Launch, so the program starts with these values. The start of 0 is replaced
    // by 0.05 and written back with four decimals, while the end of 0.1 is accepted and stays as
    // it was typed.
    WriteText(ProgIni(), QStringLiteral("[Search_VECP]\nStartA=0\nEndA=0.1\n"));
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("StartA")), QStringLiteral("0.0500"));
    EXPECT_EQ(IniValue(QStringLiteral("Search_VECP"), QStringLiteral("EndA")), QStringLiteral("0.1"));
    EXPECT_EQ(Analysis().Data().GetSearchRanges().StartA, 0.05f);
    EXPECT_EQ(Analysis().Data().GetSearchRanges().EndA, 0.1f);

    TScanData &d = Analysis().Data();
    const int c = Analysis().CurrentChannel();
    ASSERT_EQ(c, 1);
    // Marks comb 3 and group 19 by hand, because the warning concerns such manual changes.
    d.SetCombMarkersManual(c, 3, true);
    d.SetGroupMarkersManual(c, 19, true);
    const QString warning = QStringLiteral("\"Auto-marking\" discards all your manual modified peak times.\rContinue?");
    Answer(warning, mrCancel);
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("AutoMarkAll1")));
    // Cancel has to leave the manual markers untouched.
    EXPECT_TRUE(d.CombHasManualMarkers(c, 3));
    Answer(warning, mrOk);
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("AutoMarkAll1")));
    // After OK both kinds are gone, those of the comb and those of the group.
    EXPECT_FALSE(d.CombHasManualMarkers(c, 3));
    EXPECT_FALSE(d.GroupHasManualMarkers(c, 19));
}

TEST_F(PervaneAnalysis, ThePrintDialogShowsThePerimetryPagesAndKeepsTheColour)
{
    WriteText(ProgIni(), QStringLiteral("[Printer]\nColor=0\n"));
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // The checks inside the handler run only if the form opens; this flag makes the test fail when
    // it does not.
    bool seen = false;
    OnForm(QStringLiteral("fmPrint"), [&](QDialog &Dialog) {
        auto &print = static_cast<mfwindows::TfmPrint &>(Dialog);
        seen = true;
        EXPECT_EQ(print.cb3D->text(), QStringLiteral("Good/Bad"));
        // isVisibleTo asks whether the box would show once its dialog does, so a false result
        // means that the box itself is hidden.
        EXPECT_FALSE(print.cbRings->isVisibleTo(&print));
        EXPECT_FALSE(print.cbRings->isChecked());
        EXPECT_FALSE(print.cbColored->isChecked());
        // Without the program's printout, which its main block installs, no output is offered.
        for (QPushButton *output : {print.btnPrint, print.btnPrintPDF, print.btnPreview, print.btnPrintFile})
            EXPECT_FALSE(output->isEnabled()) << output->objectName().toStdString();
        ExpectLaidOut(print);
        // The setting starts at 0 from the ini file, so one click on the box's square turns colour
        // on.
        ClickVisible(print.cbColored, QPoint(8, print.cbColored->height() / 2));
        // The dialog is rejected, yet the check after it expects the new colour setting in the ini
        // file.
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(ClickVisible(Analysis().btnPrint));
    EXPECT_TRUE(seen);
    EXPECT_EQ(IniValue(QStringLiteral("Printer"), QStringLiteral("Color")), QStringLiteral("1"));
}

TEST_F(PervaneAnalysis, HelpOpensDocumentsOfTheProgramFolderOnly)
{
    QStringList opened;
    // Collects the addresses handed to the desktop instead of opening them; returning true reports
    // success to the program.
    TScopedShellOpener opener([&](const QUrl &Url) {
        opened << Url.toLocalFile();
        return true;
    });
    ASSERT_TRUE(QDir().mkpath(Prog + QStringLiteral("/docs")));
    WriteText(Prog + QStringLiteral("/docs/Manual.doc"), QStringLiteral("manual"));
    // An entry that names no document of the program folder and would mean two commands to a
    // shell. The program is expected to quote it in a box and hand nothing over.
    WriteText(ProgIni(), QStringLiteral("[Docs]\nWhatsnew=x; rm -rf ~\n"));
    Launch();
    QMenuBar *menu = Analysis().menuBar();
    EXPECT_TRUE(TriggerAction(menu, QStringLiteral("Manual1")));
    ASSERT_EQ(opened.size(), 1);
    // The program opens the path with symbolic links resolved, so the expected folder is made
    // canonical too.
    EXPECT_EQ(opened.at(0), QDir(Prog).canonicalPath() + QStringLiteral("/docs/Manual.doc"));
    // The ini file had no entry for the manual; the default path used is written back.
    EXPECT_EQ(IniValue(QStringLiteral("Docs"), QStringLiteral("Manual")), QStringLiteral("docs/Manual.doc"));
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(menu, QStringLiteral("Whatsnew1")));
    // Still one document, the manual from before.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(OwnBoxes(), QStringList{QStringLiteral("Cannot execute:x; rm -rf ~")});
    EXPECT_EQ(IniValue(QStringLiteral("Docs"), QStringLiteral("Whatsnew")), QStringLiteral("x; rm -rf ~"));
    // Without an entry and without a file.
    GeneralData().ProgIni->DeleteKey(QStringLiteral("Docs"), QStringLiteral("Whatsnew"));
    // With its entry deleted, the item falls back to docs/Whatsnew. No such file exists, so the
    // box says "Cannot find" and not "Cannot execute".
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(menu, QStringLiteral("Whatsnew1")));
    EXPECT_EQ(OwnBoxes(),
              QStringList{QStringLiteral("Cannot find:") + QDir(Prog).filePath(QStringLiteral("docs/Whatsnew"))});
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(menu, QStringLiteral("UsingWindows1")));
    EXPECT_EQ(OwnBoxes(), QStringList{QStringLiteral("Windows Manual not found!")});
    // The default name is written to the ini file although the help file was not found.
    EXPECT_EQ(IniValue(QStringLiteral("Help"), QStringLiteral("Windows")), QStringLiteral("windows.hlp"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(Analysis().isEnabled());
}

TEST_F(PervaneAnalysis, TheCalculatorIsAProgramOnThePath)
{
    const QString bin = Root + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The search path holds nothing but this still empty folder, so a calculator installed on the
    // machine cannot be found. The guard is a local, and the path is changed for this test alone.
    TEnvGuard path("PATH", QFile::encodeName(bin));
    Launch();
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("Calculator1")));
    EXPECT_EQ(OwnBoxes(), QStringList{QStringLiteral("Calculator not found!")});
    const QString marker = Root + QStringLiteral("/calculated");
    // The script stands in for the calculator. It names its shell by full path and uses the
    // built-in echo, so it works with the reduced search path.
    WriteText(bin + QStringLiteral("/xcalc"),
              QStringLiteral("#!/bin/sh\necho run > '") + marker + QStringLiteral("'\n"));
    // Without the execute permission the file would not count as a program.
    QFile::setPermissions(bin + QStringLiteral("/xcalc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ClearBoxes();
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("Calculator1")));
    EXPECT_EQ(OwnBoxes(), QStringList());
    // Checked at once, without waiting, so the action has to return only after the program has
    // run.
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_TRUE(Analysis().isEnabled());
}

TEST_F(PervaneAnalysis, TheWindowStaysWhereItIs)
{
    Launch();
    TfmAnalysis &w = Analysis();
    // A normal, not maximized window is needed for the move below to mean anything; its position
    // is read once the events have settled.
    w.showNormal();
    QCoreApplication::processEvents();
    const QPoint at = w.pos();
    w.move(at + QPoint(40, 30));
    QCoreApplication::processEvents();
    // The shift by 40 and 30 has been undone by the time the events are processed.
    EXPECT_EQ(w.pos(), at);
}

TEST_F(PervaneAnalysis, IgnoredErrorsWarnBeforeTheDatabaseIsTouched)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(Record());
    // Set directly in the shared program data, as if the operator had ignored an error earlier.
    GeneralData().ErrorFlag = true;
    const QString warning = QStringLiteral("There were ignored errors! The system may be instable.");
    Answer(warning, mrCancel);
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    EXPECT_EQ(Boxes().filter(warning).size(), 1);
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Examination saved ok.")));
    // Cancel stops before the save, so the record still counts as changed and the success message
    // is missing.
    EXPECT_TRUE(Analysis().Data().Modified);
    // Ignore goes on with the same save that Cancel had stopped.
    Answer(warning, mrIgnore);
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved ok.")));
    // The status line says so whatever hint comes.
    QStatusTipEvent tip(QStringLiteral("a hint"));
    // A hint normally replaces the status text; with the flag set, the warning has to appear in
    // its place.
    QCoreApplication::sendEvent(Analysis().btnMeas, &tip);
    EXPECT_EQ(Analysis().sbStatus->currentMessage(),
              QStringLiteral("There were ignored errors, please exit as soon as possible!"));
    // The flag lies in shared data outside this test body, so it is put back at the end.
    GeneralData().ErrorFlag = false;
}

TEST_F(PervaneAnalysis, TechnicalSupportAndAboutAreTheLandedDialogs)
{
    Launch();
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("TechSupp")));
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("About1")));
    // One form for each menu item, in the order of the calls, so entry 1 belongs to About.
    ASSERT_EQ(Forms().size(), 2);
    EXPECT_EQ(Forms().at(1), QStringLiteral("fmMain"));
}
