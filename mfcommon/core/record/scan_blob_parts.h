#pragma once

// Blob parts that the multifocal and the perimetry scan records share in the Scan.db row: the
// chunk framing of the Bio blob, the electrode stream, and the packing of two search-window
// times into one field.

#include "mfcommon/core/record/scan_limits.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <span>

class TBlobReader;
class TBlobWriter;
class TElecConfig;
class TScanStimBlock;

namespace ScanStore {

// The Bio blob: BioStoreMode says the row has one; chunks of a 12-byte header (data size, kind,
// tag) and their data, up to the end chunk.
inline constexpr int16_t kBioStoreMode = 0x6788;
inline constexpr int32_t kChunkTag = 0x67883415;
inline constexpr int kChunkHeader = 12;
inline constexpr int32_t kChunkEnd = 0;
inline constexpr int32_t kChunkStimBlock = 1;
inline constexpr int32_t kChunkCounters = 2;
inline constexpr int32_t kChunkFormula = 3;
inline constexpr int32_t kChunkChanBack = 4;
inline constexpr int32_t kChunkExtraFlag = 5;
inline constexpr int32_t kChunkSlo = 6;
inline constexpr int kChanBackBytes = 2 * kScanChannels;

// A chunk: its data size, its kind and the chunk tag, then the data.
void WriteChunk(TBlobWriter &W, int32_t Kind, const QByteArray &Payload);
// Calls Read with every chunk's kind and data from position 0 up to the end chunk. A header
// without the chunk tag, a chunk reaching past the blob, or a blob without an end chunk raises
// Exception "unknown check data version!".
void ReadChunks(const QByteArray &Blob, const std::function<void(int32_t Kind, TBlobReader &Payload)> &Read);

// The chunks whose content both records share: the stimulus block (kind 1, at most its 48
// bytes read back), a channel's processing counts (kind 2: channel number, then the counts;
// CountsOf gives the counts of a channel 1..6 to read into, at most their size) and the six
// 16-bit electrode masks (kind 4, at most 12 bytes read back). A counts chunk too short for
// its channel number raises Exception "unknown check data version!".
void WriteStimBlockChunk(TBlobWriter &W, const TScanStimBlock &Block);
void ReadStimBlockChunk(TBlobReader &Payload, TScanStimBlock &Block);
void WriteCountsChunk(TBlobWriter &W, int Channel, std::span<const uint8_t> Counts);
void ReadCountsChunk(TBlobReader &Payload, const std::function<std::span<uint8_t>(int Channel)> &CountsOf);
void WriteMasksChunk(TBlobWriter &W, std::span<const uint16_t, kScanChannels> Masks);
void ReadMasksChunk(TBlobReader &Payload, std::span<uint16_t, kScanChannels> Masks);

// The configuration name and the first used electrodes, at most MaxCount of them, with their
// coordinates and names, in records as long as the longest name needs.
void WriteElectrodeStream(TBlobWriter &W, const TElecConfig &Config, int MaxCount);
// Clears Config and numbers the stream's electrodes 1..N, each used. A count above MaxCount,
// records that do not fit into the stream or a name longer than its record raise Exception
// "unknown check data version!".
void ReadElectrodeStream(TBlobReader &R, TElecConfig &Config, int MaxCount);

// Window c in whole milliseconds before the point and window a's time behind it. Rounding c to
// whole milliseconds keeps a fraction of a millisecond of c out of a.
double PackSearchTimes(float C, float A);
void UnpackSearchTimes(double Value, float &A, float &C);

[[noreturn]] void UnknownVersion();

} // namespace ScanStore
