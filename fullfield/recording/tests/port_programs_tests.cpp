// The program selector of the main window on program folders written by the test: the
// favourite buttons and pages after a scan, taking a program over for an examination, the
// command-line program, the management menus, storing from the window and the page changes.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/ini_strings.h"
#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "devices/amplifier/ampl_setup_form.h"
#include "fullfield/model/dialogs/sel_fav_form.h"
#include "fullfield/model/dialogs/sv_step_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/editor/params_form.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/files.h"
#include "records/patient/patient_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Starts the program once per test on a fresh base folder. A test writes program files, calls
// Scanned to have the window read them, and then works the widgets and menu methods directly.
// Message boxes are answered through Answer and collected in Boxes, while dialogs go to the modal
// runner in scope.
class PortProgramsTest : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        // The answer is registered before the launch and stays for the whole test, so that the
        // tests which save an examination need not deal with the question.
        Answer(QStringLiteral("Save as new patient?"), mrYes);
        Launch();
        ASSERT_TRUE(m_program->Port());
    }

    // Ends with a slash, as the tests append file names to it directly.
    QString Programs() const { return Port().WindowState().FProgramDir; }

    // A program of Steps steps in one group with their step files, saved as the program
    // editor saves one.
    void WriteProgram(const QString &RelName, const QString &ShortName, int Steps, int Favorite = 0)
    {
        // A record of its own, independent of the window, so that the files exist on disk without
        // the program under test knowing them until the next scan. A failed assertion in here
        // leaves this helper but not the calling test.
        TPortData record;
        record.ClearSteps();
        record.ClearGroups();
        record.AddGroup(QStringLiteral("Group"), -1);
        for (int n = 1; n <= Steps; ++n) {
            TTestSet &step = *record.AddStep(QStringLiteral("S%1").arg(n));
            step.ShortName = QStringLiteral("S%1").arg(n);
            step.DescModifier = QStringLiteral("dim %1").arg(n);
            // Steps and groups both count from 1, so every step goes into the single group added
            // above.
            record.AssignStepToGroup(n, 1);
        }
        record.ShortName = ShortName;
        // RelName may hold folders, such as "kids/ff2.rpp" or "../STDPROGS/one.rpp"; they are
        // created if missing, and the record gets folder and file name separately.
        const QFileInfo file(Programs() + RelName);
        QDir().mkpath(file.path());
        record.ProgramDir = file.path() + QLatin1Char('/');
        record.ProgramFile = file.fileName();
        ASSERT_TRUE(record.SaveProgramFiles());
        // The program file is saved in lower case; the test's own spelling counts.
        if (file.fileName() != file.fileName().toLower()) {
            // "FF1.rpp" is on disk as "ff1.rpp" at this point and gets its capitals back here.
            ASSERT_TRUE(QFile::rename(file.path() + QLatin1Char('/') + file.fileName().toLower(), file.filePath()));
        }
        // Written after saving and renaming, because it changes a key in the finished file under
        // its final name. With 0 the key is not written at all.
        if (Favorite > 0) {
            ASSERT_TRUE(WriteIniFileString(file.filePath(), QStringLiteral("Common"), QStringLiteral("Favorite"), true,
                                           QString::number(Favorite)));
        }
    }

    // The program folder read again, the command line of the test process forgotten.
    TfmPort &Scanned()
    {
        TfmPort &port = Port();
        // Cleared before the scan, so that no argument of the test run can be taken for the name
        // of a program to load.
        port.SetArguments({});
        port.ScanProgramFolder(Programs());
        return port;
    }

    QString ProgIniValue(const QString &Key) const
    {
        // A missing key reads as an empty string, so a comparison with a real value fails instead
        // of passing by accident.
        return GeneralData().ProgIni->ReadString(QStringLiteral("Controls"), Key, QString());
    }

    // The patient form answered with a patient, or left empty.
    static TModalRunner PatientRunner(bool Fill, int *Shown = nullptr)
    {
        // The counter is captured as a pointer and has to outlive the runner. A dialog other than
        // the patient form is cancelled. With Fill off the form is still closed with OK, which is
        // the case of an operator confirming an empty form.
        return [Fill, Shown](QDialog &Dialog) {
            auto *form = qobject_cast<TfmPatient *>(&Dialog);
            if (!form) return int(mrCancel);
            if (Shown) ++*Shown;
            if (Fill) {
                form->Record->Patient.Name = QStringLiteral("Smith");
                form->Record->Patient.CName = QStringLiteral("Anna");
                form->Record->Patient.BDate = EncodeDate(1980, 5, 2);
                form->Record->Patient.Sex = QStringLiteral("F");
            }
            return int(mrOk);
        };
    }

    // Takes the program of list line Row over for an examination of patient Smith.
    void TakeOver(int Row)
    {
        // The runner must be in place before the load, which opens the patient form, and it ends
        // with this function, so a test can set its own afterwards.
        TScopedModalRunner runner(PatientRunner(true));
        Child<QListWidget>(Port(), "lbProgsAvail")->setCurrentRow(Row);
        Port().miLdProgClick();
    }
};

