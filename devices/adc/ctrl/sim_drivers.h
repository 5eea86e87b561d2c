#pragma once

#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/adc/sim/raw_stream.h"

#include <QString>
#include <cstdint>
#include <memory>

class QTimer;
class TSimSignals;

// A device whose blocks are made when they fall due on the clock (Clock()): the simulated
// signals or a recording. The first block is due kFirstBlockMs after the start, the next ones
// every 1.1 stimulus periods (kNoRateIntervalMs without a rate), each deadline counted from
// the one before, so that late polls add up to no drift; in soft mode there is one block. A
// poll timer looks at the clock; tests call PollTimer with a test clock instead.
class TClockedAdcDriver : public TAdcDriver
{
public:
    static constexpr int kFirstBlockMs = 100;
    static constexpr int kNoRateIntervalMs = 1200;

    TClockedAdcDriver();
    ~TClockedAdcDriver() override;
    TClockedAdcDriver(const TClockedAdcDriver &) = delete;
    TClockedAdcDriver &operator=(const TClockedAdcDriver &) = delete;

    // Nothing to report: blocks that cannot be made are simply not there.
    void SetErrorHandler(TErrorHandler) override {}
    void SetOnDataAvail(TNotify Handler) override { m_onDataAvail = std::move(Handler); }
    void SetOnTaskDone(TNotify Handler) override { m_onTaskDone = std::move(Handler); }
    void SetOnTaskStart(TNotify Handler) override { m_onTaskStart = std::move(Handler); }
    // Keeps the block layout and the timing; true.
    bool SetADParameters(const TAdcParameters &Params) override;
    // From a start while blocks are still to come or to be fetched: they are made in the set-up
    // they began with. A single block in soft mode, once fetched, leaves the set-up free.
    bool SetupLocked() const override { return m_running && (m_timerEnabled || m_readyBlocks > 0); }
    // False when the blocks cannot be opened; raises the task start.
    bool Start() override;
    // Raises the task done.
    bool Stop() override;
    // A due block: false while none is due or when the recording gives none.
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override;
    void WriteAmplifier(const uint8_t[8], int) override {}

    // Ends the blocks without raising anything.
    void Halt();

    bool TimerEnabled() const { return m_timerEnabled; }
    int TimerInterval() const { return m_timerInterval; }
    // Makes every block ready that is due by Clock(); the poll timer calls it.
    void PollTimer();
    // Makes a block ready now.
    void TimerTick();

protected:
    const TAcqFormat &Format() const { return m_format; }
    virtual bool OpenBlocks() { return true; }
    virtual bool ReadBlock(const TChannelBuffers &Buffers) = 0;
    virtual void CloseBlocks() {}

private:
    void EnableTimer(int IntervalMs);
    void DisableTimer();

    TNotify m_onDataAvail;
    TNotify m_onTaskDone;
    TNotify m_onTaskStart;
    TAcqFormat m_format;
    float m_stimRate = 0;
    TOpMode m_opMode = omOff;

    std::unique_ptr<QTimer> m_timer;
    bool m_timerEnabled = false;
    int m_timerInterval = kFirstBlockMs;
    qint64 m_nextTickMs = 0;
    bool m_running = false;
    int m_blockCount = 0;
    int m_readyBlocks = 0;
};

// The simulated signals as a device.
class TSimAdcDriver : public TClockedAdcDriver
{
public:
    explicit TSimAdcDriver(TSimSignals &Signals) : m_signals(Signals) {}
    TSimSignals &Signals() { return m_signals; }
    // Also gives the signals the stimulus timing of the blocks.
    bool SetADParameters(const TAdcParameters &Params) override;

protected:
    bool ReadBlock(const TChannelBuffers &Buffers) override;

private:
    TSimSignals &m_signals;
};

// A raw stream file as a device: its recording is played again and again.
class TReplayAdcDriver : public TClockedAdcDriver
{
public:
    void SetReplayFile(const QString &FileName) { m_fileName = FileName; }
    QString ReplayFile() const { return m_fileName; }
    bool Replaying() const { return m_replay.Replaying(); }

protected:
    // False without a file or for one that cannot be replayed.
    bool OpenBlocks() override;
    bool ReadBlock(const TChannelBuffers &Buffers) override;
    void CloseBlocks() override;

private:
    QString m_fileName;
    TRawReplay m_replay;
};

// The controller's simulation. It stands in for the configured hardware: the channels it
// records and the set-up go to the hardware as well, so a forced simulation takes what the
// hardware would take. Its blocks are the simulated signals, or the recording of the replay
// file in place of channel 1's random wave (test waves are never replaced).
class TSimulationDriver : public TAdcDriver
{
public:
    TSimulationDriver(TSimSignals &Signals, TAdcDriver &Hardware);

    // The hardware it stands in for.
    void SetHardware(TAdcDriver &Hardware) { m_hardware = &Hardware; }
    // Read at every start.
    void SetReplayFile(const QString &FileName) { m_replay.SetReplayFile(FileName); }
    bool Replaying() const { return m_replay.Replaying(); }

    void SetErrorHandler(TErrorHandler) override {}
    void SetOnDataAvail(TNotify Handler) override;
    void SetOnTaskDone(TNotify Handler) override;
    void SetOnTaskStart(TNotify Handler) override;
    uint32_t UsableChannels() const override { return m_hardware->UsableChannels(); }
    QString PrepareTriggerMonitor(TAdcParameters &Params) override { return m_hardware->PrepareTriggerMonitor(Params); }
    // The hardware's answer.
    bool SetADParameters(const TAdcParameters &Params) override;
    bool Start() override;
    bool Stop() override { return m_active->Stop(); }
    bool SetupLocked() const override { return m_active->SetupLocked(); }
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override
    {
        return m_active->GetVoltageBlock(Buffers, BlockNo, Distance);
    }
    void WriteAmplifier(const uint8_t[8], int) override {}
    QString AmplifierNote(int Ampl) const override { return m_hardware->AmplifierNote(Ampl); }
    void SetTestSignalMode(int Mode) override { m_hardware->SetTestSignalMode(Mode); }

    // The block timing of the blocks in use.
    bool TimerEnabled() const { return m_active->TimerEnabled(); }
    int TimerInterval() const { return m_active->TimerInterval(); }
    void PollTimer() { m_active->PollTimer(); }
    void TimerTick() { m_active->TimerTick(); }

private:
    TAdcDriver *m_hardware;
    TSimAdcDriver m_signals;
    TReplayAdcDriver m_replay;
    TClockedAdcDriver *m_active = &m_signals;
};
