/*
 * Turns a trigger source and a stimulus device choice into gate writes on the connector board.
 * Setup reads the configured words and calls Reset, which loads them into the shared module record
 * and writes each device's gates. The trigger methods then set the public source and device fields
 * and call Apply, which writes the device before the routing. Every gate write ends in SetGate,
 * which does nothing without a board or without a register for the gate.
 */
#include "mfcommon/core/hardware/hw_ctrl.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/ini/ext_inifile.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/adc/ctrl/port_writes.h"
#include "platform/delphi/format.h"

namespace {
// The BNC input kinds of the connector names.
constexpr uint8_t kBncHra = 1;
constexpr uint8_t kBncLed = 2;

const QString kHWInit = QStringLiteral("HWInit");
const QString kBasics = QStringLiteral("Basics");
} // namespace

THwCtrl::THwCtrl(QObject *Owner) : QObject(Owner)
{
    // The mini-Ganzfeld and the third device have gates of their own.
    m_modules.FlashG2 = true;
}

TConnectorBoard THwCtrl::Board() const
{
    return m_config ? m_config->ConnectorBoard : TConnectorBoard::None;
}

int THwCtrl::Setup(const TGeneralData *Config, TPciBoardDriver *Board)
{
    m_config = Config;
    m_board = Board;
    TExtInifile *ini = Config ? Config->SysIni : nullptr;
    if (ini) {
        m_ganzfeld = uint32_t(ini->ReadOrAddInteger(kHWInit, QStringLiteral("Ganzfeld"), 0));
        m_miniGanzfeld = ini->ReadOrAddInteger(kHWInit, QStringLiteral("MiniGanzfeld"), 0);
        m_ledBar = ini->ReadOrAddInteger(kHWInit, QStringLiteral("LEDBar"), 0);
        m_aep = ini->ReadOrAddInteger(kHWInit, QStringLiteral("AEP"), 7);
        m_stimulatorPC = ini->ReadOrAddBool(kBasics, QStringLiteral("StimulatorPC"), true);
        const bool fromSbc = ini->ReadOrAddBool(kBasics, QStringLiteral("AllTriggersFromSBC"), true);
        // Both flags are needed: without a stimulator PC the second setting has no effect.
        m_allTriggers = m_stimulatorPC && fromSbc;
    } else {
        m_ganzfeld = 0;
        m_miniGanzfeld = m_ledBar = m_aep = 0;
        m_allTriggers = true;
    }
    // Reset writes the words to the gates, so they must be read first.
    Reset();
    return 0;
}

void THwCtrl::SetInternalTrigger()
{
    TriggerSource = tsInternal;
    StimDevice = skNone;
    Apply();
}

void THwCtrl::SetHraTrigger()
{
    StimDevice = skNone;
    // Input 1 gives 2 + 1 = 3, which is tsBnc1; this relies on the BNC sources directly following
    // tsInternal.
    if (const int input = FindBncInput(kBncHra); input > 0) TriggerSource = uint8_t(tsInternal + input);
    Apply();
}

void THwCtrl::SetStimDevice()
{
    StimDevice = skNone;
    if (const int input = FindBncInput(kBncLed); input > 0) TriggerSource = uint8_t(tsInternal + input);
    Apply();
}

void THwCtrl::Apply()
{
    ApplyStimDevice();
    RouteTriggers();
}

void THwCtrl::Reset()
{
    // Relies on the device kinds being consecutive from skGanzfeld to skLEDBar.
    for (uint8_t kind = skGanzfeld; kind <= skLEDBar; ++kind)
        LoadDevice(kind);
    m_appliedDevice = StimDevice = skNone;
    TriggerSource = tsNone;
    RouteTriggers();
}

void THwCtrl::RouteTriggers()
{
    if (!m_config) return;
    // Trigger out off and the input monitored give the C8In and TOUT gates of the input.
    const TTriggerRoute route{TriggerSource, TTriggerNames::toOff, false, true};
    for (const TGateValue &gate : TriggerGates(Board(), route))
        SetGate(gate.Gate, gate.Value);
}

// Unpacks the configured word of a device into m_modules, then writes its gates. A mini-Ganzfeld
// word of 5 inverts to 0x0A in the low four bits and becomes 0xFA with the upper four set.
void THwCtrl::LoadDevice(uint8_t Kind)
{
    switch (Kind) {
    case skGanzfeld: {
        const uint32_t w = m_ganzfeld;
        // For example, 0x20109 gives mode 1, sets GFLo3 and GFHi0, and puts 2 into GFHiTop.
        m_modules.GFMode = uint8_t(w & 3); // bit 2 is not used
        m_modules.GFLo3 = w & 0x08;
        m_modules.GFLo4 = w & 0x10;
        m_modules.GFLo5 = w & 0x20;
        m_modules.GFLo6 = w & 0x40;
        m_modules.GFLo7 = w & 0x80;
        m_modules.GFHi0 = w & 0x100;
        m_modules.GFHi1 = w & 0x200;
        m_modules.GFHi2 = w & 0x400;
        m_modules.GFHi3 = w & 0x800;
        m_modules.GFHi4 = w & 0x1000;
        m_modules.GFHiTop = uint8_t((w >> 16) & 7);
        break;
    }
    // The mini-Ganzfeld's lines are active low.
    case skMiniGanzfeld: m_modules.MGFProg = (~(m_miniGanzfeld & 0x0F) & 0x0F) | 0xF0; break;
    case skThird: m_modules.GogglesProg = m_thirdWord * 16; break;
    case skLEDBar: m_modules.LEDValue = m_ledBar & 0xFF; break;
    default: break;
    }
    ApplyDevice(Kind);
}

void THwCtrl::ApplyDevice(uint8_t Kind)
{
    for (const TGateValue &gate : ModuleGates(Kind, m_modules))
        SetGate(gate.Gate, gate.Value);
}

void THwCtrl::ApplyStimDevice()
{
    // On a change the device being left gets its configured words again before the new one is
    // written; an unchanged device is simply written again.
    if (StimDevice != m_appliedDevice) {
        LoadDevice(m_appliedDevice);
        m_appliedDevice = StimDevice;
    }
    ApplyDevice(StimDevice);
}

void THwCtrl::SetGate(uint8_t Gate, int Value)
{
    if (!m_board) return;
    const TConnectorBoard board = Board();
    const std::optional<int> reg = GateRegister(board, Gate);
    if (!reg) return;
    // Reported before the register is written, so the text appears even when the write fails.
    if (m_onProgram)
        m_onProgram(Format(QStringLiteral("Gate %-04s (%02xH): %02xH (=%03d)"), {GateName(Gate), *reg, Value, Value}));
    TPortWriteHook verbose;
    if (Verbose && m_onProgram)
        verbose = [this, board](const TPortWrite &write, bool failed) {
            m_onProgram(BusWriteLogLine(board, write, failed));
        };
    PlayPortWrites(*m_board, BusWrites(board, *reg, Value), verbose);
}
