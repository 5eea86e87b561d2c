/*
 * Sends one framed command at a time and matches it with the frames that come back. SendCommand
 * builds the frame in m_send, writes it and then processes events until the reply is in. Meanwhile
 * the device hands its bytes to DataReceived, the parser collects them in m_receive, and
 * ProcessFrame checks each complete frame before HandleResponse sees it. The two sides meet in
 * m_expectedReply, m_ackCode and m_handlerFailed. The device has to be set and the channel opened
 * first, and the payload written before SendCommand.
 */
#include "devices/ftdi/ftdi_ctrl_dev.h"

#include "common/log/debug_log.h"
#include "common/translate/translate_errors.h"
#include "devices/ftdi/ftdi_dev.h"
#include "devices/serial/hex_dump.h"
#include "devices/usb/byte_pack.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

TFTDICtrlDev::TFTDICtrlDev(QObject *Owner) : QObject(Owner)
{
    m_parser.SetAnyAddress(true);
    m_parser.SetKeepByte3(true);
    m_parser.SetLowCommandByte(true);
    m_parser.SetHeaderSize(m_headerLength);
}

TFTDICtrlDev::~TFTDICtrlDev() = default;

void TFTDICtrlDev::SetControlDevice(TFTDIDev *Device)
{
    // Setting the same device again must stop here, or the delete below would destroy the object
    // being kept.
    if (m_ctrlDev == Device) return;
    delete m_ctrlDev;
    m_ctrlDev = Device;
    // As a child, the device is destroyed together with this object, so the destructor has nothing
    // to do.
    if (m_ctrlDev) m_ctrlDev->setParent(this);
}

void TFTDICtrlDev::SetHeaderLength(int Length)
{
    // Any other length is ignored and the previous one stays in force, for the parser as well.
    if (Length != 8 && Length != 12) return;
    m_headerLength = Length;
    m_parser.SetHeaderSize(Length);
}

QString TFTDICtrlDev::GetCmdName(int, uint16_t) const
{
    return QStringLiteral("c?");
}

// Without an override a command goes out as a bare header.
int TFTDICtrlDev::GetCmdDataLen(int, uint16_t) const
{
    return 0;
}

bool TFTDICtrlDev::IsAckError() const
{
    return true;
}

void TFTDICtrlDev::OpenChannel(int BlockSize)
{
    m_parser.Reset();
    if (!m_ctrlDev) return;
    // Set before Open, so that a block arriving once the device is open finds its handler.
    m_ctrlDev->SetOnData([this](TFTDIDev *, uint8_t *Data, uint32_t, int, int Length) { DataReceived(Data, Length); });
    m_ctrlDev->Open(BlockSize, false);
}

void TFTDICtrlDev::CloseChannel()
{
    if (m_ctrlDev) m_ctrlDev->Close();
}

bool TFTDICtrlDev::IsConnected() const
{
    return m_ctrlDev && m_ctrlDev->IsOpen();
}

void TFTDICtrlDev::RaiseMessage(const QString &Text)
{
    // Calls a copy, so a handler that replaces itself through SetOnMessage does not destroy the
    // function still running.
    if (const TMessageEvent handler = m_onMessage) handler(this, Text);
}

void TFTDICtrlDev::ReportDeviceError(const QString &Text, int Code)
{
    if (Text.isEmpty()) return;
    Log(Text);
    if (const TStatNotifier handler = m_onError) {
        handler(Text, Code);
    } else {
        // The flag and text are set only when no handler took the error.
        m_errorFlag = true;
        m_lastError = Text;
    }
}

void TFTDICtrlDev::Log(const QString &Text) const
{
    if (m_ctrlDev)
        WriteDebugLine(LogLevel, m_ctrlDev->Info().SerialNumber + QStringLiteral(" (Dev ") +
                                     QString::number(m_headerField) + QStringLiteral("): ") + Text);
    else
        WriteDebugLine(LogLevel, QStringLiteral("LXII: ") + Text);
}

uint8_t TFTDICtrlDev::Checksum(const uint8_t *Frame, int Length)
{
    return FrameChecksum(Frame, Length);
}

