// The exports to and imports from the transfer database: one examination, one patient or the
// whole database.

#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/batch/batch_abort.h"
#include "records/batch/dm_batch.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_navigator.h"
#include "records/dialogs/db_transfer_form.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// The texts of one direction.
struct TDirectionTexts
{
    const char *ExamEmpty;
    const char *ExamExists;
    const char *PatientEmpty;
    const char *PatientSummary;
    const char *DatabaseEmpty;
    const char *DatabaseSummary;
};

// Filled by position, so the texts must stand in the order of the fields. The numbers go in by
// position too, through calls both directions share: examinations, errors for a patient; patients,
// examinations, errors for a database.
const TDirectionTexts kExportTexts{
    "Export Examination: Database is empty!",
    "Export: Examination already exists in transfer database!",
    "Export Patient: Database is empty!",
    "Export Patient\rExported examinations: %d\rErrors: %d",
    "Export Database: Database is empty!",
    "Export Database\rExported patients: %d\rExported examinations: %d\rErrors: %d",
};

const TDirectionTexts kImportTexts{
    "Import Examination: Database is empty!",
    "Import: Examination already exists in database!",
    "Import Patient: Database is empty!",
    "Import Patient\rImported examinations: %d\rErrors: %d",
    "Import Database: Database is empty!",
    "Import Database\rImported patients: %d\rImported examinations: %d\rErrors: %d",
};

const TDirectionTexts &Texts(bool Import)
{
    return Import ? kImportTexts : kExportTexts;
}

QString Tr(const char *Text)
{
    return TranslateText(QString::fromLatin1(Text));
}

QString TrFormat(const char *Format, std::initializer_list<TVarRec> Args)
{
    return TranslateFormat(QString::fromLatin1(Format), Args);
}

// A progress window on screen while a loop runs; hidden again when the loop ends.
class TProgressShown
{
public:
    explicit TProgressShown(QDialog &Dialog) : m_dialog(Dialog)
    {
        // Qt applies a change of modality only to a hidden dialog, so this has to come before
        // show().
        m_dialog.setModal(false);
        m_dialog.show();
        // The loops that follow keep the thread busy; handling events here gives the window a
        // chance to appear first.
        QCoreApplication::processEvents();
    }
    ~TProgressShown() { m_dialog.hide(); }
    TProgressShown(const TProgressShown &) = delete;
    TProgressShown &operator=(const TProgressShown &) = delete;

private:
    // Held by reference: the dialog must outlive this object, so the callers create the dialog
    // first.
    QDialog &m_dialog;
};

// While a whole database moves, the dialog only shows progress: no browsing, no memos.
void SetBrowsing(TfmDBStd &Dialog, bool On)
{
    Dialog.btnOK->setEnabled(On);
    Dialog.dbnavPatients->setEnabled(On);
    Dialog.dbnavChecks->setEnabled(On);
    Dialog.btnFind->setEnabled(On);
    Dialog.pnMemoPatients->setVisible(On);
    Dialog.pnMemoExamin->setVisible(On);
    QCoreApplication::processEvents();
}

} // namespace

// The dialog of a transfer: the export dialog on the working database, or the import dialog
// on the transfer database.
static std::unique_ptr<TfmDBStd> MakeTransferDialog(TDMBatch &Batch, bool Import)
{
    if (Import) return std::make_unique<TfmDBImport>(Batch.Module(), Batch.TransferSources());
    return std::make_unique<TfmDBExport>(Batch.Module());
}

// Copies the source's current examination, and its patient too when the destination lacks that
// one. Cancel, an empty source, an examination already present and a failed copy all give false.
bool TDMBatch::TransferSingleExam(bool Import)
{
    const TDirectionTexts &texts = Texts(Import);
    std::unique_ptr<TfmDBStd> dialog = MakeTransferDialog(*this, Import);
    Preamble(Import);
    TDBProcess &src = Import ? TransferProcess : m_dm.DBProcess;
    TDBProcess &dst = Import ? m_dm.DBProcess : TransferProcess;
    bool result = false;
    // The chain stops at the first failure, so the dialog appears only once both databases are
    // open. A failure and a cancelled dialog alike fall through to the closing calls.
    if (UpdateAlias(TransferProcess) && OpenProcess(TransferProcess) && OpenProcess(ProtoProcess) &&
        RunModal(*dialog) == mrOk) {
        TWaitCursor wait;
        if (!src.Patients->HasCurrentRow()) {
            DBInfo(Tr(texts.ExamEmpty));
        } else {
            bool known = LocatePat(src, dst);
            // Examinations are looked up only under a patient the destination already has. If both
            // are there, nothing is written; if only the patient is, the examination alone is
            // copied.
            if (known && LocateExamin(src, dst)) {
                DBInfo(Tr(texts.ExamExists));
            } else {
                if (!known) known = TransferPat(src, dst);
                if (known) {
                    // A patient without an examination of the type is exported alone.
                    result = !src.Examins->HasCurrentRow() ||
                             TransferWholeExamin(src, dst, Import ? TCheckRows::Lenient : TCheckRows::Strict, true);
                }
            }
        }
    }
    // Neither process is left open, also when the other failed to open.
    CloseProcess(TransferProcess);
    CloseProcess(ProtoProcess);
    return result;
}

