// The binary data stream of the database export: takes, averages, segment and group results.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "platform/delphi/exceptions.h"
#include "records/exam/blob_stream.h"

#include <QIODevice>

#include <algorithm>

namespace {

constexpr int32_t kStreamHeader = 0x12340001;
constexpr int32_t kStreamAverages = 0x12340002;
constexpr int32_t kStreamResults = 0x12340003;
constexpr int32_t kStreamCurves = 0x12340004;
constexpr int32_t kStreamGroups = 0x12340010;
constexpr int kSegmentFlagBytes = 256;

// Parts are handed on as they are made, so no copy of the whole stream is held.
void Flush(QIODevice &Stream, TBlobWriter &W)
{
    const QByteArray &bytes = W.Bytes();
    // A short write counts as a failure too. Parts handed on earlier are already in the device by
    // then, so a failed export leaves a truncated stream behind.
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Data stream not written: ") + Stream.errorString());
    W = TBlobWriter();
}

// Writes exactly Count floats: the values at hand, cut to Count, then zeros, so that a short or
// missing curve keeps its place. Three values with a Count of 5 give 3 floats and 8 zero bytes.
void Samples(TBlobWriter &W, const std::vector<float> &Values, int Count)
{
    const int have = std::clamp(int(Values.size()), 0, Count);
    W.Floats(Values.data(), have);
    W.Zeros(qsizetype(Count - have) * 4);
}

} // namespace

void TScanData::WriteDataStream(QIODevice &Stream)
{
    TScanRawData &raw = *m_raw;
    const std::vector<int> channels = ScanStore::RecordedChannels(raw);
    const int segments = raw.GetSegmentCount();
    const int32_t mask = int32_t(raw.GetChannelMask());
    TBlobWriter w;
    w.Int(kStreamHeader);
    w.Bytes(raw.TimeShifts.data(), segments);
    // The shifts fill a fixed block of 256 bytes: 61 segments leave 195 zeros.
    w.Zeros(kSegmentFlagBytes - segments);

    // The count is written ahead of the takes, so they are counted first. With none valid the mask
    // and length are left out too, and the averages follow directly.
    int valid = 0;
    for (int t = 0; t < raw.GetTakeCount(); ++t)
        valid += raw.GetTake(t).Valid ? 1 : 0;
    w.Int(valid);
    if (valid > 0) {
        const int bio = raw.GetBioLength();
        w.Int(mask);
        w.Int(bio);
        for (int t = 0; t < raw.GetTakeCount(); ++t) {
            const TScanTake &take = raw.GetTake(t);
            if (!take.Valid) continue;
            // Raw and working curve alternate, channel by channel, with no take number between
            // them; a reader finds its place from the mask, the length and this order.
            for (int c : channels) {
                Samples(w, take.RawBio[size_t(c - 1)], bio);
                Samples(w, take.WorkBio[size_t(c - 1)], bio);
            }
            Flush(Stream, w);
        }
    }

    const int rawLength = raw.GetRawLength();
    w.Int(kStreamAverages);
    w.Int(mask);
    w.Int(rawLength);
    for (int c : channels)
        for (int s = 1; s <= segments; ++s)
            Samples(w, raw.GetAverage()[size_t(c - 1)][size_t(s - 1)], rawLength);
    Flush(Stream, w);

    // The one buffer is refilled by each WriteTo, so a record goes into the writer before the next
    // is made.
    std::array<uint8_t, TScanResult::kByteSize> bytes{};
    w.Int(kStreamResults);
    w.Int(TScanResult::kByteSize);
    for (int c : channels)
        for (int s = 1; s <= segments; ++s) {
            CombRecord(c, s).WriteTo(bytes);
            w.Bytes(bytes.data(), qsizetype(bytes.size()));
        }

    w.Int(kStreamCurves);
    // Written once for all the curves, which carry no length of their own. It comes from segment 1
    // of the first recorded channel and is absent when there is none.
    if (!channels.empty()) w.Int(int32_t(CombRecord(channels.front(), 1).Curve.size()));
    for (int c : channels)
        for (int s = 1; s <= segments; ++s) {
            const std::vector<float> &curve = CombRecord(c, s).Curve;
            w.Floats(curve.data(), int(curve.size()));
        }
    Flush(Stream, w);

    w.Int(kStreamGroups);
    w.Int(kScanGroups);
    w.Int(TCombSet::ByteCount);
    for (int c : channels)
        for (int g = 1; g <= kScanGroups; ++g) {
            // A group's record, curve and member set stand together, whereas the segments' records
            // and curves go into separate parts.
            const TScanResult &group = GroupRecord(c, g);
            group.WriteTo(bytes);
            w.Bytes(bytes.data(), qsizetype(bytes.size()));
            w.Floats(group.Curve.data(), int(group.Curve.size()));
            const auto members = m_members[size_t(c - 1)][size_t(g - 1)].ToBytes();
            w.Bytes(members.data(), qsizetype(members.size()));
        }
    Flush(Stream, w);
}
