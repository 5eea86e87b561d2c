// The patient form, its parameter frame and the images form on a temporary working database:
// birth-date entry, veterinary labels and sex codes, the guards of stored records, storing and
// loading, the parameter grid with its electrode question, and the patient's pictures.

#include "common/config/electrodes.h"
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/db/dataset_model.h"
#include "platform/db/table.h"
#include "platform/testkit/qstring_printer.h"
#include "records/db/current_patient_picture.h"
#include "records/db/load_chooser.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/operators/zis_form.h"
#include "records/patient/db_picts_form.h"
#include "records/patient/pat_params_form.h"
#include "records/patient/patient_form.h"
#include "records/testkit/open_db_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Drives the patient form as an operator would, by filling edits and clicking buttons, and checks
// what reaches the working record, the database and the message boxes. SetUp opens the database,
// builds the form on dm and points it at work, so form and test look at the same record. Tests
// follow setText with edDescPatExit, the handler that carries an edit's content into the record.
// One derived fixture adds electrodes, parameters and a parameter frame of its own, the other
// makes small picture files for the images form.
class PatientForm : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        // Open has to succeed before the form is built, since the constructor takes the opened
        // module.
        ASSERT_NO_FATAL_FAILURE(Open());
        form.emplace(*dm);
        // The form gets a plain pointer, and the fixture's work stays the owner of the record.
        form->Record = work.get();
    }
    void TearDown() override
    {
        // The form refers to dm and to work, so it goes before the base class takes its side down.
        form.reset();
        OpenDbFixture::TearDown();
    }

    // Types the text into the birth edit and leaves it.
    void TypeBirth(const QString &Text)
    {
        form->edDescPatBirth->setText(Text);
        // Setting the text from code moves no focus, so the exit handler is called directly.
        form->edDescPatExit(form->edDescPatBirth);
    }

    // An optional lets the form be made in SetUp, after the database is open, and destroyed in
    // TearDown, ahead of the base fixture.
    std::optional<TfmPatient> form;
};

TEST_F(PatientForm, BirthDateEntry)
{
    form->show();
    // Six digits are read as day, month and two-digit year, eight with the full year: 120390 and
    // 12031990 both give 12 March 1990. An empty entry stores 1.0, the day shown as 31.12.1899.
    // Both 31 February entries are refused, and the typed text stays in the edit for correction.
    const struct
    {
        QString Typed;
        TDateTime Stored; // 0: refused, the record keeps the date before
        QString Shown;
        QString Box;
    } cases[] = {
        {"120390", EncodeDate(1990, 3, 12), "12.03.1990", ""},
        {"12031990", EncodeDate(1990, 3, 12), "12.03.1990", ""},
        {"01.02.2003", EncodeDate(2003, 2, 1), "01.02.2003", ""},
        {"", 1.0, "31.12.1899", ""},
        {"310290", 0, "310290", "\"310290\" is invalid date.\rPlease enter correct date!"},
        {"31.02.1990", 0, "31.02.1990", "\"31.02.1990\" is invalid date.\rPlease enter correct date!"},
        {"abc", 0, "abc", "\"abc\" is invalid date.\rPlease enter correct date!"},
    };
    for (const auto &c : cases) {
        // Every row starts from the same known date, so a refused entry can be recognised by 1
        // January 2000 still being in the record.
        work->Patient.BDate = EncodeDate(2000, 1, 1);
        boxes.Clear();
        TypeBirth(c.Typed);
        EXPECT_EQ(work->Patient.BDate, c.Stored > 0 ? c.Stored : EncodeDate(2000, 1, 1)) << c.Typed.toStdString();
        EXPECT_EQ(form->edDescPatBirth->text(), c.Shown) << c.Typed.toStdString();
        EXPECT_EQ(boxes.Texts(), c.Box.isEmpty() ? QStringList() : QStringList{c.Box}) << c.Typed.toStdString();
    }
    TypeBirth(QStringLiteral("12.03.1990"));
    const QString age = form->lbAge->text();
    EXPECT_TRUE(age.startsWith(QStringLiteral("Age: "))) << age.toStdString();
    // mid(5) skips "Age: ", and toInt gives 0 if anything but a whole number follows. The check is
    // a lower bound because the age grows with the calendar.
    EXPECT_GE(age.mid(5).toInt(), 35) << "whole years";
    TypeBirth(QString());
    // The empty entry is stored as 1.0, and the label takes that as no date rather than counting
    // an age from 1899.
    EXPECT_EQ(form->lbAge->text(), QStringLiteral("Age: not set"));
}

