/*
 * Helpers for path and file names, for short texts, and for finding out which file system a path
 * lies on. The path functions work with forward slashes, which NormalizeSlashes produces from
 * backslashes. IsCdRomPath reads the mount table, ParseMountTable splits it into entries, and the
 * longest mount point above the path decides. ResolveInsideFolder accepts a name only if the path,
 * with links resolved, stays below the folder.
 */
#include "common/files/path_names.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kInvalidFileNameChars = QStringLiteral("\\/|*\"?:<>");

// Also control characters: a NUL would cut the name where the file system reads it, and a line
// break or escape in a name misleads every list that shows it.
bool IsInvalidFileNameChar(QChar c)
{
    return kInvalidFileNameChars.contains(c) || c.category() == QChar::Other_Control;
}

// /proc/mounts writes blanks, tabs, newlines and backslashes of mount points as octal escapes.
QString UnescapeMountField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash. "\040" is octal for 32, a blank; skipping 3
        // here and 1 in the loop passes the whole escape.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool IsUnder(const QString &path, const QString &mountPoint)
{
    // The root needs its own case, because adding a slash to it would give "//", which no cleaned
    // path starts with.
    if (mountPoint == QLatin1String("/")) return true;
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}
} // namespace

QString GetModulePath()
{
    return ProgramFileName();
}

bool IsCdRomPathInMounts(const QString &path, const QString &mountTable)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(NormalizeSlashes(path));
    // Mount points are compared as text, so links in an existing path are resolved first; a
    // missing path can only be made absolute and cleaned.
    const QString target = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    // The longest mount point holding the path is the one it lies on.
    QString bestPoint;
    QString bestType;
    for (const TMountEntry &entry : ParseMountTable(mountTable)) {
        // With >=, the later of two entries for the same mount point wins, as a later mount covers
        // the earlier one.
        if (IsUnder(target, entry.MountPoint) && entry.MountPoint.size() >= bestPoint.size()) {
            bestPoint = entry.MountPoint;
            bestType = entry.Type;
        }
    }
    return bestType == QLatin1String("iso9660") || bestType == QLatin1String("udf");
}

bool IsCdRomPath(const QString &path)
{
    QString mounts;
    return ReadMountTable(mounts) && IsCdRomPathInMounts(path, mounts);
}

QList<TMountEntry> ParseMountTable(const QString &mountTable)
{
    QList<TMountEntry> entries;
    for (const QString &line : mountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 3) continue;
        // Escapes are undone only after the split, so a blank in a mount point does not break the
        // fields: "/dev/sr0 /media/my\040disc iso9660 ro" gives "/media/my disc" and "iso9660".
        entries.append({UnescapeMountField(fields[1]), fields[2]});
    }
    return entries;
}

bool ReadMountTable(QString &mountTable)
{
    QFile mounts(QStringLiteral("/proc/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    mountTable = QString::fromLocal8Bit(mounts.readAll());
    return true;
}

bool IsUserAdmin()
{
    return IsAdministrator();
}

QString GetUserNameUpper()
{
    return LoginName().toUpper();
}

QString GetWindowsDir()
{
    return SystemProfileDir() + QLatin1Char('/');
}

QString ExtractBracketText(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    // Only the first bracket of each kind counts: "Box (A4)" gives "A4", while "a) (b)" gives an
    // empty string.
    if (open < 0 || close <= open) return QString();
    return text.mid(open + 1, close - open - 1).trimmed();
}

QString GetCommaField(const QString &text, int n)
{
    // Fields count from 1: field 2 of "a,b,c" is "b", and field 4 gives an empty string.
    if (n < 1) return QString();
    const QStringList fields = text.split(QLatin1Char(','));
    if (n > fields.size()) return QString();
    // Only the last field is cut to 1000 characters; earlier ones come back whole.
    if (n == fields.size()) return fields[n - 1].left(1000);
    return fields[n - 1];
}

int FindDelimiter(const QString &text, int start)
{
    // Positions count from 1 on the way in and out, so 0 is free to mean "none". In "ab-cd" a
    // search from 1 returns 3, and one from 4 returns 0.
    if (start < 1) start = 1;
    for (int i = start - 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char(';'))
            return i + 1;
    }
    return 0;
}

bool IsBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

void AppendWithSeparator(QString &s, const QString &text, const QString &separator)
{
    if (s.isEmpty())
        s = text;
    else
        s += separator + text;
}

bool IsValidFileName(const QString &name)
{
    // An empty name has no invalid character and therefore passes.
    for (const QChar c : name)
        if (IsInvalidFileNameChar(c)) return false;
    return true;
}

QString MakeValidFileName(const QString &name)
{
    QString out = name;
    // Characters are replaced one for one, so the length stays the same: "a:b?.txt" becomes
    // "a_b_.txt".
    for (QChar &c : out)
        if (IsInvalidFileNameChar(c)) c = QLatin1Char('_');
    return out;
}

void AddBackslash(QString &path)
{
    path = IncludeBackslash(path);
}

QString IncludeBackslash(const QString &path)
{
    // An empty path stays empty, since a lone slash would turn it into the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

QString NormalizeSlashes(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

QString ExistingNameIn(const QString &Folder, const QString &Name)
{
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    // An empty folder would stand for the working folder.
    if (folder.isEmpty() || QFileInfo::exists(folder + Name)) return folder + Name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // Reached only when the exact spelling does not exist: "Logo.BMP" then finds "logo.bmp". With
    // several candidates the first in name order wins, and with none the name comes back as given.
    for (const QString &entry : entries)
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return folder + entry;
    return folder + Name;
}

namespace {
// The path with every link of its longest existing head resolved; the rest is appended as it
// stands (it holds no "." or ".." after cleaning).
QString ResolvedPath(const QString &path)
{
    QString head = QDir::cleanPath(path);
    QString tail;
    // Moves one name at a time from head to tail until head exists. If only /a/link of /a/link/x/y
    // exists and it points to /b, the result is /b/x/y.
    while (!head.isEmpty() && !QFileInfo::exists(head)) {
        const int cut = head.lastIndexOf(QLatin1Char('/'));
        // No existing folder was found below the root, so there is no link to resolve.
        if (cut <= 0) return QDir::cleanPath(path);
        tail = head.mid(cut) + tail;
        head = head.left(cut);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return (canonical.isEmpty() ? head : canonical) + tail;
}
} // namespace

QString ResolveInsideFolder(const QString &Folder, const QString &Name)
{
    const QString name = NormalizeSlashes(Name).trimmed();
    if (name.isEmpty() || Folder.isEmpty() || name.startsWith(QLatin1Char('/'))) return {};
    if (name.size() > 1 && name.at(1) == QLatin1Char(':')) return {}; // "C:..." of an old file
    // The root is resolved as well, as otherwise a folder reached through a link would never match
    // the resolved target.
    const QString root = ResolvedPath(QDir(NormalizeSlashes(Folder)).absolutePath());
    const QString joined = QDir::cleanPath(IncludeBackslash(root) + name);
    const QString resolved = ResolvedPath(joined);
    // For the root /data, "../etc/x" is cleaned to /etc/x and refused, and so is "." because it
    // means the root itself. The closing slash also keeps out /data2.
    if (!resolved.startsWith(IncludeBackslash(root))) return {};
    // The joined path is returned, not the resolved one, so links below the root keep their own
    // names.
    return joined;
}
