#pragma once

#include "common/math/statistics.h"
#include "platform/delphi/exceptions.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// Little-endian numbers of the EOG data BLOB, written and read byte by byte whatever the
// host's byte order; never a struct copied.
class TBlobBuilder
{
public:
    void I32(int32_t Value);
    void U16(uint16_t Value);
    void U8(uint8_t Value) { m_bytes.append(char(Value)); }
    void F32(float Value);
    void Zeros(int Count) { m_bytes.append(Count, '\0'); }
    void F32s(const std::vector<float> &Values, size_t Count);
    void F32s(const std::vector<float> &Values) { F32s(Values, Values.size()); }
    void Pairs(const std::vector<TIndexedValue> &Values, size_t Count);
    void Pairs(const std::vector<TIndexedValue> &Values) { Pairs(Values, Values.size()); }
    // A short string of Size characters: the length byte, the characters, zeros after them.
    void ShortString(const QByteArray &Text, int Size);
    void Reserve(qsizetype Bytes) { m_bytes.reserve(Bytes); }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A read that the remaining bytes cannot satisfy.
class EBlobCut : public Exception
{
public:
    using Exception::Exception;
};

// The reading side: every read names its item, and one that passes the end raises EBlobCut
// with the position, the item and the bytes it needs, so a damaged BLOB never reads beyond
// its bytes.
class TBlobCursor
{
public:
    explicit TBlobCursor(const QByteArray &Bytes) : m_bytes(Bytes) {}

    qsizetype Pos() const { return m_pos; }
    void Seek(qsizetype Pos) { m_pos = Pos; }
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    void Need(qsizetype Bytes, const char *Item) const;

    int32_t I32(const char *Item);
    uint16_t U16(const char *Item);
    uint8_t U8(const char *Item);
    float F32(const char *Item);
    void Skip(qsizetype Bytes, const char *Item);
    // Count elements into the first Count places of Values (sized by the caller).
    void F32s(std::vector<float> &Values, size_t Count, const char *Item);
    void F32s(std::vector<float> &Values, const char *Item) { F32s(Values, Values.size(), Item); }
    void Pairs(std::vector<TIndexedValue> &Values, size_t Count, const char *Item);
    void Pairs(std::vector<TIndexedValue> &Values, const char *Item) { Pairs(Values, Values.size(), Item); }
    // A short string of Size characters; a length byte above Size counts as Size.
    QByteArray ShortString(int Size, const char *Item);

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};
