// The pictures of patients and examinations: files in a sub-folder of the picture folder per
// patient and examination, and their rows in "picts.db". A path read from the table is used
// only when it lies inside the picture folder.

#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/db/query.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"
#include "records/db/db_files.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/dm1_store_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

const QString kCR = QStringLiteral("\r");
// Limit for the relative path that StorePicture writes to the Path field, counted in characters of
// the QString.
constexpr int kPathSize = 100;

// The canonical form of the path's nearest existing folder, with the rest appended: where the
// path really leads, also when its last parts do not exist yet.
QString ResolvedPath(const QString &Path)
{
    // Parts that do not exist yet are cut off from the right and collected in rest. When only
    // /data/pics exists, /data/pics/a/b.jpg ends with existing = /data/pics and rest = /a/b.jpg.
    QString existing = Path;
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // A relative path without any existing part has no folder to resolve; ConfinedPicturePath
        // refuses the empty result.
        if (slash < 0) return QString();
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}

// The slash added to Folder keeps a sibling out: /data/pics2/a.jpg starts with /data/pics but not
// with /data/pics/. The folder itself does not count as inside, and the comparison is
// case-sensitive.
bool Inside(const QString &Path, const QString &Folder)
{
    return Path.startsWith(Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/'));
}

} // namespace

// Gives the cleaned absolute path, or an empty string for a refused one, so callers must test for
// empty before they touch a file. A relative path is taken from ImageDir; an absolute one passes
// only when it already lies below ImageDir. The file need not exist.
QString TDM1::ConfinedPicturePath(const QString &Path) const
{
    const QString path = NormalizeSlashes(Path).trimmed();
    if (path.isEmpty() || ImageDir.trimmed().isEmpty()) return QString();
    const QString root = QDir::cleanPath(QDir(NormalizeSlashes(ImageDir)).absolutePath());
    // cleanPath resolves ".." before the comparison: with ImageDir /data/pics, "a/../../b.jpg"
    // becomes /data/b.jpg and is refused, although the joined text starts with the folder.
    const QString full = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : root + QLatin1Char('/') + path);
    if (!Inside(full, root)) return QString();
    // A link inside the folder must not lead out of it either.
    const QString realRoot = ResolvedPath(root);
    // Both sides are resolved because the picture folder may itself be reached through a link; a
    // resolved file compared with an unresolved root would then be refused wrongly.
    const QString realFull = ResolvedPath(full);
    if (realRoot.isEmpty() || realFull.isEmpty() || !Inside(realFull, realRoot)) return QString();
    return full;
}

// Patients are grouped in blocks of a hundred: patient 1234 with examination 7 gives
// "1200_1300/1234/7/", and patient 57 with CheckNo 0 gives "0000_0100/57/direct/". The result is
// relative to ImageDir and ends in a slash. The folder is made on the way, also when the caller
// only wants to list; a failure is logged and the name is returned all the same.
QString TDM1::GetImageSubDir(int PatNo, int CheckNo)
{
    const int block = PatNo / 100 * 100;
    const QString sub = Format(QStringLiteral("%4.4d_%4.4d"), {block, block + 100}) + QLatin1Char('/') +
                        QString::number(PatNo) + QLatin1Char('/') +
                        (CheckNo > 0 ? QString::number(CheckNo) : QStringLiteral("direct")) + QLatin1Char('/');
    const QString folder = ConfinedPicturePath(sub);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        WriteDebugLine(kLogDatabase,
                       QStringLiteral("GetImageSubDir: cannot create \"%1\" in \"%2\"").arg(sub, ImageDir));
    return sub;
}

QString TDM1::GetImageRelPath(int PatNo, int CheckNo, const QString &FileName)
{
    return GetImageSubDir(PatNo, CheckNo) + QFileInfo(NormalizeSlashes(FileName)).fileName();
}

// True means that a file of that name is in the sub-folder afterwards, not that this call copied
// it. RelPath is set before the checks, so it is filled on failure too. GetImageRelPath also makes
// the target folder, which QFile::copy would not do.
bool TDM1::CopyPictureFile(int PatNo, int CheckNo, QString &RelPath, const QString &Source)
{
    RelPath = GetImageRelPath(PatNo, CheckNo, Source);
    const QString name = QFileInfo(NormalizeSlashes(Source)).fileName();
    const QString target = ConfinedPicturePath(RelPath);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || target.isEmpty()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("CopyPictureFile: no picture file in \"%1\"").arg(Source));
        return false;
    }
    const QFileInfo source(NormalizeSlashes(Source));
    // Source may already be the picture in its place. Canonical paths recognise it however it is
    // written; a missing target has an empty one and cannot match an existing source.
    if (source.exists() && source.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) return true;
    // A file of that name in the sub-folder stays as it is.
    if (QFileInfo::exists(target)) return true;
    // QFile::copy does not overwrite and fails on an existing target, so that case has to be
    // answered before this line.
    if (QFile::copy(source.filePath(), target)) return true;
    WriteDebugLine(kLogDatabase,
                   QStringLiteral("CopyPictureFile: \"%1\" cannot be copied to \"%2\"").arg(source.filePath(), target));
    return false;
}

