#include "records/catalogue/table_catalogue.h"

#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "records/exam/siro_data.h"

#include <QDir>
#include <QFileInfo>

namespace {

using T = TFieldType;

// A visible field; the label empty means the field's name.
TFieldDef Field(const QString &name, TFieldType type, int size = 0, const QString &label = QString(), int width = 0)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.DisplayLabel = label;
    def.DisplayWidth = width;
    return def;
}

TFieldDef Hidden(const QString &name, TFieldType type, int size = 0, const QString &label = QString())
{
    TFieldDef def = Field(name, type, size, label);
    def.Hidden = true;
    return def;
}

TFieldDef Required(TFieldDef def)
{
    def.Required = true;
    return def;
}

// The table definition field: its declared default is the version of the table.
TFieldDef TableVersionField(const QString &version)
{
    TFieldDef def = Hidden(QStringLiteral("TableVersion"), T::ftString, 20);
    def.Default = version;
    return def;
}

TIndexDef Primary(const QString &fields)
{
    return TIndexDef{QString(), fields, TIndexOption::ixPrimary};
}

TIndexDef Secondary(const QString &name, const QString &fields)
{
    return TIndexDef{name, fields, {}};
}

// New tables carry the versions the record classes require (no record class asks for another
// check-table version than the base).
const QString kPatTableVersion = QString::fromLatin1(ReqPatTableVersion);
const QString kExamTableVersion = QString::fromLatin1(ReqExamTableVersion);
const QString kCheckTableVersion = QString::fromLatin1(DefCheckTableVersion);

TCatalogueTable PatientsTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("PATIENTS.DB");
    t.Fields = {
        Hidden(QStringLiteral("PatNo"), T::ftAutoInc),
        Hidden(QStringLiteral("LastCheck"), T::ftDateTime),
        Field(QStringLiteral("Name"), T::ftString, 40, QString(), 23),
        Field(QStringLiteral("CName"), T::ftString, 40, QStringLiteral("First Name"), 23),
        Field(QStringLiteral("BDate"), T::ftDate, 0, QStringLiteral("Date of Birth"), 10),
        Field(QStringLiteral("Sex"), T::ftString, 1, QString(), 4),
        Field(QStringLiteral("PatKey"), T::ftString, 40, QStringLiteral("ID - Number"), 16),
        Field(QStringLiteral("Assurance"), T::ftString, 40, QStringLiteral("Insurance"), 16),
        Hidden(QStringLiteral("Notice"), T::ftMemo, 80, QStringLiteral("Diagnosis")),
        Hidden(QStringLiteral("FirstCheck"), T::ftDate, 0, QStringLiteral("First Check")),
        Hidden(QStringLiteral("Version"), T::ftString, 20),
        TableVersionField(kPatTableVersion),
    };
    // The secondary indexes are the patient orders of the patient list.
    t.Indexes = {
        Primary(QStringLiteral("PatNo")),
        Secondary(QStringLiteral("ByBDate"), QStringLiteral("BDate;Name;CName")),
        Secondary(QStringLiteral("ByLastCheck"), QStringLiteral("LastCheck")),
        Secondary(QStringLiteral("ByName"), QStringLiteral("Name;CName")),
        Secondary(QStringLiteral("ByPatKey"), QStringLiteral("PatKey;Name;CName")),
    };
    return t;
}

