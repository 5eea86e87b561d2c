/*
 * Runs acquisition and stimulus routing through one exchangeable A/D driver. InitHardware opens
 * the configured device and points m_driver at it or at the simulation; set-up, start, stop and
 * block fetching then go through that pointer. SetADParameters has to succeed before recording,
 * because the stream, the audio monitor and GetVoltageBlock work from the format it stores. On the
 * stimulus side the Program methods choose ActiveModule, TrigIn and TrigOut; ProgramActiveModule
 * resets the module used before and programs the new one, and ProgramTrigger writes the routing to
 * a USB logger or to the connector board. Errors of drivers, stream writer and stimulators meet in
 * ReportError.
 */
#include "devices/adc/ctrl/dev_ctrl.h"

#include "devices/adc/ctrl/connector_board.h"
#include "devices/adc/ctrl/port_writes.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/sound/audio.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/trigger_names.h"
#include "common/translate/translate.h"
#include "devices/nidlux/nidlux_ctrl.h"
#include "devices/sep/usb_sep.h"
#include "devices/stimulus/stim_sep.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// Device number under which FlashUnit looks up the flash unit in the StimDevs list; the unit is
// opened only if this entry is enabled.
constexpr int kFlashUnitDevId = 21;

// Log text for a trigger source. A kind beyond the table is shown as its number, so an odd value
// cannot index past the end.
QString TrigInName(uint8_t Kind)
{
    return Kind < TriggerSourceNames.size() ? QString::fromLatin1(TriggerSourceNames[Kind]) : QString::number(Kind);
}

// Log text for a trigger output. toMonitor is tested after the table lookup, so it still gets a
// name where the table does not reach it.
QString TrigOutName(uint8_t Kind)
{
    if (Kind < TriggerOutputNames.size()) return QString::fromLatin1(TriggerOutputNames[Kind]);
    return Kind == TDevCtrl::toMonitor ? QStringLiteral("Monitor") : QString::number(Kind);
}

// True when at least one bit of Level is set in the log mask. WriteAmplifier asks first, so that
// its hex text is not built for a log line nobody wants.
bool LogActive(int Level)
{
    return (GeneralData().LogMask & Level) != 0;
}

} // namespace

TDevCtrl::TDevCtrl(QObject *Owner)
    : QObject(Owner), m_sep5Settings(std::make_unique<TZQStimSEP5>()),
      m_sep100Settings(std::make_unique<TZQStimSEP100>())
{
    // The driver's error number is dropped here; ReportError passes 0 to the error handler
    // instead.
    m_noHardware.SetErrorHandler([this](const QString &Msg, int) { ReportError(Msg); });
    m_streamWriter.SetErrorHandler([this](const QString &Text) { ReportError(Text); });
    m_seedSource = [] { return QRandomGenerator::global()->generate(); };
    m_simSignals.SetGains(ChannelGain.data());
}

// Defined here because the header only forward-declares the stimulator types held by unique_ptr,
// and deleting them needs the complete types.
TDevCtrl::~TDevCtrl() = default;

// Opens the hardware, selects the driver, reads the modules' start values and resets the modules
// to them. The reset has to stay last: it writes the values read here through the devices opened
// here.
void TDevCtrl::InitHardware()
{
    TGeneralData &data = GeneralData();
    // The start values and the logger trigger words come from SysIni. The return keeps the code
    // below off the null pointer should TerminateApplication come back.
    if (!data.SysIni) {
        ShowTranslatedMessage(QStringLiteral("DEVCTRL: init not run, internal error"));
        TerminateApplication();
        return;
    }
    m_sbcTrigger = true;
    m_hwMissing = !OpenHardware(data);
    if (m_hwMissing) {
        WriteDebugLine(kLogADU, QStringLiteral("hw simulation mode detected"));
        // The plain USB logger is left out because OpenHardware shows its own message for it and
        // returns true. The configured simulation needs no warning.
        if (data.AduKind == TAduKind::PciBoard || data.AduKind == TAduKind::UsbLoggerII)
            ShowMessageText(TranslateText(QStringLiteral("ADU Hardware Initialisation Error")) +
                            QStringLiteral("\r\r") + TranslateText(QStringLiteral("Check recording system!")) +
                            QStringLiteral("\r") + TranslateText(QStringLiteral("H/W simulation mode forced...")));
    }
    // m_hardware is set even when opening failed, so the simulation is always told which device it
    // stands in for.
    UseDriver(m_hwMissing ? m_simulation : *m_hardware);

    m_flashG2 = data.ProgIni && data.ProgIni->SectionExists(QStringLiteral("FlashG2"));
    TExtInifile &ini = *data.SysIni;
    const QString hw = QStringLiteral("HWInit");
    m_ganzfeldInit = uint32_t(ini.ReadOrAddInteger(hw, QStringLiteral("Ganzfeld"), 0));
    m_mgfInit = ini.ReadOrAddInteger(hw, QStringLiteral("MGF"), 15);
    m_ledBarInit = ini.ReadOrAddInteger(hw, QStringLiteral("LEDBar"), 0);
    ini.ReadOrAddInteger(hw, QStringLiteral("AEP"), 7);
    // With a FlashG2 section the goggles start from the MGF value, and the FG key is not read at
    // all.
    m_gogglesInit = m_flashG2 ? m_mgfInit : ini.ReadOrAddInteger(hw, QStringLiteral("FG"), 0);

    const QString basics = QStringLiteral("Basics");
    m_stimulatorPC = ini.ReadOrAddBool(basics, QStringLiteral("StimulatorPC"), true);
    // The SBC trigger needs both settings. With StimulatorPC true and AllTriggersFromSBC false it
    // ends up false, and SbcOrTimer then yields tiTimer.
    m_sbcTrigger = m_stimulatorPC;
    if (!ini.ReadOrAddBool(basics, QStringLiteral("AllTriggersFromSBC"), true)) m_sbcTrigger = false;

    SetAudioMonitor(false, 1, 0);
    ResetAllModules();
}

