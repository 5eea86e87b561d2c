// The database dialogs on a real working database in temporary operator folders: the load
// dialog as the module's load chooser, the sort order, the check-type filter, the information
// memo, the live search in the working and a transfer database, and the birth-date checks.

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset_model.h"
#include "platform/db/table.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"
#include "records/batch/batch_abort.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/load_chooser.h"
#include "records/dialogs/controls/db_edits.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/db_dialogs.h"
#include "records/dialogs/db_find_form.h"
#include "records/dialogs/db_msg_form.h"
#include "records/dialogs/db_read_form.h"
#include "records/dialogs/db_transfer_form.h"
#include "records/dialogs/db_write_form.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared by the patient panel and the write dialog; the search dialog has a text of its own that
// names the field.
const QString kDateFormatRefusal = QStringLiteral("No valid date: dd.mm.yyyy is the correct input format!");

// Adds two known patients to the open database fixture. Tests call OpenWithPatients or the plain
// Open themselves, so each decides what the database holds before its dialog is made.
class DbDialogs : public OpenDbFixture
{
protected:
    // Smith Anna (1980, F) and Miller Carl (1970, M) with one examination each.
    void OpenWithPatients()
    {
        // The assertion leaves only this function, which is why the tests wrap their call of it in
        // the same macro.
        ASSERT_NO_FATAL_FAILURE(Open());
        // The returned numbers are the PatNo values by which the tests locate the rows.
        smith = StoreExam(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
        miller =
            StoreExam(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
        // Forgets boxes raised while storing, so that a test compares only its own.
        boxes.Clear();
    }
    // Both stay 0 until OpenWithPatients has run.
    int smith = 0;
    int miller = 0;
};

// Plays a modal dialog: shows it, runs the script on it and gives its modal result.
TScopedModalRunner Playing(std::function<void(QDialog &)> Script)
{
    // The caller has to keep the returned runner in a variable, as it serves only as long as it
    // lives. The script is captured by copy because the runner outlives this function's parameter.
    return TScopedModalRunner([Script](QDialog &d) {
        d.show();
        Script(d);
        // A script that leaves the dialog open, for example after a failed ASSERT, ends as a
        // cancel instead of blocking the test.
        if (d.isVisible()) d.done(mrCancel);
        return d.result();
    });
}

TEST_F(DbDialogs, LoadDialogIsTheModulesChooserInBothModes)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // Gives Smith a second examination, so the script has to pick the "RURI" one on purpose.
    AddForeignExam(smith, QStringLiteral("SCAN"));
    QStringList captions;
    QList<bool> examsShown;
    {
        // The dialogs install themselves as load chooser and message hooks of the module. The
        // inner block ends their life before the last two checks, which look at what is left
        // behind.
        TDBDialogs dialogs(*dm);
        auto runner = Playing([&](QDialog &d) {
            // The cast is unchecked, so this script fits only calls whose modal dialog is the load
            // form.
            auto &read = static_cast<TfmDBRead &>(d);
            captions << read.windowTitle();
            examsShown << read.gbExamins->isVisibleTo(&read);
            // The patient comes first because the examination table shows the rows of the current
            // patient. A failed ASSERT leaves just the script; Playing then cancels the dialog.
            ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
            ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckType"), {QStringLiteral("RURI")}));
            read.btnOK->click();
        });
        ASSERT_TRUE(dm->ReadFromDB(*work)) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(work->Patient.Name, QStringLiteral("Smith"));
        // Emptied so that the patient number checked next can only come from the second load.
        work->Clear();
        ASSERT_TRUE(dm->ReadFromDBPat(*work)) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(work->Patient.PatNo, smith);
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Database Load"), QStringLiteral("Load Patient")}));
        EXPECT_EQ(examsShown, (QList<bool>{true, false}));

        // Cancel loads nothing and stops a running transfer or check.
        auto cancel = Playing([&](QDialog &d) { static_cast<TfmDBRead &>(d).btnCancel->click(); });
        // Without this the record would still hold Smith and could not show that cancel loads
        // nothing.
        work->Clear();
        EXPECT_FALSE(dm->ReadFromDBPat(*work));
        EXPECT_TRUE(work->IsPatientEmpty());
        EXPECT_TRUE(BatchAbortFlag());
        EXPECT_TRUE(dm->StopFlag);

        // The check of the database shows its progress in the message window.
        dm->Hooks.ShowDBMessage(QStringLiteral("Checking"));
        EXPECT_TRUE(dialogs.fmDBMsg().isVisible());
        EXPECT_EQ(dialogs.fmDBMsg().lbMsg->text(), QStringLiteral("Checking"));
        dm->Hooks.HideDBMessage();
        EXPECT_FALSE(dialogs.fmDBMsg().isVisible());
    }
    EXPECT_EQ(LoadChooser(), nullptr) << "handed back with the dialogs";
    // The hook must be empty again, or the module would call into dialogs that no longer exist.
    EXPECT_FALSE(dm->Hooks.ShowDBMessage);
}

// The dialogs are made on first use: nothing of them exists before, a hide before any show
// is nothing, and a veterinary mode set before the load dialog exists reaches it.
TEST_F(DbDialogs, DialogsAreMadeWhenFirstAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // Counts windows by object name instead of asking TDBDialogs, whose accessors would make the
    // very dialog being looked for.
    const auto existing = [](const char *Name) {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->objectName() == QLatin1String(Name) ? 1 : 0;
        return count;
    };
    TDBDialogs dialogs(*dm);
    for (const char *name : {"fmDBMsg", "fmDBRead", "fmDBWrite"})
        EXPECT_EQ(existing(name), 0) << name;
    dm->Hooks.HideDBMessage();
    EXPECT_EQ(existing("fmDBMsg"), 0);

    // Set while no load dialog exists; the accessor on the next line makes it, and it must come up
    // with the animal labels already.
    dm->SetVeterinaryMode(true, false);
    EXPECT_EQ(dialogs.fmDBRead().lbName->text(), QStringLiteral("Animal Name"));
    EXPECT_EQ(&dialogs.fmDBRead(), &dialogs.fmDBRead()) << "made once";
    // This time the dialog exists, so the change has to reach a living form.
    dm->SetVeterinaryMode(false, false);
    EXPECT_EQ(dialogs.fmDBRead().lbName->text(), QStringLiteral("Family Name"));
    // Also confirms the object name, without which the count of 0 above would prove nothing for
    // this dialog.
    EXPECT_EQ(dialogs.fmDBWrite().objectName(), QStringLiteral("fmDBWrite"));

    // The check's progress makes the window it shows.
    dm->Hooks.ShowDBMessage(QStringLiteral("Checking"));
    EXPECT_EQ(existing("fmDBMsg"), 1);
    EXPECT_TRUE(dialogs.fmDBMsg().isVisible());
    dm->Hooks.HideDBMessage();
    EXPECT_FALSE(dialogs.fmDBMsg().isVisible());
}

TEST_F(DbDialogs, FilterBoxHidesExaminationsOfOtherTypes)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    AddForeignExam(smith, QStringLiteral("SCAN"));
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
    TfmDBRead read(*dm);
    // Switched off before the form is shown, since the box takes its state from the module at that
    // moment.
    dm->SetCheckTypeFilter(false);
    read.show();
    EXPECT_EQ(read.cbFilter->text(), QStringLiteral("Show only check type \"RURI\""));
    EXPECT_FALSE(read.cbFilter->isChecked()) << "follows the module's filter";
    // Smith's "RURI" and "SCAN" rows. The database holds three examinations, but Miller's is not
    // listed because the table follows the current patient.
    EXPECT_EQ(read.DBGridExamins->Model()->rowCount(), 2);
    // click() toggles the box and runs its handler as a user would, so the module's filter and the
    // grid change together.
    read.cbFilter->click();
    EXPECT_TRUE(dm->IsExamFilterOn());
    EXPECT_EQ(read.DBGridExamins->Model()->rowCount(), 1);
    EXPECT_EQ(Column(dm->tbExamins, QStringLiteral("CheckType")), QStringList{QStringLiteral("RURI")});
    // Hiding and showing again makes the form read the filter anew; the box must agree with the
    // module and not fall back to unchecked.
    read.hide();
    read.show();
    EXPECT_TRUE(read.cbFilter->isChecked());
    read.cbFilter->click();
    EXPECT_FALSE(dm->IsExamFilterOn());
    EXPECT_EQ(read.DBGridExamins->Model()->rowCount(), 2);
}

