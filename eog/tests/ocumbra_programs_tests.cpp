/*
 * Drives the main window as an operator would, with clicks on tabs and buttons and typed keys, and
 * checks pages, boxes, record and program files with a simulated A/D converter. SetUp lays out the
 * configuration and Start launches the program and shows its window; ini files and user programs
 * needed at startup are written between the two. Box answers, and the handler for the patient form
 * or another modal dialog, are set before the click that opens them. HoldData marks the record as
 * recorded but not stored, the state on which the save questions depend.
 */
#include "common/controls/radio_group.h"
#include "common/ini/ini_file.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "eog/dialogs/dlg_pat_params_form.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "eog/tests/on_modal.h"
#include "platform/testkit/files.h"
#include "records/db/dm1.h"
#include "records/patient/pat_params_form.h"
#include "records/patient/patient_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace eogtest;

namespace {
class OcumbraPrograms : public OcumbraFixture
{
protected:
    void SetUp() override
    {
        OcumbraFixture::SetUp();
        LayOutBase(SysIni());
    }

    TfmEOG &Start()
    {
        // Start may be called again within a test: Launch ends the running program first, so
        // references from the earlier call are dead afterwards. The window is then shown and
        // activated, because clicks need visible widgets and typing needs the focus.
        Launch();
        TfmEOG &form = Main();
        form.resize(1280, 1024);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
        return form;
    }

    QString Profile(const QString &File) const { return Prog + QStringLiteral("/profiles/") + File; }

    // A click on the page's tab, as the operator changes pages.
    void GoTo(QWidget *Page)
    {
        // The form may refuse the change, so nothing is asserted here; tests check currentWidget
        // where the outcome matters.
        QTabBar *bar = Main().pcEOG->tabBar();
        const int index = Main().pcEOG->indexOf(Page);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QApplication::processEvents();
    }

    static void Type(QLineEdit *Edit, const QString &Text)
    {
        // Moving the focus here also takes it from the field edited before. The old text is
        // deleted with a key of its own, so an empty Text leaves the field empty and not
        // unchanged.
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    // The entry at Index chosen with the keyboard.
    static void Choose(QComboBox *Box, int Index)
    {
        // Home selects the first entry, so Index counts from a fixed point whatever was chosen
        // before: index 3 is Home and then Down three times. Real keys make the box react as it
        // does for the operator.
        Box->setFocus();
        QTest::keyClick(Box, Qt::Key_Home);
        for (int i = 0; i < Index; ++i)
            QTest::keyClick(Box, Qt::Key_Down);
    }

    static QStringList Items(const QComboBox *Box)
    {
        QStringList items;
        for (int i = 0; i < Box->count(); ++i)
            items << Box->itemText(i);
        return items;
    }

    // The patient form that the next call opens: a patient chosen (its number), or cancelled.
    int m_patientForms = 0;
    void ChoosePatient(int PatNo)
    {
        // The handler waits for the next modal form, so this method has to be called before the
        // click. PatNo 0 rejects the form and stands for cancel; another number is put into the
        // form's record before it closes with mrOk. The counter grows in both cases, so a test can
        // tell a cancelled form from one that did not open.
        eogtest::OnModal([this, PatNo](QWidget *Modal) {
            auto *form = qobject_cast<TfmPatient *>(Modal);
            ASSERT_NE(form, nullptr);
            ++m_patientForms;
            if (PatNo == 0) {
                form->reject();
                return;
            }
            form->Record->Patient.PatNo = PatNo;
            form->done(mrOk);
        });
    }

    // Data that were recorded and not stored.
    void HoldData() const
    {
        Main().Record()->Empty = false;
        Main().Record()->Stored = false;
    }
};

TEST_F(OcumbraPrograms, EveryPageIsLaidOutWithUserProgramsAndWithData)
{
    // User programs are looked up at startup, so the file has to exist before Start. One named
    // program is enough to raise the group from 183 to 375.
    WriteBytes(Profile(QStringLiteral("User_2.epf")), "[Controls]\nShort=Kids\n");
    TfmEOG &form = Start();
    EXPECT_EQ(form.gbFavs->height(), 375);
    ExpectLaidOut(form);
    HoldData();
    GoTo(form.tsControls);
    EXPECT_TRUE(form.lbEnabled->isVisible());
    ExpectLaidOut(form);
    // Setting OCUMBRA_GRAB_DIR keeps pictures of the two pages; without it nothing is written and
    // the checks stay the same.
    if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty()) {
        for (QWidget *page : {form.tsPrograms, form.tsControls}) {
            form.pcEOG->setCurrentWidget(page);
            QApplication::processEvents();
            (void)form.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + page->objectName() +
                                   QStringLiteral(".png"));
        }
    }
}

