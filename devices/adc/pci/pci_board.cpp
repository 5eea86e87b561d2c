/*
 * Runs a PCI A/D board through driver requests for analog input, analog output, digital I/O and
 * two counters. Open checks the board and leaves simulation; SetADParameters or SetADChannelList
 * describes an analog-input task, Start executes it, and driver events return through
 * OnDriverEvent, which updates the states and calls the handlers. A filled buffer gets a serial
 * number; GetVoltageBlock takes the lowest one, spreads its interleaved samples over the channel
 * buffers and frees it. Requests keep their properties between calls, so Start sets Req_op again
 * after a status query has changed it.
 */
#include "devices/adc/pci/pci_board.h"

#include "common/config/general_data.h"
#include "common/dialogs/handler_guard.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/pci/driver_linx.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/registry/registry.h"
#include "platform/wait/wait.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Subsystem codes of the driver.
constexpr int kSubAI = 1;
constexpr int kSubAO = 2;
constexpr int kSubDI = 3;
constexpr int kSubDO = 4;
constexpr int kSubCT = 5;

// Index of each request among the board's requests, for the event routing.
constexpr int kSRAnalogIn = 0;
// Counter n is routed as kSRCounter0 + n, so the two counters report as 3 and 4, and ServiceDone
// subtracts this again.
constexpr int kSRCounter0 = 3;

// The driver's default analog-input clock channel.
constexpr int kAIClock = 253;
constexpr int kTaskFlagsDio = int(0xFFFFC000u);

// Open takes the board as installed when this key holds a Model value, and looks for the driver
// library after that.
const QString kModelKey = QStringLiteral("Hardware\\devicemap\\driverlinx\\kpci3100\\device0\\parameters");