TEST_F(PatientForm, VeterinaryYearMode)
{
    // Year entry depends on Animals=1 and not on veterinary mode alone: the next test switches the
    // mode on without this line and still gets the full date format.
    TScopedConfigIni prog(&TGeneralData::ProgIni, m_dir.filePath("prog.ini"), "[Controls]\nAnimals=1\n");
    form->SetVeterinaryMode(true);
    form->show();
    EXPECT_EQ(form->lbBDate->text(), QStringLiteral("Year of birth"));
    EXPECT_EQ(form->lbDateFmt->text(), QStringLiteral("Format: yyyy"));
    // A year is stored as its 1 January. Text that is no number falls back to 1900 without a box,
    // while the number 0 is refused with one and leaves 6 June 2000 in place.
    const struct
    {
        QString Typed;
        TDateTime Stored; // 0: refused
        QString Box;
    } cases[] = {
        {"1999", EncodeDate(1999, 1, 1), ""},
        {"abc", EncodeDate(1900, 1, 1), ""},
        {"0", 0, "Please input valid 4 digit year number!"},
    };
    for (const auto &c : cases) {
        work->Patient.BDate = EncodeDate(2000, 6, 6);
        boxes.Clear();
        TypeBirth(c.Typed);
        EXPECT_EQ(work->Patient.BDate, c.Stored > 0 ? c.Stored : EncodeDate(2000, 6, 6)) << c.Typed.toStdString();
        EXPECT_EQ(boxes.Texts(), c.Box.isEmpty() ? QStringList() : QStringList{c.Box}) << c.Typed.toStdString();
    }
    TypeBirth(QString());
    EXPECT_EQ(form->edDescPatBirth->text(), QStringLiteral("1900"));
    // The edit shows 1900, yet the record holds 1.0, the mark for no date. A typed 1900 would be 1
    // January 1900, which is 2.0, so the two stay apart.
    EXPECT_EQ(work->Patient.BDate, 1.0);
}

TEST_F(PatientForm, LabelsAndSexCodesOfBothModes)
{
    TScopedConfigIni prog(&TGeneralData::ProgIni, m_dir.filePath("prog.ini"), "[Controls]\nCopyClpbrd=1\n");
    const struct
    {
        bool Veterinary;
        QStringList Labels;
        QStringList Sexes;
        bool Images;
    } modes[] = {
        {false, {"Name", "First Name", "Date of birth", "Format: dd.mm.yyyy"}, {"-", "male", "female"}, true},
        {true,
         {"Animal Name", "Owner  Name", "Date of birth", "Format: dd.mm.yyyy"},
         {"-", "male", "female", "male castrated", "female spayed"},
         false},
    };
    for (const auto &m : modes) {
        form->SetVeterinaryMode(m.Veterinary);
        EXPECT_EQ(
            (QStringList{form->lbLName->text(), form->lbFName->text(), form->lbBDate->text(), form->lbDateFmt->text()}),
            m.Labels);
        QStringList sexes;
        for (int i = 0; i < form->cbDescPatSex->count(); ++i)
            sexes << form->cbDescPatSex->itemText(i);
        EXPECT_EQ(sexes, m.Sexes);
        // isVisibleTo asks whether the button would show if the form did, so the form need not be
        // on screen for these checks.
        EXPECT_EQ(form->btnImages->isVisibleTo(&*form), m.Images);
        EXPECT_EQ(form->btnCopy->isVisibleTo(&*form), m.Images) << "human patients only";
        EXPECT_EQ(form->edBreed->isVisibleTo(&*form), m.Veterinary);
    }

    // The stored code as shown, and the shown index as stored.
    const struct
    {
        // Index is the position in the combo, and 0, the dash, is stored as a blank. Lower-case
        // codes are accepted and come back in upper case. C belongs to the veterinary list, so in
        // human mode it shows as the dash, and leaving the combo then replaces it by a blank.
        bool Veterinary;
        QString Code;
        int Index;
        QString Back;
    } codes[] = {
        {false, "F", 2, "F"}, {false, "m", 1, "M"}, {false, "C", 0, " "}, {false, " ", 0, " "},
        {true, "C", 3, "C"},  {true, "s", 4, "S"},  {true, "F", 2, "F"},  {true, "?", 0, " "},
    };
    for (const auto &c : codes) {
        form->SetVeterinaryMode(c.Veterinary);
        work->Patient.Name = QStringLiteral("Rex");
        work->Patient.Sex = c.Code;
        form->ShowPatient();
        EXPECT_EQ(form->cbDescPatSex->currentIndex(), c.Index) << c.Code.toStdString();
        // Leaving the combo without a change still writes the shown index back, which is how an
        // unknown code becomes a blank.
        form->edDescPatExit(form->cbDescPatSex);
        EXPECT_EQ(work->Patient.Sex, c.Back) << c.Code.toStdString();
    }
}