TEST_F(OcumbraPrograms, ARangeErrorKeepsTheControlsPageWithTheResetValue)
{
    TfmEOG &form = Start();
    GoTo(form.tsControls);
    ASSERT_EQ(form.pcEOG->currentWidget(), form.tsControls);
    EXPECT_EQ(form.edDarkTime->text(), QStringLiteral("15"));
    // A total of 20 allows an adaption of 0 to 19, so 25 is refused and set back to 5. The page
    // change is refused with it, while the valid 20 in the other field is kept.
    Type(form.edDarkTime, QStringLiteral("20"));
    Type(form.edDarkAdapt, QStringLiteral("25"));
    ClearBoxes();
    GoTo(form.tsPrograms);
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("Dark adaption [min]: invalid input (allowed: 0-19) changed back to: 5")});
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsControls);
    EXPECT_EQ(form.edDarkAdapt->text(), QStringLiteral("5"));
    EXPECT_EQ(form.edDarkTime->text(), QStringLiteral("20"));
    // Now valid: the record holds the time without the adaption.
    ClearBoxes();
    GoTo(form.tsPrograms);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsPrograms);
    // The field shows the total and the record holds the rest: 20 - 5 = 15 minutes of dark time
    // beside 5 of adaption. Back on the page the two add up to 20 again.
    EXPECT_EQ(form.Record()->DarkTime, 15);
    EXPECT_EQ(form.Record()->DAdapt, 5);
    GoTo(form.tsControls);
    EXPECT_EQ(form.edDarkTime->text(), QStringLiteral("20"));
}

TEST_F(OcumbraPrograms, WithoutAnExaminationTypeThePageStays)
{
    TfmEOG &form = Start();
    GoTo(form.tsControls);
    // FO is switched off first if the defaults have it on, so that the click on SO leaves no
    // examination type selected.
    if (form.cbFOEnbl->isChecked()) ClickVisible(form.cbFOEnbl);
    ClickVisible(form.cbSOEnbl);
    EXPECT_FALSE(form.paSOCtrls->isEnabled());
    ClearBoxes();
    GoTo(form.tsTest);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("No exam. type (FO, SO) selected, unable to continue")});
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsControls);
}

TEST_F(OcumbraPrograms, TheBreakEntryAndItsInformation)
{
    TfmEOG &form = Start();
    // The box has no entry for 12, so ApplyExamControls moves both the box and the record to 20.
    form.Record()->SOPause = 12;
    form.ApplyExamControls();
    EXPECT_EQ(form.cbSOPause->currentText(), QStringLiteral("20"));
    EXPECT_EQ(form.Record()->SOPause, 20);
    GoTo(form.tsControls);
    // Six intro ticks of 1.5 s.
    Type(form.edAltDurat, QStringLiteral("1.5"));
    EXPECT_EQ(form.lbBreakDiff->text(), QStringLiteral("(9sec Intro-Ticks)"));
    // Entry 0 is a break of 0, for which no intro is shown. Entry 3 below brings a break back, so
    // the label can report 6 * 3 s = 18 s once the saccade field has lost the focus.
    Choose(form.cbSOPause, 0);
    EXPECT_EQ(form.cbSOPause->currentText(), QStringLiteral("0"));
    EXPECT_EQ(form.lbBreakDiff->text(), QString());
    // Leaving the saccade time shows its intro.
    Choose(form.cbSOPause, 3);
    Type(form.edAltDurat, QStringLiteral("3"));
    form.cbSOPause->setFocus();
    EXPECT_EQ(form.lbBreakDiff->text(), QStringLiteral("(18sec Intro-Ticks)"));
}

