/*
 * Simulates a continuous acquisition against the clock: StartTask notes the start time, Pump turns
 * elapsed time into due buffers, and GetVoltageBlock makes the samples only when a buffer is
 * fetched. m_due counts the buffers announced, m_read those fetched, and both restart with the
 * task.
 */
#include "devices/testkit/clocked_pci_board.h"

#include "platform/clock/clock.h"

#include <cmath>

int64_t TClockedPciBoard::BufferScans() const
{
    return SetUps.isEmpty() ? 0 : int64_t(SetUps.last().SampleCount);
}

// The listed channels share the board rate: 8000 with 8 channels gives 1000 scans per second.
double TClockedPciBoard::ScanRate() const
{
    if (SetUps.isEmpty() || SetUps.last().ChannelList.empty()) return 0;
    return SetUps.last().BoardRate / double(SetUps.last().ChannelList.size());
}

float TClockedPciBoard::SyncSample(int64_t Scan) const
{
    const double phase = std::fmod(double(Scan) * FrameRate / ScanRate(), 1.0);
    return phase < 0.5 ? 1000.0f : 0.0f;
}

bool TClockedPciBoard::StartTask()
{
    ++Starts;
    if (!StartOk || ScanRate() <= 0 || BufferScans() <= 0) return false;
    m_running = true;
    m_startMs = ::Clock().NowMs();
    m_due = m_read = 0;
    m_syncHigh = false;
    m_pulses = 0;
    return true;
}

bool TClockedPciBoard::StopTask()
{
    ++Stops;
    m_running = false;
    return true;
}

void TClockedPciBoard::Pump()
{
    if (!m_running) return;
    const double scans = double(::Clock().NowMs() - m_startMs) / 1000.0 * ScanRate();
    // Counted from the start, so rounding does not add up: at 1000 scans per second and 100 per
    // buffer, 250 ms make 2 buffers.
    int64_t due = int64_t(std::floor(scans)) / BufferScans();
    if (SetUps.last().OpMode != omFree) due = std::min<int64_t>(due, SetUps.last().Buffers);
    while (m_due < due) {
        // Raised before the event, so that a handler can fetch this buffer at once.
        ++m_due;
        if (DataAvail) DataAvail();
    }
}

bool TClockedPciBoard::GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance)
{
    if (m_read >= m_due) return false;
    const int64_t first = m_read * BufferScans();
    for (int64_t i = 0; i < BufferScans(); ++i) {
        const int64_t scan = first + i;
        const float sync = SyncSample(scan);
        if (!m_syncHigh && sync > 0) ++m_pulses;
        m_syncHigh = sync > 0;
        for (int input : SetUps.last().ChannelList)
            if (Buffers[input]) Buffers[input][i] = input == 7 ? sync : Channel(input, scan);
    }
    ++m_read;
    BlockNo = int(m_read);
    Distance = 0;
    return true;
}
