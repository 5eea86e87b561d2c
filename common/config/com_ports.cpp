/*
 * Translates between configured port names and Linux device paths, and finds a connected FTDI
 * device by its product id. FindFtdiComPort walks the listed ports, names each candidate with
 * ComPortNameOf and passes the name to ProbeComPort, which resolves it back to a path through
 * ComPortDevicePath. Both directions consult section SerialPorts on each call, so its entries must
 * agree with the devices present.
 */
#include "common/config/com_ports.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <sys/stat.h>

namespace {
const QString kSerialPorts = QStringLiteral("SerialPorts");

// Starts out empty, which ListSerialPorts takes as the request for the system's own enumeration.
TSerialPortLister &Lister()
{
    static TSerialPortLister lister;
    return lister;
}

QList<TSerialPortEntry> SystemSerialPorts()
{
    QList<TSerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        TSerialPortEntry entry;
        entry.SystemLocation = info.systemLocation();
        if (info.hasVendorIdentifier()) entry.VendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.ProductId = info.productIdentifier();
        entry.SerialNumber = info.serialNumber();
        ports.append(entry);
    }
    return ports;
}

bool SameDevice(const QString &a, const QString &b)
{
    if (a == b) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // Resolving links lets an entry that is a symbolic link match the real device. A path that
    // does not exist resolves to an empty string, so without the first test two missing devices
    // would count as the same.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString HexId(quint16 id)
{
    // Padding to four digits keeps prefix comparison aligned: 0x0a1 gives "00A1", not "A1".
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace

void SetSerialPortLister(TSerialPortLister lister)
{
    Lister() = std::move(lister);
}

QList<TSerialPortEntry> ListSerialPorts()
{
    return Lister() ? Lister()() : SystemSerialPorts();
}

QString ComPortDevicePath(const QString &Ruri)
{
    const QString name = Ruri.trimmed();
    if (name.startsWith(QLatin1Char('/'))) return name;
    if (name.isEmpty()) return QString();
    // The configured entry comes before the COMn rule, so a mapping for COM3 overrides /dev/ttyS2.
    if (const TExtInifile *ini = GeneralData().SysIni) {
        const QString mapped = ini->ReadString(kSerialPorts, name.toUpper(), QString()).trimmed();
        if (!mapped.isEmpty()) return mapped;
    }
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    if (!match.hasMatch()) return QString();
    const int n = match.captured(1).toInt();
    // COM1 gives /dev/ttyS0. COM0 gives an empty path, and so does a number too large for int,
    // because toInt then returns 0.
    return n >= 1 ? QStringLiteral("/dev/ttyS") + QString::number(n - 1) : QString();
}

QString ComPortNameOf(const QString &devicePath)
{
    if (const TExtInifile *ini = GeneralData().SysIni) {
        QStringList names;
        ini->ReadSection(kSerialPorts, names);
        for (const QString &name : names)
            if (SameDevice(ini->ReadString(kSerialPorts, name, QString()).trimmed(), devicePath)) return name;
    }
    // The bare path still works as a port name, since ComPortDevicePath returns names starting
    // with "/" unchanged.
    return devicePath;
}

bool ProbeComPort(const QString &Ruri)
{
    const QString path = ComPortDevicePath(Ruri);
    struct stat st;
    // stat follows symbolic links, so a link to a character device passes while a regular file or
    // a folder does not.
    const bool ok = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
    WriteDebugLine(kLogVirtualCom, QStringLiteral("Found COM ") + Ruri +
                                       QStringLiteral(", Try to open device, result = ") +
                                       (ok ? QStringLiteral("1") : QStringLiteral("0")));
    return ok;
}

void FindFtdiComPort(const QString &ProductId, bool &Found, QString &Ruri)
{
    WriteDebugLine(kLogVirtualCom, QStringLiteral("Try to detect COM for device ") + ProductId);
    Ruri = QStringLiteral("?");
    Found = false;
    bool installed = false;
    for (const TSerialPortEntry &port : ListSerialPorts()) {
        // The product id is compared as hex text: "60" accepts both 6001 and 6010, and an empty
        // ProductId accepts every FTDI device.
        if (port.VendorId != 0x0403 || !HexId(port.ProductId).startsWith(ProductId.toUpper())) continue;
        installed = true;
        const QString deviceId =
            QStringLiteral("VID_0403+PID_") + HexId(port.ProductId) + QLatin1Char('+') + port.SerialNumber;
        Ruri = ComPortNameOf(port.SystemLocation);
        if (ProbeComPort(Ruri)) {
            Found = true;
            WriteDebugLine(kLogVirtualCom,
                           QStringLiteral("Match   : ") + Ruri + QStringLiteral(" assigned to ") + deviceId);
            return;
        }
        // A failed probe does not end the search; a later matching port may still pass.
        WriteDebugLine(kLogVirtualCom, QStringLiteral("No match: ") + Ruri + QStringLiteral(" / ") + deviceId);
    }
    if (!installed) WriteDebugLine(kLogVirtualCom, QStringLiteral("Device not installed: ") + ProductId);
    // The loop leaves the last rejected name in Ruri, so it is set back to "?" here.
    Ruri = QStringLiteral("?");
}