TEST_F(OcumbraPrograms, AChangedBreakClearsTheExaminationAtThePageChange)
{
    TfmEOG &form = Start();
    GoTo(form.tsControls);
    // Stored serves as a marker here: a cleared examination has it false again, so setting it by
    // hand shows whether the page change cleared the record.
    form.Record()->Stored = true;
    Choose(form.cbSOPause, 5);
    GoTo(form.tsPrograms);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsPrograms);
    EXPECT_EQ(form.Record()->SOPause, 30);
    EXPECT_FALSE(form.Record()->Stored);
    EXPECT_FALSE(form.Session().ControlsChanged);
    // Without a change the next page change clears nothing.
    form.Record()->Stored = true;
    GoTo(form.tsControls);
    GoTo(form.tsPrograms);
    EXPECT_TRUE(form.Record()->Stored);
}

TEST_F(OcumbraPrograms, RecordedDataDisableTheGroupsAndTheStandardSaveNeedsItsSwitch)
{
    // The switch alone does not decide: it makes the standard save button visible, but recorded
    // data hide the button again.
    WriteBytes(EogIniPath(), "[Controls]\nAllowChangeStandard=1\n");
    TfmEOG &form = Start();
    GoTo(form.tsControls);
    EXPECT_TRUE(form.gbSOCtrls->isEnabled());
    EXPECT_FALSE(form.lbEnabled->isVisible());
    EXPECT_TRUE(form.btnSaveStdProg->isVisible());
    GoTo(form.tsPrograms);
    HoldData();
    GoTo(form.tsControls);
    for (QWidget *group : {static_cast<QWidget *>(form.gbSOCtrls), static_cast<QWidget *>(form.gbFOCtrls),
                           static_cast<QWidget *>(form.gbCommon), static_cast<QWidget *>(form.gbAutoRange)})
        EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
    EXPECT_TRUE(form.lbEnabled->isVisible());
    EXPECT_FALSE(form.btnSaveStdProg->isVisible());
}

TEST_F(OcumbraPrograms, TheStandardSaveIsHiddenWithoutItsSwitchWhichIsWrittenBack)
{
    TfmEOG &form = Start();
    GoTo(form.tsControls);
    EXPECT_FALSE(form.btnSaveStdProg->isVisible());
    // The test itself wrote no such key, so the entry found here was written by the program with
    // its default of 0.
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(EogIniPath())).contains(QStringLiteral("AllowChangeStandard=0")));
}

TEST_F(OcumbraPrograms, TheRecordingPageIsLeftOnlyWhileIdle)
{
    TfmEOG &form = Start();
    GoTo(form.tsTest);
    ASSERT_EQ(form.pcEOG->currentWidget(), form.tsTest);
    // RunState is set by hand, so the lock on the page is tested without an acquisition; idle
    // again, the same click passes.
    form.Session().RunState = esRunning;
    GoTo(form.tsResult);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsTest);
    form.Session().RunState = esIdle;
    GoTo(form.tsResult);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsResult);
}

TEST_F(OcumbraPrograms, EnteringTheAnalysisPageTurnsTheRedLightOff)
{
    TfmEOG &form = Start();
    form.Session().RedLightOn = true;
    GoTo(form.tsResult);
    EXPECT_FALSE(form.Session().RedLightOn);
}