TEST_F(DbDialogs, ExaminationsGroupNeverShownForNON)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // Set before the form is made and shown, so the group is hidden from the start.
    dm->DBProcess.CheckType = QStringLiteral("NON");
    TfmDBStd std(*dm);
    std.show();
    EXPECT_FALSE(std.gbExamins->isVisible());
    // The handlers are called directly. For other check types the table view brings the group
    // back, so this is the step that could wrongly show it.
    std.btnDisplayFormClick();
    std.btnDisplayTableClick();
    EXPECT_FALSE(std.gbExamins->isVisible());
    EXPECT_TRUE(std.memTextInfo->toPlainText().isEmpty());
}

TEST_F(DbDialogs, FormViewHidesExaminationsAndTableViewBringsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBStd std(*dm);
    std.show();
    EXPECT_TRUE(std.gbExamins->isVisible());
    // The two buttons are opposites: one swaps the examinations for the patient panel, the other
    // undoes it.
    std.btnDisplayForm->click();
    EXPECT_FALSE(std.gbExamins->isVisible());
    EXPECT_TRUE(std.pnPatientsForm->isVisible());
    EXPECT_EQ(std.pnMemoPatients->height(), 368);
    std.btnDisplayTable->click();
    EXPECT_TRUE(std.gbExamins->isVisible());
    EXPECT_FALSE(std.pnPatientsForm->isVisible());
}