// Copies those examinations of the source's current patient that the destination does not hold
// yet. A failed examination does not end the run: it is counted and the loop goes on.
bool TDMBatch::TransferPatientExams(bool Import)
{
    const TDirectionTexts &texts = Texts(Import);
    // A cancel left over from an earlier run must not count against this one.
    SetBatchAbortFlag(false);
    std::unique_ptr<TfmDBStd> dialog = MakeTransferDialog(*this, Import);
    Preamble(Import);
    TDBProcess &src = Import ? TransferProcess : m_dm.DBProcess;
    TDBProcess &dst = Import ? m_dm.DBProcess : TransferProcess;
    bool result = false;
    if (UpdateAlias(TransferProcess) && OpenProcess(TransferProcess) && OpenProcess(ProtoProcess) &&
        RunModal(*dialog) == mrOk) {
        if (!src.Patients->HasCurrentRow()) {
            DBInfo(Tr(texts.PatientEmpty));
        } else {
            // Declared outside the block of the wait cursor, so the window is still up while the
            // summary shows, but the cursor object is already gone.
            TProgressShown progress(*dialog);
            int visited = 0;
            int errors = 0;
            {
                TWaitCursor wait;
                // TransferPat runs only when the patient was not found. If it fails as well, that
                // counts as one error and the loop is skipped, since the examinations would have
                // no patient to belong to.
                const bool known = LocatePat(src, dst) || TransferPat(src, dst);
                if (!known) ++errors;
                TTable &examins = *src.Examins;
                if (known) examins.First();
                for (; known && !examins.Eof() && ProcessEvents(); examins.Next()) {
                    // Counted before the lookup, so examinations the destination already has are
                    // in the total: of 5 examinations with 2 already there and 1 failing, the
                    // summary shows 5 and 1.
                    ++visited;
                    if (LocateExamin(src, dst)) continue;
                    if (!TransferWholeExamin(src, dst, TCheckRows::Lenient, true)) ++errors;
                }
            }
            DBInfo(TrFormat(texts.PatientSummary, {visited, errors}));
            result = errors == 0;
        }
    }
    CloseProcess(TransferProcess);
    CloseProcess(ProtoProcess);
    return result;
}

bool TDMBatch::ExportExam()
{
    return TransferSingleExam(false);
}

bool TDMBatch::ImportExam()
{
    return TransferSingleExam(true);
}

bool TDMBatch::ExportPatient()
{
    return TransferPatientExams(false);
}

bool TDMBatch::ImportPatient()
{
    return TransferPatientExams(true);
}

// Walks the patients of the source without asking for a choice: the dialog is not run modally
// here, only shown as a progress window. The result is false when a database cannot be opened,
// when the source has no patients and when a copy failed.
bool TDMBatch::TransferDatabase(bool Import, bool Reported)
{
    const TDirectionTexts &texts = Texts(Import);
    SetBatchAbortFlag(false);
    std::unique_ptr<TfmDBStd> dialog = MakeTransferDialog(*this, Import);
    Preamble(Import);
    TDBProcess &src = Import ? TransferProcess : m_dm.DBProcess;
    TDBProcess &dst = Import ? m_dm.DBProcess : TransferProcess;
    // Imports are checked strictly: what the transfer database brings may come from elsewhere.
    const TCheckRows check = Import ? TCheckRows::Strict : TCheckRows::Lenient;
    // An export takes only the examinations created within its date range.
    const auto wanted = [this, Import](TTable &Examins) {
        if (Import) return true;
        const TDateTime created = Examins.FieldByName(QStringLiteral("CreationDate"))->AsDateTime();
        // Both ends belong to the range and the time of day counts: with ExportTo at 12:00, an
        // examination created at 12:00 is taken and one created at 12:01 that day is not.
        return created >= ExportFrom && created <= ExportTo;
    };
    bool result = false;
    if (!UpdateAlias(TransferProcess) || !OpenProcess(TransferProcess) || !OpenProcess(ProtoProcess)) {
        if (Import && !Reported) DBError(Tr("Import Database: Database is not available!"));
    } else {
        TTable &patients = *src.Patients;
        patients.First();
        if (!patients.HasCurrentRow()) {
            DBInfo(Tr(texts.DatabaseEmpty));
        } else {
            TCounts counts;
            SetBrowsing(*dialog, false);
            {
                // Both objects end with this block in reverse order: the wait cursor goes first,
                // then the window is hidden, and only then does the summary appear.
                TProgressShown progress(*dialog);
                TWaitCursor wait;
                // The dialog applies the operator's patient order when it shows: from its first row.
                patients.First();
                for (; !patients.Eof() && ProcessEvents(); patients.Next()) {
                    // Counted, and copied if missing, whatever the dates of the examinations: an
                    // export also carries over a patient with none in the range.
                    ++counts.Patients;
                    const bool found = LocatePat(src, dst);
                    if (!found && !TransferPat(src, dst)) {
                        // A patient that did not arrive is a failure like an examination.
                        ++counts.Errors;
                        continue;
                    }
                    // Cancel stops both directions after the examination under way.
                    TTable &examins = *src.Examins;
                    for (examins.First(); !examins.Eof() && !BatchAbortFlag(); examins.Next()) {
                        if (!wanted(examins)) continue;
                        ++counts.Examinations;
                        QCoreApplication::processEvents();
                        // A patient copied just now has no examinations in the destination yet, so
                        // the lookup is needed only for one that was found.
                        if (found && LocateExamin(src, dst)) continue;
                        if (!TransferWholeExamin(src, dst, check, true)) ++counts.Errors;
                    }
                }
            }
            DBInfo(TrFormat(texts.DatabaseSummary, {counts.Patients, counts.Examinations, counts.Errors}));
            SetBrowsing(*dialog, true);
            result = counts.Errors == 0;
        }
    }
    CloseProcess(TransferProcess);
    CloseProcess(ProtoProcess);
    return result;
}

bool TDMBatch::ExportDatabase()
{
    return TransferDatabase(false, false);
}

bool TDMBatch::ImportDatabase(QIODevice *Report)
{
    // Lives until TransferDatabase has returned, so it covers the whole run.
    TScopedDBReportStream report(Report);
    return TransferDatabase(true, Report != nullptr);
}