// Drivers are created once and reused by later calls. A factory may return null; m_hardware then
// stays on the do-nothing m_noHardware, so the pointer is valid on each path. The result tells
// whether to record with the hardware, not whether a driver object exists.
bool TDevCtrl::OpenHardware(TGeneralData &Data)
{
    auto reportErrors = [this](TAdcDriver &Driver) {
        Driver.SetErrorHandler([this](const QString &Msg, int) { ReportError(Msg); });
    };
    m_hardware = &m_noHardware;
    switch (Data.AduKind) {
    case TAduKind::PciBoard:
        if (!m_kpci) {
            m_kpci = CreatePciBoardDriver(this);
            if (m_kpci) {
                // The handler is set before Open, so errors raised while opening already reach
                // ReportError.
                reportErrors(*m_kpci);
                m_kpci->Open(QStringLiteral("KPCI3100"));
            }
        }
        if (m_kpci) m_hardware = m_kpci.get();
        // A board in its own simulation mode counts as unable to record, yet m_kpci stays set, so
        // gate and register writes still go to it.
        if (m_kpci && !m_kpci->SimMode()) return true;
        WriteDebugLine(kLogADU, QStringLiteral("hw simulation mode kpci"));
        return false;
    case TAduKind::UsbLogger:
        // The loggers take their routing as a trigger word. With the board set to None,
        // ProgramBusModule returns before it writes gates.
        Data.ConnectorBoard = TConnectorBoard::None;
        if (!m_usbAdu) {
            m_usbAdu = CreateUsbLoggerDriver(this);
            if (m_usbAdu) reportErrors(*m_usbAdu);
        }
        if (m_usbAdu) {
            // Open runs on each call, not just after creation as with the PCI board.
            m_usbAdu->Open();
            m_hardware = m_usbAdu.get();
        }
        // The port keeps reconnecting by itself, so the hardware counts as present.
        if (!m_usbAdu || !m_usbAdu->Connected())
            ShowMessageText(TranslateText(QStringLiteral("ADU Hardware Initialisation Error - check system")) +
                            QStringLiteral("\r\r") + TranslateText(QStringLiteral("(trying to reconnect...)")));
        return true;
    case TAduKind::UsbLoggerII:
        Data.ConnectorBoard = TConnectorBoard::None;
        if (!m_loggerII) {
            m_loggerII = CreateUsbLoggerIIDriver(this);
            if (m_loggerII) {
                reportErrors(*m_loggerII);
                m_loggerII->Connect();
            }
        }
        if (m_loggerII) m_hardware = m_loggerII.get();
        return m_loggerII && m_loggerII->Connected();
    default: WriteDebugLine(kLogADU, QStringLiteral("hw simulation mode due to demo")); return false;
    }
}

// Value is a wish, not the outcome: a missing or disconnected device forces the simulation. With a
// USB logger that is not connected, SetSimulate(false) still selects the simulation.
void TDevCtrl::SetSimulate(bool Value)
{
    bool simulate = Value;
    switch (GeneralData().AduKind) {
    case TAduKind::PciBoard:
        if (m_kpci) m_kpci->SetSimulationMode(Value);
        // The board is asked after the switch, and its answer decides rather than Value.
        simulate = !m_kpci || m_kpci->SimMode();
        break;
    case TAduKind::UsbLogger: simulate = Value || !m_usbAdu || !m_usbAdu->Connected(); break;
    case TAduKind::UsbLoggerII: simulate = Value || !m_loggerII || !m_loggerII->Connected(); break;
    // Without A/D hardware only the simulation can record.
    case TAduKind::Simulation: simulate = true; break;
    default: break;
    }
    UseDriver(simulate ? m_simulation : *m_hardware);
    // The simulated signals restart with a new seed on each call that ends in simulation, even if
    // it was already running. Calling an empty std::function would throw, so an unset source gives
    // seed 0.
    if (simulate) m_simSignals.Reset(m_seedSource ? m_seedSource() : 0);
}

void TDevCtrl::UseDriver(TAdcDriver &Driver)
{
    // Done even if the driver stays the same, since OpenHardware may have changed m_hardware in
    // the meantime.
    m_simulation.SetHardware(*m_hardware);
    if (m_driver != &Driver) {
        // Only the driver in use raises events.
        m_driver->SetOnDataAvail(nullptr);
        m_driver->SetOnTaskDone(nullptr);
        m_driver->SetOnTaskStart(nullptr);
        m_driver = &Driver;
    }
    PassHandlers();
}

void TDevCtrl::SetStreamFile(const QString &FileName, int ZeroBlockSize)
{
    m_streamWriter.SetStreamFile(FileName, ZeroBlockSize);
}

// The gains in force at the start go to the writer separately, because GetVoltageBlock streams the
// samples before it applies the gains.
bool TDevCtrl::OpenStream()
{
    TChannelGains gains{};
    std::copy(ChannelGain.begin(), ChannelGain.end(), gains.begin());
    return m_streamWriter.OpenStream(m_format, gains);
}

