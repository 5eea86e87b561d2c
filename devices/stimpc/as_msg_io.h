#pragma once

#include "devices/stimpc/as_frame.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TSmallCPort;

// The link to the stimulation computer in the old message format: a command is written and
// the call returns at once; every message that arrives goes to OnCmdReceive. A one-second
// watchdog counts the seconds without an answer, marks the link offline after 20 and then
// reopens the port and resets the stimulation computer every 20 seconds. GUI thread only.
class TASMsgIO : public QObject
{
public:
    // dp points at the message's data bytes (none for a bare command); valid during the call.
    using TASComMessage = std::function<void(TASMsgIO *Sender, uint8_t Cmd, const uint8_t *dp)>;

    static constexpr int WatchInterval = 1000;
    static constexpr int OfflineSeconds = 20;
    static constexpr int FramesSentWrap = 1000;

    explicit TASMsgIO(QObject *Owner = nullptr);
    ~TASMsgIO() override;

    // Stores port and baud rate and opens the port anew (8 data bits, stop-bit code 1, no
    // parity, no handshake). A failed open is reported by the port; ComRunning stays false.
    void Open(const QString &PortName, uint32_t BaudRate);
    // The port was open after the last Open.
    bool ComRunning() const { return m_comRunning; }

    // Writes Cmd with Count data bytes and returns at once. Before the port ever ran, the
    // first call shows the operator that the stimulation computer is offline and sends
    // nothing; later ones go on as if sent. Above 512 data bytes nothing is sent.
    void SendCmd(uint8_t Cmd, const uint8_t *dp, uint16_t Count);

    bool GetWatchTimeouts() const { return m_watchTimeouts; }
    // Installs the watchdog (its timer runs) or removes it (its timer stops).
    void SetWatchTimeouts(bool Watch);
    // The watchdog timer's handler, once a second while installed.
    void WatchdogTick();
    bool WatchdogActive() const { return m_watchdog.isActive(); }
    // The timer's interval in ms; tests shorten it to see it tick.
    int WatchIntervalMs() const { return m_watchdog.interval(); }
    void SetWatchIntervalMs(int Ms) { m_watchdog.setInterval(Ms); }

    // Set by every command frame, cleared by every complete message received.
    bool ResponsePending() const { return m_responsePending; }
    // 20 watchdog seconds passed without a response.
    bool Offline() const { return m_offline; }
    int WatchSeconds() const { return m_watchCount; }
    // Frames written, 0..999.
    int FramesSent() const { return m_framesSent; }

    void SetOnCmdReceive(TASComMessage Handler) { m_onCmdReceive = std::move(Handler); }
    const TASComMessage &OnCmdReceive() const { return m_onCmdReceive; }
    // The data count of the message in OnCmdReceive's hands; 0 outside the call.
    int ReceivedCount() const { return m_receivedCount; }

    const QString &PortName() const { return m_portName; }
    uint32_t BaudRate() const { return m_baudRate; }
    TSmallCPort *Port() const { return m_port.get(); }

    // The port's receive handler: every block read.
    void CommRecv(TSmallCPort *Sender, const uint8_t *Data, int Count);

private:
    void ProcessMessage();

    QString m_portName = QStringLiteral("COM2");
    uint32_t m_baudRate = 57600;
    std::unique_ptr<TSmallCPort> m_port;
    QTimer m_watchdog;
    bool m_comRunning = false;
    bool m_watchTimeouts = false;
    bool m_inWatchdog = false;
    bool m_responsePending = false;
    bool m_offline = false;
    bool m_offlineShown = false;
    int m_watchCount = 0;
    int m_framesSent = 0;
    int m_receivedCount = 0;
    std::array<uint8_t, ASMaxFrame> m_sendBuffer{};
    TASFrameReader m_reader{ASMaxRecvLength};
    // Received bytes not yet fed to the reader: a handler that waits inside lets later blocks
    // arrive, and they must follow the rest of the block before them.
    QByteArray m_input;
    qsizetype m_inputPos = 0;
    TASComMessage m_onCmdReceive;
};