// Copies the file first, then looks for a duplicate, then appends the row in a transaction. False
// means that no row was added, and the user has been told why.
bool TDM1::StorePicture(int PatNo, int CheckNo, const QString &Path, const QString &Eye, const QString &Description)
{
    try {
        QString rel;
        // A row without its file in the picture folder would lead nowhere.
        if (!CopyPictureFile(PatNo, CheckNo, rel, Path))
            throw Exception(QStringLiteral("the picture \"%1\" cannot be copied into the picture folder").arg(Path));
        // A longer path would be cut by the table and lead nowhere.
        if (rel.size() > kPathSize)
            throw Exception(QStringLiteral("the path \"%1\" is longer than %2 characters").arg(rel).arg(kPathSize));
        // The table has to be open before the transaction below begins, because no file can be
        // attached inside one.
        if (!tbPicts.Active()) tbPicts.Open();
        TQuery query;
        query.SetDatabaseName(tbPicts.DatabaseName());
        query.SetSQL(QStringLiteral("select count(*) as cnt from picts where PatNo = :p and Path = :r"));
        query.ParamByName(QStringLiteral("p")).SetAsInteger(PatNo);
        query.ParamByName(QStringLiteral("r")).SetAsString(rel);
        query.Open();
        // The path contains the examination's folder, so the same file name under examinations 7
        // and 8 of one patient gives two different paths and is no duplicate.
        const int existing = query.Fields(0)->AsInteger();
        query.Close();
        if (existing > 0) {
            DBWarning(TranslateText(QStringLiteral("Record already exists")));
            return false;
        }
        const QFileInfo file(ConfinedPicturePath(rel));
        TModuleTransaction transaction(tbPicts);
        tbPicts.Append();
        tbPicts.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(PatNo);
        tbPicts.FieldByName(QStringLiteral("Checkno"))->SetAsInteger(CheckNo);
        tbPicts.FieldByName(QStringLiteral("Desc"))->SetAsString(Description);
        tbPicts.FieldByName(QStringLiteral("Eye"))->SetAsString(Eye);
        tbPicts.FieldByName(QStringLiteral("Path"))->SetAsString(rel);
        // The whole part of a TDateTime is the day and the fraction the time, so trunc keeps the
        // date alone: 45000.75 becomes 45000.
        if (file.isFile())
            tbPicts.FieldByName(QStringLiteral("Date"))
                ->SetAsDateTime(std::trunc(QDateTimeToDateTime(file.lastModified())));
        tbPicts.Post();
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        // The transaction object is already destroyed here, and an uncommitted write rolled back
        // with it; what may remain is the row begun by Append, which is dropped before the message
        // appears.
        CancelQuietly(&tbPicts);
        DBError(TranslateText(QStringLiteral("Error on saving image record: ")) + e.Message());
        return false;
    }
}

bool TDM1::AddPatientPicture(int PatNo, const QString &Description, const QString &Path, const QString &Eye)
{
    // CheckNo 0 marks a picture of the patient without an examination; GetImageSubDir turns it
    // into the folder "direct".
    return StorePicture(PatNo, 0, Path, Eye, Description);
}

