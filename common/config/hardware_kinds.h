#pragma once

#include <cstdint>

// The A/D unit of the system configuration (MeasureHW/ADU), as TGeneralData::AduKind holds it.
enum class TAduKind : uint8_t {
    Simulation = 0,  // no A/D hardware: the signals are simulated
    PciBoard = 1,    // the PCI A/D board, with its connector board
    UsbLogger = 2,   // the two-channel USB data logger
    UsbLoggerII = 3, // the data logger II
    NoChannels = 4,  // no channel configured
};

// The connector board of the PCI A/D board (MeasureHW/ConnectorBoard), as
// TGeneralData::ConnectorBoard holds it.
enum class TConnectorBoard : uint8_t { None = 0, KB40C2 = 1, KB40D = 2, KB40C3 = 3 };
