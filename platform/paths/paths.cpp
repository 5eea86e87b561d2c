/*
 * Answers where the program lives, where it may write, and whether the current user is an
 * administrator. The folder functions build on ProgramDir and ProgramFileName, which ask Qt once
 * an application object exists and the kernel before that. The administrator check joins the login
 * name with a group name that is shared by all threads and guarded by a mutex.
 */
#include "platform/paths/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {
QMutex &GroupMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &AdministratorGroup()
{
    // Returned by reference, so callers hold GroupMutex while they read or change it. As a local
    // static it is ready whenever the first call comes.
    static QString group = QStringLiteral("sudo");
    return group;
}

// Without a QCoreApplication (early start, tools) the kernel still knows the executable.
QString ExecutableFromProc()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
} // namespace

QString ProgramDir()
{
    // Tests and the demo run the programs on a program folder of their own.
    if (const QString dir = qEnvironmentVariable("OSTREL_PROGRAM_DIR"); !dir.isEmpty()) return QDir::cleanPath(dir);
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(ExecutableFromProc()).absolutePath();
}

QString ProgramFileName()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return ExecutableFromProc();
}

QString WritableDirFor(const QString &programDir, const QString &programName)
{
    const QFileInfo info(programDir);
    // An existing but read-only folder, as after a system-wide installation, falls through to the
    // per-user one.
    if (info.isDir() && info.isWritable()) return QDir::cleanPath(programDir);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Ostrel/") + programName;
    QDir().mkpath(dir);
    return dir;
}

QString WritableProgramDir()
{
    // completeBaseName cuts only the last suffix, so "tool.v2.bin" gives the folder name
    // "tool.v2".
    return WritableDirFor(ProgramDir(), QFileInfo(ProgramFileName()).completeBaseName());
}

QString SystemProfileDir()
{
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ostrel");
    QDir().mkpath(dir);
    return dir;
}

QString LoginName()
{
    // Goes by the effective user, the same identity that IsAdministrator tests for 0.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

bool IsGroupMember(const QString &user, const QString &groupName)
{
    const QByteArray userBytes = user.toLocal8Bit();
    const QByteArray groupBytes = groupName.toLocal8Bit();
    if (userBytes.isEmpty() || groupBytes.isEmpty()) return false;
    const passwd *pw = getpwnam(userBytes.constData());
    const struct group *gr = getgrnam(groupBytes.constData());
    if (!pw || !gr) return false;
    // Copied out now, as the record belongs to the C library and later lookups may overwrite it.
    const gid_t wanted = gr->gr_gid;
    std::vector<gid_t> groups(32);
    int count = int(groups.size());
    // A list too small for the user's groups fails and reports the size it needs.
    while (getgrouplist(userBytes.constData(), pw->pw_gid, groups.data(), &count) < 0) {
        // At least doubles, so the loop advances even if the reported size is no larger: 32 slots
        // with 40 needed become 64. count must then state the new capacity for the next call.
        groups.resize(std::max<std::size_t>(std::size_t(count), groups.size() * 2));
        count = int(groups.size());
    }
    // Cuts the unused slots. They hold 0, which is the id of the root group, and would make every
    // user appear to belong to it.
    groups.resize(std::size_t(count));
    return std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

bool IsAdministrator()
{
    if (geteuid() == 0) return true;
    QString group;
    {
        // The lock covers only the copy, so a slow user or group lookup does not hold up other
        // threads.
        QMutexLocker lock(&GroupMutex());
        group = AdministratorGroup();
    }
    return IsGroupMember(LoginName(), group);
}

void SetAdministratorGroup(const QString &group)
{
    // The name is not checked here; a group that does not exist makes IsGroupMember return false,
    // leaving only the superuser as administrator.
    QMutexLocker lock(&GroupMutex());
    AdministratorGroup() = group;
}
