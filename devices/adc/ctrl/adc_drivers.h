#pragma once

#include "devices/adc/pci/pci_capabilities.h"
#include "devices/adc/sim/sim_format.h"
#include "devices/usb/op_mode.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// The set-up of one acquisition as the controller settled it, the same for every driver.
struct TAdcParameters
{
    uint32_t ChannelMask = 0; // bit n-1 = channel n, the trigger monitor's channel 8 included
    uint32_t SampleCount = 0; // samples per channel and block
    double SamplePeriod = 0;  // seconds
    uint32_t Pretrigger = 0;  // samples, as asked for
    float StimRate = 0;       // Hz, 0 without a rate
    TOpMode OpMode = omOff;
    uint8_t DataMode = 1;
    int Buffers = 1;
    int TrigDist = 0;                 // trigger-monitor distance in samples, 0 off
    bool TriggerChannelFirst = false; // the trigger monitor's channel leads every block
    // A continuous task on the PCI board: its inputs (0..7) in scan order, sampled by the rate
    // generator at BoardRate conversions per second. Empty for the controller's set-ups, which
    // take their timing from SamplePeriod and OpMode.
    std::vector<int> ChannelList;
    double BoardRate = 0; // Hz, all entries of the list together
};

// The block layout of a set-up: channel 8 counts as a channel only with the other seven or as
// the leading trigger monitor.
TAcqFormat AcqFormatOf(const TAdcParameters &Params);

// What the recording-hardware controller asks of an A/D driver: the PCI board, the USB
// loggers, the simulation or a recording. The controller chooses one and calls only it.
class TAdcDriver
{
public:
    using TNotify = std::function<void()>;
    using TErrorHandler = std::function<void(const QString &Msg, int Val)>;

    virtual ~TAdcDriver() = default;

    virtual void SetErrorHandler(TErrorHandler Handler) = 0;
    virtual void SetOnDataAvail(TNotify Handler) = 0;
    virtual void SetOnTaskDone(TNotify Handler) = 0;
    // Only some devices tell when their task starts.
    virtual void SetOnTaskStart(TNotify) {}

    // The channels the device records of those asked for.
    virtual uint32_t UsableChannels() const { return 0xFF; }
    // Adds the trigger monitor of Params.TrigDist to the set-up. Empty, or why the device
    // cannot monitor triggers.
    virtual QString PrepareTriggerMonitor(TAdcParameters &) { return {}; }
    virtual bool SetADParameters(const TAdcParameters &Params) = 0;
    // True while a new set-up would not match the blocks still to come; the controller then
    // refuses it. Devices that follow a new set-up at once are never locked.
    virtual bool SetupLocked() const { return false; }
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Buffers[n-1] receives channel n; Distance as the USB loggers report it, else 0.
    virtual bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) = 0;

    virtual void WriteAmplifier(const uint8_t Settings[8], int Ampl) = 0;
    // What the amplifier log line adds about where amplifier Ampl sits; empty for most devices.
    virtual QString AmplifierNote(int) const { return {}; }
    // 0 off, else a test signal in place of channel 1 (the USB loggers).
    virtual void SetTestSignalMode(int) {}

    // The internal trigger generator (the PCI board's counters).
    virtual bool StartInternalTrigger(float) { return true; }
    // Issues the stop; InternalTriggerRunning turns false once the counters stopped.
    virtual void RequestStopInternalTrigger() {}
    virtual bool InternalTriggerRunning() const { return false; }
};

// The driver of real A/D hardware, or of none outside simulation: its starts and stops are
// logged as the controller's.
class THardwareAdcDriver : public TAdcDriver
{
public:
    bool Start() final;
    bool Stop() final;
    bool StartInternalTrigger(float Freq) final;
    void RequestStopInternalTrigger() final;

protected:
    virtual bool StartTask() = 0;
    virtual bool StopTask() = 0;
    virtual bool StartCounters(float) { return true; }
    virtual void StopCounters() {}
};

// The PCI A/D board with its digital ports (the connector board's device bus).
class TPciBoardDriver : public THardwareAdcDriver
{
public:
    virtual bool Open(const QString &DeviceName) = 0;
    virtual bool SimMode() const = 0;
    virtual void SetSimulationMode(bool Value) = 0;
    virtual void SelectOutputPort(int Ruri) = 0;
    // True on error.
    virtual bool WriteDigitalPort(int Value, bool Settle) = 0;
    // What Open found, also when it refused the board.
    virtual TPciCapabilities Capabilities() const = 0;
    // Called when the driver lost samples of the running task; the board then submits the
    // task's operation again.
    virtual void SetOnDataLost(TNotify Handler) = 0;

    // Channels 1..7; channel 8 is the trigger monitor.
    uint32_t UsableChannels() const override { return 0x7F; }
    QString PrepareTriggerMonitor(TAdcParameters &Params) override;
};

