/*
 * Simulates serial devices and the transport that opens them. TFakeSerialPorts owns the devices by
 * path and its factory hands out transports; a transport that opens a device links the two through
 * a pair of pointers until Close. Driver calls land in the device's record, while bytes from Send
 * wait in its queue until Read takes them. Apart from Open, Close, IsOpen and LastWriteTimeout,
 * the transport's calls need an open device, as they use m_device unchecked.
 */
#include "devices/testkit/fake_serial_transport.h"

#include "common/config/com_ports.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

QByteArray TFakeSerialDevice::Written() const
{
    QByteArray all;
    for (const QByteArray &bytes : Writes)
        all += bytes;
    return all;
}

QList<TFakeSerialEvent::TKind> TFakeSerialDevice::Kinds() const
{
    QList<TFakeSerialEvent::TKind> kinds;
    for (const TFakeSerialEvent &event : Events)
        kinds << event.Kind;
    return kinds;
}

// Clears the history only. Settings, OpenCount, the present line states, unread bytes and injected
// faults stay.
void TFakeSerialDevice::ClearRecord()
{
    Events.clear();
    Writes.clear();
    DtrChanges.clear();
    RtsChanges.clear();
}

void TFakeSerialDevice::Send(const QByteArray &bytes)
{
    // Bytes are queued even while the port is closed, and Open does not discard them, so a later
    // open can read them.
    m_incoming += bytes;
    if (NotifyOnSend && m_open) m_open->Tell();
}

void TFakeSerialDevice::Unplug()
{
    m_present = false;
    if (m_open) {
        // Set before Tell, so a query made from the notification already fails. Replug does not
        // clear it: the old connection stays dead until the port is closed or opened again.
        m_lost = true;
        m_open->Tell();
    }
}

TFakeSerialPorts::TFakeSerialPorts()
    : m_factory(std::make_unique<TScopedSerialTransportFactory>([this] { return NewTransport(); }))
{
}

TFakeSerialPorts::~TFakeSerialPorts() = default;

TFakeSerialDevice &TFakeSerialPorts::Add(const QString &Name)
{
    const QString path = Name.startsWith(QLatin1Char('/')) ? Name : ComPortDevicePath(Name);
    auto &slot = m_devices[path];
    // Adding a name twice returns the same device with its record. The pointer in the map keeps
    // the reference valid as more devices are added.
    if (!slot) slot = std::make_unique<TFakeSerialDevice>(path);
    return *slot;
}

TFakeSerialDevice *TFakeSerialPorts::Find(const QString &Path)
{
    const auto it = m_devices.find(Path);
    return it == m_devices.end() ? nullptr : it->second.get();
}

std::unique_ptr<TSerialTransport> TFakeSerialPorts::NewTransport()
{
    return std::make_unique<TFakeSerialTransport>(*this);
}

TFakeSerialTransport::~TFakeSerialTransport()
{
    Close();
}

bool TFakeSerialTransport::Open(const QString &devicePath, int &errorCode)
{
    errorCode = 0;
    // Drops the transport's own device first, so reopening the same path does not meet EBUSY. A
    // failed open therefore leaves the transport closed.
    Close();
    TFakeSerialDevice *device = m_ports.Find(devicePath);
    if (!device || !device->m_present) {
        errorCode = ENOENT;
        return false;
    }
    if (device->OpenError != 0) {
        errorCode = device->OpenError;
        return false;
    }
    // One transport at a time: a second one gets EBUSY until the first closes.
    if (device->m_open) {
        errorCode = EBUSY;
        return false;
    }
    m_device = device;
    device->m_open = this;
    device->m_lost = false;
    ++device->OpenCount;
    device->Events.append(TFakeSerialEvent(TFakeSerialEvent::Open));
    return true;
}

void TFakeSerialTransport::Close()
{
    // Makes a repeated Close harmless and keeps it out of the record; the destructor relies on
    // this.
    if (!m_device) return;
    m_device->Events.append(TFakeSerialEvent(TFakeSerialEvent::Close));
    m_device->m_open = nullptr;
    m_device->m_lost = false;
    m_device = nullptr;
}

