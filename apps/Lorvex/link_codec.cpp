/*
 * Turns the bytes of the serial line into whole frames and replies back into bytes. Feed passes
 * each byte to the readers of the formats still listened to, and the format it locks on, kept in
 * m_locked, later decides which layout Encode builds. A mode chosen by name is locked from the
 * start; Auto has to hear a valid sync frame or an old reset frame first. Unlock undoes that after
 * a reconnect. The readers keep half-received frames between calls, so a frame may arrive in
 * several pieces.
 */
#include "apps/Lorvex/link_codec.h"

// Auto leaves the switch and shares the last return, so each enum value has its case and the
// function always returns a name.
QString LinkFormatName(TLinkFormat Format)
{
    switch (Format) {
    case TLinkFormat::Sync: return QStringLiteral("sync");
    case TLinkFormat::Old: return QStringLiteral("old");
    case TLinkFormat::Scan: return QStringLiteral("scan");
    case TLinkFormat::Auto: break;
    }
    return QStringLiteral("auto");
}

TLinkCodec::TLinkCodec(TLinkFormat Mode) : m_mode(Mode), m_locked(Mode) {}

void TLinkCodec::Unlock()
{
    // A mode chosen by name locks on itself again; Auto loses its lock. The readers are emptied so
    // that half a frame from before the reconnect is not joined to new bytes. The sequence number
    // and the error count carry on.
    m_locked = m_mode;
    m_sync.Reset();
    m_old.Reset();
    m_scan.Reset();
}

QList<TLinkFrame> TLinkCodec::Feed(const uint8_t *Bytes, int Count)
{
    QList<TLinkFrame> frames;
    for (int i = 0; i < Count; ++i) {
        if (m_mode == TLinkFormat::Scan) {
            FeedScan(Bytes[i], frames);
            continue;
        }
        // The lock is looked at again for each byte. While it is open both readers get the byte,
        // but if it completes a sync frame, FeedSync locks at once and the old reader no longer
        // sees it.
        if (Listens(TLinkFormat::Sync)) FeedSync(Bytes[i], frames);
        if (Listens(TLinkFormat::Old)) FeedOld(Bytes[i], frames);
    }
    return frames;
}

void TLinkCodec::FeedSync(uint8_t Byte, QList<TLinkFrame> &Frames)
{
    if (m_sync.Feed(Byte, m_syncFrame.data()) != TSyncFrameReader::TResult::Complete) return;
    const int length = m_sync.Length();
    // Byte 1 holds the checksum. The test comes before the lock, so a damaged frame is counted and
    // dropped without choosing the format.
    if (SyncChecksum(m_syncFrame.data(), length) != m_syncFrame[1]) {
        ++m_checksumErrors;
        return;
    }
    if (m_locked == TLinkFormat::Auto) {
        m_locked = TLinkFormat::Sync;
        // The old reader may have taken part of the sync bytes for a frame of its own.
        m_old.Reset();
    }
    TLinkFrame frame;
    frame.Format = TLinkFormat::Sync;
    frame.Command = m_syncFrame[7];
    frame.Raw = QByteArray(reinterpret_cast<const char *>(m_syncFrame.data()), length);
    frame.Data = frame.Raw.mid(SyncHeaderSize);
    Frames << frame;
}

void TLinkCodec::FeedOld(uint8_t Byte, QList<TLinkFrame> &Frames)
{
    const TASFrameReader::TResult result = m_old.Feed(Byte);
    if (result != TASFrameReader::TResult::Complete && result != TASFrameReader::TResult::Reset) return;
    TLinkFrame frame;
    frame.Format = TLinkFormat::Old;
    // A reset frame opens the old link, so it may lock Auto. It is reported after the lock too,
    // with no data.
    if (result == TASFrameReader::TResult::Reset) {
        if (m_locked == TLinkFormat::Auto) {
            m_locked = TLinkFormat::Old;
            m_sync.Reset();
        }
        frame.Reset = true;
        frame.Command = ASResetCommand;
    } else {
        // Old frames before the lock go unanswered: the format is not known yet.
        if (m_locked != TLinkFormat::Old) return;
        frame.Command = m_old.Command();
        frame.Data = QByteArray(reinterpret_cast<const char *>(m_old.Data()), m_old.DataCount());
    }
    // The reader hands out a command and data, not the line's bytes, so Raw is built again from
    // them.
    std::array<uint8_t, ASMaxFrame> raw{};
    const int size = BuildASFrame(raw.data(), frame.Command, reinterpret_cast<const uint8_t *>(frame.Data.constData()),
                                  int(frame.Data.size()), ASDataSize);
    frame.Raw = QByteArray(reinterpret_cast<const char *>(raw.data()), size);
    Frames << frame;
}