// Copies the eight pointers, not the samples; the writer sees the caller's buffers.
void TDevCtrl::WriteStreamBlock(float *const Buffers[8])
{
    TChannelBuffers buffers{};
    std::copy_n(Buffers, 8, buffers.begin());
    m_streamWriter.WriteStreamBlock(buffers);
}

void TDevCtrl::CloseStream()
{
    m_streamWriter.CloseStream();
}

// Attaches the stored handlers to the driver in use. Each wrapper holds a copy of its handler, so
// a changed member has no effect until this runs again, which is why the setters and UseDriver
// call it.
void TDevCtrl::PassHandlers()
{
    auto wrap = [this](const TNotifyEvent &Handler) -> TAdcDriver::TNotify {
        // An empty handler is passed on as null. Wrapped in a lambda it would look like a real
        // handler and throw when called.
        if (!Handler) return nullptr;
        return [this, Handler] { Handler(this); };
    };
    m_driver->SetOnDataAvail(wrap(m_onDataAvail));
    m_driver->SetOnTaskDone(wrap(m_onTaskDone));
    m_driver->SetOnTaskStart(wrap(m_onTaskStart));
}

void TDevCtrl::SetOnDataAvail(TNotifyEvent Handler)
{
    // Logged before the move, which leaves Handler in an unspecified state.
    WriteDebugLine(kLogCDT,
                   Handler ? QStringLiteral("Devc: data handler on") : QStringLiteral("Devc: data handler off"));
    m_onDataAvail = std::move(Handler);
    PassHandlers();
}

void TDevCtrl::SetOnTaskDone(TNotifyEvent Handler)
{
    WriteDebugLine(kLogCDT, Handler ? QStringLiteral("Devc: svc done handler on")
                                    : QStringLiteral("Devc: svc done handler off"));
    m_onTaskDone = std::move(Handler);
    PassHandlers();
}

void TDevCtrl::SetOnTaskStart(TNotifyEvent Handler)
{
    m_onTaskStart = std::move(Handler);
    PassHandlers();
}

// Checks the request, then stores it in steps: a refusal by the trigger monitor keeps the earlier
// m_params and m_dataMode, while the driver's own answer comes last, after the new format has been
// stored.
bool TDevCtrl::SetADParameters(int ChannelMask, uint32_t SampleCount, double SamplePeriod, uint32_t Pretrigger,
                               float StimRate, TOpMode OpMode, uint8_t DataMode, int Buffers, int TrigDist)
{
    // Blocks on their way, the stream and the gains all keep the set-up of the start.
    if (m_driver->SetupLocked()) {
        ReportError(QStringLiteral("task is running, cannot setup"));
        return false;
    }
    m_trigDist = TrigDist;
    // The pretrigger is limited to the last sample index: 600 with 512 samples gives 511. The
    // subtraction is unsigned, so SampleCount must be at least 1. The driver still gets the value
    // as passed.
    m_pretriggerCnt = std::min<uint32_t>(SampleCount - 1, Pretrigger);
    if (ChannelMask == 0) {
        ReportError(QStringLiteral("no channel activated"));
        return false;
    }
    // Channels the driver cannot use are dropped silently: a request of 0xFF with usable channels
    // 0x0F becomes 0x0F.
    TAdcParameters params{.ChannelMask = uint32_t(ChannelMask) & m_driver->UsableChannels(),
                          .SampleCount = SampleCount,
                          .SamplePeriod = SamplePeriod,
                          .Pretrigger = Pretrigger,
                          .StimRate = StimRate,
                          .OpMode = OpMode,
                          .DataMode = DataMode,
                          .Buffers = Buffers,
                          .TrigDist = TrigDist,
                          .ChannelList = {},
                          .BoardRate = 0};
    // Mode 2 is also the initial value of m_dataMode, so GetVoltageBlock, which insists on mode 1,
    // refuses until a set-up has been accepted.
    if (DataMode == 2) {
        ReportError(QStringLiteral("illegal read data mode"));
        return false;
    }
    // The log shows the rate, not the period: 0.001 s appears as 1000. A period of 0 is logged as
    // 0 instead of being divided by.
    WriteDebugLine(kLogADU, Format(QStringLiteral("Set AD Parameters CMask=%d, SC=%d, SR=%f, OpMode=%s, DataMd=%s, "
                                                  "Bufs=%d, TDist=%d"),
                                   {int(params.ChannelMask), SampleCount, SamplePeriod != 0 ? 1.0 / SamplePeriod : 0.0,
                                    OpModeName(OpMode), DataModeName(DataMode), Buffers, TrigDist}));
    // The mask is taken even when the trigger monitor is refused; the rest of the set-up is not.
    m_format.ChannelMask = params.ChannelMask;
    m_format.TriggerChannelFirst = false;
    // An empty text means accepted; anything else is the reason shown to the user.
    const QString refusal = m_driver->PrepareTriggerMonitor(params);
    if (!refusal.isEmpty()) {
        ReportError(refusal);
        return false;
    }
    m_format = AcqFormatOf(params);
    m_params = params;
    m_dataMode = DataMode;
    return m_driver->SetADParameters(params);
}

// The replay file and the stream are in place before the driver starts, so the first block finds
// both. If the start fails the stream is closed again, leaving nothing half open.
bool TDevCtrl::StartADU()
{
    m_simulation.SetReplayFile(ReplayFile);
    if (!OpenStream()) return false;
    if (m_driver->Start()) return true;
    CloseStream();
    return false;
}

