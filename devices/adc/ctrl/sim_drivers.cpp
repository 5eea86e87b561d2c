#include "devices/adc/ctrl/sim_drivers.h"

#include "common/dialogs/handler_guard.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/sim/sim_signals.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"

#include <QTimer>
#include <algorithm>

namespace {

// The poll timer looks at the clock this often.
constexpr int kPollMs = 5;

TChannelBuffers ToChannelBuffers(float *const Buffers[8])
{
    TChannelBuffers buffers{};
    std::copy_n(Buffers, 8, buffers.begin());
    return buffers;
}

} // namespace

TClockedAdcDriver::TClockedAdcDriver() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(kPollMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { PollTimer(); });
}

TClockedAdcDriver::~TClockedAdcDriver() = default;

bool TClockedAdcDriver::SetADParameters(const TAdcParameters &Params)
{
    m_format = AcqFormatOf(Params);
    m_stimRate = Params.StimRate;
    m_opMode = Params.OpMode;
    return true;
}

bool TClockedAdcDriver::Start()
{
    DisableTimer();
    if (!OpenBlocks()) return false;
    m_running = true;
    if (m_onTaskStart) m_onTaskStart();
    m_blockCount = 0;
    m_readyBlocks = 0;
    EnableTimer(kFirstBlockMs);
    return true;
}

bool TClockedAdcDriver::Stop()
{
    DisableTimer();
    m_running = false;
    if (m_onTaskDone) m_onTaskDone();
    CloseBlocks();
    return true;
}

void TClockedAdcDriver::Halt()
{
    DisableTimer();
    m_running = false;
    CloseBlocks();
}

bool TClockedAdcDriver::GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance)
{
    if (m_readyBlocks <= 0) return false;
    --m_readyBlocks;
    Distance = 0;
    if (!ReadBlock(ToChannelBuffers(Buffers))) return false;
    BlockNo = ++m_blockCount;
    return true;
}

void TClockedAdcDriver::EnableTimer(int IntervalMs)
{
    m_timerInterval = IntervalMs;
    m_nextTickMs = Clock().NowMs() + IntervalMs;
    m_timerEnabled = true;
    m_timer->start();
}

void TClockedAdcDriver::DisableTimer()
{
    m_timerEnabled = false;
    m_timer->stop();
}

void TClockedAdcDriver::PollTimer()
{
    // A handler may stop or start again: the loop follows the timer as it leaves it. Only the
    // blocks due when the poll began come now: a handler that takes longer than a block's
    // interval (a reply awaited from the stimulator) would otherwise keep the poll from ending.
    const qint64 now = Clock().NowMs();
    while (m_timerEnabled && now >= m_nextTickMs)
        if (!RunGuarded(kLogADU, QStringLiteral("A/D poll"), [this] { TimerTick(); })) break;
}

void TClockedAdcDriver::TimerTick()
{
    if (m_opMode == omSoft) {
        DisableTimer();
    } else {
        // At least a millisecond, so that a very high rate cannot keep the poll from ending.
        m_timerInterval = m_stimRate > 0 ? std::max(1, int(Round(1000.0 / m_stimRate * 1.1))) : kNoRateIntervalMs;
        m_nextTickMs += m_timerInterval;
    }
    ++m_readyBlocks;
    if (m_onDataAvail) m_onDataAvail();
    if (!m_timerEnabled && m_onTaskDone) m_onTaskDone();
}

bool TSimAdcDriver::SetADParameters(const TAdcParameters &Params)
{
    m_signals.SetTiming(Params.StimRate, Params.Pretrigger);
    return TClockedAdcDriver::SetADParameters(Params);
}

bool TSimAdcDriver::ReadBlock(const TChannelBuffers &Buffers)
{
    GenerateBlock(Format(), Buffers, m_signals);
    return true;
}

bool TReplayAdcDriver::OpenBlocks()
{
    m_replay.ReplayFile = m_fileName;
    return m_replay.OpenReplay(Format()) && m_replay.Replaying();
}

bool TReplayAdcDriver::ReadBlock(const TChannelBuffers &Buffers)
{
    // The buffers are those of the set-up in force, whatever it was at the start.
    return m_replay.ReadReplayBlock(Buffers, Format().SampleCount);
}

void TReplayAdcDriver::CloseBlocks()
{
    m_replay.CloseReplay();
}

TSimulationDriver::TSimulationDriver(TSimSignals &Signals, TAdcDriver &Hardware)
    : m_hardware(&Hardware), m_signals(Signals)
{
}

void TSimulationDriver::SetOnDataAvail(TNotify Handler)
{
    m_signals.SetOnDataAvail(Handler);
    m_replay.SetOnDataAvail(std::move(Handler));
}

void TSimulationDriver::SetOnTaskDone(TNotify Handler)
{
    m_signals.SetOnTaskDone(Handler);
    m_replay.SetOnTaskDone(std::move(Handler));
}

void TSimulationDriver::SetOnTaskStart(TNotify Handler)
{
    m_signals.SetOnTaskStart(Handler);
    m_replay.SetOnTaskStart(std::move(Handler));
}

bool TSimulationDriver::SetADParameters(const TAdcParameters &Params)
{
    m_signals.SetADParameters(Params);
    m_replay.SetADParameters(Params);
    return m_hardware->SetADParameters(Params);
}

bool TSimulationDriver::Start()
{
    WriteDebugLine(kLogADU, QStringLiteral("Start ADU (simulation)"));
    m_signals.Halt();
    m_replay.Halt();
    // A recording stands in for the random wave only; test waves are never replaced.
    m_active = &m_replay;
    if (m_signals.Signals().Records[0].Wave == swRandom && m_replay.Start()) return true;
    m_active = &m_signals;
    return m_signals.Start();
}
