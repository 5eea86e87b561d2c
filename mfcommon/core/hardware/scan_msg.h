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

// The multifocal programs' link to the stimulation computer in the scan message format: the
// old format's frames (no checksum), written at once; every complete answer goes to
// OnCmdReceive. A one-second watchdog marks the link offline after 11 seconds without an
// answer and reopens the port every 5 seconds from then on. GUI thread only.
class TScanMsg : public QObject
{
public:
    // Data points at the answer's Count data bytes; valid during the call.
    using TCmdReceive = std::function<void(TScanMsg *Sender, uint8_t Cmd, const uint8_t *Data, int Count)>;

    static constexpr int WatchInterval = 1000;
    // The answers' limit: a length field of 1..507.
    static constexpr int MaxRecvLength = 507;
    // More unanswered frames than this make the next send wait SendWaitMs.
    static constexpr int UnansweredBeforeWait = 4;
    static constexpr int SendWaitMs = 50;
    static constexpr int OfflineTicks = 10;
    static constexpr int ReopenTicks = 5;

    explicit TScanMsg(QObject *Owner = nullptr);
    ~TScanMsg() override;

    // Stores port and baud rate and opens the port anew: 8 data bits, no parity, RTS/CTS,
    // stop-bit code 1. A failed open is reported by the port; ComRunning is then false.
    void Open(const QString &PortName, uint32_t BaudRate);
    bool ComRunning() const { return m_comRunning; }

    // Sends Cmd with Length data bytes; code 0xFF is the break frame A5 AA FF, no answer awaited. On a port that is not
    // open the first call tells the operator that the stimulation computer is offline and sends nothing; later calls go
    // on and write nothing. A length outside 0..512 is not sent.
    void SendCommand(uint8_t Cmd, const uint8_t *Data, int Length);

    // The port's receive handler: every chunk read.
    void CommReceive(TSmallCPort *Sender, const uint8_t *Data, int Count);
    // The watchdog timer's handler, once a second.
    void TimerTimer();

    void SetOnCmdReceive(TCmdReceive Handler) { m_onCmdReceive = std::move(Handler); }

    bool Waiting() const { return m_waiting; }
    // Read by the acquisition window to show the stimulator state.
    bool Offline() const { return m_offline; }
    bool OfflineReported() const { return m_offlineReported; }
    int Unanswered() const { return m_unanswered; }
    int WatchCount() const { return m_watchCount; }
    uint8_t SeqNo() const { return m_seqNo; }
    bool WatchdogActive() const { return m_watchdog.isActive(); }
    int WatchIntervalMs() const { return m_watchdog.interval(); }
    // Tests shorten it to see it tick.
    void SetWatchIntervalMs(int Ms) { m_watchdog.setInterval(Ms); }

    const QString &PortName() const { return m_portName; }
    uint32_t BaudRate() const { return m_baudRate; }
    TSmallCPort *Port() const { return m_port.get(); }

private:
    void Deliver();

    QString m_portName = QStringLiteral("COM2");
    uint32_t m_baudRate = 57600;
    std::unique_ptr<TSmallCPort> m_port;
    QTimer m_watchdog;
    bool m_comRunning = false;
    bool m_waiting = false;
    bool m_offline = false;
    bool m_offlineReported = false;
    int m_unanswered = 0;
    int m_watchCount = 0;
    uint8_t m_seqNo = 0;
    std::array<uint8_t, ASMaxFrame> m_sendBuffer{};
    TASFrameReader m_reader{MaxRecvLength};
    // Received bytes not yet fed to the reader: a handler that waits inside lets later chunks
    // arrive, and they must follow the rest of the chunk before them.
    QByteArray m_input;
    qsizetype m_inputPos = 0;
    TCmdReceive m_onCmdReceive;
};