void TDevCtrl::StopADU()
{
    CloseStream();
    m_driver->Stop();
    // The output is closed only if the monitor has used it. PlayAudioBlock then drops its blocks
    // until the output is open again, although m_audioOn keeps its value.
    if (m_audioCreated) AudioOut().Close();
}

bool TDevCtrl::StartInternalTrigger(float Freq)
{
    return m_driver->StartInternalTrigger(Freq);
}

// Asks the driver to stop, then waits until it no longer reports a running trigger. False means
// the time ran out, so the trigger may still be running.
bool TDevCtrl::StopInternalTrigger()
{
    m_driver->RequestStopInternalTrigger();
    // The counters' service-done events may never come from a hung driver: wait a bounded time.
    if (WaitProcessingMessages(kStopTriggerTimeoutMs, [this] { return !m_driver->InternalTriggerRunning(); }))
        return true;
    ReportError(QStringLiteral("The internal trigger did not stop within 2 s - check the A/D board and its driver"));
    return false;
}

// Fetches one block and applies the channel gains in place. Monitor and stream are served first
// and so get samples without gain: with gain 2 a sample of 0.5 is streamed as 0.5 and handed out
// as 1.0. Applying the gain earlier would change the stream, which receives its gains separately.
bool TDevCtrl::GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance)
{
    if (m_dataMode != 1) {
        ReportError(QStringLiteral("Data mode must be \"voltage\""));
        return false;
    }
    if (!m_driver->GetVoltageBlock(Buffers, BlockNo, Distance)) return false;
    PlayAudioBlock(Buffers);
    WriteStreamBlock(Buffers);
    for (int i = 0; i < m_format.Span; ++i) {
        // With the trigger channel first, position 0 is channel index 7, position 1 is index 0,
        // position 2 is index 1 and so on.
        const int c = m_format.TriggerChannelFirst ? (i + 7) % 8 : i;
        // Channels outside the mask or without a buffer are left untouched.
        if (!(m_format.ChannelMask & (1u << c)) || !Buffers[c]) continue;
        const float gain = ChannelGain[size_t(c)];
        float *samples = Buffers[c];
        for (uint32_t s = 0; s < m_format.SampleCount; ++s)
            samples[s] *= gain;
    }
    return true;
}

// Channel counts from 1 to 8. Anything else switches the monitor off and selects channel 1, even
// with On set.
void TDevCtrl::SetAudioMonitor(bool On, int Channel, int Skip)
{
    if (Channel < 1 || Channel > 8) {
        m_audioOn = false;
        m_audioChannel = 1;
    } else {
        m_audioOn = On;
        m_audioChannel = Channel;
    }
    // Number of blocks to drop before playing; a negative value keeps the present count.
    if (Skip >= 0) m_audioSkip = Skip;
    if (!m_audioOn) return;
    TAudio &audio = AudioOut();
    // The device is queried once per controller. The flag also tells StopADU that there is an
    // output to close.
    if (!m_audioCreated) {
        m_audioCreated = true;
        if (!audio.QueryDevice()) WriteDebugLine(kLogADU, QStringLiteral("Audio: no output device for the monitor"));
    }
    // SampleDist is a float, so its reciprocal need not be a whole number; rounding turns a
    // distance of 0.0005 s into 2000 samples per second. Without a positive distance the output
    // keeps its format.
    if (m_format.SampleDist > 0) audio.SetFormat(int(Round(1.0 / m_format.SampleDist)));
    // Blocks are only played on an open output; nobody else opens it for the monitor. A failed
    // open logs its error and leaves the monitor silent.
    if (!audio.IsOpen() && !audio.Open()) return;
}

void TDevCtrl::PlayAudioBlock(float *const Buffers[8])
{
    if (!m_audioCreated || !m_audioOn) return;
    // The monitor counts channels from 1, mask bits and buffers from 0.
    const int c = m_audioChannel - 1;
    if (!(m_format.ChannelMask & (1u << c)) || !Buffers[c]) return;
    TAudio &audio = AudioOut();
    if (!audio.IsOpen()) return;
    // A skip of 2 drops two blocks and plays the third. Blocks that return earlier, for instance
    // because the output is closed, do not count.
    if (m_audioSkip > 0) {
        --m_audioSkip;
        return;
    }
    int16_t *data = nullptr;
    const int slot = audio.GetBuffer(int(m_format.SampleCount), data);
    // Without a buffer the block is dropped rather than waited for, so the monitor does not hold
    // up the recording.
    if (slot == 0 || !data) return;
    // Limited to the 16-bit range, because a plain cast would wrap: 40000 counts would become
    // -25536 instead of 32767.
    for (uint32_t s = 0; s < m_format.SampleCount; ++s)
        data[s] = int16_t(std::clamp(SignalToAdcCounts(Buffers[c][s]), -32768, 32767));
    if (!audio.PlayBuffer(slot))
        WriteDebugLine(kLogADU, QStringLiteral("Audio: block not played, error %1").arg(audio.LastResult()));
}

// Logger II gets the mode whenever it exists, even while the simulation is the driver in use.
void TDevCtrl::SetLoggerTestMode(int Mode)
{
    if (m_loggerII)
        m_loggerII->SetTestSignalMode(Mode);
    else
        m_driver->SetTestSignalMode(Mode);
}

