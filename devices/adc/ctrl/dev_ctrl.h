#pragma once

#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/adc/ctrl/connector_board.h"
#include "devices/adc/ctrl/sim_drivers.h"
#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/adc/sim/sim_sigs_controller.h"
#include "devices/nidlux/nidlux_settings.h"
#include "devices/usb/op_mode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct TGeneralData;
class TNidluxCtrl;
class TUSBSep;
class TZQStimSEP;
class TZQStimSEP5;
class TZQStimSEP100;

// The single owner of the recording hardware of the full-field and EOG programs: chooses the
// A/D driver (the hardware or its simulation), routes the triggers, programs the stimulus
// modules and hands out one sweep per channel in volts.
class TDevCtrl : public QObject, public TSimSigsController, public TTriggerNames
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TStatNotifier = std::function<void(const QString &Msg, int Val)>;
    using TSeedSource = std::function<uint32_t()>;

    // The counters of the internal trigger get this long to report that they stopped.
    static constexpr int kStopTriggerTimeoutMs = 2000;

    explicit TDevCtrl(QObject *Owner = nullptr);
    ~TDevCtrl() override;

    void InitHardware();
    bool Simulate() const override { return m_driver == &m_simulation; }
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
    bool Replaying() const { return m_simulation.Replaying(); }

    void SetOnError(TStatNotifier Handler) { m_onError = std::move(Handler); }
    void SetOnDataAvail(TNotifyEvent Handler);
    void SetOnTaskStart(TNotifyEvent Handler);
    void SetOnTaskDone(TNotifyEvent Handler);
    // The handlers in force, for a window that borrows the controller and gives them back.
    const TNotifyEvent &OnDataAvail() const { return m_onDataAvail; }
    const TNotifyEvent &OnTaskStart() const { return m_onTaskStart; }
    const TNotifyEvent &OnTaskDone() const { return m_onTaskDone; }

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

    // The electrical stimulators and the flash unit, each created (and opened) on first use.
    // Settings are copied into the controller's settings object of the device; a null one
    // keeps what it holds.
    void ProgramSEP5(const TZQStimSEP *Settings, bool CurrentOnly);
    void ProgramSEP100(const TZQStimSEP *Settings, bool CurrentOnly);
    void StartSEP5();
    void StopSEP5();
    void ResetSEP5();
    void StartSEP100();
    void StopSEP100();
    void ResetSEP100();
    // Current in uA; true when the device answered with its output in order.
    bool GetSEP5Current(int &Current);
    bool GetSEP100Current(int &Current);
    // True when the device exists and identified itself.
    bool IsSEP5Present() const;
    bool IsSEP100Present() const;
    // True without a device.
    bool SEP5Off();
    bool SEP100Off();
    void SetSEP5Notify(QObject *Window);
    void SetSEP100Notify(QObject *Window);
    void ProgramFlashDevice(const TNidluxSettings &Settings);
    void ListFlashPrograms(int Kind, int Colour, QStringList &List);
    // A null window reaches only a unit that exists.
    void SetFlashButtonNotify(QObject *Window);
    void ReadFlashPrograms();
    bool IsFlashDeviceConnected() const;
    TZQStimSEP5 &SEP5Settings() const { return *m_sep5Settings; }
    TZQStimSEP100 &SEP100Settings() const { return *m_sep100Settings; }
    const TNidluxSettings &FlashSettings() const { return m_flashSettings; }
    TUSBSep *SEP5Device() const { return m_sep5.get(); }
    TUSBSep *SEP100Device() const { return m_sep100.get(); }
    TNidluxCtrl *FlashDevice() const { return m_flash; }

    void ReportError(const QString &Text);
    bool ErrorPending() const { return m_errorPending; }
    QString LastError() const { return m_lastError; }

    uint32_t ChannelMask() const { return m_format.ChannelMask; }
    uint32_t ChannelCount() const { return m_format.ChannelCount; }
    uint32_t SampleCount() const { return m_format.SampleCount; }
    uint32_t PretriggerCnt() const { return m_pretriggerCnt; }
    float SampleDist() const { return m_format.SampleDist; }
    TOpMode OpMode() const { return m_params.OpMode; }
    int BufferLoad() const { return m_loggerII ? m_loggerII->BufferLoad() : 0; }
    int ChannelSpan() const { return m_format.Span; }
    bool TrigChannelFirst() const { return m_format.TriggerChannelFirst; }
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
    TUsbLoggerIIDriver *LoggerII() const { return m_loggerII.get(); }
    // The driver in use while simulating; its blocks fall due on the clock.
    TSimulationDriver &Simulation() { return m_simulation; }

    uint8_t TrigIn = tiOff;
    uint8_t TrigOut = toOff;
    uint8_t ActiveModule = 0;
    bool BioMode = false;
    std::array<float, 8> ChannelGain{1, 1, 1, 1, 1, 1, 1, 1};
    // Written directly by the full-field main window; the simulation replays it from the next
    // start.
    QString ReplayFile;
    uint8_t GFMode = 0;
    bool GFLo3 = false, GFLo4 = false, GFLo5 = false, GFLo6 = false, GFLo7 = false;
    bool GFHi0 = false, GFHi1 = false, GFHi2 = false, GFHi3 = false, GFHi4 = false;
    uint8_t GFHiTop = 0;
    int LEDValue = 0;