TEST_F(OcumbraPrograms, AUserProgramIsSavedListedAfterARestartAndDeleted)
{
    TfmEOG &form = Start();
    EXPECT_EQ(form.gbFavs->height(), 183);
    EXPECT_FALSE(form.lbUserProgs->isVisible());
    GoTo(form.tsControls);
    // Entries count from 0, but program numbers and file names count from 1: index 2 is program 3,
    // the file User_3.epf and the button btnP[2].
    Choose(form.cbFreeProgs, 2);
    Type(form.edProgId, QStringLiteral("Kids"));
    ClickVisible(form.btnSaveUP);
    const QStringList files = QDir(Prog + QStringLiteral("/profiles")).entryList({QStringLiteral("User_*")});
    EXPECT_EQ(files, QStringList{QStringLiteral("User_3.epf")});
    EXPECT_EQ(TIniFile(Profile(QStringLiteral("User_3.epf")))
                  .ReadString(QStringLiteral("Controls"), QStringLiteral("Short"), QString()),
              QStringLiteral("Kids"));
    // One save refreshes the button, the load and delete lists and the list of places together; a
    // free place is listed as Empty.
    EXPECT_EQ(form.btnP[2]->text(), QStringLiteral("3: Kids"));
    EXPECT_EQ(Items(form.cbLoadProg), QStringList{QStringLiteral("3: Kids")});
    EXPECT_EQ(Items(form.cbDelProg), QStringList{QStringLiteral("3: Kids")});
    EXPECT_EQ(form.cbFreeProgs->itemText(2), QStringLiteral("3: Kids"));
    EXPECT_EQ(form.cbFreeProgs->itemText(3), QStringLiteral("4: Empty"));
    EXPECT_EQ(form.lbCurrProg->text(), QStringLiteral("User program Kids"));
    GoTo(form.tsPrograms);
    EXPECT_TRUE(form.btnP[2]->isVisible());
    EXPECT_FALSE(form.btnP[0]->isVisible());
    EXPECT_EQ(form.gbFavs->height(), 375);

    // This second Start ends the first program, so form must not be used from here on. The program
    // name is now known from its file alone.
    TfmEOG &again = Start();
    EXPECT_EQ(again.btnP[2]->text(), QStringLiteral("3: Kids"));
    GoTo(again.tsControls);
    Answer(QStringLiteral("Delete this user program?"), mrNo);
    ClickVisible(again.btnDelUP);
    EXPECT_TRUE(QFile::exists(Profile(QStringLiteral("User_3.epf"))));
    Answer(QStringLiteral("Delete this user program?"), mrYes);
    ClickVisible(again.btnDelUP);
    EXPECT_FALSE(QFile::exists(Profile(QStringLiteral("User_3.epf"))));
    EXPECT_EQ(again.cbFreeProgs->itemText(2), QStringLiteral("3: Empty"));
    EXPECT_TRUE(Items(again.cbLoadProg).isEmpty());
    EXPECT_TRUE(again.btnP[2]->isHidden());
}

TEST_F(OcumbraPrograms, EmptyNamesAndOtherLetterCases)
{
    // Program 5 has a file but no short name and is treated as empty, so the name decides and not
    // the file. Program 6 is found although its file name is in capitals.
    WriteBytes(Profile(QStringLiteral("User_5.epf")), "[Controls]\nShort=\n");
    WriteBytes(Profile(QStringLiteral("USER_6.EPF")), "[Controls]\nShort=Six\n");
    TfmEOG &form = Start();
    EXPECT_TRUE(form.btnP[4]->isHidden());
    EXPECT_EQ(form.cbFreeProgs->itemText(4), QStringLiteral("5: Empty"));
    EXPECT_EQ(form.btnP[5]->text(), QStringLiteral("6: Six"));
    EXPECT_EQ(Items(form.cbLoadProg), QStringList{QStringLiteral("6: Six")});
    GoTo(form.tsControls);
    Choose(form.cbFreeProgs, 5);
    EXPECT_EQ(form.edProgId->text(), QStringLiteral("Six"));
    Choose(form.cbFreeProgs, 4);
    EXPECT_EQ(form.edProgId->text(), QString());
}

