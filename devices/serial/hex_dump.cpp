#include "devices/serial/hex_dump.h"

#include <QByteArray>

QString HexDump(const uint8_t *Data, int Count)
{
    if (!Data || Count <= 0) return QString();
    return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char *>(Data), Count).toHex().toUpper());
}
