#include "perimetry/record/scan_blobs.h"

#include "mfcommon/core/record/scan_blob_parts.h"
#include "perimetry/record/scan_data.h"
#include "platform/text/cp1252.h"
#include "records/exam/blob_stream.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace perimetry {

namespace {

constexpr int kMaskBytes = 2 * kChannels;
// A formula's characters after its length byte.
constexpr int kFormulaBytes = 255;

float F32(const uint8_t *At)
{
    return std::bit_cast<float>(qFromLittleEndian<uint32_t>(At));
}

int32_t I32(const uint8_t *At)
{
    return qFromLittleEndian<int32_t>(At);
}

} // namespace

QByteArray WriteBioChunks(const TScanData &Data)
{
    const TScanRawData &raw = Data.RawData();
    TBlobWriter w;
    ScanStore::WriteChunk(
        w, kChunkStimBlock,
        QByteArray(reinterpret_cast<const char *>(raw.StimBlock.Bytes.data()), TScanStimBlock::kSize));
    for (int c = 1; c <= kChannels; ++c) {
        if (!raw.IsChannelSelected(c)) continue;
        TBlobWriter p;
        p.Int(c);
        const auto &counts = Data.ProcessingCounts[size_t(c - 1)];
        p.Bytes(counts.data(), qsizetype(counts.size()));
        ScanStore::WriteChunk(w, kChunkCounts, p.Bytes());
    }
    for (int c = 1; c <= kChannels; ++c) {
        const QString &formula = Data.Formula[size_t(c - 1)];
        if (!raw.IsChannelSelected(c) || formula.isEmpty()) continue;
        TBlobWriter p;
        p.Int(c);
        const QByteArray text = EncodeWindows1252(formula).left(kFormulaBytes);
        p.Byte(uint8_t(text.size()));
        p.Bytes(text.constData(), text.size());
        ScanStore::WriteChunk(w, kChunkFormula, p.Bytes());
    }
    if (Data.IsNormal) ScanStore::WriteChunk(w, kChunkIsNormal, QByteArray());
    TBlobWriter masks;
    for (uint16_t mask : Data.ElectrodeMask) {
        masks.Byte(uint8_t(mask & 0xFF));
        masks.Byte(uint8_t(mask >> 8));
    }
    ScanStore::WriteChunk(w, kChunkElectrodeMasks, masks.Bytes());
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
        case kChunkStimBlock:
            Payload.Bytes(raw.StimBlock.Bytes.data(), std::min<qsizetype>(size, TScanStimBlock::kSize));
            break;
        case kChunkCounts: {
            if (size < 4) ScanStore::UnknownVersion();
            const int32_t channel = Payload.Int();
            if (channel >= 1 && channel <= kChannels) {
                auto &counts = Data.ProcessingCounts[size_t(channel - 1)];
                Payload.Bytes(counts.data(), std::min<qsizetype>(size - 4, kProcessingSteps));
            }
            countsRead = true;
            break;
        }
        case kChunkFormula: {
            if (size < 4) ScanStore::UnknownVersion();
            const int32_t channel = Payload.Int();
            const uint8_t length = Payload.Byte();
            if (length > Payload.Left()) ScanStore::UnknownVersion();
            QByteArray text(length, '\0');
            Payload.Bytes(text.data(), length);
            if (channel >= 1 && channel <= kChannels) Data.Formula[size_t(channel - 1)] = DecodeWindows1252(text);
            break;
        }
        case kChunkElectrodeMasks: {
            std::array<uint8_t, kMaskBytes> bytes{};
            Payload.Bytes(bytes.data(), std::min<qsizetype>(size, kMaskBytes));
            for (int c = 0; c < kChannels; ++c)
                Data.ElectrodeMask[size_t(c)] = uint16_t(bytes[size_t(2 * c)] | (bytes[size_t(2 * c + 1)] << 8));
            break;
        }
        case kChunkIsNormal: Data.IsNormal = true; break;
        default: break;
        }
    });
    return countsRead;
}

void ReadResultRecord(const uint8_t *Bytes, int StoredSize, TScanResult &Record)
{
    if (StoredSize == TScanResult::kByteSize) {
        Record.ReadFrom(std::span<const uint8_t, TScanResult::kByteSize>(Bytes, TScanResult::kByteSize));
        return;
    }
    if (StoredSize == 42 || StoredSize == 44) {
        Record.Markers[0] = {F32(Bytes + 8), 1};
        Record.Markers[1] = {F32(Bytes + 12), I32(Bytes + 16)};
        Record.Markers[2] = {F32(Bytes + 20), I32(Bytes + 24)};
        Record.Markers[3] = {0, 1};
        Record.Rms = F32(Bytes + 32);
        Record.Area = F32(Bytes + 36);
        Record.Manual[0] = 0;
        Record.Manual[1] = Bytes[40];
        Record.Manual[2] = Bytes[41];
        Record.Manual[3] = 0;
        return;
    }
    if (StoredSize >= 12 && StoredSize < TScanResult::kByteSize && I32(Bytes) == TScanResult::kTag) {
        std::array<uint8_t, TScanResult::kByteSize> full{};
        std::memcpy(full.data(), Bytes, size_t(StoredSize - 8));
        std::memcpy(full.data() + 148, Bytes + StoredSize - 8, 8);
        Record.ReadFrom(full);
        return;
    }
    ScanStore::UnknownVersion();
}

} // namespace perimetry
