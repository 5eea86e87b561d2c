#pragma once

#include <cstdint>
#include <vector>

// The ring of one channel's samples between the A/D board's buffer events and the
// acquisition window's poll. Positions are 1-based, as the window's arithmetic expects; a full
// ring keeps writing over the oldest samples and says so once through its overflow flag.
class TMRingBuffer
{
public:
    explicit TMRingBuffer(int Capacity);

    void Push(uint16_t Value);
    int Available() const;
    // Copies up to Count samples in order into Dest, or skips them without Dest; the number
    // taken.
    int Read(uint16_t *Dest, int Count);
    void Clear();

    int Capacity() const { return m_capacity; }
    int WritePos() const { return m_writePos; }
    int ReadPos() const { return m_readPos; }
    bool Written() const { return m_written; }
    bool Overflow() const { return m_overflow; }
    void ClearOverflow() { m_overflow = false; }

private:
    int m_capacity;
    int m_writePos = 1;
    int m_readPos = 1;
    std::vector<uint16_t> m_samples;
    bool m_written = false;
    bool m_overflow = false;
};
