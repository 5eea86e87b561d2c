#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>

// The line settings as the port component keeps them; the stop bits in the Windows codes.
struct TSerialLineSettings
{
    uint32_t BaudRate = 9600;
    uint8_t DataBits = 8;
    uint8_t StopBits = 0; // 0 one, 1 one and a half, 2 two
    bool EvenParity = false;
    bool Handshake = false; // RTS/CTS
};

// Outcome of a DTR or RTS change. A device without modem lines (a pseudo-terminal) refuses
// the change without a device error: that is NotSupported, not Failed.
enum class TModemLineResult { Done, NotSupported, Failed };

// The byte pipe under TSmallCPort: a serial device, or a test double. No call blocks beyond
// the write time-out; failures give the errno in errorCode (0 when there is none).
class TSerialTransport
{
public:
    virtual ~TSerialTransport() = default;

    // Opens the device exclusively; a device held by another port fails with EBUSY.
    virtual bool Open(const QString &devicePath, int &errorCode) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Applies the settings as far as the device takes them; may throw.
    virtual void Configure(const TSerialLineSettings &settings) = 0;
    virtual TModemLineResult SetDtr(bool on, int &errorCode) = 0;
    virtual TModemLineResult SetRts(bool on, int &errorCode) = 0;
    // Discards what waits to be sent, and what was received and not read.
    virtual void PurgeOutput() = 0;
    virtual void PurgeInput() = 0;
    // The bytes waiting to be read; -1 when the device failed (it was lost). May throw.
    virtual qint64 BytesAvailable(int &errorCode) = 0;
    // Up to maxCount bytes; -1 on failure.
    virtual qint64 Read(uint8_t *buffer, qint64 maxCount, int &errorCode) = 0;
    // The bytes that left within timeoutMs, -1 when the write failed.
    virtual qint64 Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode) = 0;

    // Told when bytes arrived or the device failed; called from the event loop or from
    // inside a transport call, so the receiver defers its work.
    void SetNotify(std::function<void()> notify) { m_notify = std::move(notify); }

protected:
    void Notify()
    {
        if (m_notify) m_notify();
    }

private:
    std::function<void()> m_notify;
};

using TSerialTransportFactory = std::function<std::unique_ptr<TSerialTransport>()>;

// A new transport for a port: the QSerialPort one unless a TScopedSerialTransportFactory
// installed another.
std::unique_ptr<TSerialTransport> CreateSerialTransport();

// Installs a transport factory for the lifetime of the object (tests run drivers that make
// their own ports against a fake); the previous one comes back after it.
class TScopedSerialTransportFactory
{
public:
    explicit TScopedSerialTransportFactory(TSerialTransportFactory factory);
    ~TScopedSerialTransportFactory();
    TScopedSerialTransportFactory(const TScopedSerialTransportFactory &) = delete;
    TScopedSerialTransportFactory &operator=(const TScopedSerialTransportFactory &) = delete;

private:
    TSerialTransportFactory m_previous;
};
