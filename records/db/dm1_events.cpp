// The events of the module's tables: field labels and the veterinary columns when they open,
// the first and last use of a new patient, the name of a patient posted without one, the
// calculated year and age, and the deletes that take an examination's or a patient's rows
// with them.

#include "common/convert/time_texts.h"
#include "common/log/debug_log.h"
#include "common/stimdevs/animal_birth_year.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/db/query.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"
#include "records/db/load_chooser.h"

#include <memory>
#include <vector>

namespace {

// Birth dates as years: veterinary mode with the year setting.
bool YearMode(bool Veterinary)
{
    return Veterinary && UseAnimalBirthYear();
}

// Shows either the birth date or the year, not both. It is called when the table opens and when
// the mode changes, so the columns come out right in either order.
void ApplyPatientColumns(TDataSet &Patients, bool Veterinary)
{
    // A closed table is caught up later by tbPatientsAfterOpen.
    if (!Patients.Active()) return;
    const bool years = YearMode(Veterinary);
    if (TField *field = Patients.FindField(QStringLiteral("BDate"))) field->SetVisible(!years);
    if (TField *field = Patients.FindField(QStringLiteral("Year"))) field->SetVisible(years);
    if (TField *field = Patients.FindField(QStringLiteral("CName")))
        field->SetDisplayLabel(TranslateText(Veterinary ? QStringLiteral("Owner") : QStringLiteral("First Name")));
}

// Tables a cascading delete writes, opened before its transaction begins (no file is attached
// inside one) and closed after it.
class TDeleteTables
{
public:
    // A table that is already active is not noted in m_opened, so the destructor closes only what
    // was opened here and leaves the module's other open tables alone.
    void Open(TTable &Table)
    {
        if (Table.Active() || !Table.Exists()) return;
        Table.Open();
        m_opened.push_back(&Table);
    }
    // Works with a table object of its own, which only keeps the file open; the module's tables
    // are not touched.
    void OpenCheckTable(const QString &Alias, const QString &TableName)
    {
        auto table = std::make_unique<TTable>();
        table->SetDatabaseName(Alias);
        table->SetTableName(TableName);
        if (!table->Exists()) return;
        table->Open();
        m_own.push_back(std::move(table));
    }
    // Callers declare this object before their transaction. Locals are destroyed in reverse order,
    // so the tables close only after the transaction has ended.
    ~TDeleteTables()
    {
        for (TTable *table : m_opened)
            table->Close();
    }

private:
    // Borrowed from the module, which has to outlive this object.
    std::vector<TTable *> m_opened;
    // Owned here and released after the destructor's body has run.
    std::vector<std::unique_ptr<TTable>> m_own;
};

// The check tables of the types of the patient's examinations (or of one examination's type).
void OpenCheckTablesOf(TDM1 &Module, TDeleteTables &Tables, const QString &Alias, const QStringList &Types)
{
    QStringList done;
    for (const QString &type : Types) {
        const int index = Module.CheckTypeIndex(type);
        // An unknown type, or an index past the end of the list, gives an empty name and is
        // skipped below.
        const QString table = index >= 0 ? Module.CheckTableList.value(index) : QString();
        // Types can share a table; names that differ only in case count as the same one, so it is
        // opened once.
        if (table.isEmpty() || done.contains(table, Qt::CaseInsensitive)) continue;
        done << table;
        Tables.OpenCheckTable(Alias, table);
    }
}

// Asks the examination table by query instead of walking tbExamins, whose filter could hide
// examinations of other types. A failed query throws, which ends the patient's delete before
// anything is removed.
QStringList ExamTypesOfPatient(const QString &Alias, int PatNo)
{
    TQuery query;
    query.SetDatabaseName(Alias);
    query.SetSQL(QStringLiteral("select distinct CheckType from examins where PatNo = :p"));
    query.ParamByName(QStringLiteral("p")).SetAsInteger(PatNo);
    query.Open();
    QStringList types;
    for (query.First(); !query.Eof(); query.Next())
        types << query.Fields(0)->AsString();
    return types;
}

} // namespace