TCatalogueTable ExaminsTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("EXAMINS.DB");
    t.Fields = {
        Hidden(QStringLiteral("PatNo"), T::ftInteger),
        Hidden(QStringLiteral("CheckNo"), T::ftAutoInc),
        Hidden(QStringLiteral("LastCheck"), T::ftDateTime),
        Field(QStringLiteral("CheckType"), T::ftString, 10, QStringLiteral("Checktype")),
        Field(QStringLiteral("CreationDate"), T::ftDateTime, 0, QStringLiteral("Date of Creation"), 20),
        Field(QStringLiteral("ChangeDate"), T::ftDateTime, 0, QStringLiteral("Date of Modification"), 20),
        Hidden(QStringLiteral("DevDescr"), T::ftBytes, 128),
        Hidden(QStringLiteral("Comment"), T::ftMemo, 128),
        Field(QStringLiteral("Clinic"), T::ftString, 128, QStringLiteral("Hospital"), 23),
        Field(QStringLiteral("Operator"), T::ftString, 128, QString(), 22),
        Hidden(QStringLiteral("Diagnosis"), T::ftMemo, 128),
        Hidden(QStringLiteral("Version"), T::ftString, 20),
        TableVersionField(kExamTableVersion),
    };
    // The examinations are the detail of the patients on "PatNo", which wants an index led
    // by that field; the name "ByPatNo" is ours.
    t.Indexes = {
        Primary(QStringLiteral("CheckNo")),
        Secondary(QStringLiteral("ByPatNo"), QStringLiteral("PatNo;CreationDate")),
    };
    return t;
}

TCatalogueTable PictsTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("picts.db");
    t.Fields = {
        Required(Field(QStringLiteral("PatNo"), T::ftInteger)),
        Field(QStringLiteral("PNum"), T::ftAutoInc),
        Field(QStringLiteral("Checkno"), T::ftInteger), // 0: a picture of the patient alone
        Field(QStringLiteral("Eye"), T::ftString, 1),
        Field(QStringLiteral("Path"), T::ftString, 100), // relative to the picture folder
        Field(QStringLiteral("Desc"), T::ftString, 30),
        Field(QStringLiteral("Date"), T::ftDate),
    };
    t.Indexes = {
        Primary(QStringLiteral("PatNo;PNum")),
        Secondary(QStringLiteral("ByCheck"), QStringLiteral("PatNo;Checkno;PNum")),
    };
    return t;
}

TCatalogueTable RPlotsTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("rplots.db");
    t.Fields = {
        Required(Field(QStringLiteral("progr"), T::ftString, 10)), // program name, upper case
        Required(Field(QStringLiteral("rpkey"), T::ftString, 10)), // curve key, upper case
        Field(QStringLiteral("descr"), T::ftString, 30),
        Field(QStringLiteral("sacnt"), T::ftInteger),
        Field(QStringLiteral("pleng"), T::ftFloat),
        Field(QStringLiteral("pblob"), T::ftBlob), // sacnt 32-bit floats
        Field(QStringLiteral("vpdat"), T::ftMemo),
    };
    t.Indexes = {Primary(QStringLiteral("progr;rpkey"))};
    return t;
}

// The fields every check table starts with: the examination, the step (tables of
// one-row examinations go without it) and the text summary of the examination grid. Memo
// sizes are left at 0: a memo holds any length.
TFieldDefs CheckKeyFields(bool withStepIndex)
{
    TFieldDefs fields{Hidden(QStringLiteral("CheckNo"), T::ftInteger)};
    if (withStepIndex) fields << Hidden(QStringLiteral("CheckIdx"), T::ftInteger);
    fields << Hidden(QStringLiteral("ExtractInfo"), T::ftMemo);
    return fields;
}

TIndexDefs CheckIndexes(bool withStepIndex)
{
    return {Primary(withStepIndex ? QStringLiteral("CheckNo;CheckIdx") : QStringLiteral("CheckNo"))};
}

// Full-field examinations: one row per step.
TCatalogueTable RuriTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("Ruri.db");
    t.Fields = CheckKeyFields(true);
    t.Fields << Field(QStringLiteral("ProgFile"), T::ftString, 128) // a file name; 128 is ours
             << Field(QStringLiteral("Program"), T::ftBlob)         // program text
             << Field(QStringLiteral("Controls"), T::ftBlob)        // step text
             << Field(QStringLiteral("PlotLen"), T::ftInteger) << Field(QStringLiteral("Plots"), T::ftBlob)
             << Field(QStringLiteral("PlotCount"), T::ftInteger) << Field(QStringLiteral("Values"), T::ftBlob)
             << Field(QStringLiteral("Averages"), T::ftInteger)
             // Six 32-bit reject counts use the first 24 bytes; 64 leaves room.
             << Field(QStringLiteral("Artifacts"), T::ftBytes, 64) << TableVersionField(kCheckTableVersion);
    t.Indexes = CheckIndexes(true);
    return t;
}

