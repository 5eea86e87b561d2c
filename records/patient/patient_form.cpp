/*
 * Edits the patient of the record that Record points to, for people or, in veterinary mode, for
 * animals. ShowPatient copies the record into the fields; the way back runs field by field, when
 * eventFilter sees a field lose the focus and calls edDescPatExit. The parameter combos follow
 * their own path: StoreParamsOnLeave watches the focus of the whole application and stores them
 * once it leaves their group. Record has to be set before the form is shown, and a patient number
 * above 0 is what the buttons take as a sign of a stored patient. Storing, loading and the ZIS
 * query go through the database module and refresh the fields from the record afterwards.
 */
#include "records/patient/patient_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/help/context_help.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/animal_birth_year.h"
#include "common/translate/translate.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_edits.h"
#include "records/exam/siro_data.h"
#include "records/operators/zis_form.h"
#include "records/patient/db_picts_form.h"
#include "records/patient/pat_params_form.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int kPatientGroupWithParams = 377;
constexpr int kPatientGroupAlone = 545;
constexpr int kNoYear = 1900;
// A full date such as 31.12.1899 has 10 characters.
constexpr int kDateTextLength = 10;
// Stands for "no birth date". In Delphi's day count 1.0 is 31 December 1899, so its year is not
// above kNoYear and UpdateAgeLabel shows the age as not set.
constexpr TDateTime kNoBirthDate = 1.0;
const QString kFieldNA = QStringLiteral("(Field n/a)");
// The sex codes by list index: not given, male, female, male castrated, female spayed.
const QStringList kSexCodes = {QStringLiteral(" "), QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("C"),
                               QStringLiteral("S")};

// A missing ini file counts as the option being off.
bool ProgIniBool(const char *Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(QStringLiteral("Controls"), QLatin1String(Key), false);
}
} // namespace

