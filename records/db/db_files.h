#pragma once

// The database level of the log ("DBS").
constexpr int kDBLogLevel = 0x800;
