/*
 * Runs one command exchange at a time over the serial port and sorts incoming frames into four
 * buffers. SendCmd first empties the queue, then Transmit writes the frame and waits while
 * CommRecv, called from the message processing, feeds the reader. Complete frames go through
 * ProcessMessage, which queues them during a send and otherwise delivers them at once. EndSend
 * hands out the queue, the awaited reply included, before SendCmd returns. Handlers may send
 * again, so the buffer states, the reader and the input position must stay consistent across
 * nested calls.
 */
#include "devices/stimpc/sync_msg_io.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/serial/hex_dump.h"
#include "devices/serial/small_cport.h"
#include "devices/stimpc/stim_commands.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

#include <cstring>

namespace {
// Negative, so that the tests for a free buffer (0) and for a queued one (above 0) both pass over
// it.
constexpr int kInDelivery = -1;

void Log(const QString &text)
{
    WriteDebugLine(kLogStimPC, text);
}
} // namespace

TSyncMsgIO::TSyncMsgIO(QObject *Owner) : QObject(Owner), m_port(std::make_unique<TSmallCPort>()) {}

// The port closes itself when it goes.
TSyncMsgIO::~TSyncMsgIO()
{
    Log(QStringLiteral("Close SBC COM"));
}

void TSyncMsgIO::Init(const QString &PortName, uint32_t BaudRate, int Flags)
{
    m_portName = PortName;
    m_baudRate = BaudRate;
    if (m_port->IsOpen()) m_port->Close();
    // Tested as a bit, so Flags = 5 also keeps the port closed. Later sends then return true
    // without waiting and leave the link marked offline.
    if (Flags & NoPortFlag) {
        Log(QStringLiteral("No stimulation computer: SBC COM not opened"));
        return;
    }
    try {
        m_port->SetLineParams(BaudRate, 8, 1, 0, false, false);
        // Installed before the port opens, so that no block can arrive without a receiver.
        m_port->SetOnReceive(
            [this](TSmallCPort *sender, const uint8_t *data, int count) { CommRecv(sender, data, count); });
        m_port->Open(PortName);
        if (m_port->IsOpen())
            Log(QStringLiteral("Initialized SBC COM ok (sync): ") + PortName);
        else
            Log(QStringLiteral("Initialized SBC COM failed (sync): ") + PortName);
    } catch (const std::exception &e) {
        // The exception ends here and Init returns normally; callers learn the outcome from
        // IsOpen.
        Log(QStringLiteral("Init com exception: ") + QString::fromUtf8(e.what()));
    }
}

bool TSyncMsgIO::IsOpen() const
{
    return m_port->IsOpen();
}

bool TSyncMsgIO::SendBreak()
{
    if (!m_port->IsOpen()) return false;
    return SendCmd(C_BREAK, 0, 0, nullptr, C_ACK);
}

bool TSyncMsgIO::SendCmd(uint8_t Command, uint8_t Param, int Count, const uint8_t *Data, uint8_t ExpectedReply)
{
    // Refused before anything is delivered: handing out the queue here could give the
    // running send's reply to the handler, and that send would then wait in vain.
    if (m_sending) {
        Log(QStringLiteral("SendCmd ignored within send, cmd=") + QString::number(Command));
        return false;
    }
    // Replies are matched by command code only. When a handler sends while older frames are still
    // queued, an old C_ACK among them would end the new wait at once, so they are handed out
    // first.
    DeliverQueued();
    m_sending = true;
    m_noResponse = false;
    bool result = false;
    try {
        result = Transmit(Command, Param, Count, Data, ExpectedReply);
    } catch (...) {
        // Without this, m_sending would stay set after an exception and every later send would be
        // refused.
        EndSend();
        throw;
    }
    EndSend();
    return result;
}