TEST_F(DbDialogs, ChosenSortOrderIsWrittenAndSelectedAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBStd std(*dm);
    std.show();
    EXPECT_EQ(std.cbPatSort->currentText(), QStringLiteral("Name")) << "the default";
    // Stored as Smith, Miller, so this order comes from the sort. The birth dates 1970 and 1980
    // would give the same order, which is why the index name is checked further down.
    EXPECT_EQ(Column(dm->tbPatients, QStringLiteral("Name")), (QStringList{"Miller", "Smith"}));
    const int byBirth = std.cbPatSort->findText(QStringLiteral("Date of Birth"));
    ASSERT_GE(byBirth, 0) << std.cbPatSort->count();
    std.cbPatSort->setCurrentIndex(byBirth);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is sent by hand to run the handler.
    emit std.cbPatSort->activated(byBirth);
    // The order is stored in the database's ini as the visible text, not as a number.
    EXPECT_EQ(dm->DatabaseIni()->ReadString(QStringLiteral("Control"), QStringLiteral("SortOrder"), QString()),
              QStringLiteral("Date of Birth"));
    std.hide();

    // Changes the order behind the form's back; the next show() has to select again by the stored
    // text. Order numbers count from 1.
    dm->SetPatientOrder(1);
    std.show();
    EXPECT_EQ(std.cbPatSort->currentText(), QStringLiteral("Date of Birth"));
    EXPECT_EQ(dm->tbPatients.IndexName().toLower(), QStringLiteral("bybdate"));
    std.hide();

    // A text that is no order any more falls back to the name.
    dm->DatabaseIni()->WriteString(QStringLiteral("Control"), QStringLiteral("SortOrder"), QStringLiteral("Shoe size"));
    std.show();
    EXPECT_EQ(std.cbPatSort->currentText(), QStringLiteral("Name"));
}