void TDevCtrl::WriteAmplifier(const uint8_t Settings[8], int Ampl, int Count)
{
    if (LogActive(kLogADU)) {
        QString vals;
        for (int i = 0; i < 8; ++i)
            vals += IntToHex(Settings[i], 2);
        WriteDebugLine(kLogADU, QStringLiteral("Devctrl: Prog Ampl #%1/%2, Vals: %3").arg(Ampl).arg(Count).arg(vals) +
                                    m_driver->AmplifierNote(Ampl));
    }
    // Only the Logger II call takes Count. The pointer comparison keeps the write away from the
    // logger while the simulation is in use; it then goes to the simulation driver.
    if (m_loggerII && m_driver == m_loggerII.get())
        m_loggerII->WriteAmplifier(Settings, Ampl, Count);
    else
        m_driver->WriteAmplifier(Settings, Ampl);
}

// With a handler set the error is passed on and not stored. Without one only the latest text is
// kept, for ErrorPending and LastError. Empty texts are ignored.
void TDevCtrl::ReportError(const QString &Text)
{
    if (Text.isEmpty()) return;
    if (m_onError) {
        m_onError(Text, 0);
        return;
    }
    m_errorPending = true;
    m_lastError = Text;
}

// Without a stimulator PC the SBC trigger stays off, whatever Value says.
void TDevCtrl::SetSBCTrigger(bool Value)
{
    m_sbcTrigger = m_stimulatorPC && Value;
}

// BioMode is set before ProgramTrigger runs, since the routing depends on it: it suppresses the
// trigger outputs. An unchanged value returns early and writes nothing.
void TDevCtrl::SetBioMode(bool Value)
{
    if (Value == BioMode) return;
    BioMode = Value;
    if (m_usbAdu) m_usbAdu->SetStillMode(Value);
    if (m_loggerII) m_loggerII->SetBioMode(Value);
    ProgramTrigger();
}

// Sends TrigIn, TrigOut and BioMode to the first device found: USB logger, Logger II, then the
// gates of the connector board. Changing the public fields alone has no effect on the hardware
// until this is called.
void TDevCtrl::ProgramTrigger()
{
    TGeneralData &data = GeneralData();
    if (!data.SysIni) return;
    WriteDebugLine(kLogDevice, Format(QStringLiteral("Program Trigger: In=%s, Out=%s, Bio=%d"),
                                      {TrigInName(TrigIn), TrigOutName(TrigOut), BioMode ? 1 : 0}));
    // On the loggers only these three outputs switch the trigger output on; toMGF and toFlash, for
    // example, leave it off.
    const bool outputs = !BioMode && (TrigOut == toAEP || TrigOut == toGF || TrigOut == toExtOut);
    if (m_usbAdu) {
        const QString section = m_usbAdu->DeviceSection();
        // The input value goes in unshifted and the output value eight bits higher: settings of 1
        // and 2 give 0x201. Sources other than tiSBC and tiExt1 leave the input part at 0.
        uint32_t word = 0;
        if (TrigIn == tiSBC)
            word = uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("SBCTrigger"), 1));
        else if (TrigIn == tiExt1)
            word = uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("ExtTrigger"), 3));
        if (outputs) word |= uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("TriggerOut"), 2)) << 8;
        m_usbAdu->SetTriggerWord(word);
        return;
    }
    if (m_loggerII) {
        const QString section = QStringLiteral("USBLXII");
        // Unlike above, the output setting is combined without a shift, so the ini value must
        // already hold its final bit: 3 and 256 give 0x103.
        uint32_t word = 0;
        if (TrigIn == tiSBC)
            word = uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("SBCTrigger"), 3));
        else if (TrigIn == tiExt1)
            word = uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("GFTrigger"), 5));
        if (outputs) word |= uint32_t(data.SysIni->ReadOrAddInteger(section, QStringLiteral("GFTrigOut"), 256));
        m_loggerII->SetTriggerWord(word);
        return;
    }
    WriteDebugLine(kLogDevice,
                   QStringLiteral("Program KPCI Trigger via Board ") + QString::number(int(data.ConnectorBoard)));
    // m_trigDist comes from SetADParameters, which does not write gates itself; a new distance
    // reaches the board with the next ProgramTrigger.
    for (const TGateValue &gate : TriggerGates(data.ConnectorBoard, {TrigIn, TrigOut, BioMode, m_trigDist > 0}))
        WriteGate(gate.Gate, gate.Value);
}

// Does nothing without a PCI board or when the connector board in use has no register for the
// gate, so callers need not check either.
void TDevCtrl::WriteGate(uint8_t Gate, int Value)
{
    if (!m_kpci) return;
    const std::optional<int> reg = GateRegister(GeneralData().ConnectorBoard, Gate);
    if (!reg) return;
    WriteDebugLine(kLogDevice, Format(QStringLiteral("Gate %-04s: %02xH (=%03d)"), {GateName(Gate), Value, Value}));
    WriteBusRegister(*reg, Value);
}

// False without a PCI board, when the connector board has no writes for this register, or when
// playing them fails. The test of m_kpci has to come first, as the pointer is dereferenced further
// on.
bool TDevCtrl::WriteBusRegister(int Register, int Value)
{
    const TConnectorBoard board = GeneralData().ConnectorBoard;
    const TPortWrites writes = BusWrites(board, Register, Value);
    return m_kpci && !writes.empty() && PlayPortWrites(*m_kpci, writes, [board](const TPortWrite &write, bool failed) {
               WriteDebugLine(kLogDevDetails, BusWriteLogLine(board, write, failed));
           });
}

