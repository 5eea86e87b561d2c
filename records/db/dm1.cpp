/*
 * Sets the database module up and takes it down. The constructor links patients, examinations and
 * checks as master and detail, fills the lists of check types and aliases, then calls
 * ReadDatabaseIni. That turns the operator's folder into the six alias folders, settles the
 * picture folder, drives and network entries, writes them back, resets the working process and
 * registers the aliases with the session. The lists must be filled first, because the process and
 * the registration take their alias names from them. Without a folder no control file is held and
 * this path registers no alias.
 */
#include "records/db/dm1.h"
#include "platform/ui/app_title.h"

#include "common/config/general_data.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/db/session.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/logical_drives.h"
#include "records/exam/siro_data.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

const QString kIniName = QStringLiteral("redivedi.ini");
const QString kCR = QStringLiteral("\r");

// Names of the alias folders, in alias order; the network alias reaches the working tables.
const char *const kAliasFolderNames[kAliasCount] = {"Redivedi",     "Redivedi.cpy", "Redivedi.bak",
                                                    "Redivedi.pro", "Redivedi.tmp", "Redivedi"};

TFieldDef CalculatedField(const QString &name, TFieldType type, int size, const QString &label)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.DisplayLabel = label;
    def.Hidden = true;
    return def;
}

} // namespace

TDM1::TDM1(QObject *AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("DM1"));
    const QString work = QStringLiteral("REDIVEDI");

    tbPatients.SetDatabaseName(work);
    tbPatients.SetTableName(QStringLiteral("PATIENTS.DB"));
    tbPatients.AddCalculatedField(
        CalculatedField(QStringLiteral("Year"), TFieldType::ftInteger, 0, QStringLiteral("Year of birth")));
    tbPatients.AddCalculatedField(CalculatedField(QStringLiteral("Age"), TFieldType::ftString, 30, QString()));
    scPatients.SetDataSet(&tbPatients);
    scPatients.AutoEdit = false;

    tbExamins.SetDatabaseName(work);
    tbExamins.SetTableName(QStringLiteral("EXAMINS.DB"));
    // Examinations follow the patient row through PatNo, and tbChecks in turn follows the
    // examination row through CheckNo.
    tbExamins.SetIndexFieldNames(QStringLiteral("PatNo"));
    tbExamins.SetMasterSource(&scPatients);
    tbExamins.SetMasterFields(QStringLiteral("PatNo"));
    tbExamins.AutoCalcFields = false;
    scExamins.SetDataSet(&tbExamins);
    scExamins.AutoEdit = false;

    // The program's check table is named at open.
    tbChecks.SetDatabaseName(work);
    tbChecks.SetTableName(QStringLiteral("CHECK.DB"));
    tbChecks.SetMasterSource(&scExamins);
    tbChecks.SetMasterFields(QStringLiteral("CheckNo"));
    scChecks.SetDataSet(&tbChecks);

    quPat.SetDatabaseName(work);
    quPat.SetSQL(QStringLiteral("select * from patients where name = :n"));

    tbPicts.SetDatabaseName(work);
    tbPicts.SetTableName(QStringLiteral("picts.DB"));
    scPicts.SetDataSet(&tbPicts);
    tbRPlots.SetDatabaseName(work);
    tbRPlots.SetTableName(QStringLiteral("rplots.DB"));
    scRPlots.SetDataSet(&tbRPlots);

    // The key and value names are assigned after the load, so these constants stand whatever the
    // load put there.
    LoadPasswordSettings(PwdDlg);
    PwdDlg.RegKey = QString::fromLatin1(kPasswordRegKey);
    PwdDlg.RegVal = QString::fromLatin1(kPasswordRegVal);

    // An index from CheckTypeIndex serves both lists, so their order must match: EOG is at 4, and
    // entry 4 of CheckTableList is rtcm.db.
    CheckTypeList = {QStringLiteral("SCAN"), QStringLiteral("RURI"), QStringLiteral("EMG"), QStringLiteral("NYS"),
                     QStringLiteral("EOG"),  QStringLiteral("IOM"),  QStringLiteral("CS")};
    CheckTableList = {QStringLiteral("Scan.db"), QStringLiteral("Ruri.db"), QStringLiteral("rtcm.db"),
                      QStringLiteral("rtcm.db"), QStringLiteral("rtcm.db"), QStringLiteral("rtcm.db"),
                      QStringLiteral("rtcm.db")};
    // The order is fixed by the ali constants and by kAliasFolderNames, since RegisterAliases
    // pairs names and folders by index: 3 is REDIVEDI_PRO with Redivedi.pro.
    AliasList = {QStringLiteral("REDIVEDI"),     QStringLiteral("REDIVEDI_CPY"), QStringLiteral("REDIVEDI_BAK"),
                 QStringLiteral("REDIVEDI_PRO"), QStringLiteral("REDIVEDI_TMP"), QStringLiteral("REDIVEDI_NET")};

    ReadDatabaseIni();
    if (m_ini) {
        try {
            // If this throws, the assignment never happens and ToolsActive keeps its initial true;
            // the module is still built.
            ToolsActive = m_ini->ReadOrAddBool(QStringLiteral("Control"), QStringLiteral("ToolsActive"), true);
        } catch (const Exception &e) {
            DBLogException(QStringLiteral("DM1Create: ") + DatabaseIniFileName() + kCR + e.Message());
        }
    }
}