TfmPatient::TfmPatient(TDM1 &Module, QWidget *Parent) : QDialog(Parent), m_module(Module)
{
    setObjectName(QStringLiteral("fmPatient"));
    setWindowTitle(QStringLiteral("Patient"));

    gbPatient = Named(new QGroupBox(QStringLiteral("Patient"), this), "gbPatient");
    lbLName = Named(new QLabel(QStringLiteral("Name"), gbPatient), "lbLName");
    lbFName = Named(new QLabel(QStringLiteral("First Name"), gbPatient), "lbFName");
    lbBDate = Named(new QLabel(QStringLiteral("Date of birth"), gbPatient), "lbBDate");
    lbDateFmt = Named(new QLabel(gbPatient), "lbDateFmt");
    lbAge = Named(new QLabel(gbPatient), "lbAge");
    lbBreed = Named(new QLabel(QStringLiteral("Breed"), gbPatient), "lbBreed");
    lbSex = Named(new QLabel(QStringLiteral("Sex"), gbPatient), "lbSex");
    lbID = Named(new QLabel(QStringLiteral("ID - Number"), gbPatient), "lbID");
    lbInsurance = Named(new QLabel(QStringLiteral("Insurance"), gbPatient), "lbInsurance");
    lbDiag = Named(new QLabel(QStringLiteral("Diagnosis"), gbPatient), "lbDiag");
    for (QLabel *required : {lbLName, lbFName, lbBDate})
        required->setStyleSheet(QStringLiteral("color: red"));
    edDescPatName = PatientFieldEdit(gbPatient, "edDescPatName", "Name");
    edDescPatFirstName = PatientFieldEdit(gbPatient, "edDescPatFirstName", "CName");
    edDescPatBirth = Named(new QLineEdit(gbPatient), "edDescPatBirth");
    edDescPatBirth->setMaxLength(kDateTextLength);
    edDescPatID = PatientFieldEdit(gbPatient, "edDescPatID", "PatKey");
    edDescPatInsurance = PatientFieldEdit(gbPatient, "edDescPatInsurance", "Assurance");
    edBreed = Named(new QLineEdit(gbPatient), "edBreed");
    edBreed->setMaxLength(BreedLength);
    cbDescPatSex = Named(new QComboBox(gbPatient), "cbDescPatSex");
    mmDescPatDiag = Named(new QPlainTextEdit(gbPatient), "mmDescPatDiag");

    auto *grid = new QGridLayout(gbPatient);
    grid->addWidget(lbLName, 0, 0);
    grid->addWidget(edDescPatName, 0, 1);
    grid->addWidget(lbFName, 1, 0);
    grid->addWidget(edDescPatFirstName, 1, 1);
    grid->addWidget(lbBDate, 2, 0);
    grid->addWidget(edDescPatBirth, 2, 1);
    grid->addWidget(lbDateFmt, 2, 2);
    grid->addWidget(lbAge, 3, 1);
    grid->addWidget(lbBreed, 4, 0);
    grid->addWidget(edBreed, 4, 1);
    grid->addWidget(lbSex, 5, 0);
    grid->addWidget(cbDescPatSex, 5, 1);
    grid->addWidget(lbID, 6, 0);
    grid->addWidget(edDescPatID, 6, 1);
    grid->addWidget(lbInsurance, 7, 0);
    grid->addWidget(edDescPatInsurance, 7, 1);
    grid->addWidget(lbDiag, 8, 0, Qt::AlignTop);
    grid->addWidget(mmDescPatDiag, 8, 1, 1, 2);
    grid->setRowStretch(8, 1);

    gbPP = Named(new QGroupBox(QStringLiteral("Patient examination parameters"), this), "gbPP");
    Params = new TfrmPatParams(gbPP);
    // The frame lines up with the memo and sits in the middle of the group.
    auto *pp = new QVBoxLayout(gbPP);
    pp->addStretch(1);
    pp->addWidget(Params);
    pp->addStretch(1);

    lbChanged = Named(new QLabel(this), "lbChanged");
    lbChanged->setStyleSheet(QStringLiteral("color: red"));
    lbPatNo = Named(new QLabel(this), "lbPatNo");
    lbLegend = Named(new QLabel(QStringLiteral("* Red labeled fields are required"), this), "lbLegend");
    btnNewPat = Named(new QPushButton(QStringLiteral("New Patient"), this), "btnNewPat");
    btnLoadPatDta = Named(new QPushButton(QStringLiteral("Load Patient"), this), "btnLoadPatDta");
    btnStorePat = Named(new QPushButton(QStringLiteral("Store Patient"), this), "btnStorePat");
    btnCopy = Named(new QPushButton(QStringLiteral("To Clipboard"), this), "btnCopy");
    btnZIS = Named(new QPushButton(QStringLiteral("ZIS Connect"), this), "btnZIS");
    btnImages = Named(new QPushButton(QStringLiteral("Images..."), this), "btnImages");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnNewPat, btnLoadPatDta, btnStorePat, btnCopy, btnZIS, btnImages})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto *left = new QVBoxLayout;
    left->addWidget(gbPatient);
    left->addWidget(gbPP);
    left->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(lbChanged);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbLegend);
    bottom->addStretch(1);
    bottom->addWidget(lbPatNo);
    layout->addLayout(bottom);
    resize(760, 700);

    // These widgets write to the record when they lose the focus, through eventFilter. A new
    // patient field has to be added here and in edDescPatExit, or its input stays in the widget.
    for (QWidget *edit :
         std::initializer_list<QWidget *>{edDescPatName, edDescPatFirstName, edDescPatBirth, edDescPatID,
                                          edDescPatInsurance, edBreed, mmDescPatDiag, cbDescPatSex})
        edit->installEventFilter(this);
    connect(btnNewPat, &QPushButton::clicked, this, &TfmPatient::btnNewPatClick);
    connect(btnLoadPatDta, &QPushButton::clicked, this, &TfmPatient::btnLoadPatDtaClick);
    connect(btnStorePat, &QPushButton::clicked, this, &TfmPatient::btnStorePatClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmPatient::btnOKClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfmPatient::btnCopyClick);
    connect(btnZIS, &QPushButton::clicked, this, &TfmPatient::btnZISClick);
    connect(btnImages, &QPushButton::clicked, this, &TfmPatient::btnImagesClick);
    // The signal belongs to the application and reports focus changes in other windows too, so
    // StoreParamsOnLeave has to sort out the ones that matter.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TfmPatient::StoreParamsOnLeave);

    InitForm(this);
    FormCreate();
    // Fills the sex list and the labels, which are incomplete until then. Needs the widgets
    // created above.
    SetVeterinaryMode(false);
}

TfmPatient::~TfmPatient()
{
    // The child widgets are destroyed after this body, and a focus change at that moment must not
    // call a slot of a form that is already half gone.
    disconnect(m_focusWatch);
    UnregisterForm(this);
}

