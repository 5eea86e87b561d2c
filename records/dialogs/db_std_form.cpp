/*
 * Shows patients with their examinations and, on OK, writes the numbers of the current rows into
 * the module's process record. BuildForm creates the widgets and binds them to the data sources
 * given at creation. Each show then runs FormShow and FormActivate, which restore the sort order,
 * reread the examinations and rebuild the information text. While the dialog is open, data links
 * repeat the last two steps as rows change. OK, Cancel and reject all end in done, which FormClose
 * can stop because of a bad birth date.
 */
#include "records/dialogs/db_std_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/help/context_help.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/animal_birth_year.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "platform/db/dataset_model.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/batch/batch_abort.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_edits.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/controls/db_navigator.h"
#include "records/dialogs/db_find_form.h"
#include "records/exam/siro_data.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kFormViewMemoHeight = 368;
constexpr int kMemoHeight = 90;
// With this check type the examinations box stays hidden and no information text is built. The
// comparison heeds case, so the type must be in upper case to match.
const QString kNON = QStringLiteral("NON");

// -1 for a null field or one the data set lacks.
int IntegerOrNone(TDataSet *DataSet, const char *Name)
{
    // A missing, closed or empty data set counts as no value too, so callers can ask without
    // checking first.
    if (!DataSet || !DataSet->Active() || !DataSet->HasCurrentRow()) return -1;
    const TField *field = DataSet->FindField(QLatin1String(Name));
    if (!field || field->IsNull()) return -1;
    return field->AsInteger();
}
} // namespace

TfmDBStd::TfmDBStd(TDM1 &Module, QWidget *Parent)
    : TfmDBStd(Module, WorkingSources(Module), QStringLiteral("fmDBStd"), QStringLiteral("DataBase - Standard"), Parent)
{
}

TfmDBStd::TfmDBStd(TDM1 &Module, const TDBSources &Sources, const QString &Name, const QString &Caption,
                   QWidget *Parent)
    : QDialog(Parent), m_module(Module), m_sources(Sources)
{
    setObjectName(Name);
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildForm();
    InitForm(this);
    FormCreate(Caption);
}

TfmDBStd::~TfmDBStd()
{
    UnregisterForm(this);
}

