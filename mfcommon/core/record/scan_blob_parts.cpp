/*
 * Writes and reads parts of a stored scan: tagged chunks, and an electrode table with a layout of
 * its own. The chunk writers build their payload first, because WriteChunk puts its size in front;
 * ReadChunks walks those headers and hands each payload to a callback, which can pass it to the
 * matching reader. A failed check calls UnknownVersion, which throws, so the code after it can
 * rely on the checked values.
 */
#include "mfcommon/core/record/scan_blob_parts.h"

#include "mfcommon/core/record/scan_stim_block.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "mfcommon/core/signals/elec_config.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/text/cp1252.h"
#include "records/exam/blob_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ScanStore {

void UnknownVersion()
{
    throw Exception(QString::fromLatin1(kUnknownVersion));
}

void WriteChunk(TBlobWriter &W, int32_t Kind, const QByteArray &Payload)
{
    W.Int(int32_t(Payload.size()));
    W.Int(Kind);
    W.Int(kChunkTag);
    W.Bytes(Payload.constData(), Payload.size());
}

void ReadChunks(const QByteArray &Blob, const std::function<void(int32_t, TBlobReader &)> &Read)
{
    qsizetype pos = 0;
    for (;;) {
        // A blob must close with an end chunk: one that merely stops fails here, with less than a
        // header left.
        if (pos < 0 || Blob.size() - pos < kChunkHeader) UnknownVersion();
        TBlobReader header(Blob.mid(pos, kChunkHeader));
        const int32_t size = header.Int();
        const int32_t kind = header.Int();
        const int32_t tag = header.Int();
        if (tag != kChunkTag) UnknownVersion();
        // Tested before the size, so the size field of the end chunk does not matter.
        if (kind == kChunkEnd) return;
        if (size < 0 || size > Blob.size() - pos - kChunkHeader) UnknownVersion();
        // The callback gets a reader over this payload alone and cannot run into the next chunk.
        TBlobReader payload(Blob.mid(pos + kChunkHeader, size));
        Read(kind, payload);
        // Moves on by the stored size, not by what the callback read, so a kind it ignores is
        // skipped.
        pos += kChunkHeader + size;
    }
}

void WriteStimBlockChunk(TBlobWriter &W, const TScanStimBlock &Block)
{
    WriteChunk(W, kChunkStimBlock,
               QByteArray(reinterpret_cast<const char *>(Block.Bytes.data()), TScanStimBlock::kSize));
}

void ReadStimBlockChunk(TBlobReader &Payload, TScanStimBlock &Block)
{
    // A shorter payload leaves the rest of the block as it was; surplus bytes are ignored.
    Payload.Bytes(Block.Bytes.data(), std::min<qsizetype>(Payload.Size(), TScanStimBlock::kSize));
}

void WriteCountsChunk(TBlobWriter &W, int Channel, std::span<const uint8_t> Counts)
{
    TBlobWriter p;
    p.Int(Channel);
    p.Bytes(Counts.data(), qsizetype(Counts.size()));
    WriteChunk(W, kChunkCounters, p.Bytes());
}

void ReadCountsChunk(TBlobReader &Payload, const std::function<std::span<uint8_t>(int Channel)> &CountsOf)
{
    if (Payload.Size() < 4) UnknownVersion();
    const int32_t channel = Payload.Int();
    // A chunk for a channel outside the range is passed over without failing the whole blob.
    if (channel < 1 || channel > kScanChannels) return;
    const std::span<uint8_t> counts = CountsOf(channel);
    // The 4 bytes of the channel number are already consumed and do not count as counters.
    Payload.Bytes(counts.data(), std::min<qsizetype>(Payload.Size() - 4, qsizetype(counts.size())));
}

void WriteMasksChunk(TBlobWriter &W, std::span<const uint16_t, kScanChannels> Masks)
{
    TBlobWriter p;
    for (uint16_t value : Masks) {
        // Low byte first on any machine: 0x0103 is stored as 03 01 and read back as 3 | 1 << 8.
        p.Byte(uint8_t(value & 0xFF));
        p.Byte(uint8_t(value >> 8));
    }
    WriteChunk(W, kChunkChanBack, p.Bytes());
}

void ReadMasksChunk(TBlobReader &Payload, std::span<uint16_t, kScanChannels> Masks)
{
    // Zeroed first, so channels missing from a short payload get an empty mask.
    std::array<uint8_t, kChanBackBytes> bytes{};
    Payload.Bytes(bytes.data(), std::min<qsizetype>(Payload.Size(), kChanBackBytes));
    for (int c = 0; c < kScanChannels; ++c)
        Masks[size_t(c)] = uint16_t(bytes[size_t(2 * c)] | (bytes[size_t(2 * c + 1)] << 8));
}