void TfmPatient::FormCreate()
{
    QString folder;
    if (TExtInifile *ini = GeneralData().SysIni) {
        folder = ini->ReadOrAddString(QStringLiteral("CIS"), QStringLiteral("Directory"), QString());
        // The empty name is tested on its own because QDir takes an empty path as the working
        // directory, which would pass the exists test.
        btnZIS->setVisible(!folder.trimmed().isEmpty() && QDir(folder.trimmed()).exists());
        // The form is not on screen yet, so isVisible would give false here; isVisibleTo tells
        // whether the button will show together with the form.
        if (btnZIS->isVisibleTo(this))
            m_cisMode = ini->ReadString(QStringLiteral("CIS"), QStringLiteral("Mode"), QStringLiteral("GRN"));
    } else {
        btnZIS->setVisible(false);
    }
}

bool TfmPatient::YearMode() const
{
    return Veterinary && UseAnimalBirthYear();
}

// Rebuilds the sex list, the labels and the buttons for people or animals. The record's values are
// not put into the fields again; ShowPatient does that, and it reads Veterinary, so the mode
// should be set before the form is shown.
void TfmPatient::SetVeterinaryMode(bool AVeterinary)
{
    // Has to come first, because YearMode reads it further down.
    Veterinary = AVeterinary;
    {
        const QSignalBlocker blocker(cbDescPatSex);
        const int index = cbDescPatSex->currentIndex();
        cbDescPatSex->clear();
        cbDescPatSex->addItems(
            {QStringLiteral("-"), TranslateText(QStringLiteral("male")), TranslateText(QStringLiteral("female"))});
        if (Veterinary)
            cbDescPatSex->addItems(
                {TranslateText(QStringLiteral("male castrated")), TranslateText(QStringLiteral("female spayed"))});
        // Refilling loses the selection, so it is put back, limited to the last entry of the new
        // list. On the first call the index is -1 and stays -1, which edDescPatExit would turn
        // into the blank code.
        cbDescPatSex->setCurrentIndex(std::min(index, cbDescPatSex->count() - 1));
    }
    lbBreed->setVisible(Veterinary);
    edBreed->setVisible(Veterinary);
    const QString format = TranslateText(QStringLiteral("Format")) + QStringLiteral(": ");
    if (Veterinary) {
        // The same two record fields serve both modes: Name holds the animal's name and CName the
        // owner's.
        lbLName->setText(TranslateText(QStringLiteral("Animal Name")));
        lbFName->setText(TranslateText(QStringLiteral("Owner  Name")));
        if (YearMode()) {
            lbBDate->setText(TranslateText(QStringLiteral("Year of birth")));
            lbDateFmt->setText(format + QStringLiteral("yyyy"));
        } else {
            lbBDate->setText(TranslateText(QStringLiteral("Date of birth")));
            lbDateFmt->setText(format + FormatSettings().ShortDateFormat);
        }
    } else {
        lbLName->setText(TranslateText(QStringLiteral("Name")));
        lbFName->setText(TranslateText(QStringLiteral("First Name")));
        lbBDate->setText(TranslateText(QStringLiteral("Date of birth")));
        lbDateFmt->setText(format + FormatSettings().ShortDateFormat);
    }
    btnImages->setVisible(!Veterinary);
    btnCopy->setVisible(!Veterinary && ProgIniBool("CopyClpbrd"));
}

int TfmPatient::ShowModal()
{
    if (!Record) {
        ShowTranslatedMessage(QStringLiteral("internal: Data not assigned"));
        return mrCancel;
    }
    return RunModal(*this);
}

// Runs at each showing, so a form that is opened again takes its contents from Record anew.
void TfmPatient::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    CenterOnScreen(this);
    FormShow();
}

void TfmPatient::FormShow()
{
    if (!Record) {
        ShowTranslatedMessage(QStringLiteral("internal: Data not assigned"));
        // Queued, so that the form closes only after the show event has been handled instead of
        // being hidden in the middle of it.
        QMetaObject::invokeMethod(
            this, [this] { QDialog::done(mrCancel); }, Qt::QueuedConnection);
        return;
    }
    ShowPatient();
    edDescPatName->setFocus();
    btnLoadPatDta->setEnabled(GeneralData().DBOpen);
    btnStorePat->setEnabled(GeneralData().DBOpen);
    UpdateChangeLabel();
}

