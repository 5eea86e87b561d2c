/*
 * Plays a serial device on the master end of a pseudo-terminal pair whose slave is published
 * through a symbolic link and an ini entry. A notifier on the master triggers reading; the bytes
 * are logged, cut into frames and handed to the handler, which may answer through Send. This needs
 * a running event loop, which the wait methods provide.
 */
#include "devices/testkit/pty_peer.h"

#include "common/ini/ini_file.h"
#include "platform/testkit/wait_until.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString ErrnoText(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

TPtyPeer::TPtyPeer(TCustomIniFile &SysIni, const QString &ComName, const QString &Folder)
    : m_comName(ComName), m_linkPath(Folder + QLatin1Char('/') + ComName)
{
    // On failure the ini entry is not written; the object stays unplugged and m_error keeps the
    // reason.
    if (!MakePair() || !PointLink()) {
        ClosePair();
        return;
    }
    SysIni.WriteString(QStringLiteral("SerialPorts"), ComName, m_linkPath);
}

TPtyPeer::~TPtyPeer()
{
    ClosePair();
    QFile::remove(m_linkPath);
}

bool TPtyPeer::MakePair()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = ErrnoText("openpty");
        m_master = m_slave = -1;
        return false;
    }
    // Raw at once: with the default line discipline the slave would echo what the peer sends
    // before the port has set it up.
    termios settings;
    if (::tcgetattr(m_slave, &settings) != 0) {
        m_error = ErrnoText("tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0) {
        m_error = ErrnoText("tcsetattr");
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { ReadMaster(); });
    return true;
}

void TPtyPeer::ClosePair()
{
    // The notifier goes first, as it must not watch a closed descriptor.
    m_notifier.reset();
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
    // Makes a second call harmless, as when the destructor follows Unplug; the old numbers may
    // belong to other files by then.
    m_master = m_slave = -1;
}

bool TPtyPeer::PointLink()
{
    // A new link renamed over the old one: the name never points nowhere in between.
    const QString temporary = m_linkPath + QStringLiteral(".new");
    // symlink refuses an existing name, so a leftover would make it fail.
    QFile::remove(temporary);
    if (::symlink(QFile::encodeName(m_slavePath).constData(), QFile::encodeName(temporary).constData()) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_linkPath).constData()) != 0) {
        m_error = ErrnoText("symlink");
        return false;
    }
    return true;
}

void TPtyPeer::Send(const QByteArray &Bytes)
{
    if (m_master < 0) return;
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(m_master, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EAGAIN) {
            // The terminal's buffer is full. Processing events for a moment lets a port in this
            // thread read and make room.
            WaitUntil([] { return false; }, 1);
            continue;
        }
        if (n <= 0) return;
        done += n;
    }
}

void TPtyPeer::ReadMaster()
{
    char buffer[4096];
    // Reads until nothing is left, which relies on O_NONBLOCK from MakePair; a blocking read would
    // hang here.
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) break;
        m_received.append(buffer, n);
        m_pending.append(buffer, n);
    }
    while (!m_pending.isEmpty()) {
        // If the framer returns -1 and then 16, one byte is dropped and the next 16 become a
        // frame. An incomplete frame stays pending for the next read.
        qsizetype length = m_framer ? m_framer(m_pending) : m_pending.size();
        if (length == 0) break;
        if (length < 0) {
            m_pending.remove(0, 1);
            continue;
        }
        const QByteArray frame = m_pending.left(length);
        m_pending.remove(0, length);
        m_frames << frame;
        if (m_onFrame) {
            // The copy keeps the running function alive if the handler installs another one. The
            // frame has already left m_pending, so a nested read does not deliver it twice.
            const TFrameHandler handler = m_onFrame;
            handler(*this, frame);
        }
    }
}

void TPtyPeer::ClearReceived()
{
    m_received.clear();
    m_pending.clear();
    m_frames.clear();
}

bool TPtyPeer::WaitForFrames(int Count, int TimeoutMs)
{
    // Counts all frames since the last ClearReceived, not just new ones.
    return WaitUntil([&] { return m_frames.size() >= Count; }, TimeoutMs);
}

bool TPtyPeer::WaitForBytes(qsizetype Count, int TimeoutMs)
{
    return WaitUntil([&] { return m_received.size() >= Count; }, TimeoutMs);
}

void TPtyPeer::Unplug()
{
    ClosePair();
    QFile::remove(m_linkPath);
}

bool TPtyPeer::Replug()
{
    ClosePair();
    // Half a frame from the old pair must not join bytes from the new one; received bytes and
    // finished frames are kept.
    m_pending.clear();
    if (MakePair() && PointLink()) return true;
    ClosePair();
    return false;
}
