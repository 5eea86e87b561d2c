#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDevCtrl;
class TEOGData;
class TG380Ctrl;
class TSyncMsgIO;

// The run states of the EOG main window.
enum TEOGRunState : uint8_t { esIdle = 0, esCreating = 2, esBiosignal = 3, esRunning = 4, esPaused = 5 };

// What the stimulation computer reported of itself, with the values assumed until its first
// alive reply.
struct TStimComputerInfo
{
    float FrameFrequency = 64.0f;
    uint16_t SoftwareVersion = 0x0436;
    uint16_t DeviceFlags = 0;
    // Behind the device flags; the alive reply leaves them.
    uint16_t Word1 = 0x0400;
    uint16_t Word2 = 0x0500;
};

// The working side of the EOG main window: the current examination record, the
// stimulation-computer link, the Ganzfeld, the older Ganzfeld on the parallel port, the A/D
// controller with the channel buffers, and the run and display state that the run, the
// traces and the printout share. No widgets: tests drive it alone.
class TEOGSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBufferChannels = 8;
    // The channel the eye mapped "Off" reads: acquired by no one.
    static constexpr int kOffChannel = 8;
    // The G380 in the stimulator device list.
    static constexpr int kG380DevId = 20;
    // The alive request and its reply code.
    static constexpr uint8_t kAliveCmd = 0xF0;

    explicit TEOGSession(QObject *Parent = nullptr);
    ~TEOGSession() override;

    // --- Creation, in the order the window's creation needs them ---------------------------
    // diroduro.ini Controls/G370LPT; false (and no port) when the port driver failed.
    bool LoadG370Port();
    // The status record's defaults and, with a stimulation computer, the link on its port.
    void CreateStimLink();
    // The Ganzfeld when the device list enables it; connected. Null without one.
    TG380Ctrl *CreateG380();
    void CreateRecord();
    // The A/D controller with its hardware; true when it runs on real hardware.
    bool CreateDevCtrl();
    // A break, then the alive request, whose reply comes through StimReply.
    void GreetStimulator();
    // Frees what the session owns; the parallel port gets 1 and the modules are reset.
    void Release();

    // --- Owned objects -----------------------------------------------------------------------
    TEOGData *Record() const { return m_record.get(); }
    // Makes Record the current record (loading, programs); the former one is freed.
    void ReplaceRecord(std::unique_ptr<TEOGData> Record);
    TSyncMsgIO *SyncLink() const { return m_syncLink.get(); }
    TG380Ctrl *G380() const { return m_g380.get(); }
    TDevCtrl *DevCtrl() const { return m_devCtrl.get(); }
    TStimComputerInfo StimInfo;

    // --- The older Ganzfeld --------------------------------------------------------------------
    uint16_t G370Port = 0;
    void ProgramG370(uint8_t Code);

    // --- Channel buffers -------------------------------------------------------------------------
    // BlockLength singles for channels 1..ChannelCount and the Off channel, zeroed.
    void AllocateBuffers(int ChannelCount);
    // One buffer per channel 1..8; the unused ones are empty.
    const std::vector<float> &Buffer(int Channel) const { return m_buffers[size_t(Channel - 1)]; }
    std::vector<float> &Buffer(int Channel) { return m_buffers[size_t(Channel - 1)]; }
    // The acquisition in volts; the Off channel reads zeros, never what memory held before.
    bool FetchVoltageBlock();
    void FreeBuffers();
    int BlockLength = 0;

    // --- Settings read at creation ----------------------------------------------------------------
    int IntroTicks = 6;
    bool EasyMode = false;
    bool SyncAtChan2 = false;
    bool Printed = false;

    // --- Run and display state --------------------------------------------------------------
    uint8_t RunState = esIdle;
    uint8_t RunPhase = 0;
    bool RedLightOn = false;
    // Set when the controls changed the program or its view; the examination is cleared at
    // the next page change.
    bool ControlsChanged = false;
    bool ViewChanged = false;
    // The stimulus state the run and the device controls share.
    bool LightOn = false;
    uint8_t BackgroundCode = 0;
    bool BeepOnJump = false;
    // The beep state last sent to the Ganzfeld.
    bool BeepSent = false;
    bool IRCameraOn = false;
    bool SyncToggle = false;
    // The beep of every tick; tests count it.
    std::function<void()> MessageBeep;
    bool RunActive() const { return RunState == esRunning || RunState == esPaused; }
    // The amplifier range of the traces in volts, and the two zoom factors.
    float DisplayRange = 0;
    float SignalZoom = 1.0f;
    float ResultZoom = 1.0f;
    // The ranges the live traces and the result plots are scaled to, fitted to what they
    // show, and the largest magnitude the live traces showed since they were last emptied.
    float SignalRange = 0;
    float ResultRange = 0;
    float SignalPeak = 0;
    // Amplitude limits of the automatic range change.
    float RangeLow = 0;
    float RangeHigh = 0;
    // Takes the range of channel 1 of the record, sets the channel gains and the limits.
    void ApplyDisplayRange();

signals:
    // A frame from the stimulation computer: its command code and data.
    void StimReply(uint8_t Command, const QByteArray &Data);

private:
    std::unique_ptr<TEOGData> m_record;
    std::unique_ptr<TSyncMsgIO> m_syncLink;
    std::unique_ptr<TG380Ctrl> m_g380;
    std::unique_ptr<TDevCtrl> m_devCtrl;
    std::array<std::vector<float>, kBufferChannels> m_buffers;
};