TEST_F(PatientForm, EditsHoldNoMoreThanTheirFields)
{
    EXPECT_EQ(form->edDescPatName->maxLength(), 40);
    EXPECT_EQ(form->edDescPatFirstName->maxLength(), 40);
    EXPECT_EQ(form->edDescPatID->maxLength(), 40);
    EXPECT_EQ(form->edDescPatInsurance->maxLength(), 40);
    // The breed limit follows a constant, the other four are plain numbers. A change to the width
    // of one of those fields has to be repeated here.
    EXPECT_EQ(form->edBreed->maxLength(), BreedLength);
}

TEST_F(PatientForm, OkNeedsAStoredPatient)
{
    form->show();
    form->edDescPatName->setText(QStringLiteral("Jones"));
    form->edDescPatExit(form->edDescPatName);
    // Jones has reached the record but has no number yet, so OK keeps the form open and reports
    // why.
    form->btnOK->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral(
                  "Patient not stored in DB. Store or load another patient before closing the window!")});
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Jones"));

    boxes.Clear();
    form->edDescPatFirstName->setText(QStringLiteral("Ann"));
    form->edDescPatExit(form->edDescPatFirstName);
    TypeBirth(QStringLiteral("020380"));
    // Storing gives the patient a number and, as this record has no parameters to ask for, closes
    // the form with mrOk.
    form->btnStorePat->click();
    EXPECT_FALSE(form->isVisible()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(form->result(), mrOk);
    EXPECT_GT(work->Patient.PatNo, 0);
    EXPECT_EQ(CurrentName(), QStringLiteral("Jones"));
    form->show();
    EXPECT_EQ(form->lbPatNo->text(), QStringLiteral("Record ID: %1").arg(work->Patient.PatNo));
    EXPECT_TRUE(form->lbChanged->text().isEmpty());
    form->edDescPatFirstName->setText(QStringLiteral("Mary"));
    form->edDescPatExit(form->edDescPatFirstName);
    EXPECT_EQ(form->lbChanged->text(),
              QStringLiteral("Patient data modified, press -Store- to save changes or load again to undo changes."));
    // OK asks for a stored patient, not for stored changes: the patient has a number by now, so
    // the form closes although Mary was not saved. The label is the operator's hint about that.
    form->btnOK->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PatientForm, StoredRecordsKeepTheirPatient)
{
    const int patNo =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    work->Patient.Name = QStringLiteral("Smith");
    work->Patient.PatNo = patNo;
    // Marks the examination as already in the database. From then on its patient is fixed, and
    // New, Load and ZIS each answer with a message of their own.
    work->Stored = true;
    form->show();
    boxes.Clear();
    // Neither a load chooser nor a modal runner is set up in this test, so each refusal has to
    // come before a further dialog opens.
    form->btnNewPat->click();
    form->btnLoadPatDta->click();
    form->btnZIS->click();
    EXPECT_EQ(boxes.Texts(),
              (QStringList{QStringLiteral("Cannot erase patient data of stored database records!"),
                           QStringLiteral("Cannot replace patient of stored database records!"),
                           QStringLiteral("Cannot retrieve patient from ZIS for stored database records!")}));
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Smith"));
    EXPECT_EQ(work->Patient.PatNo, patNo);
}

// The load dialog as a test plays it: stands the patients on the row of the name.
class TNameChooser : public TLoadChooser
{
public:
    QString Name;
    int Choose(TDM1 &Module, TLoadDialogMode) override
    {
        // The form takes the patient from the row on which tbPatients stands, so moving there is
        // the whole choice. A name that is not found counts as a cancel.
        return Module.tbPatients.Locate(QStringLiteral("Name"), {Name}) ? mrOk : mrCancel;
    }
};