TEST_F(DbDialogs, InformationMemoOnlyForTheProgramsCheckType)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // Returns the number of the new examination, used below to locate it.
    const int foreign = AddForeignExam(smith, QStringLiteral("SCAN"));
    // With the filter on, the "SCAN" row would be hidden and could not be located.
    dm->SetCheckTypeFilter(false);
    TfmDBStd std(*dm);
    std.show();
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
    ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckType"), {QStringLiteral("RURI")}));
    // The number is read from the row because it is given out when the examination is stored.
    const QString own = dm->tbExamins.FieldByName(QStringLiteral("CheckNo"))->AsString();
    EXPECT_EQ(std.memTextInfo->toPlainText(), QStringLiteral("Exam ") + own);
    // An examination of another type has no step rows of this program.
    ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckNo"), {foreign}));
    EXPECT_TRUE(std.memTextInfo->toPlainText().isEmpty());
    // Going back fills the memo again, so it was empty because of the row and had not merely
    // stopped following the cursor.
    ASSERT_TRUE(dm->tbExamins.Locate(QStringLiteral("CheckType"), {QStringLiteral("RURI")}));
    EXPECT_FALSE(std.memTextInfo->toPlainText().isEmpty());
    // A record of another type shows nothing, whatever the row.
    work->CheckType = QStringLiteral("SCAN");
    // Changing the record moves no cursor, so nothing refreshes the memo by itself; the draw
    // handler is called directly.
    std.DBGridExaminsDrawColumnCell();
    EXPECT_TRUE(std.memTextInfo->toPlainText().isEmpty());
}

TEST_F(DbDialogs, OkLoadsTheChosenPatientIntoTheRecord)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBStd std(*dm);
    std.show();
    // OK takes the patient from the current row of the table. Moving the cursor is therefore the
    // same as choosing in the grid.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {miller}));
    std.btnOK->click();
    EXPECT_EQ(std.result(), mrOk);
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Miller"));
    // Besides filling the record, the load leaves the keys of the loaded patient and examination
    // in DBProcess.
    EXPECT_EQ(dm->DBProcess.PatNo, miller);
    EXPECT_GT(dm->DBProcess.CheckNo, 0);
    EXPECT_EQ(dm->DBProcess.CheckIdx, 1);
}

TEST_F(DbDialogs, PatientPanelShowsTheCurrentRowReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBStd std(*dm);
    std.show();
    std.btnDisplayForm->click();
    // Only the cursor moves here; the panel's fields have to follow through their data source.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
    EXPECT_EQ(std.dbedName->text(), QStringLiteral("Smith")) << "follows the cursor";
    EXPECT_EQ(std.dbedBDate->text(), QStringLiteral("02.05.1980"));
    EXPECT_EQ(std.dbcbSex->currentText(), QStringLiteral("F"));
    // The module's patient source does not edit on typing.
    QTest::keyClicks(std.dbedName, QStringLiteral("-Jones"));
    EXPECT_EQ(std.dbedName->text(), QStringLiteral("Smith"));
    EXPECT_EQ(dm->tbPatients.State(), TDataSetState::dsBrowse);
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {miller}));
    EXPECT_EQ(std.dbedName->text(), QStringLiteral("Miller"));
}