// Widgets get their panel or the dialog as parent, so Qt deletes them along with it. The data
// links come last because their handlers use widgets made further up.
void TfmDBStd::BuildForm()
{
    gbPatients = Named(new QGroupBox(QStringLiteral("Patients"), this), "gbPatients");
    DBGridPatients = Named(new TDBGrid(gbPatients), "DBGridPatients");
    DBGridPatients->SetReadOnly(true);
    DBGridPatients->SetDataSource(m_sources.Patients);

    pnButtonsPatients = Named(new QWidget(gbPatients), "pnButtonsPatients");
    btnFind = Named(new QToolButton(pnButtonsPatients), "btnFind");
    btnFind->setText(QStringLiteral("?"));
    btnFind->setToolTip(QStringLiteral("Search Patient"));
    btnDisplayForm = Named(new QToolButton(pnButtonsPatients), "btnDisplayForm");
    btnDisplayForm->setText(QStringLiteral("Form"));
    btnDisplayForm->setToolTip(QStringLiteral("Show Form"));
    btnDisplayForm->setCheckable(true);
    btnDisplayTable = Named(new QToolButton(pnButtonsPatients), "btnDisplayTable");
    btnDisplayTable->setText(QStringLiteral("Table"));
    btnDisplayTable->setToolTip(QStringLiteral("Show Table"));
    btnDisplayTable->setCheckable(true);
    btnDisplayTable->setChecked(true);
    // A button group is exclusive by default, so checking one view button unchecks the other.
    // FormActivate relies on this when it asks btnDisplayForm which view is on.
    m_viewGroup = new QButtonGroup(this);
    m_viewGroup->addButton(btnDisplayForm);
    m_viewGroup->addButton(btnDisplayTable);
    lbPatSort = Named(new QLabel(QStringLiteral("Patient Sort Order"), pnButtonsPatients), "lbPatSort");
    cbPatSort = Named(new QComboBox(pnButtonsPatients), "cbPatSort");
    // These entries last until the first show, when FormActivate replaces them with the orders the
    // module lists.
    cbPatSort->addItems({QStringLiteral("Last Check"), QStringLiteral("Name")});
    dbnavPatients = Named(
        new TDBNavigator({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast},
                         pnButtonsPatients),
        "dbnavPatients");
    dbnavPatients->SetDataSource(m_sources.Patients);
    dbnavPatients->SetHints({QStringLiteral("First Patient"), QStringLiteral("Prior Patient"),
                             QStringLiteral("Next Patient"), QStringLiteral("Last Patient")});
    btnOK = Named(new QPushButton(QStringLiteral("OK"), pnButtonsPatients), "btnOK");
    btnOK->setToolTip(QStringLiteral("Confirm Selection"));
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), pnButtonsPatients), "btnCancel");
    btnCancel->setToolTip(QStringLiteral("Cancel Selection"));
    auto *buttons = new QHBoxLayout(pnButtonsPatients);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnFind);
    buttons->addWidget(btnDisplayForm);
    buttons->addWidget(btnDisplayTable);
    buttons->addSpacing(12);
    buttons->addWidget(lbPatSort);
    buttons->addWidget(cbPatSort);
    buttons->addSpacing(12);
    buttons->addWidget(dbnavPatients);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    pnMemoPatients = Named(new QWidget(gbPatients), "pnMemoPatients");
    pcPatients = Named(new QTabWidget(pnMemoPatients), "pcPatients");
    dbmemNotice = Named(new TDBMemo(pcPatients), "dbmemNotice");
    dbmemNotice->SetDataSource(m_sources.Patients);
    dbmemNotice->SetDataField(QStringLiteral("Notice"));
    pcPatients->addTab(dbmemNotice, QStringLiteral("Diagnosis"));
    auto *memoLayout = new QVBoxLayout(pnMemoPatients);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(pcPatients);
    pnMemoPatients->setFixedHeight(kMemoHeight);

    pnPatientsForm = Named(new QWidget(gbPatients), "pnPatientsForm");
    lbName = Named(new QLabel(QStringLiteral("Family Name"), pnPatientsForm), "lbName");
    lbFirstName = Named(new QLabel(QStringLiteral("First Name"), pnPatientsForm), "lbFirstName");
    lbBirthDate = Named(new QLabel(QStringLiteral("Date of Birth"), pnPatientsForm), "lbBirthDate");
    lbPatKey = Named(new QLabel(QStringLiteral("ID - Number"), pnPatientsForm), "lbPatKey");
    lbSex = Named(new QLabel(QStringLiteral("Sex"), pnPatientsForm), "lbSex");
    lbAssurance = Named(new QLabel(QStringLiteral("Insurance"), pnPatientsForm), "lbAssurance");
    auto edit = [this](const char *Name, const char *Field) {
        auto *e = Named(new TDBEdit(pnPatientsForm), Name);
        e->SetDataSource(m_sources.Patients);
        e->SetDataField(QLatin1String(Field));
        return e;
    };
    dbedName = edit("dbedName", "Name");
    dbedCName = edit("dbedCName", "CName");
    dbedBDate = edit("dbedBDate", "BDate");
    // Ten characters hold a full date such as 31.12.1999 but leave no room for a time.
    dbedBDate->SetMaxTextLength(10);
    dbedPatKey = edit("dbedPatKey", "PatKey");
    dbcbSex = Named(new TDBComboBox(pnPatientsForm), "dbcbSex");
    dbcbSex->addItems({QStringLiteral("F"), QStringLiteral("M")});
    dbcbSex->SetDataSource(m_sources.Patients);
    dbcbSex->SetDataField(QStringLiteral("Sex"));
    dbedAssurance = edit("dbedAssurance", "Assurance");
    auto *form = new QFormLayout(pnPatientsForm);
    form->addRow(lbName, dbedName);
    form->addRow(lbFirstName, dbedCName);
    form->addRow(lbBirthDate, dbedBDate);
    form->addRow(lbPatKey, dbedPatKey);
    form->addRow(lbSex, dbcbSex);
    form->addRow(lbAssurance, dbedAssurance);
    // The form and the patient grid share one place in the layout, and the dialog starts with the
    // grid.
    pnPatientsForm->hide();

    auto *patients = new QVBoxLayout(gbPatients);
    patients->addWidget(DBGridPatients, 1);
    patients->addWidget(pnPatientsForm, 1);
    patients->addWidget(pnButtonsPatients);
    patients->addWidget(pnMemoPatients);

    gbExamins = Named(new QGroupBox(QStringLiteral("Examinations"), this), "gbExamins");
    DBGridExamins = Named(new TDBGrid(gbExamins), "DBGridExamins");
    DBGridExamins->SetRowSelect(true);
    DBGridExamins->SetReadOnly(true);
    DBGridExamins->SetDataSource(m_sources.Examins);
    pnButtonsExamins = Named(new QWidget(gbExamins), "pnButtonsExamins");
    dbnavChecks = Named(
        new TDBNavigator({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast},
                         pnButtonsExamins),
        "dbnavChecks");
    dbnavChecks->SetDataSource(m_sources.Examins);
    dbnavChecks->SetHints({QStringLiteral("First Examination"), QStringLiteral("Prior Examination"),
                           QStringLiteral("Next Examination"), QStringLiteral("Last Examination")});
    auto *examButtons = new QHBoxLayout(pnButtonsExamins);
    examButtons->setContentsMargins(0, 0, 0, 0);
    examButtons->addWidget(dbnavChecks);
    examButtons->addStretch(1);

    pnMemoExamin = Named(new QWidget(gbExamins), "pnMemoExamin");
    pcExamin = Named(new QTabWidget(pnMemoExamin), "pcExamin");
    memTextInfo = Named(new QPlainTextEdit(pcExamin), "memTextInfo");
    memTextInfo->setReadOnly(true);
    memTextInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTextInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dbmemComment = Named(new TDBMemo(pcExamin), "dbmemComment");
    dbmemComment->setToolTip(QStringLiteral("Comment of Examination"));
    dbmemComment->SetDataSource(m_sources.Examins);
    dbmemComment->SetDataField(QStringLiteral("Comment"));
    dbmemDiagnosis = Named(new TDBMemo(pcExamin), "dbmemDiagnosis");
    dbmemDiagnosis->setToolTip(QStringLiteral("Result of Examination"));
    dbmemDiagnosis->SetDataSource(m_sources.Examins);
    dbmemDiagnosis->SetDataField(QStringLiteral("Diagnosis"));
    pcExamin->addTab(memTextInfo, QStringLiteral("Information"));
    pcExamin->addTab(dbmemComment, QStringLiteral("Comment"));
    pcExamin->addTab(dbmemDiagnosis, QStringLiteral("Result"));
    auto *examMemo = new QVBoxLayout(pnMemoExamin);
    examMemo->setContentsMargins(0, 0, 0, 0);
    examMemo->addWidget(pcExamin);
    pnMemoExamin->setFixedHeight(130);
    auto *examins = new QVBoxLayout(gbExamins);
    examins->addWidget(DBGridExamins, 1);
    examins->addWidget(pnButtonsExamins);
    examins->addWidget(pnMemoExamin);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbPatients, 1);
    layout->addWidget(gbExamins, 1);
    resize(900, 700);

    connect(btnFind, &QToolButton::clicked, this, [this] { btnFindClick(); });
    connect(btnDisplayForm, &QToolButton::clicked, this, &TfmDBStd::btnDisplayFormClick);
    connect(btnDisplayTable, &QToolButton::clicked, this, &TfmDBStd::btnDisplayTableClick);
    // activated is sent when the operator picks an entry and not on setCurrentIndex, so filling
    // the combo from code does not store an order.
    connect(cbPatSort, &QComboBox::activated, this, &TfmDBStd::cbPatSortChange);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfmDBStd::btnCancelClick);
    connect(DBGridPatients, &TDBGrid::Entered, this, &TfmDBStd::DBGridPatientsEnter);
    // Changes of the patient row while the dialog is hidden need no reread, since FormActivate
    // does one at each show.
    m_patientsLink.OnChange = [this] {
        if (isVisible()) RefreshExamins();
    };
    m_patientsLink.SetDataSource(m_sources.Patients);
    // A move among the examinations or checks rereads nothing; it just rebuilds the information
    // text for the new row.
    m_examinsLink.OnChange = [this] { DBGridExaminsDrawColumnCell(); };
    m_checksLink.OnChange = [this] { DBGridExaminsDrawColumnCell(); };
    m_examinsLink.SetDataSource(m_sources.Examins);
    m_checksLink.SetDataSource(m_sources.Checks);
}

