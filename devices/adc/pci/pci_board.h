#pragma once

#include "devices/adc/pci/pci_capabilities.h"
#include "devices/usb/op_mode.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDriverLinxLibrary;
class TDriverLinxSR;
class TDriverLinxLDD;

// Handlers of the board: the controller's error report (text, driver code), the driver's
// status text, and the acquisition events (Sender is the board).
using TStatNotifier = std::function<void(const QString &Msg, int Val)>;
using TMsgNotifier = std::function<void(const QString &Msg)>;
using TKpciEvent = std::function<void(QObject *Sender)>;

// Buffers[n] receives channel n + 1 (Buffers[7] the trigger monitor); nullptr for channels
// not fetched.
using TVoltageBuffers = std::array<float *, 8>;

// The PCI A/D board base shared with the multifocal acquisition: the digital output ports
// (device bus of the connector board, amplifier control lines), error reporting and the
// simulation mode, in which every hardware operation succeeds without effect.
class TCustomKpci : public QObject
{
    Q_OBJECT
public:
    explicit TCustomKpci(QObject *Owner = nullptr);
    ~TCustomKpci() override;

    bool SimMode() const { return m_simMode; }
    bool BoardAvail() const { return m_boardAvail; }
    virtual void SetSimulationMode(bool Value);

    void ReportError(const QString &Msg, int Code);
    void SetErrorHandler(TStatNotifier Handler);
    const TStatNotifier &ErrorHandler() const { return m_errorHandler; }

    void SetDigitalPortMode(int Ruri, int Mode);
    void SelectOutputPort(int Ruri);
    // True on error.
    bool WriteDigitalPort(int Value, bool Settle);
    void WriteAmplifierBits(const std::array<uint8_t, 8> &Settings, int Ampl);

    // The driver's last result code and message, the mode of ports 0..2 (-1 unknown).
    int LastResult() const { return m_lastResult; }
    const QString &LastMessage() const { return m_lastMessage; }
    int PortMode(int Ruri) const { return (Ruri >= 0 && Ruri < 3) ? m_portModes[size_t(Ruri)] : -1; }
    bool PortError() const { return m_portError; }
    bool FallingTrigger() const { return m_fallingTrigger; }

protected:
    // Executes a request, keeps its result and message; the result (0 = success).
    int Execute(TDriverLinxSR &Request);
    // The driver's current message, empty without a driver.
    QString DriverMessage() const;

    bool m_simMode = true;
    bool m_boardAvail = false;
    int m_deviceNo = 0;
    std::shared_ptr<TDriverLinxLibrary> m_library;
    std::unique_ptr<TDriverLinxSR> m_dioRequest;
    std::unique_ptr<TDriverLinxLDD> m_descriptor;
    std::array<int, 3> m_portModes{-1, -1, -1};
    int m_outputState = 4;
    int m_lastResult = 0;
    QString m_lastMessage;
    bool m_portError = false;

private:
    TStatNotifier m_errorHandler;
    bool m_errorPending = false;
    QString m_errorText;
    bool m_fallingTrigger = false;
};

// The PCI A/D board KPCI-3100: the analog-input task with its buffer events, the internal
// trigger generator from the counter/timers, and the block fetch of the recording-hardware
// controller.
class TKPCI : public TCustomKpci
{
    Q_OBJECT
public:
    // States of a subsystem.
    enum : int { stInitial = 1, stAvailable = 4, stIdle = 5, stRunning = 6 };

    explicit TKPCI(QObject *Owner = nullptr);
    ~TKPCI() override;

    bool Open(const QString &DeviceName);

    bool SetADParameters(int ChannelMask, int SampleCount, int TrigCheck, int Buffers, uint8_t DataMode, TOpMode OpMode,
                         double SamplePeriod);
    // A continuous task in counts over the inputs of Channels (0..7, in scan order), each with
    // gain code -2, paced by the rate generator at BoardRate conversions per second. omFree
    // stops on command, omSoft on terminal count; SampleCount scans per buffer.
    bool SetADChannelList(const std::vector<int> &Channels, int SampleCount, int Buffers, TOpMode OpMode,
                          double BoardRate);
    bool Start();
    bool Stop();
    bool IsRunning();