TDM1::~TDM1()
{
    CloseWorkTables();
    tbPicts.Close();
    tbRPlots.Close();
    for (auto &entry : m_processTables)
        for (auto &table : entry.second)
            table->Close();
    m_processTables.clear();
    // The data sources are declared after the tables and so destroyed before them; detaching here
    // keeps the detail tables from holding pointers to destroyed sources.
    tbChecks.SetMasterSource(nullptr);
    tbExamins.SetMasterSource(nullptr);
}

// Gives an absolute path even for a relative setting, and an empty string for a blank one, which
// ReadDatabaseIni takes as no folder set.
QString TDM1::DatabaseFolder() const
{
    const QString folder = NormalizeSlashes(GeneralData().UserDBPath).trimmed();
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString TDM1::AliasPath(int Index) const
{
    // The upper bound is the size of AliasFolders, which stays empty when no database folder is
    // set, so every index then gives an empty path.
    if (Index < 0 || Index >= AliasFolders.size()) return QString();
    // A path of this system carries no drive letter, so the network alias reaches the working
    // tables' folder like the others; NetworkDrive is kept in the control file only.
    return DrivePrefix(DBDrive) + AliasFolders.at(Index);
}

QString TDM1::DatabaseIniFileName() const
{
    const QString folder = DatabaseFolder();
    return folder.isEmpty() ? QString() : ExistingNameIn(folder, kIniName);
}

int TDM1::CheckTypeIndex(const QString &CheckType) const
{
    // Case and surrounding blanks do not matter: " ruri " becomes RURI and gives 1.
    return CheckTypeList.indexOf(CheckType.trimmed().toUpper());
}

void TDM1::ReadDatabaseIni()
{
    // The old control file object is released first, so after the early return below DatabaseIni()
    // gives nullptr rather than the file of an earlier folder.
    m_ini.reset();
    const QString folder = DatabaseFolder();
    AliasFolders.clear();
    if (folder.isEmpty()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("ReadDatabaseIni: no database folder"));
        DBError(TranslateText(QStringLiteral("No database folder is set for this operator: set Controls/DBPath "
                                             "of the system configuration or the operator's folder.")));
        // Even without a folder the process is reset, so DBProcess points at the module's tables
        // in the closed state.
        SetUpWorkProcess();
        return;
    }

    const QString iniName = DatabaseIniFileName();
    if (!QFileInfo(iniName).isFile()) {
        QDir().mkpath(folder);
        DBInfo(TranslateFormat(QStringLiteral("Create INI-File for database: \"%s/redivedi.ini\""), {folder}));
    }
    m_ini = std::make_unique<TExtInifile>(iniName);
    m_ini->SetReadOnly(IsReadOnlyFile(iniName));

    // The drive of a path of this system is empty; the rest is the whole path.
    DBDrive.clear();
    LogicalDrives.clear();
    // The leading :: picks the free function; the bare name would find the member of the same
    // name, which reads through Hooks.
    if (!::ListLogicalDrives(LogicalDrives))
        WriteDebugLine(kLogDatabase,
                       QStringLiteral("ReadDatabaseIni: the mount table cannot be read, no drives listed"));
    for (int i = 0; i < kAliasCount; ++i)
        AliasFolders << ExistingNameIn(folder, QString::fromLatin1(kAliasFolderNames[i]));

    const QString sDirectories = QStringLiteral("Directories");
    const QString sDrives = QStringLiteral("Drives");
    const QString sNetWork = QStringLiteral("NetWork");
    const QString sDatabase = QStringLiteral("Database");
    try {
        ImageDir = NormalizeSlashes(
            m_ini->ReadString(sDirectories, QStringLiteral("ImageDir"), folder + QStringLiteral("/Images")));
        // The default above covers a missing entry; this covers one that is present but blank.
        if (ImageDir.trimmed().isEmpty()) ImageDir = folder + QStringLiteral("/Images");
        m_ini->WriteString(sDirectories, QStringLiteral("ImageDir"), ImageDir);
        if (!QFileInfo(ImageDir).isDir() && !QDir().mkpath(ImageDir))
            WriteDebugLine(kLogDatabase, QStringLiteral("Picture folder cannot be created: ") + ImageDir);

        // Both drive entries are read before the section is erased below, because only what was
        // read is written back. Any other key of the section is dropped.
        NetworkDrive = m_ini->ReadString(sDrives, QStringLiteral("NetworkDrive"), QString()).toUpper();
        // The transfer drive the service menu chose lives in the same section.
        const QString exportDrive = m_ini->ReadString(sDrives, QStringLiteral("ExportDrive"), QString());
        // Without a chosen drive TransferDrive takes DBDrive, which was cleared above and so is
        // empty.
        TransferDrive = exportDrive.isEmpty() ? DBDrive : exportDrive;
        m_ini->EraseSection(sDrives);
        m_ini->WriteString(sDrives, QStringLiteral("NetworkDrive"), NetworkDrive);
        if (!exportDrive.isEmpty()) m_ini->WriteString(sDrives, QStringLiteral("ExportDrive"), exportDrive);
        NetFileDir = m_ini->ReadOrAddString(sNetWork, QStringLiteral("NetFileDir"), QString());
        m_ini->WriteString(sNetWork, QStringLiteral("NetFileDir"), NetFileDir);
        Server = m_ini->ReadOrAddString(sNetWork, QStringLiteral("Server"), QString());
        m_ini->WriteString(sNetWork, QStringLiteral("Server"), Server);
        m_ini->WriteString(sDatabase, QStringLiteral("Version"), QStringLiteral("1.6.3.3"));
        m_ini->WriteString(sDatabase, QStringLiteral("Date"), QStringLiteral("14.07.1999"));
        // Old alias entries go; the picture folder stays, or every stored picture would seem
        // lost at the next start.
        m_ini->EraseSection(QStringLiteral("Aliases"));
        m_ini->EraseSection(sDirectories);
        m_ini->WriteString(sDirectories, QStringLiteral("ImageDir"), ImageDir);
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("Error writing sirobase control file: ") + iniName + kCR + e.Message());
        DBError(TranslateText(QStringLiteral("Error writing sirobase control file to dir: ")) + folder);
    }

    // Reached after a caught control file error as well, so registration is still attempted when
    // writing failed. AliasFolders is complete by then, since it is filled before the try block.
    SetUpWorkProcess();
    InitPasswd();
    RegisterAliases();
}

