/*
 * Plays the stimulation computer's end of the line on a pseudo-terminal. The peer cuts incoming
 * bytes with Framer and hands each whole frame to OnFrame, which records it in m_received and then
 * sends the scripted and fixed replies. The counting and waiting methods read that same record.
 */
#include "devices/testkit/sim_stim_computer.h"

#include "platform/testkit/wait_until.h"

namespace {
constexpr uint8_t kStart = 0xA5;
// The bytes AA FF read low byte first. The value lies above kMaxLength, so an ordinary frame can't
// be taken for a reset.
constexpr int kResetLength = 0xFFAA;
// The stimulation computer takes up to 512 data bytes.
constexpr int kMaxLength = 513;

int LengthField(const QByteArray &bytes)
{
    return uint8_t(bytes.at(1)) | (uint8_t(bytes.at(2)) << 8);
}
} // namespace

TSimStimComputer::TSimStimComputer(TCustomIniFile &SysIni, const QString &ComName, const QString &Folder)
    : m_peer(SysIni, ComName, Folder)
{
    m_peer.SetFramer(&TSimStimComputer::Framer);
    m_peer.SetOnFrame([this](TPtyPeer &, const QByteArray &frame) { OnFrame(frame); });
}

QByteArray TSimStimComputer::Frame(uint8_t Command, const QByteArray &Data)
{
    // The command byte counts too: command 0x10 with two data bytes starts A5 03 00 10.
    const int length = int(Data.size()) + 1;
    QByteArray frame;
    frame.append(char(kStart));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(char(Command));
    frame.append(Data);
    return frame;
}

qsizetype TSimStimComputer::Framer(const QByteArray &Pending)
{
    if (uint8_t(Pending.at(0)) != kStart) return -1;
    if (Pending.size() < 3) return 0;
    const int length = LengthField(Pending);
    // Must come before the range check, which would reject this value and skip the byte.
    if (length == kResetLength) return 3;
    if (length < 1 || length > kMaxLength) return -1;
    return Pending.size() >= 3 + length ? 3 + length : 0;
}

void TSimStimComputer::OnFrame(const QByteArray &Frame)
{
    TFrame frame;
    if (LengthField(Frame) == kResetLength) {
        frame.Reset = true;
        m_received << frame;
        return;
    }
    // Byte 3 exists because Framer passes no ordinary frame with a length below 1.
    frame.Command = uint8_t(Frame.at(3));
    frame.Data = Frame.mid(4);
    m_received << frame;
    if (m_silent) return;
    QList<QByteArray> replies;
    if (m_script) replies = m_script(frame.Command, frame.Data);
    if (const auto it = m_answers.find(frame.Command); it != m_answers.end()) replies += it->second;
    for (const QByteArray &reply : replies)
        m_peer.Send(reply);
}

int TSimStimComputer::ResetCount() const
{
    int count = 0;
    for (const TFrame &frame : m_received)
        if (frame.Reset) ++count;
    return count;
}

QList<uint8_t> TSimStimComputer::Commands() const
{
    QList<uint8_t> commands;
    for (const TFrame &frame : m_received)
        if (!frame.Reset) commands << frame.Command;
    return commands;
}

void TSimStimComputer::ClearReceived()
{
    m_received.clear();
    m_peer.ClearReceived();
}

bool TSimStimComputer::WaitForFrames(int Count, int TimeoutMs)
{
    return WaitUntil([&] { return m_received.size() >= Count; }, TimeoutMs);
}

bool TSimStimComputer::SendInPieces(const QByteArray &Bytes, const QList<int> &Cuts,
                                    const std::function<bool(int Sent)> &Taken, int TimeoutMs)
{
    qsizetype from = 0;
    int sent = 0;
    for (int cut : Cuts) {
        // Drops cuts that would give an empty piece. Ten bytes with cuts 3, 3, 7, 10 go out as
        // bytes 0-2, 3-6 and 7-9.
        if (cut <= from || cut >= Bytes.size()) continue;
        m_peer.Send(Bytes.mid(from, cut - from));
        from = cut;
        ++sent;
        // On a timeout the remaining bytes are not sent, so the port is left with only the first
        // pieces.
        if (!WaitUntil([&] { return Taken(sent); }, TimeoutMs)) return false;
    }
    m_peer.Send(Bytes.mid(from));
    return true;
}