TEST_F(OcumbraPrograms, EasyModeShowsTheStandardProgramsOnly)
{
    // Easy mode hides the controls page and the user program buttons, so the group keeps its
    // height of 183 although User_1 exists and has a name.
    WriteBytes(EogIniPath(), "[Controls]\nEasy=1\n");
    WriteBytes(Profile(QStringLiteral("User_1.epf")), "[Controls]\nShort=One\n");
    TfmEOG &form = Start();
    EXPECT_FALSE(form.cbFOEnbl->isChecked());
    EXPECT_FALSE(form.cbFOEnbl->isEnabled());
    EXPECT_FALSE(form.Record()->FOEnabled);
    EXPECT_FALSE(form.pcEOG->isTabVisible(form.pcEOG->indexOf(form.tsControls)));
    EXPECT_TRUE(form.btnEasyDil->isVisible());
    EXPECT_TRUE(form.btnEasyNDil->isVisible());
    for (QPushButton *button : form.btnP)
        EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(form.lbStdProgs->isVisible());
    EXPECT_EQ(form.gbFavs->height(), 183);
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("standard "))) << form.windowTitle().toStdString();
    ASSERT_NE(form.Forms().DM1, nullptr);
    EXPECT_TRUE(form.Forms().DM1->SaveNewWithoutAsking);
    EXPECT_FALSE(form.Forms().DM1->Veterinary);
}

TEST_F(OcumbraPrograms, AStandardProgramOpensForTheChosenPatient)
{
    TfmEOG &form = Start();
    // A cancelled patient form must leave the same record object with the same program and
    // dilation, so the pointer and both values are kept for comparison.
    TEOGData *before = form.Record();
    const QString program = before->ProtocolFile;
    const bool dilated = before->IsDilated();
    ChoosePatient(0);
    ClickVisible(form.btnEasyNDil);
    EXPECT_EQ(m_patientForms, 1);
    EXPECT_EQ(form.Record(), before);
    EXPECT_EQ(before->ProtocolFile, program);
    EXPECT_EQ(before->IsDilated(), dilated);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsPrograms);
    // The program file is made with the built-in settings.
    EXPECT_TRUE(QFile::exists(Profile(QStringLiteral("std_nd.epf"))));

    ChoosePatient(7);
    ClickVisible(form.btnEasyNDil);
    EXPECT_EQ(m_patientForms, 2);
    // A completed choice puts a new record into the form, so before is compared as an address here
    // and no longer read.
    EXPECT_NE(form.Record(), before);
    EXPECT_EQ(form.Record()->GetPatNo(), 7);
    EXPECT_EQ(form.Record()->ProtocolFile.toLower(), QStringLiteral("std_nd.epf"));
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsTest);
}

TEST_F(OcumbraPrograms, UnsavedDataAreAskedForBeforeEveryProgramChange)
{
    WriteBytes(Profile(QStringLiteral("User_1.epf")), "[Controls]\nShort=One\n");
    TfmEOG &form = Start();
    const QString question = QStringLiteral("Exam. data not written to database, save first?");
    // The page each change starts on, and the change.
    const std::pair<QWidget *, std::function<void()>> changes[] = {
        {form.tsPrograms, [&] { ClickVisible(form.btnEasyDil); }},
        {form.tsPrograms, [&] { ClickVisible(form.btnP[0]); }},
        {form.tsControls, [&] { ClickVisible(form.btnLoadUP); }},
    };
    // Each change names its start page because a button has to be visible to be clicked. The
    // record pointer is taken anew in each round, since the previous change replaced the record.
    for (const auto &[page, change] : changes) {
        GoTo(page);
        ASSERT_EQ(form.pcEOG->currentWidget(), page);
        TEOGData *before = form.Record();
        HoldData();
        // Cancel: nothing opens.
        Answer(question, mrCancel);
        // No patient form handler is set for this half, because a cancelled question has to stop
        // the change before that form opens.
        ClearBoxes();
        m_patientForms = 0;
        change();
        EXPECT_EQ(Boxes(), QStringList{question});
        EXPECT_EQ(m_patientForms, 0);
        EXPECT_EQ(form.Record(), before);
        // No: the program opens for the chosen patient.
        Answer(question, mrNo);
        ChoosePatient(3);
        change();
        EXPECT_EQ(m_patientForms, 1);
        EXPECT_NE(form.Record(), before);
    }
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsControls);
}

