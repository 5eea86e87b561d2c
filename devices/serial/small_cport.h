#pragma once

#include "devices/serial/serial_transport.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

// The one serial-port class: opens a COM port exclusively, applies the line settings, drains
// the input from a 50 ms poll and on every arrival, hands each block read to the receive
// handler, and reopens a lost port every 5 seconds of Clock(). GUI thread only.
class TSmallCPort : public QObject
{
public:
    using TReceiveEvent = std::function<void(TSmallCPort *Sender, const uint8_t *Data, int Count)>;
    using TPortEvent = std::function<void(TSmallCPort *Sender)>;

    static constexpr int ReceiveBufferSize = 8192;
    static constexpr int PollIntervalOpen = 50;
    static constexpr int PollIntervalClosed = 5000;

    // Without a transport the port takes CreateSerialTransport().
    explicit TSmallCPort(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TSmallCPort() override;

    // A COM name ("com3" is stored as "COM3"; a name without "COM" is ignored) or a device
    // path starting with "/", used as it stands. The device is the one the system
    // configuration maps the name to. Test IsOpen afterwards.
    void Open(const QString &Name);
    // Closes the port for good: no reopen attempts follow.
    void Close();
    bool IsOpen() const;
    // Reserved is stored without effect; only the low bytes of DataBits and StopBits count.
    void SetLineParams(uint32_t BaudRate, uint32_t DataBits, uint32_t Reserved, uint32_t StopBits, bool EvenParity,
                       bool Handshake);
    void SetDTR(bool On);
    void SetRTS(bool On);
    // DTR on and off for 50 ms each: the reset of the maker's USB devices. Blocks the thread.
    void PulseDTR();
    // 0 when closed or nothing is queued.
    int ReadAvailable(uint8_t *Buffer, int MaxCount);
    // The bytes written; 0 when closed.
    int WriteBuffer(const uint8_t *Buffer, int Count);
    int WriteString(const QString &Text);

    void SetOnReceive(TReceiveEvent Handler) { m_onReceive = std::move(Handler); }
    void SetOnOpen(TPortEvent Handler) { m_onOpen = std::move(Handler); }
    void SetOnError(TPortEvent Handler) { m_onError = std::move(Handler); }
    void SetOnReconnect(TPortEvent Handler) { m_onReconnect = std::move(Handler); }

    // Logs the table text of ErrorNo (a TComError) with Code (errno or 0), keeps it as the
    // last error, closes the port (reopened every 5 s while it is to be kept open) and calls
    // OnError.
    void ReportError(int ErrorNo, int Code);
    const QString &LastError() const { return m_lastError; }

    const QString &PortName() const { return m_portName; }
    // The device path the last open attempt used.
    const QString &DevicePath() const { return m_devicePath; }
    const TSerialLineSettings &LineSettings() const { return m_settings; }
    uint32_t ReservedWord() const { return m_reserved; }

    // The next poll tick calls OnReconnect (the framed USB protocol sets it).
    void SetReconnectPending(bool Pending) { m_reconnectPending = Pending; }
    bool ReconnectPending() const { return m_reconnectPending; }
    // Every reopen, not the first open, pulses DTR.
    void SetResetOnReopen(bool Reset) { m_resetOnReopen = Reset; }
    bool ResetOnReopen() const { return m_resetOnReopen; }
    // Set by the first successful open, cleared by Close.
    bool KeepOpen() const { return m_keepOpen; }
    // Lost by an error and waiting to be reopened, as against closed on purpose.
    bool IsLost() const { return m_keepOpen && !IsOpen(); }
    // How often a lost port was opened again.
    int Reopens() const { return m_reopens; }

    // The poll timer's handler: the pending reconnect call, then the input drained, or a
    // reopen attempt while the port is lost. The timer calls it at every tick while the port
    // is open, and once PollInterval() has passed by Clock() while it is lost.
    void PollTimer();
    bool IsPolling() const { return m_timer.isActive(); }
    int PollInterval() const { return m_pollInterval; }

protected:
    void ApplyLineSettings();
    void InternalClose();
    void SetPolling(bool Open);
    void Wait50ms();

private:
    void PollTick();
    void DrainInput();
    void ScheduleDrain();
    void LogBytes(const char *What, const uint8_t *Data, int Count) const;

    std::unique_ptr<TSerialTransport> m_transport;
    QTimer m_timer;
    int m_pollInterval = PollIntervalOpen;
    qint64 m_lastPollMs = 0;
    std::unique_ptr<uint8_t[]> m_receiveBuffer;
    QString m_portName;
    QString m_devicePath;
    TSerialLineSettings m_settings;
    uint32_t m_reserved = 0;
    bool m_keepOpen = false;
    int m_reopens = 0;
    bool m_reconnectPending = false;
    bool m_resetOnReopen = false;
    bool m_drainPosted = false;
    int m_drainDepth = 0;
    QString m_lastError;
    TReceiveEvent m_onReceive;
    TPortEvent m_onOpen;
    TPortEvent m_onError;
    TPortEvent m_onReconnect;
};