// The handlers keep the address of the module, so it must not move and must live as long as its
// tables can raise events.
TDM1::TEventWiring::TEventWiring(TDM1 &Module)
{
    TDM1 *m = &Module;
    m->tbPatients.AfterOpen = [m](TDataSet &d) { m->tbPatientsAfterOpen(d); };
    m->tbPatients.AfterInsert = [m](TDataSet &d) { m->tbPatientsAfterInsert(d); };
    m->tbPatients.AfterPost = [m](TDataSet &d) { m->tbPatientsAfterPost(d); };
    m->tbPatients.BeforeDelete = [m](TDataSet &d) { m->tbPatientsBeforeDelete(d); };
    m->tbPatients.OnCalcFields = [m](TDataSet &d) { m->tbPatientsCalcFields(d); };
    m->tbExamins.AfterOpen = [m](TDataSet &d) { m->tbExaminsAfterOpen(d); };
    m->tbExamins.AfterPost = [m](TDataSet &d) { m->tbExaminsAfterPost(d); };
    m->tbExamins.BeforeDelete = [m](TDataSet &d) { m->tbExaminsBeforeDelete(d); };
    m->tbChecks.AfterPost = [m](TDataSet &d) { m->tbChecksAfterPost(d); };
    m->tbPicts.AfterOpen = [m](TDataSet &d) { m->tbPictsAfterOpen(d); };
}

// The present label is itself the text to translate and is replaced by the result.
void TDM1::TranslateFieldLabels(TDataSet &DataSet)
{
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *field = DataSet.Fields(i);
        field->SetDisplayLabel(TranslateText(field->DisplayLabel()));
    }
}

// Acts at once on an open patient table and on a load chooser, if there is one. A patient table
// that is still closed takes the stored mode when it opens.
void TDM1::SetVeterinaryMode(bool Veterinary, bool SaveNewWithoutAsking)
{
    // The parameters hide the members of the same name, so this-> is needed here.
    this->Veterinary = Veterinary;
    this->SaveNewWithoutAsking = SaveNewWithoutAsking;
    ApplyPatientColumns(tbPatients, Veterinary);
    if (TLoadChooser *chooser = LoadChooser()) chooser->SetVeterinaryMode(Veterinary);
}

void TDM1::tbPatientsAfterOpen(TDataSet &DataSet)
{
    // Has to come first: ApplyPatientColumns sets an already translated label for CName, which
    // would otherwise be translated again.
    TranslateFieldLabels(DataSet);
    ApplyPatientColumns(DataSet, Veterinary);
}

void TDM1::tbExaminsAfterOpen(TDataSet &DataSet)
{
    TranslateFieldLabels(DataSet);
}

void TDM1::tbPictsAfterOpen(TDataSet &DataSet)
{
    TranslateFieldLabels(DataSet);
}

void TDM1::tbPatientsAfterInsert(TDataSet &DataSet)
{
    // One reading of the clock serves both fields, so the first and last use of a new patient are
    // exactly equal.
    DBProcess.Now = Clock().Now();
    DataSet.FieldByName(QStringLiteral("FirstCheck"))->SetAsDateTime(DBProcess.Now);
    DataSet.FieldByName(QStringLiteral("LastCheck"))->SetAsDateTime(DBProcess.Now);
}

void TDM1::tbPatientsAfterPost(TDataSet &DataSet)
{
    // A patient is never stored without a name: the dialogs and imports could post one.
    TField *name = DataSet.FieldByName(QStringLiteral("Name"));
    if (name->AsString().isEmpty()) {
        const int patNo = DataSet.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        DataSet.Edit();
        name->SetAsString(QStringLiteral("Name_%1").arg(patNo));
        // This post raises the same event again. The name is filled by then, so the inner call
        // only flushes and the nesting ends after one level; patient 17 is stored as "Name_17".
        DataSet.Post();
    }
    tbPatients.FlushBuffers();
}

void TDM1::tbExaminsAfterPost(TDataSet &)
{
    tbExamins.FlushBuffers();
}

void TDM1::tbChecksAfterPost(TDataSet &)
{
    tbChecks.FlushBuffers();
}

