/*
 * Packs a command and its data into a length-prefixed frame and takes such frames apart again byte
 * by byte. BuildASFrame keeps no state, while the reader carries its place in the frame from one
 * Feed call to the next. A frame may therefore arrive split over several reads.
 */
#include "devices/stimpc/as_frame.h"

#include <algorithm>
#include <cstring>

int BuildASFrame(uint8_t *Frame, uint8_t Command, const uint8_t *Data, int Count, int MaxData, bool KnowsReset)
{
    if (KnowsReset && Command == ASResetCommand) {
        Frame[0] = ASStartByte;
        Frame[1] = uint8_t(ASResetLength & 0xFF);
        Frame[2] = uint8_t(ASResetLength >> 8);
        return ASResetFrameSize;
    }
    // Checked before anything is written, so a return of 0 leaves Frame untouched.
    if (Count < 0 || Count > std::min(MaxData, ASDataSize) || (Count > 0 && !Data)) return 0;
    const int length = Count + 1;
    Frame[0] = ASStartByte;
    Frame[1] = uint8_t(length & 0xFF);
    Frame[2] = uint8_t(length >> 8);
    Frame[3] = Command;
    if (Count > 0) std::memcpy(Frame + ASHeaderSize, Data, size_t(Count));
    return ASHeaderSize + Count;
}

TASFrameReader::TASFrameReader(int MaxLength, bool KnowsReset)
    : m_maxLength(std::clamp(MaxLength, 1, ASDataSize + 1)), m_knowsReset(KnowsReset)
{
}

TASFrameReader::TResult TASFrameReader::Feed(uint8_t Byte)
{
    switch (m_state) {
    case 0:
        if (Byte == ASStartByte) m_state = 1;
        return TResult::More;
    case 1:
        m_length = Byte;
        m_state = 2;
        return TResult::More;
    case 2:
        m_length |= Byte << 8;
        m_state = 0;
        // Must come before the range check: 0xFFAA is above any permitted MaxLength and would be
        // reported as LengthError.
        if (m_knowsReset && m_length == ASResetLength) return TResult::Reset;
        if (m_length == 0 || m_length > m_maxLength) return TResult::LengthError;
        m_state = 3;
        return TResult::More;
    case 3:
        m_command = Byte;
        if (m_length == 1) {
            m_state = 0;
            return TResult::Complete;
        }
        m_index = 0;
        m_state = 4;
        return TResult::More;
    default:
        // The length was checked against the data area above.
        m_data[size_t(m_index++)] = Byte;
        // The length also counts the command: with length 3, the second data byte completes the
        // frame.
        if (m_index < m_length - 1) return TResult::More;
        m_state = 0;
        return TResult::Complete;
    }
}
