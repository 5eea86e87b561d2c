#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The command codes of the stimulation-computer protocol (both message formats).
constexpr uint8_t C_PRGTYPE = 0x10;
constexpr uint8_t C_PATTERN = 0x11;
constexpr uint8_t C_PRGMODE = 0x12;
constexpr uint8_t C_CALIBRT = 0x13;
constexpr uint8_t C_SETMSEQ = 0x14;
constexpr uint8_t C_SETDIST = 0x15;
constexpr uint8_t C_START = 0x22;
constexpr uint8_t C_STOP = 0x23;
constexpr uint8_t C_ENABLE = 0x24;
constexpr uint8_t C_DISABLE = 0x25;
constexpr uint8_t C_STRLIST = 0x30;
constexpr uint8_t C_OFFLIST = 0x31;
constexpr uint8_t C_COLLBR = 0x32;
constexpr uint8_t C_NEWFIX = 0x40;
constexpr uint8_t C_JUMPTO = 0x41;
constexpr uint8_t C_EOGPREP = 0x42;
constexpr uint8_t C_EOGJUMP = 0x43;
constexpr uint8_t C_CLEAR = 0x50;
constexpr uint8_t C_MIRROR = 0x51;
constexpr uint8_t C_FIXCROS = 0x52;
constexpr uint8_t C_ZOOM = 0x53;
constexpr uint8_t C_SPOT = 0x54;
constexpr uint8_t C_FFOSPOT = 0x55;
constexpr uint8_t C_PREPCS = 0x60;
constexpr uint8_t C_LOADCS = 0x61;
constexpr uint8_t C_GETDAC = 0x62;
constexpr uint8_t C_IMPCTRL = 0x63;
constexpr uint8_t C_IMPVAL = 0x64;
constexpr uint8_t C_GETMID = 0x76;
constexpr uint8_t C_IDFILE = 0x7A;
constexpr uint8_t C_FILETRX = 0xA0;
constexpr uint8_t C_ALIVE = 0xF0;
constexpr uint8_t C_ACK = 0xF1; // first data byte: error code, 0 = none
constexpr uint8_t C_SSAVER = 0xF2;
constexpr uint8_t C_SBCINFO = 0xF3;
constexpr uint8_t C_LOOP = 0xF4;
constexpr uint8_t C_PING = 0xF5;
constexpr uint8_t C_BREAK = 0xFE; // always a bare header
constexpr uint8_t C_HALT = 0xFF;

// The log name of a command code: two upper-case hex digits, a blank and the nine-character
// name ("22 C_START  "); codes outside the table are named "C_UNKNOWN".
QString StimCmdName(uint8_t Code);

// One fixation target of the protocol.
struct TPftDesc
{
    const char *Name;
    uint8_t Code;
};

constexpr int PftDescCount = 11;
// The fixation targets in the order the windows list them.
const std::array<TPftDesc, PftDescCount> &PftDescs();
