#pragma once

#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/adc/ctrl/connector_board.h"
#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/adc/sim/sim_sigs_form.h"
#include "devices/usb/op_mode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TZQStimSEP;

// The single owner of the recording hardware of the full-field and EOG programs: chooses the
// A/D hardware or simulates it, routes the triggers, programs the stimulus modules and hands
// out one sweep per channel in volts.
class TDevCtrl : public QObject, public TSimSigsController, public TTriggerNames
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TStatNotifier = std::function<void(const QString &Msg, int Val)>;
    using TSeedSource = std::function<uint32_t()>;

    // The first simulated block follows the start after this time.
    static constexpr int kFirstBlockMs = 100;
    // The counters of the internal trigger get this long to report that they stopped.
    static constexpr int kStopTriggerTimeoutMs = 2000;

    explicit TDevCtrl(QObject *Owner = nullptr);
    ~TDevCtrl() override;

    void InitHardware();
    bool Simulate() const override { return m_simulate; }
    void SetSimulate(bool Value) override;
    TSimSignals &SimSignals() override { return m_simSignals; }
    // Where SetSimulate takes the new seed of the simulated signals from (tests fix it).
    void SetSeedSource(TSeedSource Source) { m_seedSource = std::move(Source); }

    // The raw stream written while recording; an empty name means no streaming.
    void SetStreamFile(const QString &FileName, int ZeroBlockSize);
    QString StreamFileName() const { return m_streamWriter.StreamFileName(); }
    QString StreamPattern() const { return m_streamWriter.StreamPattern(); }
    void SetStreamPattern(const QString &Pattern) { m_streamWriter.SetStreamPattern(Pattern); }
    bool Streaming() const { return m_streamWriter.Streaming(); }
    bool Replaying() const { return m_replay.Replaying(); }

    void SetOnError(TStatNotifier Handler) { m_onError = std::move(Handler); }
    void SetOnDataAvail(TNotifyEvent Handler);
    void SetOnTaskStart(TNotifyEvent Handler);
    void SetOnTaskDone(TNotifyEvent Handler);

    bool SetADParameters(int ChannelMask, uint32_t SampleCount, double SamplePeriod, uint32_t Pretrigger,
                         float StimRate, TOpMode OpMode, uint8_t DataMode, int Buffers, int TrigDist);
    bool StartADU();
    void StopADU();
    bool StartInternalTrigger(float Freq);
    bool StopInternalTrigger();
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance);

    void SetAudioMonitor(bool On, int Channel, int Skip);
    bool AudioMonitorOn() const { return m_audioOn; }
    int AudioChannel() const { return m_audioChannel; }
    int AudioSkip() const { return m_audioSkip; }
    void SetLoggerTestMode(int Mode);
    void WriteAmplifier(const uint8_t Settings[8], int Ampl, int Count);

    void SetSBCTrigger(bool Value);
    bool SBCTrigger() const { return m_sbcTrigger; }
    void SetBioMode(bool Value);
    void ProgramTrigger();
    // ProgramActiveModule and ProgramAEPA: false when the acoustic stimulator's word could not
    // be written to the connector board.
    bool ProgramActiveModule();
    void ProgramModuleAndTrigger();
    void ProgramGanzfeld();
    void ProgramMGF(int Prog);
    void ProgramFlashGoggles(int Prog);
    void ProgramG380Trigger(bool ViaBnc);
    void ProgramPatternHH();
    bool ProgramAEPA(const uint32_t Words[3]);
    void ProgramExternalOutput(int Prog, int Value, int Extra);
    void ClearOutputProgram();
    void SelectSBCTriggerOnly();
    void ResetModule(uint8_t Module);
    void ResetAllModules();
    void ProgramBusModule(uint8_t Module);
    void WriteGate(uint8_t Gate, int Value);
    bool WriteBusRegister(int Register, int Value);

    // The electrical stimulators, the flash unit and the data logger II are not part of this
    // build yet: their operations report "not available" and change nothing.
    bool IsSEP5Present() const { return false; }
    bool IsSEP100Present() const { return false; }
    bool SEP5Off() const { return true; }
    bool SEP100Off() const { return true; }
    bool IsFlashDeviceConnected() const { return false; }
    void ProgramSEP5(const TZQStimSEP *Settings, bool CurrentOnly);
    void ProgramSEP100(const TZQStimSEP *Settings, bool CurrentOnly);
    void SetSEP5Notify(QObject *Window);
    void SetSEP100Notify(QObject *Window);
    void SetFlashButtonNotify(QObject *Window);
    void StartSEP5();
    void StopSEP5();
    void ResetSEP5();
    void StartSEP100();
    void StopSEP100();
    void ResetSEP100();
    bool GetSEP5Current(int &Current);
    bool GetSEP100Current(int &Current);
    void ProgramFlashDevice(const uint8_t Settings[28]);
    void ReadFlashPrograms();
    void ListFlashPrograms(int Kind, int Colour, QStringList &List);

    void ReportError(const QString &Text);
    bool ErrorPending() const { return m_errorPending; }
    QString LastError() const { return m_lastError; }

    uint32_t ChannelMask() const { return m_channelMask; }
    uint32_t ChannelCount() const { return m_channelCount; }
    uint32_t SampleCount() const { return m_sampleCount; }
    uint32_t PretriggerCnt() const { return m_pretriggerCnt; }
    float SampleDist() const { return m_sampleDist; }
    TOpMode OpMode() const { return m_opMode; }
    int BufferLoad() const { return 0; }
    int ChannelSpan() const { return m_span; }
    bool TrigChannelFirst() const { return m_trigChanFirst; }
    bool StimulatorPC() const { return m_stimulatorPC; }
    bool FlashG2() const { return m_flashG2; }
    uint32_t GanzfeldInit() const { return m_ganzfeldInit; }
    int MGFInit() const { return m_mgfInit; }
    int GogglesInit() const { return m_gogglesInit; }
    int LEDBarInit() const { return m_ledBarInit; }
    int MGFProg() const { return m_mgfProg; }
    int GogglesProg() const { return m_gogglesProg; }
    bool HardwareMissing() const { return m_hwMissing; }
    TPciBoardDriver *PciBoard() const { return m_kpci.get(); }
    TUsbLoggerDriver *UsbLogger() const { return m_usbAdu.get(); }

    // The acquisition timer: its interval and whether it runs. It polls the clock, so a block
    // is due when Clock() has passed the interval since the last tick.
    bool TimerEnabled() const { return m_timerEnabled; }
    int TimerInterval() const { return m_timerInterval; }
    // Runs the tick when it is due by Clock(); the poll timer calls it.
    void PollTimer();
    void TimerTick();

    uint8_t TrigIn = tiOff;
    uint8_t TrigOut = toOff;
    uint8_t ActiveModule = 0;
    bool BioMode = false;
    std::array<float, 8> ChannelGain{1, 1, 1, 1, 1, 1, 1, 1};
    QString ReplayFile;
    uint8_t GFMode = 0;
    bool GFLo3 = false, GFLo4 = false, GFLo5 = false, GFLo6 = false, GFLo7 = false;
    bool GFHi0 = false, GFHi1 = false, GFHi2 = false, GFHi3 = false, GFHi4 = false;
    uint8_t GFHiTop = 0;
    int LEDValue = 0;