TEST_F(PatientForm, NewAndLoad)
{
    StorePatient(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    // Called while New is at work, with the form as argument, so the callback can fill the record
    // before the edits show it.
    form->OnNewPatient = [](TfmPatient &f) { f.Record->Patient.Name = QStringLiteral("Anonymous"); };
    work->Patient.Name = QStringLiteral("Jones");
    form->show();
    form->btnNewPat->click();
    EXPECT_EQ(form->edDescPatName->text(), QStringLiteral("Anonymous"));
    // The callback sets no sex, so male at index 1 is what a new patient starts with.
    EXPECT_EQ(form->cbDescPatSex->currentIndex(), 1);

    TNameChooser chooser;
    chooser.Name = QStringLiteral("Miller");
    // Declared after chooser, so it ends before the chooser it refers to.
    TScopedLoadChooser scope(chooser);
    form->btnLoadPatDta->click();
    EXPECT_FALSE(form->isVisible()) << "loaded, and no parameters to ask for";
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Miller"));
    EXPECT_FALSE(work->PatientChanged());

    // A loaded patient is replaced only when the operator agrees.
    form->show();
    // The answer has to be waiting before the click, because the box is opened and answered while
    // click is still running.
    boxes.Answer({mrNo});
    chooser.Name = QStringLiteral("Anonymous");
    form->btnLoadPatDta->click();
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Replace patient by other one from DB?"));
    EXPECT_EQ(work->Patient.Name, QStringLiteral("Miller"));
}

TEST_F(PatientForm, ClinicPatientIsStoredAsANewPatient)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("cis")));
    m_sysIni->WriteString(QStringLiteral("CIS"), QStringLiteral("Directory"), m_dir.filePath("cis"));
    // The exchange folder is looked up when a form is made. The one from SetUp is older than the
    // ini entry and keeps its button hidden, so a second form is needed here.
    TfmPatient zisForm(*dm);
    EXPECT_TRUE(zisForm.btnZIS->isVisibleTo(&zisForm));
    EXPECT_EQ(zisForm.CisMode(), QStringLiteral("GRN"));
    EXPECT_FALSE(form->btnZIS->isVisibleTo(&*form)) << "made without an exchange folder";

    const int shown =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {shown}));
    // Smith is loaded with his number, so the clinic's patient arrives while another stored
    // patient is on the form.
    ASSERT_TRUE(work->LoadPatient(dm->tbPatients));
    zisForm.Record = work.get();
    zisForm.show();
    // Plays the clinic dialog: it fills in the patient found there and accepts. The static_cast
    // checks nothing at run time, so the ZIS dialog must be the one opened while this runner is in
    // place.
    TScopedModalRunner runner([](QDialog &d) {
        auto &zis = static_cast<TfmZIS &>(d);
        zis.PatID = QStringLiteral("4711");
        zis.PatName = QStringLiteral("Brown");
        zis.PatFirstName = QStringLiteral("Carl");
        zis.PatSex = QStringLiteral("M");
        zis.PatBirthDate = EncodeDate(1966, 6, 6);
        return int(mrOk);
    });
    zisForm.btnZIS->click();
    // Brown gets a number of his own. Had he kept Smith's, storing him would have overwritten
    // Smith's row, which the last two lines look up again.
    EXPECT_NE(work->Patient.PatNo, shown) << "the patient shown keeps his row";
    EXPECT_GT(work->Patient.PatNo, 0);
    EXPECT_EQ(zisForm.edDescPatName->text(), QStringLiteral("Brown"));
    EXPECT_EQ(zisForm.edDescPatID->text(), QStringLiteral("4711"));
    ASSERT_TRUE(dm->tbPatients.Locate(QStringLiteral("PatNo"), {shown}));
    EXPECT_EQ(CurrentName(), QStringLiteral("Smith"));
}

TEST_F(PatientForm, NoRecordNoForm)
{
    form->Record = nullptr;
    // No modal runner is installed, so ShowModal has to report the missing record and return
    // before the dialog starts.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("internal: Data not assigned")});
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PatientForm, ImagesNeedAPatientNumber)
{
    form->show();
    // The record holds an empty patient without a number. Pictures are filed under the patient's
    // number, so there is nothing to open the images form for.
    form->btnImages->click();
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Load patient or examination first to manage images for this patient!")});
}

