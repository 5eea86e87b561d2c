#pragma once

#include <cstdint>

// The operating-mode word: which stimulation families, stimulators and field layouts this
// installation offers. 0 until ReadMfOpModes runs.
namespace MfOp {
constexpr uint32_t Base = 0x1 | 0x10 | 0x100 | 0x40000;
constexpr uint32_t VEP = 0x2;
constexpr uint32_t SOK = 0x8;
constexpr uint32_t Pattern = 0x10;
constexpr uint32_t Flicker = 0x20;
constexpr uint32_t LedFlicker = 0x40;
constexpr uint32_t StimSLO = 0x200;
constexpr uint32_t StimHRA = 0x400;
constexpr uint32_t StimLED = 0x10000;
constexpr uint32_t DartBoard = 0x20000;
constexpr uint32_t CmdERG = 0x1000000;
constexpr uint32_t CmdVEP = 0x2000000;
constexpr uint32_t CmdLED = 0x4000000;
} // namespace MfOp

// Sets the word from the command-line bits and section mfOpModes of the program ini, whose
// keys are added with their defaults when missing.
void ReadMfOpModes(uint32_t CmdLineBits);
// True when any bit of Mask is set.
bool IsMfOpModeSet(uint32_t Mask);
uint32_t MfOpModes();
// For tests and the start-up: the word as it stands.
void SetMfOpModes(uint32_t Value);