void TLinkCodec::FeedScan(uint8_t Byte, QList<TLinkFrame> &Frames)
{
    // The break frame A5 AA FF (the sender's code 255) comes as a reset frame.
    const TASFrameReader::TResult result = m_scan.Feed(Byte);
    if (result != TASFrameReader::TResult::Complete && result != TASFrameReader::TResult::Reset) return;
    TLinkFrame frame;
    frame.Format = TLinkFormat::Scan;
    frame.Reset = result == TASFrameReader::TResult::Reset;
    frame.Command = frame.Reset ? ASResetCommand : m_scan.Command();
    if (!frame.Reset) frame.Data = QByteArray(reinterpret_cast<const char *>(m_scan.Data()), m_scan.DataCount());
    std::array<uint8_t, ASMaxFrame> raw{};
    const int size = BuildASFrame(raw.data(), frame.Command, reinterpret_cast<const uint8_t *>(frame.Data.constData()),
                                  int(frame.Data.size()), ASDataSize, frame.Reset);
    frame.Raw = QByteArray(reinterpret_cast<const char *>(raw.data()), size);
    Frames << frame;
}

QByteArray TLinkCodec::Encode(uint8_t Command, const QByteArray &Data, TFrameFault Fault)
{
    const auto *data = reinterpret_cast<const uint8_t *>(Data.constData());
    const int count = int(Data.size());
    if (m_locked == TLinkFormat::Sync) {
        std::array<uint8_t, SyncMaxFrame> frame{};
        // Sequence numbers run 1..255 and skip 0 on wrapping: 254 gives 255, then 1. The new
        // number is stored only once the frame is built, so data that do not fit use none up.
        const uint8_t seqNo = m_seqNo == 255 ? 1 : uint8_t(m_seqNo + 1);
        const int length = BuildSyncFrame(frame.data(), Command, 0, seqNo, data, count);
        if (length == 0) return {};
        m_seqNo = seqNo;
        if (Fault == TFrameFault::BadChecksum) frame[1] = uint8_t(frame[1] + 1);
        if (Fault == TFrameFault::BadLength) {
            // Longer than any frame the receiver takes; the sum still adds up.
            frame[4] = uint8_t((SyncMaxFrame + 1) & 0xFF);
            frame[5] = uint8_t((SyncMaxFrame + 1) >> 8);
            // Cleared first, so that the new sum does not depend on the checksum already there.
            frame[1] = 0;
            frame[1] = SyncChecksum(frame.data(), length);
        }
        return QByteArray(reinterpret_cast<const char *>(frame.data()), length);
    }
    if (m_locked == TLinkFormat::Scan) {
        std::array<uint8_t, ASMaxFrame> frame{};
        const int size = BuildASFrame(frame.data(), Command, data, count, ScanPeerMaxSendData, false);
        if (size == 0) return {};
        // No checksum to spoil either; the length field goes below or above what is taken.
        if (Fault == TFrameFault::BadLength || Fault == TFrameFault::OverLength) {
            // Only the length field changes, low byte first; the frame keeps its real size.
            // BadLength writes 0, OverLength 508, which is 0x01FC and goes out as FC 01.
            const int length = Fault == TFrameFault::BadLength ? 0 : ScanOverLength;
            frame[1] = uint8_t(length & 0xFF);
            frame[2] = uint8_t(length >> 8);
        }
        return QByteArray(reinterpret_cast<const char *>(frame.data()), size);
    }
    if (m_locked == TLinkFormat::Old) {
        std::array<uint8_t, ASMaxFrame> frame{};
        const int size = BuildASFrame(frame.data(), Command, data, count, ASPeerMaxSendData);
        if (size == 0) return {};
        // The old format has no checksum to spoil.
        if (Fault == TFrameFault::BadLength || Fault == TFrameFault::OverLength) {
            // Both length faults write a length of 0 here.
            frame[1] = 0;
            frame[2] = 0;
        }
        return QByteArray(reinterpret_cast<const char *>(frame.data()), size);
    }
    // Still in Auto: the caller gets an empty frame and has nothing to send.
    return {};
}