QString TFTDICtrlDev::FrameDump(int Length) const
{
    QString dump;
    for (int i = 0; i < Length; ++i) {
        dump += HexDump(&m_send[size_t(i)], 1, u" ");
        // The payload on a line of its own, under the header.
        if (i == m_headerLength - 1 && Length > m_headerLength)
            dump += QLatin1Char('\n') + QString(44, QLatin1Char(' '));
    }
    return dump;
}

bool TFTDICtrlDev::SendCommand(int Address, uint16_t Command, uint16_t ExpectedReply)
{
    // Cleared so that the error code of an earlier command cannot fail this one.
    m_ackCode = 0;
    m_headerField = uint32_t(Address);
    ++m_commandsSent;
    const int length = GetCmdDataLen(Address, Command) + m_headerLength;
    const QString name = GetCmdName(Address, Command);
    // With a 12-byte header, the largest payload that fits is 1012 bytes.
    if (length > BufferSize) {
        Log(Format(QStringLiteral("%02x %s: %d bytes do not fit a frame, not sent"), {int(Command), name, length}));
        return false;
    }
    const bool connected = IsConnected();
    if (connected) {
        // Counts the sends in progress, which can nest because the wait processes events.
        // ProcessFrame reads it to decide where a handler's exception goes.
        ++m_sendDepth;
        Log(Format(QStringLiteral("SEND: %02x %s, L=%d, D=%d, CC=%d"),
                   {int(Command), name, length, m_sendDepth, m_commandsSent}));
    } else {
        Log(Format(QStringLiteral("DISCON.: %02x %s L=%d"), {int(Command), name, length}));
    }
    bool result = false;
    try {
        // Built even when disconnected, so that the dump below can show the frame.
        BuildZQFrame(m_send.data(), m_headerLength, Address, m_headerField, Command, length);
        const bool dump = DumpsByteStream(m_logBit);
        if (!connected) {
            if (dump) Log(FrameDump(length));
            return true;
        }
        if (dump) Log(FrameDump(length));
        m_handlerFailed = false;
        // The order matters: m_ackCode is meaningful only after the wait. An acknowledge carrying
        // an error code ends the wait successfully but still fails the command here.
        result = WriteAndWait(Address, ExpectedReply, length) && m_ackCode == 0;
        // A reply handler that failed inside the wait fails the send as if it had raised here.
        if (m_handlerFailed) throw Exception(m_handlerError);
        if (!result) Log(QStringLiteral("command timed out"));
    } catch (const std::exception &) {
        RaiseMessage(QStringLiteral("exception during send"));
        result = false;
    }
    if (connected) --m_sendDepth;
    return result;
}

bool TFTDICtrlDev::WriteAndWait(int Address, uint16_t ExpectedReply, int Length)
{
    // Both are set before the write, as HandleResponse compares incoming frames with them. It puts
    // ZQNoReply back as the sign that the reply has come.
    m_expectedReply = ExpectedReply;
    m_expectedAddress = Address;
    if (m_ctrlDev->Write(m_send.data(), Length) < Length) {
        Log(QStringLiteral("Com write error"));
        DropPartialFrame();
        return false;
    }
    // Ends on a reply, on a failed handler or at the timeout; the check after it tells a reply
    // from the other two. If ExpectedReply is itself ZQNoReply, a full write is enough for
    // success.
    WaitProcessingMessages(m_replyTimeout, [this] { return m_expectedReply == ZQNoReply || m_handlerFailed; });
    if (m_expectedReply == ZQNoReply) return true;
    DropPartialFrame();
    return false;
}

void TFTDICtrlDev::DropPartialFrame()
{
    // The rest of a reply cut short would otherwise take the start of the next reply as its
    // own bytes, and that command would fail too.
    if (!m_parser.InFrame()) return;
    Log(QStringLiteral("partial frame dropped"));
    m_parser.Reset();
}

