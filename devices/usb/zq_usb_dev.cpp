/*
 * Sends commands as checksummed frames and waits for the device's answer while messages go on
 * being processed. SendCommand builds the frame through Transmit, and WriteAndWait puts the
 * awaited reply into m_expectedReply. Incoming blocks are queued by DataReceived, cut into frames
 * by ScanInput and checked by ProcessFrame; HandleResponse then overwrites m_expectedReply, which
 * ends the wait. Because handlers run inside that wait, sends and scans can nest, and the queue
 * position and send depth are members for that reason. The payload must be in the transmit buffer
 * before SendCommand is called.
 */
#include "devices/usb/zq_usb_dev.h"

#include "common/log/debug_log.h"
#include "common/translate/translate_errors.h"
#include "devices/serial/com_errors.h"
#include "devices/serial/hex_dump.h"
#include "devices/usb/byte_pack.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

#include <algorithm>

TZQUSBDev::TZQUSBDev(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : TUSBCPort(Owner, std::move(Transport))
{
}

TZQUSBDev::~TZQUSBDev() = default;

void TZQUSBDev::OpenDevice(const QString &DeviceName, bool Handshake)
{
    TUSBCPort::OpenDevice(DeviceName, Handshake);
    // Header size and address are known only after the base has looked up the device's table row,
    // so the reader is set up after that call.
    m_reader.SetHeaderSize(m_headerSize);
    m_reader.SetAddress(m_busAddress);
}

QString TZQUSBDev::GetCmdName(uint16_t) const
{
    return QStringLiteral("c?");
}

int TZQUSBDev::GetCmdDataLen(uint16_t) const
{
    // Derived classes must override this for commands with a payload; with 0 only the header would
    // be sent.
    return 0;
}

bool TZQUSBDev::IsAckError(uint16_t) const
{
    return true;
}

void TZQUSBDev::Log(const QString &Text) const
{
    if (m_busAddress > 0)
        WriteDebugLine(m_logLevel, PortName() + QStringLiteral(" (Dev ") + QString::number(m_busAddress) +
                                       QStringLiteral("): ") + Text);
    else
        WriteDebugLine(m_logLevel, PortName() + QStringLiteral(": ") + Text);
}

bool TZQUSBDev::DumpBytes() const
{
    return DumpsByteStream(m_logLevel);
}

void TZQUSBDev::ReportDeviceError(const QString &Text)
{
    if (Text.isEmpty()) return;
    Log(Text);
    // Calling a copy lets the handler replace itself safely. With a handler present, the error
    // flag and the last text stay unchanged.
    if (const TErrorEvent handler = m_onError) {
        handler(Text, 0);
    } else {
        m_errorFlag = true;
        m_lastErrorText = Text;
    }
}

void TZQUSBDev::ClearError()
{
    m_errorFlag = false;
    m_lastErrorText.clear();
}

bool TZQUSBDev::SendCommand(uint16_t Command, uint16_t ExpectedReply)
{
    // Cleared first, so a code left by an earlier command cannot make this one fail.
    m_ackError = 0;
    const int length = GetCmdDataLen(Command) + m_headerSize;
    const QString name = GetCmdName(Command);
    // With an 8-byte header the largest payload is 8252 - 8 = 8244 bytes.
    if (length > FrameBufferSize) {
        Log(Format(QStringLiteral("%02x %s: %d bytes do not fit a frame, not sent"), {int(Command), name, length}));
        return false;
    }
    // Read once, so that the depth is lowered exactly when it was raised, even if the port closes
    // during the send.
    const bool open = IsConnected();
    if (open) {
        ++m_sendDepth;
        Log(Format(QStringLiteral("SEND: %02x %s, L=%d, D=%d"), {int(Command), name, length, m_sendDepth}));
    } else {
        Log(Format(QStringLiteral("DISCON.: %02x %s L=%d"), {int(Command), name, length}));
    }
    bool result = false;
    try {
        result = Transmit(Command, ExpectedReply, length, open);
    } catch (const std::exception &) {
        // The exception stops here, so the depth is still lowered below and the caller just gets
        // false.
        RaiseMessage(QStringLiteral("disconnected - restart!"));
        CloseDevice();
        result = false;
    }
    if (open) --m_sendDepth;
    return result;
}

bool TZQUSBDev::Transmit(uint16_t Command, uint16_t ExpectedReply, int Length, bool Open)
{
    // The checksum covers the payload, so the frame is built only now that the caller has filled
    // it in.
    BuildZQFrame(m_txFrame.data(), m_headerSize, m_busAddress, m_headerField, Command, Length);
    QString hex;
    if (DumpBytes()) hex = QStringLiteral("send data: ") + HexDump(m_txFrame.data(), Length, u" ");
    if (!Open) {
        if (!hex.isEmpty()) Log(hex);
        // A device lost during the session must not seem to take its commands.
        if (m_failWhileLost && IsLost()) {
            Log(QStringLiteral("port lost, not sent"));
            return false;
        }
        return true;
    }

    TTry outcome = TTry::Failed;
    // An acknowledge carrying an error code also ends the loop: the device did answer, so the
    // frame is not repeated, and the return value below becomes false.
    for (int attempt = 0; attempt < 2 && outcome != TTry::Acknowledged; ++attempt) {
        if (!hex.isEmpty()) Log(hex);
        outcome = WriteAndWait(Length, ExpectedReply);
    }
    // A retry request shows the device alive: only a device that stays silent is reset, and
    // only the data logger (address 0) can be.
    if (outcome == TTry::Failed && m_busAddress == 0) {
        Log(QStringLiteral("ACK timed out, reset adu and retry"));
        // This gives address 0 a third try: at the default time-out of 1000 ms a silent logger
        // takes about 3 s to fail, other devices about 2 s.
        PulseDTR();
        if (!hex.isEmpty()) Log(hex);
        outcome = WriteAndWait(Length, ExpectedReply);
    }
    if (outcome == TTry::Failed) {
        Log(QStringLiteral("ACK timed out, Fatal close"));
        // Set before the error is reported, so that code run by the report already reads the
        // time-out from AckError().
        m_ackError = AckTimedOut;
        ReportError(CError_ResponseTimeout, 0);
    }
    // A retry request on the last attempt also gives false, but without a time-out code or an
    // error report.
    return outcome == TTry::Acknowledged && m_ackError == 0;
}

TZQUSBDev::TTry TZQUSBDev::WriteAndWait(int Length, uint16_t ExpectedReply)
{
    // Must be set before writing, or a quick reply would find nothing awaited. A caller that
    // passes ZQNoReply counts as acknowledged once the write succeeds, without any reply.
    m_expectedReply = ExpectedReply;
    if (WriteBuffer(m_txFrame.data(), Length) < Length) {
        Log(QStringLiteral("Com write error"));
        return TTry::Failed;
    }
    // A closed port brings no reply: no use waiting for one.
    WaitProcessingMessages(m_replyTimeout, [this] {
        return m_expectedReply == ZQNoReply || m_expectedReply == ZQRetryReply || !IsOpen();
    });
    if (m_expectedReply == ZQNoReply) return TTry::Acknowledged;
    if (m_expectedReply == ZQRetryReply) return TTry::RetryRequest;
    return TTry::Failed;
}

void TZQUSBDev::DataReceived(int Count)
{
    if (Count <= 0) {
        TUSBCPort::DataReceived(Count);
        return;
    }
    // The open handler may already send and receive, before OpenDevice returns.
    m_reader.SetHeaderSize(m_headerSize);
    m_reader.SetAddress(m_busAddress);
    const uint8_t *block = CopyBuffer();
    if (DumpBytes()) Log(Format(QStringLiteral("%d bytes recvd: "), {Count}) + HexDump(block, Count, u" "));
    // Taken before the append: it marks where the new block begins behind bytes still unscanned.
    m_blockStart = m_input.size();
    m_input.insert(m_input.end(), block, block + Count);
    m_startTagLogged = false;
    // Checksum errors are counted per block, so one bad frame in each of several blocks never
    // requests a reconnect.
    m_checksumErrors = 0;
    ScanInput();
}

void TZQUSBDev::ScanInput()
{
    while (m_inputPos < m_input.size()) {
        // The position moves on before the byte is fed, so a nested scan started by a handler
        // continues behind it. An index is used because a nested append may reallocate m_input.
        const size_t pos = m_inputPos++;
        const bool idle = !m_reader.InFrame();
        const TZQFrameReader::TResult result = m_reader.Feed(m_input[pos]);
        // A byte taken while the reader was idle is a start tag, so this is where a rescan after a
        // checksum error has to begin.
        if (idle && result != TZQFrameReader::TResult::MissingStart) m_frameStart = long(pos);
        switch (result) {
        case TZQFrameReader::TResult::More: break;
        case TZQFrameReader::TResult::MissingStart:
            if (!m_startTagLogged) {
                m_startTagLogged = true;
                Log(QStringLiteral("Block error detected (missing start tag)"));
            }
            break;
        case TZQFrameReader::TResult::WrongAddress:
            Log(Format(QStringLiteral("Device error: found %d, expected %d."),
                       {int(m_reader.FoundAddress()), m_busAddress}));
            break;
        case TZQFrameReader::TResult::BadLength:
            Log(Format(QStringLiteral("Received %02x: frame length %d outside %d..%d, frame dropped"),
                       {int(m_reader.Command()), m_reader.Length(), m_headerSize, int(FrameBufferSize)}));
            break;
        case TZQFrameReader::TResult::Complete: ProcessFrame(); break;
        }
    }
    // All scanned (here or by a nested call): a frame still being assembled began in a block
    // that is gone.
    m_input.clear();
    m_inputPos = 0;
    m_blockStart = 0;
    m_frameStart = -1;
}

void TZQUSBDev::ProcessFrame()
{
    const int length = m_reader.Length();
    const uint16_t command = m_reader.Command();
    // For an acknowledge of 8 bytes without payload from address 0, the bytes from 2 on are 0, 0,
    // 8, 0, 1, 0 and add up to 9, so byte 1 must be 0xAE - 9 = 0xA5.
    const uint8_t computed = FrameChecksum(m_rxFrame.data(), length);
    if (computed != m_rxFrame[1]) {
        Log(Format(QStringLiteral("Received %02x: csum error (found %02x should be %02x)"),
                   {int(command), int(m_rxFrame[1]), int(computed)}));
        try {
            SaveLogFile();
        } catch (const std::exception &) {
            // The line stays in memory for the next save.
        }
        if (++m_checksumErrors == 1) {
            // The start tag may have been a payload byte: hunt again from just behind it. The
            // frames before it in this block were handled already and are not seen twice.
            m_inputPos = m_frameStart >= 0 ? size_t(m_frameStart) + 1 : m_blockStart;
        } else {
            // From the second bad frame in a block on there is no rescan; scanning goes on behind
            // the frame and a reconnect is requested.
            SetReconnectPending(true);
        }
        return;
    }
    m_rxCommand = command;
    m_rxLength = length - m_headerSize;
    // BuildZQFrame puts this value into the next frame sent, so the device gets back the field of
    // its latest valid frame.
    if (m_headerSize == 12) m_headerField = ReadU32LE(m_rxFrame.data(), 5);
    Log(Format(QStringLiteral("RCVD: %02x %s, L=%d"), {int(command), GetCmdName(command), m_rxLength}));
    try {
        HandleResponse();
    } catch (const std::exception &e) {
        // Frames are handled from the port's poll: nothing above it could catch this.
        ReportDeviceError(ExceptionMessage(e));
    }
}

void TZQUSBDev::HandleResponse()
{
    const uint16_t command = m_rxCommand;
    // Kept in a local because m_expectedReply is overwritten below while the old value is still
    // compared at the end.
    const uint16_t expected = m_expectedReply;
    if (command == expected || command == ZQCmdAcknowledge) {
        m_lastReply = expected;
        m_expectedReply = ZQNoReply;
    }
    if (command == ZQCmdAcknowledge) {
        const uint8_t *payload = RxPayload();
        // Bytes a short acknowledge lacks count as 0.
        uint16_t code = 0;
        // Payload 1, 0, 3, 0 gives code 3, and 1, 0, 10, 0 gives the retry request. A first byte
        // of 0 means success whatever follows.
        if (m_rxLength >= 1 && payload[0] != 0)
            code = uint16_t((m_rxLength >= 3 ? payload[2] : 0) | ((m_rxLength >= 4 ? payload[3] : 0) << 8));
        if (code == ZQAckRetryRequest) {
            code = 0;
            // Replaces the ZQNoReply set above, so WriteAndWait returns RetryRequest instead of
            // Acknowledged.
            m_expectedReply = ZQRetryReply;
            Log(QStringLiteral("Retry request from device"));
        }
        // Stored even when reporting is suppressed or IsAckError declines, so SendCommand still
        // returns false.
        m_ackError = code;
        if (code != 0 && IsAckError(code) && !m_suppressAckErrors)
            ReportDeviceError(Format(QStringLiteral("RCVD ack err %d"), {int(code)}));
    } else if (command == expected) {
        Log(QStringLiteral("Expected response received: ") + QString::number(command));
    }
}
