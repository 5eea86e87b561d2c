/*
 * Two in-memory drivers stand in for the PCI board and the USB logger. Public fields serve both
 * directions: a test sets the results the overrides return, then reads the lists and counters they
 * filled. No hardware or thread is involved; data moves only when the caller asks for a block, and
 * time only when a test clock is attached.
 */
#pragma once

#include "devices/adc/ctrl/dev_ctrl.h"
#include "platform/clock/clock.h"

#include <QList>

#include <algorithm>
#include <array>
#include <vector>

// A PCI board that has a board: it records the port writes, the set-ups and the amplifier
// images, and hands out the scripted Blocks (channel n-1 at index n-1) or else BlocksReady
// blocks of 1.0.
class TFakePciBoard : public TPciBoardDriver
{
public:
    using TWrite = TPortWrite;
    using TBlock = std::array<std::vector<float>, 8>;

    bool Sim = false;
    // Index in Writes, counted from 0, of the one write that WriteDigitalPort answers with true.
    // The default -1 matches none.
    int FailAtWrite = -1;
    // When false, StopCounters leaves Running set, which imitates a trigger that does not stop.
    bool TriggerStops = true;
    // Optional and not owned; it must outlive its use here.
    TTestClock *Clock = nullptr;
    bool Running = false;
    // Last port selected; each write record takes its value, so the selection has to come before
    // the write.
    int Port = -1;
    QList<TWrite> Writes;
    // Unscripted blocks left to hand out; each successful fetch takes one away.
    int BlocksReady = 0;
    int LastMask = 0;
    QList<int> Amplifiers;
    bool StartOk = true;
    int Starts = 0;
    int Stops = 0;
    // Kept for the test to call; no method of this class raises them itself.
    TNotify DataAvail, TaskDone, TaskStart, DataLost;
    TErrorHandler OnError;
    QString StartError; // reported with code 17 when a start is refused
    bool OpenOk = true;
    QString OpenError; // reported while opening
    TPciCapabilities Caps{true, true, true, true, true, 16, 16};
    QList<TAdcParameters> SetUps;
    QList<std::array<uint8_t, 8>> AmplifierImages;
    QList<TBlock> Blocks;
    int BlockSerial = 0;

    void SetErrorHandler(TErrorHandler Handler) override { OnError = std::move(Handler); }
    void SetOnDataAvail(TNotify Handler) override { DataAvail = std::move(Handler); }
    void SetOnTaskDone(TNotify Handler) override { TaskDone = std::move(Handler); }
    void SetOnTaskStart(TNotify Handler) override { TaskStart = std::move(Handler); }
    void SetOnDataLost(TNotify Handler) override { DataLost = std::move(Handler); }
    TPciCapabilities Capabilities() const override { return Caps; }
    bool SetADParameters(const TAdcParameters &Params) override
    {
        // The mask of the latest set-up only; SetUps holds the full history.
        LastMask = int(Params.ChannelMask);
        SetUps << Params;
        return true;
    }
    bool StartTask() override
    {
        ++Starts;
        // The error handler runs before StartTask returns false, so the caller's handler sees the
        // text first. An empty StartError refuses silently.
        if (!StartOk && OnError && !StartError.isEmpty()) OnError(StartError, 17);
        return StartOk;
    }
    bool StopTask() override
    {
        ++Stops;
        return true;
    }
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override
    {
        // Scripted blocks go first; BlocksReady is not touched while one is left.
        if (!Blocks.isEmpty()) {
            const TBlock block = Blocks.takeFirst();
            // The size comes from the latest set-up. Without a set-up nothing is copied, yet the
            // block is still used up.
            const size_t samples = SetUps.isEmpty() ? 0 : SetUps.last().SampleCount;
            // Null buffers are skipped. The shorter length wins: with SampleCount 100 and 60
            // scripted values, 60 are copied and the rest of the buffer keeps its contents.
            for (size_t c = 0; c < 8; ++c)
                if (Buffers[c]) std::copy_n(block[c].begin(), std::min(samples, block[c].size()), Buffers[c]);
            BlockNo = ++BlockSerial;
            Distance = 0;
            return true;
        }
        if (BlocksReady == 0) return false;
        --BlocksReady;
        // Values tell the channels apart: index 0 gets four samples of 1.0, index 7 four of 8.0.
        // Each buffer passed in needs room for four floats.
        for (int c = 0; c < 8; ++c)
            if (Buffers[c]) std::fill_n(Buffers[c], 4, float(c + 1));
        BlockNo = 1;
        Distance = 0;
        return true;
    }
    bool Open(const QString &) override
    {
        // The report does not depend on OpenOk, so an open can raise an error and still return
        // true.
        if (!OpenError.isEmpty() && OnError) OnError(OpenError, 0);
        return OpenOk;
    }
    bool SimMode() const override { return Sim; }
    void SetSimulationMode(bool Value) override { Sim = Value; }
    bool StartCounters(float) override
    {
        Running = true;
        return true;
    }
    void StopCounters() override
    {
        if (TriggerStops) Running = false;
    }
    bool InternalTriggerRunning() const override
    {
        if (Clock) Clock->Advance(100); // a hung driver: time passes, nothing stops
        return Running;
    }
    void SelectOutputPort(int Ruri) override { Port = Ruri; }
    bool WriteDigitalPort(int Value, bool Settle) override
    {
        Writes.append({Port, Value, Settle});
        // The write is already appended, so size - 1 is its own index: FailAtWrite = 2 makes the
        // third write return true.
        return Writes.size() - 1 == FailAtWrite;
    }
    void WriteAmplifier(const uint8_t *Settings, int Ampl) override
    {
        Amplifiers << Ampl;
        std::array<uint8_t, 8> image{};
        // Reads exactly eight bytes, so Settings must point to at least that many. The copy keeps
        // this image when the caller changes its buffer later.
        std::copy_n(Settings, 8, image.begin());
        AmplifierImages << image;
    }
};

