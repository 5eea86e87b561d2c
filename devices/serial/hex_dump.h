#pragma once

#include <QString>
#include <cstdint>

// Every byte as two upper-case hexadecimal digits, each followed by Separator (none by
// default): the byte-stream dumps of the device log.
QString HexDump(const uint8_t *Data, int Count, QStringView Separator = {});
// True when the log mask holds both LogBit and the byte-stream bit (0x20000): the bytes a
// component sends and receives are then dumped at its level.
bool DumpsByteStream(int LogBit);
