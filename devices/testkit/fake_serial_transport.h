#pragma once

#include "devices/serial/serial_transport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class TFakeSerialTransport;

// One thing the driver did to a simulated device.
struct TFakeSerialEvent
{
    enum TKind { Open, Close, Configure, Dtr, Rts, PurgeOutput, PurgeInput, Write };
    explicit TFakeSerialEvent(TKind kind) : Kind(kind) {}
    TKind Kind;
    bool On = false;              // Dtr, Rts
    TSerialLineSettings Settings; // Configure
    QByteArray Bytes;             // Write
};

// A simulated serial device: records what the driver did to it, in order, and lets the test
// (or a scripted peer in OnWrite) send bytes to it and inject faults.
class TFakeSerialDevice
{
public:
    explicit TFakeSerialDevice(QString path) : m_path(std::move(path)) {}

    const QString &Path() const { return m_path; }
    bool IsOpen() const { return m_open != nullptr; }

    // The record.
    QList<TFakeSerialEvent> Events;
    QList<QByteArray> Writes;
    QByteArray Written() const;
    // Kinds of the events in order, e.g. to check that DTR was cleared before RTS.
    QList<TFakeSerialEvent::TKind> Kinds() const;
    TSerialLineSettings Settings;
    int OpenCount = 0;
    bool Dtr = false;
    bool Rts = false;
    QList<bool> DtrChanges;
    QList<bool> RtsChanges;
    void ClearRecord();

    // The peer: bytes for the port to read. The port is told at once unless NotifyOnSend is
    // off (then only its poll finds them).
    void Send(const QByteArray &bytes);
    bool NotifyOnSend = true;
    // Called with every write, after it was recorded: a scripted peer answers here.
    std::function<void(TFakeSerialDevice &device, const QByteArray &bytes)> OnWrite;
    qsizetype Pending() const { return m_incoming.size(); }

    // Faults. Each errno field fails the matching call with that errno while it is non-zero.
    int OpenError = 0;
    int ReadError = 0; // the queue query
    int WriteError = 0;
    int ShortWrite = -1; // >= 0: a write takes only this many bytes
    TModemLineResult ModemLines = TModemLineResult::Done;
    int ModemLineError = 0;
    bool ThrowOnConfigure = false;
    bool ThrowOnQuery = false;
    // The device goes away: the open port's next query fails with EIO, opens fail with
    // ENOENT until Replug.
    void Unplug();
    void Replug() { m_present = true; }
    bool Present() const { return m_present; }

private:
    friend class TFakeSerialTransport;
    QString m_path;
    QByteArray m_incoming;
    TFakeSerialTransport *m_open = nullptr;
    bool m_present = true;
    bool m_lost = false;
};

// The simulated devices of one test, by device path. While it lives every new TSmallCPort
// gets a fake transport that opens these devices; an unknown path does not exist.
class TFakeSerialPorts
{
public:
    TFakeSerialPorts();
    ~TFakeSerialPorts();

    // Name: a COM name, resolved as the port resolves it, or a device path.
    TFakeSerialDevice &Add(const QString &Name);
    TFakeSerialDevice *Find(const QString &Path);
    std::unique_ptr<TSerialTransport> NewTransport();

private:
    std::map<QString, std::unique_ptr<TFakeSerialDevice>> m_devices;
    std::unique_ptr<TScopedSerialTransportFactory> m_factory;
};

// The fake transport: opens a device of a TFakeSerialPorts.
class TFakeSerialTransport : public TSerialTransport
{
public:
    explicit TFakeSerialTransport(TFakeSerialPorts &ports) : m_ports(ports) {}
    ~TFakeSerialTransport() override;

    bool Open(const QString &devicePath, int &errorCode) override;
    void Close() override;
    bool IsOpen() const override { return m_device != nullptr; }
    void Configure(const TSerialLineSettings &settings) override;
    TModemLineResult SetDtr(bool on, int &errorCode) override;
    TModemLineResult SetRts(bool on, int &errorCode) override;
    void PurgeOutput() override;
    void PurgeInput() override;
    qint64 BytesAvailable(int &errorCode) override;
    qint64 Read(uint8_t *buffer, qint64 maxCount, int &errorCode) override;
    qint64 Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode) override;

    TFakeSerialDevice *Device() const { return m_device; }
    // The last write time-out the port asked for.
    int LastWriteTimeout() const { return m_lastWriteTimeout; }

private:
    friend class TFakeSerialDevice;
    void Tell() { Notify(); }
    TModemLineResult ModemLine(bool on, TFakeSerialEvent::TKind kind, int &errorCode);

    TFakeSerialPorts &m_ports;
    TFakeSerialDevice *m_device = nullptr;
    int m_lastWriteTimeout = 0;
};