TEST_F(PortProgramsTest, AScanPutsFavouritesOnTheirButtonsAndPanels)
{
    // Alpha and Gamma both ask for button 5. Alpha is read first and keeps it, while Gamma appears
    // in the list with blanks where its number would stand. Button 12 lies on the second panel,
    // which therefore has to show.
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1, 5);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 1, 12);
    WriteProgram(QStringLiteral("c.rpp"), QStringLiteral("Gamma"), 1, 5);
    TfmPort &port = Scanned();

    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsMainMenu"));
    // isVisibleTo asks whether the button would show if its group box did, so the answer does not
    // depend on the tab page or window being visible.
    EXPECT_TRUE(Child<QPushButton>(port, "btnP5")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    EXPECT_EQ(Child<QPushButton>(port, "btnP5")->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(Child<QPushButton>(port, "btnP5")->property("Tag").toInt(), 1);
    EXPECT_EQ(Child<QPushButton>(port, "btnP12")->text(), QStringLiteral("Beta"));
    EXPECT_FALSE(Child<QPushButton>(port, "btnP1")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    EXPECT_EQ(Child<QPushButton>(port, "btnP1")->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(Child<QWidget>(port, "paFav2")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    EXPECT_FALSE(Child<QWidget>(port, "paFav3")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the height down
    // to the panel's lower edge; the other 5 are the margin.
    EXPECT_EQ(Child<QGroupBox>(port, "gbFavs")->height(), Child<QWidget>(port, "paFav2")->geometry().bottom() + 1 + 5);
    EXPECT_EQ(Child<QGroupBox>(port, "gbFavs")->width(), Child<QWidget>(port, "paFav2")->width() + 12);
    EXPECT_EQ(Child<QListWidget>(port, "lbProgsAvail")->item(2)->text(), QStringLiteral("    Gamma"));
    EXPECT_EQ(Child<QGroupBox>(port, "gbProgDir")->title(),
              QStringLiteral("Programs in ") + Programs() + QLatin1Char(':'));
    EXPECT_EQ(ProgIniValue(QStringLiteral("ProgramDir")), Programs());
    EXPECT_EQ(Child<QLabel>(port, "lbSelSteps")->text(), QStringLiteral("?"));

    // Button 25 needs the third panel. Scanning again in the same window shows that the box grows
    // with a new favourite and not just at the start.
    WriteProgram(QStringLiteral("d.rpp"), QStringLiteral("Delta"), 1, 25);
    port.ScanProgramFolder(Programs());
    EXPECT_TRUE(Child<QWidget>(port, "paFav3")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    EXPECT_EQ(Child<QGroupBox>(port, "gbFavs")->height(), Child<QWidget>(port, "paFav3")->geometry().bottom() + 1 + 5);
}

TEST_F(PortProgramsTest, WithoutFavouritesTheProgramConfigurationTabShows)
{
    // No favourite number is given, so the main menu would have no button to offer and the window
    // goes to the program list instead.
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1);
    TfmPort &port = Scanned();

    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsCtrls"));
    EXPECT_EQ(Child<QTabWidget>(port, "pcCtrls")->currentWidget(), Child<QWidget>(port, "tsProgConfig"));
    EXPECT_FALSE(Child<QWidget>(port, "paFav2")->isVisibleTo(Child<QGroupBox>(port, "gbFavs")));
    // With the first panel alone the margin below it is 15, against 5 when further panels show.
    EXPECT_EQ(Child<QGroupBox>(port, "gbFavs")->height(), Child<QWidget>(port, "paFav1")->geometry().bottom() + 1 + 15);
}

TEST_F(PortProgramsTest, AFavouriteButtonTakesTheProgramOverWithThePatientForm)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2, 3);
    TfmPort &port = Scanned();
    int shown = 0;

    {
        // The block keeps the runner for the click alone; the patient form opens inside click(),
        // before it returns.
        TScopedModalRunner runner(PatientRunner(true, &shown));
        Child<QPushButton>(port, "btnP3")->click();
    }

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
    ASSERT_NE(port.Record(), nullptr);
    EXPECT_EQ(port.Record()->ShortName, QStringLiteral("Flash"));
    EXPECT_EQ(port.Record()->Patient.Name, QStringLiteral("Smith"));
    // Loading just sets this flag, so the test can look at it before the clock has ticked.
    EXPECT_TRUE(port.Session().FStimInitPending) << "the stimulator is programmed on the next clock tick";
    EXPECT_EQ(ProgIniValue(QStringLiteral("Program File")), QStringLiteral("flash.rpp"));
}

TEST_F(PortProgramsTest, AnEmptyPatientLeavesTheProgramUnloaded)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 3);
    TfmPort &port = Scanned();
    // Clears what launch and scan may have put up, so that the empty list at the end speaks for
    // this click alone.
    ClearBoxes();

    {
        TScopedModalRunner runner(PatientRunner(false));
        Child<QPushButton>(port, "btnP3")->click();
    }

    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsMainMenu"));
    // The clock starts with a loaded program, as the command-line test checks, so a clock at rest
    // shows that the examination did not begin.
    EXPECT_FALSE(port.Session().StartBioClock()->isActive());
    EXPECT_TRUE(Boxes().isEmpty()) << "no load error for a patient left empty";
}

TEST_F(PortProgramsTest, TheCommandLineNamesAProgramWithoutItsExtension)
{
    WriteProgram(QStringLiteral("FF1.rpp"), QStringLiteral("First"), 1);
    WriteProgram(QStringLiteral("kids/ff2.rpp"), QStringLiteral("Second"), 1);
    // The list of sub-folders has to be there before the scan, or the program in "kids" would not
    // be known to the window.
    WriteText(Programs() + QStringLiteral("include.ini"),
              QStringLiteral("[controls]\r\nusesubdirs=1\r\n[include]\r\n1=kids\r\n"));
    TfmPort &port = Scanned();

    // The bare name matches no program of the main folder, although the sub-folder holds one
    // called that.
    port.SetArguments({QStringLiteral("ff2")});
    port.LoadProgramFromCommandLine();
    EXPECT_NE(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"))
        << "a sub-folder's program needs its folder";

    struct TCase
    {
        const char *Argument;
        const char *ShortName;
    };
    // "ff1" finds the file written as "FF1.rpp", so case does not count, and "kids/ff2" finds the
    // one in the sub-folder.
    for (const TCase &c : {TCase{"ff1", "First"}, TCase{"kids/ff2", "Second"}}) {
        SCOPED_TRACE(c.Argument);
        TScopedModalRunner runner(PatientRunner(true));
        port.SetArguments({QLatin1String(c.Argument)});
        port.LoadProgramFromCommandLine();
        EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
        ASSERT_NE(port.Record(), nullptr);
        EXPECT_EQ(port.Record()->ShortName, QLatin1String(c.ShortName));
        EXPECT_TRUE(port.Session().StartBioClock()->isActive());
        // Back to the main menu, so that the test page seen in the next round comes from that
        // round's load.
        port.SetActivePage(Child<QWidget>(port, "tsMainMenu"));
    }
}

TEST_F(PortProgramsTest, AFileListClickPreviewsTheSameProgram)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 2);
    TfmPort &port = Scanned();

    // Setting the row from code is not a click in Qt and does not emit itemClicked, so the signal
    // is sent by hand after it. Other tests do the same on the program list.
    Child<QListWidget>(port, "lbProgFiles")->setCurrentRow(1);
    emit Child<QListWidget>(port, "lbProgFiles")->itemClicked(Child<QListWidget>(port, "lbProgFiles")->item(1));

    EXPECT_EQ(Child<QListWidget>(port, "lbProgsAvail")->currentRow(), 1);
    ASSERT_NE(port.SelectorState().FPreview, nullptr);
    EXPECT_EQ(port.SelectorState().FPreview->ShortName, QStringLiteral("Beta"));
    EXPECT_EQ(Child<QListWidget>(port, "lbStepsAvail")->count(), 2);
    // Number, short name and modifier are padded with blanks to fixed columns, so the text has to
    // match to the last blank.
    EXPECT_EQ(Child<QListWidget>(port, "lbStepsAvail")->item(0)->text(), QStringLiteral(" 1: S1         dim 1     "));
    EXPECT_EQ(Child<QLabel>(port, "lbSelSteps")->text(), QStringLiteral("    Beta"));
    EXPECT_EQ(Child<QListWidget>(port, "lbProgsAvail")->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(PortProgramsTest, DeletingAProgramAsksAndCountsItsStepFiles)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2);
    WriteProgram(QStringLiteral("other.rpp"), QStringLiteral("Other"), 1);
    TfmPort &port = Scanned();
    ClearBoxes();

    // The answer is matched by the start of the question, which goes on with the program's name.
    Answer(QStringLiteral("Do you really want to delete program"), mrYes);
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    port.miDelProgClick();

    // Boxes are listed in the order they came: first the question, then the count. The two step
    // files belong to the two steps of "flash"; "other" has to stay in the list.
    EXPECT_EQ(
        Boxes(),
        (QStringList{QStringLiteral("Do you really want to delete program (including all steps)  \"    Flash\" ?"),
                     QStringLiteral("2 step files and 1 program file deleted")}));
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("flash.rpp")));
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("flash_2.rpt")));
    EXPECT_EQ(port.SelectorState().FProgramFiles, QStringList{QStringLiteral("other.rpp")});
}