void TfmDBStd::FormCreate(const QString &Caption)
{
    setWindowTitle(GetAppTitle() + QLatin1Char(' ') + GetShortVersion() + QStringLiteral(" - ") +
                   TranslateText(Caption));
    // setFixedHeight made minimum and maximum equal, so maximumHeight gives the intended height
    // even before the first layout, when height() need not. btnDisplayTableClick returns to this
    // value.
    m_memoPatientsHeight = pnMemoPatients->maximumHeight();
    pcExamin->setCurrentWidget(memTextInfo);
    m_examMode = true;
}

// The type comes from the module's working process record, also when the dialog was created with
// other sources.
QString TfmDBStd::WorkCheckType() const
{
    return m_module.DBProcess.CheckType;
}

void TfmDBStd::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The window may be moved but not sized (the move lock has no counterpart here).
    setFixedSize(size());
    CenterOnScreen(this);
    // Derived dialogs override FormShow to prepare their own widgets. Both calls are repeated at
    // every show event, so neither may assume that it runs once.
    FormShow();
    FormActivate();
}

void TfmDBStd::FormActivate()
{
    // The examinations box needs all three: examination mode, a check type other than NON, and the
    // table view.
    gbExamins->setVisible(m_examMode && WorkCheckType() != kNON && !btnDisplayForm->isChecked());
    QStringList orders;
    m_module.ListPatientOrders(orders);
    {
        const QSignalBlocker blocker(cbPatSort);
        cbPatSort->clear();
        cbPatSort->addItems(orders);
        const QString name = TranslateText(QStringLiteral("Name"));
        // The order is looked up by its text, not its position. Without an ini file or a stored
        // entry, or with a text no longer listed, the translated "Name" is used. If that is
        // missing as well, the index is -1 and ApplySortOrder leaves the module's order as it was.
        QString wanted = name;
        if (TExtInifile *ini = m_module.DatabaseIni())
            wanted = ini->ReadString(QStringLiteral("Control"), QStringLiteral("SortOrder"), name);
        int index = cbPatSort->findText(wanted);
        if (index < 0) index = cbPatSort->findText(name);
        cbPatSort->setCurrentIndex(index);
    }
    // Nothing is written here: the order was just read, and a fallback to "Name" would otherwise
    // replace the stored choice.
    ApplySortOrder(false);
    // Clears the flag that an earlier btnCancelClick may have set.
    SetBatchAbortFlag(false);
    unsetCursor();
    RefreshExamins();
    // Called outright because RefreshExamins can return without rereading, and then no change
    // notice need follow.
    DBGridExaminsDrawColumnCell();
}