int TDM1::AddExamPictures(int PatNo, int CheckNo, const QString &Folder, const QString &Eye, const QString &Description)
{
    const QDir folder(NormalizeSlashes(Folder));
    int stored = 0;
    // QDir matches name filters without regard to case by default, so "A.JPG" is found too. A
    // picture that fails or is a duplicate does not stop the loop; it is just not counted.
    for (const QString &name : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        if (StorePicture(PatNo, CheckNo, folder.filePath(name), Eye, Description)) ++stored;
    return stored;
}

void TDM1::ListExamPictures(int PatNo, int CheckNo, QStringList &List)
{
    List.clear();
    const QString sub = GetImageSubDir(PatNo, CheckNo);
    try {
        TQuery query;
        query.SetDatabaseName(tbPicts.DatabaseName());
        query.SetSQL(QStringLiteral("select Path from picts where PatNo = :p and Checkno = :c order by PNum"));
        query.ParamByName(QStringLiteral("p")).SetAsInteger(PatNo);
        query.ParamByName(QStringLiteral("c")).SetAsInteger(CheckNo);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            QString path = NormalizeSlashes(query.Fields(0)->AsString()).trimmed();
            // A path of one character or none cannot name a picture in the sub-folder.
            if (path.size() <= 1) continue;
            // A row that stores an absolute path: from the sub-folder on.
            const qsizetype at = path.indexOf(sub, 1, Qt::CaseInsensitive);
            // For patient 1234 and examination 7, "D:/old/1200_1300/1234/7/a.jpg" becomes
            // "1200_1300/1234/7/a.jpg". The search starts at position 1, so a path that is already
            // relative is left as it is.
            if (at > 0) path = path.mid(at);
            // Always below the picture folder, and only when it stays there.
            const QString full = ConfinedPicturePath(NormalizeSlashes(ImageDir) + QLatin1Char('/') + path);
            if (full.isEmpty()) {
                WriteDebugLine(kLogDatabase,
                               QStringLiteral("ListExamPictures: \"%1\" lies outside the picture folder").arg(path));
                continue;
            }
            // Whether the file exists is not checked here. After an error the list keeps the paths
            // added up to then.
            List << full;
        }
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("ListExamPictures: \"") + tbPicts.DatabaseName() + QStringLiteral("\"") + kCR +
                       e.Message());
    }
}

// Returns the number of deleted rows, 0 when none matched, or kDeleteImagesFailed. An empty Path
// means all pictures of the examination, and then only rows are deleted, whatever DeleteFile says.
int TDM1::DeleteImages(int PatNo, int CheckNo, bool DeleteFile, const QString &Path)
{
    const TFilterTerms oldFilter = tbPicts.Filter();
    const bool oldFiltered = tbPicts.Filtered();
    const auto logError = [](const QString &Message) {
        WriteDebugLine(kLogDatabase, QStringLiteral("DeleteImages: ") + Message);
    };
    TIndexOrderGuard order(tbPicts, logError);
    // tbPicts is shared by the module's methods, so its filter and index order must be put back on
    // both ways out. The old terms are set while filtering is off, and the index order is restored
    // even when the filter cannot be.
    auto restoreCursor = [&] {
        try {
            tbPicts.SetFiltered(false);
            tbPicts.SetFilter(oldFilter);
            tbPicts.SetFiltered(oldFiltered);
        } catch (const Exception &e) {
            logError(e.Message());
        }
        order.Restore();
    };
    int deleted = 0;
    try {
        if (!tbPicts.Active()) tbPicts.Open();
        TModuleTransaction transaction(tbPicts);
        if (tbPicts.GetIndexNames().contains(QStringLiteral("ByCheck"), Qt::CaseInsensitive))
            tbPicts.SetIndexName(QStringLiteral("ByCheck"));
        TFilterTerms terms{{QStringLiteral("PatNo"), PatNo}, {QStringLiteral("Checkno"), CheckNo}};
        if (!Path.isEmpty()) terms << TFilterTerm{QStringLiteral("Path"), Path};
        tbPicts.SetFiltered(false);
        tbPicts.SetFilter(terms);
        tbPicts.SetFiltered(true);
        // Delete leaves the cursor on the following row, so there is no Next; calling it would
        // skip every second picture.
        for (tbPicts.First(); tbPicts.HasCurrentRow(); ++deleted)
            tbPicts.Delete();
        transaction.Commit();
    } catch (const Exception &e) {
        // The transaction has ended by now, so the cursor is restored after the rollback and
        // before the error is logged.
        restoreCursor();
        DBLogException(QStringLiteral("DeleteImages: \"") + tbPicts.DatabaseName() + QStringLiteral("\"") + kCR +
                       Format(QStringLiteral("Pat=%d, Chk=%d, Img=%s"), {PatNo, CheckNo, Path}) + kCR +
                       QStringLiteral("Error: ") + e.Message());
        return kDeleteImagesFailed;
    }
    // Files are removed after the commit, since a rollback could not bring them back. A file that
    // cannot be removed is logged and does not change the result.
    restoreCursor();
    // Only a file whose row was there, and only inside the picture folder.
    if (DeleteFile && !Path.isEmpty() && deleted > 0) {
        const QString file = ConfinedPicturePath(Path);
        if (file.isEmpty())
            WriteDebugLine(kLogDatabase,
                           QStringLiteral("DeleteImages: \"%1\" lies outside the picture folder").arg(Path));
        else if (QFileInfo(file).isFile() && !QFile::remove(file))
            WriteDebugLine(kLogDatabase, QStringLiteral("DeleteImages: \"%1\" cannot be deleted").arg(file));
    }
    return deleted;
}
