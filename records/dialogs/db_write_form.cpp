/*
 * Builds the save dialog in code and moves one patient between its edits, the patients table and
 * the module's current record. Showing the dialog fills the edits from the record. Switching from
 * the table back to the form loads the current row into the record and then refills the edits. OK
 * goes the other way and writes the record from whichever view is checked. The birth date is
 * tested twice: on leaving its edit, which only reports, and in done(), which keeps the dialog
 * open when the text is no date.
 */
#include "records/dialogs/db_write_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "platform/db/table.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/batch/batch_abort.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_edits.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/controls/db_navigator.h"
#include "records/dialogs/db_find_form.h"
#include "records/exam/siro_data.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Length of a full date with a four-digit year, such as "31.12.1999". It caps what can be typed
// and is the exact length edBirthdateExit expects.
constexpr int kDateTextLength = 10;

} // namespace

TfmDBWrite::TfmDBWrite(TDM1 &Module, QWidget *Parent) : QDialog(Parent), m_module(Module)
{
    setObjectName(QStringLiteral("fmDBWrite"));
    setWindowTitle(QStringLiteral("Database Save"));
    gbPatients = Named(new QGroupBox(QStringLiteral("Patients"), this), "gbPatients");
    auto *buttonPanel = Named(new QWidget(gbPatients), "pnButtons");
    SpeedButtonFind = Named(new QToolButton(buttonPanel), "SpeedButtonFind");
    SpeedButtonFind->setText(QStringLiteral("?"));
    SpeedButtonFind->hide();
    btnDisplayForm = Named(new QToolButton(buttonPanel), "btnDisplayForm");
    btnDisplayForm->setText(QStringLiteral("Form"));
    btnDisplayForm->setCheckable(true);
    btnDisplayForm->setChecked(true);
    btnDisplayTable = Named(new QToolButton(buttonPanel), "btnDisplayTable");
    btnDisplayTable->setText(QStringLiteral("Table"));
    btnDisplayTable->setCheckable(true);
    // A button group is exclusive by default, so checking one view button unchecks the other. OK
    // and the closing check rely on this to know which view is in use.
    m_viewGroup = new QButtonGroup(this);
    m_viewGroup->addButton(btnDisplayForm);
    m_viewGroup->addButton(btnDisplayTable);
    dbNavPatients = Named(
        new TDBNavigator({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast},
                         buttonPanel),
        "dbNavPatients");
    // Navigator and grid share this data source, so a step in one moves the row shown in the
    // other.
    dbNavPatients->SetDataSource(&Module.scPatients);
    dbNavPatients->hide();
    btnOK = Named(new QPushButton(QStringLiteral("OK"), buttonPanel), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), buttonPanel), "btnCancel");
    auto *buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(SpeedButtonFind);
    buttons->addWidget(btnDisplayForm);
    buttons->addWidget(btnDisplayTable);
    buttons->addWidget(dbNavPatients);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    dbGridPatients = Named(new TDBGrid(gbPatients), "dbGridPatients");
    // Rows are only picked here; changes to a patient are typed into the edits of the form view.
    dbGridPatients->SetReadOnly(true);
    dbGridPatients->SetDataSource(&Module.scPatients);

    pnPatientsForm = Named(new QWidget(gbPatients), "pnPatientsForm");
    lbName = Named(new QLabel(QStringLiteral("Name"), pnPatientsForm), "lbName");
    lbFirstName = Named(new QLabel(QStringLiteral("First Name"), pnPatientsForm), "lbFirstName");
    lbBirthDate = Named(new QLabel(QStringLiteral("Date of Birth"), pnPatientsForm), "lbBirthDate");
    lbPatID = Named(new QLabel(QStringLiteral("ID - Number"), pnPatientsForm), "lbPatID");
    lbSex = Named(new QLabel(QStringLiteral("Sex"), pnPatientsForm), "lbSex");
    lbAssurance = Named(new QLabel(QStringLiteral("Insurance"), pnPatientsForm), "lbAssurance");
    edName = PatientFieldEdit(pnPatientsForm, "edName", "Name");
    edFirstname = PatientFieldEdit(pnPatientsForm, "edFirstname", "CName");
    edBirthDate = Named(new QLineEdit(pnPatientsForm), "edBirthDate");
    edBirthDate->setMaxLength(kDateTextLength);
    edPatID = PatientFieldEdit(pnPatientsForm, "edPatID", "PatKey");
    edAssurance = PatientFieldEdit(pnPatientsForm, "edAssurance", "Assurance");
    cbSex = Named(new QComboBox(pnPatientsForm), "cbSex");
    // Editable because a record can hold a sex outside the two items, such as the blank that
    // LoadPatient sets for "?", and FillEdits puts it in as edit text.
    cbSex->setEditable(true);
    cbSex->addItems({QStringLiteral("F"), QStringLiteral("M")});
    pcPatient = Named(new QTabWidget(pnPatientsForm), "pcPatient");
    memComment = Named(new QPlainTextEdit(pcPatient), "memComment");
    pcPatient->addTab(memComment, QStringLiteral("Diagnosis"));
    auto *form = new QFormLayout;
    form->addRow(lbName, edName);
    form->addRow(lbFirstName, edFirstname);
    form->addRow(lbBirthDate, edBirthDate);
    form->addRow(lbPatID, edPatID);
    form->addRow(lbSex, cbSex);
    form->addRow(lbAssurance, edAssurance);
    auto *panel = new QVBoxLayout(pnPatientsForm);
    panel->addLayout(form);
    panel->addWidget(pcPatient, 1);

    auto *group = new QVBoxLayout(gbPatients);
    group->addWidget(buttonPanel);
    group->addWidget(dbGridPatients, 1);
    group->addWidget(pnPatientsForm, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbPatients);
    resize(700, 520);

    connect(btnDisplayForm, &QToolButton::clicked, this, &TfmDBWrite::btnDisplayFormClick);
    connect(btnDisplayTable, &QToolButton::clicked, this, &TfmDBWrite::btnDisplayTableClick);
    connect(SpeedButtonFind, &QToolButton::clicked, this, &TfmDBWrite::SpeedButtonFindClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmDBWrite::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Lets eventFilter see the edit lose focus, which starts the first date check.
    edBirthDate->installEventFilter(this);

    InitForm(this);
    FormCreate();
}

