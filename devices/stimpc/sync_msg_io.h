#pragma once

#include "devices/stimpc/sync_frame.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TSmallCPort;

// The link to the stimulation computer in the sync message format: frames a command, sends
// it, waits up to 2 seconds (processing messages) for the reply the caller names, and hands
// every received frame to the owner's command handler: frames that arrive during a send in
// arrival order when it ends, the others at once. GUI thread only.
class TSyncMsgIO : public QObject
{
public:
    // Frame is the whole received frame; it is valid during the call only.
    using TCommandEvent = std::function<void(TSyncMsgIO *Sender, const uint8_t *Frame)>;

    static constexpr int BufferCount = 4;
    static constexpr int ReplyTimeoutMs = 2000;

    explicit TSyncMsgIO(QObject *Owner = nullptr);
    ~TSyncMsgIO() override;

    // Init's flag of a system without a stimulation computer: the port is never opened.
    static constexpr int NoPortFlag = 4;

    // Stores port and baud rate and opens the port anew (8 data bits, one stop bit, no parity,
    // no handshake); with NoPortFlag in Flags it only closes an open one.
    void Init(const QString &PortName, uint32_t BaudRate, int Flags = 0);
    // Sends Command with Count data bytes (none for C_BREAK and C_HALT) and waits for a frame
    // of ExpectedReply. False when no reply came in time, the data are too long, not every
    // byte was written, or a send is already running. True without a wait when the port is
    // closed (the link is then offline).
    bool SendCmd(uint8_t Command, uint8_t Param, int Count, const uint8_t *Data, uint8_t ExpectedReply);
    // C_BREAK expecting C_ACK, when the port is open.
    bool SendBreak();

    bool IsOpen() const;
    // The last completed send got no reply in time or found the port closed.
    bool IsOffline() const { return m_noResponse; }
    // Frames written, wrapping at 256.
    uint8_t FramesSent() const { return m_framesSent; }
    uint8_t SeqNo() const { return m_seqNo; }
    bool Sending() const { return m_sending; }

    void SetOnCommand(TCommandEvent Handler) { m_onCommand = std::move(Handler); }
    const TCommandEvent &OnCommand() const { return m_onCommand; }

    const QString &PortName() const { return m_portName; }
    uint32_t BaudRate() const { return m_baudRate; }
    TSmallCPort *Port() const { return m_port.get(); }

    // The port's receive handler: every block read.
    void CommRecv(TSmallCPort *Sender, const uint8_t *Data, int Count);

private:
    bool Transmit(uint8_t Command, uint8_t Param, int Count, const uint8_t *Data, uint8_t ExpectedReply);
    void EndSend();
    bool ReplyQueued(uint8_t Command) const;
    void ProcessMessage();
    void DeliverQueued();
    void Deliver(int Index);
    void FreeBuffer(int Index);
    void ChooseCurrent();
    uint8_t *CurrentFrame();

    QString m_portName = QStringLiteral("COM2");
    uint32_t m_baudRate = 57600;
    std::unique_ptr<TSmallCPort> m_port;
    uint8_t m_seqNo = 0;
    uint8_t m_framesSent = 0;
    bool m_sending = false;
    uint8_t m_expected = 0;
    bool m_noResponse = false;

    std::array<std::array<uint8_t, SyncMaxFrame>, BufferCount> m_buffers{};
    // 0 free, positive: queued (smaller is older), InDelivery: in the handler's hands.
    std::array<int, BufferCount> m_order{};
    // Frames that find no free buffer are assembled here and dropped.
    std::array<uint8_t, SyncMaxFrame> m_overflow{};
    int m_current = 1; // 1..4, 0 when none is free
    int m_recvOrder = 1;
    TSyncFrameReader m_reader;
    // Received bytes not yet fed to the reader: a handler that waits inside lets later blocks
    // arrive, and they must follow the rest of the block before them.
    QByteArray m_input;
    qsizetype m_inputPos = 0;
    TCommandEvent m_onCommand;
};
