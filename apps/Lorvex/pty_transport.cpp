/*
 * Serves the master end of a pseudo-terminal through the serial transport interface, with a
 * symbolic link giving the slave end a name the caller chooses. Create has to succeed before Open
 * is called. Open and Close then only switch m_open and the read notifier, so the pair and its
 * link outlast a close and go in the destructor. Arriving bytes fire the notifier, which calls
 * Notify; BytesAvailable and Read work on the same non-blocking descriptor.
 */
#include "apps/Lorvex/pty_transport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

TPtyTransport::~TPtyTransport()
{
    // The notifier watches m_master, so it has to go before that descriptor is closed.
    m_notifier.reset();
    // m_linkPath is set only after Create has made the link, so a failed Create leaves no name to
    // remove here. The type check spares a regular file that has taken the name since.
    if (!m_linkPath.isEmpty()) {
        struct stat st;
        const QByteArray link = QFile::encodeName(m_linkPath);
        if (::lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.constData());
    }
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
}

bool TPtyTransport::Create(const QString &LinkPath, QString &Error)
{
    const QByteArray link = QFile::encodeName(LinkPath);
    struct stat st;
    // lstat looks at the link itself, so one whose target is gone is still found and removed. With
    // stat it would seem absent, and symlink below would fail because the name is taken.
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            Error = QStringLiteral("%1 exists and is not a symbolic link; not replaced").arg(LinkPath);
            return false;
        }
        if (::unlink(link.constData()) != 0) {
            Error = QStringLiteral("cannot remove the old link %1: %2")
                        .arg(LinkPath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        Error = QStringLiteral("cannot make a pseudo-terminal: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw on both ends: no echo, no line editing, no character translation.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    if (::symlink(name, link.constData()) != 0) {
        Error =
            QStringLiteral("cannot make the link %1: %2").arg(LinkPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_linkPath = LinkPath;
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    // Off until Open, so bytes that arrive earlier wait in the terminal's buffer without a call to
    // Notify.
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Notify(); });
    return true;
}

bool TPtyTransport::Open(const QString & /*devicePath*/, int &errorCode)
{
    if (m_master < 0) {
        errorCode = ENOENT;
        return false;
    }
    m_open = true;
    m_notifier->setEnabled(true);
    return true;
}

void TPtyTransport::Close()
{
    m_open = false;
    if (m_notifier) m_notifier->setEnabled(false);
}

// A pseudo-terminal has no baud rate or stop bits of its own.
void TPtyTransport::Configure(const TSerialLineSettings & /*settings*/) {}

TModemLineResult TPtyTransport::SetDtr(bool /*on*/, int &errorCode)
{
    errorCode = 0;
    return TModemLineResult::NotSupported;
}

TModemLineResult TPtyTransport::SetRts(bool /*on*/, int &errorCode)
{
    errorCode = 0;
    return TModemLineResult::NotSupported;
}

void TPtyTransport::PurgeOutput()
{
    if (m_master >= 0) ::tcflush(m_master, TCOFLUSH);
}

void TPtyTransport::PurgeInput()
{
    if (m_master >= 0) ::tcflush(m_master, TCIFLUSH);
}

qint64 TPtyTransport::BytesAvailable(int &errorCode)
{
    if (!m_open) return 0;
    int count = 0;
    if (::ioctl(m_master, FIONREAD, &count) != 0) {
        errorCode = errno;
        return -1;
    }
    return count;
}

qint64 TPtyTransport::Read(uint8_t *buffer, qint64 maxCount, int &errorCode)
{
    if (!m_open) return -1;
    const ssize_t got = ::read(m_master, buffer, size_t(maxCount));
    if (got >= 0) return got;
    // Zero means nothing to read just now; -1 is left for a closed transport and for other errors.
    if (errno == EAGAIN || errno == EIO) return 0; // EIO: no slave open for a moment
    errorCode = errno;
    return -1;
}

qint64 TPtyTransport::Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode)
{
    if (!m_open) return -1;
    qint64 written = 0;
    const QDeadlineTimer deadline(timeoutMs);
    while (written < count) {
        const ssize_t put = ::write(m_master, data + written, size_t(count - written));
        if (put > 0) {
            written += put;
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            errorCode = errno;
            return -1;
        }
        // The deadline is looked at only after a write that moved nothing, so even a timeout of 0
        // gets one attempt. On expiry the result is the count written so far, which may be less
        // than asked.
        if (deadline.hasExpired()) break;
        // One wait lasts at most 50 ms: with 120 ms left and no room in the buffer, the waits are
        // about 50, 50 and 20.
        pollfd fd{m_master, POLLOUT, 0};
        ::poll(&fd, 1, int(qMin<qint64>(deadline.remainingTime(), 50)));
    }
    return written;
}