// The USB data logger.
class TUsbLoggerDriver : public THardwareAdcDriver
{
public:
    virtual void Open() = 0;
    virtual bool Connected() const = 0;
    // The system-configuration section named like the device.
    virtual QString DeviceSection() const = 0;
    virtual uint32_t SWVersion() const = 0;
    // Trigger-monitor distance in microseconds, 0 off.
    virtual void SetTrigMonitorDistance(uint32_t Us) = 0;
    virtual void SetTriggerWord(uint32_t Word) = 0;
    virtual void SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg) = 0;
    virtual void ResetStimDevice() = 0;
    virtual void SetStillMode(bool Still) = 0;

    // Channels 1 and 2; the logger reports the trigger distance with every block.
    uint32_t UsableChannels() const override { return 3; }
    QString PrepareTriggerMonitor(TAdcParameters &Params) override;
};

// No A/D hardware outside simulation (the demonstration kinds): nothing is ever recorded.
class TNoAdcDriver : public THardwareAdcDriver
{
public:
    void SetErrorHandler(TErrorHandler Handler) override { m_onError = std::move(Handler); }
    void SetOnDataAvail(TNotify) override {}
    void SetOnTaskDone(TNotify) override {}
    // The simulation that stands in for missing hardware monitors the trigger as the board does.
    QString PrepareTriggerMonitor(TAdcParameters &Params) override;
    bool SetADParameters(const TAdcParameters &) override { return false; }
    bool GetVoltageBlock(float *const[8], int &, int &) override { return false; }
    void WriteAmplifier(const uint8_t[8], int) override {}

protected:
    bool StartTask() override { return false; }
    bool StopTask() override { return true; }
    void Report(const QString &Text) const;

private:
    TErrorHandler m_onError;
};

// The data logger II: up to two modules of four channels and two amplifiers each, whose
// amplifier settings travel as one image of all modules after the last amplifier was set.
class TUsbLoggerIIDriver : public THardwareAdcDriver
{
public:
    static constexpr int ModuleCount = 4;
    static constexpr int ModuleBytes = 16;
    using TAmplifierImage = std::array<uint8_t, ModuleCount * ModuleBytes>;

    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    virtual uint32_t SupportedChannels() const = 0;
    virtual int BufferLoad() const = 0;
    virtual void SetBioMode(bool Value) = 0;
    virtual void SetTriggerWord(uint32_t Word) = 0;
    virtual void SetOutputProgram(int Prog, uint32_t Value) = 0;
    virtual void ClearOutputProgram() = 0;
    virtual void SendAmplifierSettings(const uint8_t *Image, int Count) = 0;

    uint32_t UsableChannels() const override { return SupportedChannels(); }
    // Odd amplifiers fill the first half of their module, even ones the second; the image goes
    // out once amplifier Count is set.
    void WriteAmplifier(const uint8_t Settings[8], int Ampl, int Count);
    void WriteAmplifier(const uint8_t Settings[8], int Ampl) override { WriteAmplifier(Settings, Ampl, 0); }
    QString AmplifierNote(int Ampl) const override;
    const TAmplifierImage &AmplifierImage() const { return m_image; }

private:
    TAmplifierImage m_image{};
};

// Where the controller gets its drivers from; an empty factory or a null result means the
// driver is not available in this build.
using TPciBoardFactory = std::function<std::unique_ptr<TPciBoardDriver>(QObject *Owner)>;
using TUsbLoggerFactory = std::function<std::unique_ptr<TUsbLoggerDriver>(QObject *Owner)>;
using TUsbLoggerIIFactory = std::function<std::unique_ptr<TUsbLoggerIIDriver>(QObject *Owner)>;

void SetPciBoardFactory(TPciBoardFactory Factory);
void SetUsbLoggerFactory(TUsbLoggerFactory Factory);
void SetUsbLoggerIIFactory(TUsbLoggerIIFactory Factory);
std::unique_ptr<TPciBoardDriver> CreatePciBoardDriver(QObject *Owner);
std::unique_ptr<TUsbLoggerDriver> CreateUsbLoggerDriver(QObject *Owner);
std::unique_ptr<TUsbLoggerIIDriver> CreateUsbLoggerIIDriver(QObject *Owner);

// Installs factories for the lifetime of the object (tests); the previous ones come back.
class TScopedAdcFactories
{
public:
    TScopedAdcFactories(TPciBoardFactory Pci, TUsbLoggerFactory Usb, TUsbLoggerIIFactory LoggerII = {});
    ~TScopedAdcFactories();
    TScopedAdcFactories(const TScopedAdcFactories &) = delete;
    TScopedAdcFactories &operator=(const TScopedAdcFactories &) = delete;

private:
    TPciBoardFactory m_pci;
    TUsbLoggerFactory m_usb;
    TUsbLoggerIIFactory m_loggerII;
};