// A USB data logger that is connected: it records what the controller asks of it.
class TFakeUsbLogger : public TUsbLoggerDriver
{
public:
    struct TStim
    {
        int TypeCode;
        uint32_t ProgFlags;
        int BackProg;
        // Lets a test compare the whole Stims list with an expected one.
        bool operator==(const TStim &) const = default;
    };

    bool IsConnected = true;
    uint32_t Version = 2000;
    bool ParametersOk = true;
    // -1 means no set-up has arrived yet, which differs from a set-up with an empty mask (0).
    int LastMask = -1;
    uint32_t MonitorUs = 0xFFFFFFFF;
    QList<uint32_t> TriggerWords;
    QList<TStim> Stims;
    int StimResets = 0;
    QList<int> Amplifiers;
    QList<bool> StillModes;
    QList<int> TestModes;
    int BlocksReady = 0;

    // The handlers are dropped, so this fake never notifies; blocks are found only by asking for
    // them.
    void SetErrorHandler(TErrorHandler) override {}
    void SetOnDataAvail(TNotify) override {}
    void SetOnTaskDone(TNotify) override {}
    bool SetADParameters(const TAdcParameters &Params) override
    {
        LastMask = int(Params.ChannelMask);
        return ParametersOk;
    }
    bool StartTask() override { return true; }
    bool StopTask() override { return true; }
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override
    {
        if (BlocksReady == 0) return false;
        --BlocksReady;
        // Only the first two buffers are filled, with 1.0 and 2.0; the others stay as they were.
        // Block number and distance are the same for each block.
        for (int c = 0; c < 2; ++c)
            if (Buffers[c]) std::fill_n(Buffers[c], 4, float(c + 1));
        BlockNo = 7;
        Distance = 250;
        return true;
    }
    void Open() override {}
    bool Connected() const override { return IsConnected; }
    QString DeviceSection() const override { return QStringLiteral("USB_LX2C"); }
    uint32_t SWVersion() const override { return Version; }
    void SetTrigMonitorDistance(uint32_t Us) override { MonitorUs = Us; }
    void SetTriggerWord(uint32_t Word) override { TriggerWords << Word; }
    void SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg) override
    {
        Stims << TStim{TypeCode, ProgFlags, BackProg};
    }
    void ResetStimDevice() override { ++StimResets; }
    void WriteAmplifier(const uint8_t *, int Ampl) override { Amplifiers << Ampl; }
    void SetStillMode(bool Still) override { StillModes << Still; }
    void SetTestSignalMode(int Mode) override { TestModes << Mode; }
};
