/*
 * Turns numbers, float arrays, value and position pairs and short strings into little-endian bytes
 * and back. The builder appends to one growing array; the cursor walks such an array with a
 * position and checks the remaining length before it touches any byte. Each write has a read of
 * the same width, so a layout is read back by calling the reads in the order of the writes. The
 * cursor only refers to the array it is given, which must therefore outlive it.
 */
#include "eog/record/blob_cursor.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Copies the bit pattern instead of converting the number, so 1.0f becomes 0x3F800000.
uint32_t Bits(float Value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    return bits;
}

float FromBits(uint32_t Bits)
{
    float value = 0;
    std::memcpy(&value, &Bits, sizeof value);
    return value;
}

} // namespace

void TBlobBuilder::I32(int32_t Value)
{
    char bytes[4];
    qToLittleEndian<int32_t>(Value, bytes);
    m_bytes.append(bytes, 4);
}

void TBlobBuilder::U16(uint16_t Value)
{
    char bytes[2];
    qToLittleEndian<uint16_t>(Value, bytes);
    m_bytes.append(bytes, 2);
}

void TBlobBuilder::F32(float Value)
{
    I32(int32_t(Bits(Value)));
}

void TBlobBuilder::F32s(const std::vector<float> &Values, size_t Count)
{
    // A Count above the size of Values is cut, so fewer elements than asked for may be written.
    Count = std::min(Count, Values.size());
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + qsizetype(Count) * 4);
    // Taken after the resize, which may move the bytes to another place.
    char *out = m_bytes.data() + at;
    for (size_t i = 0; i < Count; ++i, out += 4)
        qToLittleEndian<uint32_t>(Bits(Values[i]), out);
}

void TBlobBuilder::Pairs(const std::vector<TIndexedValue> &Values, size_t Count)
{
    Count = std::min(Count, Values.size());
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + qsizetype(Count) * 8);
    char *out = m_bytes.data() + at;
    for (size_t i = 0; i < Count; ++i, out += 8) {
        qToLittleEndian<uint32_t>(Bits(Values[i].Value), out);
        qToLittleEndian<int32_t>(Values[i].Pos, out + 4);
    }
}

void TBlobBuilder::ShortString(const QByteArray &Text, int Size)
{
    // The field takes Size + 1 bytes whatever the text: "Abc" with Size 10 gives the length 3,
    // three characters and seven zeros.
    const QByteArray text = Text.left(Size);
    U8(uint8_t(text.size()));
    m_bytes.append(text);
    Zeros(Size - int(text.size()));
}

void TBlobCursor::Need(qsizetype Bytes, const char *Item) const
{
    // A negative request fails too, and so does any read after a Seek past the end, where Left()
    // is negative.
    if (Bytes >= 0 && Bytes <= Left()) return;
    throw EBlobCut(QStringLiteral("Data cut at byte %1: %2 needs %3 bytes, %4 left")
                       .arg(m_pos)
                       .arg(QLatin1String(Item))
                       .arg(Bytes)
                       .arg(std::max<qsizetype>(Left(), 0)));
}

int32_t TBlobCursor::I32(const char *Item)
{
    Need(4, Item);
    const int32_t value = qFromLittleEndian<int32_t>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return value;
}

uint16_t TBlobCursor::U16(const char *Item)
{
    Need(2, Item);
    const uint16_t value = qFromLittleEndian<uint16_t>(m_bytes.constData() + m_pos);
    m_pos += 2;
    return value;
}

uint8_t TBlobCursor::U8(const char *Item)
{
    Need(1, Item);
    return uint8_t(m_bytes.at(m_pos++));
}

float TBlobCursor::F32(const char *Item)
{
    return FromBits(uint32_t(I32(Item)));
}

void TBlobCursor::Skip(qsizetype Bytes, const char *Item)
{
    Need(Bytes, Item);
    m_pos += Bytes;
}

void TBlobCursor::F32s(std::vector<float> &Values, size_t Count, const char *Item)
{
    Count = std::min(Count, Values.size());
    // The whole block is checked before the first element, so a cut leaves both Values and the
    // position as they were.
    Need(qsizetype(Count) * 4, Item);
    const char *in = m_bytes.constData() + m_pos;
    for (size_t i = 0; i < Count; ++i, in += 4)
        Values[i] = FromBits(qFromLittleEndian<uint32_t>(in));
    m_pos += qsizetype(Count) * 4;
}

void TBlobCursor::Pairs(std::vector<TIndexedValue> &Values, size_t Count, const char *Item)
{
    Count = std::min(Count, Values.size());
    Need(qsizetype(Count) * 8, Item);
    const char *in = m_bytes.constData() + m_pos;
    for (size_t i = 0; i < Count; ++i, in += 8)
        Values[i] = {FromBits(qFromLittleEndian<uint32_t>(in)), qFromLittleEndian<int32_t>(in + 4)};
    m_pos += qsizetype(Count) * 8;
}

QByteArray TBlobCursor::ShortString(int Size, const char *Item)
{
    Need(1 + Size, Item);
    // A length byte of 200 in a field of Size 10 yields ten characters; the position still moves
    // by 11.
    const int length = std::min<int>(uint8_t(m_bytes.at(m_pos)), Size);
    const QByteArray text = m_bytes.mid(m_pos + 1, length);
    m_pos += 1 + Size;
    return text;
}
