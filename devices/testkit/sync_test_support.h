#pragma once

#include "devices/testkit/pty_peer.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

// Frames of the sync format as the stimulation computer builds them, written here apart from
// the link's own code: the checksum byte makes all bytes add up to 0 modulo 256.
inline QByteArray SyncTestFrame(uint8_t Command, uint8_t SeqNo, const QByteArray &Data = {}, uint8_t Param = 0)
{
    const int length = 8 + int(Data.size());
    QByteArray frame;
    frame.append('S');
    frame.append(char(0));
    frame.append(char(SeqNo));
    frame.append(char(0));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(char(Param));
    frame.append(char(Command));
    frame.append(Data);
    unsigned sum = 0;
    for (char c : frame)
        sum += uint8_t(c);
    frame[1] = char(uint8_t(0x100 - (sum & 0xFF)));
    return frame;
}

// Cuts sync frames from what the port wrote (the peer's framer of TPtyPeer).
inline qsizetype SyncFramer(const QByteArray &Pending)
{
    if (Pending.at(0) != 'S') return -1;
    if (Pending.size() < 8) return 0;
    const int length = uint8_t(Pending.at(4)) | (uint8_t(Pending.at(5)) << 8);
    if (length < 8 || length > 628) return -1;
    return Pending.size() >= length ? length : 0;
}

inline QList<QByteArray> SplitSyncFrames(QByteArray Bytes)
{
    return SplitFrames(std::move(Bytes), SyncFramer);
}

inline uint8_t FrameCommand(const QByteArray &Frame)
{
    return uint8_t(Frame.at(7));
}

inline uint8_t FrameSeqNo(const QByteArray &Frame)
{
    return uint8_t(Frame.at(2));
}