// Without a Year field nothing is calculated, not even the age. A missing or unreadable birth date
// gives the year 0 and an empty age.
void TDM1::tbPatientsCalcFields(TDataSet &DataSet)
{
    TField *year = DataSet.FindField(QStringLiteral("Year"));
    if (!year) return;
    TField *age = DataSet.FindField(QStringLiteral("Age"));
    try {
        const TDateTime birth = DataSet.FieldByName(QStringLiteral("BDate"))->AsDateTime();
        // An empty date reads as 0 in Delphi's count of days, so values up to 1 are taken as no
        // birth date.
        if (birth > 1) {
            int y = 0, m = 0, d = 0;
            DecodeDate(birth, y, m, d);
            year->SetAsInteger(y);
            if (age) age->SetAsString(AgeText(true, TranslateText(QStringLiteral("days")), birth, Clock().Now()));
            return;
        }
    } catch (const Exception &) {
    }
    // Reached for a missing date and after an exception alike. If the age text fails after the
    // year was set, the year goes back to 0 too.
    year->SetAsInteger(0);
    if (age) age->Clear();
}

// Removes what belongs to the patient before the row itself goes; an exception from here stops the
// delete of the patient. The order matters: read the types, open the tables, then begin the
// transaction.
void TDM1::tbPatientsBeforeDelete(TDataSet &DataSet)
{
    const int patNo = DataSet.FieldByName(QStringLiteral("PatNo"))->AsInteger();
    // DeleteExamin is handed DBProcess, so the number of the row being deleted has to be in it,
    // whichever patient was current before.
    DBProcess.PatNo = patNo;
    const QString alias = tbPatients.DatabaseName();
    TDeleteTables tables;
    tables.Open(tbExamins);
    tables.Open(tbPicts);
    // The types must be read while the examinations still exist, as they decide which check tables
    // are opened.
    OpenCheckTablesOf(*this, tables, alias, ExamTypesOfPatient(alias, patNo));
    // The examinations and pictures go together, or the patient stays as it was.
    TModuleTransaction transaction(tbPatients);
    // The pictures are tried only after the examinations were deleted. Either failure throws past
    // the Commit.
    if (!DeleteExamin(DBProcess) || DeleteImages(patNo, 0, true, QString()) == kDeleteImagesFailed)
        throw EDatabaseError(QStringLiteral("The examinations of patient %1 cannot be deleted").arg(patNo));
    transaction.Commit();
}

// Clears the steps and pictures of one examination before its row goes; an exception from here
// keeps the row.
void TDM1::tbExaminsBeforeDelete(TDataSet &DataSet)
{
    const int checkNo = DataSet.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
    const int patNo = DataSet.FieldByName(QStringLiteral("PatNo"))->AsInteger();
    const QString type = DataSet.FieldByName(QStringLiteral("CheckType"))->AsString();
    // DeleteChecks is handed DBProcess, so it must name this examination before the call below.
    DBProcess.CheckNo = checkNo;
    const QString alias = tbExamins.DatabaseName();
    TDeleteTables tables;
    tables.Open(tbPicts);
    OpenCheckTablesOf(*this, tables, alias, {type});
    TModuleTransaction transaction(tbExamins);
    // An examination of the program's own type through the module's check table, one of
    // another type (the filter off) through the table of its type.
    if (type.trimmed().compare(DBProcess.CheckType, Qt::CaseInsensitive) == 0 && tbChecks.Active()) {
        if (!DeleteChecks(DBProcess))
            throw EDatabaseError(QStringLiteral("The steps of examination %1 cannot be deleted").arg(checkNo));
    } else {
        // Also taken when the type matches but tbChecks is closed. The examination number is
        // passed directly here, not through DBProcess.
        DeleteExamCheckRows(*this, alias, type, checkNo);
    }
    // Only kDeleteImagesFailed stops the delete; other results let it go on.
    if (DeleteImages(patNo, checkNo, true, QString()) == kDeleteImagesFailed)
        throw EDatabaseError(QStringLiteral("The pictures of examination %1 cannot be deleted").arg(checkNo));
    transaction.Commit();
}
