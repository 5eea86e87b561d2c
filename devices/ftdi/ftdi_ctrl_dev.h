#pragma once

#include "devices/usb/zq_frame.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class TFTDIDev;

// The command channel of the data logger II: one framed command at a time over the first
// channel of its FTDI chip, a single try with a wait that processes events, and the parser of
// the frames the logger sends back. The logger derives from it for its command table and its
// replies. GUI thread only.
class TFTDICtrlDev : public QObject
{
public:
    using TMessageEvent = std::function<void(QObject *Sender, const QString &Text)>;
    using TStatNotifier = std::function<void(const QString &Text, int Code)>;

    static constexpr int BufferSize = 1024;
    static constexpr int DefaultReplyTimeoutMs = 1000;
    static constexpr int LogLevel = 0x1000;
    // The code an acknowledge error is reported with.
    static constexpr int AckErrorCode = 2;

    explicit TFTDICtrlDev(QObject *Owner = nullptr);
    ~TFTDICtrlDev() override;

    // Takes the device over (nullptr: the logger was not found).
    void SetControlDevice(TFTDIDev *Device);
    TFTDIDev *ControlDevice() const { return m_ctrlDev; }

    void SetHeaderLength(int Length);
    int HeaderLength() const { return m_headerLength; }

    virtual QString GetCmdName(int Address, uint16_t Command) const;
    virtual int GetCmdDataLen(int Address, uint16_t Command) const;
    virtual bool IsAckError() const;
    virtual void OpenChannel(int BlockSize);
    virtual void CloseChannel();
    bool IsConnected() const;

    // Sends Command to Address with the payload the caller wrote into SendPayload() and waits
    // for ExpectedReply or an acknowledge. True when it came without an error code, and when
    // not connected (nothing is then sent).
    bool SendCommand(int Address, uint16_t Command, uint16_t ExpectedReply);

    void SetOnMessage(TMessageEvent Handler) { m_onMessage = std::move(Handler); }
    void RaiseMessage(const QString &Text);
    void SetOnError(TStatNotifier Handler) { m_onError = std::move(Handler); }
    void ReportDeviceError(const QString &Text, int Code);
    bool ErrorFlag() const { return m_errorFlag; }
    const QString &LastErrorText() const { return m_lastError; }
    // Keeps a failure of the owner's own steps as the channel's last error.
    void SetLastErrorText(const QString &Text) { m_lastError = Text; }
    void Log(const QString &Text) const;
    static uint8_t Checksum(const uint8_t *Frame, int Length);

    uint8_t *SendPayload() { return m_send.data() + m_headerLength; }
    const uint8_t *ReceivePayload() const { return m_receive.data() + m_headerLength; }
    const uint8_t *ReceiveBuffer() const { return m_receive.data(); }
    uint16_t AckCode() const { return m_ackCode; }
    int ReceivedAddress() const { return m_rxAddress; }
    uint16_t ReceivedCommand() const { return m_rxCommand; }
    // The payload length of the frame being handled.
    int ReceivedLength() const { return m_rxLength; }
    uint32_t HeaderField() const { return m_headerField; }
    void SetHeaderField(uint32_t Value) { m_headerField = Value; }
    uint16_t ExpectedReply() const { return m_expectedReply; }
    int CommandsSent() const { return m_commandsSent; }
    int ParserState() const { return m_parser.State(); }
    void SetLogBit(int Bit) { m_logBit = Bit; }
    void SetReplyTimeout(int Ms) { m_replyTimeout = Ms; }

    // The OnData handler of the control device: every delivered block.
    void DataReceived(const uint8_t *Data, int Count);

protected:
    // Every good frame; overrides call this base first.
    virtual void HandleResponse();

private:
    void ProcessFrame();
    bool WriteAndWait(int Address, uint16_t ExpectedReply, int Length);
    void DropPartialFrame();
    QString FrameDump(int Length) const;

    TFTDIDev *m_ctrlDev = nullptr;
    std::array<uint8_t, BufferSize> m_send{};
    std::array<uint8_t, BufferSize> m_receive{};
    int m_headerLength = 12;
    TZQFrameReader m_parser{m_receive.data(), BufferSize};
    uint32_t m_headerField = 0;
    int m_logBit = 0;
    int m_replyTimeout = DefaultReplyTimeoutMs;
    int m_commandsSent = 0;
    int m_sendDepth = 0;
    int m_expectedAddress = -1;
    uint16_t m_expectedReply = ZQNoReply;
    uint16_t m_ackCode = 0;
    int m_rxAddress = 0;
    int m_rxLength = 0;
    uint16_t m_rxCommand = 0;
    bool m_handlerFailed = false;
    QString m_handlerError;
    TMessageEvent m_onMessage;
    TStatNotifier m_onError;
    bool m_errorFlag = false;
    QString m_lastError;
};