TEST_F(PortProgramsTest, SettingAFavouriteRenumbersAndShowsTheTab)
{
    WriteProgram(QStringLiteral("a.rpp"), QStringLiteral("Alpha"), 1, 1);
    WriteProgram(QStringLiteral("b.rpp"), QStringLiteral("Beta"), 1);
    TfmPort &port = Scanned();
    QString caption;
    int selected = -1;
    // The dialog is looked at and answered in one go. The cast to a reference throws if some other
    // dialog opens, so a wrong one cannot go unnoticed.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = dynamic_cast<TfmSelFav &>(Dialog);
        caption = form.windowTitle();
        // Index 0 is the choice for a program without a button, which Beta is; index 1 below is
        // button 1, held by Alpha until then.
        selected = form.ItemIndex();
        form.SetItemIndex(1);
        return int(mrOk);
    });

    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(1);
    port.miMakeFavClick();

    EXPECT_EQ(caption, QStringLiteral("Set favorite button for  Beta"));
    EXPECT_EQ(selected, 0);
    // A button belongs to one program: Beta takes number 1, Alpha loses it, and the order of the
    // files stays as it was.
    EXPECT_EQ(port.SelectorState().FProgramFiles, (QStringList{QStringLiteral("a.rpp"), QStringLiteral("b.rpp")}));
    EXPECT_EQ(Child<QListWidget>(port, "lbProgsAvail")->item(0)->text(), QStringLiteral("    Alpha"));
    EXPECT_EQ(Child<QListWidget>(port, "lbProgsAvail")->item(1)->text(), QStringLiteral(" 01 Beta"));
    EXPECT_EQ(Child<QTabWidget>(port, "pcCtrls")->currentWidget(), Child<QWidget>(port, "tsProgConfig"));
    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsCtrls"));
}

