#pragma once

// The log levels of the EOG program.
inline constexpr int kLogEOGGanzfeld = 0x200;
inline constexpr int kLogEOGWorkflow = 0x8000;
inline constexpr int kLogEOGTick = 0x10000;
inline constexpr int kLogEOGCamera = 0x40000;