void WriteElectrodeStream(TBlobWriter &W, const TElecConfig &Config, int MaxCount)
{
    // Electrodes with tag 0 are left out and the rest close up: used numbers 1 and 3 come back as
    // 1 and 2.
    std::vector<int> used;
    for (int n = 1; n <= Config.GetElectrodeCount(); ++n)
        if (Config.GetElectrodeTag(n) != 0) used.push_back(n);
    const QByteArray description = EncodeWindows1252(Config.GetConfigName().left(TElecConfig::kMaxNameLength));
    qsizetype longest = description.size();
    for (int n : used)
        longest = std::max(longest, EncodeWindows1252(Config.GetElectrodeName(n)).size());
    // More electrodes than the used ones would have no coordinates to write.
    const int count = std::min(MaxCount, int(used.size()));
    // One length byte plus the longest text; all slots share this width.
    const int width = int(longest) + 1;
    W.Int(count);
    W.Int(width);
    for (int h = 1; h <= TElecConfig::kHeaderValueCount; ++h)
        W.Int(Config.GetHeaderValue(h));
    for (int i = 0; i < count; ++i) {
        const int n = used[size_t(i)];
        W.Int(Config.GetElectrodeX(n));
        W.Int(Config.GetElectrodeY(n));
        W.Int(Config.GetElectrodeZ(n));
    }
    // With width 6, "Fz" becomes the byte 2, the two letters and three zeros.
    const auto slot = [&](const QByteArray &Text) {
        W.Byte(uint8_t(Text.size()));
        W.Bytes(Text.constData(), Text.size());
        W.Zeros(width - 1 - Text.size());
    };
    slot(description);
    for (int i = 0; i < count; ++i)
        slot(EncodeWindows1252(Config.GetElectrodeName(used[size_t(i)])));
}

void ReadElectrodeStream(TBlobReader &R, TElecConfig &Config, int MaxCount)
{
    // Cleared before the checks, so a rejected stream does not leave the earlier configuration in
    // place.
    Config.Clear();
    const int32_t count = R.Int();
    const int32_t width = R.Int();
    // A slot's length byte reaches 255 at most, hence the width limit of 256.
    if (count < 0 || count > MaxCount || width < 1 || width > 256) UnknownVersion();
    // Checks the whole remainder before allocating: 2 electrodes of width 6 need 16 + 24 + 18 = 58
    // bytes.
    if (R.Left() < 4 * 4 + qsizetype(count) * 12 + qsizetype(count + 1) * width) UnknownVersion();
    for (int h = 1; h <= TElecConfig::kHeaderValueCount; ++h)
        Config.SetHeaderValue(h, R.Int());
    // Held back until the names are read, because the stream stores all coordinates before the
    // first name.
    std::vector<std::array<int32_t, 3>> coordinates(static_cast<size_t>(count));
    for (auto &xyz : coordinates)
        for (int32_t &value : xyz)
            value = R.Int();
    const auto slot = [&] {
        const qsizetype start = R.Pos();
        if (R.Left() < width) UnknownVersion();
        QByteArray text(width, '\0');
        R.Bytes(text.data(), width);
        const int length = uint8_t(text.at(0));
        if (length > width - 1) UnknownVersion();
        TBlobReader reader(text);
        const QString value = reader.ShortString();
        // Goes to the slot's end whatever the text length, past the zero padding.
        R.Seek(start + width);
        return value;
    };
    Config.SetConfigName(slot());
    for (int n = 1; n <= count; ++n) {
        const auto &xyz = coordinates[size_t(n - 1)];
        (void)Config.SetEntry(n, 1, xyz[2], xyz[1], xyz[0], slot());
    }
}

// Puts two times into one double: C = 0.2 and A = 0.1 give 200.1. C keeps three decimals, and A
// must lie from 0 to below 1 to be separable again.
double PackSearchTimes(float C, float A)
{
    return double(Round(1000.0 * double(C))) + double(A);
}

void UnpackSearchTimes(double Value, float &A, float &C)
{
    // The whole part is C in thousandths, the remainder A: 200.1 splits into 0.2 and about 0.1.
    const double whole = std::trunc(Value);
    C = float(whole / 1000);
    A = float(Value - whole);
}

} // namespace ScanStore