TEST_F(DbDialogs, DataAwareEditTypesIntoTheRowAndPostsOnLeaving)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // A data source of the test's own, because the module's patient source does not let typing
    // edit the row.
    TDataSource editing(&dm->tbPatients);
    TDBEdit name;
    name.SetDataSource(&editing);
    name.SetDataField(QStringLiteral("Name"));
    TDBEdit birth;
    birth.SetDataSource(&editing);
    birth.SetDataField(QStringLiteral("BDate"));
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {smith}));
    EXPECT_EQ(name.maxLength(), 40) << "the field's size";
    // Key events instead of setText, since it is typing that puts the row into edit state.
    QTest::keyClicks(&name, QStringLiteral("-Jones"));
    EXPECT_EQ(dm->tbPatients.State(), TDataSetState::dsEdit) << "typing edits the row";
    // Called directly in place of a focus change. It returns true when the value was taken and the
    // row posted.
    EXPECT_TRUE(name.UpdateRecord());
    EXPECT_EQ(dm->tbPatients.State(), TDataSetState::dsBrowse) << "leaving posts";
    // A second table opened on the same folder reads the stored row, independent of the edit state
    // of dm->tbPatients.
    TFolderTable stored(Work(), QStringLiteral("PATIENTS.DB"));
    ASSERT_TRUE(stored->Locate(QStringLiteral("PatNo"), {smith}));
    EXPECT_EQ(stored->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Smith-Jones"));

    // A value the field refuses is reported and the row stays as it was.
    birth.selectAll();
    // Replaces the selected text. The form dd.mm.yyyy is right but February has no 31st day, so
    // the conversion fails, not the typing.
    QTest::keyClicks(&birth, QStringLiteral("31.02.1990"));
    EXPECT_FALSE(birth.UpdateRecord());
    // A refusal means one box, no row left in edit state, and the old date back in both the edit
    // and the field.
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(dm->tbPatients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(birth.text(), QStringLiteral("02.05.1980"));
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("BDate"))->AsDateTime(), EncodeDate(1980, 5, 2));
}

TEST_F(DbDialogs, BirthDateOfThePatientPanelIsCheckedAtClosing)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBStd std(*dm);
    std.show();
    std.btnDisplayForm->click();
    // Set from code because these edits ignore typing. The date has the right form but does not
    // exist.
    std.dbedBDate->setText(QStringLiteral("31.02.1990"));
    // Cancel is checked like OK: with a bad date neither button closes the form. Clearing the
    // boxes for each button makes the comparison mean exactly one message per click.
    for (QPushButton *button : {std.btnOK, std.btnCancel}) {
        boxes.Clear();
        button->click();
        EXPECT_TRUE(std.isVisible()) << button->objectName().toStdString();
        EXPECT_EQ(boxes.Texts(), QStringList{kDateFormatRefusal});
    }
    boxes.Clear();
    // Closing the window is the third way out and must meet the same check.
    std.close();
    EXPECT_TRUE(std.isVisible());
    EXPECT_EQ(boxes.Texts(), QStringList{kDateFormatRefusal});
    // Animals' birth dates are years; the check is not theirs.
    std.SetVeterinaryMode(true);
    std.btnCancel->click();
    EXPECT_FALSE(std.isVisible());
}

TEST_F(DbDialogs, VeterinaryLabels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TfmDBStd std(*dm);
    TfmDBFind find(*dm, 0, TDBSources());
    // The two forms use the flags differently. The search form says "Year of Birth" whenever the
    // mode is on; the standard form needs Animals as well, so the second row gives "Date of Birth"
    // there and "Year of Birth" in the search form.
    const struct
    {
        bool On;
        bool Animals; // the program keeps animals' birth years
        QStringList Std;
        QStringList Find;
    } cases[] = {
        {true, true, {"Animal Name", "Owner Name", "Year of Birth"}, {"Owner Name", "Year of Birth"}},
        {true, false, {"Animal Name", "Owner Name", "Date of Birth"}, {"Owner Name", "Year of Birth"}},
        {false, true, {"Family Name", "First Name", "Date of Birth"}, {"First Name", "Date of Birth"}},
    };
    for (const auto &c : cases) {
        // Has to be in place before SetVeterinaryMode, as the labels depend on its Animals entry;
        // it lasts for one pass of the loop.
        TScopedConfigIni prog(&TGeneralData::ProgIni, m_dir.filePath("prog.ini"),
                              c.Animals ? "[Controls]\nAnimals=1\n" : "[Controls]\nAnimals=0\n");
        // The same two forms serve all cases, so the last row also shows that the animal labels
        // are taken back.
        std.SetVeterinaryMode(c.On);
        find.SetVeterinaryMode(c.On);
        EXPECT_EQ((QStringList{std.lbName->text(), std.lbFirstName->text(), std.lbBirthDate->text()}), c.Std);
        EXPECT_EQ((QStringList{find.lbFirstName->text(), find.lbBirthDate->text()}), c.Find);
    }
}

