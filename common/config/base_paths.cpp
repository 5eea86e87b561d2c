/*
 * Works out the base folder and the logged-on operator's folders from registry values, with
 * candidate folders and the system ini as fallbacks. An operator is a numbered slot whose login
 * name, root path and database path are stored as UN, RP and DB plus the number; FindOperator
 * picks the slot for both user path lookups. FindUserDatabasePath reads BasePath and SysIni from
 * the shared configuration, so both must be set before it runs. The program file and the
 * candidates can be overridden for the whole process, and an empty override means the default.
 */
#include "common/config/base_paths.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/config/reg_strings.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSiroKey = QStringLiteral("Software\\Ostrel\\DUREdeduro");
const QString kUserPathsKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\UserPaths");
constexpr int kMaxOperators = 10;

QString g_programFile;
QString g_firstCandidate;
QString g_secondCandidate;

QString FirstCandidate()
{
    return g_firstCandidate.isEmpty() ? QStringLiteral("/srv/siro") : g_firstCandidate;
}

QString SecondCandidate()
{
    return g_secondCandidate.isEmpty() ? QDir::homePath() + QStringLiteral("/siro") : g_secondCandidate;
}

QString WithoutTrailingSeparator(QString path)
{
    path = NormalizeSlashes(path);
    // The length test keeps a lone "/" as the root folder, while "/srv/siro/" becomes "/srv/siro".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Prefix and number form the value name, so "DB" and 3 read "DB3". The empty default marks a slot
// without that value.
QString UserPathValue(const QString &prefix, int n)
{
    return ReadRegStringHKLM(kUserPathsKey, prefix + QString::number(n), QString(), false);
}

// The operator number of the logged-on user, 0 when none.
int FindOperator()
{
    const QString user = LoginName().toUpper();
    for (int n = 1; n <= kMaxOperators; ++n) {
        const QString name = UserPathValue(QStringLiteral("UN"), n);
        // An unused slot is skipped before the comparison; otherwise an empty login name would
        // match it.
        if (!name.isEmpty() && name.toUpper() == user) return n;
    }
    return 0;
}
} // namespace

void SetConfigProgramFile(const QString &fileName)
{
    g_programFile = fileName;
}

QString ConfigProgramFile()
{
    return g_programFile.isEmpty() ? ProgramFileName() : g_programFile;
}

QString ConfigProgramDir()
{
    return g_programFile.isEmpty() ? ProgramDir() : QFileInfo(g_programFile).absolutePath();
}

void SetBasePathCandidates(const QString &first, const QString &second)
{
    g_firstCandidate = first;
    g_secondCandidate = second;
}

QString SysIniFileIn(const QString &folder)
{
    const QString name = QStringLiteral("diroduro.ini");
    const QDir dir(NormalizeSlashes(folder));
    // QDir takes an empty path as the current directory, so without the first test an empty folder
    // name would search wherever the program was started.
    if (folder.isEmpty() || !dir.exists()) return QString();
    // The exact spelling wins when several spellings lie in the folder, and it spares listing the
    // entries.
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    // Installations carried over from Windows may spell it in another case.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return QString();
}

QString GetBasePath(bool CreateFolder)
{
    QString path = WithoutTrailingSeparator(ReadRegStringHKLM(kSiroKey, QStringLiteral("RootPath"), QString(), false));
    if (path.isEmpty()) {
        const QString first = FirstCandidate();
        const QString second = SecondCandidate();
        // The found folder is only remembered: a store that refuses it costs the next start the
        // same search, which finds the same folder.
        if (!SysIniFileIn(first).isEmpty()) {
            path = first;
            (void)WriteRegStringHKLM(kSiroKey, QStringLiteral("RootPath"), path);
        } else {
            // The second candidate is the answer even without a system ini, but is stored only
            // when it has one. Until then a later start can still choose the first candidate.
            path = second;
            if (!SysIniFileIn(second).isEmpty()) (void)WriteRegStringHKLM(kSiroKey, QStringLiteral("RootPath"), path);
        }
    }
    if (CreateFolder && !QFileInfo(path).isDir()) {
        QDir().mkpath(path);
        // The folder itself is tested again rather than the result of mkpath. When it could not be
        // made, the second candidate is used for this run and the stored RootPath stays as it was.
        if (!QFileInfo(path).isDir()) {
            path = SecondCandidate();
            QDir().mkpath(path);
        }
    }
    return path;
}

void FindUserRootPath()
{
    TGeneralData &g = GeneralData();
    g.UserRootPath.clear();
    if (const int n = FindOperator()) g.UserRootPath = UserPathValue(QStringLiteral("RP"), n);
}

void FindUserDatabasePath()
{
    TGeneralData &g = GeneralData();
    if (const int n = FindOperator()) {
        const QString path = UserPathValue(QStringLiteral("DB"), n);
        if (!path.isEmpty()) {
            // Only the test uses normalized slashes; UserDBPath keeps the registry's spelling.
            if (QFileInfo(NormalizeSlashes(path)).isDir()) {
                g.UserDBPath = path;
                return;
            }
            // The menu program goes on without the operator's database.
            if (!QFileInfo(ConfigProgramFile()).fileName().toLower().contains(QStringLiteral("ruziva"))) {
                MessageDlg(TranslateText(QStringLiteral("User database path not found: ")) + path, TMsgDlgType::mtError,
                           mbOK);
                // UserDBPath keeps its earlier value on this way out, so the caller has to look at
                // ApplicationTerminated before using it.
                TerminateApplication();
                return;
            }
        }
    }
    // Reached without a matching operator, with an operator that names no database, or in the menu
    // program when the named folder is missing. The fallback is also the default written back
    // under DBPath, so later starts read the entry.
    const QString fallback = ExistingNameIn(g.BasePath, QStringLiteral("redivedi"));
    g.UserDBPath =
        g.SysIni ? GuardedReadOrAddString(*g.SysIni, QStringLiteral("Controls"), QStringLiteral("DBPath"), fallback)
                 : fallback;
}

QStringList OperatorFolders()
{
    // The order is RP1, DB1, RP2, DB2 and so on. Slots count even without a login name, repeated
    // folders stay in the list, and nothing checks that they exist.
    QStringList folders;
    for (int n = 1; n <= kMaxOperators; ++n)
        for (const QString &prefix : {QStringLiteral("RP"), QStringLiteral("DB")})
            if (const QString path = UserPathValue(prefix, n); !path.isEmpty()) folders.append(path);
    return folders;
}

QString GetDemoFilePath(const QString &Name)
{
    const QString folder = WritableDirFor(ConfigProgramDir(), QFileInfo(ConfigProgramFile()).completeBaseName()) +
                           QStringLiteral("/Demos");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + Name + QStringLiteral(".zqd");
}