protected:
    // Produces one simulated block into the active channels' buffers.
    virtual bool SimulateBlock(float *const Buffers[8]);
    virtual bool OpenStream();
    virtual void WriteStreamBlock(float *const Buffers[8]);
    virtual void CloseStream();
    // Replays ReplayFile when set, else the simulated signals are used.
    virtual bool OpenReplay();
    virtual void CloseReplay();

private:
    bool ProgramAEP(bool Reset);
    // Plays writes on the PCI board until one fails, logged as the bus writes of LogAs.
    bool PlayPortWrites(const TPortWrites &Writes, std::optional<TConnectorBoard> LogAs = std::nullopt);
    TBusModules BusModules() const;
    void SelectSEP(uint8_t Module, const QString &Name);
    void PlayAudioBlock(float *const Buffers[8]);
    void PassHandlers();
    void EnableTimer(int IntervalMs);
    void DisableTimer();
    uint8_t SbcOrTimer() const { return m_sbcTrigger ? tiSBC : tiTimer; }
    void NotAvailable(const QString &What);
    TAcqFormat AcqFormat() const;

    TStatNotifier m_onError;
    TNotifyEvent m_onDataAvail;
    TNotifyEvent m_onTaskStart;
    TNotifyEvent m_onTaskDone;

    std::unique_ptr<TPciBoardDriver> m_kpci;
    std::unique_ptr<TUsbLoggerDriver> m_usbAdu;
    QTimer *m_timer = nullptr;
    bool m_timerEnabled = false;
    int m_timerInterval = kFirstBlockMs;
    qint64 m_lastTickMs = 0;
    int BlockCount = 0;
    int ReadyBlocks = 0;

    bool m_simulate = true;
    bool m_hwMissing = false;
    uint8_t m_dataMode = 2;
    float m_stimRate = 0;
    int m_trigDist = 0;
    int m_span = 0;
    bool m_trigChanFirst = false;
    uint32_t m_channelMask = 0;
    uint32_t m_channelCount = 0;
    uint32_t m_sampleCount = 0;
    uint32_t m_pretriggerCnt = 0;
    float m_sampleDist = 0;
    TOpMode m_opMode = omOff;

    bool m_errorPending = false;
    QString m_lastError;
    bool m_stimulatorPC = false;
    bool m_sbcTrigger = false;

    uint8_t m_lastModule = 0;
    int m_mgfProg = 0;
    int m_gogglesProg = 0;
    std::array<uint32_t, 3> m_aepWords{};
    std::array<uint8_t, 28> m_flashSettings{};
    uint32_t m_ganzfeldInit = 0;
    int m_mgfInit = 0;
    int m_gogglesInit = 0;
    int m_ledBarInit = 0;
    bool m_flashG2 = false;

    bool m_audioOn = false;
    int m_audioChannel = 1;
    int m_audioSkip = 0;
    bool m_audioCreated = false;

    TRawStreamWriter m_streamWriter;
    TRawReplay m_replay;
    TSimSignals m_simSignals;
    TSeedSource m_seedSource;
};
