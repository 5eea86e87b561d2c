#pragma once

#include "devices/ftdi/ftdi_ctrl_dev.h"
#include "devices/usb/op_mode.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TFTDIDev;

enum TLX2AIMode : int { aiStopped, aiStopping, aiSampling, aiTrigger, aiSingle };

constexpr int LX2Address = 8;
constexpr int VQTRAddress = 6;
constexpr int LX2MaxChannels = 16;
constexpr int LX2BlockCount = 64;
constexpr int LX2DropLoad = 60;

// Block errors of the sample stream.
constexpr int LX2ErrSeparator = 1;
constexpr int LX2ErrFrameStart = 2;
constexpr int LX2ErrStartByte = 3;
constexpr int LX2ErrStartSequence = 4;
constexpr int LX2ErrFifoOverflow = 10;

// Report codes.
constexpr int LX2CodeDisconnect = 1;
constexpr int LX2CodeNoBuffer = 3;

// The logger's command codes at its own address and at the current-source module.
namespace LX2Cmd {
constexpr uint16_t ACKNL = 1, RINFO = 2, SINFO = 3, RAMPL = 4, AMPLD = 5, RAEPD = 6, AEPDT = 7, RMCFG = 8, MCONF = 9,
                   RSTAT = 10, MSTAT = 11, RTRIG = 12, TRIGG = 13, RCADL = 14, CALDT = 15, RTINT = 16, TRGIN = 17;
}
namespace CSMCmd {
constexpr uint16_t ACKNL = 1, RINFO = 2, SINFO = 3, RSDAT = 4, SDATA = 5, ROPMD = 6, OPMOD = 7, RSTIM = 8, STIMD = 9,
                   RBGMD = 10, BGMOD = 11;
}

// The frame length of the sample stream with Modules A/D modules.
constexpr int LX2FrameLength(int Modules)
{
    return 12 * Modules + 19;
}

// The data logger II: the command side on the first channel of its FTDI chip, and the parser
// that cuts the sample stream of the second channel into blocks delivered in volts.
// GUI thread only; the reader thread of the data channel only fills its ring.
class TUSBLX2 : public TFTDICtrlDev
{
public:
    using TNotify = std::function<void()>;

    struct TInfo
    {
        int StateBits = 0;
        std::array<double, LX2MaxChannels> VoltsPerDigit{};
        std::array<int, LX2MaxChannels> ZeroOffset{};
        int ChannelCount = 4;
        int SupportedMask = 15;
        uint32_t Serial = 0;
        uint32_t HwVersion = 0;
        uint32_t SwVersion = 0;
        uint32_t SwDate = 0;
        QString Text1;
        QString Text2;
        int ADModules = 1;
        int VQTRModules = 0;
        std::array<uint32_t, 4> ModuleValues{};
        uint32_t VQTRSerial = 0;
        uint32_t VQTRValue193 = 0;
        int DeviceCount = 0;
        std::array<uint32_t, 3> DeviceTypes{};
        std::array<QString, 3> DeviceNames;
    };

    explicit TUSBLX2(QObject *Owner = nullptr);
    ~TUSBLX2() override;

    void Open();
    void Connect();
    void Close();
    void Reconnect();

    // Always false, even when everything was sent: the caller passes it on.
    bool SetADParameters(int Mask, int Samples, double SamplePeriod, int Pretrigger, float StimRate, TOpMode OpMode,
                         uint8_t DataMode);
    bool Start();
    bool Stop();
    bool GetVoltageBlock(float *const *Buffers, int &BlockNo, int &Distance);

    void SetOnDataAvail(TNotify Handler) { m_onDataAvail = std::move(Handler); }
    void SetOnTaskDone(TNotify Handler);

    void SetTriggerWord(uint32_t Word);
    void SetOutputProgram(int Prog, uint32_t Value);
    void ClearOutputProgram();
    void SendAmplifierSettings(const uint8_t *Image, int Count);
    void SendAepControlWord(uint32_t Word);
    void SetBacklight(bool On);
    bool ProgramDevice();
    void UpdateStimDevs();
    void ListConfig(QStringList &List, bool Append) const;
    const QString &DriverVersion() const { return m_driverVersion; }

    QString GetCmdName(int Address, uint16_t Command) const override;
    int GetCmdDataLen(int Address, uint16_t Command) const override;
    bool IsAckError() const override;

    // The sample stream as the data channel delivers it.
    void DataReceived(TFTDIDev *Sender, const uint8_t *Data, int Count);
    using TFTDICtrlDev::DataReceived;

    const TInfo &Info() const { return m_info; }
    TLX2AIMode AIMode() const { return m_aiMode; }
    void SetAIMode(TLX2AIMode Mode);
    int BufferLoad() const { return m_bufferLoad; }
    int ChannelMask() const { return m_channelMask; }
    int SamplePeriodUs() const { return m_samplePeriod; }
    int StimPeriodUs() const { return m_stimPeriod; }
    uint32_t TriggerWord() const { return m_triggerWord; }
    bool Busy() const { return m_busy; }
    TFTDIDev *DataDevice() const { return m_dataDev; }
    void SetWaitingForTrigger(bool On) { m_waitTrigger = On; }
    bool WaitingForTrigger() const { return m_waitTrigger; }
    int StreamState() const { return m_state; }

    bool BioMode = false;
    int TestMode = 0;
    // Sends bytes 1..16 in place of the amplifier image; set by code only.
    bool AmplifierTest = false;

protected:
    void HandleResponse() override;
    // The fill of the data channel's ring in percent.
    virtual int ReaderLoad() const;

private:
    struct TBlock
    {
        uint32_t Id = 0;
        bool Ready = false;
        int Count = 0;
        std::vector<uint64_t> Counter;
        std::vector<uint8_t> Status;
        std::array<std::vector<uint16_t>, LX2MaxChannels> Raw;
    };

    void HandleCalibration();
    void HandleLoggerInfo();
    void HandleVQTRInfo();
    bool ProgramVQTR();
    void AllocBlocks(int Count);
    void FreeBlocks();
    void ResetBlocks();
    void NextBlock();
    void ReportBlockError(int Code);
    void CompleteBlock();
    void SampleComplete();
    void ParseByte(uint8_t Byte);
    void ParseFrame(const uint8_t *Frame);
    bool SendMStat(uint8_t Value);
    int FrameChannels() const { return 4 * m_info.ADModules; }

    TInfo m_info;
    TFTDIDev *m_dataDev = nullptr;
    int m_channelMask = 0;
    int m_samples = 0;
    int m_pretrigger = 0;
    int m_samplePeriod = 1000;
    int m_stimPeriod = 1000000;
    TOpMode m_opMode = omOff;
    uint8_t m_dataMode = 2;
    uint32_t m_triggerWord = 0;
    int m_outputProg = 0;
    uint32_t m_outputValue = 0;
    TLX2AIMode m_aiMode = aiStopped;

    std::vector<TBlock> m_blocks;
    TBlock *m_fill = nullptr;
    uint32_t m_nextId = 1;
    int m_state = 1;
    bool m_waitTrigger = false;
    uint32_t m_prevCounter = 0;
    bool m_firstBlock = true;
    int m_bufferLoad = 0;
    bool m_busy = false;
    QString m_driverVersion;
    QString m_libraryVersion;
    bool m_blockError = false;
    TNotify m_onDataAvail;
    TNotify m_onTaskDone;
};

TUSBLX2 *CreateLX2(QObject *Owner);
TUSBLX2 *GetLX2();
void FreeLX2();