// Brings the record into the fields. An empty patient goes through ClearForm, which also clears
// the record's patient; otherwise the values are copied and a missing birth date is replaced in
// the record itself. Setting the fields from here does not write back, since that hangs on the
// loss of focus and not on a change of text.
void TfmPatient::ShowPatient()
{
    if (!Record) return;
    TSIROdata &r = *Record;
    if (r.IsPatientEmpty()) {
        Params->ShowParams(r, true);
        ClearForm();
    } else {
        TPatient &p = r.Patient;
        // Gives a date below 1 the same "no date" value that an emptied date field gets in
        // TakeBirthDate.
        if (p.BDate < 1) p.BDate = kNoBirthDate;
        edDescPatName->setText(p.Name);
        edDescPatFirstName->setText(p.CName);
        edDescPatBirth->setText(YearMode() ? FormatDateTime(QStringLiteral("yyyy"), p.BDate) : DateToStr(p.BDate));
        if (Veterinary) {
            edBreed->setText(p.Breed);
            // The marker text stands in place of a breed, so the field is locked while it is
            // shown.
            edBreed->setReadOnly(p.Breed == kFieldNA);
        }
        // Only the first letter counts, in either case: "female" gives "F" and index 2. Other
        // texts give 0, and so do "C" and "S" for people, whose list ends at index 2.
        const QString sex = p.Sex.left(1).toUpper();
        int index = 0;
        if (sex == QLatin1String("M")) index = 1;
        if (sex == QLatin1String("F")) index = 2;
        if (Veterinary && sex == QLatin1String("C")) index = 3;
        if (Veterinary && sex == QLatin1String("S")) index = 4;
        cbDescPatSex->setCurrentIndex(index);
        edDescPatID->setText(p.PatKey);
        mmDescPatDiag->setPlainText(p.Notice);
        Params->ShowParams(r, false);
    }
    // Worked out after the branch above, since ClearForm may have emptied the patient. Without the
    // parameter group the patient group grows from 377 to 545 pixels, which gives the diagnosis
    // memo more room.
    const bool withParams = r.CountVisiblePatParams() > 0 && !r.IsPatientEmpty();
    gbPP->setVisible(withParams);
    gbPatient->setFixedHeight(withParams ? kPatientGroupWithParams : kPatientGroupAlone);
    edDescPatInsurance->setText(r.Patient.Assurance);
    UpdateAgeLabel();
    ShowRecordId();
}

// Empties the record's patient along with the fields, so it must not be used just to tidy the
// display.
void TfmPatient::ClearForm()
{
    for (QLineEdit *edit :
         {edDescPatName, edDescPatFirstName, edDescPatBirth, edDescPatID, edDescPatInsurance, edBreed})
        edit->clear();
    mmDescPatDiag->clear();
    cbDescPatSex->setCurrentIndex(1);
    if (Record) Record->ClearPatient();
    UpdateAgeLabel();
    ShowRecordId();
}

void TfmPatient::UpdateAgeLabel()
{
    QString text = TranslateText(QStringLiteral("Age")) + QStringLiteral(": ");
    int year = 0, month = 0, day = 0;
    const TDateTime birth = Record ? Record->Patient.BDate : 0;
    DecodeDate(birth, year, month, day);
    // The year 1900 itself counts as not set: both kNoBirthDate, in 1899, and the year text "1900"
    // end up here, while a birth in 1901 gets an age.
    if (!Record || year <= kNoYear)
        text += TranslateText(QStringLiteral("not set"));
    else
        text += AgeText(true, TranslateText(QStringLiteral("days")), birth);
    lbAge->setText(text);
}

void TfmPatient::ShowRecordId()
{
    const int patNo = Record ? Record->Patient.PatNo : 0;
    lbPatNo->setText(TranslateText(QStringLiteral("Record ID: ")) + QString::number(patNo));
    lbPatNo->setVisible(patNo > 0);
}

void TfmPatient::UpdateChangeLabel()
{
    // A patient without a number has no stored state to go back to, so the hint is kept for stored
    // ones.
    const bool changed = Record && Record->Patient.PatNo > 0 && Record->PatientChanged();
    lbChanged->setText(changed
                           ? TranslateText(QStringLiteral(
                                 "Patient data modified, press -Store- to save changes or load again to undo changes."))
                           : QString());
}