void TfmDBStd::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // Losing the activation raises the same event, so isActiveWindow limits the reread to the
    // moment the window gets it back.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) RefreshExamins();
}

// Another workstation on the same database may have stored examinations since the rows were
// read; a pending edit is left alone.
void TfmDBStd::RefreshExamins()
{
    TDataSet *examins = m_sources.Examins ? m_sources.Examins->DataSet() : nullptr;
    if (!examins || !examins->Active() || examins->State() != TDataSetState::dsBrowse) return;
    // A failure goes to the log and not to a message box. A box would take the activation away,
    // and closing it would lead changeEvent back here, to fail again.
    try {
        examins->Refresh();
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Refreshing the examinations: ") + e.Message());
    }
}

void TfmDBStd::cbPatSortChange(int)
{
    ApplySortOrder(true);
}

void TfmDBStd::ApplySortOrder(bool Write)
{
    const int index = cbPatSort->currentIndex();
    if (index < 0) return;
    // The module counts its orders from 1 and the combo from 0, so the first entry is passed as 1.
    // This relies on the combo keeping the sequence of ListPatientOrders.
    m_module.SetPatientOrder(index + 1);
    if (!Write) return;
    // The order is already in effect here. Without an ini file, or when writing fails, it still
    // holds for the open dialog but is not remembered.
    if (TExtInifile *ini = m_module.DatabaseIni()) {
        try {
            ini->WriteString(QStringLiteral("Control"), QStringLiteral("SortOrder"), cbPatSort->currentText());
        } catch (const Exception &e) {
            DBError(e.Message());
        }
    }
}

