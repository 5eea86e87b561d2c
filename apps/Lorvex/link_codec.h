#pragma once

#include "devices/stimpc/as_frame.h"
#include "devices/stimpc/sync_frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// The message format this side speaks; Auto while it has not locked on one yet. Scan, the
// multifocal programs' format, frames as the old one does and is only ever chosen by name.
enum class TLinkFormat { Auto, Sync, Old, Scan };

QString LinkFormatName(TLinkFormat Format);

// The scan format's replies carry at most this many data bytes; its receiver takes length
// fields 1..507.
constexpr int ScanPeerMaxSendData = 506;
constexpr int ScanOverLength = 508;

// One frame taken from the line, with the bytes it came in.
struct TLinkFrame
{
    TLinkFormat Format = TLinkFormat::Auto;
    uint8_t Command = 0;
    QByteArray Data;
    QByteArray Raw;
    // The old format's reset frame A5 AA FF.
    bool Reset = false;
};

// How an outgoing frame is spoilt on purpose, to show the program's receivers at work.
// OverLength is the scan format's length field of 508, one above what its receiver takes.
enum class TFrameFault { None, BadChecksum, BadLength, OverLength };

// Cuts the frames of either format from the line with the stimulation computer's limits and
// builds this side's replies. In Auto mode it listens to both formats and locks on the first
// valid sync frame or the first old reset frame; until then it builds nothing.
class TLinkCodec
{
public:
    explicit TLinkCodec(TLinkFormat Mode = TLinkFormat::Auto);

    QList<TLinkFrame> Feed(const uint8_t *Bytes, int Count);
    // The locked format, Auto while none.
    TLinkFormat Format() const { return m_locked; }
    TLinkFormat Mode() const { return m_mode; }
    // A reopened port may speak the other format: Auto mode listens to both again.
    void Unlock();

    // The frame of a reply in the locked format (sync: our next sequence number, parameter 0);
    // empty while not locked or when the data do not fit.
    [[nodiscard]] QByteArray Encode(uint8_t Command, const QByteArray &Data, TFrameFault Fault = TFrameFault::None);
    uint8_t LastSeqNo() const { return m_seqNo; }

    // Frames whose sum was not 0, dropped.
    int ChecksumErrors() const { return m_checksumErrors; }

private:
    void FeedSync(uint8_t Byte, QList<TLinkFrame> &Frames);
    void FeedOld(uint8_t Byte, QList<TLinkFrame> &Frames);
    void FeedScan(uint8_t Byte, QList<TLinkFrame> &Frames);
    bool Listens(TLinkFormat Format) const { return m_locked == Format || m_locked == TLinkFormat::Auto; }

    TLinkFormat m_mode;
    TLinkFormat m_locked;
    uint8_t m_seqNo = 0;
    int m_checksumErrors = 0;
    TSyncFrameReader m_sync;
    std::array<uint8_t, SyncMaxFrame> m_syncFrame{};
    TASFrameReader m_old{ASPeerMaxRecvLength, true};
    TASFrameReader m_scan{ASPeerMaxRecvLength, true};
};