TEST_F(OcumbraPrograms, ClosingWithUnsavedDataCanBeCancelled)
{
    TfmEOG &form = Start();
    HoldData();
    Answer(QStringLiteral("Exam. data not written"), mrCancel);
    ClearBoxes();
    form.close();
    // The quit question has no scripted answer and so gets mrOk, which leads on to the second box;
    // the answer given there matches by its first words.
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Do you really want to quit?"),
                                    QStringLiteral("Exam. data not written to database, save first?")}));
    EXPECT_FALSE(m_program->Terminated());
}

TEST_F(OcumbraPrograms, ParameterDefinitionsAreEditedAndWrittenIntoTheProgramFile)
{
    TfmEOG &form = Start();
    GoTo(form.tsResult);
    bool shown = false;
    // The edits and their checks run inside this handler while the dialog is open. The shown flag
    // is asserted after the click, because the checks of a handler that did not run would be
    // missed without notice.
    eogtest::OnModal([&](QWidget *Modal) {
        shown = true;
        auto *frame = Modal->findChild<eog::TfrmDefPatParams *>();
        ASSERT_NE(frame, nullptr);
        auto *dialog = qobject_cast<eog::TfmDlgPatParams *>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->paBtns->isHidden());
        ExpectLaidOut(*Modal);
        if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty())
            (void)Modal->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/def_params.png"));
        QTableWidget *grid = frame->xsgPatParams;
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Dilated"));
        EXPECT_EQ(grid->item(2, 1)->text(),
                  eog::TfrmDefPatParams::UsageTexts().value(form.Record()->ParamModes.value(2)));
        // Three clicks remove only two of the three rows, because the last one stays. The steps
        // below build on that remaining electrode row.
        ClickVisible(frame->btnDelPPRow);
        ClickVisible(frame->btnDelPPRow);
        ClickVisible(frame->btnDelPPRow);
        EXPECT_EQ(grid->rowCount(), 1);
        ClickVisible(frame->btnAddPPRow);
        ASSERT_EQ(grid->rowCount(), 2);
        grid->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Dilated pupils")));
        grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("Ask for value")));
        // The default of a "Dilated" row offers Yes and No.
        grid->setCurrentCell(1, 2);
        EXPECT_EQ(frame->DefaultItems(), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->findChild<QComboBox *>(QStringLiteral("cdPatElecEditor"));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isEditable());
        // The choice is looked for in the cell only after the current cell has moved on, since
        // leaving the cell is what commits the editor's value.
        editor->setCurrentIndex(0);
        // "Electrode..." rows offer the electrode list; moving on takes the edited default.
        grid->setCurrentCell(0, 1);
        ASSERT_NE(grid->item(1, 2), nullptr);
        EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("Yes"));
        EXPECT_GT(frame->DefaultItems().size(), 0);
        EXPECT_NE(frame->DefaultItems(), QStringList{QString()});
        QTest::keyClick(grid, Qt::Key_F2);
        auto *usage = grid->findChild<QComboBox *>(QStringLiteral("cePatParamsUsageEditor"));
        ASSERT_NE(usage, nullptr);
        EXPECT_FALSE(usage->isEditable());
        EXPECT_EQ(Items(usage), eog::TfrmDefPatParams::UsageTexts());
        usage->setCurrentIndex(1);
        grid->setCurrentCell(1, 0);
        EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Fix value"));
        // A row left without a name is not stored: read back, it would end the list.
        ClickVisible(frame->btnAddPPRow);
        // Rows are stored in the order the operator moved them into.
        grid->verticalHeader()->moveSection(1, 0);
        // Moving a header section changes the visual order and leaves the logical rows as they
        // are. Apply therefore has to read the rows in visual order to store "Dilated pupils"
        // first.
        ClickVisible(frame->btnApplyPP);
    });
    ClickVisible(form.btnPatParams);
    ASSERT_TRUE(shown);
    TEOGData &record = *form.Record();
    EXPECT_EQ(record.ParamNames, (QStringList{QStringLiteral("Dilated pupils"), QStringLiteral("Electrodes")}));
    // Modes are positions in the usage list, in the order of the names: "Ask for value" is 2 and
    // "Fix value" is 1.
    EXPECT_EQ(record.ParamModes, (QList<uint8_t>{2, 1}));
    TIniFile file(TEOGData::GetProfileFileName(record.ProtocolFile));
    EXPECT_EQ(file.ReadString(QStringLiteral("PPN"), QStringLiteral("1"), QString()), QStringLiteral("Dilated pupils"));
    EXPECT_EQ(file.ReadString(QStringLiteral("PPN"), QStringLiteral("2"), QString()), QStringLiteral("Electrodes"));
    EXPECT_EQ(file.ReadString(QStringLiteral("PPM"), QStringLiteral("2"), QString()), QStringLiteral("1"));
    EXPECT_EQ(file.ReadString(QStringLiteral("PPD"), QStringLiteral("1"), QString()), QStringLiteral("Yes"));
    EXPECT_TRUE(file.ValueExists(QStringLiteral("PPV"), QStringLiteral("2")));
    EXPECT_FALSE(file.ValueExists(QStringLiteral("PPN"), QStringLiteral("3")));
}

