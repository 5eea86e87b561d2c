/*
 * Creates a prototype folder and fills it with its reference rows. EnsurePrototypeDatabase first
 * settles the cases with nothing to build, then has a temporary folder made beside the target,
 * creates the catalogue tables in it, appends the rows and renames it. The rows come after the
 * tables because they are written into them. Errors on the way travel as exceptions to that one
 * function, which removes the temporary folder and returns false.
 */
#include "records/catalogue/prototype_database.h"

#include "common/files/file_list.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "records/catalogue/table_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The check types in list order and the table each is stored in.
struct TCheckTypeTable
{
    const char *CheckType;
    const char *TableName;
};
// Five types share rtcm.db, which therefore ends up with five rows, all of step 1 and told apart
// by their CheckNo.
constexpr TCheckTypeTable kCheckTypes[] = {
    {"SCAN", "Scan.db"}, {"RURI", "Ruri.db"}, {"EMG", "rtcm.db"}, {"NYS", "rtcm.db"},
    {"EOG", "rtcm.db"},  {"IOM", "rtcm.db"},  {"CS", "rtcm.db"},
};

const QString kAlias = QStringLiteral("REDIVEDI_PRO");

TTable &OpenTable(TTable &table, const QString &name)
{
    table.SetDatabaseName(kAlias);
    table.SetTableName(name);
    table.Open();
    return table;
}

// Fills the tables of a new prototype folder with the reference rows. Fields other than the
// keys keep the defaults Append gives them: those are what a transfer puts into the fields a
// source row lacks.
void AppendReferenceRows(const QString &folder)
{
    TSession session;
    session.SetAliasPath(kAlias, folder);

    TTable patients(&session);
    OpenTable(patients, QStringLiteral("PATIENTS.DB"));
    patients.Append();
    patients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("PROTOTYPE"));
    patients.Post();
    // Read after Post because PatNo is an auto-increment field; the examinations below refer to
    // the patient by this number. CheckNo is handled the same way.
    const int patNo = patients.FieldByName(QStringLiteral("PatNo"))->AsInteger();

    TTable examins(&session);
    OpenTable(examins, QStringLiteral("EXAMINS.DB"));
    for (const TCheckTypeTable &type : kCheckTypes) {
        examins.Append();
        examins.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(patNo);
        examins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QString::fromLatin1(type.CheckType));
        examins.Post();
        const int checkNo = examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();

        TTable checks(&session);
        OpenTable(checks, QString::fromLatin1(type.TableName));
        checks.Append();
        checks.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(checkNo);
        // Scan.db has no CheckIdx field, so FindField, whose result can be tested for null, is
        // used here instead of FieldByName.
        if (TField *step = checks.FindField(QStringLiteral("CheckIdx"))) step->SetAsInteger(1);
        checks.Post();
    }
}

// A new hidden folder beside `target`, made with the usual permissions.
QString MakeBuildFolder(const QString &target)
{
    const QFileInfo info(target);
    QDir parent(info.absolutePath());
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The random number is padded to 8 hex digits: for "Redivedi.pro" the name may be
        // ".Redivedi.pro.0a1b2c3d.new".
        const QString name = QStringLiteral(".%1.%2.new")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!parent.exists(name) && parent.mkdir(name)) return parent.filePath(name);
    }
    throw EDatabaseError(
        QStringLiteral("Prototype database \"%1\": no folder can be made in \"%2\"").arg(target, parent.path()));
}

} // namespace

bool EnsurePrototypeDatabase(const QString &Folder, QString *ErrorText)
{
    if (ErrorText) ErrorText->clear();
    // cleanPath drops a trailing slash; with one left, QFileInfo would give an empty file name and
    // the last folder as the parent.
    const QString target = QDir::cleanPath(QDir(Folder).absolutePath());
    const QFileInfo info(target);
    auto fail = [&](const QString &text) {
        WriteDebugLine(kLogDatabase, text);
        if (ErrorText) *ErrorText = text;
        return false;
    };
    // Has to come before the folder tests: an empty Folder resolves to the current directory,
    // which could pass for an existing prototype.
    if (Folder.trimmed().isEmpty()) return fail(QStringLiteral("Prototype database: no folder given"));
    if (info.exists() && !info.isDir())
        return fail(QStringLiteral("Prototype database \"%1\": the name is taken by a file").arg(target));
    if (info.isDir() && !IsEmptyFolder(target)) return true;

    // Stays empty until the temporary folder exists, which tells the handlers below whether there
    // is something to remove.
    QString building;
    try {
        if (!QDir().mkpath(info.absolutePath()))
            throw EDatabaseError(QStringLiteral("Prototype database \"%1\": the folder \"%2\" cannot be made")
                                     .arg(target, info.absolutePath()));
        building = MakeBuildFolder(target);
        for (const TCatalogueTable &table : CatalogueTables())
            CreateCatalogueTable(building, table.FileName);
        AppendReferenceRows(building);
        // An empty folder of that name gives way; one that filled meanwhile stays as it is.
        if (QFileInfo(target).isDir() && IsEmptyFolder(target)) QDir().rmdir(target);
        // Catches a target that could not be removed or has appeared meanwhile. Both names lie in
        // the same parent folder, so the rename moves no data between drives.
        if (QFileInfo::exists(target) || !QDir().rename(building, target))
            throw EDatabaseError(
                QStringLiteral("Prototype database \"%1\": the folder cannot be put in place").arg(target));
    } catch (const Exception &error) {
        if (!building.isEmpty()) QDir(building).removeRecursively();
        return fail(error.Message());
    } catch (const std::exception &error) {
        if (!building.isEmpty()) QDir(building).removeRecursively();
        return fail(QString::fromUtf8(error.what()));
    }
    WriteDebugLine(kLogDatabase, QStringLiteral("Prototype database created: \"%1\"").arg(target));
    return true;
}