TEST_F(PortProgramsTest, CopyingAProgramAndOneOfItsSteps)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2);
    TfmPort &port = Scanned();
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    // The click loads the preview, whose steps the copy panel then lists.
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(0));
    port.miCpProgClick();
    ASSERT_TRUE(Child<QGroupBox>(port, "gbGenProg")->isVisibleTo(Child<QWidget>(port, "tsProgConfig")));
    EXPECT_EQ(Child<QGroupBox>(port, "gbGenProg")->title(), QStringLiteral("Copy to new program..."));
    EXPECT_EQ(Child<QListWidget>(port, "lbCpySteps")->count(), 2);
    ClearBoxes();

    // A name with a path in it would write outside the program folder. It is refused with a
    // message, and the next check makes sure that no file was made.
    Child<QLineEdit>(port, "edSavProg")->setText(QStringLiteral("../escape"));
    port.btnSavePrgClick();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                           "Invalid file name: ../escape. Do not use \\ / | * ? : < > or double quotes.")});
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("../escape.rpp")));

    // The panel is still open after the refusal, so the same button can be used again with a good
    // name.
    Child<QLineEdit>(port, "edSavProg")->setText(QStringLiteral("copy"));
    port.btnSavePrgClick();
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy.rpp")));
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy_2.rpt")));
    EXPECT_TRUE(port.SelectorState().FProgramFiles.contains(QStringLiteral("copy.rpp")));

    // The step list of the copy, and its first step once more.
    const int row = int(port.SelectorState().FProgramFiles.indexOf(QStringLiteral("copy.rpp")));
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(row);
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(row));
    port.miEditStepsClick();
    EXPECT_EQ(Child<QLineEdit>(port, "edSavProg")->text(), QStringLiteral("copy"));
    // Editing steps writes into the program that was chosen, so its name is shown but cannot be
    // changed.
    EXPECT_TRUE(Child<QLineEdit>(port, "edSavProg")->isReadOnly());
    QString caption;
    // Gives the copied step a short name of its own, to tell it from its source in the checks
    // below.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = dynamic_cast<TfmSvStep &>(Dialog);
        caption = form.windowTitle();
        form.edNewStepShort->setText(QStringLiteral("Again"));
        return int(mrOk);
    });
    Child<QListWidget>(port, "lbCpySteps")->setCurrentRow(0);
    port.miCpyStepClick();

    EXPECT_EQ(caption, QStringLiteral("Save as step 3 (Copy of step  1: S1         dim 1     )"));
    // Two steps plus the copy make step 3, as the dialog title announced. It joins the group of
    // step 1, and its file follows the pattern of program name and step number.
    ASSERT_EQ(port.SelectorState().FPreview->GetStepCount(), 3);
    EXPECT_EQ(port.SelectorState().FPreview->GetStep(3)->ShortName, QStringLiteral("Again"));
    EXPECT_EQ(port.SelectorState().FPreview->GetStep(3)->GroupNo(),
              port.SelectorState().FPreview->GetStep(1)->GroupNo());
    EXPECT_TRUE(QFile::exists(Programs() + QStringLiteral("copy_3.rpt")));
    EXPECT_EQ(Child<QListWidget>(port, "lbCpySteps")->count(), 3);
}

