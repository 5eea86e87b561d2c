/*
 * Turns a device name into an open serial port. The name selects a row of a constant table, the
 * row and the ini file settle address, header size, log level, handshake and baud rate, and the
 * port is a configured one, one found by product id or the last one stored. A std::exception
 * thrown while opening ends up in the status text, so callers must check whether the port is open.
 * Received blocks pass through CommRecv into the copy buffer, and the virtual DataReceived then
 * gets only their count.
 */
#include "devices/usb/usb_cport.h"

#include "common/config/com_ports.h"
#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate_errors.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Differs from -1, which OpenPort stores as the bus address; this value makes it leave
// m_busAddress as it is.
constexpr int kKeep = -2;

// Names, product ids, bus addresses, headers, log bits and baud rates of the maker's devices.
constexpr std::array<TUSBDeviceRow, 10> kDevices = {{
    {"USB_LX2C", "DD29", 0, 8, 0x400, true, 0, 921600},
    {"USB_LXII", "6010", 7, 12, 0x400, true, 750000, 0},
    {"USB_VCP1", "DD28", -1, 8, 0x200, false, 0, 0},
    {"USB_VCP2", "E7FF", -1, 8, 0x800000, false, 0, 0},
    {"USB_DA", "DD30", -1, 8, 0x400000, false, 0, 0},
    {"USB_UMBRO2", "DD30", 8, 8, 0x400000, true, 0, 38400},
    {"USB_SEP_5", "DD31", 3, 8, 0x80000, true, 0, 38400},
    {"USB_SEP_100", "9C78", 4, 8, 0x80000, true, 0, 38400},
    {"USB_NXL", "9C79", 5, 8, 0x200000, true, 0, 38400},
    {"", "?", kKeep, 8, 0, false, 0, 0},
}};

void Log(const QString &text)
{
    WriteDebugLine(kLogVirtualCom, text);
}

QString ReadOrAddString(const QString &section, const QString &ident, const QString &defaultValue)
{
    TExtInifile *ini = GeneralData().SysIni;
    // Without a SysIni the default is used and nothing is stored.
    return ini ? ini->ReadOrAddString(section, ident, defaultValue) : defaultValue;
}

int ReadOrAddInteger(const QString &section, const QString &ident, int defaultValue)
{
    TExtInifile *ini = GeneralData().SysIni;
    return ini ? ini->ReadOrAddInteger(section, ident, defaultValue) : defaultValue;
}
} // namespace

const TUSBDeviceRow &FindUSBDevice(const QString &DeviceName)
{
    for (const TUSBDeviceRow &row : kDevices)
        if (*row.Name && DeviceName == QLatin1String(row.Name)) return row;
    // The loop skips the row with the empty name, so an empty DeviceName ends here too.
    return kDevices.back();
}

TUSBCPort::TUSBCPort(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : TSmallCPort(Owner, std::move(Transport))
{
}

TUSBCPort::~TUSBCPort()
{
    // Virtual calls made during destruction do not reach derived classes; the qualified name makes
    // plain that this version runs.
    TUSBCPort::CloseDevice();
}

void TUSBCPort::OpenDevice(const QString &DeviceName, bool Handshake)
{
    if (IsOpen()) return;
    m_deviceName = DeviceName;
    ResetReceiveState();
    m_statusText.clear();
    // Address and log level are not reset here, so an unknown device inherits them from the device
    // opened before it.
    m_headerSize = 8;
    m_headerField = 0;
    try {
        OpenPort(DeviceName, Handshake);
    } catch (const std::exception &e) {
        m_statusText = ExceptionMessage(e);
        Log(QStringLiteral("open failed: ") + m_statusText);
    }
}

void TUSBCPort::OpenPort(const QString &DeviceName, bool Handshake)
{
    const TUSBDeviceRow &row = FindUSBDevice(DeviceName);
    const QString productId = QLatin1String(row.ProductId);
    if (row.Address != kKeep) m_busAddress = row.Address;
    m_headerSize = row.HeaderSize;
    if (row.LogLevel != 0) m_logLevel = row.LogLevel;
    const bool handshake = row.HandshakeOff ? false : Handshake;
    // USB_LXII gets 750000 without a look at the ini file, and USB_LX2C reads Baud with 921600 as
    // the default. USB_VCP1 has neither value, so its baud stays 0 until a port is found and the
    // handshake decides.
    uint32_t baud = row.FixedBaud;
    if (baud == 0 && row.DefaultBaud != 0)
        baud = uint32_t(ReadOrAddInteger(DeviceName, QStringLiteral("Baud"), int(row.DefaultBaud)));

    QString port = ReadOrAddString(DeviceName, QStringLiteral("FixPort"), QStringLiteral("(no)"));
    // A port that probed as present here is not probed again below.
    bool present = port != QLatin1String("(no)") && ProbeComPort(port);
    if (present) {
        Log(QStringLiteral("Use fix port ") + port);
    } else if (AccessAutodetectUSB(false, true)) {
        FindFtdiComPort(productId, present, port);
    } else {
        port = QStringLiteral("?");
    }

    // A port found now is remembered; without one, the one remembered is tried.
    if (port.size() > 3) {
        if (TExtInifile *ini = GeneralData().SysIni) ini->WriteString(DeviceName, QStringLiteral("Ruri"), port);
    } else {
        port = ReadOrAddString(DeviceName, QStringLiteral("Ruri"), QStringLiteral("?"));
        // The stored name may be out of date, so it has to pass the probe below before it is
        // opened.
        present = false;
    }

    // "COM1" has the minimum of four characters; the placeholder "?" fails on length alone and is
    // never probed.
    if (port.size() >= 4 && (present || ProbeComPort(port))) {
        if (baud == 0)
            baud = uint32_t(ReadOrAddInteger(DeviceName, QStringLiteral("Baud"), handshake ? 115200 : 921600));
        Log(Format(QStringLiteral("open VCP %s for %s at %d baud, FlowCtrl=%d (small)"),
                   {port, DeviceName, baud, handshake ? 1 : 0}));
        SetLineParams(baud, 8, 1, 0, false, handshake);
        SetOnReceive([this](TSmallCPort *, const uint8_t *data, int count) { CommRecv(data, count); });
        Open(port);
        // A failed Open that throws nothing would otherwise leave the status text empty.
        if (!IsOpen()) m_statusText = LastError();
    } else {
        m_statusText = DeviceName + QStringLiteral(": ") + port + QStringLiteral(" not connected");
        Log(m_statusText);
    }
}

void TUSBCPort::CloseDevice()
{
    if (IsOpen()) Log(QStringLiteral("closed: ") + PortName());
    // Also while the port waits to be reopened: closed for good means no reopen follows.
    Close();
    ResetReceiveState();
}

void TUSBCPort::RaiseMessage(const QString &Text)
{
    // The copy keeps the callable alive even if the handler replaces or clears m_onMessage while
    // it runs.
    if (const TMessageEvent handler = m_onMessage) handler(this, Text);
}

void TUSBCPort::CommRecv(const uint8_t *Data, int Count)
{
    if (Count > 0) {
        // The buffer only grows: after blocks of 100 and 20 bytes it still holds 100, and those
        // from index 20 on are old. Only the first Count bytes are valid.
        if (m_copyBuffer.size() < size_t(Count)) m_copyBuffer.resize(size_t(Count));
        std::memcpy(m_copyBuffer.data(), Data, size_t(Count));
    }
    DataReceived(Count);
}

void TUSBCPort::DataReceived(int Count)
{
    if (Count < 0) RaiseMessage(QStringLiteral("USB err: count=") + QString::number(Count));
}