void TFakeSerialTransport::Configure(const TSerialLineSettings &settings)
{
    // Thrown before anything is stored, so the old settings and the record stay unchanged.
    if (m_device->ThrowOnConfigure) throw std::runtime_error("configure failed");
    m_device->Settings = settings;
    TFakeSerialEvent event(TFakeSerialEvent::Configure);
    event.Settings = settings;
    m_device->Events.append(event);
}

TModemLineResult TFakeSerialTransport::ModemLine(bool on, TFakeSerialEvent::TKind kind, int &errorCode)
{
    errorCode = 0;
    // Failed and NotSupported return early: neither the line state nor the record shows the
    // attempt.
    if (m_device->ModemLines == TModemLineResult::Failed) {
        errorCode = m_device->ModemLineError;
        return TModemLineResult::Failed;
    }
    if (m_device->ModemLines == TModemLineResult::NotSupported) return TModemLineResult::NotSupported;
    TFakeSerialEvent event(kind);
    event.On = on;
    m_device->Events.append(event);
    if (kind == TFakeSerialEvent::Dtr) {
        m_device->Dtr = on;
        // Each request is listed, also one that repeats the present state.
        m_device->DtrChanges << on;
    } else {
        m_device->Rts = on;
        m_device->RtsChanges << on;
    }
    return TModemLineResult::Done;
}

TModemLineResult TFakeSerialTransport::SetDtr(bool on, int &errorCode)
{
    return ModemLine(on, TFakeSerialEvent::Dtr, errorCode);
}

TModemLineResult TFakeSerialTransport::SetRts(bool on, int &errorCode)
{
    return ModemLine(on, TFakeSerialEvent::Rts, errorCode);
}

void TFakeSerialTransport::PurgeOutput()
{
    m_device->Events.append(TFakeSerialEvent(TFakeSerialEvent::PurgeOutput));
}

void TFakeSerialTransport::PurgeInput()
{
    m_device->Events.append(TFakeSerialEvent(TFakeSerialEvent::PurgeInput));
    m_device->m_incoming.clear();
}

qint64 TFakeSerialTransport::BytesAvailable(int &errorCode)
{
    errorCode = 0;
    // The throw comes first, then a lost device, then ReadError; the first that applies hides the
    // others.
    if (m_device->ThrowOnQuery) throw std::runtime_error("query failed");
    if (m_device->m_lost) {
        errorCode = EIO;
        return -1;
    }
    if (m_device->ReadError != 0) {
        errorCode = m_device->ReadError;
        return -1;
    }
    return m_device->m_incoming.size();
}

// Takes bytes from the front of the queue, at most maxCount, and returns 0 when it is empty.
// Injected read faults show up in BytesAvailable, not here.
qint64 TFakeSerialTransport::Read(uint8_t *buffer, qint64 maxCount, int &errorCode)
{
    errorCode = 0;
    const qint64 count = std::min<qint64>(maxCount, m_device->m_incoming.size());
    std::memcpy(buffer, m_device->m_incoming.constData(), size_t(count));
    m_device->m_incoming.remove(0, count);
    return count;
}

qint64 TFakeSerialTransport::Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode)
{
    errorCode = 0;
    // Stored before the fault checks, so the time-out of a failing write can be checked as well.
    m_lastWriteTimeout = timeoutMs;
    if (m_device->m_lost) {
        errorCode = EIO;
        return -1;
    }
    if (m_device->WriteError != 0) {
        errorCode = m_device->WriteError;
        return -1;
    }
    // With ShortWrite = 4 a write of 10 bytes records and returns 4. With 0 it still records an
    // event, holding no bytes, and still runs the script.
    const qint64 taken = m_device->ShortWrite >= 0 ? std::min<qint64>(count, m_device->ShortWrite) : count;
    const QByteArray bytes(reinterpret_cast<const char *>(data), taken);
    TFakeSerialEvent event(TFakeSerialEvent::Write);
    event.Bytes = bytes;
    m_device->Events.append(event);
    m_device->Writes << bytes;
    // The script may close the port or drop the device; keep what is needed.
    TFakeSerialDevice *device = m_device;
    if (device->OnWrite) {
        // The copy keeps the running script alive if it assigns a new OnWrite to the device.
        const auto script = device->OnWrite;
        script(*device, bytes);
    }
    return taken;
}