TEST_F(PortProgramsTest, CopyingAStepIntoANewProgramLeavesTheSourceAlone)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2);
    const auto bytes = [](const QString &Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Read before the window works on the program, to be compared byte by byte at the end.
    const QByteArray source = bytes(Programs() + QStringLiteral("flash.rpp"));
    TfmPort &port = Scanned();
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(0));
    port.miCpProgClick();
    // The new name is typed but not saved, so copying the step has to create "copy.rpp" itself,
    // with both steps of the source and the added one.
    Child<QLineEdit>(port, "edSavProg")->setText(QStringLiteral("copy"));
    TScopedModalRunner runner([](QDialog &) { return int(mrOk); });
    Child<QListWidget>(port, "lbCpySteps")->setCurrentRow(0);
    port.miCpyStepClick();

    EXPECT_EQ(bytes(Programs() + QStringLiteral("flash.rpp")), source);
    EXPECT_FALSE(QFile::exists(Programs() + QStringLiteral("flash_3.rpt")));
    // Loaded from disk into a new record, so that the count comes from the file and not from what
    // the window holds.
    TPortData copy;
    ASSERT_TRUE(copy.LoadProgramFile(Programs() + QStringLiteral("copy.rpp")));
    EXPECT_EQ(copy.GetStepCount(), 3);
    EXPECT_EQ(Child<QListWidget>(port, "lbCpySteps")->count(), 3);
}