TfmDBWrite::~TfmDBWrite()
{
    UnregisterForm(this);
}

// Replaces the plain title set at the start of the constructor with one made of application title,
// version and translated caption.
void TfmDBWrite::FormCreate()
{
    setWindowTitle(GetAppTitle() + QLatin1Char(' ') + GetShortVersion() + QStringLiteral(" - ") +
                   TranslateText(QStringLiteral("Database Save")));
}

void TfmDBWrite::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The size is fixed before centring, so the position is worked out from the final size.
    setFixedSize(size());
    CenterOnScreen(this);
    FormShow();
    FormActivate();
}

// Drops an abort request left from before, so that it does not carry over into the work that
// follows this dialog.
void TfmDBWrite::FormActivate()
{
    SetBatchAbortFlag(false);
}

// Switches between the two views. setChecked does not emit clicked, so the display slots are not
// run again from here and no row is loaded by the switch itself.
void TfmDBWrite::ShowFormView(bool Form)
{
    (Form ? btnDisplayForm : btnDisplayTable)->setChecked(true);
    dbNavPatients->setVisible(!Form);
    SpeedButtonFind->setVisible(!Form);
    dbGridPatients->setVisible(!Form);
    pnPatientsForm->setVisible(Form);
}

// Without a record the edits keep their present texts. The date is written by DateToStr and read
// back by TryStrToDate, so both must follow the same format settings.
void TfmDBWrite::FillEdits()
{
    const TSIROdata *record = m_module.Record();
    if (!record) return;
    const TPatient &p = record->Patient;
    edName->setText(p.Name);
    edBirthDate->setText(DateToStr(p.BDate));
    edFirstname->setText(p.CName);
    edPatID->setText(p.PatKey);
    edAssurance->setText(p.Assurance);
    cbSex->setEditText(p.Sex);
    memComment->setPlainText(p.Notice);
}