// Prepares two electrodes in the system ini and five parameters in the record. The frame here is
// separate from form->Params, so the grid can be tested without the rest of the form.
class PatParams : public PatientForm
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PatientForm::SetUp());
        m_sysIni->WriteString(QStringLiteral("Electrodes"), QStringLiteral("1"), QStringLiteral("DTL Thread"));
        m_sysIni->WriteString(QStringLiteral("Electrodes"), QStringLiteral("2"), QStringLiteral("Gold Foil"));
        // The last argument decides how the grid treats the parameter. In the grid test the row
        // with 0 is left out, the one with 1 is a plain cell, and those with 2 and 3 get a combo.
        work->SetPatParam(QStringLiteral("Electrode"), QStringLiteral("DTL Thread"), 2);
        work->SetPatParam(QStringLiteral("Hidden"), QStringLiteral("x"), 0);
        work->SetPatParam(QStringLiteral("Pupils Dilated"), QStringLiteral("Yes"), 3);
        work->SetPatParam(QStringLiteral("Operator Hint"), QStringLiteral("none"), 1);
        work->SetPatParam(QStringLiteral("Remark"), QStringLiteral("calm"), 3);
        // Column widths and cell positions are checked later, so the frame needs a real size and
        // has to be shown for its layout to run.
        frame.resize(400, 200);
        frame.show();
    }
    static QStringList Items(const QComboBox *Combo)
    {
        QStringList items;
        // A row without a combo gives an empty list, so a missing combo appears as a failed
        // comparison and not as a crash.
        for (int i = 0; Combo && i < Combo->count(); ++i)
            items << Combo->itemText(i);
        return items;
    }
    TfrmPatParams frame;
};

TEST_F(PatParams, GridRowsHeightsAndCombos)
{
    frame.ShowParams(*work, false);
    ASSERT_EQ(frame.sgPP->rowCount(), 5) << "four visible parameters and the title row";
    // Four parameters and the title make five rows of 21 pixels, with 8 more for the frame: 113.
    EXPECT_EQ(frame.sgPP->height(), 5 * 21 + 8);
    EXPECT_EQ(frame.sgPP->item(0, 0)->text(), QStringLiteral("Parameter"));
    EXPECT_EQ(frame.sgPP->item(0, 1)->text(), QStringLiteral("Value"));
    // The electrode combo offers the names from the ini, the Yes value offers Yes and No, and the
    // remark offers just its own default.
    const struct
    {
        int Row;
        QString Name;
        QString Value;
        bool Combo;
        QStringList Items;
    } rows[] = {
        {1, "Electrode", "DTL Thread", true, {"DTL Thread", "Gold Foil"}},
        {2, "Pupils Dilated", "Yes", true, {"Yes", "No"}},
        {3, "Operator Hint", "none", false, {}},
        {4, "Remark", "calm", true, {"calm"}},
    };
    // Qt posts its layout events, and handling one can post more, so the queue is worked off
    // several times before the widths are measured.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The columns share the grid, which takes the scroll box's width.
    const int column = frame.sgPP->columnWidth(0);
    // Each column takes half of the width, and an odd pixel may make them differ by one: 395 would
    // split into 197 and 198.
    EXPECT_LE(std::abs(frame.sgPP->columnWidth(1) - column), 1);
    EXPECT_GE(2 * column + 2, frame.sgPP->viewport()->width() - 1);
    EXPECT_EQ(frame.sgPP->width(), frame.sbPP->viewport()->width());
    for (const auto &r : rows) {
        EXPECT_EQ(frame.sgPP->item(r.Row, 0)->text(), r.Name);
        EXPECT_EQ(frame.sgPP->item(r.Row, 1)->text(), r.Value);
        QComboBox *combo = frame.RowCombo(r.Row);
        ASSERT_EQ(combo != nullptr, r.Combo) << r.Name.toStdString();
        if (!combo) continue;
        // The combo is the value cell's editor, in its row at any height of the grid.
        EXPECT_EQ(frame.sgPP->cellWidget(r.Row, 1), combo) << r.Name.toStdString();
        // visualRect is given in viewport coordinates, and so is the geometry of a cell widget,
        // whose parent is the viewport. One pixel on each side allows for the grid line.
        const QRect cell = frame.sgPP->visualRect(frame.sgPP->model()->index(r.Row, 1));
        EXPECT_TRUE(cell.adjusted(-1, -1, 1, 1).contains(combo->geometry())) << r.Name.toStdString();
        EXPECT_GE(combo->width(), cell.width() - 4);
        EXPECT_EQ(combo->currentText(), r.Value);
        EXPECT_EQ(Items(combo), r.Items) << r.Name.toStdString();
    }

    // Defaults instead of the values, and a record without visible parameters.
    work->SetPatParamValue(QStringLiteral("Remark"), QStringLiteral("restless"));
    // With true the defaults are shown: the record now says restless, but the combo goes back to
    // calm.
    frame.ShowParams(*work, true);
    EXPECT_EQ(frame.RowCombo(4)->currentText(), QStringLiteral("calm"));
    // Rows 1, 2 and 4 have a combo. Had those of the first showing been kept, the count would be
    // six.
    EXPECT_EQ(frame.ComboCount(), 3) << "the combos of the last showing are gone";
    TInfoRecord bare;
    frame.ShowParams(bare, false);
    // An empty record still gets a row for the notice below the title, so the height is 2 * 21 + 8
    // = 50.
    EXPECT_EQ(frame.sgPP->rowCount(), 2);
    EXPECT_EQ(frame.sgPP->item(1, 1)->text(), QStringLiteral("(no parameters)"));
    EXPECT_EQ(frame.sgPP->height(), 50);
    EXPECT_EQ(frame.ComboCount(), 0);
}