// The patient form takes the place of the grid: beside the tall memo both would not fit the
// fixed window.
void TfmDBStd::btnDisplayFormClick()
{
    // FormClose also calls this without a click, so the button has to be checked here to agree
    // with the view.
    btnDisplayForm->setChecked(true);
    gbExamins->hide();
    DBGridPatients->hide();
    pnMemoPatients->setFixedHeight(kFormViewMemoHeight);
    pnPatientsForm->show();
}

void TfmDBStd::btnDisplayTableClick()
{
    btnDisplayTable->setChecked(true);
    // The memo shrinks and the form goes before the grid returns, so the tall parts are not
    // visible together in the fixed window.
    pnMemoPatients->setFixedHeight(m_memoPatientsHeight);
    pnPatientsForm->hide();
    DBGridPatients->show();
    gbExamins->setVisible(WorkCheckType() != kNON);
}

void TfmDBStd::btnFindClick()
{
    // Tag 0 searches the working database, so empty transfer sources are enough. The search moves
    // the patient row itself, which is why the result of RunModal is not used.
    TfmDBFind find(m_module, 0, TDBSources(), this);
    find.SetVeterinaryMode(m_veterinary);
    RunModal(find);
}

void TfmDBStd::btnOKClick()
{
    TDBProcess &process = m_module.DBProcess;
    // Values that cannot be read are stored as -1: patient 7 without an examination row gives
    // PatNo 7 and CheckNo -1. Code that uses the process record must expect this.
    process.PatNo = IntegerOrNone(m_sources.Patients ? m_sources.Patients->DataSet() : nullptr, "PatNo");
    process.CheckNo = IntegerOrNone(m_sources.Examins ? m_sources.Examins->DataSet() : nullptr, "CheckNo");
    process.CheckIdx = m_module.tbChecks.Active() && m_module.tbChecks.FindField(QStringLiteral("CheckIdx"))
                           ? IntegerOrNone(&m_module.tbChecks, "CheckIdx")
                           : -1;
    TSIROdata *record = m_module.Record();
    // The patient's data is loaded from the current row of the patients table. A failure is passed
    // to DBLogException and does not change the result given to done.
    if (record && !record->LoadPatient(m_module.tbPatients))
        DBLogException(QStringLiteral("DBWrite: Can not read table of patients"));
    // The numbers are stored before FormClose has its say. If it keeps the dialog open, the next
    // OK overwrites them.
    done(mrOk);
}

void TfmDBStd::btnCancelClick()
{
    SetBatchAbortFlag(true);
    m_module.StopFlag = true;
    // The navigator was built with the four moving buttons, so the cancel action is requested from
    // code. It comes before done, where FormClose reads the birth date box.
    dbnavPatients->BtnClick(TNavigateBtn::nbCancel);
    done(mrCancel);
}

// Qt calls this for Esc and for the window's close button. The result is the same as for Cancel,
// but the abort flag and StopFlag stay as they are.
void TfmDBStd::reject()
{
    done(mrCancel);
}

void TfmDBStd::done(int Result)
{
    // Returning without QDialog::done keeps the dialog open, whichever way the operator tried to
    // leave it.
    if (!FormClose()) return;
    QDialog::done(Result);
}