    bool StartInternalTrigger(float Freq);
    bool StopInternalTrigger();

    bool GetVoltageBlock(const TVoltageBuffers &Buffers, int &BlockNo);

    void SetOnDataAvail(TKpciEvent Handler) { m_onDataAvail = std::move(Handler); }
    void SetOnTaskStart(TKpciEvent Handler) { m_onTaskStart = std::move(Handler); }
    void SetOnTaskDone(TKpciEvent Handler) { m_onTaskDone = std::move(Handler); }
    // With a handler a data-lost event also submits the task's operation again.
    void SetOnDataLost(TKpciEvent Handler) { m_onDataLost = std::move(Handler); }
    void SetStatusHandler(TMsgNotifier Handler);

    const TPciCapabilities &Capabilities() const { return m_caps; }

    // The set-up as the controller and the tests see it.
    int AIState() const { return m_aiState; }
    int CTState() const { return m_ctState; }
    int ChannelMask() const { return m_channelMask; }
    int ChannelCount() const { return m_channelCount; }
    int ChannelSpan() const { return m_span; }
    int BufferCount() const { return m_bufferCount; }
    int SampleCount() const { return m_samples; }
    bool TriggerChannel() const { return m_trigChannel; }
    int FirstChannel() const { return m_firstChan; }
    int LastChannel() const { return m_lastChan; }
    const std::vector<int> &ChannelList() const { return m_chanList; }
    int DataLost() const { return m_dataLost; }
    float ActualTriggerRate() const { return m_actualRate; }
    int CounterTask(int n) const { return (n == 0 || n == 1) ? m_ctTask[size_t(n)] : 0; }

    // Bound of the wait for the counters' service-done events when the trigger stops.
    static constexpr int kStopTriggerTimeoutMs = 2000;

private:
    void OnDriverEvent(int SRIndex, int Event, int Arg1, int Arg2);
    void BufferFilled(int Index, int Subsystem);
    void ServiceStart(int Subsystem);
    void ServiceDone(int SRIndex, int Subsystem);
    bool SetupCounter(int n, int ClockSource, int Count);
    void ResizeData();
    void DescribeAITask(TDriverLinxSR &Request) const;
    void ResubmitOperation();

    std::unique_ptr<TDriverLinxSR> m_aiRequest;
    std::unique_ptr<TDriverLinxSR> m_aoRequest;
    std::array<std::unique_ptr<TDriverLinxSR>, 2> m_ctRequest;

    int m_aiState = stInitial;
    int m_aoState = stInitial;
    int m_dioState = stInitial;
    int m_ctState = stInitial;

    uint8_t m_dataMode = 2;
    int m_bufferCount = 1;
    int m_channelMask = 0;
    int m_channelCount = 0;
    int m_span = 0;
    int m_firstChan = 0;
    int m_lastChan = 0;
    int m_samples = 0;
    float m_samplePeriod = 0;
    TOpMode m_opMode = omOff;
    int m_trigCheck = 0;
    bool m_trigChannel = false;
    std::vector<int> m_chanList; // the scan order of a list set-up, else empty
    std::vector<float> m_voltData;
    std::vector<int16_t> m_rawData;

    std::array<int, 64> m_bufSerial{};
    int m_nextSerial = 1;

    int m_ctCount = 0;
    std::array<double, 2> m_ctClock{0, 0};
    std::array<int, 2> m_ctTask{0, 0};
    float m_actualRate = -1;
    bool m_cascade = false;

    int m_dataLost = 0;
    TKpciEvent m_onDataAvail;
    TKpciEvent m_onTaskStart;
    TKpciEvent m_onTaskDone;
    TKpciEvent m_onDataLost;
    TMsgNotifier m_statusHandler;
    TPciCapabilities m_caps;
};
