#include "eog/storage/check_table.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/dir_copy.h"
#include "common/files/file_list.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "eog/record/uni_data.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"
#include "records/catalogue/table_catalogue.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTables = QStringLiteral("Tables");
// The prototype folder first, so the working folder never holds a table its prototype lacks.
const char *const kSubFolders[] = {"redivedi.pro", "redivedi"};
// The files of a table; on SQLite the table is its ".db" file alone and the others are absent.
const char *const kTableExtensions[] = {".db", ".mb", ".px", ".val"};

bool FileExistsIn(const QString &Folder, const QString &Name)
{
    return QFileInfo(ExistingNameIn(Folder, Name)).isFile();
}

// CheckType<n> := CheckType at the first n that is free or holds the type in any case.
void RegisterCheckType(TExtInifile &Ini, const QString &CheckType, const QString &TableFile)
{
    const QString wanted = CheckType.toUpper();
    int n = 1;
    for (;; ++n) {
        const QString type = Ini.ReadString(kTables, QStringLiteral("CheckType%1").arg(n), QString()).toUpper();
        if (type.isEmpty() || type == wanted) break;
    }
    Ini.WriteString(kTables, QStringLiteral("CheckType%1").arg(n), CheckType);
    Ini.WriteString(kTables, QStringLiteral("CheckTable%1").arg(n), TableFile);
}

} // namespace

bool EnsurePrototypeTable(const QString &ProtoDir, const QString &TableName)
{
    if (FileExistsIn(ProtoDir, TableName)) return true;
    try {
        if (!QDir().mkpath(ProtoDir)) return false;
        CreateCatalogueTable(ProtoDir, TableName);
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Prototype table \"%1\" cannot be made in \"%2\": %3")
                                         .arg(TableName, ProtoDir, e.Message()));
    }
    return FileExistsIn(ProtoDir, TableName);
}

void CreateTableFromPrototype(const QString &ProtoDir, const QString &DbDir, const QString &TableName,
                              const QString &CheckType, QString &ErrorText)
{
    ErrorText = QStringLiteral("DB Startup error");
    const QString tableFile = TableName + QStringLiteral(".db");
    if (!FileExistsIn(ProtoDir, tableFile)) {
        ErrorText += QStringLiteral(": proto db does not exist");
        return;
    }
    const QString iniName = ExistingNameIn(DbDir, QStringLiteral("redivedi.ini"));
    if (!QFileInfo(iniName).isFile()) {
        ErrorText += QStringLiteral(": sirobase ini not found");
        return;
    }

    try {
        TExtInifile ini(iniName);
        ini.SetReadOnly(IsReadOnlyFile(iniName));
        RegisterCheckType(ini, CheckType, tableFile);
    } catch (const Exception &e) {
        ErrorText += QStringLiteral(": ") + e.Message();
        return;
    }

    for (const char *sub : kSubFolders) {
        const QString folder = ExistingNameIn(DbDir, QLatin1String(sub));
        if (!QFileInfo(folder).isDir() || IsEmptyFolder(folder) || FileExistsIn(folder, tableFile)) continue;
        for (const char *ext : kTableExtensions) {
            const QString file = TableName + QLatin1String(ext);
            // A missing part of the table is no error: not every table has every file.
            (void)CopyOneFile(ExistingNameIn(ProtoDir, file), folder + QLatin1Char('/') + file, true);
        }
    }
    ErrorText.clear();
}

bool TUniData::EnsureCheckTable(const QString &CheckType)
{
    const QString db = NormalizeSlashes(GeneralData().UserDBPath).trimmed();
    if (db.isEmpty()) return false;
    const QString work = ExistingNameIn(db, QStringLiteral("redivedi"));
    if (!FileExistsIn(work, QStringLiteral("patients.db"))) return false;

    // The prototype tables beside the program, or in the program's per-user folder when the
    // program folder (an installation) cannot be written.
    QString proto = ProgramDir() + QStringLiteral("/dbproto/");
    if (!FileExistsIn(proto, QStringLiteral("rtcm.db"))) proto = WritableProgramDir() + QStringLiteral("/dbproto/");
    (void)EnsurePrototypeTable(proto, QStringLiteral("rtcm.db"));
    QString error;
    CreateTableFromPrototype(proto, db, QStringLiteral("rtcm"), CheckType, error);
    if (!error.isEmpty()) ShowMessageText(error);
    return error.isEmpty();
}
