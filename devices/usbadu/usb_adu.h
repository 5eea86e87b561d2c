#pragma once

#include "devices/usb/op_mode.h"
#include "devices/usb/zq_usb_dev.h"
#include "devices/usbadu/adu_config.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TExtInifile;

// The maker's two-channel USB data logger ("USB_LX2C", bus address 0): reads its
// configuration at open, programs trigger, sampling and the six current sources, starts and
// stops acquisition and keeps the data blocks it sends in a ring of 16 until they are
// fetched as voltages. Owned and driven by the recording-hardware controller.
class TUSBAdu : public TZQUSBDev
{
public:
    using TNotifyEvent = std::function<void(TUSBAdu *Sender)>;

    static constexpr int RingSize = 16;
    static constexpr int StopTimeoutMs = 2000;

    // Acquisition states.
    enum { aiStopped = 0, aiStopping = 1, aiSampling = 2, aiTrigger = 3, aiSingle = 4 };
    // Data modes.
    enum { dmRawSamples = 0, dmVoltage = 1, dmNotProgrammed = 2 };

    explicit TUSBAdu(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TUSBAdu() override;

    void Open();
    void Close();
    void SetOnData(TNotifyEvent Handler) { m_onData = std::move(Handler); }
    void SetOnTaskDone(TNotifyEvent Handler) { m_onTaskDone = std::move(Handler); }

    // SamplePeriod in seconds, StimRate in Hz (0: no internal trigger). Programs the device;
    // returns 0.
    int SetADParameters(int ChannelMask, int Samples, double SamplePeriod, double StimRate, TOpMode OpMode,
                        int DataMode);
    // True when the acquisition was started or already runs.
    bool Start();
    bool Stop();
    // Chan1 and Chan2 take the samples of a block in volts (either may be null). False when no
    // block waits.
    bool GetVoltageBlock(float *Chan1, float *Chan2, uint32_t &BlockNo, uint32_t &TrigDist);
    // Sent with the next programming: low byte the trigger input, next byte the output.
    void SetTriggerWord(uint32_t Word);
    void SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg);
    void ResetStimDevice();
    // One module's 8-byte amplifier word (a count of 0 or 1); larger counts send nothing.
    void SendAmplifierWord(const uint8_t *Data, int ModuleCount);
    void ProgramDevice();

    // The port's handlers.
    void AfterOpen();
    void Reconnected();
    void PortError();
    void HandlePortMessage(const QString &Text);

    QString GetCmdName(uint16_t Code) const override;
    int GetCmdDataLen(uint16_t Code) const override;
    bool IsAckError(uint16_t Code) const override;

    bool StillMode() const { return m_stillMode; }
    void SetStillMode(bool Still) { m_stillMode = Still; }
    // 0 off, 1 zero line, 2 half-range and 3 full-range square wave on channel 1.
    int TestSignalMode() const { return m_testSignal; }
    void SetTestSignalMode(int Mode) { m_testSignal = Mode; }

    bool ConfigValid() const { return m_configValid; }
    const TAduConfig &Config() const { return m_config; }
    bool HasConversion() const { return m_hasConversion; }
    const TCurrentConversion &Conversion() const { return m_conversion; }
    uint8_t DeviceConfig() const { return m_devic; }
    // The software version of the configuration, or of the system configuration while the
    // logger was not found.
    uint32_t SWVersion() const { return m_config.SWVersion; }

    int AIMode() const { return m_aiMode; }
    int ChannelMask() const { return m_channelMask; }
    int Samples() const { return m_samples; }
    uint32_t SamplePeriod() const { return m_samplePeriod; }
    uint32_t TriggerPeriod() const { return m_trigPeriod; }
    uint32_t TriggerPulseWidth() const { return m_trigPulseWidth; }
    TOpMode OpMode() const { return m_opMode; }
    int DataMode() const { return m_dataMode; }
    uint32_t TriggerWord() const { return m_triggerWord; }
    int StimType() const { return m_stimType; }
    uint32_t ProgFlags() const { return m_progFlags; }
    int BackProg() const { return m_backProg; }
    float AmpFactor() const { return m_ampFactor; }
    int WriteIndex() const { return m_writeIndex; }
    int ReadIndex() const { return m_readIndex; }
    TExtInifile *DataFile() const { return m_dataFile.get(); }

protected:
    void HandleResponse() override;

private:
    struct TDataSlot
    {
        std::vector<uint16_t> Raw; // channel 1, channel 2, per sample
        bool Full = false;
        uint32_t BlockNo = 0;
        uint32_t TrigDist = 0;
    };

    void SetAIMode(int Mode);
    void ResetRing();
    void ConfigReceived();
    void DataBlockReceived();
    void LogConfig() const;
    void LoadCurrentSource(const QString &Name, int Source, uint32_t ProgNo, uint16_t *On, uint16_t *Off);
    uint32_t LoadPulseWidth(const QString &Name, uint32_t ProgNo);
    void SendControlWord(uint32_t Word);
    void NotifyData();
    void NotifyTaskDone();

    std::unique_ptr<TExtInifile> m_dataFile;
    bool m_configValid = false;
    TAduConfig m_config;
    uint8_t m_devic = 0;
    bool m_hasConversion = false;
    TCurrentConversion m_conversion;

    int m_channelMask = 0;
    int m_samples = 0;
    uint32_t m_samplePeriod = 1000;
    uint32_t m_trigPeriod = 1000000;
    uint32_t m_trigPulseWidth = 100;
    TOpMode m_opMode = omOff;
    int m_dataMode = dmNotProgrammed;
    uint32_t m_triggerWord = 0;
    int m_aiMode = aiStopped;

    std::vector<TDataSlot> m_slots;
    int m_writeIndex = 1;
    int m_readIndex = 1;

    int m_stimType = 0;
    uint32_t m_progFlags = 0;
    int m_backProg = 0;
    bool m_stillMode = false;
    int m_testSignal = 0;
    float m_ampFactor = 1;

    bool m_statusReceived = false;
    uint8_t m_statusByte = 0;

    TNotifyEvent m_onData;
    TNotifyEvent m_onTaskDone;
};
