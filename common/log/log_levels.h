#pragma once

// The debug-log levels: each a bit of the level mask the operator sets (`Controls`/`LogLevel`),
// one name per bit, in the order of the level table of debug_log.cpp.
inline constexpr int kLogIncludeConfig = 0x1;     // the control files go into a saved log
inline constexpr int kLogIncludeSysInfo = 0x2;    // the system info goes into a saved log
inline constexpr int kLogInternal = 0x4;          // internal errors; always on once one is logged
inline constexpr int kLogSilent = 0x10;           // no log window
inline constexpr int kLogStimPC = 0x100;          // the stimulation-computer link
inline constexpr int kLogG380 = 0x200;            // the Ganzfeld G380
inline constexpr int kLogADU = 0x400;             // data acquisition: the A/D unit and the amplifier
inline constexpr int kLogDatabase = 0x800;        // database events
inline constexpr int kLogDevice = 0x1000;         // device control, triggers included
inline constexpr int kLogDevDetails = 0x2000;     // device control, in detail
inline constexpr int kLogVirtualCom = 0x4000;     // the virtual COM ports
inline constexpr int kLogWorkflow = 0x8000;       // commands, pages and the run's workflow
inline constexpr int kLogCDT = 0x10000;           // workflow details: starting and stopping a run
inline constexpr int kLogByteStream = 0x20000;    // the serial byte stream
inline constexpr int kLogVideo = 0x40000;         // video control
inline constexpr int kLogSep = 0x80000;           // the SEP device
inline constexpr int kLogAep = 0x100000;          // the AEP device
inline constexpr int kLogRemote = 0x200000;       // the Nidlux device: the remote keys
inline constexpr int kLogDarkAdapt = 0x400000;    // the dark adaptometer
inline constexpr int kLogLedStim = 0x800000;      // the LED stimulator
inline constexpr int kLogTranslation = 0x1000000; // the translations
inline constexpr int kLogPrint = 0x2000000;       // the print system
