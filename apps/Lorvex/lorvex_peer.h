#pragma once

#include "apps/Lorvex/link_codec.h"
#include "apps/Lorvex/scan_stimulator.h"
#include "apps/Lorvex/stimulator.h"
#include "apps/Lorvex/test_script.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TSmallCPort;
class TTranscript;

// The modem line pulsed once per stimulus.
enum class TTriggerLine { None, Rts, Dtr };

// The stimulation computer's end of the link: reads the port, answers every command through
// the stimulator (the scan format's through its own), spoils replies and sends frames unasked as the test script says,
// and keeps the transcript.
class TLorvexPeer : public QObject
{
public:
    TLorvexPeer(TSmallCPort &Port, TStimulator &Stimulator, TLinkFormat Mode, const TTestScript &Script,
                TTranscript *Transcript = nullptr);
    ~TLorvexPeer() override;

    // Starts the timed unsolicited frames; Clock() from now on is the script's start.
    void Start();
    void SetTrigger(TTriggerLine Line) { m_trigger = Line; }
    // Sync frames carry the multifocal programs' commands; their alive request is C_ALIVE.
    void SetMultifocal(bool On) { m_multifocal = On; }
    bool Multifocal() const { return m_multifocal; }
    // Every segment's time shift of the 0x30 reply, unless the script gives them. Unless Given
    // (or the script gives them) the perimetry program gets its own default.
    void SetTimeShift(uint8_t Value, bool Given = true);
    // Told after every command that changed what the screen shows.
    void SetOnChange(std::function<void()> Handler) { m_onChange = std::move(Handler); }

    const TLinkCodec &Codec() const { return m_codec; }
    // The stimulator of the scan format, which keeps its own state.
    const TScanStimulator &Scan() const { return m_scan; }
    // The port's receive handler.
    void Receive(const uint8_t *Data, int Count);

private:
    void HandleFrame(const TLinkFrame &Frame);
    void Reply(const TStimReply &Reply, TFrameFault Fault);
    void Send(uint8_t Command, const QByteArray &Data, TFrameFault Fault = TFrameFault::None);
    void SendUnsolicited(const TUnsolicitedFrame &Frame);
    void SendUnsolicitedScan(const TUnsolicitedFrame &Frame, uint8_t AliveCode);
    void FlushQueued();
    void TriggerTick();

    TSmallCPort &m_port;
    TStimulator &m_stimulator;
    TScanStimulator m_scan;
    TLinkCodec m_codec;
    TTestScript m_script;
    TTranscript *m_transcript;
    std::map<uint8_t, int> m_occurrences;
    int m_commandCount = 0;
    // Unasked frames whose time came before the format was known.
    QList<TUnsolicitedFrame> m_queued;
    QList<QTimer *> m_timers;
    TTriggerLine m_trigger = TTriggerLine::None;
    bool m_multifocal = false;
    QTimer m_triggerTimer;
    std::function<void()> m_onChange;
};
