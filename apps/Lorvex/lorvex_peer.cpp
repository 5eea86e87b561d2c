/*
 * Joins the port, the codec, the stimulators and the test script. Received bytes go through
 * Receive and the codec to HandleFrame, which gets an answer from a stimulator, lets the script
 * spoil, delay or suppress it, and passes it to Send, the one way out to the port and the
 * transcript. Unasked frames come from the timers of Start or from the command count in
 * HandleFrame, and wait in m_queued until the codec has locked on a format. The port and the
 * stimulator are held by reference and must outlive the peer.
 */
#include "apps/Lorvex/lorvex_peer.h"

#include "apps/Lorvex/transcript.h"
#include "devices/serial/small_cport.h"
#include "devices/stimpc/stim_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

TLorvexPeer::TLorvexPeer(TSmallCPort &Port, TStimulator &Stimulator, TLinkFormat Mode, const TTestScript &Script,
                         TTranscript *Transcript)
    : m_port(Port), m_stimulator(Stimulator), m_codec(Mode), m_script(Script), m_transcript(Transcript)
{
    m_port.SetOnReceive([this](TSmallCPort *, const uint8_t *data, int count) { Receive(data, count); });
    // A reopened port may come back to a program of the other format.
    m_port.SetOnReconnect([this](TSmallCPort *) { m_codec.Unlock(); });
    // Puts the script's time shifts in place even if SetTimeShift is not called again.
    SetTimeShift(0, false);
    // Qt's default coarse timer may be off by 5 % of the interval, too much for a pulse that marks
    // a stimulus.
    m_triggerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_triggerTimer, &QTimer::timeout, this, &TLorvexPeer::TriggerTick);
}

TLorvexPeer::~TLorvexPeer()
{
    // Both handlers hold this pointer, and the port lives on after the peer. The script's timers
    // have no parent and are deleted here.
    m_port.SetOnReceive({});
    m_port.SetOnReconnect({});
    qDeleteAll(m_timers);
}

void TLorvexPeer::SetTimeShift(uint8_t Value, bool Given)
{
    // The value goes into all segments first, then the script's bytes over the front ones. A
    // script with fewer than ScanSegments bytes leaves the rest at Value; surplus bytes are
    // ignored. The script therefore wins in whatever order the calls come.
    m_scan.TimeShifts.fill(Value);
    m_scan.TimeShiftsGiven = Given || m_script.TimeShifts.has_value();
    if (m_script.TimeShifts)
        std::copy_n(m_script.TimeShifts->constData(), std::min<qsizetype>(m_script.TimeShifts->size(), ScanSegments),
                    reinterpret_cast<char *>(m_scan.TimeShifts.data()));
}

void TLorvexPeer::Start()
{
    for (const TUnsolicitedFrame &frame : std::as_const(m_script.Sends)) {
        // A negative time marks a frame that is not sent by the clock.
        if (frame.AtMs < 0) continue;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, frame] { SendUnsolicited(frame); });
        timer->start(frame.AtMs);
        m_timers << timer;
    }
}

void TLorvexPeer::Receive(const uint8_t *Data, int Count)
{
    // The whole block is cut into frames before the first is handled, so a lock made anywhere in
    // it already holds for the first reply.
    const QList<TLinkFrame> frames = m_codec.Feed(Data, Count);
    for (const TLinkFrame &frame : frames)
        HandleFrame(frame);
}

void TLorvexPeer::HandleFrame(const TLinkFrame &Frame)
{
    if (m_transcript) m_transcript->Write(true, Frame.Format, Frame.Command, Frame.Raw);
    // Scan frames go to m_scan, and so do sync frames in multifocal mode, except for the alive
    // request: its code differs there, so it is answered here. The rest goes to the plain
    // stimulator, old reset frames included.
    const bool old = Frame.Format == TLinkFormat::Old;
    std::optional<TStimReply> reply;
    if (Frame.Format == TLinkFormat::Scan && Frame.Reset)
        m_scan.Break(); // the break frame stops and is not answered
    else if (Frame.Format == TLinkFormat::Scan)
        reply = m_scan.Handle(Frame.Command, Frame.Data, m_stimulator.Alive());
    else if (m_multifocal && Frame.Format == TLinkFormat::Sync)
        reply = Frame.Command == C_ALIVE ? TStimReply{C_ALIVE, TScanStimulator::AliveData(m_stimulator.Alive())}
                                         : m_scan.Handle(Frame.Command, Frame.Data, m_stimulator.Alive());
    else
        reply = m_stimulator.Handle(Frame.Command, Frame.Data, old, Frame.Reset);
    // The alive request of the old format counts as C_ALIVE for the script.
    const uint8_t code = old && Frame.Command == OldAliveRequest ? C_ALIVE : Frame.Command;
    // Counted per code from 1, so a script rule can pick, say, the third alive request. Frames
    // that get no answer count as well.
    const int occurrence = ++m_occurrences[code];
    ++m_commandCount;
    if (m_onChange) m_onChange();
    // Each command restarts the pulse timer, so the period follows the newest state and the first
    // pulse comes one full period later. The cap keeps the unsigned period within int: 3000000000
    // becomes 1073741824.
    m_triggerTimer.stop();
    if (m_trigger != TTriggerLine::None && m_stimulator.State().Running)
        m_triggerTimer.start(int(qMin<uint32_t>(m_stimulator.State().PeriodMs, 1u << 30)));

    if (reply) {
        const TReplyRule *rule = m_script.RuleFor(code, occurrence);
        TStimReply answer = *reply;
        TFrameFault fault = TFrameFault::None;
        // Without a rule the answer goes out as it is. Silence matches no branch below, so nothing
        // is sent.
        if (!rule) {
            Reply(answer, fault);
        } else if (rule->Fault == TReplyRule::TFault::Late) {
            // The answer is copied because this call has long returned when the timer fires.
            // Commands that come in meanwhile are answered ahead of it, and destroying the peer
            // cancels it.
            QTimer::singleShot(rule->DelayMs, this, [this, answer] { Reply(answer, TFrameFault::None); });
        } else if (rule->Fault != TReplyRule::TFault::Silence) {
            if (rule->Fault == TReplyRule::TFault::BadChecksum) fault = TFrameFault::BadChecksum;
            if (rule->Fault == TReplyRule::TFault::BadLength)
                fault = rule->BadLength != 0 ? TFrameFault::OverLength : TFrameFault::BadLength;
            if (rule->Fault == TReplyRule::TFault::ErrorByte) answer = TStimulator::Ack(rule->ErrorByte);
            Reply(answer, fault);
        }
    }
    // Frames due before the format was known follow the first reply.
    FlushQueued();
    // The count only rises, so each of these frames goes out once from here, after the direct
    // reply and even when that was suppressed.
    for (const TUnsolicitedFrame &frame : std::as_const(m_script.Sends))
        if (frame.After == m_commandCount) SendUnsolicited(frame);
}