void TfmDBWrite::FormShow()
{
    ShowFormView(true);
    FillEdits();
    edName->setFocus();
}

// Makes the table's current row the record's patient before the edits are refilled. When loading
// fails, LoadPatient has already cleared the record's patient, and the edits keep their earlier
// texts.
void TfmDBWrite::btnDisplayFormClick()
{
    ShowFormView(true);
    TSIROdata *record = m_module.Record();
    if (!record) return;
    if (!record->LoadPatient(m_module.tbPatients)) {
        DBLogException(QStringLiteral("DBWrite: Can not read table of patient."));
        return;
    }
    FillEdits();
}

// Only changes the view; texts typed so far are not copied into the record.
void TfmDBWrite::btnDisplayTableClick()
{
    ShowFormView(false);
}

void TfmDBWrite::SpeedButtonFindClick()
{
    TfmDBFind find(m_module, 0, TDBSources(), this);
    RunModal(find);
}

void TfmDBWrite::btnOKClick()
{
    TSIROdata *record = m_module.Record();
    if (record) {
        // In table view the current row is the answer and the edits are ignored; in form view it
        // is the other way round.
        if (btnDisplayTable->isChecked()) {
            if (!record->LoadPatient(m_module.tbPatients))
                DBLogException(QStringLiteral("DBWrite: Can not read table of patient."));
        } else {
            TPatient &p = record->Patient;
            p.Name = edName->text();
            p.CName = edFirstname->text();
            TDateTime birth = 0;
            // Text that is no date gives 0 for the moment. With "abc", BDate becomes 0 and then
            // FormClose, called through done(), tests the text again, reports it and refuses to
            // close.
            p.BDate = TryStrToDate(edBirthDate->text().trimmed(), birth) ? birth : 0;
            p.PatKey = edPatID->text();
            p.Assurance = edAssurance->text();
            p.Sex = cbSex->currentText();
            p.Notice = memComment->toPlainText();
        }
    }
    done(mrOk);
}

void TfmDBWrite::ShowDateError()
{
    DBError(TranslateFormat(QStringLiteral("No valid date: %s is the correct input format!"),
                            {FormatSettings().ShortDateFormat}));
    edBirthDate->setFocus();
}

// Reports a bad date as soon as the edit is left, but stores nothing. An empty date is allowed,
// and moving to Cancel is not checked so that giving up brings no message.
void TfmDBWrite::edBirthdateExit()
{
    if (QApplication::focusWidget() == btnCancel) return;
    const QString text = edBirthDate->text().trimmed();
    if (text.isEmpty()) return;
    TDateTime value = 0;
    // Stricter than FormClose: the text must parse and also have all 10 characters, while at
    // closing it is enough that it parses.
    if (text.size() == kDateTextLength && TryStrToDate(text, value)) return;
    ShowDateError();
}

bool TfmDBWrite::FormClose()
{
    // The table view has no typed date to check, and a user on the Cancel button must be able to
    // leave with a bad one.
    if (btnCancel->hasFocus() || !btnDisplayForm->isChecked()) return true;
    TSIROdata *record = m_module.Record();
    const QString text = edBirthDate->text().trimmed();
    TDateTime value = 0;
    if (!text.isEmpty() && !TryStrToDate(text, value)) {
        ShowDateError();
        return false;
    }
    // Empty text leaves value at 0, which the record treats as no birth date.
    if (record) record->Patient.BDate = value;
    return true;
}

// Escape and closing the window arrive here; passing mrCancel to done() gives them the same result
// as the Cancel button.
void TfmDBWrite::reject()
{
    done(mrCancel);
}

// Returning without the base call leaves the dialog open and its modal loop running.
void TfmDBWrite::done(int Result)
{
    if (!FormClose()) return;
    QDialog::done(Result);
}

bool TfmDBWrite::eventFilter(QObject *Watched, QEvent *Event)
{
    // The visibility test keeps the message away while the dialog is hidden. The event still goes
    // on to the base class, so the edit handles its own loss of focus.
    if (Watched == edBirthDate && Event->type() == QEvent::FocusOut && isVisible()) edBirthdateExit();
    return QDialog::eventFilter(Watched, Event);
}
