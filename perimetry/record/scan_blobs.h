#pragma once

// The perimetry record's parts of the Scan.db row that are blobs of their own layout: the Bio
// chunk stream and the stored result records of every older layout.

#include "mfcommon/core/record/scan_blob_parts.h"

#include <QByteArray>

#include <cstdint>

namespace perimetry {

class TScanData;
class TScanResult;

static_assert(ScanStore::kBioStoreMode == 26504);

// The stimulus block, the processing counts and formulas of the recorded channels, IsNormal
// and the electrode masks, closed by the end chunk.
QByteArray WriteBioChunks(const TScanData &Data);
// Reads the chunks into Data; true when processing counts came with them. Raises Exception
// "unknown check data version!" for a damaged stream.
bool ReadBioChunks(TScanData &Data, const QByteArray &Blob);

// A stored record of StoredSize bytes into Record (its curve untouched): the current 156
// bytes, the two oldest layouts of 42 and 44 bytes, or a shorter tagged one. Any other size
// raises Exception "unknown check data version!".
void ReadResultRecord(const uint8_t *Bytes, int StoredSize, TScanResult &Record);

} // namespace perimetry
