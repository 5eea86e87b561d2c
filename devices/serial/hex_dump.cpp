/*
 * Formats bytes as hexadecimal text for the device log and tells whether such dumps are wanted.
 */
#include "devices/serial/hex_dump.h"

#include "common/config/general_data.h"

#include <QByteArray>

QString HexDump(const uint8_t *Data, int Count, QStringView Separator)
{
    if (!Data || Count <= 0) return QString();
    if (Separator.isEmpty())
        return QString::fromLatin1(
            QByteArray::fromRawData(reinterpret_cast<const char *>(Data), Count).toHex().toUpper());
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(Count * (2 + Separator.size()));
    for (int i = 0; i < Count; ++i) {
        text.append(QLatin1Char(digits[Data[i] >> 4]));
        text.append(QLatin1Char(digits[Data[i] & 0x0F]));
        // The last byte gets a separator too: 0A and FF with a space give "0A FF ".
        text.append(Separator);
    }
    return text;
}

bool DumpsByteStream(int LogBit)
{
    const int mask = GeneralData().LogMask;
    // One bit alone is not enough.
    return (mask & LogBit) != 0 && (mask & 0x20000) != 0;
}
