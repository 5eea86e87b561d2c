#pragma once

#include "common/log/log_levels.h"
#include "devices/serial/small_cport.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One row of the table of the maker's USB devices.
struct TUSBDeviceRow
{
    const char *Name;
    const char *ProductId; // four hexadecimal characters, "?" for an unknown device
    int Address;           // -1: no bus address; unknown devices keep theirs
    int HeaderSize;
    int LogLevel;         // 0: unknown devices keep theirs
    bool HandshakeOff;    // forces the handshake off
    uint32_t FixedBaud;   // 0: from the configuration
    uint32_t DefaultBaud; // 0: 115200 with handshake, else 921600
};

// The row of a device name; the row of any other name for an unknown one.
const TUSBDeviceRow &FindUSBDevice(const QString &DeviceName);

// The COM port of one of the maker's USB devices: found from the device name (a fixed port,
// the auto-detection by product id, or the port remembered as Ruri), opened with the
// device's line settings; every received block goes to DataReceived.
class TUSBCPort : public TSmallCPort
{
public:
    using TMessageEvent = std::function<void(TUSBCPort *Sender, const QString &Text)>;

    explicit TUSBCPort(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TUSBCPort() override;

    // Nothing happens while the port is open; the outcome shows in IsConnected and the status
    // text.
    virtual void OpenDevice(const QString &DeviceName, bool Handshake);
    // Closes the port for good.
    virtual void CloseDevice();
    bool IsConnected() const { return IsOpen(); }

    void SetOnMessage(TMessageEvent Handler) { m_onMessage = std::move(Handler); }
    void RaiseMessage(const QString &Text);

    const QString &StatusText() const { return m_statusText; }
    const QString &DeviceName() const { return m_deviceName; }
    int HeaderSize() const { return m_headerSize; }
    int BusAddress() const { return m_busAddress; }
    int LogLevel() const { return m_logLevel; }
    uint32_t HeaderField() const { return m_headerField; }
    // The copy of the last block received, and its capacity.
    const uint8_t *CopyBuffer() const { return m_copyBuffer.data(); }
    int CopyCapacity() const { return int(m_copyBuffer.size()); }

protected:
    // Every received block, copied into the copy buffer. The base reports a negative count.
    virtual void DataReceived(int Count);
    // Back to waiting for a start tag.
    virtual void ResetReceiveState() {}
    void SetStatusText(const QString &Text) { m_statusText = Text; }

    int m_headerSize = 8;
    int m_busAddress = -1;
    int m_logLevel = kLogVirtualCom;
    uint32_t m_headerField = 0;

private:
    void CommRecv(const uint8_t *Data, int Count);
    void OpenPort(const QString &DeviceName, bool Handshake);

    QString m_statusText;
    QString m_deviceName;
    std::vector<uint8_t> m_copyBuffer;
    TMessageEvent m_onMessage;
};