bool TSyncMsgIO::Transmit(uint8_t Command, uint8_t Param, int Count, const uint8_t *Data, uint8_t ExpectedReply)
{
    std::array<uint8_t, SyncMaxFrame> frame{};
    // These two go out as a bare header; Count and Data are not even checked for them.
    const bool bare = Command == C_BREAK || Command == C_HALT;
    if (!bare && (Count < 0 || Count > SyncMaxData || (Count > 0 && !Data))) return false;
    // Runs 1..255 and then starts again at 1, so 0 is never sent. The number is used up even when
    // the port turns out to be closed.
    m_seqNo = m_seqNo == 255 ? 1 : uint8_t(m_seqNo + 1);
    const int length = BuildSyncFrame(frame.data(), Command, Param, m_seqNo, Data, bare ? 0 : Count);

    Log(Format(QStringLiteral("Sent: %s, L=%d, Seqno=%d"), {StimCmdName(Command), length, int(m_seqNo)}));
    if (DumpsByteStream(kLogStimPC))
        WriteDebugLine(kLogByteStream, QStringLiteral("SBC Sent: ") + HexDump(frame.data(), length));

    if (!m_port->IsOpen()) {
        m_noResponse = true;
        return true;
    }
    m_expected = ExpectedReply;
    ++m_framesSent;
    if (m_port->WriteBuffer(frame.data(), length) != length) {
        m_noResponse = true;
        return false;
    }
    // CommRecv runs inside this wait and fills the queue that the condition looks at. Other frames
    // that arrive meanwhile are queued too, but do not end the wait.
    const bool found = WaitProcessingMessages(ReplyTimeoutMs, [&] { return ReplyQueued(ExpectedReply); });
    m_noResponse = !found;
    if (!found) Log(QStringLiteral("got no response, gone offline"));
    return found;
}

void TSyncMsgIO::EndSend()
{
    m_expected = 0;
    // Cleared before the delivery, so that a handler may send a command of its own. Such a send
    // also sets m_noResponse anew, while the outer SendCmd still returns its own result.
    m_sending = false;
    DeliverQueued();
}

// Looks at queued frames only. A frame in a handler's hands does not count, so a handler that was
// given a C_ACK can send and wait for another one.
bool TSyncMsgIO::ReplyQueued(uint8_t Command) const
{
    for (int i = 0; i < BufferCount; ++i)
        if (m_order[i] > 0 && m_buffers[i][7] == Command) return true;
    return false;
}

uint8_t *TSyncMsgIO::CurrentFrame()
{
    return m_current > 0 ? m_buffers[m_current - 1].data() : m_overflow.data();
}

// Takes the first free buffer, or 0 when there is none, in which case CurrentFrame points at the
// overflow buffer. The reader keeps its position but not the bytes, so a half-received frame has
// to be copied along with the switch.
void TSyncMsgIO::ChooseCurrent()
{
    const int previous = m_current;
    m_current = 0;
    for (int i = 0; i < BufferCount; ++i)
        if (m_order[i] == 0) {
            m_current = i + 1;
            break;
        }
    // A frame begun while no buffer was free continues in the one that became free.
    if (previous == 0 && m_current > 0 && m_reader.InFrame())
        std::memcpy(m_buffers[m_current - 1].data(), m_overflow.data(), m_overflow.size());
}

// A current buffer that already exists is kept, since a frame may be under way in it.
void TSyncMsgIO::FreeBuffer(int Index)
{
    m_order[Index] = 0;
    if (m_current == 0) ChooseCurrent();
}

void TSyncMsgIO::CommRecv(TSmallCPort * /*Sender*/, const uint8_t *Data, int Count)
{
    if (!Data || Count <= 0) return;
    if (DumpsByteStream(kLogStimPC))
        WriteDebugLine(kLogByteStream, QStringLiteral("CommRecv: ") + HexDump(Data, Count));
    else
        Log(QStringLiteral("CommRecv, Len=") + QString::number(Count));
    if (m_current == 0) Log(QStringLiteral("CommRecv, Lost Data (no free buffer, removing old contents)"));

    m_input.append(reinterpret_cast<const char *>(Data), Count);
    // A handler called below may wait and so receive the next blocks itself; they are
    // appended behind these bytes, and whoever runs consumes them in order.
    while (m_inputPos < m_input.size()) {
        // The position moves on before the byte is processed, so a nested call continues with the
        // next byte. It empties m_input when it is done, and the outer loop then finds nothing
        // left and ends.
        const uint8_t byte = uint8_t(m_input.at(m_inputPos++));
        // CurrentFrame is asked for each byte, because a handler or a freed buffer can change the
        // current buffer between two bytes.
        switch (m_reader.Feed(byte, CurrentFrame())) {
        case TSyncFrameReader::TResult::More: break;
        case TSyncFrameReader::TResult::LengthError:
            Log(QStringLiteral("Block len error: ") + QString::number(m_reader.Length()));
            break;
        case TSyncFrameReader::TResult::Complete: ProcessMessage(); break;
        }
    }
    m_input.clear();
    m_inputPos = 0;
}

