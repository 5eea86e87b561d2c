/*
 * Packs the record's stimulus block, processing counts, formulas, normal flag and electrode masks
 * into a stream of tagged chunks, unpacks such a stream again, and decodes stored result rows.
 * WriteBioChunks only reads Data. ReadBioChunks switches on the tag of each chunk, so it fills in
 * what the stream holds and leaves the other fields of Data as they were. A layout that cannot be
 * read ends in ScanStore::UnknownVersion.
 */
#include "perimetry/record/scan_blobs.h"

#include "mfcommon/core/record/scan_blob_parts.h"
#include "perimetry/record/scan_data.h"
#include "platform/text/cp1252.h"
#include "records/exam/blob_stream.h"

#include <algorithm>

namespace perimetry {

namespace {

// A formula's characters after its length byte.
constexpr int kFormulaBytes = 255;

} // namespace

QByteArray WriteBioChunks(const TScanData &Data)
{
    const TScanRawData &raw = Data.RawData();
    TBlobWriter w;
    ScanStore::WriteStimBlockChunk(w, raw.StimBlock);
    for (int c = 1; c <= kChannels; ++c)
        if (raw.IsChannelSelected(c)) ScanStore::WriteCountsChunk(w, c, Data.ProcessingCounts[size_t(c - 1)]);
    for (int c = 1; c <= kChannels; ++c) {
        const QString &formula = Data.Formula[size_t(c - 1)];
        if (!raw.IsChannelSelected(c) || formula.isEmpty()) continue;
        TBlobWriter p;
        p.Int(c);
        // The length is stored in a single byte, so the text is cut after encoding, where one
        // character is one byte: a formula of 300 characters keeps its first 255.
        const QByteArray text = EncodeWindows1252(formula).left(kFormulaBytes);
        p.Byte(uint8_t(text.size()));
        p.Bytes(text.constData(), text.size());
        ScanStore::WriteChunk(w, ScanStore::kChunkFormula, p.Bytes());
    }
    // The chunk has no payload; its presence alone means true. The reader therefore sets IsNormal
    // but does not clear it.
    if (Data.IsNormal) ScanStore::WriteChunk(w, ScanStore::kChunkExtraFlag, QByteArray());
    ScanStore::WriteMasksChunk(w, Data.ElectrodeMask);
    ScanStore::WriteChunk(w, 0, QByteArray());
    return w.Bytes();
}

bool ReadBioChunks(TScanData &Data, const QByteArray &Blob)
{
    bool countsRead = false;
    TScanRawData &raw = Data.RawData();
    ScanStore::ReadChunks(Blob, [&](int32_t Kind, TBlobReader &Payload) {
        const qsizetype size = Payload.Size();
        switch (Kind) {
        case ScanStore::kChunkStimBlock: ScanStore::ReadStimBlockChunk(Payload, raw.StimBlock); break;
        case ScanStore::kChunkCounters:
            ScanStore::ReadCountsChunk(Payload,
                                       [&](int c) { return std::span<uint8_t>(Data.ProcessingCounts[size_t(c - 1)]); });
            countsRead = true;
            break;
        case ScanStore::kChunkFormula: {
            if (size < 4) ScanStore::UnknownVersion();
            const int32_t channel = Payload.Int();
            const uint8_t length = Payload.Byte();
            // The length comes from the stream, so it is compared with what is left before that
            // many bytes are read.
            if (length > Payload.Left()) ScanStore::UnknownVersion();
            QByteArray text(length, '\0');
            Payload.Bytes(text.data(), length);
            // A channel number outside 1 to kChannels would index beyond Formula, so its text is
            // read and dropped.
            if (channel >= 1 && channel <= kChannels) Data.Formula[size_t(channel - 1)] = DecodeWindows1252(text);
            break;
        }
        case ScanStore::kChunkChanBack: ScanStore::ReadMasksChunk(Payload, Data.ElectrodeMask); break;
        case ScanStore::kChunkExtraFlag: Data.IsNormal = true; break;
        default: break;
        }
    });
    return countsRead;
}

void ReadResultRecord(const uint8_t *Bytes, int StoredSize, TScanResult &Record)
{
    if (StoredSize == TScanResult::kByteSize)
        Record.ReadFields(std::span<const uint8_t, TScanResult::kByteSize>(Bytes, TScanResult::kByteSize));
    else if (!Record.ReadOlderLayout(Bytes, StoredSize))
        ScanStore::UnknownVersion();
    // Rows written with the largest deviation as baseline search get their baseline back.
    Record.MarkerKinds[0] = kMarkerBaseline;
}

} // namespace perimetry