// The program editor opened from the Recording page on the examination's program, shown as
// the operator sees it; Edit runs in it before "Close" is clicked.
void EditExaminationProgram(TfmPort &Port, const std::function<void(TfmParams &)> &Edit,
                            const TModalRunner &Others = {})
{
    // The runner stands in for the dialog's own event loop. Dialogs opened from within the editor
    // come here as well and go to Others, or are rejected if there is none.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *editor = qobject_cast<TfmParams *>(&Dialog);
        if (!editor) return Others ? Others(Dialog) : int(QDialog::Rejected);
        // The runner has to show the window itself, and it waits until it is active because focus
        // changes and mouse clicks need an active window.
        editor->show();
        QApplication::setActiveWindow(editor);
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        // An assertion that fails inside Edit leaves Edit alone, so the editor is still closed by
        // the click that follows.
        Edit(*editor);
        EXPECT_TRUE(ClickVisible(editor->btnClose));
        return editor->result();
    });
    // Called by name, which works whatever the access of the slot. The direct connection runs it
    // before this line returns, while the runner is still in scope.
    QMetaObject::invokeMethod(&Port, "btnParamsClick", Qt::DirectConnection);
}

TEST_F(PortProgramsTest, AnAmplifierChangeInTheEditorStaysOnEveryStepOfTheGroup)
{
    WriteProgram(QStringLiteral("two.rpp"), QStringLiteral("Two"), 2);
    Scanned();
    TakeOver(0);
    TPortData &record = *Port().Record();
    ASSERT_EQ(record.GetStepCount(), 2);
    // Both steps start from the same two channels, so a difference afterwards can come from the
    // editor alone. The channels are written directly, and UpdateChannels then brings the step in
    // line with them.
    for (int n : {1, 2}) {
        TTestSet &step = *record.GetStep(n);
        step.AmplChannel[0] = TAmplChannel{QStringLiteral("OD"), true, 100e-6f, 1, 300, QString()};
        step.AmplChannel[1] = TAmplChannel{QStringLiteral("OS"), true, 100e-6f, 1, 300, QString()};
        step.UpdateChannels();
    }
    // On the group's master step and on the other step of the group.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        QString summary;
        EditExaminationProgram(
            Port(),
            [&](TfmParams &Editor) {
                // Step n is in row n - 1; the signal is sent as well, because setting the row is
                // not a click.
                Editor.lbTests->setCurrentRow(n - 1);
                emit Editor.lbTests->itemClicked(Editor.lbTests->currentItem());
                ASSERT_TRUE(ClickVisible(Editor.btnCallAmpl));
                // Read while the editor is still open, right after the amplifier dialog has
                // closed.
                summary = Editor.mmAmpl->toPlainText();
            },
            [n](QDialog &Dialog) {
                auto &setup = dynamic_cast<TfmAmplSetup &>(Dialog);
                setup.show();
                // Index 1 is the second channel, OS. It is changed while the first is left alone,
                // so the summary has to name "2 OS".
                QComboBox *highCut = setup.cbHighCut[1];
                highCut->setCurrentIndex(highCut->findText(n == 1 ? QStringLiteral("100") : QStringLiteral("200")));
                EXPECT_TRUE(ClickVisible(setup.btnDone));
                return setup.result();
            });
        // The second round expects 200 and not 100 again, so that a value left by the first round
        // cannot pass for a new one.
        const float expected = n == 1 ? 100 : 200;
        EXPECT_TRUE(summary.contains(QStringLiteral("2 OS")) &&
                    summary.contains(QString::number(expected) + QStringLiteral("Hz")))
            << qPrintable(summary);
        // Whichever step was edited, both steps of the group must carry the new filter.
        for (int s : {1, 2})
            EXPECT_EQ(record.GetStep(s)->AmplChannel[1].LPass, expected) << "step " << s;
    }
}

