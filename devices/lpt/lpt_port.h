#pragma once

#include <cstdint>

// Output to the PC's parallel port through the kernel's ppdev driver (/dev/parportN): the
// control byte of the older Ganzfeld stimulator and the line the EOG program sets. An address
// is a base (0x378) plus a register: 0 data, 2 control; 1 (status) and 3 cannot be written.
// GUI thread only.

// Opens and claims the device of every base of section ParallelPorts (or /dev/parport0 when
// the section lists none). True when output is possible, at once when it already was. When a
// device fails, all are released, the reason is logged and the next call tries again.
bool LptInit();
// Writes Value to the register at Address; only the four low bits of the control register
// count. Does nothing before LptInit succeeded.
void LptWriteByte(uint16_t Address, uint8_t Value);
// Releases and closes the devices; runs by itself when the application ends.
void LptFree();
