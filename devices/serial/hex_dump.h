#pragma once

#include <QString>
#include <cstdint>

// Every byte as two upper-case hexadecimal digits, without separators: the byte-stream dumps
// of the device log.
QString HexDump(const uint8_t *Data, int Count);
