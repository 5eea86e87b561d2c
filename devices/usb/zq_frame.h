#pragma once

#include <cstdint>

// The binary frame of the maker's USB devices: "R", checksum, bus address, a byte sent as 0,
// with a 12-byte header a 32-bit header field, then the 16-bit frame length (header
// included) and the 16-bit command, all little-endian, then the payload.

constexpr uint8_t ZQStartTag = 0x52; // "R"
constexpr int ZQFrameBufferSize = 8252;
constexpr uint16_t ZQCmdAcknowledge = 1;
constexpr uint16_t ZQNoReply = 0xFFFF;
constexpr uint16_t ZQRetryReply = 0xFFFE;
constexpr uint16_t ZQAckRetryRequest = 10;

// 0xAE minus every byte from byte 2 to the end of the frame, modulo 256; 0xAE for a frame
// shorter than 3 bytes.
uint8_t FrameChecksum(const uint8_t *Frame, int Length);

// Writes the header of a frame of Length bytes in front of the payload already in Frame and
// sets its checksum. HeaderField is used with a 12-byte header only.
void BuildZQFrame(uint8_t *Frame, int HeaderSize, int Address, uint32_t HeaderField, uint16_t Command, int Length);

// The byte-wise receive state machine: assembles one frame at a time into a buffer of
// ZQFrameBufferSize bytes, hunting for the start tag after every frame and every error. The
// checksum is left to the caller.
class TZQFrameReader
{
public:
    enum class TResult {
        More,         // the byte was taken (or skipped while no frame is begun)
        Complete,     // a frame of Length() bytes stands in the buffer
        MissingStart, // a byte other than the start tag was skipped
        WrongAddress, // the address byte was not ours; FoundAddress() has it
        BadLength     // the length field is below the header size or beyond the buffer
    };

    // Buffer holds BufferSize bytes; longer frames are refused.
    explicit TZQFrameReader(uint8_t *Buffer, int BufferSize = ZQFrameBufferSize)
        : m_buffer(Buffer), m_bufferSize(BufferSize)
    {
    }

    // 8 or 12.
    void SetHeaderSize(int HeaderSize) { m_headerSize = HeaderSize; }
    int HeaderSize() const { return m_headerSize; }
    // Only the low byte is compared.
    void SetAddress(int Address) { m_address = uint8_t(Address & 0xFF); }

    // The variant of the FTDI carrier: every address taken, byte 3 kept as received (it then
    // counts in the checksum), only the low byte of the command used.
    void SetAnyAddress(bool On) { m_anyAddress = On; }
    void SetKeepByte3(bool On) { m_keepByte3 = On; }
    void SetLowCommandByte(bool On) { m_lowCommandByte = On; }

    // Back to waiting for a start tag (state 1).
    void Reset() { m_state = 1; }
    int State() const { return m_state; }
    bool InFrame() const { return m_state != 1; }

    TResult Feed(uint8_t Byte);

    // Of the last frame begun: its length field (header included) and command.
    int Length() const { return m_length; }
    uint16_t Command() const { return m_command; }
    uint8_t FoundAddress() const { return m_foundAddress; }

private:
    uint8_t *m_buffer;
    int m_bufferSize;
    bool m_anyAddress = false;
    bool m_keepByte3 = false;
    bool m_lowCommandByte = false;
    int m_headerSize = 8;
    uint8_t m_address = 0;
    int m_state = 1;
    int m_pos = 0;
    int m_length = 0;
    uint16_t m_command = 0;
    uint8_t m_foundAddress = 0;
};