bool TfmDBStd::FormClose()
{
    const QString text = dbedBDate->text().trimmed();
    // An empty date is allowed. In veterinary mode the text is not tested at all, as the box may
    // then hold just a year of birth.
    if (text.isEmpty() || m_veterinary) return true;
    TDateTime value = 0;
    if (TryStrToDateTime(text, value)) return true;
    DBWarning(TranslateFormat(QStringLiteral("No valid date: %s is the correct input format!"),
                              {FormatSettings().ShortDateFormat}));
    // The date box sits on the form panel, which is hidden in the table view and could not show
    // the focus there, so the view is switched first.
    if (!pnPatientsForm->isVisible()) btnDisplayFormClick();
    dbedBDate->setFocus();
    return false;
}

void TfmDBStd::DBGridPatientsEnter()
{
    // Finds the column by its field name, whatever its position or case, and gives it the items of
    // dbcbSex, so grid and form offer the same choice. Columns without a field are skipped.
    for (int column = 0; column < DBGridPatients->Model()->columnCount(); ++column) {
        const TField *field = DBGridPatients->Model()->ColumnField(column);
        if (!field || field->FieldName().compare(QLatin1String("Sex"), Qt::CaseInsensitive) != 0) continue;
        QStringList items;
        for (int i = 0; i < dbcbSex->count(); ++i)
            items << dbcbSex->itemText(i);
        DBGridPatients->SetPickList(column, items);
    }
}

void TfmDBStd::ShowInfoLines(bool Show, TDataSet *Examins, TDataSet *Checks)
{
    TSIROdata *record = m_module.Record();
    QStringList lines;
    // If a condition fails, lines stays empty and the text of the row shown before is cleared.
    if (Show && record && Examins && Checks && Examins->Active() && Checks->Active())
        record->ShowCheckInfo(*Examins, *Checks, lines);
    memTextInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Paints no cell: it decides whether the current examination can be described and has
// ShowInfoLines fill or clear the memo.
void TfmDBStd::DBGridExaminsDrawColumnCell()
{
    TDataSet *examins = m_sources.Examins ? m_sources.Examins->DataSet() : nullptr;
    TDataSet *checks = m_sources.Checks ? m_sources.Checks->DataSet() : nullptr;
    const TSIROdata *record = m_module.Record();
    // Only the record's type is converted to upper case. A record type "abc" therefore matches a
    // working type "ABC" but not "Abc".
    bool show = record && record->GetCheckType().toUpper() == WorkCheckType() && WorkCheckType() != kNON;
    // IntegerOrNone gives -1 for a check table that is closed or has no current row, so the text
    // is cleared in those cases.
    show = show && IntegerOrNone(checks, "CheckNo") >= 0;
    ShowInfoLines(show, examins, checks);
}

void TfmDBStd::keyPressEvent(QKeyEvent *Event)
{
    // Returning without the base call leaves the event accepted, so F1 does not travel on to the
    // parent window.
    if (Event->key() == Qt::Key_F1) {
        ShowContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfmDBStd::SetVeterinaryMode(bool On)
{
    // Besides the labels, this flag switches off the date test in FormClose and is handed to the
    // search dialog by btnFindClick.
    m_veterinary = On;
    if (On) {
        // The data fields stay the same: Name then holds the animal and CName the owner. Both
        // branches set all three labels, so the mode can be switched back and forth.
        lbName->setText(TranslateText(QStringLiteral("Animal Name")));
        lbFirstName->setText(TranslateText(QStringLiteral("Owner Name")));
        lbBirthDate->setText(
            TranslateText(UseAnimalBirthYear() ? QStringLiteral("Year of Birth") : QStringLiteral("Date of Birth")));
    } else {
        lbName->setText(TranslateText(QStringLiteral("Family Name")));
        lbFirstName->setText(TranslateText(QStringLiteral("First Name")));
        lbBirthDate->setText(TranslateText(QStringLiteral("Date of Birth")));
    }
}
