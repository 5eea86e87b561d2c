/*
 * Keeps the claimed parallel port devices in one shared state and sends register writes to them
 * through PpdevCalls. LptInit maps each configured base address to a file descriptor, and
 * LptWriteByte splits an address into base and register to find it. Writes before a successful
 * LptInit are dropped without a log line. ReleaseAll undoes the opening, both after a failed start
 * and from LptFree.
 */
#include "devices/lpt/lpt_port.h"

#include "common/config/parallel_ports.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/lpt/ppdev_calls.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>

// The request numbers of ppdev need the ioctl macros first.
#include <linux/ppdev.h>

namespace {

struct TLptDevice
{
    QString Path;
    int Fd = -1;
};

// Ready is set only once every wanted device is open. BaseFds and DefaultFd merely refer to
// descriptors that Devices owns, so closing goes through Devices alone.
struct TLptState
{
    bool Ready = false;
    QList<TLptDevice> Devices;
    QMap<uint16_t, int> BaseFds; // the configured bases
    int DefaultFd = -1;          // /dev/parport0, for bases without an entry
    QSet<uint16_t> Reported;     // addresses whose skipped writes were logged
    bool PostRoutine = false;
};

TLptState &State()
{
    static TLptState state;
    return state;
}

QString Hex(uint16_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

QString ErrnoText(int error)
{
    return QStringLiteral("errno ") + QString::number(error) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(error));
}

// Keeps Reported and PostRoutine, which outlast a failed start.
void ReleaseAll()
{
    TLptState &state = State();
    for (const TLptDevice &device : state.Devices) {
        PpdevCalls().Ioctl(device.Fd, PPRELEASE, nullptr);
        PpdevCalls().Close(device.Fd);
    }
    state.Devices.clear();
    state.BaseFds.clear();
    state.DefaultFd = -1;
    state.Ready = false;
}

// Opens and claims Path; the errno of the failing call otherwise.
int OpenDevice(const QString &Path, int &Fd)
{
    const QByteArray name = QFile::encodeName(Path);
    Fd = PpdevCalls().Open(name.constData(), O_RDWR | O_CLOEXEC);
    if (Fd < 0) return errno;
    if (PpdevCalls().Ioctl(Fd, PPCLAIM, nullptr) != 0) {
        // Saved before Close, which may overwrite errno.
        const int error = errno;
        PpdevCalls().Close(Fd);
        Fd = -1;
        return error;
    }
    return 0;
}

// Logs a write that cannot be made once per address.
void ReportSkipped(uint16_t Address, const QString &Reason)
{
    TLptState &state = State();
    // Control bytes can be written often, so without this check one wrong address would fill the
    // log.
    if (state.Reported.contains(Address)) return;
    state.Reported.insert(Address);
    WriteDebugLine(kLogDevice, QStringLiteral("LPT write to ") + Hex(Address) + QStringLiteral(" skipped: ") + Reason);
}
} // namespace

bool LptInit()
{
    TLptState &state = State();
    if (state.Ready) return true;

    const QList<uint16_t> bases = ConfiguredLptBases();
    QList<QPair<uint16_t, QString>> wanted;
    for (uint16_t base : bases)
        wanted.append({base, LptDevicePath(base)});
    // The base 0 only fills the pair: with no configured bases it gets no entry in BaseFds, and
    // writes reach the device through DefaultFd.
    if (wanted.isEmpty()) wanted.append({0, QString::fromLatin1(DefaultLptDevice)});

    for (const auto &[base, path] : wanted) {
        int fd = -1;
        // Two bases can name the same device; they then share one descriptor, which is claimed and
        // closed once.
        for (const TLptDevice &device : state.Devices)
            if (device.Path == path) fd = device.Fd;
        if (fd < 0) {
            if (const int error = OpenDevice(path, fd); error != 0) {
                // One failure gives up the devices already opened, so the next call starts from an
                // empty list.
                ReleaseAll();
                WriteDebugLine(kLogDevice, QStringLiteral("Parallel port ") + path +
                                               QStringLiteral(" not available (") + ErrnoText(error) +
                                               QStringLiteral("): load the kernel module ppdev and give the user "
                                                              "access to the device (its group, usually lp)"));
                return false;
            }
            state.Devices.append({path, fd});
        }
        // An entry for a register address counts for its base.
        if (!bases.isEmpty()) state.BaseFds.insert(uint16_t(base & ~3), fd);
        // Unlisted bases fall back to this device only if it was opened; otherwise DefaultFd stays
        // -1 and their writes are skipped.
        if (path == QLatin1String(DefaultLptDevice)) state.DefaultFd = fd;
    }
    state.Ready = true;
    QStringList paths;
    for (const TLptDevice &device : state.Devices)
        paths << device.Path;
    WriteDebugLine(kLogDevice, QStringLiteral("Parallel port ready: ") + paths.join(QStringLiteral(", ")));
    // The flag survives LptFree, so repeated starts register the routine only once.
    if (!state.PostRoutine) {
        state.PostRoutine = true;
        qAddPostRoutine(LptFree);
    }
    return true;
}

void LptWriteByte(uint16_t Address, uint8_t Value)
{
    TLptState &state = State();
    if (!state.Ready) return;
    // Address 0x37A splits into base 0x378 and register 2, the control register.
    const uint16_t base = uint16_t(Address & ~3);
    const int reg = Address & 3;
    if (reg == 1 || reg == 3) {
        ReportSkipped(Address, QStringLiteral("register ") + QString::number(reg) +
                                   QStringLiteral(" of a parallel port cannot be written"));
        return;
    }
    const int fd = state.BaseFds.value(base, state.DefaultFd);
    if (fd < 0) {
        ReportSkipped(Address, QStringLiteral("base ") + Hex(base) +
                                   QStringLiteral(" has no device; add it to section ParallelPorts"));
        return;
    }
    // The control register takes the raw bits of its four outputs.
    unsigned char value = reg == 0 ? Value : uint8_t(Value & 0x0F);
    // The driver reads the byte through a pointer, hence the local copy. A failed write is logged
    // each time and leaves the port ready for the next one.
    if (PpdevCalls().Ioctl(fd, reg == 0 ? PPWDATA : PPWCONTROL, &value) != 0) {
        const int error = errno;
        WriteDebugLine(kLogDevice, QStringLiteral("LPT write to ") + Hex(Address) + QStringLiteral(" failed (") +
                                       ErrnoText(error) + QLatin1Char(')'));
    }
}

// Clearing Reported lets a skipped address be logged again after the next start.
void LptFree()
{
    ReleaseAll();
    State().Reported.clear();
}