protected:
    virtual bool OpenStream();
    virtual void WriteStreamBlock(float *const Buffers[8]);
    virtual void CloseStream();

private:
    // Opens the hardware of the configured A/D kind; false when it cannot record.
    bool OpenHardware(TGeneralData &Data);
    // The driver that acquires from now on; only it raises events.
    void UseDriver(TAdcDriver &Driver);
    bool ProgramAEP(bool Reset);
    TBusModules BusModules() const;
    void SelectSEP(uint8_t Module, const QString &Name);
    TUSBSep &SEP5();
    TUSBSep &SEP100();
    TNidluxCtrl &FlashUnit();
    void PlayAudioBlock(float *const Buffers[8]);
    void PassHandlers();
    uint8_t SbcOrTimer() const { return m_sbcTrigger ? tiSBC : tiTimer; }

    TStatNotifier m_onError;
    TNotifyEvent m_onDataAvail;
    TNotifyEvent m_onTaskStart;
    TNotifyEvent m_onTaskDone;

    // The drivers: the PCI board and the USB logger also drive the stimulus routing; the
    // hardware of the configured kind (or none) is what the simulation stands in for.
    std::unique_ptr<TPciBoardDriver> m_kpci;
    std::unique_ptr<TUsbLoggerDriver> m_usbAdu;
    std::unique_ptr<TUsbLoggerIIDriver> m_loggerII;
    TNoAdcDriver m_noHardware;
    TAdcDriver *m_hardware = &m_noHardware;
    TSimSignals m_simSignals;
    TSimulationDriver m_simulation{m_simSignals, m_noHardware};
    TAdcDriver *m_driver = &m_simulation;

    bool m_hwMissing = false;
    uint8_t m_dataMode = 2;
    int m_trigDist = 0;
    uint32_t m_pretriggerCnt = 0;
    TAdcParameters m_params;
    TAcqFormat m_format;

    bool m_errorPending = false;
    QString m_lastError;
    bool m_stimulatorPC = false;
    bool m_sbcTrigger = false;

    uint8_t m_lastModule = 0;
    int m_mgfProg = 0;
    int m_gogglesProg = 0;
    std::array<uint32_t, 3> m_aepWords{};
    TNidluxSettings m_flashSettings;
    std::unique_ptr<TZQStimSEP5> m_sep5Settings;
    std::unique_ptr<TZQStimSEP100> m_sep100Settings;
    std::unique_ptr<TUSBSep> m_sep5;
    std::unique_ptr<TUSBSep> m_sep100;
    // A child of the controller, freed with it.
    TNidluxCtrl *m_flash = nullptr;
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
    TSeedSource m_seedSource;
};
