/*
 * Plays the parallel-port device behind open, ioctl and close. A path must be opened and then
 * claimed before writes succeed, and Close ends both states. Failures are reported as the system
 * calls do it, with -1 and errno. Calls on an open descriptor are recorded before their outcome is
 * decided, so refused ones appear in Calls too.
 */
#include "devices/testkit/fake_ppdev.h"

#include <cerrno>
#include <sys/ioctl.h>

// The request numbers of ppdev need the ioctl macros first.
#include <linux/ppdev.h>

// m_scope is the last member: the others exist before it gets this object, and it is destroyed
// before them.
TFakePpdev::TFakePpdev() : m_scope(*this) {}

TFakePpdev::~TFakePpdev() = default;

int TFakePpdev::Open(const char *Path, int Flags)
{
    const QString path = QString::fromLocal8Bit(Path);
    LastOpenFlags = Flags;
    Calls.append({TCall::Open, path});
    // Checked before Present, so the scripted errno wins over ENOENT for an absent path.
    if (OpenErrors.contains(path)) {
        errno = OpenErrors.value(path);
        return -1;
    }
    if (!Present.contains(path)) {
        errno = ENOENT;
        return -1;
    }
    // Numbers are not reused, so a descriptor kept after Close gives EBADF even when the path is
    // open again.
    const int fd = m_nextFd++;
    m_open.insert(fd, path);
    return fd;
}

int TFakePpdev::Ioctl(int Fd, unsigned long Request, void *Arg)
{
    if (!m_open.contains(Fd)) {
        errno = EBADF;
        return -1;
    }
    const QString path = m_open.value(Fd);
    switch (Request) {
    case PPCLAIM:
        Calls.append({TCall::Claim, path});
        if (ClaimErrors.contains(path)) {
            errno = ClaimErrors.value(path);
            return -1;
        }
        m_claimed.insert(Fd);
        return 0;
    case PPRELEASE:
        Calls.append({TCall::Release, path});
        if (!Claimed(Fd)) return -1;
        m_claimed.remove(Fd);
        return 0;
    case PPWDATA:
        Calls.append({TCall::WriteData, path, *static_cast<unsigned char *>(Arg)});
        return Claimed(Fd) ? 0 : -1;
    case PPWCONTROL:
        Calls.append({TCall::WriteControl, path, *static_cast<unsigned char *>(Arg)});
        return Claimed(Fd) ? 0 : -1;
    default: Calls.append({TCall::Other, path}); return 0;
    }
}

bool TFakePpdev::Claimed(int Fd)
{
    if (m_claimed.contains(Fd)) return true;
    errno = EINVAL;
    return false;
}

int TFakePpdev::Close(int Fd)
{
    if (!m_open.contains(Fd)) {
        errno = EBADF;
        return -1;
    }
    Calls.append({TCall::Close, m_open.take(Fd)});
    // Closing without a release must not leave a claim behind.
    m_claimed.remove(Fd);
    return 0;
}
