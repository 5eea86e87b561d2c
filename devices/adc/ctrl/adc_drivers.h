#pragma once

#include "devices/usb/op_mode.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

// What the recording-hardware controller asks of an A/D driver, so the drivers of the PCI
// board and of the USB loggers can land one by one and tests can stand in for them.
class TAdcDriver
{
public:
    using TNotify = std::function<void()>;
    using TErrorHandler = std::function<void(const QString &Msg, int Val)>;

    virtual ~TAdcDriver() = default;

    virtual void SetErrorHandler(TErrorHandler Handler) = 0;
    virtual void SetOnDataAvail(TNotify Handler) = 0;
    virtual void SetOnTaskDone(TNotify Handler) = 0;
    virtual bool SetADParameters(int ChannelMask, uint32_t SampleCount, double SamplePeriod, uint32_t Pretrigger,
                                 float StimRate, TOpMode OpMode, uint8_t DataMode, int Buffers, int TrigDist) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Buffers[n-1] receives channel n; Distance as the USB loggers report it, else 0.
    virtual bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) = 0;
};

// The PCI A/D board with its digital ports (the connector board's device bus).
class TPciBoardDriver : public TAdcDriver
{
public:
    virtual bool Open(const QString &DeviceName) = 0;
    virtual bool SimMode() const = 0;
    virtual void SetSimulationMode(bool Value) = 0;
    virtual void SetOnTaskStart(TNotify Handler) = 0;
    virtual bool StartInternalTrigger(float Freq) = 0;
    // Issues the stop of the counters; their service-done events clear the running state.
    virtual void RequestStopInternalTrigger() = 0;
    virtual bool InternalTriggerRunning() const = 0;
    virtual void SelectOutputPort(int Ruri) = 0;
    // True on error.
    virtual bool WriteDigitalPort(int Value, bool Settle) = 0;
    virtual void WriteAmplifierBits(const uint8_t Settings[8], int Ampl) = 0;
};

// The USB data logger.
class TUsbLoggerDriver : public TAdcDriver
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
    virtual void SendAmplifierWord(const uint8_t Settings[8], int Ampl) = 0;
    virtual void SetStillMode(bool Still) = 0;
    virtual void SetTestSignalMode(int Mode) = 0;
};

// Where the controller gets its drivers from; an empty factory or a null result means the
// driver is not available in this build.
using TPciBoardFactory = std::function<std::unique_ptr<TPciBoardDriver>(QObject *Owner)>;
using TUsbLoggerFactory = std::function<std::unique_ptr<TUsbLoggerDriver>(QObject *Owner)>;

void SetPciBoardFactory(TPciBoardFactory Factory);
void SetUsbLoggerFactory(TUsbLoggerFactory Factory);
std::unique_ptr<TPciBoardDriver> CreatePciBoardDriver(QObject *Owner);
std::unique_ptr<TUsbLoggerDriver> CreateUsbLoggerDriver(QObject *Owner);

// Installs factories for the lifetime of the object (tests); the previous ones come back.
class TScopedAdcFactories
{
public:
    TScopedAdcFactories(TPciBoardFactory Pci, TUsbLoggerFactory Usb);
    ~TScopedAdcFactories();
    TScopedAdcFactories(const TScopedAdcFactories &) = delete;
    TScopedAdcFactories &operator=(const TScopedAdcFactories &) = delete;

private:
    TPciBoardFactory m_pci;
    TUsbLoggerFactory m_usb;
};
