/*
 * Declares the two adapters that join the controller's driver interfaces to the real PCI board and
 * USB logger. Each owns its device object and holds hardly any state of its own, so the outcome of
 * a call is decided by the device. The public Start, Stop and trigger calls live in the base class
 * and reach the protected overrides declared here.
 */
#pragma once

#include "devices/adc/ctrl/adc_drivers.h"

#include <memory>

// Forward declarations keep the device headers out of this one, which is why the destructors are
// only declared here and defined in the .cpp file.
class TKPCI;
class TUSBAdu;

// The real drivers behind the controller's driver interfaces.
class TKpciBoardDriver : public TPciBoardDriver
{
public:
    explicit TKpciBoardDriver(QObject *Owner);
    // Around a given board (tests hand in one over a fake driver library).
    explicit TKpciBoardDriver(std::unique_ptr<TKPCI> Board);
    ~TKpciBoardDriver() override;

    // The driver keeps ownership, so the reference must not outlive it.
    TKPCI &Board() { return *m_board; }

    void SetErrorHandler(TErrorHandler Handler) override;
    void SetOnDataAvail(TNotify Handler) override;
    void SetOnTaskDone(TNotify Handler) override;
    void SetOnTaskStart(TNotify Handler) override;
    bool SetADParameters(const TAdcParameters &Params) override;
    // While the analog-input task runs.
    bool SetupLocked() const override;
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override;
    void WriteAmplifier(const uint8_t Settings[8], int Ampl) override;
    bool InternalTriggerRunning() const override;
    bool Open(const QString &DeviceName) override;
    bool SimMode() const override;
    void SetSimulationMode(bool Value) override;
    void SelectOutputPort(int Ruri) override;
    bool WriteDigitalPort(int Value, bool Settle) override;
    TPciCapabilities Capabilities() const override;
    void SetOnDataLost(TNotify Handler) override;

protected:
    // Called by the final Start and Stop of THardwareAdcDriver, which write the log line first; a
    // direct call would skip it.
    bool StartTask() override;
    bool StopTask() override;
    bool StartCounters(float Freq) override;
    void StopCounters() override;

private:
    std::unique_ptr<TKPCI> m_board;
};

// Leaves StartCounters at the base version, so starting the internal trigger returns true without
// doing anything.
class TUsbAduDriver : public TUsbLoggerDriver
{
public:
    explicit TUsbAduDriver(QObject *Owner);
    explicit TUsbAduDriver(std::unique_ptr<TUSBAdu> Logger);
    ~TUsbAduDriver() override;

    TUSBAdu &Logger() { return *m_logger; }

    void SetErrorHandler(TErrorHandler Handler) override;
    void SetOnDataAvail(TNotify Handler) override;
    void SetOnTaskDone(TNotify Handler) override;
    bool SetADParameters(const TAdcParameters &Params) override;
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance) override;
    void WriteAmplifier(const uint8_t Settings[8], int Ampl) override;
    void SetTestSignalMode(int Mode) override;
    void Open() override;
    bool Connected() const override;
    QString DeviceSection() const override;
    uint32_t SWVersion() const override;
    void SetTrigMonitorDistance(uint32_t Us) override;
    void SetTriggerWord(uint32_t Word) override;
    void SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg) override;
    void ResetStimDevice() override;
    void SetStillMode(bool Still) override;

    uint32_t TrigMonitorDistance() const { return m_trigMonitorUs; }

protected:
    bool StartTask() override;
    bool StopTask() override;

private:
    std::unique_ptr<TUSBAdu> m_logger;
    // Microseconds; 0 until a set-up with a trigger distance is prepared, and again after one
    // without.
    uint32_t m_trigMonitorUs = 0;
};

// The real drivers: the controller's default factories.
std::unique_ptr<TPciBoardDriver> CreateKpciBoardDriver(QObject *Owner);
std::unique_ptr<TUsbLoggerDriver> CreateUsbAduDriver(QObject *Owner);
// Puts them back as the controller's factories (tests replace them through
// TScopedAdcFactories).
void InstallDefaultAdcFactories();