// The values are matched by position, so the order must follow the fields of TBusModules. Swapping
// two of the bool values would still compile.
TBusModules TDevCtrl::BusModules() const
{
    return {GFMode, GFLo3, GFLo4, GFLo5,   GFLo6,     GFLo7,         GFHi0,     GFHi1,
            GFHi2,  GFHi3, GFHi4, GFHiTop, m_mgfProg, m_gogglesProg, m_flashG2, LEDValue};
}

void TDevCtrl::ProgramBusModule(uint8_t Module)
{
    // ResetModule loads the start value from the ini unmasked, so it is cut to four bits here: 31
    // becomes 15. This comes before the board check so that MGFProg is right with the loggers too.
    m_mgfProg &= 0x0F;
    if (GeneralData().ConnectorBoard == TConnectorBoard::None) return;
    for (const TGateValue &gate : ModuleGates(Module, BusModules()))
        WriteGate(gate.Gate, gate.Value);
}

// Puts one module back to its start values. Module 0 stands for none; numbers without a case, such
// as 6 and 10, are logged but change nothing.
void TDevCtrl::ResetModule(uint8_t Module)
{
    if (Module > 0) WriteDebugLine(kLogCDT, QStringLiteral("Devc: reset device ") + QString::number(Module));
    switch (Module) {
    case 1: {
        // Unpacks the start word bit by bit. For 0x20109, GFMode is 1, GFLo3 and GFHi0 are true,
        // the other flags false, and GFHiTop is 2.
        const uint32_t v = m_ganzfeldInit;
        GFMode = uint8_t(v & 3); // bit 2 is not taken over
        GFLo3 = v & 0x08;
        GFLo4 = v & 0x10;
        GFLo5 = v & 0x20;
        GFLo6 = v & 0x40;
        GFLo7 = v & 0x80;
        GFHi0 = v & 0x100;
        GFHi1 = v & 0x200;
        GFHi2 = v & 0x400;
        GFHi3 = v & 0x800;
        GFHi4 = v & 0x1000;
        GFHiTop = uint8_t((v >> 16) & 7);
        ProgramBusModule(1);
        break;
    }
    case 2:
        m_mgfProg = m_mgfInit;
        ProgramBusModule(2);
        break;
    case 3:
        m_gogglesProg = m_gogglesInit;
        ProgramBusModule(3);
        break;
    case 4:
        LEDValue = m_ledBarInit;
        ProgramBusModule(4);
        break;
    case 5: ProgramAEP(true); break;
    case 7:
        // SEP5() would create and open the device, so existence is tested first; a reset is no
        // reason to open a stimulator.
        if (m_sep5) ResetSEP5();
        break;
    case 8:
        if (m_sep100) ResetSEP100();
        break;
    // Unlike the two stimulators above, this creates the flash unit if needed. As InitHardware
    // resets the modules, the object exists from then on, even if it was not opened.
    case 9: FlashUnit().Reset(); break;
    default: break;
    }
}

void TDevCtrl::ResetAllModules()
{
    for (uint8_t m = 1; m <= 10; ++m)
        ResetModule(m);
    m_lastModule = 0;
    ActiveModule = 0;
    ClearOutputProgram();
    // Resetting module 5 can leave TrigIn at tiTimer, so the input is switched off after the loop
    // and the routing written once more.
    TrigIn = tiOff;
    ProgramTrigger();
}

// Going from module 1 to module 2 first resets 1, then programs 2. Programming the same module
// again skips the reset.
bool TDevCtrl::ProgramActiveModule()
{
    if (m_lastModule != ActiveModule) {
        ResetModule(m_lastModule);
        m_lastModule = ActiveModule;
    }
    switch (ActiveModule) {
    case 5: return ProgramAEP(false);
    // These calls create and open the device on first use. Their failures do not show in the
    // return value, which is true for all modules but 5.
    case 7: SEP5().Program(*m_sep5Settings, false); break;
    case 8: SEP100().Program(*m_sep100Settings, false); break;
    case 9: (void)FlashUnit().Program(m_flashSettings); break;
    default: ProgramBusModule(ActiveModule); break;
    }
    return true;
}

// The module is programmed before the routing, so it has its new settings when the trigger is
// connected.
void TDevCtrl::ProgramModuleAndTrigger()
{
    ProgramActiveModule();
    ProgramTrigger();
}

// Sends the GF fields as they stand, so the caller fills them first. A reset of module 1 replaces
// them with the start values.
void TDevCtrl::ProgramGanzfeld()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program GF"));
    ActiveModule = 1;
    TrigIn = SbcOrTimer();
    TrigOut = toGF;
    ProgramModuleAndTrigger();
}

void TDevCtrl::ProgramMGF(int Prog)
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program MGF: ") + QString::number(Prog));
    ActiveModule = 2;
    // Only the low four bits count: 18 selects program 2.
    m_mgfProg = Prog & 0x0F;
    TrigIn = SbcOrTimer();
    TrigOut = toMGF;
    ProgramModuleAndTrigger();
}

void TDevCtrl::ProgramFlashGoggles(int Prog)
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program flash goggles: ") + QString::number(Prog));
    ActiveModule = 3;
    m_gogglesProg = Prog;
    TrigIn = SbcOrTimer();
    TrigOut = toFlash;
    ProgramModuleAndTrigger();
}

bool TDevCtrl::ProgramAEPA(const uint32_t Words[3])
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program AEPA"));
    ActiveModule = 5;
    std::copy_n(Words, 3, m_aepWords.begin());
    // ProgramTrigger is not called here because ProgramAEP chooses the routing and writes it
    // itself.
    return ProgramActiveModule();
}

