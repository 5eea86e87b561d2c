#pragma once

// The debug-log levels of the full-field program's lines: each a bit of the level mask the
// operator sets (`Controls`/`LogLevel`).
inline constexpr int kLogSBC = 0x100;       // the stimulation-computer link
inline constexpr int kLogADU = 0x400;       // the A/D unit
inline constexpr int kLogWorkflow = 0x8000; // commands, pages and the run's workflow
inline constexpr int kLogCDT = 0x10000;     // details of starting and stopping a run
inline constexpr int kLogRemote = 0x200000; // the remote keys
inline constexpr int kLogPrint = 0x2000000; // the printout
