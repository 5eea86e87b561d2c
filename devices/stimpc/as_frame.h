#pragma once

#include <array>
#include <cstdint>

// The frame of the old message format, both directions: 0xA5, length (16 bit little-endian,
// 1 + data count), command, data. No checksum, no sequence number. Command 0xFF is always
// the reset frame A5 AA FF, whose length field reads 0xFFAA.
constexpr uint8_t ASStartByte = 0xA5;
constexpr int ASHeaderSize = 4;
// The data area of either side's buffers.
constexpr int ASDataSize = 512;
constexpr int ASMaxFrame = ASHeaderSize + ASDataSize; // 516
constexpr uint8_t ASResetCommand = 0xFF;
constexpr int ASResetFrameSize = 3;
constexpr int ASResetLength = 0xFFAA;

// The limits of the two sides. The program sends up to 512 data bytes and takes lengths
// 1..511; the stimulation computer sends up to 510 and takes lengths up to 513, so that a
// frame of either side fits the other's 512-byte data area.
constexpr int ASMaxSendData = 512;
constexpr int ASMaxRecvLength = 511;
constexpr int ASPeerMaxSendData = 510;
constexpr int ASPeerMaxRecvLength = 513;

// Builds a frame into Frame (ASMaxFrame bytes): the reset frame for ASResetCommand (the data
// are ignored) unless KnowsReset is off, else the header and Count data bytes. Returns the
// frame size, or 0 when Count is negative or above MaxData (at most ASDataSize).
int BuildASFrame(uint8_t *Frame, uint8_t Command, const uint8_t *Data, int Count, int MaxData = ASMaxSendData,
                 bool KnowsReset = true);

// The receiver's state machine, one byte at a time: 0 wait for 0xA5, 1 length low byte,
// 2 length high byte, 3 command, 4 data. A length of 0 or above MaxLength is an error and
// the reader waits for the next 0xA5. The stimulation computer's side also knows the reset
// frame by its length field.
class TASFrameReader
{
public:
    enum class TResult { More, Complete, LengthError, Reset };

    // MaxLength is limited to 1 + ASDataSize.
    explicit TASFrameReader(int MaxLength = ASMaxRecvLength, bool KnowsReset = false);

    TResult Feed(uint8_t Byte);
    void Reset() { m_state = 0; }
    int State() const { return m_state; }
    bool InFrame() const { return m_state != 0; }

    // The length field of the last header read (also the rejected one).
    int Length() const { return m_length; }
    // The last complete frame; valid until the next byte is fed.
    uint8_t Command() const { return m_command; }
    const uint8_t *Data() const { return m_data.data(); }
    int DataCount() const { return m_length - 1; }

private:
    int m_maxLength;
    bool m_knowsReset;
    int m_state = 0;
    int m_length = 0;
    int m_index = 0;
    uint8_t m_command = 0;
    std::array<uint8_t, ASDataSize> m_data{};
};