// Reads the date field into the record and returns false, with the old date kept and a message
// shown, when the text cannot be used. Empty input is accepted as "no date". The caller has to
// make sure that Record is set.
bool TfmPatient::TakeBirthDate()
{
    TPatient &p = Record->Patient;
    const QString text = edDescPatBirth->text().trimmed();
    if (text.isEmpty()) {
        p.BDate = kNoBirthDate;
        edDescPatBirth->setText(YearMode() ? QStringLiteral("1900") : DateToStr(kNoBirthDate));
        return true;
    }
    TDateTime value = 0;
    if (YearMode()) {
        bool ok = false;
        const int year = text.toInt(&ok);
        // A year is stored as its first day, so "2015" becomes 1 January 2015. Text that is not a
        // number is taken as 1900.
        if (TryEncodeDate(ok ? year : kNoYear, 1, 1, value)) {
            p.BDate = value;
            return true;
        }
        ShowTranslatedMessage(QStringLiteral("Please input valid 4 digit year number!"));
        return false;
    }
    try {
        // ExpandCompactDate may throw; the handler below does nothing, so that case ends in the
        // same message as a date that does not parse.
        const QString expanded = ExpandCompactDate(text);
        if (TryStrToDate(expanded, value)) {
            p.BDate = value;
            // Writes the accepted date back in the standard format, so the operator sees how a
            // short input was understood.
            edDescPatBirth->setText(DateToStr(value));
            return true;
        }
    } catch (const Exception &) {
    }
    ShowMessageText(TranslateFormat(QStringLiteral("\"%s\" is invalid date.\rPlease enter correct date!"), {text}));
    return false;
}

// Takes over the one field that was left; the comparisons pick it out, and the labels are
// refreshed for the rest of the form.
void TfmPatient::edDescPatExit(QWidget *Edit)
{
    if (!Record) return;
    TPatient &p = Record->Patient;
    if (Edit == edDescPatName) p.Name = edDescPatName->text();
    if (Edit == edDescPatFirstName) p.CName = edDescPatFirstName->text();
    if (Edit == edDescPatInsurance) p.Assurance = edDescPatInsurance->text();
    if (Edit == edBreed) p.Breed = edBreed->text();
    if (Edit == edDescPatID) p.PatKey = edDescPatID->text();
    if (Edit == mmDescPatDiag) p.Notice = mmDescPatDiag->toPlainText();
    if (Edit == cbDescPatSex) p.Sex = kSexCodes.value(cbDescPatSex->currentIndex(), QStringLiteral(" "));
    // On a bad date the operator is sent back to the field, and neither the age nor the Modified
    // flag is touched.
    if (Edit == edDescPatBirth && !TakeBirthDate()) {
        edDescPatBirth->setFocus();
        return;
    }
    UpdateAgeLabel();
    // Assigned and not merely set, so typing the old value back in clears the flag again.
    Record->Modified = Record->PatientChanged();
    UpdateChangeLabel();
}

// Handles the loss of focus and the Enter key for the fields registered in the constructor. A loss
// of focus while the form is hidden is ignored, and the event still goes on to the base class.
bool TfmPatient::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *widget = qobject_cast<QWidget *>(Watched);
    if (Event->type() == QEvent::FocusOut && widget && isVisible()) edDescPatExit(widget);
    // Enter moves on to the next field and is swallowed, since it would otherwise press the
    // default OK button. The memo is left out because Enter has to start a new line there.
    if (Event->type() == QEvent::KeyPress && Watched != mmDescPatDiag) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Acts only when the focus goes from inside the parameter group to somewhere outside it; moving
// from one combo to the next stores nothing. Now is null when no widget of the application has the
// focus any more, which counts as leaving too.
void TfmPatient::StoreParamsOnLeave(QWidget *Old, QWidget *Now)
{
    if (!Record || !Old || !gbPP->isAncestorOf(Old) || (Now && gbPP->isAncestorOf(Now))) return;
    Params->StoreParams(*Record);
}

// Counts mode 2 only. Mode 3 parameters also have a combo, but they do not keep the form open
// after loading or storing.
int TfmPatient::CountPromptedParams() const
{
    return Record ? int(Record->ParamModes.count(2)) : 0;
}

void TfmPatient::btnNewPatClick()
{
    if (!Record) return;
    if (Record->Stored) {
        ShowTranslatedMessage(QStringLiteral("Cannot erase patient data of stored database records!"));
        return;
    }
    ClearForm();
    if (!OnNewPatient) return;
    // The callback gets a form whose record has just been cleared; of what it enters there, the
    // two names are brought into the fields here.
    OnNewPatient(*this);
    edDescPatName->setText(Record->Patient.Name);
    edDescPatFirstName->setText(Record->Patient.CName);
}

