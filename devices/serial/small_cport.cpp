/*
 * Keeps a serial port open for a device driver. Once a first Open has succeeded, m_keepOpen makes
 * the timer reopen a lost port until Close is called. Input has two triggers, the transport's
 * notification and the poll timer, and both end in DrainInput, which passes blocks to the receive
 * handler. A failure in any port call goes through ReportError, which closes the port and leaves
 * the retry to the timer.
 */
#include "devices/serial/small_cport.h"

#include "common/config/com_ports.h"
#include "common/dialogs/handler_guard.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/serial/com_errors.h"
#include "devices/serial/hex_dump.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "platform/text/cp1252.h"

#include <QByteArray>
#include <QScopedValueRollback>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Windows' write time-outs: 100 ms a byte and 1,000 ms on top.
int WriteTimeoutMs(int count)
{
    // 10 bytes may take 2,000 ms.
    return 1000 + 100 * count;
}
} // namespace

TSmallCPort::TSmallCPort(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : QObject(Owner), m_transport(Transport ? std::move(Transport) : CreateSerialTransport()),
      m_receiveBuffer(std::make_unique<uint8_t[]>(ReceiveBufferSize))
{
    m_timer.setInterval(PollIntervalOpen);
    connect(&m_timer, &QTimer::timeout, this, &TSmallCPort::PollTick);
    m_transport->SetNotify([this] { ScheduleDrain(); });
}

TSmallCPort::~TSmallCPort()
{
    Close();
    // The callback captures this, so it is removed before the members go.
    m_transport->SetNotify({});
}

void TSmallCPort::Open(const QString &Name)
{
    QString name = Name.trimmed();
    // A name starting with a slash is taken as a device path, case kept. Others are upper-cased
    // and must contain COM: "com3" becomes "COM3", and a name without it is ignored.
    if (!name.startsWith(QLatin1Char('/'))) {
        name = name.toUpper();
        if (!name.contains(QLatin1String("COM"))) return;
    }
    m_portName = name;
    if (IsOpen()) return;

    WriteDebugLine(kLogVirtualCom, QStringLiteral("internal open ") + name);
    m_devicePath = ComPortDevicePath(name);
    // Stays the reported code when the name has no device path and the transport is never asked.
    int code = ENOENT;
    if (m_devicePath.isEmpty() || !m_transport->Open(m_devicePath, code)) {
        WriteDebugLine(kLogVirtualCom,
                       QStringLiteral("COM open failed ") + name + QStringLiteral(", Err=") + QString::number(code));
        ReportError(CError_OpenFailed, code);
        return;
    }
    WriteDebugLine(kLogVirtualCom, QStringLiteral("COM opened ok: ") + name);
    ApplyLineSettings();
    // Clearing DTR or RTS in the settings may have lost the port again.
    if (!IsOpen()) return;
    m_transport->PurgeOutput();
    m_transport->PurgeInput();
    // m_keepOpen is still false during the first open, so only a reopen pulses the line.
    if (m_keepOpen && m_resetOnReopen) PulseDTR();
    // Started before the handlers run: a handler that calls Close then really leaves the timer
    // stopped.
    SetPolling(true);
    // Set only by a successful open, so a failed first open is reported but not retried.
    if (!m_keepOpen) {
        m_keepOpen = true;
        if (const TPortEvent handler = m_onOpen) handler(this);
    } else {
        ++m_reopens;
        if (const TPortEvent handler = m_onReconnect) handler(this);
    }
}

void TSmallCPort::Close()
{
    // Cleared first, because InternalClose restarts the timer for a reopen while it is set. The
    // stop below also covers a port already lost, where InternalClose returns early with the timer
    // running.
    m_keepOpen = false;
    InternalClose();
    m_timer.stop();
}

bool TSmallCPort::IsOpen() const
{
    return m_transport->IsOpen();
}

void TSmallCPort::SetLineParams(uint32_t BaudRate, uint32_t DataBits, uint32_t Reserved, uint32_t StopBits,
                                bool EvenParity, bool Handshake)
{
    m_settings.BaudRate = BaudRate;
    m_settings.DataBits = uint8_t(DataBits);
    m_reserved = Reserved;
    m_settings.StopBits = uint8_t(StopBits);
    m_settings.EvenParity = EvenParity;
    m_settings.Handshake = Handshake;
    if (IsOpen()) ApplyLineSettings();
}

void TSmallCPort::ApplyLineSettings()
{
    if (!IsOpen()) return;
    try {
        m_transport->Configure(m_settings);
        // With handshake on, the lines are left to the driver. If SetDTR fails it closes the port,
        // and SetRTS then does nothing.
        if (!m_settings.Handshake) {
            SetDTR(false);
            SetRTS(false);
        }
    } catch (const std::exception &) {
        ReportError(CError_SetupComFailed, 0);
    }
}

void TSmallCPort::SetDTR(bool On)
{
    if (!IsOpen()) return;
    int code = 0;
    // NotSupported passes silently, so a pseudo-terminal without modem lines stays usable.
    if (m_transport->SetDtr(On, code) == TModemLineResult::Failed) ReportError(CError_EscapeComFailed, code);
}

void TSmallCPort::SetRTS(bool On)
{
    if (!IsOpen()) return;
    int code = 0;
    if (m_transport->SetRts(On, code) == TModemLineResult::Failed) ReportError(CError_EscapeComFailed, code);
}

void TSmallCPort::PulseDTR()
{
    SetDTR(true);
    Wait50ms();
    SetDTR(false);
    Wait50ms();
}

void TSmallCPort::Wait50ms()
{
    // A reset pulse of the hardware: real time, and no messages in between, as the devices
    // expect it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int TSmallCPort::ReadAvailable(uint8_t *Buffer, int MaxCount)
{
    if (!IsOpen() || !Buffer || MaxCount <= 0) return 0;
    int code = 0;
    qint64 queued = 0;
    try {
        queued = m_transport->BytesAvailable(code);
    } catch (const std::exception &) {
        ReportError(CError_ClearComFailed, 0);
        return 0;
    }
    if (queued < 0) {
        ReportError(CError_ReadFailed, code);
        return 0;
    }
    if (queued == 0) return 0;
    // Reads up to MaxCount, whatever was queued; the rest waits for the next call. A result of 0
    // can also mean failure, but then the port is closed.
    const qint64 count = m_transport->Read(Buffer, MaxCount, code);
    if (count < 0) {
        ReportError(CError_ReadFailed, code);
        return 0;
    }
    LogBytes("Read", Buffer, int(count));
    return int(count);
}

int TSmallCPort::WriteBuffer(const uint8_t *Buffer, int Count)
{
    if (!IsOpen() || !Buffer || Count <= 0) return 0;
    LogBytes("Write", Buffer, Count);
    int code = 0;
    const qint64 written = m_transport->Write(Buffer, Count, WriteTimeoutMs(Count), code);
    if (written < 0) {
        ReportError(CError_WriteFailed, code);
        return 0;
    }
    // May be less than Count when the time-out passed; that alone does not close the port.
    return int(written);
}

int TSmallCPort::WriteString(const QString &Text)
{
    WriteDebugLine(kLogVirtualCom,
                   QStringLiteral("Write string, L=") + QString::number(Text.size()) + QLatin1Char(':') + Text);
    const QByteArray bytes = EncodeWindows1252(Text);
    return WriteBuffer(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

void TSmallCPort::ReportError(int ErrorNo, int Code)
{
    m_lastError = ComErrorMessage(ErrorNo, Code);
    WriteDebugLine(kLogVirtualCom, QStringLiteral("Com error: ") + m_lastError);
    // Closed before the handler is told, so the handler finds the port closed and the error text
    // set, and may call Close to end the retries.
    InternalClose();
    if (const TPortEvent handler = m_onError) handler(this);
}

void TSmallCPort::PollTimer()
{
    if (m_reconnectPending) {
        // Cleared before the call, so a handler that lets the timer run again is not called twice
        // for one reconnect.
        m_reconnectPending = false;
        if (const TPortEvent handler = m_onReconnect) {
            WriteDebugLine(kLogVirtualCom, QStringLiteral("Call on-reconnect"));
            handler(this);
        }
    }
    if (IsOpen())
        DrainInput();
    else if (m_keepOpen)
        Open(m_portName);
}

void TSmallCPort::PollTick()
{
    // The timer itself always ticks at the open interval; the reopen waits by the clock, so
    // that tests can move time on.
    if (m_pollInterval > PollIntervalOpen) {
        const qint64 now = Clock().NowMs();
        if (now - m_lastPollMs < m_pollInterval) return;
        // Noted before the attempt, so the interval runs from the start of one attempt to the
        // start of the next.
        m_lastPollMs = now;
    }
    RunGuarded(kLogVirtualCom, m_portName + QStringLiteral(" poll timer"), [this] { PollTimer(); });
}

void TSmallCPort::SetPolling(bool Open)
{
    m_pollInterval = Open ? PollIntervalOpen : PollIntervalClosed;
    // Makes the first reopen wait a full closed interval after the loss.
    m_lastPollMs = Clock().NowMs();
    m_timer.start();
}

void TSmallCPort::InternalClose()
{
    // A failed reopen gets here with the port closed and must leave the timer running for the next
    // try.
    if (!IsOpen()) return;
    WriteDebugLine(kLogVirtualCom, QStringLiteral("Internal close com: ") + m_portName);
    m_timer.stop();
    m_transport->Close();
    if (m_keepOpen) SetPolling(false);
}

void TSmallCPort::ScheduleDrain()
{
    // Deferred to the event loop: the transport tells of arrivals from inside its own calls
    // (a write that waits), where no handler may run.
    if (m_drainPosted) return;
    // Many notifications before the event loop runs share one queued drain.
    m_drainPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before draining, so bytes that arrive while a handler runs can post a new
            // drain.
            m_drainPosted = false;
            if (IsOpen()) RunGuarded(kLogVirtualCom, m_portName + QStringLiteral(" input"), [this] { DrainInput(); });
        },
        Qt::QueuedConnection);
}

void TSmallCPort::DrainInput()
{
    // A handler that waits for a reply lets the next arrival drain the port from inside it;
    // that drain reads into a buffer of its own, so the block the outer handler still works
    // on stays as it was.
    QByteArray nested;
    uint8_t *buffer = m_receiveBuffer.get();
    if (m_drainDepth > 0) {
        nested.resize(ReceiveBufferSize);
        buffer = reinterpret_cast<uint8_t *>(nested.data());
    }
    // Restores the depth on every way out, also when a handler throws.
    const QScopedValueRollback<int> depth(m_drainDepth, m_drainDepth + 1);
    // Checked on each pass, since a handler or a failed read may have closed the port.
    while (IsOpen()) {
        const int count = ReadAvailable(buffer, ReceiveBufferSize);
        if (count <= 0) break;
        // Handlers are called through copies: a handler may replace itself.
        if (const TReceiveEvent handler = m_onReceive) {
            WriteDebugLine(kLogVirtualCom, Format(QStringLiteral("%s Read returned %d Bytes to handler, I=%d"),
                                                  {m_portName, count, m_pollInterval}));
            handler(this, buffer, count);
        } else {
            // Without a handler the bytes are still read, and dropped.
            WriteDebugLine(kLogVirtualCom, Format(QStringLiteral("%s Read returned %d Bytes !No Handler!, I=%d"),
                                                  {m_portName, count, m_pollInterval}));
        }
    }
}

void TSmallCPort::LogBytes(const char *What, const uint8_t *Data, int Count) const
{
    // Tested first, so no hex text is built while dumps are off.
    if (!DumpsByteStream(kLogVirtualCom)) return;
    WriteDebugLine(kLogByteStream,
                   m_portName + QLatin1Char(' ') + QLatin1String(What) + QStringLiteral(": ") + HexDump(Data, Count));
}