TEST_F(PatParams, NewElectrodeIsOfferedOnce)
{
    frame.ShowParams(*work, false);
    frame.RowCombo(1)->setEditText(QStringLiteral("Silver Wire"));
    frame.RowCombo(4)->setEditText(QStringLiteral("tired"));
    boxes.Answer({mrNo});
    // The second call must stay silent: Silver Wire was declined in the first, and asking again
    // would record a second text.
    frame.StoreParams(*work);
    frame.StoreParams(*work);
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Silver Wire: Do you want to add it to the list of electrodes?")});
    // Declining keeps the name out of the electrode list, but the value is still stored for this
    // patient.
    EXPECT_EQ(work->GetPatParamValue(QStringLiteral("Electrode")), QStringLiteral("Silver Wire"));
    EXPECT_EQ(work->GetPatParamValue(QStringLiteral("Remark")), QStringLiteral("tired"));
    QStringList list;
    GetElectrodeList(list);
    EXPECT_EQ(list, (QStringList{"DTL Thread", "Gold Foil"})) << "kept for this patient only";

    boxes.Clear();
    boxes.Answer({mrYes});
    frame.RowCombo(1)->setEditText(QStringLiteral("Cup"));
    frame.StoreParams(*work);
    EXPECT_EQ(boxes.Texts().size(), 1);
    GetElectrodeList(list);
    // Cup was added last and comes first, since the list is returned in alphabetical order.
    EXPECT_EQ(list, (QStringList{"Cup", "DTL Thread", "Gold Foil"}));
}

// The multifocal acquisition window keeps its electrode types in the program ini.
TEST_F(PatParams, MultifocalProgramIniKeepsItsElectrodeTypes)
{
    const QByteArray types = "[Electrodes]\nType1=Contact Lens\nType2=Thread\nType3=Other\nType4=HK-loop\n";
    TScopedConfigIni prog(&TGeneralData::ProgIni, m_dir.filePath("prog.ini"), types);
    // The module name belongs to data shared by the whole program, so the destructor puts it back
    // whichever way the test is left.
    struct TModule
    {
        QString Saved = GeneralData().ModuleName;
        ~TModule() { GeneralData().ModuleName = Saved; }
    } module;
    GeneralData().ModuleName = QStringLiteral("SCAN");
    // Reads the section anew at each call, so the state before and after storing can be compared.
    const auto section = [&] {
        QStringList values;
        prog->ReadSectionValues(QStringLiteral("Electrodes"), values);
        return values;
    };
    const QStringList before = section();

    frame.ShowParams(*work, false);
    // With this module name the combo merges the four types of the program ini with the two
    // electrodes of the system ini, in alphabetical order.
    EXPECT_EQ(Items(frame.RowCombo(1)),
              (QStringList{"Contact Lens", "DTL Thread", "Gold Foil", "HK-loop", "Other", "Thread"}));
    boxes.Answer({mrYes});
    frame.RowCombo(1)->setEditText(QStringLiteral("Cup"));
    frame.StoreParams(*work);
    frame.ShowParams(*work, false);
    EXPECT_TRUE(Items(frame.RowCombo(1)).contains(QStringLiteral("Cup")));
    // Cup is offered from now on, yet the program ini's section is unchanged. Writing the merged
    // list there would disturb the numbered types.
    EXPECT_EQ(section(), before);
    EXPECT_EQ(prog->ReadString(QStringLiteral("Electrodes"), QStringLiteral("Type4"), QString()),
              QStringLiteral("HK-loop"));
}

