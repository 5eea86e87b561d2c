#include "devices/stimpc/as_msg_io.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/serial/hex_dump.h"
#include "devices/serial/small_cport.h"
#include "devices/stimpc/stim_commands.h"

#include <QScopedValueRollback>

#include <cstring>

namespace {

void Log(const QString &text)
{
    WriteDebugLine(kLogStimPC, text);
}

// This format dumps its bytes on the byte-stream bit alone.
bool DumpsStream()
{
    return DumpsByteStream(kLogByteStream);
}
} // namespace

TASMsgIO::TASMsgIO(QObject *Owner) : QObject(Owner), m_port(std::make_unique<TSmallCPort>())
{
    m_watchdog.setInterval(WatchInterval);
    connect(&m_watchdog, &QTimer::timeout, this, &TASMsgIO::WatchdogTick);
}

// The port closes itself when it goes.
TASMsgIO::~TASMsgIO()
{
    m_watchdog.stop();
    Log(QStringLiteral("Close SBC COM"));
}

void TASMsgIO::Open(const QString &PortName, uint32_t BaudRate)
{
    m_portName = PortName;
    m_baudRate = BaudRate;
    if (m_port->IsOpen()) m_port->Close();
    m_comRunning = false;
    try {
        // Stop-bit code 1 is one and a half; the port gives two, which Linux has for it.
        m_port->SetLineParams(BaudRate, 8, 1, 1, false, false);
        m_port->SetOnReceive(
            [this](TSmallCPort *sender, const uint8_t *data, int count) { CommRecv(sender, data, count); });
        m_port->Open(PortName);
        m_comRunning = m_port->IsOpen();
    } catch (const std::exception &e) {
        m_comRunning = false;
        ShowMessageText(QString::fromUtf8(e.what()));
    }
}

void TASMsgIO::SendCmd(uint8_t Cmd, const uint8_t *dp, uint16_t Count)
{
    if (!m_comRunning && !m_offlineShown) {
        m_offlineShown = true;
        ShowTranslatedMessage(QStringLiteral("Stimulation Device or Connection not available, Offline !"));
        return;
    }
    int size = 0;
    if (Cmd == ASResetCommand) {
        size = BuildASFrame(m_sendBuffer.data(), Cmd, nullptr, 0);
    } else {
        size = BuildASFrame(m_sendBuffer.data(), Cmd, dp, Count, ASMaxSendData);
        if (size == 0) {
            Log(QStringLiteral("Not sent: ") + StimCmdName(Cmd) + QStringLiteral(", ") + QString::number(Count) +
                QStringLiteral(" data bytes, at most ") + QString::number(ASMaxSendData) +
                QStringLiteral(" fit a frame"));
            return;
        }
        m_responsePending = true;
    }
    m_framesSent = (m_framesSent + 1) % FramesSentWrap;
    // Enabling a running timer leaves its second as it is, so steady sends cannot hold it off.
    if (m_watchTimeouts && !m_watchdog.isActive()) m_watchdog.start();
    // A closed port writes nothing; the watchdog's reinit brings it back.
    m_port->WriteBuffer(m_sendBuffer.data(), size);
    Log(QStringLiteral("Sent: ") + StimCmdName(Cmd) + QStringLiteral(" L=") + QString::number(size));
    if (DumpsStream()) WriteDebugLine(kLogByteStream, QStringLiteral("Sent: ") + HexDump(m_sendBuffer.data(), size));
}

void TASMsgIO::SetWatchTimeouts(bool Watch)
{
    m_watchTimeouts = Watch;
    if (Watch) {
        if (!m_watchdog.isActive()) m_watchdog.start();
    } else {
        m_watchdog.stop();
    }
}

void TASMsgIO::WatchdogTick()
{
    if (!m_watchTimeouts || m_inWatchdog) return;
    const QScopedValueRollback<bool> guard(m_inWatchdog, true);
    if (!m_responsePending) {
        m_offline = false;
        m_watchCount = 0;
        return;
    }
    ++m_watchCount;
    Log(QStringLiteral("missing response"));
    if (m_watchCount >= OfflineSeconds) m_offline = true;
    if (m_watchCount % OfflineSeconds != 0) return;
    m_watchCount = OfflineSeconds;
    Log(QStringLiteral("Busy & offline for >= 20 secs, reinit"));
    Open(m_portName, m_baudRate);
    if (!m_comRunning) return;
    SendCmd(ASResetCommand, nullptr, 0);
    SendCmd(C_ALIVE, nullptr, 0);
}

void TASMsgIO::CommRecv(TSmallCPort * /*Sender*/, const uint8_t *Data, int Count)
{
    if (!Data || Count <= 0) return;
    if (DumpsStream())
        WriteDebugLine(kLogByteStream, QStringLiteral("CommRecv: ") + HexDump(Data, Count));
    else
        Log(QStringLiteral("CommRecv, Len=") + QString::number(Count));

    m_input.append(reinterpret_cast<const char *>(Data), Count);
    // A handler called below may wait and so receive the next blocks itself; they are
    // appended behind these bytes, and whoever runs consumes them in order.
    while (m_inputPos < m_input.size()) {
        const uint8_t byte = uint8_t(m_input.at(m_inputPos++));
        switch (m_reader.Feed(byte)) {
        case TASFrameReader::TResult::Complete: ProcessMessage(); break;
        case TASFrameReader::TResult::LengthError:
            Log(QStringLiteral("Block len error: ") + QString::number(m_reader.Length()));
            break;
        case TASFrameReader::TResult::More:
        case TASFrameReader::TResult::Reset: break;
        }
    }
    m_input.clear();
    m_inputPos = 0;
}

void TASMsgIO::ProcessMessage()
{
    m_responsePending = false;
    m_watchCount = 0;
    const uint8_t command = m_reader.Command();
    Log(QStringLiteral("Recv: ") + StimCmdName(command));
    // A copy: the handler may replace itself.
    const TASComMessage handler = m_onCmdReceive;
    if (!handler) return;
    // The handler's own copy of the data: messages received while it waits reuse the reader.
    std::array<uint8_t, ASDataSize> data;
    const int count = m_reader.DataCount();
    std::memcpy(data.data(), m_reader.Data(), size_t(count));
    const QScopedValueRollback<int> received(m_receivedCount, count);
    handler(this, command, data.data());
}
