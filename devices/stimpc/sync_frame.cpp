/*
 * Builds outgoing frames and reassembles incoming ones byte by byte. The builder writes the header
 * and data first and the checksum last, since the checksum covers both. The reader checks only the
 * start tag and the length; whoever receives a complete frame must compare the checksum itself.
 */
#include "devices/stimpc/sync_frame.h"

#include "devices/serial/frame_checksum.h"

#include <cstring>

uint8_t SyncChecksum(const uint8_t *Frame, int Length)
{
    if (!Frame || Length < 1) return 0;
    return ZeroSumChecksum(Frame[0], Frame, Length);
}

// Low byte first: 0x74, 0x02 gives 0x0274 = 628, the largest frame.
int SyncFrameLength(const uint8_t *Frame)
{
    return Frame[4] | (Frame[5] << 8);
}

int BuildSyncFrame(uint8_t *Frame, uint8_t Command, uint8_t Param, uint8_t SeqNo, const uint8_t *Data, int Count)
{
    // A positive Count without Data is refused too, before anything is written to Frame.
    if (Count < 0 || Count > SyncMaxData || (Count > 0 && !Data)) return 0;
    const int length = SyncHeaderSize + Count;
    Frame[0] = SyncStartTag;
    Frame[1] = 0;
    Frame[2] = SeqNo;
    Frame[3] = 0;
    Frame[4] = uint8_t(length & 0xFF);
    Frame[5] = uint8_t(length >> 8);
    Frame[6] = Param;
    Frame[7] = Command;
    if (Count > 0) std::memcpy(Frame + SyncHeaderSize, Data, size_t(Count));
    Frame[1] = SyncChecksum(Frame, length);
    return length;
}

TSyncFrameReader::TResult TSyncFrameReader::Feed(uint8_t Byte, uint8_t *Frame)
{
    switch (m_state) {
    case 0:
        if (Byte == SyncStartTag) {
            Frame[0] = Byte;
            m_position = 1;
            m_state = 1;
        }
        return TResult::More;
    case 1:
        Frame[m_position] = Byte;
        if (m_position < SyncHeaderSize - 1) {
            ++m_position;
            return TResult::More;
        }
        m_length = SyncFrameLength(Frame);
        // This check keeps the data state inside the buffer. After an error the eight header bytes
        // are gone; a start tag among them is not looked for again.
        if (m_length < SyncHeaderSize || m_length > SyncMaxFrame) {
            m_state = 0;
            return TResult::LengthError;
        }
        // A bare header ends here, because the data state would store one more byte before
        // comparing lengths.
        if (m_length == SyncHeaderSize) {
            m_state = 0;
            return TResult::Complete;
        }
        m_position = SyncHeaderSize;
        m_state = 2;
        return TResult::More;
    default:
        // The length was checked against the buffer above, so the position stays inside it.
        Frame[m_position++] = Byte;
        if (m_position < m_length) return TResult::More;
        m_state = 0;
        return TResult::Complete;
    }
}
