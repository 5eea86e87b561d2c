/*
 * Searches the patient table while the operator types and shows the rows in a read-only grid.
 * Showing the dialog fills the edits from the current patient and attaches the grid to its data
 * source. Typing then runs SearchPat, which moves the table's cursor, and leaving a name edit
 * replaces the typed part with the text of the patient found. m_process holds the tables in use,
 * either the module's own or those of a transfer.
 */
#include "records/dialogs/db_find_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_grid.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// The year used in veterinary mode when the text is not a usable year.
constexpr int kNoYear = 1900;
} // namespace

TfmDBFind::TfmDBFind(TDM1 &Module, int Tag, const TDBSources &Transfer, QWidget *Parent)
    : QDialog(Parent), m_module(Module), m_tag(Tag), m_transfer(Transfer)
{
    setObjectName(QStringLiteral("fmDBFind"));
    setWindowTitle(QStringLiteral("Database Search"));
    gbPatients = Named(new QGroupBox(QStringLiteral("Patients"), this), "gbPatients");
    DBGridPatients = Named(new TDBGrid(gbPatients), "DBGridPatients");
    DBGridPatients->SetReadOnly(true);
    // Disabled, the grid takes no clicks or keys and serves as a display of where the search
    // stands.
    DBGridPatients->setEnabled(false);
    lbName = Named(new QLabel(QStringLiteral("Name"), gbPatients), "lbName");
    lbFirstName = Named(new QLabel(QStringLiteral("First Name"), gbPatients), "lbFirstName");
    lbBirthDate = Named(new QLabel(QStringLiteral("Date of Birth"), gbPatients), "lbBirthDate");
    lbSex = Named(new QLabel(QStringLiteral("Sex"), gbPatients), "lbSex");
    edName = Named(new QLineEdit(gbPatients), "edName");
    edFirstname = Named(new QLineEdit(gbPatients), "edFirstname");
    edBirthDate = Named(new QLineEdit(gbPatients), "edBirthDate");
    cbSex = Named(new QComboBox(gbPatients), "cbSex");
    cbSex->setEditable(true);
    cbSex->addItems({QStringLiteral("F"), QStringLiteral("M")});
    btnOk = Named(new QPushButton(QStringLiteral("Close"), gbPatients), "btnOk");
    btnOk->setToolTip(QStringLiteral("Close"));
    btnOk->setDefault(true);

    auto *fields = new QFormLayout;
    fields->addRow(lbName, edName);
    fields->addRow(lbFirstName, edFirstname);
    fields->addRow(lbBirthDate, edBirthDate);
    fields->addRow(lbSex, cbSex);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(fields, 1);
    bottom->addWidget(btnOk, 0, Qt::AlignBottom);
    auto *group = new QVBoxLayout(gbPatients);
    group->addWidget(DBGridPatients, 1);
    group->addLayout(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbPatients);
    resize(640, 480);

    // The name, first name and sex start a search on each change. The birth date does not; its
    // text is read by the next search that one of the others starts.
    connect(edName, &QLineEdit::textChanged, this, &TfmDBFind::SearchPat);
    connect(edFirstname, &QLineEdit::textChanged, this, &TfmDBFind::SearchPat);
    connect(cbSex, &QComboBox::currentTextChanged, this, &TfmDBFind::SearchPat);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    // The filter lets the dialog act when these edits lose the focus, without a class of their
    // own.
    edName->installEventFilter(this);
    edFirstname->installEventFilter(this);
    edBirthDate->installEventFilter(this);

    TranslateForm(this);
    // Runs after TranslateForm because it builds the window title from text it has already
    // translated.
    FormCreate();
}

TfmDBFind::~TfmDBFind()
{
    UnregisterForm(this);
}

void TfmDBFind::FormCreate()
{
    setWindowTitle(GetAppTitle() + QLatin1Char(' ') + GetShortVersion() + QStringLiteral(" - ") +
                   TranslateText(QStringLiteral("Database Search")));
    m_process = m_module.DBProcess;
}

// Besides the labels, the flag decides how FormShow writes the birth date and how BirthDate reads
// it.
void TfmDBFind::SetVeterinaryMode(bool On)
{
    m_veterinary = On;
    lbFirstName->setText(TranslateText(On ? QStringLiteral("Owner Name") : QStringLiteral("First Name")));
    lbBirthDate->setText(TranslateText(On ? QStringLiteral("Year of Birth") : QStringLiteral("Date of Birth")));
}

void TfmDBFind::reject()
{
    // Escape is the Close button.
    done(mrOk);
}

void TfmDBFind::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    CenterOnScreen(this);
    FormShow();
    FormActivate();
}

// Gives empty text when there is no open table or no current row, and also when the field cannot
// be read, so callers need no checks.
QString TfmDBFind::CurrentPatientText(const char *Field) const
{
    TTable *table = m_process.Patients;
    if (!table || !table->Active() || !table->HasCurrentRow()) return QString();
    try {
        return table->FieldByName(QLatin1String(Field))->AsString();
    } catch (const Exception &) {
        return QString();
    }
}