// Multifocal examinations: one row per examination.
TCatalogueTable ScanTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("Scan.db");
    t.Fields = CheckKeyFields(false);
    t.Fields << Field(QStringLiteral("Version"), T::ftString, 20) // data version of the record
             << Field(QStringLiteral("ChanCtrl"), T::ftInteger) << Field(QStringLiteral("Res"), T::ftInteger)
             << Field(QStringLiteral("CTime"), T::ftFloat) << Field(QStringLiteral("SyncFreq"), T::ftFloat)
             << Field(QStringLiteral("SPerV"), T::ftInteger) << Field(QStringLiteral("Mode"), T::ftInteger)
             << Field(QStringLiteral("StimDevice"), T::ftSmallint)
             << Field(QStringLiteral("FixRGB"), T::ftBytes, 3) // red, green, blue
             << Field(QStringLiteral("FixType"), T::ftByte) << Field(QStringLiteral("FixSize"), T::ftByte)
             << Field(QStringLiteral("FixPos"), T::ftByte) << Field(QStringLiteral("Distortion"), T::ftFloat)
             << Field(QStringLiteral("AverageCnt"), T::ftInteger) << Field(QStringLiteral("ArtifactLvl"), T::ftInteger)
             << Field(QStringLiteral("Electrode"), T::ftInteger)
             << Field(QStringLiteral("ElecDataStored"), T::ftBoolean)
             << Field(QStringLiteral("ElectrodeData"), T::ftBlob) << Field(QStringLiteral("ViewAngle"), T::ftFloat)
             << Field(QStringLiteral("BioStoreMode"), T::ftSmallint) << Field(QStringLiteral("Bio"), T::ftBlob);
    for (int n = 1; n <= 6; ++n) {
        const QString prefix = QStringLiteral("C%1").arg(n);
        t.Fields << Field(prefix + QStringLiteral("VMax"), T::ftFloat)
                 << Field(prefix + QStringLiteral("FLow"), T::ftFloat)
                 << Field(prefix + QStringLiteral("FHigh"), T::ftFloat)
                 << Field(prefix + QStringLiteral("Name"), T::ftString, 10);
    }
    t.Fields << Field(QStringLiteral("RawPlots"), T::ftBlob) << Field(QStringLiteral("AnalyseData"), T::ftBlob)
             << Field(QStringLiteral("Plots"), T::ftBlob) << Field(QStringLiteral("AnalyseMode"), T::ftInteger)
             << Field(QStringLiteral("Filter50Cnt"), T::ftByte) << Field(QStringLiteral("Filter100Cnt"), T::ftByte)
             << Field(QStringLiteral("SmoothCnt"), T::ftByte) << Field(QStringLiteral("Inverted"), T::ftByte)
             << Field(QStringLiteral("PowerFreq"), T::ftFloat)
             << Field(QStringLiteral("StimName"), T::ftString, 18) // both name fields of the mode hold 18
             << Field(QStringLiteral("RepCount"), T::ftByte) << Field(QStringLiteral("StimBlockLen"), T::ftInteger)
             << Field(QStringLiteral("StimS0"), T::ftInteger) << Field(QStringLiteral("StimS1"), T::ftInteger)
             << Field(QStringLiteral("SrchSta"), T::ftFloat) << Field(QStringLiteral("SrchSea"), T::ftFloat)
             << Field(QStringLiteral("SrchStb"), T::ftFloat) << Field(QStringLiteral("SrchSeb"), T::ftFloat)
             << Field(QStringLiteral("SrchSd"), T::ftFloat) << Field(QStringLiteral("SumCount"), T::ftByte)
             << Field(QStringLiteral("SumData"), T::ftBlob) << Field(QStringLiteral("SumPlots"), T::ftBlob)
             << Field(QStringLiteral("SumMembers"), T::ftBlob) << TableVersionField(kCheckTableVersion);
    t.Indexes = CheckIndexes(false);
    return t;
}