TEST_F(PatParams, PatientFormShowsTheGroupOnlyWithAPatient)
{
    form->show();
    EXPECT_FALSE(form->gbPP->isVisible()) << "an empty patient";
    EXPECT_EQ(form->gbPatient->height(), 545);
    work->Patient.Name = QStringLiteral("Jones");
    work->Patient.CName = QStringLiteral("Ann");
    work->Patient.BDate = EncodeDate(1980, 3, 2);
    form->ShowPatient();
    EXPECT_TRUE(form->gbPP->isVisible());
    // The parameter group takes its room from the patient group, which shrinks by 168 pixels from
    // 545 to 377.
    EXPECT_EQ(form->gbPatient->height(), 377);

    // A patient stored with parameters to ask for keeps the form open on their defaults.
    work->SetPatParamValue(QStringLiteral("Electrode"), QStringLiteral("Gold Foil"));
    // Gold Foil is put on display first, so the DTL Thread found after storing can come only from
    // the defaults.
    form->Params->ShowParams(*work, false);
    form->btnStorePat->click();
    // Unlike a patient without parameters, for whom Store closes the form, this one is stored and
    // the form waits for the values.
    EXPECT_TRUE(form->isVisible());
    EXPECT_GT(work->Patient.PatNo, 0);
    EXPECT_EQ(form->Params->RowCombo(1)->currentText(), QStringLiteral("DTL Thread"));
}

class DbPicts : public PatientForm
{
protected:
    // Makes an 8 by 6 pixel JPEG in the test's folder and returns its full path. The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    QString Picture(const char *Name)
    {
        const QString path = m_dir.filePath(QLatin1String(Name));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }
};

TEST_F(DbPicts, TheChosenRowsPictureBecomesTheCurrentPatientPicture)
{
    const int patNo =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    ASSERT_TRUE(dm->AddPatientPicture(patNo, QStringLiteral("fundus"), Picture("a.jpg"), QStringLiteral("L")));
    work->Patient.PatNo = patNo;
    // The current picture is shared by the whole program and outlives the form, so it is emptied
    // before and after to keep the tests independent.
    CurrentPatientPicture().clear();
    TfmDBPicts picts(*dm);
    ASSERT_TRUE(picts.PreparePatient(*work));
    const QString filed = picts.edPath->text();
    // The form shows the filed picture in the direct folder, not the source file that Picture
    // made.
    EXPECT_TRUE(filed.endsWith(QStringLiteral("/direct/a.jpg"))) << filed.toStdString();
    EXPECT_EQ(CurrentPatientPicture(), filed);
    // A file looked at before it is stored is no picture of the patient yet.
    picts.edPath->setText(Picture("new.jpg"));
    EXPECT_TRUE(picts.PreviewPicture());
    // The preview succeeds and shows the new file, but the shared path still names the stored
    // picture.
    EXPECT_EQ(CurrentPatientPicture(), filed);
    picts.ReleaseTable();
    CurrentPatientPicture().clear();
}

