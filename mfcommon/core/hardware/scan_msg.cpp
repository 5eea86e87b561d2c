#include "mfcommon/core/hardware/scan_msg.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/serial/hex_dump.h"
#include "devices/serial/small_cport.h"
#include "platform/delphi/format.h"

#include <cstring>
#include <exception>

TScanMsg::TScanMsg(QObject *Owner) : QObject(Owner), m_port(std::make_unique<TSmallCPort>())
{
    m_watchdog.setInterval(WatchInterval);
    connect(&m_watchdog, &QTimer::timeout, this, &TScanMsg::TimerTimer);
    m_watchdog.start();
}

// The port closes itself when it goes.
TScanMsg::~TScanMsg()
{
    m_watchdog.stop();
}

void TScanMsg::Open(const QString &PortName, uint32_t BaudRate)
{
    m_portName = PortName;
    m_baudRate = BaudRate;
    if (m_port->IsOpen()) m_port->Close();
    m_comRunning = false;
    try {
        // Stop-bit code 1 is one and a half; the port gives two, which Linux has for it.
        m_port->SetLineParams(BaudRate, 8, 0, 1, false, true);
        m_port->SetOnReceive(
            [this](TSmallCPort *sender, const uint8_t *data, int count) { CommReceive(sender, data, count); });
        m_port->Open(PortName);
        m_comRunning = m_port->IsOpen();
    } catch (const std::exception &e) {
        ShowMessageText(QString::fromUtf8(e.what()));
    }
}

void TScanMsg::SendCommand(uint8_t Cmd, const uint8_t *Data, int Length)
{
    if (!m_port->IsOpen() && !m_offlineReported) {
        m_offlineReported = true;
        ShowTranslatedMessage(QStringLiteral("Stimulation Device or Connection not available, Offline !"));
        return;
    }
    ++m_seqNo;
    WriteDebugLine(kLogStimPC, Format(QStringLiteral("CommSend: C%.2x/L%d,S=%d"), {int(Cmd), Length, int(m_seqNo)}));
    if (m_unanswered > UnansweredBeforeWait) BusyWaitMs(SendWaitMs);
    // Code 0xFF goes as the break frame A5 AA FF, which the stimulator does not answer. A
    // negative length is refused as an oversized one is: nothing written, nothing counted.
    const int size = BuildASFrame(m_sendBuffer.data(), Cmd, Data, Length, ASDataSize, true);
    if (size == 0) return;
    m_port->WriteBuffer(m_sendBuffer.data(), size);
    if (Cmd == ASResetCommand) return;
    ++m_unanswered;
    m_waiting = true;
}

void TScanMsg::CommReceive(TSmallCPort * /*Sender*/, const uint8_t *Data, int Count)
{
    if (!Data || Count <= 0) return;
    if (DumpsByteStream(kLogByteStream))
        WriteDebugLine(kLogByteStream, QStringLiteral("CommRecv: ") + HexDump(Data, Count));
    m_input.append(reinterpret_cast<const char *>(Data), Count);
    const bool outermost = m_inputPos == 0;
    while (m_inputPos < m_input.size()) {
        const uint8_t byte = uint8_t(m_input.at(m_inputPos++));
        if (m_reader.Feed(byte) == TASFrameReader::TResult::Complete) Deliver();
    }
    if (outermost) {
        m_input.clear();
        m_inputPos = 0;
    }
    if (!m_waiting) m_unanswered = 0;
}

void TScanMsg::Deliver()
{
    m_waiting = false;
    m_watchCount = 0;
    // The first answer ends the offline state at once, not only at the next watchdog tick.
    m_offline = false;
    const TCmdReceive handler = m_onCmdReceive;
    if (!handler) return;
    // The handler's own copy: answers received while it waits reuse the reader.
    std::array<uint8_t, ASDataSize> data;
    const int count = m_reader.DataCount();
    std::memcpy(data.data(), m_reader.Data(), size_t(count));
    handler(this, m_reader.Command(), data.data(), count);
}

void TScanMsg::TimerTimer()
{
    if (!m_waiting) {
        m_offline = false;
        m_watchCount = 0;
        return;
    }
    if (m_watchCount > 1000) m_watchCount = 100;
    ++m_watchCount;
    if (m_watchCount <= OfflineTicks) return;
    m_offline = true;
    if (m_watchCount % ReopenTicks == 0) Open(m_portName, m_baudRate);
}