// Forgets the position and versions of the former database: versions go back to "0" and the
// numbers to -1. The check type NON is one that stores and loads do not accept, so a real type has
// to be set before them.
void TDM1::SetUpWorkProcess()
{
    DBProcess.State = psClosed;
    DBProcess.SetCheckType(QStringLiteral("NON"));
    DBProcess.Alias = AliasList.value(aliWork);
    DBProcess.Patients = &tbPatients;
    DBProcess.Examins = &tbExamins;
    DBProcess.Checks = &tbChecks;
    DBProcess.PatVersion = DBProcess.ExamVersion = DBProcess.CheckVersion = QStringLiteral("0");
    DBProcess.CheckTableName.clear();
    DBProcess.Now = Clock().Now();
    DBProcess.PatNo = DBProcess.CheckNo = DBProcess.CheckIdx = -1;
}

bool TDM1::InitPasswd()
{
    WriteDebugLine(kLogDatabase, QStringLiteral("InitPasswd: the tables carry no session password"));
    return true;
}

QString TDM1::GetAliasPath(const QString &Alias)
{
    try {
        return Session().GetAliasPath(Alias);
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("GetAliasPath: \"") + Alias + QStringLiteral("\"") + kCR + e.Message());
        return QString();
    }
}

bool TDM1::SetAliasPath(const QString &Alias, const QString &Path)
{
    try {
        // Thrown into the handler below, so a blank argument is logged and answered with false
        // like a failure of the session.
        if (Alias.trimmed().isEmpty() || Path.trimmed().isEmpty())
            throw Exception(QStringLiteral("alias and folder must not be empty"));
        Session().SetAliasPath(Alias, Path);
        // The reference tables are only ever read.
        Session().SetAliasReadOnly(Alias, Alias.compare(AliasList.value(aliProto), Qt::CaseInsensitive) == 0);
        return true;
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("SetAlias ") + Alias + QStringLiteral(": Directory \"") + Path +
                       QStringLiteral("\" is not clear!") + kCR + e.Message());
        return false;
    }
}

void TDM1::RegisterAliases()
{
    // Results are ignored so that one failing alias does not keep the later ones from being
    // registered; SetAliasPath has logged the cause.
    for (int i = 0; i < kAliasCount && i < AliasList.size(); ++i)
        SetAliasPath(AliasList.at(i), AliasPath(i));
}

bool TDM1::ListLogicalDrives(QStringList &List)
{
    QString mounts;
    // On failure List is left as the caller passed it.
    if (!ReadMountTable(mounts)) return false;
    ListLogicalDrivesFrom(mounts, List);
    return true;
}

bool TDM1::ReadMountTable(QString &MountTable)
{
    return Hooks.ReadMountTable ? Hooks.ReadMountTable(MountTable) : ::ReadMountTable(MountTable);
}

QString TDM1::TitleOfApplication() const
{
    return AppTitle.isEmpty() ? ApplicationTitle() : AppTitle;
}

void TDM1::ShowDBMessage(const QString &Text)
{
    // The text is logged whether or not a message window is connected.
    WriteDebugLine(kLogDatabase, Text);
    if (Hooks.ShowDBMessage) Hooks.ShowDBMessage(Text);
}

void TDM1::HideDBMessage()
{
    if (Hooks.HideDBMessage) Hooks.HideDBMessage();
}
