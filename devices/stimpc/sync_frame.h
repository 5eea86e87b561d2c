#pragma once

#include <cstdint>

// The frame of the sync message format, both directions, little-endian:
// "S", checksum, sequence number, 0, length (16 bit, 8 + data count), parameter, command, data.
constexpr int SyncHeaderSize = 8;
constexpr int SyncMaxData = 620;
constexpr int SyncMaxFrame = SyncHeaderSize + SyncMaxData; // 628
constexpr uint8_t SyncStartTag = 'S';

// The checksum byte of a frame of Length bytes: 0 minus byte 0 minus bytes 2.. to the end,
// so that all bytes, checksum included, add up to 0 modulo 256.
uint8_t SyncChecksum(const uint8_t *Frame, int Length);
// The length field of a frame (bytes 4-5).
int SyncFrameLength(const uint8_t *Frame);

// Builds a frame into Frame (SyncMaxFrame bytes): the header, then Count data bytes.
// Returns the length, or 0 when Count is negative or above SyncMaxData.
int BuildSyncFrame(uint8_t *Frame, uint8_t Command, uint8_t Param, uint8_t SeqNo, const uint8_t *Data, int Count);

// The receiver's state machine: assembles one frame at a time into a buffer of SyncMaxFrame
// bytes; bytes before a start tag are skipped, and a length outside 8..628 starts over.
class TSyncFrameReader
{
public:
    enum class TResult { More, Complete, LengthError };

    // Frame is the buffer the frame in progress is written to; it may change between calls
    // only together with what was written so far.
    TResult Feed(uint8_t Byte, uint8_t *Frame);
    void Reset() { m_state = 0; }
    // True between a start tag and the end of its frame.
    bool InFrame() const { return m_state != 0; }
    // The length field of the last frame header read.
    int Length() const { return m_length; }

private:
    int m_state = 0; // 0 wait for the start tag, 1 header, 2 data
    int m_position = 0;
    int m_length = 0;
};
