#pragma once

#include <QString>
#include <cstdint>

// The command codes of the USB data logger.
namespace AduCmd {
constexpr uint16_t ACKNL = 1;
constexpr uint16_t STATM = 2;
constexpr uint16_t RSTAT = 3;
constexpr uint16_t MSTAT = 4;
constexpr uint16_t RAMPL = 5;
constexpr uint16_t AMPLD = 6;
constexpr uint16_t RADCD = 7;
constexpr uint16_t ADC_D = 8;
constexpr uint16_t RDEVC = 9;
constexpr uint16_t DEVIC = 10;
constexpr uint16_t RCSRC = 11;
constexpr uint16_t CSRCD = 12;
constexpr uint16_t RCONF = 13;
constexpr uint16_t CONFG = 14;
constexpr uint16_t RDACC = 15;
constexpr uint16_t DACDT = 16;
constexpr uint16_t RMCFG = 17;
constexpr uint16_t MCONF = 18;
constexpr uint16_t DATA1 = 19;
constexpr uint16_t BGDTA = 20;
constexpr uint16_t RBGDT = 21;
constexpr uint16_t SEPDT = 24;
constexpr uint16_t RSEPD = 25;
constexpr uint16_t AEPDT = 26;
constexpr uint16_t RAEPD = 27;
constexpr uint16_t DATA2 = 28;
} // namespace AduCmd

// The name of a code in the log, "?" outside 1..28.
QString AduCmdName(uint16_t Code);
// The payload bytes sent with a code, 0 outside 1..28.
int AduCmdDataLen(uint16_t Code);

// The logger's acknowledge codes 3 and 4: already running, already stopped.
constexpr uint16_t AduAckRunning = 3;
constexpr uint16_t AduAckStopped = 4;