// Opens the database with five patients, sorted by name, with the cursor on Adams. The search
// tests read their result from the row on which the cursor ends.
class DbFind : public DbDialogs
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DbDialogs::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open());
        // The two entries for Smith Anna differ only in the birth date, Bert only shares the
        // family name, and Smyth parts from Smith at the third letter. So each further search
        // field has something to decide.
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1990, 7, 1), QStringLiteral("F"));
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Bert"), EncodeDate(1975, 1, 1), QStringLiteral("M"));
        StorePatient(QStringLiteral("Smyth"), QStringLiteral("Carl"), EncodeDate(1960, 3, 3), QStringLiteral("M"));
        StorePatient(QStringLiteral("Adams"), QStringLiteral("Dora"), EncodeDate(1950, 4, 4), QStringLiteral("F"));
        // Done before an order is chosen, since the orders work through the table's indexes.
        dm->EnsurePatientIndexes();
        QStringList orders;
        dm->ListPatientOrders(orders);
        // The list counts from 0 and SetPatientOrder from 1, so the entry at index 0 is order 1.
        dm->SetPatientOrder(int(orders.indexOf(QStringLiteral("Name"))) + 1);
        // A row that no search text below matches, so a hit always shows as a move of the cursor.
        ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("Name"), {QStringLiteral("Adams")}));
        boxes.Clear();
    }

    // Name, first name and birth year; the year is needed to tell the two entries for Smith Anna
    // apart.
    static QString Row(TTable &t)
    {
        return t.FieldByName(QStringLiteral("Name"))->AsString() + QLatin1Char(' ') +
               t.FieldByName(QStringLiteral("CName"))->AsString() + QLatin1Char(' ') +
               FormatDateTime(QStringLiteral("yyyy"), t.FieldByName(QStringLiteral("BDate"))->AsDateTime());
    }
};