void TSyncMsgIO::ProcessMessage()
{
    const int bufNo = m_current;
    const uint8_t *frame = CurrentFrame();
    const uint8_t command = frame[7];
    const QString name = StimCmdName(command);
    Log(QStringLiteral("Recv: ") + name);

    const int length = SyncFrameLength(frame);
    const uint8_t computed = SyncChecksum(frame, length);
    if (computed != frame[1]) {
        Log(Format(QStringLiteral("csum error (found %02x should be %02x)"), {int(frame[1]), int(computed)}));
        // The buffer was never marked as used, so it stays current and the next frame overwrites
        // it.
        return;
    }
    if (bufNo == 0) {
        // All four buffers hold queued messages: the new frame is dropped, never written over
        // them.
        Log(QStringLiteral("Drop msg ") + name + QStringLiteral(", no free buffer"));
        return;
    }

    const int index = bufNo - 1;
    if (m_sending) {
        if (command != m_expected)
            Log(Format(QStringLiteral("SBC initiated cmd %02x, wait for %02x"), {int(command), int(m_expected)}));
        // The length is tested first: in a bare C_ACK, byte 8 would be left over from an earlier
        // frame. An error code is only logged; the send still counts as answered.
        if (command == C_ACK && length > SyncHeaderSize && frame[8] != 0)
            Log(Format(QStringLiteral("SBC Ack error %02x"), {int(frame[8])}));
        // The counter starts at 1, so an order number never looks like a free buffer.
        m_order[index] = m_recvOrder++;
        Log(QStringLiteral("Push msg ") + name + QStringLiteral(", B=") + QString::number(bufNo) +
            QStringLiteral(", R=") + QString::number(m_order[index]));
        // The buffer just queued is no longer free, so the next frame needs another one.
        ChooseCurrent();
        return;
    }

    Log(Format(QStringLiteral("SBC initiated cmd %02x"), {int(command)}));
    if (!m_onCommand) {
        Log(QStringLiteral("Throw away msg ") + name + QStringLiteral(", Buf=") + QString::number(bufNo));
        return;
    }
    Log(QStringLiteral("Deliver msg ") + name + QStringLiteral(", Buf=") + QString::number(bufNo));
    Deliver(index);
}

void TSyncMsgIO::Deliver(int Index)
{
    // The buffer stays out of use while the handler reads it: a send from the handler
    // receives its frames into the other buffers.
    const bool wasCurrent = m_current == Index + 1;
    m_order[Index] = kInDelivery;
    if (wasCurrent) ChooseCurrent();
    const auto release = [&] {
        m_order[Index] = 0;
        // Between frames the buffer becomes current again, as if it had never been taken.
        if (wasCurrent && !m_reader.InFrame())
            m_current = Index + 1;
        else if (m_current == 0)
            ChooseCurrent();
    };
    // A copy: the handler may replace itself.
    const TCommandEvent handler = m_onCommand;
    try {
        handler(this, m_buffers[Index].data());
    } catch (...) {
        // The buffer is released on an exception too, otherwise it would be lost for good.
        release();
        throw;
    }
    release();
}

void TSyncMsgIO::DeliverQueued()
{
    if (!m_onCommand) {
        // Without a handler the queued frames are discarded, or they would block the buffers.
        for (int i = 0; i < BufferCount; ++i)
            if (m_order[i] > 0) FreeBuffer(i);
        return;
    }
    // The search starts afresh after each delivery, since the handler may have sent and so changed
    // the queue. Order numbers 7, 5, 6 are delivered as 5, 6, 7.
    for (;;) {
        int oldest = -1;
        for (int i = 0; i < BufferCount; ++i)
            if (m_order[i] > 0 && (oldest < 0 || m_order[i] < m_order[oldest])) oldest = i;
        if (oldest < 0) return;
        const uint8_t *frame = m_buffers[oldest].data();
        Log(Format(QStringLiteral("%s: Process %s, Record/Buf/Seqn=%d/%d/%d"),
                   {m_portName, StimCmdName(frame[7]), m_order[oldest], oldest + 1, int(frame[2])}));
        Deliver(oldest);
        // The handler may have cleared itself.
        if (!m_onCommand) {
            // Without a handler this call takes the branch at the top, which frees the rest, and
            // does not recurse further.
            DeliverQueued();
            return;
        }
    }
}