void TfmPatient::btnLoadPatDtaClick()
{
    if (!Record) return;
    if (Record->Stored && !ProgIniBool("AllowDBRepair")) {
        ShowTranslatedMessage(QStringLiteral("Cannot replace patient of stored database records!"));
        return;
    }
    if (Record->Patient.PatNo > 0 && ConfirmYesNo(QStringLiteral("Replace patient by other one from DB?")) != mrYes)
        return;
    // Read into a record of its own, so that a load that fails or is given up leaves the patient
    // shown as it was.
    TSIROdata loaded;
    loaded.CheckType = Record->CheckType;
    bool close = false;
    if (m_module.ReadFromDBPat(loaded)) {
        Record->AssignPatient(loaded);
        Record->Comment = loaded.Comment;
        Record->Diagnosis = loaded.Diagnosis;
        Record->ResetPatParamValues();
        // With mode 2 parameters the form stays open for the operator to fill them in; without
        // any, loading was the last step and the form closes with OK.
        if (CountPromptedParams() > 0)
            Params->ShowDefaultParams(*Record);
        else
            close = true;
    }
    ShowPatient();
    UpdateChangeLabel();
    if (close) done(mrOk);
}

void TfmPatient::btnStorePatClick()
{
    if (!Record) return;
    // Takes the combo texts into the record before the write, whatever the focus did.
    Params->StoreParams(*Record);
    const int before = Record->Patient.PatNo;
    // If the write fails, the form stays open with the entries as they are.
    if (!m_module.WriteInDBPat(*Record)) return;
    ShowPatient();
    UpdateChangeLabel();
    // A different number means the record now has another row, so the parameters start from their
    // defaults. Going from 0 to 17 resets them; storing patient 17 again keeps the values just
    // entered.
    if (Record->Patient.PatNo != before) Params->ShowDefaultParams(*Record);
    if (CountPromptedParams() == 0) done(mrOk);
}

// Closes without writing to the database: changes to a stored patient stay in the record, marked
// by Modified. A patient without a number is refused, as nothing could be tied to it.
void TfmPatient::btnOKClick()
{
    if (!Record || Record->Patient.PatNo <= 0) {
        ShowTranslatedMessage(
            QStringLiteral("Patient not stored in DB. Store or load another patient before closing the window!"));
        return;
    }
    Params->StoreParams(*Record);
    done(mrOk);
}

// Copies what the fields show, not the record: the two names on one line, then the birth date, the
// headline and the diagnosis, each starting a new line.
void TfmPatient::btnCopyClick()
{
    QString head = QStringLiteral("Diagnosis:");
    if (TExtInifile *ini = GeneralData().ProgIni)
        head = ini->ReadOrAddString(QStringLiteral("Word"), QStringLiteral("DiagnosisHeadLine"), head);
    const QStringList lines = {edDescPatName->text() + QStringLiteral(", ") + edDescPatFirstName->text(),
                               edDescPatBirth->text(), head, mmDescPatDiag->toPlainText()};
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TfmPatient::btnZISClick()
{
    if (!Record) return;
    if (Record->Stored) {
        ShowTranslatedMessage(QStringLiteral("Cannot retrieve patient from ZIS for stored database records!"));
        return;
    }
    TfmZIS zis(this);
    RunModal(zis);
    // The result of the dialog is not looked at; an empty ID means that no person was chosen, and
    // the record is still untouched at this point.
    if (zis.PatID.isEmpty()) return;
    // Another person than the one shown: a new patient, never the stored row of the one shown.
    Record->ClearPatient();
    TPatient &p = Record->Patient;
    p.Name = zis.PatName;
    p.CName = zis.PatFirstName;
    p.PatKey = zis.PatID;
    p.BDate = zis.PatBirthDate;
    p.Sex = zis.PatSex;
    if (m_module.WriteInDBPat(*Record)) {
        ShowPatient();
        UpdateChangeLabel();
    } else {
        ShowTranslatedMessage(QStringLiteral("Storing Patient failed"));
    }
}

void TfmPatient::btnImagesClick()
{
    // The pictures belong to a patient number, so there has to be one first.
    if (!Record || Record->Patient.PatNo <= 0) {
        ShowTranslatedMessage(QStringLiteral("Load patient or examination first to manage images for this patient!"));
        return;
    }
    TfmDBPicts pictures(m_module, this);
    pictures.ShowPatientPictures(*Record);
}

// Enter in the patient fields does not get this far, because eventFilter swallows it. Escape goes
// on to QDialog, which calls reject.
void TfmPatient::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

// QDialog comes here for Escape and for closing the window. Ending with mrCancel instead of Qt's
// own Rejected gives callers of ShowModal the same set of results as the other exits.
void TfmPatient::reject()
{
    done(mrCancel);
}
