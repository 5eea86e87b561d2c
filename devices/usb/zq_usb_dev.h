#pragma once

#include "devices/usb/usb_cport.h"
#include "devices/usb/zq_frame.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The binary framed protocol of the maker's USB devices: every command is sent as an "R"
// frame and acknowledged by the device, with a reply time-out, one retry, a reset of the data
// logger and, at last, the port closed as timed out. Received bytes are assembled into frames
// byte by byte; each valid frame goes to HandleResponse. The devices supply their command
// tables through the virtual operations. GUI thread only.
class TZQUSBDev : public TUSBCPort
{
public:
    using TErrorEvent = std::function<void(const QString &Text, int Code)>;

    static constexpr int FrameBufferSize = ZQFrameBufferSize;
    static constexpr int DefaultReplyTimeoutMs = 1000;
    // The acknowledge code of a send that timed out for good.
    static constexpr uint16_t AckTimedOut = 0x1001;

    explicit TZQUSBDev(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TZQUSBDev() override;

    void OpenDevice(const QString &DeviceName, bool Handshake) override;

    // Sends Command with the payload the caller wrote into TxPayload() (GetCmdDataLen bytes)
    // and waits for ExpectedReply or an acknowledge. True when it was acknowledged without an
    // error code, and when the port is closed (nothing is then sent); with FailWhileLost,
    // false while a port lost during the session waits to be reopened.
    bool SendCommand(uint16_t Command, uint16_t ExpectedReply);

    void SetOnError(TErrorEvent Handler) { m_onError = std::move(Handler); }
    // A non-empty text is logged and goes to the error handler with code 0; without a handler
    // the error flag is set and the text kept.
    void ReportDeviceError(const QString &Text);
    bool ErrorFlag() const { return m_errorFlag; }
    const QString &LastErrorText() const { return m_lastErrorText; }
    void ClearError();

    // The port name, the bus address when above 0, and Text, at the device's log bit.
    void Log(const QString &Text) const;

    virtual QString GetCmdName(uint16_t Code) const;
    virtual int GetCmdDataLen(uint16_t Code) const;
    virtual bool IsAckError(uint16_t Code) const;

    uint8_t *TxPayload() { return m_txFrame.data() + m_headerSize; }
    const uint8_t *RxPayload() const { return m_rxFrame.data() + m_headerSize; }
    const uint8_t *RxFrame() const { return m_rxFrame.data(); }
    const uint8_t *TxFrame() const { return m_txFrame.data(); }
    // Of the frame being handled: its command and payload length.
    uint16_t RxCommand() const { return m_rxCommand; }
    int RxLength() const { return m_rxLength; }

    uint16_t AckError() const { return m_ackError; }
    uint16_t LastReply() const { return m_lastReply; }
    uint16_t ExpectedReply() const { return m_expectedReply; }
    int SendDepth() const { return m_sendDepth; }
    int ReplyTimeout() const { return m_replyTimeout; }
    void SetReplyTimeout(int Ms) { m_replyTimeout = Ms; }
    void SetSuppressAckErrors(bool Suppress) { m_suppressAckErrors = Suppress; }
    // Stimulators set it: a stimulus that cannot be sent must not count as programmed.
    void SetFailWhileLost(bool Fail) { m_failWhileLost = Fail; }
    int ReceiveState() const { return m_reader.State(); }

protected:
    // Every valid frame; overrides call this base first.
    virtual void HandleResponse();
    void DataReceived(int Count) override;
    void ResetReceiveState() override { m_reader.Reset(); }

private:
    enum class TTry { Acknowledged, RetryRequest, Failed };

    bool Transmit(uint16_t Command, uint16_t ExpectedReply, int Length, bool Open);
    TTry WriteAndWait(int Length, uint16_t ExpectedReply);
    void ScanInput();
    void ProcessFrame();
    bool DumpBytes() const;

    std::array<uint8_t, FrameBufferSize> m_rxFrame{};
    std::array<uint8_t, FrameBufferSize> m_txFrame{};
    TZQFrameReader m_reader{m_rxFrame.data()};
    uint16_t m_rxCommand = 0;
    int m_rxLength = 0;
    int m_sendDepth = 0;
    uint16_t m_expectedReply = ZQNoReply;
    uint16_t m_lastReply = ZQNoReply;
    uint16_t m_ackError = 0;
    int m_replyTimeout = DefaultReplyTimeoutMs;
    bool m_suppressAckErrors = false;
    bool m_failWhileLost = false;
    TErrorEvent m_onError;
    bool m_errorFlag = false;
    QString m_lastErrorText;

    // Bytes received and not yet scanned. A handler that waits for a reply receives the next
    // blocks itself; they queue behind the rest of the block before them, and whoever runs
    // scans them in order.
    std::vector<uint8_t> m_input;
    size_t m_inputPos = 0;
    size_t m_blockStart = 0;
    // Where the frame being assembled began in m_input; -1 when it began in an earlier block.
    long m_frameStart = -1;
    bool m_startTagLogged = false;
    int m_checksumErrors = 0;
};