void TDevCtrl::ProgramPatternHH()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program Pattern HH"));
    ActiveModule = 10;
    TrigIn = SbcOrTimer();
    TrigOut = toGF;
    if (m_usbAdu) {
        ProgramTrigger();
        m_usbAdu->SetStimDevice(46, 0, 0);
    } else
        ProgramModuleAndTrigger();
}

void TDevCtrl::ProgramG380Trigger(bool ViaBnc)
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program G380"));
    if (ActiveModule != 0) ResetModule(ActiveModule);
    ActiveModule = 0;
    if (ViaBnc) {
        const int input = FindBncInput(5);
        // Inputs 1 and 2 have trigger sources of their own; any other result falls back to tiExt.
        TrigIn = input == 1 ? tiExt1 : input == 2 ? tiExt2 : tiExt;
        TrigOut = toOff;
    } else {
        TrigIn = SbcOrTimer();
        TrigOut = toGF;
    }
    ProgramModuleAndTrigger();
}

void TDevCtrl::ProgramExternalOutput(int Prog, int Value, int Extra)
{
    // The reset comes before the routing is chosen because resetting module 5 rewrites TrigIn and
    // TrigOut.
    if (ActiveModule != 0) ResetModule(ActiveModule);
    ActiveModule = 0;
    TrigIn = tiTimer;
    TrigOut = toExtOut;
    // Without a logger the routing is stored in the fields but nothing is sent.
    if (m_usbAdu) {
        ProgramTrigger();
        m_usbAdu->SetStimDevice(Prog, uint32_t(Value), Extra);
    } else if (m_loggerII) {
        ProgramTrigger();
        m_loggerII->SetOutputProgram(Prog, uint32_t(Value));
    }
}

void TDevCtrl::ClearOutputProgram()
{
    if (m_usbAdu)
        m_usbAdu->ResetStimDevice();
    else if (m_loggerII)
        m_loggerII->ClearOutputProgram();
}

// Takes tiSBC directly instead of SbcOrTimer, so it applies even while SBCTrigger is false.
// Selecting module 0 resets the module programmed last.
void TDevCtrl::SelectSBCTriggerOnly()
{
    ActiveModule = 0;
    TrigIn = tiSBC;
    TrigOut = toOff;
    ProgramModuleAndTrigger();
}

// Sends the acoustic stimulator's word by the first way available: connector board, USB logger or
// Logger II. A reset sends a fixed word and leaves m_aepWords alone. The result is false only when
// the port writes fail; without a device it is true.
bool TDevCtrl::ProgramAEP(bool Reset)
{
    const uint32_t word = Reset ? 0x2000000u : m_aepWords[0];
    const TConnectorBoard board = GeneralData().ConnectorBoard;
    const QString hex = IntToHex(word, 8);
    const TPortWrites writes = AepWrites(board, word);
    // An empty list means this board has no writes for the word; the loggers are then tried.
    if (m_kpci && !writes.empty()) {
        // On this board the trigger is off both ways, for programming as well as for a reset.
        if (board == TConnectorBoard::KB40C3) {
            WriteDebugLine(kLogAep, QStringLiteral("Prog AEP via KPCI/C3 addr. port: trg off/off, data=0x") + hex);
            TrigIn = tiOff;
            TrigOut = toOff;
        } else {
            WriteDebugLine(kLogAep,
                           QStringLiteral("Prog AEP via KPCI/C2 data port: trg in=CTC/out=Aep, data=0x") + hex);
            TrigIn = tiTimer;
            TrigOut = toAEP;
        }
        // The word is written before the routing, and the routing is written even if the word
        // failed. On the loggers below the order is reversed: trigger word first, then data.
        const bool written = PlayPortWrites(*m_kpci, writes);
        ProgramTrigger();
        return written;
    }
    if (m_usbAdu) {
        if (Reset) {
            WriteDebugLine(kLogAep, QStringLiteral("Reset AEP via USB-LX (Trg in/out off, Data off)"));
            TrigIn = tiOff;
            TrigOut = toOff;
        } else {
            WriteDebugLine(kLogAep, QStringLiteral("Prog AEP via USB-LX: trg in=CTC/out=Aep, data=0x") + hex);
            TrigIn = tiTimer;
            TrigOut = toAEP;
        }
        ProgramTrigger();
        m_usbAdu->SetStimDevice(51, word, 0);
    } else if (m_loggerII) {
        if (Reset) {
            WriteDebugLine(kLogAep, QStringLiteral("Reset AEP via USB-LX2 (Trg in/out off, Data off)"));
            TrigIn = tiOff;
            TrigOut = toOff;
        } else {
            WriteDebugLine(kLogAep, QStringLiteral("Prog AEP via USB-LX2: trg in=CTC/out=Aep, data=0x") + hex);
            TrigIn = tiTimer;
            TrigOut = toAEP;
        }
        ProgramTrigger();
        m_loggerII->SetOutputProgram(51, word);
    }
    return true;
}

// Creates and opens the device on first use. The handler is set before Open so that opening errors
// are reported. A reference comes back even if opening failed; IsSEP5Present tells whether the
// device identified itself.
TUSBSep &TDevCtrl::SEP5()
{
    if (!m_sep5) {
        m_sep5 = std::make_unique<TUSBSep>();
        m_sep5->SetOnError([this](const QString &Text, int) { ReportError(Text); });
        m_sep5->Open(TUSBSep::dtSep5);
    }
    return *m_sep5;
}