TEST_F(PortProgramsTest, AStepRenamedInTheEditorIsListedByItsNewName)
{
    WriteProgram(QStringLiteral("two.rpp"), QStringLiteral("Two"), 2);
    Scanned();
    TakeOver(0);
    ASSERT_EQ(Child<QListWidget>(Port(), "clbTests")->count(), 2);
    EditExaminationProgram(Port(), [](TfmParams &Editor) {
        // Setting the text from code does not count as finished typing. Moving the focus to the
        // step list makes the box lose it, as when the operator clicks elsewhere.
        Editor.edSShort->setFocus();
        Editor.edSShort->setText(QStringLiteral("Renamed"));
        Editor.lbTests->setFocus();
    });
    // The list on the recording page has to follow once the editor is closed, and the other step
    // keeps its name.
    EXPECT_EQ(Child<QListWidget>(Port(), "clbTests")->item(0)->text(), QStringLiteral("Renamed"));
    EXPECT_EQ(Child<QListWidget>(Port(), "clbTests")->item(1)->text(), QStringLiteral("S2"));
}

TEST_F(PortProgramsTest, TheLastStepOfAProgramStays)
{
    WriteProgram(QStringLiteral("one.rpp"), QStringLiteral("One"), 1);
    TfmPort &port = Scanned();
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(0));
    port.miEditStepsClick();
    ClearBoxes();

    // The single step is selected, so the refusal is about the count and not about a missing
    // selection.
    Child<QListWidget>(port, "lbCpySteps")->setCurrentRow(0);
    port.miDelStepClick();

    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Program must have at least 1 step, cannot delete!")});
    EXPECT_EQ(port.SelectorState().FPreview->GetStepCount(), 1);
}

TEST_F(PortProgramsTest, EditStepParamsOpensTheEditorOnThePreviewStep)
{
    WriteProgram(QStringLiteral("two.rpp"), QStringLiteral("Two"), 2);
    TfmPort &port = Scanned();
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(0));
    port.miEditStepsClick();

    // The two flags start opposite to what is expected, and record and step start empty, so the
    // test fails if the editor does not open.
    const TPortData *edited = nullptr;
    int step = 0;
    bool programButton = true;
    bool viewOnly = true;
    const TDevCtrl *devices = nullptr;
    // The editor is cancelled, so everything of interest is copied out while it exists; the record
    // is compared later by its address.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &form = dynamic_cast<TfmParams &>(Dialog);
        edited = form.FRecord;
        devices = form.FDevCtrl;
        step = form.FRecord->CurrentStep;
        programButton = form.FShowProgramButton;
        viewOnly = form.FViewOnly;
        return int(mrCancel);
    });
    Child<QListWidget>(port, "lbCpySteps")->setCurrentRow(1);
    port.miEditStepClick();

    // The editor works on the preview itself and not on a copy. Row 1 of the list is step 2.
    EXPECT_EQ(edited, port.SelectorState().FPreview.get());
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(programButton);
    EXPECT_FALSE(viewOnly);
    EXPECT_EQ(devices, port.DevCtrl());
}

TEST_F(PortProgramsTest, RestoringTheDeliveryVersionOfAProgram)
{
    WriteProgram(QStringLiteral("one.rpp"), QStringLiteral("One"), 1);
    // The delivery version lies in STDPROGS beside the program folder, under the same file name
    // but with another short name, by which the two can be told apart.
    WriteProgram(QStringLiteral("../STDPROGS/one.rpp"), QStringLiteral("Deliv"), 1);
    TfmPort &port = Scanned();
    Child<QListWidget>(port, "lbProgsAvail")->setCurrentRow(0);
    emit Child<QListWidget>(port, "lbProgsAvail")->itemClicked(Child<QListWidget>(port, "lbProgsAvail")->item(0));
    ClearBoxes();

    port.miRestoreClick();

    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("OK.")});
    ASSERT_NE(port.SelectorState().FPreview, nullptr);
    EXPECT_EQ(port.SelectorState().FPreview->ShortName, QStringLiteral("Deliv"));
    EXPECT_EQ(port.SelectorState().FPreview->ProgramDir, Programs()) << "the menus go on with the restored file";

    // Without the folder, restoring one program reports it at once, while restoring them all asks
    // first and reports it after the "yes".
    ASSERT_TRUE(QDir(Prog + QStringLiteral("/STDPROGS")).removeRecursively());
    ClearBoxes();
    port.miRestoreClick();
    Answer(QStringLiteral("Do you really want to restore original program files?"), mrYes);
    port.btnRestoreProgsClick();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Standard programs directory (STDPROGS) not found"),
                                    QStringLiteral("Do you really want to restore original program files?"),
                                    QStringLiteral("Standard programs directory (STDPROGS) not found")}));
}

