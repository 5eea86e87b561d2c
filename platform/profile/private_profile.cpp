#include "platform/profile/private_profile.h"

#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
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

// How long a change waits for another writer of the same file before it gives up.
constexpr qint64 kLockWaitMs = 10000;

// One lock per file for every process and user: a hidden file beside it (".name.lock"),
// which every writer finds whatever its temporary folder. It is created with the file's own
// permissions and owner, so whoever may write the file may take the lock and nobody else can
// stall it. The wait is bounded, so a lock that is never let go ends in an error.
class TProfileLock
{
public:
    // `file` is the file's own status when it exists (its mode and owner go to a new lock
    // file), else a new lock file is made with `createMode` less the umask, as the file will be.
    TProfileLock(const QString &target, mode_t createMode, const struct stat *file)
    {
        const QFileInfo info(target);
        m_name = Native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock"));
        const qint64 start = Clock().NowMs();
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_fd = Open(createMode, file);
            if (m_fd < 0) {
                m_error = errno;
                return;
            }
            if (!Wait(start)) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            // A lock on a file that was removed meanwhile excludes nobody, so take it again on
            // the file that stands there now.
            struct stat held, named;
            if (::fstat(m_fd, &held) == 0 && ::lstat(m_name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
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
    // Read access is enough for flock, so writers of other users share one lock file.
    int Open(mode_t createMode, const struct stat *file) const
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::open(m_name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || errno != ENOENT) return fd;
            if (!file) {
                const int created =
                    ::open(m_name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
                if (created >= 0) return created;
                if (errno != EEXIST) return -1;
                continue;
            }
            // Made under a name of its own and linked into place once it has the file's owner
            // and mode: a writer of another user must never find it still private to us.
            static std::atomic<unsigned> counter{0};
            const QByteArray temp =
                m_name + ".new-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter.fetch_add(1));
            const int created = ::open(temp.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (created < 0) return -1;
            if (::geteuid() == 0) (void)::fchown(created, file->st_uid, file->st_gid);
            (void)::fchmod(created, file->st_mode & 0666); // whatever the umask
            const int linked = ::link(temp.constData(), m_name.constData());
            const int linkError = errno;
            ::unlink(temp.constData());
            if (linked == 0) return created;
            ::close(created);
            if (linkError != EEXIST) {
                errno = linkError;
                return -1;
            }
        }
        errno = EAGAIN;
        return -1;
    }

    // Polls, as flock cannot wait with a time-out; the time comes from the clock that tests
    // can advance.
    bool Wait(qint64 start)
    {
        long pauseUs = 500;
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                m_error = errno;
                return false;
            }
            if (Clock().NowMs() - start >= kLockWaitMs) {
                m_error = ETIMEDOUT;
                return false;
            }
            ::usleep(useconds_t(pauseUs));
            pauseUs = std::min(pauseUs * 2, 10000L);
        }
    }

    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
};

// The lock could not be made because the folder may not be written here.
bool IsRefusedFolder(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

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
int LockedReplace(const QString &fileName, int createMode, bool ownerOnly,
                  const std::function<bool(const QByteArray &old, bool exists, QByteArray &out)> &produce)
{
    // A private file is replaced where it stands: a symbolic link put in its place is replaced
    // by the file, never written through, so the link's target keeps its content and mode.
    const QString path = ProfileFilePath(fileName);
    const QString target = ownerOnly ? QFileInfo(path).absoluteFilePath() : WriteTarget(path);
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    if (!folder.isDir()) return ENOENT;
    const int newMode = ownerOnly ? (createMode & 0700) : createMode;
    struct stat linkInfo;
    const bool linked = ownerOnly && ::lstat(Native(target).constData(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
    struct stat before;
    const bool existed = !linked && ::stat(Native(target).constData(), &before) == 0;
    if (existed && ownerOnly) before.st_mode &= ~mode_t(077);
    TProfileLock lock(target, mode_t(newMode), existed ? &before : nullptr);
    // A folder that may not be written here holds no lock of ours; nobody else can be told
    // nothing changes without one, but that nothing would change is still worth knowing.
    const int lockError = lock.Error();
    if (lockError && !IsRefusedFolder(lockError)) return lockError;

    QByteArray old;
    struct stat st;
    int error = 0;
    const bool exists = ReadAll(target, old, &st, error);
    if (!exists && error != ENOENT) return error; // never replace a file we could not read
    // The keys a linked file held carry over; a link to anything but a plain file is refused.
    if (linked && exists && !S_ISREG(st.st_mode)) return ELOOP;
    if (exists && !linked) {
        // A file without write bits is read-only, even for the superuser.
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
        if (::access(Native(target).constData(), W_OK) != 0) return errno;
    }
    QByteArray bytes;
    if (!produce(old, exists, bytes)) {
        // A private file that others can read is written again, as its owner's alone.
        if (!(exists && ownerOnly && (linked || (st.st_mode & 077)))) return 0;
        bytes = old;
    }
    if (lockError) return lockError;
    if (exists && ownerOnly) st.st_mode &= ~mode_t(077);
    // In place of a link, a new file of ours: never the owner or mode of the link's target.
    return ReplaceFile(target, bytes, exists && !linked ? &st : nullptr, newMode);
}
} // namespace

QString ProfileFilePath(const QString &fileName)
{
    if (!fileName.contains(QLatin1Char('/'))) return SystemProfileDir() + QLatin1Char('/') + fileName;
    return fileName;
}

namespace {
// The text each file held at its last read, with the bytes it came from: a program reads the
// same file key by key hundreds of times, and bytes found unchanged need no decoding and parsing
// again. The file itself is read every time.
struct TParsedFile
{
    QByteArray Bytes;
    TProfileText Text;
};
constexpr qsizetype kParsedFiles = 32;
std::mutex g_parsedLock;
QHash<QString, TParsedFile> g_parsed;

TProfileText ParsedText(const QString &path, const QByteArray &bytes)
{
    {
        const std::lock_guard lock(g_parsedLock);
        const auto found = g_parsed.constFind(path);
        if (found != g_parsed.cend() && found->Bytes == bytes) return found->Text;
    }
    TProfileText text(DecodeTextFile(bytes));
    const std::lock_guard lock(g_parsedLock);
    if (g_parsed.size() >= kParsedFiles) g_parsed.clear();
    g_parsed.insert(path, TParsedFile{bytes, text});
    return text;
}
} // namespace

bool ProfileLoad(const QString &fileName, TProfileText &text, int *error)
{
    QByteArray bytes;
    int e = 0;
    const QString path = ProfileFilePath(fileName);
    const bool ok = ReadAll(path, bytes, nullptr, e);
    if (error) *error = (ok || e == ENOENT) ? 0 : e;
    if (ok)
        text = ParsedText(path, bytes);
    else
        text.SetText(QString());
    return ok || e == ENOENT;
}

namespace {
int UpdateText(const QString &fileName, const std::function<void(TProfileText &)> &change, int createMode,
               bool ownerOnly)
{
    return LockedReplace(fileName, createMode, ownerOnly, [&](const QByteArray &old, bool, QByteArray &out) {
        TProfileText text = ParsedText(ProfileFilePath(fileName), old);
        const QString before = text.Text();
        change(text);
        const QString after = text.Text();
        // An unchanged text leaves the file as it is, line ends and encoding included.
        if (after == before) return false;
        out = after.toUtf8();
        return true;
    });
}
} // namespace

int ProfileUpdate(const QString &fileName, const std::function<void(TProfileText &)> &change, int createMode)
{
    return UpdateText(fileName, change, createMode, false);
}

int ProfileUpdatePrivate(const QString &fileName, const std::function<void(TProfileText &)> &change)
{
    return UpdateText(fileName, change, 0600, true);
}

int ProfileSave(const QString &fileName, const QString &text, int createMode)
{
    return LockedReplace(fileName, createMode, false, [&](const QByteArray &old, bool exists, QByteArray &out) {
        out = text.toUtf8();
        return !exists || out != old;
    });
}

namespace {
TProfileText Load(const QString &fileName)
{
    TProfileText text;
    (void)ProfileLoad(fileName, text); // reads see an unreadable file as empty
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