TEST_F(DbFind, TypingRefinesOnlyWhileEachMatchHolds)
{
    // With 0 and empty sources the dialog searches the working database.
    TfmDBFind find(*dm, 0, TDBSources());
    find.show();
    EXPECT_EQ(find.edName->text(), QStringLiteral("Adams")) << "starts with the current patient";
    EXPECT_EQ(find.edBirthDate->text(), QStringLiteral("04.04.1950"));
    // Each step builds on the texts left by the ones before, so the order matters. The fields
    // count in the order name, first name, birth date, sex, and the cursor stays on the last match
    // that held. For "Smy" with the first name still "b", Smyth Carl is found by name, "b" does
    // not fit him, and he stays.
    const struct
    {
        QLineEdit *Edit; // nullptr: the sex combo
        QString Text;
        QString Expected;
    } steps[] = {
        {find.edName, "smi", "Smith Anna 1980"},    // name alone, case folded, the first in order
        {find.edFirstname, "b", "Smith Bert 1975"}, // name and first name
        {find.edName, "Smy", "Smyth Carl 1960"},    // the name matches, the first name does not
        {find.edName, "Zorro", "Smyth Carl 1960"},  // nobody: the cursor stays
        {find.edName, "Smith", "Smith Bert 1975"},  // again with the first name
        {find.edFirstname, "Anna", "Smith Anna 1980"},
        {find.edBirthDate, "01.07.1990", "Smith Anna 1980"}, // the birth date counts at the next change
        {nullptr, "M", "Smith Anna 1990"},                   // the birth date matches, the sex does not
        {find.edBirthDate, "02.05.1980", "Smith Anna 1990"},
        {nullptr, "F", "Smith Anna 1980"}, // all four
        {nullptr, "M", "Smith Anna 1980"}, // the sex does not match: stays
    };
    for (const auto &s : steps) {
        // Both setters send the change signals of their widgets, so the live search runs without
        // key events or the exit handlers.
        if (s.Edit)
            s.Edit->setText(s.Text);
        else
            find.cbSex->setEditText(s.Text);
        EXPECT_EQ(Row(dm->tbPatients), s.Expected) << s.Text.toStdString();
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(DbFind, LeavingTheNameFieldsTakesTheFoundPatient)
{
    TfmDBFind find(*dm, 0, TDBSources());
    find.show();
    // The search moves the cursor to Smyth Carl at once but leaves the typed text alone. Only the
    // exit handlers replace it: "smy" becomes "Smyth", and the first name, not typed at all,
    // becomes "Carl".
    find.edName->setText(QStringLiteral("smy"));
    find.edNameExit();
    find.edFirstnameExit();
    EXPECT_EQ(find.edName->text(), QStringLiteral("Smyth"));
    EXPECT_EQ(find.edFirstname->text(), QStringLiteral("Carl"));
}

TEST_F(DbFind, BirthDateThatDoesNotConvertIsRefused)
{
    TfmDBFind find(*dm, 0, TDBSources());
    find.show();
    find.edBirthDate->setText(QStringLiteral("31.02.1990"));
    {
        // A responder for this block answers the refusal with cancel; the default date checked
        // after it is the outcome of that answer.
        TRecordingResponder cancel({mrCancel});
        find.edBirthDateExit();
        EXPECT_EQ(cancel.Texts(),
                  QStringList{QStringLiteral("Field \"Date of Birth\": dd.mm.yyyy is the correct input format!")});
    }
    // 30.12.1899 is day 0 of the Delphi date count, the value that stands for no birth date.
    EXPECT_EQ(find.edBirthDate->text(), QStringLiteral("30.12.1899"));
    // A fresh recorder, so the empty list speaks for the valid date alone.
    TRecordingResponder none;
    find.edBirthDate->setText(QStringLiteral("01.07.1990"));
    find.edBirthDateExit();
    EXPECT_TRUE(none.Texts().isEmpty());
}

TEST_F(DbFind, TransferDatabaseGivenAtCreationIsSearched)
{
    const QString folder = m_dir.filePath("transfer");
    ASSERT_TRUE(QDir().mkpath(folder));
    CreateCatalogueTable(folder, QStringLiteral("PATIENTS.DB"));
    // Sorted by name and first name, so Jonas comes before Jones although stored after it.
    TFolderTable transfer(folder, QStringLiteral("PATIENTS.DB"), QStringLiteral("Name;CName"));
    for (const char *name : {"Jones", "Jonas", "Smith"}) {
        transfer->Append();
        transfer->FieldByName(QStringLiteral("Name"))->SetAsString(QLatin1String(name));
        transfer->Post();
    }
    // Appending leaves the cursor on the last row, Smith; the search starts from the first one
    // instead.
    transfer->First();
    // The import dialog and the search dialog work on pointers to these objects. Declared earlier,
    // they are destroyed later than the dialogs.
    TDataSource source(&*transfer);
    TDBProcess process;
    process.Patients = &*transfer;
    TfmDBImport import(*dm, {&source, nullptr, nullptr, &process});
    // With 1 and the import dialog's sources the search moves the cursor of the transfer table.
    TfmDBFind find(*dm, 1, import.Sources());
    find.show();
    EXPECT_EQ(find.edName->text(), QStringLiteral("Adams")) << "the working database's current patient";
    // Jonas and Jones differ at the fourth letter, so a search that stopped at "jon" would end on
    // Jonas, the first in order.
    find.edName->setText(QStringLiteral("jone"));
    EXPECT_EQ(transfer->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Jones"));
    find.edName->setText(QStringLiteral("Smith"));
    EXPECT_EQ(transfer->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Smith"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Adams")) << "the working database stays";
    EXPECT_EQ(find.DBGridPatients->DataSource(), &source);
}

TEST_F(DbDialogs, TransferDialogsTexts)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TfmDBExport exportDialog(*dm);
    // The texts do not depend on the data, so the working database's own sources are enough here.
    TfmDBImport importDialog(*dm, WorkingSources(*dm));
    EXPECT_EQ(exportDialog.btnOK->text(), QStringLiteral("Export"));
    EXPECT_EQ(exportDialog.btnCancel->toolTip(), QStringLiteral("Cancel Export"));
    // Only the end of the title is compared; what stands before the dash is left open.
    EXPECT_TRUE(exportDialog.windowTitle().endsWith(QStringLiteral(" - Export Examination to Transfer Database")));
    EXPECT_EQ(importDialog.btnOK->text(), QStringLiteral("Import"));
    EXPECT_EQ(importDialog.btnCancel->toolTip(), QStringLiteral("Cancel Import"));
}

// Adds nothing to its base; the class gives the write dialog's tests a suite name of their own.
class DbWrite : public DbDialogs
{
};

TEST_F(DbWrite, BirthDateEntry)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    // The record is filled before the dialog is made and shown, because its edits start with the
    // record's values.
    work->Patient.Name = QStringLiteral("Jones");
    work->Patient.BDate = EncodeDate(1985, 6, 7);
    TfmDBWrite write(*dm);
    write.show();
    EXPECT_EQ(write.edName->text(), QStringLiteral("Jones"));
    EXPECT_EQ(write.edBirthDate->text(), QStringLiteral("07.06.1985"));
    EXPECT_EQ(write.edName->maxLength(), 40) << "the field width of the patient table";

    // "1.2.1990" is a real date but lacks the two-digit day and month, "31.02.1990" has the form
    // but is no date. An empty text passes, since a patient may have no birth date.
    const struct
    {
        QString Typed;
        bool Refused;
    } exits[] = {{"1.2.1990", true}, {"31.02.1990", true}, {"abc", true}, {"", false}, {"01.02.1990", false}};
    for (const auto &c : exits) {
        boxes.Clear();
        write.edBirthDate->setText(c.Typed);
        write.edBirthdateExit();
        EXPECT_EQ(boxes.Texts(), c.Refused ? QStringList{kDateFormatRefusal} : QStringList()) << c.Typed.toStdString();
    }

    write.edBirthDate->setText(QStringLiteral("31.02.1990"));
    boxes.Clear();
    // OK checks the date itself; the test has not called the exit handler for this text. A refusal
    // keeps the dialog open.
    write.btnOK->click();
    EXPECT_TRUE(write.isVisible());
    EXPECT_EQ(boxes.Texts(), QStringList{kDateFormatRefusal});
    // The same dialog goes on with a valid date, and now OK writes both edits into the record.
    write.edBirthDate->setText(QStringLiteral("02.03.1991"));
    write.edName->setText(QStringLiteral("Jonas"));
    write.btnOK->click();
    EXPECT_FALSE(write.isVisible());
    EXPECT_EQ(write.result(), mrOk);
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Jonas"));
    EXPECT_EQ(work->Patient.BDate, EncodeDate(1991, 3, 2));

    // Shown again after OK, to check that clearing the edit replaces the date stored just before
    // by 0.0 and does not leave it standing.
    write.show();
    write.edBirthDate->clear();
    write.btnOK->click();
    EXPECT_EQ(work->Patient.BDate, 0.0) << "no birth date";
}

TEST_F(DbWrite, TableViewTakesTheChosenRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPatients());
    TfmDBWrite write(*dm);
    write.show();
    EXPECT_FALSE(write.dbGridPatients->isVisible());
    // The grid is hidden at first, when the dialog shows the edits; this button switches to it.
    write.btnDisplayTable->click();
    EXPECT_TRUE(write.dbGridPatients->isVisible());
    // In the table view OK takes the current row instead of the edits, so moving the cursor to
    // Miller decides what the record gets.
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {miller}));
    write.btnOK->click();
    EXPECT_EQ(write.result(), mrOk);
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Miller"));
}

} // namespace
