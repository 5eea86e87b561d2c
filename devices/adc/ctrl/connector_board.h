#pragma once

#include "common/config/hardware_kinds.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The device bus of the PCI board's connector boards as data: the values of the gates, the port
// writes that set a register and the bit sequences of the acoustic stimulator. TDevCtrl plays
// the writes on the board and logs them.

// The names of the trigger routing and of the bus gates; TDevCtrl takes them over.
struct TTriggerNames
{
    enum : uint8_t { tiOff, tiTimer, tiSBC, tiExt1, tiExt2, tiExt };
    enum : uint8_t { toOff, toMGF, toAEP, toFlash, toSEP, toGF, toExtOut, toMonitor };
    enum : uint8_t { gtTRG, gtTOUT, gtC8In, gtGFLo, gtGFHi, gtMGF, gtLED7, gtAEP, gtSEP };
};

// One write to a digital output port of the PCI board; Settle waits the settling time after it.
struct TPortWrite
{
    int Port = 0;
    int Value = 0;
    bool Settle = false;
    bool operator==(const TPortWrite &) const = default;
};
using TPortWrites = std::vector<TPortWrite>;

// One gate (TTriggerNames::gtTRG...) and its value.
struct TGateValue
{
    uint8_t Gate = 0;
    int Value = 0;
    bool operator==(const TGateValue &) const = default;
};
using TGateValues = std::vector<TGateValue>;

// Where triggers come from and go to (TTriggerNames::ti... and to...).
struct TTriggerRoute
{
    uint8_t TrigIn = TTriggerNames::tiOff;
    uint8_t TrigOut = TTriggerNames::toOff;
    bool BioMode = false;
    bool MonitorTriggers = false; // a trigger distance is set for the acquisition
};

// What the modules on the device bus are set to.
struct TBusModules
{
    uint8_t GFMode = 0;
    bool GFLo3 = false, GFLo4 = false, GFLo5 = false, GFLo6 = false, GFLo7 = false;
    bool GFHi0 = false, GFHi1 = false, GFHi2 = false, GFHi3 = false, GFHi4 = false;
    uint8_t GFHiTop = 0;
    int MGFProg = 0;
    int GogglesProg = 0;
    bool FlashG2 = false; // the goggles have a gate of their own
    int LEDValue = 0;
};

// The trigger gates of the board in the order they are written; none on the "KB40-C3".
TGateValues TriggerGates(TConnectorBoard Board, const TTriggerRoute &Route);
// The gates of a module on the bus (1 Ganzfeld, 2 mini-Ganzfeld, 3 flash goggles, 4 LED bar).
TGateValues ModuleGates(uint8_t Module, const TBusModules &Modules);

// The register behind a gate; none on a board without gates.
std::optional<int> GateRegister(TConnectorBoard Board, uint8_t Gate);
QString GateName(uint8_t Gate);

// The port writes that set a register of the bus; none on a board without a register bus.
TPortWrites BusWrites(TConnectorBoard Board, int Register, int Value);
// The log line of one of those writes.
QString BusWriteLogLine(TConnectorBoard Board, const TPortWrite &Write, bool Failed);

// The port writes that send a word to the acoustic stimulator; none on a board without one.
TPortWrites AepWrites(TConnectorBoard Board, uint32_t Word);
