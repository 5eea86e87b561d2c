#pragma once

#include "devices/testkit/fake_adc_drivers.h"

#include <cstdint>
#include <functional>

// A PCI board whose continuous task runs on the clock in force: the buffers of a list set-up
// fall due at its board rate as Clock() advances, and Pump hands out those that did, one
// data-available event each. Input 7 carries the stimulator's sync pulse at FrameRate (1000
// counts in the first half of every frame, then 0); the other inputs come from Channel. A set-up
// that stops on terminal count ends after its buffers.
class TClockedPciBoard : public TFakePciBoard
{
public:
    using TChannelSource = std::function<float(int Input, int64_t Scan)>;

    double FrameRate = 75;
    TChannelSource Channel = [](int, int64_t) { return 0.0f; };

    void Pump();
    int64_t ScansDelivered() const { return m_read * BufferScans(); }
    // Rising edges of the sync input in the scans delivered so far.
    int PulsesDelivered() const { return m_pulses; }

    bool StartTask() override;
    bool StopTask() override;
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override;

private:
    int64_t BufferScans() const;
    double ScanRate() const;
    float SyncSample(int64_t Scan) const;

    bool m_running = false;
    qint64 m_startMs = 0;
    int64_t m_due = 0;
    int64_t m_read = 0;
    bool m_syncHigh = false;
    int m_pulses = 0;
};