void TFTDICtrlDev::DataReceived(const uint8_t *Data, int Count)
{
    Log(Format(QStringLiteral("%d bytes recvd: "), {Count}) + HexDump(Data, Count, u" "));
    // Limits the message to one per delivered block, however many stray bytes it holds.
    bool startTagLogged = false;
    for (int i = 0; i < Count; ++i) {
        switch (m_parser.Feed(Data[i])) {
        case TZQFrameReader::TResult::More: break;
        case TZQFrameReader::TResult::WrongAddress: break;
        case TZQFrameReader::TResult::MissingStart:
            if (!startTagLogged) {
                startTagLogged = true;
                Log(QStringLiteral("Block error detected (missing start tag)"));
            }
            break;
        case TZQFrameReader::TResult::BadLength:
            Log(Format(QStringLiteral("Received %02x: frame length %d outside %d..%d, frame dropped"),
                       {int(m_parser.Command()), m_parser.Length(), m_headerLength, BufferSize}));
            break;
        // Handled at once, because the parser puts the following bytes into the same buffer.
        case TZQFrameReader::TResult::Complete: ProcessFrame(); break;
        }
    }
}

void TFTDICtrlDev::ProcessFrame()
{
    const int length = m_parser.Length();
    const uint16_t command = m_parser.Command();
    // Low byte first: 0x34 followed by 0x12 gives address 0x1234.
    const int address = m_receive[2] | (m_receive[3] << 8);
    const uint8_t computed = Checksum(m_receive.data(), length);
    if (computed != m_receive[1]) {
        Log(Format(QStringLiteral("Received %02x from %d: csum error (found %02x should be %02x)"),
                   {int(command), address, int(m_receive[1]), int(computed)}));
        try {
            SaveLogFile();
        } catch (const std::exception &) {
            // The line stays in memory for the next save.
        }
        // A damaged frame leaves m_expectedReply alone, so a waiting send goes on until a good
        // frame or the timeout.
        return;
    }
    m_rxAddress = address;
    m_rxCommand = command;
    m_rxLength = length - m_headerLength;
    // With an 8-byte header the field keeps the value it had.
    if (m_headerLength == 12) m_headerField = ReadU32LE(m_receive.data(), 5);
    Log(Format(QStringLiteral("RCVD: %02x from %d %s, L=%d"),
               {int(command), address, GetCmdName(address, command), m_rxLength}));
    // Frames arrive from the event loop, which no exception may cross.
    try {
        HandleResponse();
    } catch (const std::exception &e) {
        // During a send the exception is kept and ends the wait, and SendCommand throws it again
        // in its own context. Otherwise nobody is waiting, and it is reported with code 0.
        if (m_sendDepth > 0) {
            m_handlerFailed = true;
            m_handlerError = ExceptionMessage(e);
        } else {
            ReportDeviceError(ExceptionMessage(e), 0);
        }
    }
}

void TFTDICtrlDev::HandleResponse()
{
    // Before the first send the expected address is -1, which no two-byte address can equal, so
    // the frame goes no further here.
    if (m_rxAddress != m_expectedAddress) return;
    const uint16_t command = m_rxCommand;
    const uint16_t expected = m_expectedReply;
    // An acknowledge answers any command; other commands leave the wait running.
    if (command != expected && command != ZQCmdAcknowledge) return;
    m_expectedReply = ZQNoReply;
    if (command == ZQCmdAcknowledge) {
        const uint8_t *payload = ReceivePayload();
        // Bytes a short acknowledge lacks count as 0.
        uint16_t code = 0;
        // A first byte of 0 means no error, whatever follows. Payload 01 00 05 01 gives 0x0105,
        // that is 261; cut to three bytes it gives 5.
        if (m_rxLength >= 1 && payload[0] != 0)
            code = uint16_t((m_rxLength >= 3 ? payload[2] : 0) | ((m_rxLength >= 4 ? payload[3] : 0) << 8));
        m_ackCode = code;
        if (code != 0) {
            // An override returning false only silences the report; the send still fails through
            // m_ackCode.
            if (IsAckError()) ReportDeviceError(Format(QStringLiteral("RCVD ack err %d"), {int(code)}), AckErrorCode);
            Log(QStringLiteral("Ack error: ") + QString::number(code));
        }
    } else {
        Log(QStringLiteral("Expected response received: ") + QString::number(command));
    }
}
