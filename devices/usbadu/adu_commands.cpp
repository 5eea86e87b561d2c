/*
 * Looks up the log name and payload length of a logger command by its code in one constant table.
 */
#include "devices/usbadu/adu_commands.h"

#include <array>

namespace {
struct TAduCmd
{
    const char *Name;
    int DataLen;
};

// Row order is the code: code n is at index n - 1, so CONFG (14) is row 13 with 212 bytes.
// Inserting a row would shift every later code.
constexpr std::array<TAduCmd, 28> kCommands = {{
    {"ACKNL", 4}, {"STATM", 1},   {"RSTAT", 0},  {"MSTAT", 1},  {"RAMPL", 0},  {"AMPLD", 8},  {"RADCD", 4},
    {"ADC_D", 4}, {"RDEVC", 0},   {"DEVIC", 1},  {"RCSRC", 0},  {"CSRCD", 26}, {"RCONF", 0},  {"CONFG", 212},
    {"RDACC", 0}, {"DACDT", 768}, {"RMCFG", 0},  {"MCONF", 60}, {"DATA1", 0},  {"BGDTA", 16}, {"RBGDT", 0},
    {"C0x16", 0}, {"C0x17", 0},   {"SEPDT", 16}, {"RSEPD", 0},  {"AEPDT", 4},  {"RAEPD", 0},  {"DATA2", 0},
}};
} // namespace

QString AduCmdName(uint16_t Code)
{
    if (Code < 1 || Code > kCommands.size()) return QStringLiteral("?");
    return QLatin1String(kCommands[Code - 1].Name);
}

int AduCmdDataLen(uint16_t Code)
{
    if (Code < 1 || Code > kCommands.size()) return 0;
    return kCommands[Code - 1].DataLen;
}