void TLorvexPeer::Reply(const TStimReply &Reply, TFrameFault Fault)
{
    Send(Reply.Command, Reply.Data, Fault);
}

void TLorvexPeer::Send(uint8_t Command, const QByteArray &Data, TFrameFault Fault)
{
    const QByteArray frame = m_codec.Encode(Command, Data, Fault);
    // Not locked or too much data: neither the port nor the transcript gets anything.
    if (frame.isEmpty()) return;
    m_port.WriteBuffer(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
    if (m_transcript) m_transcript->Write(false, m_codec.Format(), Command, frame);
}

void TLorvexPeer::SendUnsolicited(const TUnsolicitedFrame &Frame)
{
    // Without a format no frame can be built, so it waits for FlushQueued.
    if (m_codec.Format() == TLinkFormat::Auto) {
        m_queued << Frame;
        return;
    }
    if (m_codec.Format() == TLinkFormat::Scan) {
        SendUnsolicitedScan(Frame, ScanCmd::Alive);
        return;
    }
    if (m_multifocal && m_codec.Format() == TLinkFormat::Sync) {
        SendUnsolicitedScan(Frame, C_ALIVE);
        return;
    }
    switch (Frame.Kind) {
    case TUnsolicitedFrame::TKind::Alive: Send(C_ALIVE, m_stimulator.AliveData()); break;
    case TUnsolicitedFrame::TKind::SbcInfo: Send(C_SBCINFO, Frame.Text.toLatin1() + '\0'); break;
    case TUnsolicitedFrame::TKind::Loop: Send(C_LOOP, {}); break;
    case TUnsolicitedFrame::TKind::AckError: Send(C_ACK, QByteArray(1, char(Frame.Byte))); break;
    case TUnsolicitedFrame::TKind::Unknown:
        // Without data of its own the frame carries its byte twice: 7 gives 07 07.
        Send(Frame.Code, Frame.Data ? *Frame.Data : QByteArray(2, char(Frame.Byte)));
        break;
    case TUnsolicitedFrame::TKind::Class: break;
    }
}

void TLorvexPeer::SendUnsolicitedScan(const TUnsolicitedFrame &Frame, uint8_t AliveCode)
{
    switch (Frame.Kind) {
    case TUnsolicitedFrame::TKind::Alive: Send(AliveCode, TScanStimulator::AliveData(m_stimulator.Alive())); break;
    case TUnsolicitedFrame::TKind::SbcInfo: Send(ScanCmd::Info, Frame.Text.toLatin1() + '\0'); break;
    case TUnsolicitedFrame::TKind::Class:
        // Always exactly ScanClassSize bytes: a short text is filled up with zeros, a long one
        // cut.
        Send(ScanCmd::Class, Frame.Text.toLatin1().leftJustified(ScanClassSize, '\0', true));
        break;
    case TUnsolicitedFrame::TKind::AckError: Send(ScanCmd::Ack, QByteArray(1, char(Frame.Byte))); break;
    case TUnsolicitedFrame::TKind::Unknown:
        Send(Frame.Code, Frame.Data ? *Frame.Data : QByteArray(2, char(Frame.Byte)));
        break;
    case TUnsolicitedFrame::TKind::Loop: break; // refused before the start
    }
}

void TLorvexPeer::FlushQueued()
{
    if (m_codec.Format() == TLinkFormat::Auto || m_queued.isEmpty()) return;
    // The queue is emptied before sending, so the list being walked cannot change under
    // SendUnsolicited.
    const QList<TUnsolicitedFrame> queued = std::exchange(m_queued, {});
    for (const TUnsolicitedFrame &frame : queued)
        SendUnsolicited(frame);
}

void TLorvexPeer::TriggerTick()
{
    // The stimulus may have stopped since the timer was started.
    if (!m_stimulator.State().Running) {
        m_triggerTimer.stop();
        return;
    }
    const bool rts = m_trigger == TTriggerLine::Rts;
    rts ? m_port.SetRTS(true) : m_port.SetDTR(true);
    // A millisecond is shorter than any event turn could time it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rts ? m_port.SetRTS(false) : m_port.SetDTR(false);
}
