#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

// Little-endian numbers, bytes and short strings into a growing byte array: the layout of the
// stored blobs of the examination records, whatever the host's byte order.
class TBlobWriter
{
public:
    void Int(int32_t Value);
    void Float(float Value);
    void Floats(const float *Values, int Count);
    void Byte(uint8_t Value) { m_bytes.append(char(Value)); }
    void Bytes(const void *Data, qsizetype Count) { m_bytes.append(static_cast<const char *>(Data), Count); }
    void Zeros(qsizetype Count) { m_bytes.append(Count, '\0'); }
    // A length byte and the Windows-1252 bytes of Text; raises Exception when they exceed 255
    // bytes, which a length byte cannot carry.
    void ShortString(const QString &Text);
    void Reserve(qsizetype Bytes) { m_bytes.reserve(Bytes); }
    qsizetype Size() const { return m_bytes.size(); }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The reading side; a read past the end raises Exception, so a damaged blob is a load error
// and never a read beyond its bytes.
class TBlobReader
{
public:
    explicit TBlobReader(QByteArray Bytes) : m_bytes(std::move(Bytes)) {}
    int32_t Int();
    float Float();
    void Floats(float *Values, int Count);
    void Skip(qsizetype Bytes);
    uint8_t Byte();
    void Bytes(void *Into, qsizetype Count);
    // A length byte and that many Windows-1252 bytes.
    QString ShortString();
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    bool AtEnd() const { return Left() <= 0; }
    qsizetype Pos() const { return m_pos; }
    qsizetype Size() const { return m_bytes.size(); }
    // Raises Exception outside 0..Size.
    void Seek(qsizetype Pos);

private:
    void Need(qsizetype Bytes) const;

    QByteArray m_bytes;
    qsizetype m_pos = 0;
};
