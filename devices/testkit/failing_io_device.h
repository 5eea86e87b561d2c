#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// A write-only device that takes Capacity bytes and then fails: the write that reaches the
// limit is cut short (it returns the bytes that still fitted), every later one returns -1.
// Data() holds what was taken.
class TFailingIODevice : public QIODevice
{
public:
    explicit TFailingIODevice(qint64 Capacity) : m_capacity(Capacity) { open(QIODevice::WriteOnly); }

    bool isSequential() const override { return true; }

    const QByteArray &Data() const { return m_data; }
    // The number of writeData calls, the failed ones included.
    int Writes() const { return m_writes; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Length) override
    {
        ++m_writes;
        const qint64 room = m_capacity - m_data.size();
        if (room <= 0) return -1;
        const qint64 n = std::min(Length, room);
        m_data.append(Data, n);
        return n;
    }

private:
    qint64 m_capacity;
    QByteArray m_data;
    int m_writes = 0;
};