TEST_F(OcumbraPrograms, TheValueDialogStoresOnlyOnOK)
{
    TfmEOG &form = Start();
    TEOGData &record = *form.Record();
    const auto edit = [&](bool Ok) {
        eogtest::OnModal([&, Ok](QWidget *Modal) {
            auto *dialog = qobject_cast<eog::TfmDlgPatParams *>(Modal);
            ASSERT_NE(dialog, nullptr);
            ExpectLaidOut(*Modal);
            if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty())
                (void)Modal->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/exam_params.png"));
            ASSERT_NE(dialog->frmPatParams, nullptr);
            QComboBox *combo = nullptr;
            // The row is found by its name, so the test does not depend on its position. Rows
            // without an item are passed over, and a missing "Pupilsize" row ends the handler with
            // a failure.
            const QTableWidget *grid = dialog->frmPatParams->sgPP;
            for (int r = 1; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text() == QLatin1String("Pupilsize"))
                    combo = dialog->frmPatParams->RowCombo(r);
            ASSERT_NE(combo, nullptr);
            combo->setEditText(Ok ? QStringLiteral("6 mm") : QStringLiteral("2 mm"));
            ClickVisible(Ok ? dialog->btnCancel : dialog->btnOK);
        });
        QMetaObject::invokeMethod(&form, "btnExamParamsClick", Qt::DirectConnection);
    };
    const QString before = record.GetPatParamValue(QStringLiteral("Pupilsize"));
    edit(false);
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Pupilsize")), before);
    edit(true);
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Pupilsize")), QStringLiteral("6 mm"));
}

} // namespace

namespace {
TEST_F(OcumbraPrograms, AnAnsweredStoreThatFailsKeepsTheExamination)
{
    TfmEOG &form = Start();
    TEOGData *before = form.Record();
    HoldData();
    // Yes starts the store, which fails here. The program change then has to stop as it does after
    // Cancel: the same record stays, still not stored, and no patient form is counted.
    Answer(QStringLiteral("Exam. data not written"), mrYes);
    ClickVisible(form.btnEasyDil);
    EXPECT_EQ(form.Record(), before);
    EXPECT_FALSE(before->Stored);
    EXPECT_EQ(m_patientForms, 0);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Exam. data not written to database, save first?")));
}
} // namespace