// The examinations of the one-block programs (EMG, NYS, EOG, IOM, CS): one row per step, the
// data in one BLOB.
TCatalogueTable RtcmTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("rtcm.db");
    t.Fields = CheckKeyFields(true);
    t.Fields << Field(QStringLiteral("Data"), T::ftBlob)
             << Field(QStringLiteral("Version"), T::ftString, 20) // data version of the record
             << TableVersionField(kCheckTableVersion);
    t.Indexes = CheckIndexes(true);
    return t;
}

// Multifocal normal values: one row per vector of a normal set. The text sizes are ours.
TCatalogueTable NormalsTable()
{
    TCatalogueTable t;
    t.FileName = QStringLiteral("normals.db");
    t.Fields = {
        Field(QStringLiteral("recd"), T::ftAutoInc),     // the order of the export
        Field(QStringLiteral("ID"), T::ftString, 40),    // row label
        Field(QStringLiteral("Res"), T::ftInteger),      // segments, and values in Data
        Field(QStringLiteral("StimType"), T::ftInteger), // mode code word
        Field(QStringLiteral("StimDev"), T::ftInteger),  // stimulus device code
        Field(QStringLiteral("ViewAngle"), T::ftFloat),  // degrees
        Field(QStringLiteral("Distortion"), T::ftFloat),
        Field(QStringLiteral("Channel"), T::ftString, 2),  // "OD", "RA", "OS", "LA"
        Field(QStringLiteral("ValDef"), T::ftInteger),     // 1 mean, 2 min, 3 max, 4 deviation
        Field(QStringLiteral("ValType"), T::ftInteger),    // value-type code
        Field(QStringLiteral("ValUnit"), T::ftString, 10), // "V", "s"
        Field(QStringLiteral("Sex"), T::ftString, 1),
        Field(QStringLiteral("AgeLow"), T::ftInteger),
        Field(QStringLiteral("AgeHigh"), T::ftInteger), // 0: not age-specific
        Field(QStringLiteral("FreeKey"), T::ftString, 100),
        Field(QStringLiteral("Data"), T::ftBlob), // Res float32 values
    };
    t.Indexes = {Primary(QStringLiteral("recd"))};
    return t;
}

QList<TCatalogueTable> BuildCatalogue()
{
    return {PatientsTable(), ExaminsTable(), PictsTable(), RPlotsTable(),
            RuriTable(),     ScanTable(),    RtcmTable(),  NormalsTable()};
}

} // namespace

const QList<TCatalogueTable> &CatalogueTables()
{
    static const QList<TCatalogueTable> tables = BuildCatalogue();
    return tables;
}

const TCatalogueTable *FindCatalogueTable(const QString &FileName)
{
    const QString wanted = FileName.trimmed();
    for (const TCatalogueTable &table : CatalogueTables())
        if (table.FileName.compare(wanted, Qt::CaseInsensitive) == 0) return &table;
    return nullptr;
}

int CatalogueFieldSize(const QString &FileName, const QString &FieldName)
{
    const TCatalogueTable *table = FindCatalogueTable(FileName);
    if (!table) return 0;
    for (const TFieldDef &field : table->Fields)
        if (field.Name.compare(FieldName, Qt::CaseInsensitive) == 0) return field.Size;
    return 0;
}

QString CutToFieldSize(const QString &Text, int Size)
{
    if (Size <= 0 || Text.size() <= Size) return Text;
    QString cut = Text.left(Size);
    // As the table cuts it: never half a character.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

void CreateCatalogueTable(const QString &Folder, const QString &FileName)
{
    const TCatalogueTable *table = FindCatalogueTable(FileName);
    if (!table)
        throw EDatabaseError(
            QStringLiteral("Table \"%1\" cannot be created: it is not a table of the database").arg(FileName));
    // A session of its own, so that no alias of the program is touched.
    TSession session;
    const QString alias = QStringLiteral("CATALOGUE");
    session.SetAliasPath(alias, QDir(Folder).absolutePath());
    TTable file(&session);
    file.SetDatabaseName(alias);
    file.SetTableName(table->FileName);
    file.FieldDefs() = table->Fields;
    file.IndexDefs() = table->Indexes;
    file.CreateTable();
}
