/*
 * Writes and reads the binary layout of stored blobs: numbers are little-endian and short strings
 * carry one length byte. The reader mirrors the writer, so values must be read in the order and
 * types they were written. Each read is measured against the bytes left before any data is taken.
 */
#include "records/exam/blob_stream.h"

#include "platform/delphi/exceptions.h"
#include "platform/text/cp1252.h"

#include <QSysInfo>
#include <QtEndian>

#include <cstring>

void TBlobWriter::Int(int32_t Value)
{
    char bytes[4];
    qToLittleEndian<int32_t>(Value, bytes);
    m_bytes.append(bytes, 4);
}

void TBlobWriter::Float(float Value)
{
    uint32_t bits = 0;
    // Copies the bit pattern, not the number, so every float comes back bit for bit.
    std::memcpy(&bits, &Value, sizeof bits);
    Int(int32_t(bits));
}

void TBlobWriter::Floats(const float *Values, int Count)
{
    if (Count <= 0) return;
    // Memory already has the stored layout on such hosts, so the whole array goes in at once.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        m_bytes.append(reinterpret_cast<const char *>(Values), qsizetype(Count) * 4);
    } else {
        for (int i = 0; i < Count; ++i)
            Float(Values[i]);
    }
}

void TBlobWriter::ShortString(const QString &Text)
{
    const QByteArray bytes = EncodeWindows1252(Text);
    // The limit counts encoded bytes and is tested before anything is appended, so a refused text
    // leaves the blob unchanged.
    if (bytes.size() > 255)
        throw Exception(QStringLiteral("Text of %1 bytes too long for its length byte (255)").arg(bytes.size()));
    Byte(uint8_t(bytes.size()));
    m_bytes.append(bytes);
}

void TBlobReader::Need(qsizetype Bytes) const
{
    // A negative count is refused too, so Skip cannot move backwards; Seek does that.
    if (Bytes < 0 || Bytes > Left()) throw Exception(QStringLiteral("Blob data incomplete"));
}

int32_t TBlobReader::Int()
{
    Need(4);
    const int32_t value = qFromLittleEndian<int32_t>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return value;
}

float TBlobReader::Float()
{
    const uint32_t bits = uint32_t(Int());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TBlobReader::Floats(float *Values, int Count)
{
    if (Count <= 0) return;
    // Checks the whole array first, so a short blob leaves Values untouched.
    Need(qsizetype(Count) * 4);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(Values, m_bytes.constData() + m_pos, size_t(Count) * 4);
        m_pos += qsizetype(Count) * 4;
    } else {
        for (int i = 0; i < Count; ++i)
            Values[i] = Float();
    }
}

void TBlobReader::Skip(qsizetype Bytes)
{
    Need(Bytes);
    m_pos += Bytes;
}

uint8_t TBlobReader::Byte()
{
    Need(1);
    return uint8_t(m_bytes.at(m_pos++));
}

void TBlobReader::Bytes(void *Into, qsizetype Count)
{
    Need(Count);
    if (Count > 0) std::memcpy(Into, m_bytes.constData() + m_pos, size_t(Count));
    m_pos += Count;
}

QString TBlobReader::ShortString()
{
    const int length = Byte();
    Need(length);
    const QString text = DecodeWindows1252(m_bytes.mid(m_pos, length));
    m_pos += length;
    return text;
}

void TBlobReader::Seek(qsizetype Pos)
{
    if (Pos < 0 || Pos > m_bytes.size()) throw Exception(QStringLiteral("Blob data incomplete"));
    m_pos = Pos;
}