void TfmDBFind::FormShow()
{
    // Without the blockers, filling the first edit would start a search with the others still
    // holding old text, and the cursor could leave the patient being shown.
    const QSignalBlocker b1(edName);
    const QSignalBlocker b2(edFirstname);
    const QSignalBlocker b3(cbSex);
    edName->setText(CurrentPatientText("Name"));
    edFirstname->setText(CurrentPatientText("CName"));
    cbSex->setEditText(CurrentPatientText("Sex"));
    QString birth;
    TTable *table = m_process.Patients;
    if (table && table->Active() && table->HasCurrentRow()) {
        try {
            const TDateTime date = table->FieldByName(QStringLiteral("BDate"))->AsDateTime();
            // Veterinary mode shows the year alone, so a birth date in March 2015 appears as
            // "2015".
            birth = m_veterinary ? FormatDateTime(QStringLiteral("yyyy"), date) : DateToStr(date);
        } catch (const Exception &) {
        }
    }
    edBirthDate->setText(birth);
}

void TfmDBFind::FormActivate()
{
    // The transfer tables are used only with tag 1 and a process supplied; otherwise the module's
    // own are taken.
    if (m_tag == 1 && m_transfer.Process) {
        m_process = *m_transfer.Process;
        DBGridPatients->SetDataSource(m_transfer.Patients);
    } else {
        m_process = m_module.DBProcess;
        DBGridPatients->SetDataSource(&m_module.scPatients);
    }
    edName->setFocus();
}

// In veterinary mode the text is a year: "2015" gives 1 January 2015, while "abc" or a year that
// cannot be encoded gives 1 January 1900, still with true. Otherwise the text must be a full date,
// and unreadable text gives 0 and false.
bool TfmDBFind::BirthDate(double &Value) const
{
    const QString text = edBirthDate->text().trimmed();
    if (m_veterinary) {
        bool ok = false;
        const int year = text.toInt(&ok);
        return TryEncodeDate(ok ? year : kNoYear, 1, 1, Value) || TryEncodeDate(kNoYear, 1, 1, Value);
    }
    if (TryStrToDate(text, Value)) return true;
    Value = 0;
    return false;
}

void TfmDBFind::SearchPat()
{
    double birth = 0;
    // The result is not needed here: with unreadable text the search goes on with the value 0.
    BirthDate(birth);
    TTable *table = m_process.Patients;
    if (!table || !table->Active()) return;
    const TLocateOptions options = TLocateOption::loCaseInsensitive | TLocateOption::loPartialKey;
    try {
        if (table->HasCurrentRow()) {
            const QString name = edName->text();
            const QString first = edFirstname->text();
            const QString sex = cbSex->currentText();
            // Each step adds one field, and the chain stops at the first that finds nothing. With
            // "Sm", "J" and a birth date that fits nobody, the first two steps succeed, the third
            // fails and the sex is not tried. The options let part of a word match in any case.
            if (table->Locate(QStringLiteral("Name"), {name}, options) &&
                table->Locate(QStringLiteral("Name;CName"), {name, first}, options) &&
                table->Locate(QStringLiteral("Name;CName;BDate"), {name, first, birth}, options))
                (void)table->Locate(QStringLiteral("Name;CName;BDate;Sex"), {name, first, birth, sex}, options);
        }
        table->Refresh();
    } catch (const Exception &e) {
        // Logged without a message box, which would otherwise interrupt the operator at every
        // keystroke.
        DBLogException(QStringLiteral("Find Patient: \"") + table->TableName() + QStringLiteral("\"\r") + e.Message());
    }
}

// Accepts a readable date without a word. Otherwise the warning names the expected format: OK
// returns to the edit for a correction, and Cancel replaces the text. In veterinary mode BirthDate
// falls back to 1900, so the warning does not appear.
void TfmDBFind::edBirthDateExit()
{
    double value = 0;
    if (BirthDate(value)) return;
    const QString text = TranslateText(QStringLiteral("Field ")) + QLatin1Char('"') + lbBirthDate->text() +
                         QStringLiteral("\": ") + FormatSettings().ShortDateFormat +
                         TranslateText(QStringLiteral(" is the correct input format!"));
    if (MessageDlg(text, TMsgDlgType::mtWarning, mbOK | mbCancel) == mrOk) {
        edBirthDate->setFocus();
        return;
    }
    // Writes the text of date value 0, the same value BirthDate gives for unreadable text.
    edBirthDate->setText(DateTimeToStr(0));
}

// Completes what was typed from the current row, so "Sm" becomes "Smith" if the search stopped
// there. The blocker keeps this change from starting another search.
void TfmDBFind::edNameExit()
{
    const QSignalBlocker blocker(edName);
    edName->setText(CurrentPatientText("Name"));
}

void TfmDBFind::edFirstnameExit()
{
    const QSignalBlocker blocker(edFirstname);
    edFirstname->setText(CurrentPatientText("CName"));
}

bool TfmDBFind::eventFilter(QObject *Watched, QEvent *Event)
{
    // The visibility test keeps a focus change on a hidden dialog from altering the edits or
    // raising the date warning.
    if (Event->type() == QEvent::FocusOut && isVisible()) {
        if (Watched == edName) edNameExit();
        if (Watched == edFirstname) edFirstnameExit();
        if (Watched == edBirthDate) edBirthDateExit();
    }
    // The event is passed on, so the edits still handle their own loss of focus.
    return QDialog::eventFilter(Watched, Event);
}
