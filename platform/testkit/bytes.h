#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

// Wire bytes written as numbers in a test: Bytes({0xA5, 0x01, 0x00}).
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

inline const uint8_t *Data(const QByteArray &bytes)
{
    return reinterpret_cast<const uint8_t *>(bytes.constData());
}
