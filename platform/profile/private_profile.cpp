#include "platform/profile/private_profile.h"

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class TFd
{
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// Reads the whole file; ENOENT in `error` when it does not exist.
bool ReadAll(const QString &path, QByteArray &bytes, struct stat *info, int &error)
{
    bytes.clear();
    TFd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = errno;
        return false;
    }
    if (info) *info = st;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    error = 0;
    return true;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file that a write must replace: a symbolic link is followed, so the link survives.
QString WriteTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}

// One lock per file for every process and user. The lock file lives outside the file's folder
// so the folder holds nothing but its ini files.
class TProfileLock
{
public:
    explicit TProfileLock(const QString &canonicalPath)
    {
        const QByteArray hash = QCryptographicHash::hash(canonicalPath.toUtf8(), QCryptographicHash::Sha1).toHex();
        m_name = Native(QDir::tempPath() + QStringLiteral("/ostrel-profile-") + QString::fromLatin1(hash) +
                        QStringLiteral(".lock"));
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_fd = Open();
            if (m_fd < 0) {
                m_error = errno;
                return;
            }
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    m_error = errno;
                    return;
                }
            }
            // A lock on a file that was removed meanwhile (a cleaned temporary folder)
            // excludes nobody, so take it again on the file that stands there now.
            struct stat held, named;
            if (::fstat(m_fd, &held) == 0 && ::stat(m_name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                return;
            ::close(m_fd);
            m_fd = -1;
        }
        m_error = EAGAIN;
    }
    // The lock file stays: removing it as the lock is let go made every waiter start over on
    // a new file, and a busy writer could starve the others until they gave up.
    ~TProfileLock()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    TProfileLock(const TProfileLock &) = delete;
    TProfileLock &operator=(const TProfileLock &) = delete;
    int Error() const { return m_error; }

private:
    // Read access is enough for flock, so other users can share a lock file we created. An
    // existing one is opened without O_CREAT, which a sticky temporary folder may refuse on
    // another user's file.
    int Open() const
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::open(m_name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || errno != ENOENT) return fd;
            const int created = ::open(m_name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (created >= 0) {
                ::fchmod(created, 0644); // whatever the umask
                return created;
            }
            if (errno != EEXIST) return -1;
        }
        errno = EAGAIN;
        return -1;
    }

    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
};

// Writes `bytes` to a new file beside `target` and renames it over `target`.
int ReplaceFile(const QString &target, const QByteArray &bytes, const struct stat *existing, int createMode)
{
    static std::atomic<unsigned> counter{0};
    const QFileInfo info(target);
    QString temp;
    TFd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
               QStringLiteral(".tmp-%1-%2").arg(::getpid()).arg(counter.fetch_add(1));
        const int mode = existing ? 0600 : createMode;
        fd.reset(::open(Native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.get() < 0 && errno != EEXIST) return errno;
    }
    if (fd.get() < 0) return EEXIST;
    const QByteArray nativeTemp = Native(temp);
    auto fail = [&](int error) {
        ::unlink(nativeTemp.constData());
        return error;
    };
    if (existing) {
        if (::geteuid() == 0) (void)::fchown(fd.get(), existing->st_uid, existing->st_gid);
        if (::fchmod(fd.get(), existing->st_mode & 07777) != 0) return fail(errno);
    }
    if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) return fail(errno);
    if (::close(fd.release()) != 0) return fail(errno);
    if (::rename(nativeTemp.constData(), Native(target).constData()) != 0) return fail(errno);
    return 0;
}

// Locks, reads, lets `produce` build the new bytes and replaces the file. `produce` returns
// false when nothing is to be written.
int LockedReplace(const QString &fileName, int createMode,
                  const std::function<bool(const QByteArray &old, bool exists, QByteArray &out)> &produce)
{
    const QString target = WriteTarget(ProfileFilePath(fileName));
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    if (!folder.isDir()) return ENOENT;
    TProfileLock lock(folder.canonicalFilePath() + QLatin1Char('/') + targetInfo.fileName());
    if (lock.Error()) return lock.Error();

    QByteArray old;
    struct stat st;
    int error = 0;
    const bool exists = ReadAll(target, old, &st, error);
    if (!exists && error != ENOENT) return error; // never replace a file we could not read
    if (exists) {
        // A file without write bits is read-only, even for the superuser.
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
        if (::access(Native(target).constData(), W_OK) != 0) return errno;
    }
    QByteArray bytes;
    if (!produce(old, exists, bytes)) return 0;
    return ReplaceFile(target, bytes, exists ? &st : nullptr, createMode);
}
} // namespace

QString ProfileFilePath(const QString &fileName)
{
    if (!fileName.contains(QLatin1Char('/'))) return SystemProfileDir() + QLatin1Char('/') + fileName;
    return fileName;
}

bool ProfileLoad(const QString &fileName, TProfileText &text, int *error)
{
    QByteArray bytes;
    int e = 0;
    const bool ok = ReadAll(ProfileFilePath(fileName), bytes, nullptr, e);
    if (error) *error = (ok || e == ENOENT) ? 0 : e;
    text.SetText(ok ? DecodeTextFile(bytes) : QString());
    return ok || e == ENOENT;
}

int ProfileUpdate(const QString &fileName, const std::function<void(TProfileText &)> &change, int createMode)
{
    return LockedReplace(fileName, createMode, [&](const QByteArray &old, bool, QByteArray &out) {
        TProfileText text(DecodeTextFile(old));
        const QString before = text.Text();
        change(text);
        const QString after = text.Text();
        // An unchanged text leaves the file as it is, line ends and encoding included.
        if (after == before) return false;
        out = after.toUtf8();
        return true;
    });
}

int ProfileSave(const QString &fileName, const QString &text, int createMode)
{
    return LockedReplace(fileName, createMode, [&](const QByteArray &old, bool exists, QByteArray &out) {
        out = text.toUtf8();
        return !exists || out != old;
    });
}

namespace {
TProfileText Load(const QString &fileName)
{
    TProfileText text;
    ProfileLoad(fileName, text);
    return text;
}
} // namespace

QString ProfileReadString(const QString &fileName, const QString &section, const QString &key,
                          const QString &defaultValue)
{
    return Load(fileName).ReadString(section, key, defaultValue);
}

int ProfileWriteString(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    return ProfileUpdate(fileName, [&](TProfileText &text) { text.WriteString(section, key, value); });
}

int ProfileDeleteKey(const QString &fileName, const QString &section, const QString &key)
{
    return ProfileUpdate(fileName, [&](TProfileText &text) { text.DeleteKey(section, key); });
}

int ProfileEraseSection(const QString &fileName, const QString &section)
{
    return ProfileUpdate(fileName, [&](TProfileText &text) { text.EraseSection(section); });
}

QStringList ProfileReadSection(const QString &fileName, const QString &section)
{
    return Load(fileName).ReadSection(section);
}

QStringList ProfileReadSections(const QString &fileName)
{
    return Load(fileName).ReadSections();
}

QStringList ProfileReadSectionValues(const QString &fileName, const QString &section)
{
    return Load(fileName).ReadSectionValues(section);
}

bool ProfileValueExists(const QString &fileName, const QString &section, const QString &key)
{
    return Load(fileName).ValueExists(section, key);
}

bool ProfileSectionExists(const QString &fileName, const QString &section)
{
    return Load(fileName).SectionExists(section);
}