TEST_F(DbPicts, PatientsOwnPicturesAddAndDelete)
{
    const int patNo =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    const int other =
        StorePatient(QStringLiteral("Miller"), QStringLiteral("Carl"), EncodeDate(1970, 1, 9), QStringLiteral("M"));
    ASSERT_TRUE(dm->AddPatientPicture(patNo, QStringLiteral("fundus"), Picture("a.jpg"), QStringLiteral("L")));
    // Filed under examination 7 of the same patient, so the number of the patient alone would not
    // keep it out of the list.
    ASSERT_TRUE(dm->StorePicture(patNo, 7, Picture("exam.jpg"), QStringLiteral("R"), QStringLiteral("of a check")));
    ASSERT_TRUE(dm->AddPatientPicture(other, QStringLiteral("other"), Picture("b.jpg"), QStringLiteral("R")));
    work->Patient.Name = QStringLiteral("Smith");
    work->Patient.CName = QStringLiteral("Anna");
    work->Patient.PatNo = patNo;

    TfmDBPicts picts(*dm);
    // Narrows the picture table to this patient's directly added rows: one of the three stored
    // above.
    ASSERT_TRUE(picts.PreparePatient(*work));
    EXPECT_EQ(picts.windowTitle(), QStringLiteral("Image data of patient Smith, Anna"));
    EXPECT_EQ(picts.dgPicts->Model()->rowCount(), 1) << "neither the examination's nor another patient's";
    EXPECT_EQ(picts.edDesc->text(), QStringLiteral("fundus"));
    EXPECT_EQ(picts.cbEye->currentIndex(), 1);
    EXPECT_TRUE(picts.lbImage->text().isEmpty()) << picts.lbImage->text().toStdString();
    EXPECT_FALSE(picts.imPatPict->Picture().isNull());

    picts.edPath->setText(m_dir.filePath("missing.jpg"));
    picts.PreviewPicture();
    EXPECT_EQ(picts.lbImage->text(), QStringLiteral("No such file or invalid file format, cannot load"));
    // A path that cannot be loaded also clears the old image, so no picture stands beside a path
    // it does not belong to.
    EXPECT_TRUE(picts.imPatPict->Picture().isNull());

    picts.edPath->setText(Picture("c.jpg"));
    picts.edDesc->setText(QStringLiteral("retina"));
    picts.cbEye->setCurrentIndex(0);
    picts.btnAdd->click();
    EXPECT_EQ(picts.dgPicts->Model()->rowCount(), 2);
    // Nothing was changed since the first click, so the same picture is refused as a duplicate and
    // the count stays at two.
    picts.btnAdd->click();
    EXPECT_EQ(boxes.Texts().last(), QStringLiteral("Save failed or record already exists"));
    EXPECT_EQ(picts.dgPicts->Model()->rowCount(), 2);

    // Replacing stores the new picture and drops the row that was current.
    ASSERT_TRUE(dm->tbPicts.Locate(QStringLiteral("Desc"), {QStringLiteral("retina")}));
    picts.edPath->setText(Picture("d.jpg"));
    picts.edDesc->setText(QStringLiteral("retina 2"));
    // One row is added and the current one dropped, so the count is two before and after.
    picts.btnReplace->click();
    EXPECT_EQ(picts.dgPicts->Model()->rowCount(), 2);
    EXPECT_FALSE(dm->tbPicts.Locate(QStringLiteral("Desc"), {QStringLiteral("retina")}));
    ASSERT_TRUE(dm->tbPicts.Locate(QStringLiteral("Desc"), {QStringLiteral("retina 2")}));
    // The second click offers a picture that is already stored, and that fails. The old row may go
    // only after the new one was stored, or retina 2 would be lost here.
    picts.btnReplace->click();
    EXPECT_TRUE(dm->tbPicts.Locate(QStringLiteral("Desc"), {QStringLiteral("retina 2")}))
        << "kept when the new one fails";

    ASSERT_TRUE(dm->tbPicts.Locate(QStringLiteral("Desc"), {QStringLiteral("fundus")}));
    picts.btnDel->click();
    EXPECT_EQ(picts.dgPicts->Model()->rowCount(), 1);
    // After the deletion the table stands on the row that is left, and the edits follow it.
    EXPECT_EQ(picts.edDesc->text(), QStringLiteral("retina 2"));
    EXPECT_EQ(picts.cbEye->currentIndex(), 0);
    picts.btnDel->click();
    EXPECT_FALSE(picts.dgPicts->isEnabled()) << "an empty table";
    EXPECT_TRUE(picts.edPath->text().isEmpty());

    picts.ReleaseTable();
    EXPECT_FALSE(dm->tbPicts.Filtered());
    // With the filter gone the table shows the examination's picture and the one of Miller,
    // neither touched by the deletions.
    EXPECT_EQ(dm->tbPicts.RecordCount(), 2) << "the other rows stay";
}

} // namespace