// Waits at least 5 microseconds; the scheduler may make it longer, which slows a long series of
// port writes but does not disturb their order.
void SettlePause()
{
    std::this_thread::sleep_for(std::chrono::microseconds(5));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCustomKpci

TCustomKpci::TCustomKpci(QObject *Owner) : QObject(Owner)
{
    // The setting is read once, here, so a later change in the file needs a new board object.
    // Without a system ini file the member keeps its initial value.
    if (TExtInifile *ini = GeneralData().SysIni)
        m_fallingTrigger = ini->ReadOrAddBool(QStringLiteral("KPCI"), QStringLiteral("FallingTrigger"), false);
}

TCustomKpci::~TCustomKpci() = default;

// Simulation can be entered at will but left only with an available board; otherwise the mode
// stays as it is and an error is reported.
void TCustomKpci::SetSimulationMode(bool Value)
{
    if (Value == m_simMode) return;
    if (Value || m_boardAvail)
        m_simMode = Value;
    else
        ReportError(QStringLiteral("cannot reset sim mode, board not avail"), 0);
}

// Logs the error and passes it to the handler. Without a handler the text is held for
// SetErrorHandler; a second error replaces the first, and the code survives in the log alone. An
// empty text is dropped altogether.
void TCustomKpci::ReportError(const QString &Msg, int Code)
{
    if (Msg.isEmpty()) return;
    WriteDebugLine(kLogADU, QStringLiteral("ADU error: ") + Msg + QStringLiteral(" cd:") + QString::number(Code));
    if (m_errorHandler) {
        m_errorHandler(Msg, Code);
    } else {
        m_errorPending = true;
        m_errorText = Msg;
    }
}

// A new handler learns at once what went wrong before it was set: the held error first, or else
// the failure of the last port write. Setting an empty handler leaves a held error waiting for the
// next one.
void TCustomKpci::SetErrorHandler(TStatNotifier Handler)
{
    m_errorHandler = std::move(Handler);
    if (!m_errorHandler) return;
    if (m_errorPending) {
        // Cleared before the call, so the held error is handed over once.
        m_errorPending = false;
        m_errorHandler(m_errorText, 0);
    } else if (m_portError) {
        m_errorHandler(DriverMessage(), m_lastResult);
    }
}

// Carries out a request and keeps its result and message in m_lastResult and m_lastMessage, where
// 0 means success. The next request overwrites both, so callers report them right after a failure.
int TCustomKpci::Execute(TDriverLinxSR &Request)
{
    // A request the driver could not create has no result of its own: it failed.
    if (!Request.Handle()) {
        m_lastResult = -1;
        m_lastMessage = QStringLiteral("driver request not available");
        return m_lastResult;
    }
    Request.Execute();
    m_lastResult = Request.Res_result();
    m_lastMessage = Request.Message();
    return m_lastResult;
}

// The message comes from the digital I/O request, whichever request was executed last.
QString TCustomKpci::DriverMessage() const
{
    return m_dioRequest ? m_dioRequest->Message() : QString();
}

// Configures a port and remembers its mode for ports 0 to 2. It rewrites the shared digital I/O
// request, so a port selected before must be selected again before the next write.
void TCustomKpci::SetDigitalPortMode(int Ruri, int Mode)
{
    if (m_simMode || !m_dioRequest) return;
    // The mode counts as unknown until the driver has accepted the new one; after a failure the
    // next SelectOutputPort therefore configures the port again.
    if (Ruri >= 0 && Ruri < 3) m_portModes[size_t(Ruri)] = -1;
    TDriverLinxSR &r = *m_dioRequest;
    r.Set("Req_device", m_deviceNo);
    r.Set("Req_subsystem", kSubDO);
    r.Set("Req_mode", 0);
    r.Set("Req_op", 5);
    r.ClearEvents();
    r.Set("Evt_Tim_type", 10);
    r.Set("Evt_Tim_dioChannel", Ruri);
    r.Set("Evt_Tim_dioMode", 0);
    r.ClearChannelsAndBuffers();
    r.Set("Sel_taskFlags", kTaskFlagsDio);
    // Replaces the output subsystem set above, so the request executes for the subsystem given by
    // Mode.
    r.Set("Req_subsystem", Mode);
    if (Execute(r) != 0)
        ReportError(m_lastMessage, m_lastResult);
    else if (Ruri >= 0 && Ruri < 3)
        m_portModes[size_t(Ruri)] = Mode;
}

// Describes a single-value write to the port without executing it. WriteDigitalPort then has just
// the value to fill in, so many writes to one port need one selection.
void TCustomKpci::SelectOutputPort(int Ruri)
{
    if (m_simMode || !m_dioRequest) return;
    // State 4 marks a selection in progress and 5 a finished one; WriteDigitalPort refuses to
    // write in any state but 5.
    m_outputState = 4;
    // Must come before the description below, because configuring the port uses the same request
    // and would overwrite it.
    if (PortMode(Ruri) != kSubDO) SetDigitalPortMode(Ruri, kSubDO);
    TDriverLinxSR &r = *m_dioRequest;
    r.Set("Req_device", 0);
    r.Set("Req_subsystem", kSubDO);
    r.Set("Req_mode", 1);
    r.Set("Req_op", 0);
    r.ClearEvents();
    r.Set("Sel_chan_format", 0);
    r.Set("Sel_chan_N", 1);
    r.Set("Sel_chan_start", Ruri);
    r.Set("Sel_chan_stop", Ruri);
    r.Set("Sel_chan_startGainCode", 0);
    r.Set("Sel_chan_stopGainCode", 0);
    r.Set("Sel_buf_N", 0);
    r.Set("Sel_taskFlags", kTaskFlagsDio);
    m_outputState = 5;
}

// Returns true on failure, the reverse of most methods here. In simulation or without a request
// nothing is written and the write counts as done; without a selected port it fails with no
// report.
bool TCustomKpci::WriteDigitalPort(int Value, bool Settle)
{
    if (m_simMode || !m_dioRequest) return false;
    if (m_outputState != 5) return true;
    m_dioRequest->Set("Res_Sta_ioValue", Value);
    m_portError = Execute(*m_dioRequest) != 0;
    // The pause follows a successful write alone, as after a failure there is no new level to
    // settle.
    if (m_portError)
        ReportError(m_lastMessage, m_lastResult);
    else if (Settle)
        SettlePause();
    return m_portError;
}

// Shifts the eight setting bytes into the amplifier over port 2, lowest bit of each byte first,
// and then pulses the select line of the chosen amplifier. The first failed write ends the
// transfer; WriteDigitalPort has reported it by then.
void TCustomKpci::WriteAmplifierBits(const std::array<uint8_t, 8> &Settings, int Ampl)
{
    if (!m_boardAvail) return;
    if (Ampl < 1 || Ampl > 4) {
        ReportError(QStringLiteral("ill. ampl. no. (1..4): ") + QString::number(Ampl), 0);
        return;
    }
    // Port 2: select lines on bits 0-3 (low = selected), data on bit 4, clock on bit 5.
    constexpr int kNone = 15, kData = 16, kClock = 32;
    // Each value clears one of the four select bits: 14 is binary 1110, so amplifier 1 has bit 0
    // low, and 7 is 0111, so amplifier 4 has bit 3 low.
    static constexpr int kSelect[4] = {14, 13, 11, 7};
    SelectOutputPort(2);
    // Starts with no amplifier selected and with clock and data low.
    if (WriteDigitalPort(kNone, true)) return;
    for (uint8_t byte : Settings) {
        for (int b = 0; b < 8; ++b) {
            const int data = ((byte >> b) & 1) ? kData : 0;
            // Each bit is written with the clock high and again with it low, the data unchanged. A
            // 1 gives 15 + 16 + 32 = 63 and then 31; a 0 gives 47 and then 15. All 64 bits go out
            // with the select lines high.
            if (WriteDigitalPort(kNone + data + kClock, true)) return;
            if (WriteDigitalPort(kNone + data, true)) return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (WriteDigitalPort(kSelect[Ampl - 1], true)) return;
    // Takes the select line back high. Nothing follows that could depend on the result, so it is
    // not looked at.
    WriteDigitalPort(kNone, true);
}

// ---------------------------------------------------------------------------------------------
// TKPCI

TKPCI::TKPCI(QObject *Owner) : TCustomKpci(Owner) {}

// The handlers for data, start and done are dropped before Stop, because Stop processes events and
// could otherwise call into an owner that is itself going away.
TKPCI::~TKPCI()
{
    m_onDataAvail = nullptr;
    m_onTaskStart = nullptr;
    m_onTaskDone = nullptr;
    Stop();
    // Detach the events before the requests go, so no handler runs on a half-destroyed board.
    for (auto *r :
         {m_aiRequest.get(), m_aoRequest.get(), m_dioRequest.get(), m_ctRequest[0].get(), m_ctRequest[1].get()})
        if (r) r->SetEventHandler(nullptr);
    // The descriptor was created from the analog-input request's handle, so it goes before that
    // request.
    m_descriptor.reset();
    m_ctRequest[1].reset();
    m_ctRequest[0].reset();
    m_dioRequest.reset();
    m_aoRequest.reset();
    m_aiRequest.reset();
}

// Starts by assuming a board and withdraws that at the first test that fails: the Model entry, the
// library, the driver name, the initialisation, the feature map and the number of inputs.
// Simulation stays on until all have passed. A second call keeps the existing requests and repeats
// the tests from the driver name on.
bool TKPCI::Open(const QString &DeviceName)
{
    m_boardAvail = true;
    m_simMode = true;
    m_caps = TPciCapabilities();
    if (!m_aiRequest) {
        TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
        // A missing entry means that no board is installed. That is an ordinary case, so it ends
        // in simulation without an error report.
        if (reg.OpenKeyReadOnly(kModelKey) && reg.ValueExists(QStringLiteral("Model"))) {
            m_aiState = m_aoState = m_dioState = m_ctState = 0;
            QString why;
            m_library = TDriverLinxLibrary::Load(why);
            if (!m_library) {
                WriteDebugLine(kLogADU, QStringLiteral("KPCI driver library not loaded: ") + why);
                ReportError(QStringLiteral("driver not found"), 0);
                m_boardAvail = false;
                return false;
            }
            m_aiRequest = std::make_unique<TDriverLinxSR>(m_library);
            m_aoRequest = std::make_unique<TDriverLinxSR>(m_library);
            m_dioRequest = std::make_unique<TDriverLinxSR>(m_library);
            m_ctRequest[0] = std::make_unique<TDriverLinxSR>(m_library);
            m_ctRequest[1] = std::make_unique<TDriverLinxSR>(m_library);
            m_descriptor = std::make_unique<TDriverLinxLDD>(*m_aiRequest);
        } else {
            m_boardAvail = false;
        }
    }

    if (m_boardAvail) {
        TDriverLinxSR &ai = *m_aiRequest;
        ai.SetText("Req_DLL_name", DeviceName);
        // The name is read back as the test: if the request does not hold the name just set, the
        // driver has not taken it.
        const QString name = ai.Text("Req_DLL_name");
        if (name != DeviceName) {
            ReportError(QStringLiteral("driver not found"), 0);
            // Without its driver the board must not leave simulation later.
            m_boardAvail = false;
            return false;
        }
        ai.Set("Req_device", 0);
        ai.Set("Req_subsystem", 0);
        ai.Set("Req_mode", 0);
        ai.Set("Req_op", 4);
        ai.ClearEvents();
        ai.ClearChannelsAndBuffers();
        if (Execute(ai) != 0) {
            ReportError(QStringLiteral("init driver failed"), 0);
            m_boardAvail = false;
        } else {
            // The other requests are given the driver name once the initialisation has succeeded.
            for (auto *r : {m_aoRequest.get(), m_dioRequest.get(), m_ctRequest[0].get(), m_ctRequest[1].get()})
                r->SetText("Req_DLL_name", name);
        }
    }

    if (m_boardAvail) {
        // One bit stands for each subsystem. A map of 36, for example, has bits 2 and 5 set and
        // gives analog input and counters but no digital ports.
        const int features = m_descriptor->GetInt("Dev_FeatureMap");
        m_caps.Known = true;
        m_caps.DigitalOutput = features & (1 << 4);
        m_caps.DigitalInput = features & (1 << 3);
        m_caps.AnalogInput = features & (1 << 2);
        m_caps.Counter = features & (1 << 5);
        m_caps.AnalogInputs = m_descriptor->GetInt("AI_nChan");
        m_caps.DigitalInputs = m_descriptor->GetInt("DI_nChan");
        bool found = false;
        // Input and output share one request and one state, so either of the two makes digital I/O
        // available.
        if (features & ((1 << 4) | (1 << 3))) m_dioState = stAvailable, found = true;
        if (features & (1 << 2)) m_aiState = stAvailable, found = true;
        if (features & (1 << 1)) m_aoState = stAvailable, found = true;
        if (features & (1 << 5)) {
            m_ctCount = m_descriptor->GetInt("CT_nChan");
            // The descriptor's value is scaled to the seconds one clock tick lasts, the unit
            // StartInternalTrigger needs: 0.1 becomes 1e-7 s, a 10 MHz clock.
            for (int i = 0; i < 2; ++i)
                m_ctClock[size_t(i)] = m_descriptor->Get("CT_clock", i) * 1e-6;
            TDriverLinxSR &ct = *m_ctRequest[0];
            ct.Set("Req_subsystem", kSubCT);
            ct.Set("Req_mode", 0);
            ct.Set("Req_op", 4);
            ct.ClearEvents();
            Execute(ct);
            m_ctState = stAvailable;
            found = true;
        }
        m_boardAvail = found;
    }

    if (m_boardAvail) {
        // The channel code addresses inputs 0 to 7 and reads the trigger on input 7, so a board
        // with fewer than eight is not used.
        if (m_caps.AnalogInputs < 8) {
            m_boardAvail = false;
        } else {
            // Events are connected after the last test, so a board that was turned down delivers
            // none from this opening. Each handler adds the index that tells OnDriverEvent which
            // request is speaking.
            m_aiRequest->SetEventHandler(
                [this](int Event, int Arg1, int Arg2) { OnDriverEvent(kSRAnalogIn, Event, Arg1, Arg2); });
            for (int n = 0; n < 2; ++n)
                m_ctRequest[size_t(n)]->SetEventHandler(
                    [this, n](int Event, int Arg1, int Arg2) { OnDriverEvent(kSRCounter0 + n, Event, Arg1, Arg2); });
            // No port mode is known yet, so the first selection of a port configures it.
            m_portModes = {-1, -1, -1};
        }
    }

    // m_simMode is still true here: an available board switches it off, and for a missing one the
    // call changes nothing.
    SetSimulationMode(!m_boardAvail);
    return m_boardAvail;
}

// Sizes the array of the current data mode for one block and empties the other. It has to run
// after m_dataMode, m_span and m_samples are set, since GetVoltageBlock lets the driver write
// m_span * m_samples values into it. An array of the right size keeps its old contents.
void TKPCI::ResizeData()
{
    const size_t size = size_t(m_span) * size_t(m_samples);
    if (m_dataMode == 1) {
        m_rawData.clear();
        if (m_voltData.size() != size) m_voltData.assign(size, 0.0f);
    } else {
        m_voltData.clear();
        if (m_rawData.size() != size) m_rawData.assign(size, 0);
    }
}

// Sets up acquisition from a channel mask. The argument checks come before any member changes, so
// a set-up they reject leaves the earlier one in place. In simulation the layout is worked out in
// the same way, but no request is described.
bool TKPCI::SetADParameters(int ChannelMask, int SampleCount, int TrigCheck, int Buffers, uint8_t DataMode,
                            TOpMode OpMode, double SamplePeriod)
{
    Buffers = std::clamp(Buffers, 1, 64);
    if (m_aiState == stRunning) {
        ReportError(QStringLiteral("task is running, cannot setup"), 0);
        return false;
    }
    if (ChannelMask == 0 || ChannelMask >= 256) {
        ReportError(QStringLiteral("illegal channel mask"), 0);
        return false;
    }
    // Only counts and volts exist; anything else would leave the data array without a type.
    if (DataMode >= 2) {
        ReportError(QStringLiteral("illegal read data mode"), 0);
        return false;
    }
    if (TrigCheck != 0 && OpMode != omContExtern) {
        ReportError(QStringLiteral("Trigger check only in continuous extern mode allowed"), 0);
        return false;
    }
    if (SampleCount < 0) SampleCount = 0;

    m_dataMode = DataMode;
    m_bufferCount = Buffers;
    m_chanList.clear();
    // Inputs 0 to 5 can be recorded; bits 6 and 7 of the mask are dropped, so 0xC5 becomes 0x05.
    // Bit 7 comes back below when the trigger is to be checked.
    m_channelMask = ChannelMask & 0x3F;
    m_trigChannel = false;
    if (OpMode == omContExtern) {
        m_trigCheck = TrigCheck;
        if (TrigCheck != 0) {
            m_channelMask |= 0x80;
            m_trigChannel = true;
        }
        m_dataLost = 0;
    } else {
        m_trigCheck = 0;
    }

    m_channelCount = 0;
    int highest = -1;
    for (int b = 0; b < 6; ++b) {
        if (m_channelMask & (1 << b)) {
            ++m_channelCount;
            highest = b;
        }
    }
    // The board scans a run of channels, gaps included. Mask 0x05 selects two channels but has a
    // span of 3, since channel 1 is converted too and left out in GetVoltageBlock.
    m_span = highest + 1;
    if (m_trigChannel) {
        // With the trigger the scan begins at input 7 and wraps round to 0. Mask 0x05 then gives
        // first 7, last 2, a span of 4 and a channel count of 3; with no other channel the scan is
        // input 7 alone.
        m_firstChan = 7;
        m_lastChan = m_span > 0 ? m_span - 1 : 7;
        ++m_channelCount;
        ++m_span;
    } else {
        m_firstChan = 0;
        m_lastChan = m_span - 1;
    }
    WriteDebugLine(kLogADU,
                   Format(QStringLiteral("Logical channels: %d-%d, ccnt=%d"), {m_firstChan, m_lastChan, m_span}));

    m_samplePeriod = float(SamplePeriod);
    m_samples = SampleCount;
    m_opMode = OpMode;
    // Needs the span, sample count and data mode assigned above.
    ResizeData();

    if (!m_simMode && m_aiRequest) {
        TDriverLinxSR &r = *m_aiRequest;
        DescribeAITask(r);

        // The kit refuses a zero frequency; report it instead of leaving a half-described task.
        auto ticks = [&](double Seconds, int &Ticks) {
            if (r.SecsToTicks(kAIClock, Seconds, Ticks)) return true;
            ReportError(QStringLiteral("illegal sample period"), 0);
            return false;
        };
        r.Set("Evt_Tim_type", 8);
        r.Set("Evt_Tim_rateChannel", kAIClock);
        r.Set("Evt_Tim_rateGate", 1);
        // One period covers the whole block, so a single trigger starts all its conversions.
        if (OpMode == omContExtern) {
            int period = 0;
            if (!ticks(double(m_samplePeriod) * m_samples, period)) return false;
            // Spreads the conversions over 99.5 % of the period and rounds down, so that they end
            // before it does. With 100000 ticks, 100 samples and a span of 4, this gives 248 ticks
            // each, and 400 conversions take 99200. Zero samples or a zero span give 0 instead of
            // a division by zero.
            const int onCount = m_samples > 0 && m_span > 0 ? int(Trunc(period * 0.995 / m_samples / m_span)) : 0;
            r.Set("Evt_Tim_rateMode", 3);
            r.Set("Evt_Tim_rateClock", 15);
            r.Set("Evt_Tim_ratePeriod", period);
            r.Set("Evt_Tim_rateOnCount", onCount);
            r.Set("Evt_Tim_ratePulses", m_span * m_samples);
            WriteDebugLine(kLogADU, Format(QStringLiteral("rate prd=%d, rate on=%d, pulses=%d"),
                                           {period, onCount, m_span * m_samples}));
            // This mode uses the full 64 buffers, whatever number was asked for.
            m_bufferCount = 64;
        } else if (m_channelMask == 1) {
            int period = 0;
            if (!ticks(m_samplePeriod, period)) return false;
            r.Set("Evt_Tim_rateMode", 0);
            r.Set("Evt_Tim_rateClock", 0);
            r.Set("Evt_Tim_ratePeriod", period);
        } else {
            // Several channels are taken as a burst in each sample period, with conversions
            // 1/200000 s apart; a span of 4 takes about 20 microseconds, so the channels of one
            // sample lie close together.
            const double frame = m_samplePeriod != 0 ? 1.0 / double(m_samplePeriod) : 0.0;
            WriteDebugLine(kLogADU, Format(QStringLiteral("Set burst mode to Frame %f Burst %f %d Pulses, Ext=%d"),
                                           {frame, 200000.0, m_span, 0}));
            int period = 0, onCount = 0;
            if (!ticks(m_samplePeriod, period) || !ticks(1.0 / 200000.0, onCount)) return false;
            r.Set("Evt_Tim_rateMode", 3);
            r.Set("Evt_Tim_rateClock", 0);
            r.Set("Evt_Tim_ratePeriod", period);
            r.Set("Evt_Tim_rateOnCount", onCount);
            r.Set("Evt_Tim_ratePulses", m_span);
        }

        // Both extern modes start on this same digital condition and differ in their stop event.
        auto digitalStart = [&r] {
            r.Set("Evt_Str_type", 7);
            r.Set("Evt_Str_diChannel", -1);
            r.Set("Evt_Str_diMask", 1);
            r.Set("Evt_Str_diMatch", 0);
            r.Set("Evt_Str_diPattern", 0);
        };
        switch (OpMode) {
        case omSoft:
            r.Set("Evt_Str_type", 1);
            r.Set("Evt_Stp_type", 5);
            break;
        case omExtern:
            digitalStart();
            r.Set("Evt_Stp_type", 5);
            break;
        case omContExtern:
            digitalStart();
            r.Set("Evt_Stp_type", 1);
            break;
        case omFree:
            r.Set("Evt_Str_type", 1);
            r.Set("Evt_Stp_type", 1);
            break;
        // These two modes describe no task, so the set-up fails on a real board; in simulation
        // this switch is not reached.
        case omOff:
        case omAuto: return false;
        }

        const int gain = r.GainToCode(-2.0);
        // The channels are given as a range by its start and stop, with the same gain code at both
        // ends.
        r.Set("Sel_chan_format", 0);
        r.Set("Sel_chan_N", 2);
        r.Set("Sel_chan_start", m_firstChan);
        r.Set("Sel_chan_stop", m_lastChan);
        r.Set("Sel_chan_startGainCode", gain);
        r.Set("Sel_chan_stopGainCode", gain);
        // A driver buffer holds one block: every sample of every scanned channel, gaps and trigger
        // included.
        r.Set("Sel_buf_samples", m_samples * m_span);
        r.Set("Sel_buf_N", m_bufferCount);
        r.Set("Sel_buf_notify", 1);
        r.Set("Sel_taskFlags", 0);
    }
    // From here on Start finds a task to execute.
    m_aiState = stIdle;
    return true;
}

// Fills in the parts both set-ups share. The transfer mode is 2 when the descriptor names a DMA
// channel, else 3 when it names an interrupt, else 1; -1 stands for not there. The descriptor is
// created along with the analog-input request, so callers test that request first.
void TKPCI::DescribeAITask(TDriverLinxSR &Request) const
{
    Request.Set("Req_device", m_deviceNo);
    Request.Set("Req_subsystem", kSubAI);
    Request.Set("Req_op", 0);
    int mode = 1;
    if (m_descriptor->GetInt("AI_DMA0") != -1)
        mode = 2;
    else if (m_descriptor->GetInt("AI_IRQ") != -1)
        mode = 3;
    Request.Set("Req_mode", mode);
}

// Sets up acquisition from a list of inputs 0 to 7, converted in the given order, with raw counts
// as data. BoardRate counts single conversions over the whole list, not samples per channel.
bool TKPCI::SetADChannelList(const std::vector<int> &Channels, int SampleCount, int Buffers, TOpMode OpMode,
                             double BoardRate)
{
    Buffers = std::clamp(Buffers, 1, 64);
    if (m_aiState == stRunning) {
        ReportError(QStringLiteral("task is running, cannot setup"), 0);
        return false;
    }
    const bool inputsValid =
        !Channels.empty() && std::all_of(Channels.begin(), Channels.end(), [](int c) { return c >= 0 && c < 8; });
    if (!inputsValid) {
        ReportError(QStringLiteral("illegal channel mask"), 0);
        return false;
    }
    if (OpMode != omFree && OpMode != omSoft) {
        ReportError(QStringLiteral("illegal operating mode for a channel list"), 0);
        return false;
    }
    // Written as a negation so that NaN is refused together with zero and negative rates; isfinite
    // turns away infinity.
    if (!(BoardRate > 0) || !std::isfinite(BoardRate)) {
        ReportError(QStringLiteral("illegal sample period"), 0);
        return false;
    }

    m_dataMode = 0;
    m_bufferCount = Buffers;
    m_chanList = Channels;
    // A repeated input sets one mask bit but keeps its own place in the scan: the list 0, 0, 3
    // gives mask 9 and a span of 3.
    m_channelMask = 0;
    for (int c : Channels)
        m_channelMask |= 1 << c;
    m_trigChannel = false;
    m_trigCheck = 0;
    m_channelCount = int(Channels.size());
    m_span = m_channelCount;
    m_firstChan = Channels.front();
    m_lastChan = Channels.back();
    // Each input comes round once per pass through the list: at a board rate of 1000 with 4
    // entries, a channel is sampled every 4 ms.
    m_samplePeriod = float(1.0 / BoardRate * m_span);
    m_samples = std::max(SampleCount, 0);
    m_opMode = OpMode;
    ResizeData();
    QStringList inputs;
    for (int c : Channels)
        inputs << QString::number(c);
    WriteDebugLine(kLogADU, QStringLiteral("Channel list: ") + inputs.join(QLatin1Char(',')) +
                                QStringLiteral(", rate=") + FloatToStr(BoardRate));

    if (!m_simMode && m_aiRequest) {
        TDriverLinxSR &r = *m_aiRequest;
        DescribeAITask(r);
        int period = 0;
        // The clock runs at the conversion rate, one tick period per list entry, unlike the burst
        // set-up, whose period is that of a whole sample.
        if (!r.SecsToTicks(kAIClock, 1.0 / BoardRate, period)) {
            ReportError(QStringLiteral("illegal sample period"), 0);
            return false;
        }
        r.Set("Evt_Tim_type", 8);
        r.Set("Evt_Tim_rateChannel", kAIClock);
        r.Set("Evt_Tim_rateGate", 1);
        r.Set("Evt_Tim_rateMode", 0);
        r.Set("Evt_Tim_rateClock", 0);
        r.Set("Evt_Tim_ratePeriod", period);
        r.Set("Evt_Str_type", 1);
        r.Set("Evt_Stp_type", OpMode == omFree ? 1 : 5);

        const int gain = r.GainToCode(-2.0);
        r.Set("Sel_chan_format", 0);
        r.Set("Sel_chan_N", m_span);
        r.Set("Sel_chan_start", m_firstChan);
        r.Set("Sel_chan_stop", m_lastChan);
        r.Set("Sel_chan_startGainCode", gain);
        r.Set("Sel_chan_stopGainCode", gain);
        // Each entry has its own indexed property, as in Sel_chan_list[0], and its own gain code.
        for (int i = 0; i < m_span; ++i) {
            const QByteArray index = QByteArray::number(i);
            r.Set(QByteArray("Sel_chan_list[" + index + "]").constData(), Channels[size_t(i)]);
            r.Set(QByteArray("Sel_chan_gainCodeList[" + index + "]").constData(), gain);
        }
        r.Set("Sel_buf_samples", m_samples * m_span);
        r.Set("Sel_buf_N", m_bufferCount);
        r.Set("Sel_buf_notify", 1);
        r.Set("Sel_taskFlags", 0);
    }
    m_aiState = stIdle;
    return true;
}

// Executes the task described by the last set-up. In simulation it just confirms that a set-up was
// made; the state stays as it was.
bool TKPCI::Start()
{
    if (m_aiState == stAvailable || (!m_simMode && m_aiState < stIdle)) {
        ReportError(QStringLiteral("no AD task defined!"), 0);
        return false;
    }
    if (m_simMode) return true;
    if (m_aiState == stRunning) {
        ReportError(QStringLiteral("task is running, stop first"), 0);
        return false;
    }
    // Forgets the buffers of an earlier run. Serials begin at 1 because 0 marks a buffer as empty.
    m_bufSerial.fill(0);
    m_nextSerial = 1;
    m_dataLost = 0;
    // IsRunning leaves its status operation in the request, so the start operation has to be set
    // anew.
    m_aiRequest->Set("Req_op", 0);
    if (Execute(*m_aiRequest) != 0) {
        ReportError(m_lastMessage, m_lastResult);
        return false;
    }
    // Set without waiting for the driver's start event, so a set-up tried straight after the start
    // is already refused.
    m_aiState = stRunning;
    WriteDebugLine(kLogADU, QStringLiteral("KPCI: AI Started"));
    return true;
}

// Asks the driver itself instead of trusting m_aiState. The query leaves Req_op at 3 in the
// request, so code that executes the request afterwards must set its own operation first.
bool TKPCI::IsRunning()
{
    if (m_simMode || !m_aiRequest || (m_aiState != stIdle && m_aiState != stRunning)) return false;
    m_aiRequest->Set("Req_op", 3);
    m_aiRequest->Set("Sel_taskFlags", 0);
    Execute(*m_aiRequest);
    const int status = m_aiRequest->Get("Res_IO_status");
    const bool running = status == 1 || status == 2;
    WriteDebugLine(kLogCDT,
                   running ? QStringLiteral("KPCI AI Status: running") : QStringLiteral("KPCI AI Status: not running"));
    return running;
}

// Returns false only when the driver still reports a running task after the stop; having nothing
// to stop counts as success.
bool TKPCI::Stop()
{
    if (m_aiState <= stIdle) {
        WriteDebugLine(kLogCDT, QStringLiteral("KPCI Stop ADU: already stopped"));
        return true;
    }
    if (!m_simMode && IsRunning()) {
        const int previous = m_aiRequest->Get("Req_op");
        m_aiRequest->Set("Req_op", 1);
        Execute(*m_aiRequest);
        m_aiRequest->Set("Req_op", previous);
        // The driver is asked again, because executing the stop does not prove that the task has
        // ended.
        if (IsRunning()) {
            WriteDebugLine(kLogADU, QStringLiteral("KPCI Stop ADU: failed"));
            return false;
        }
        m_aiState = stIdle;
        WriteDebugLine(kLogADU, QStringLiteral("KPCI Stop ADU: done"));
        // Delivers driver events queued from another thread before returning, so handlers may run
        // inside this call.
        QCoreApplication::processEvents();
    }
    return true;
}

void TKPCI::OnDriverEvent(int SRIndex, int Event, int Arg1, int Arg2)
{
    // The board's events belong to the GUI thread; a driver calling from its own thread is
    // handed over there.
    if (QThread::currentThread() != thread()) {
        // Posted with the board as context object, so Qt discards the call if the board is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            this, [this, SRIndex, Event, Arg1, Arg2] { OnDriverEvent(SRIndex, Event, Arg1, Arg2); },
            Qt::QueuedConnection);
        return;
    }
    // The handlers called from here (the controller's, the program's) must not throw into the
    // driver's callback.
    RunGuarded(kLogADU, QStringLiteral("KPCI driver event"), [&] {
        switch (Event) {
        case dlEvtBufferFilled:
            if (SRIndex == kSRAnalogIn) BufferFilled(Arg1, Arg2);
            break;
        case dlEvtServiceStart:
            if (SRIndex == kSRAnalogIn) ServiceStart(Arg1);
            break;
        // Counters report their end here as well, so the request index is passed on instead of
        // being filtered.
        case dlEvtServiceDone: ServiceDone(SRIndex, Arg1); break;
        case dlEvtDataLost:
            if (SRIndex == kSRAnalogIn) {
                ++m_dataLost;
                WriteDebugLine(kLogADU, QStringLiteral("KPCI SR: Data lost, Bufidx: ") + QString::number(Arg1));
                if (m_onDataLost) {
                    m_onDataLost(this);
                    // The restart follows the handler and depends on there being one; without a
                    // handler the loss is just counted and logged.
                    ResubmitOperation();
                }
            }
            break;
        default: break;
        }
    });
}

void TKPCI::ResubmitOperation()
{
    // The task is stopped and a running one started again, so that acquisition goes on after
    // the loss instead of stalling.
    if (m_simMode || !m_aiRequest) return;
    TDriverLinxSR &r = *m_aiRequest;
    const int previous = r.Get("Req_op");
    r.Set("Req_op", 1);
    Execute(r);
    // The state is read after the data-lost handler has run, so a handler that stopped the board
    // gets no restart. Serials are not reset as in Start, and block numbers continue.
    if (m_aiState == stRunning) {
        r.Set("Req_op", 0);
        if (Execute(r) != 0) ReportError(m_lastMessage, m_lastResult);
    }
    r.Set("Req_op", previous);
}

// Marks a driver buffer as filled and announces it. Events of other subsystems and indexes outside
// the table are ignored.
void TKPCI::BufferFilled(int Index, int Subsystem)
{
    if (Subsystem != kSubAI || Index < 0 || Index >= int(m_bufSerial.size())) return;
    // A serial still present means that the block was not fetched before the driver came round
    // again. The buffer keeps its old serial and no new data is announced.
    if (m_bufSerial[size_t(Index)] != 0) {
        ReportError(QStringLiteral("AI Buffer overrun (no read)"), 0);
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("KPCI buffer ") + QString::number(Index) +
                                QStringLiteral(" filled, serno:") + QString::number(m_nextSerial));
    // The serial is stored before the handler is called, because the handler may fetch the block
    // at once.
    m_bufSerial[size_t(Index)] = m_nextSerial++;
    if (m_onDataAvail) m_onDataAvail(this);
}

void TKPCI::ServiceStart(int Subsystem)
{
    switch (Subsystem) {
    case kSubAI: m_aiState = stRunning; break;
    case kSubAO: m_aoState = stRunning; break;
    case kSubDI:
    case kSubDO: m_dioState = stRunning; break;
    default: break;
    }
    if (m_onTaskStart) m_onTaskStart(this);
}

void TKPCI::ServiceDone(int SRIndex, int Subsystem)
{
    if (SRIndex == kSRAnalogIn && Subsystem == kSubAI) {
        // The state changes before the handler is called, so the handler can set up or start the
        // next task.
        m_aiState = stIdle;
        if (m_onTaskDone) {
            WriteDebugLine(kLogCDT, QStringLiteral("KPCI svc done: call"));
            m_onTaskDone(this);
        } else {
            WriteDebugLine(kLogCDT, QStringLiteral("KPCI svc done: ignored"));
        }
    } else if (Subsystem == kSubCT && SRIndex >= kSRCounter0 && SRIndex <= kSRCounter0 + 1) {
        // Clearing the task id is the signal StopInternalTrigger waits for; indexes 3 and 4 map to
        // counters 0 and 1.
        m_ctTask[size_t(SRIndex - kSRCounter0)] = 0;
    }
}

// Hands over the oldest unread block and its serial, which counts from 1 after each Start. Returns
// false in simulation, with no filled buffer, or when the conversion fails. Buffers is indexed by
// input number; a null entry skips that channel.
bool TKPCI::GetVoltageBlock(const TVoltageBuffers &Buffers, int &BlockNo)
{
    if (m_simMode || !m_aiRequest) return false;
    int index = -1;
    // The lowest serial other than 0 is the oldest block: with serials 5, 0, 3, 4 the third buffer
    // is read.
    for (int i = 0; i < m_bufferCount && i < int(m_bufSerial.size()); ++i) {
        const int serial = m_bufSerial[size_t(i)];
        if (serial != 0 && (index < 0 || serial < m_bufSerial[size_t(index)])) index = i;
    }
    if (index < 0) return false;
    const int serial = m_bufSerial[size_t(index)];
    WriteDebugLine(kLogADU, QStringLiteral("KPCI read buffer ") + QString::number(index) + QStringLiteral(", serno:") +
                                QString::number(serial));
    const int count = m_span * m_samples;
    void *dest = m_dataMode == 1 ? static_cast<void *>(m_voltData.data()) : static_cast<void *>(m_rawData.data());
    if (!m_aiRequest->BufferToArray(index, dest, count, m_dataMode)) {
        // The driver has stopped the task; the caller learns it from the report.
        m_bufSerial[size_t(index)] = 0;
        m_aiState = stIdle;
        ReportError(QStringLiteral("AI buffer conversion failed, task stopped"), 0);
        return false;
    }
    for (int s = 0; s < m_span; ++s) {
        // Turns a place in the scan into an input number. With the trigger the scan starts at 7,
        // so places 0, 1, 2 are inputs 7, 0, 1; without it, and without a list, they are the same.
        const int c = !m_chanList.empty() ? m_chanList[size_t(s)] : m_trigChannel ? (s + 7) % 8 : s;
        // Leaves out channels that were scanned just to fill a gap. An input listed twice writes
        // to the same buffer twice, so its later place in the list remains.
        if (!(m_channelMask & (1 << c)) || !Buffers[size_t(c)]) continue;
        float *out = Buffers[size_t(c)];
        for (int i = 0; i < m_samples; ++i) {
            // Samples are interleaved by scan: with a span of 4, sample 2 of place 1 lies at 2 * 4
            // + 1 = 9. In data mode 0 the counts are passed on as floats without scaling.
            const size_t at = size_t(i) * size_t(m_span) + size_t(s);
            out[i] = m_dataMode == 1 ? m_voltData[at] : float(m_rawData[at]);
        }
    }
    BlockNo = serial;
    // Released after the copying, so that a refill in the meantime is noticed as an overrun.
    m_bufSerial[size_t(index)] = 0;
    return true;
}

// Programs and starts counter n (0 or 1) to divide its clock source by Count. The task id kept in
// m_ctTask marks it as running, and 0 as stopped. The counter requests must exist, which
// StartInternalTrigger ensures through the counter state.
bool TKPCI::SetupCounter(int n, int ClockSource, int Count)
{
    TDriverLinxSR &r = *m_ctRequest[size_t(n)];
    r.Set("Req_subsystem", kSubCT);
    r.Set("Req_mode", 1);
    r.Set("Req_op", 0);
    r.Set("Evt_Tim_type", 8);
    r.Set("Evt_Str_type", 0);
    r.Set("Evt_Stp_type", 0);
    r.Set("Evt_Tim_rateChannel", n);
    r.Set("Evt_Tim_rateClock", ClockSource);
    r.Set("Evt_Tim_ratePeriod", Count);
    r.Set("Evt_Tim_rateMode", 0);
    r.Set("Evt_Tim_rateGate", 1);
    r.Set("Evt_Tim_rateOnCount", 0);
    r.Set("Evt_Tim_ratePulses", 0);
    r.Set("Evt_Tim_rateOutput", 5);
    if (Execute(r) != 0) {
        ReportError(m_lastMessage, m_lastResult);
        m_ctTask[size_t(n)] = 0;
        return false;
    }
    m_ctTask[size_t(n)] = r.Get("Res_taskId");
    return true;
}

// Produces a trigger of about Freq with the counters. The rate reached is kept in m_actualRate,
// which is -1 while there is none. NaN fails the Freq test as zero does.
bool TKPCI::StartInternalTrigger(float Freq)
{
    m_actualRate = -1;
    const double T = m_ctClock[1];
    if (m_simMode || !(Freq > 0) || m_ctState <= 3 || !(T > 0)) return false;
    // Counters still at work are stopped first, since a new set-up would overwrite the task ids
    // needed to stop them.
    if (m_ctTask[0] != 0 || m_ctTask[1] != 0) StopInternalTrigger();

    double ticks = 1.0 / (double(Freq) * T);
    int factor = 1;
    bool ok;
    // A count too large for one counter is halved until it fits, and the second counter makes up
    // for the factor. With a 1e-7 s clock, 100 per second needs 100000 ticks: counter 0 takes
    // 50000 and counter 1 takes 2.
    if (ticks >= 65535) {
        while (ticks > 65534) {
            ticks /= 2;
            factor *= 2;
        }
        m_cascade = true;
        ok = SetupCounter(0, 0, int(Round(ticks))) && SetupCounter(1, 18, factor);
    } else {
        m_cascade = false;
        ok = SetupCounter(1, 0, int(Round(ticks)));
    }
    if (ok) {
        // Worked out from the rounded count, so it can differ from Freq: 3000 per second at 1e-7 s
        // gives 3333 ticks and a true rate of about 3000.3.
        m_actualRate = float(1.0 / (double(Round(ticks)) * factor * T));
        m_ctState = stRunning;
        WriteDebugLine(kLogCDT, QStringLiteral("KPCI CTC started, rate=") + FloatToStr(m_actualRate));
    } else {
        WriteDebugLine(kLogCDT, QStringLiteral("KPCI Start CTC failed"));
    }
    return ok;
}

// Stops each counter with a task id, then waits for both ids to be cleared. The wait processes
// messages because ServiceDone may have to arrive through this thread's queue, so other handlers
// can run meanwhile.
bool TKPCI::StopInternalTrigger()
{
    if (m_simMode) return true;
    bool ran = false;
    for (int n = 0; n < 2; ++n) {
        if (m_ctTask[size_t(n)] == 0) continue;
        ran = true;
        m_ctRequest[size_t(n)]->Set("Req_op", 1);
        Execute(*m_ctRequest[size_t(n)]);
    }
    if (ran &&
        !WaitProcessingMessages(kStopTriggerTimeoutMs, [this] { return m_ctTask[0] == 0 && m_ctTask[1] == 0; })) {
        // A counter that never reports its end must not hang the program.
        WriteDebugLine(kLogADU, QStringLiteral("KPCI Stop CTC: no service done, time-out"));
        // The ids are cleared by hand after a time-out, so the next start does not take the
        // counters for running.
        m_ctTask = {0, 0};
    }
    m_ctState = stIdle;
    m_actualRate = -1;
    if (!ran) WriteDebugLine(kLogCDT, QStringLiteral("KPCI Stop CTC: did not run, skipped"));
    return true;
}

// A new handler is called at once with the current status: an empty text in simulation, otherwise
// the analog-input request's message. Without an available board it is stored and not called.
void TKPCI::SetStatusHandler(TMsgNotifier Handler)
{
    m_statusHandler = std::move(Handler);
    if (m_statusHandler && m_boardAvail) m_statusHandler(m_simMode ? QString() : m_aiRequest->Message());
}
