#include "devices/usb/zq_frame.h"

#include "devices/serial/frame_checksum.h"
#include "devices/usb/byte_pack.h"

uint8_t FrameChecksum(const uint8_t *Frame, int Length)
{
    // The start tag stands for byte 0 whatever the buffer holds there: 0 - 0x52 = 0xAE.
    return ZeroSumChecksum(ZQStartTag, Frame, Length);
}

void BuildZQFrame(uint8_t *Frame, int HeaderSize, int Address, uint32_t HeaderField, uint16_t Command, int Length)
{
    for (int i = 0; i < HeaderSize; ++i)
        Frame[i] = 0;
    Frame[0] = ZQStartTag;
    Frame[2] = uint8_t(Address & 0xFF);
    // Positions count from 1: the header field at 5, then length and command.
    int p = 5;
    if (HeaderSize == 12) {
        WriteU32LE(Frame, p, HeaderField);
        p += 4;
    }
    WriteU16LE(Frame, p, uint16_t(Length));
    WriteU16LE(Frame, p + 2, Command);
    Frame[1] = FrameChecksum(Frame, Length);
}

TZQFrameReader::TResult TZQFrameReader::Feed(uint8_t Byte)
{
    // The states count as the device documentation has them: 1 start tag, 2 checksum,
    // 3 address, 4 the unused byte, 5-8 the header field, 9-12 length and command, 13 payload.
    const int p = m_headerSize - 3;
    switch (m_state) {
    case 1:
        if (Byte != ZQStartTag) return TResult::MissingStart;
        m_buffer[0] = Byte;
        m_pos = 0;
        m_state = 2;
        return TResult::More;
    case 2:
        m_buffer[1] = Byte;
        m_state = 3;
        return TResult::More;
    case 3:
        if (!m_anyAddress && Byte != m_address) {
            m_foundAddress = Byte;
            m_state = 1;
            return TResult::WrongAddress;
        }
        m_buffer[2] = Byte;
        m_state = 4;
        return TResult::More;
    case 4:
        // Whatever the device put there, the checksum counts it as 0 unless it is kept.
        m_buffer[3] = m_keepByte3 ? Byte : 0;
        m_state = m_headerSize == 12 ? 5 : 9;
        return TResult::More;
    case 5:
    case 6:
    case 7:
    case 8:
        m_buffer[m_state - 1] = Byte;
        ++m_state;
        return TResult::More;
    case 9:
        m_buffer[p - 1] = Byte;
        m_state = 10;
        return TResult::More;
    case 10:
        m_buffer[p] = Byte;
        m_length = ReadU16LE(m_buffer, p);
        m_state = 11;
        return TResult::More;
    case 11:
        m_buffer[p + 1] = Byte;
        m_state = 12;
        return TResult::More;
    case 12:
        m_buffer[p + 2] = Byte;
        m_command = m_lowCommandByte ? m_buffer[p + 1] : ReadU16LE(m_buffer, p + 2);
        // A length the buffer cannot hold, or shorter than the header, can only be noise:
        // drop the frame and hunt for the next start tag.
        if (m_length < m_headerSize || m_length > m_bufferSize) {
            m_state = 1;
            return TResult::BadLength;
        }
        m_pos = m_headerSize;
        if (m_length == m_headerSize) {
            m_state = 1;
            return TResult::Complete;
        }
        m_state = 13;
        return TResult::More;
    default:
        m_buffer[m_pos++] = Byte;
        if (m_pos >= m_length) {
            m_state = 1;
            return TResult::Complete;
        }
        return TResult::More;
    }
}