TEST_F(PortProgramsTest, SavingWithoutAFirstNameOpensThePatientFormFirst)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 2, 1);
    TfmPort &port = Scanned();
    TakeOver(0);
    ASSERT_NE(port.Record(), nullptr);
    // The name stays and just the first name goes, which is enough for the record to count as not
    // filled.
    port.Record()->Patient.CName.clear();
    ClearBoxes();
    int shown = 0;

    {
        // The form is confirmed without changes, so the first name is still missing and saving
        // stops with a message.
        TScopedModalRunner runner(PatientRunner(false, &shown));
        port.btnDBClick();
    }

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Patient data not filled, cannot save...")});
    EXPECT_FALSE(port.Record()->Stored);

    {
        TScopedModalRunner runner(PatientRunner(true, &shown));
        port.btnDBClick();
    }
    // The last box is looked at, because saving can ask something first, such as the question
    // answered in SetUp.
    EXPECT_EQ(Boxes().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(port.Record()->Stored);
}

TEST_F(PortProgramsTest, APageChangeDuringARunIsRefused)
{
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 1);
    TfmPort &port = Scanned();
    TakeOver(0);
    ASSERT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
    // The state is set directly, so that the window takes itself to be recording without any
    // device running.
    port.Session().FRunState = rsAcquiring;
    ClearBoxes();

    // Changing the tab makes the window check the run state and put the old page back, so the
    // current page must again be the test page and one box must have come.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsEval"));

    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Stop first, then change to other page!")});

    // Back to idle, the same change goes through, which shows that the state alone held it back.
    port.Session().FRunState = rsIdle;
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsEval"));
    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsEval"));
}

TEST_F(PortProgramsTest, AutoSaveStoresANewExaminationOnTheAnalysisPage)
{
    // Switched on before the program is taken over, so that the setting is there whenever the
    // window reads it.
    GeneralData().SysIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("DBAutoSave"), true);
    WriteProgram(QStringLiteral("flash.rpp"), QStringLiteral("Flash"), 1, 1);
    TfmPort &port = Scanned();
    TakeOver(0);
    ASSERT_NE(port.Record(), nullptr);
    // Stands for recorded sweeps, since this test runs no recording that would give the
    // examination something to store.
    port.Record()->GetStep(1)->Channel(1)->SweepCount = 4;
    ClearBoxes();

    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsEval"));

    EXPECT_EQ(Boxes().last(), QStringLiteral("Examination saved."));
    EXPECT_TRUE(port.Record()->Stored);
    ClearBoxes();
    // The tab has to leave the analysis page and return, because a tab widget reports a change
    // only when the page really differs.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsTest"));
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsEval"));
    EXPECT_TRUE(Boxes().isEmpty()) << "a stored examination is not stored again";
}

TEST_F(PortProgramsTest, EachPageKeepsItsStatusText)
{
    TfmPort &port = Port();
    // The text is set while this page is in front and so belongs to it. The main menu shows its
    // own, still empty, and the text is back on return.
    port.SetActivePage(Child<QWidget>(port, "tsCtrls"));
    port.SetStatusText(0, QStringLiteral("controls"));

    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsMainMenu"));
    EXPECT_EQ(port.StatusText(0), QString());
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsCtrls"));
    EXPECT_EQ(port.StatusText(0), QStringLiteral("controls"));
}

} // namespace
