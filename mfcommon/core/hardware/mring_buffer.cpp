/*
 * Queues 16-bit samples from Push until Read takes them in order. Equal positions mean empty, so
 * at most Capacity - 1 samples can be waiting.
 */
#include "mfcommon/core/hardware/mring_buffer.h"

#include <algorithm>

TMRingBuffer::TMRingBuffer(int Capacity) : m_capacity(std::max(Capacity, 1)), m_samples(size_t(m_capacity), 0) {}

void TMRingBuffer::Push(uint16_t Value)
{
    m_samples[size_t(m_writePos - 1)] = Value;
    m_writePos = m_writePos == m_capacity ? 1 : m_writePos + 1;
    if (m_writePos == m_readPos) m_overflow = true;
    m_written = true;
}

int TMRingBuffer::Available() const
{
    const int n = m_writePos - m_readPos;
    return n < 0 ? n + m_capacity : n;
}

int TMRingBuffer::Read(uint16_t *Dest, int Count)
{
    const int k = std::min(std::max(Count, 0), Available());
    if (k == 0) return 0;
    if (Dest) {
        // With capacity 8, read position 7 and k = 4, two samples come from the end and two from
        // the start, and the read position becomes 3.
        const int first = std::min(k, m_capacity - m_readPos + 1);
        std::copy_n(m_samples.begin() + (m_readPos - 1), first, Dest);
        std::copy_n(m_samples.begin(), k - first, Dest + first);
    }
    m_readPos = (m_readPos - 1 + k) % m_capacity + 1;
    return k;
}

void TMRingBuffer::Clear()
{
    m_writePos = m_readPos = 1;
    m_overflow = false;
    std::fill(m_samples.begin(), m_samples.end(), uint16_t(0));
}
