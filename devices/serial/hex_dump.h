#pragma once

#include <QString>
#include <cstdint>

// Every byte as two upper-case hexadecimal digits, each followed by Separator (none by
// default): the byte-stream dumps of the device log.
QString HexDump(const uint8_t *Data, int Count, QStringView Separator = {});