TUSBSep &TDevCtrl::SEP100()
{
    if (!m_sep100) {
        m_sep100 = std::make_unique<TUSBSep>();
        m_sep100->SetOnError([this](const QString &Text, int) { ReportError(Text); });
        m_sep100->Open(TUSBSep::dtSep100);
    }
    return *m_sep100;
}

// Opening is tried just once, at creation, and only if the unit is enabled in the device list.
// Enabling it later does not open it here, though the object can still be called.
TNidluxCtrl &TDevCtrl::FlashUnit()
{
    if (!m_flash) {
        m_flash = new TNidluxCtrl(this);
        m_flash->SetOnError([this](const QString &Text, int) { ReportError(Text); });
        const TStimDevs *devs = GeneralData().StimDevs;
        if (devs && devs->IsDevEnabled(kFlashUnitDevId)) m_flash->Open();
    }
    return *m_flash;
}

// A current-only call reaches a device that exists and selects nothing; otherwise the
// stimulator is selected with its routing and programmed in full.
void TDevCtrl::ProgramSEP5(const TZQStimSEP *Settings, bool CurrentOnly)
{
    // The settings are copied before the device is checked, so a current-only call without a
    // device goes on to full programming with the new values.
    if (Settings) m_sep5Settings->Assign(*Settings);
    if (CurrentOnly && m_sep5) {
        m_sep5->Program(*m_sep5Settings, true);
        return;
    }
    SelectSEP(7, QStringLiteral("USB SEP 5mA"));
}

void TDevCtrl::ProgramSEP100(const TZQStimSEP *Settings, bool CurrentOnly)
{
    if (Settings) m_sep100Settings->Assign(*Settings);
    if (CurrentOnly && m_sep100) {
        WriteDebugLine(kLogCDT, QStringLiteral("Devc: program USB SEP 100mA current"));
        m_sep100->Program(*m_sep100Settings, true);
        return;
    }
    SelectSEP(8, QStringLiteral("USB SEP 100mA"));
}

// Module must be 7 or 8, the numbers ProgramActiveModule uses for the two stimulators. The
// settings have to be copied beforehand, as programming reads them from the controller.
void TDevCtrl::SelectSEP(uint8_t Module, const QString &Name)
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: program ") + Name);
    ActiveModule = Module;
    TrigIn = tiTimer;
    TrigOut = toGF;
    ProgramModuleAndTrigger();
}

void TDevCtrl::StartSEP5()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: start USB SEP 5mA"));
    SEP5().Start();
}

// Start and stop both go through SEP5(), so either one creates and opens the device if there is
// none yet.
void TDevCtrl::StopSEP5()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: stop USB SEP 5mA"));
    SEP5().Stop();
}

// A reset leaves the stimulator at its smallest current.
void TDevCtrl::ResetSEP5()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: reset USB SEP 5mA"));
    SEP5().ProgramMinimum();
}

void TDevCtrl::StartSEP100()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: start USB SEP 100mA"));
    SEP100().Start();
}

void TDevCtrl::StopSEP100()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: stop USB SEP 100mA"));
    SEP100().Stop();
}

void TDevCtrl::ResetSEP100()
{
    WriteDebugLine(kLogCDT, QStringLiteral("Devc: reset USB SEP 100mA"));
    SEP100().ProgramMinimum();
}

// Asks through SEP5(), so a query also creates a missing device; IsSEP5Present answers without
// doing so.
bool TDevCtrl::GetSEP5Current(int &Current)
{
    return SEP5().GetCurrentStatus(Current);
}

bool TDevCtrl::GetSEP100Current(int &Current)
{
    return SEP100().GetCurrentStatus(Current);
}

bool TDevCtrl::IsSEP5Present() const
{
    return m_sep5 && m_sep5->Identified();
}

bool TDevCtrl::IsSEP100Present() const
{
    return m_sep100 && m_sep100->Identified();
}

// A missing device counts as off, and the short circuit keeps the call from creating one.
bool TDevCtrl::SEP5Off()
{
    return !m_sep5 || m_sep5->DeviceOff();
}

bool TDevCtrl::SEP100Off()
{
    return !m_sep100 || m_sep100->DeviceOff();
}

void TDevCtrl::SetSEP5Notify(QObject *Window)
{
    SEP5().SetNotifyWindow(Window);
}

void TDevCtrl::SetSEP100Notify(QObject *Window)
{
    SEP100().SetNotifyWindow(Window);
}

// The settings are kept in the controller because ProgramActiveModule reads them from there when
// it programs module 9.
void TDevCtrl::ProgramFlashDevice(const TNidluxSettings &Settings)
{
    m_flashSettings = Settings;
    ActiveModule = 9;
    TrigIn = SbcOrTimer();
    TrigOut = toAEP;
    ProgramModuleAndTrigger();
}

void TDevCtrl::ListFlashPrograms(int Kind, int Colour, QStringList &List)
{
    FlashUnit().GetProgramNames(Kind, Colour, List);
}

void TDevCtrl::SetFlashButtonNotify(QObject *Window)
{
    // Without this test FlashUnit() would create a unit just to clear its window.
    if (!Window && !m_flash) return;
    FlashUnit().SetNotifyWindow(Window);
}

void TDevCtrl::ReadFlashPrograms()
{
    FlashUnit().ReadProgramsFromDevice();
}

// That the object exists says little, since a reset of module 9 creates it; the unit itself has to
// report the connection.
bool TDevCtrl::IsFlashDeviceConnected() const
{
    return m_flash && m_flash->IsConnected();
}
