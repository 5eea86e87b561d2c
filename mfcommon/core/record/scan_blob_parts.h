#pragma once

// Blob parts that the multifocal and the perimetry scan records share in the Scan.db row: the
// chunk framing of the Bio blob, the electrode stream, and the packing of two search-window
// times into one field.

#include <QByteArray>

#include <cstdint>
#include <functional>

class TBlobReader;
class TBlobWriter;
class TElecConfig;

namespace ScanStore {

// A chunk: its data size, its kind and the chunk tag, then the data.
void WriteChunk(TBlobWriter &W, int32_t Kind, const QByteArray &Payload);
// Calls Read with every chunk's kind and data from position 0 up to the end chunk. A header
// without the chunk tag, a chunk reaching past the blob, or a blob without an end chunk raises
// Exception "unknown check data version!".
void ReadChunks(const QByteArray &Blob, const std::function<void(int32_t Kind, TBlobReader &Payload)> &Read);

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
