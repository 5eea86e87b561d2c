#pragma once

#include "records/exam/blob_stream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TPortData;
class TTestSet;

namespace PortBlobs {
// Flags words of the curve blob.
inline constexpr int32_t kFlagsRawOnly = 1;  // implied when the blob has no flags word
inline constexpr int32_t kFlagsCurves = 3;   // raw averages and displayed curves
inline constexpr int32_t kFlagsSlotsOld = 7; // as 3, slot curves without counts
inline constexpr int32_t kFlagsSlots = 15;   // as 3, slot counts and counted slot curves
inline constexpr int32_t kCurvesBit = 2;
inline constexpr int kChannelsWritten = 6;
inline constexpr int kArtifactBytes = 24;

// The step's active channels among 1..6 that hold samples, in channel order.
std::vector<int> ActiveChannels(const TTestSet &Step);
// The raw averages, then the displayed curves, of Channels.
void WriteCurves(TBlobWriter &W, const TTestSet &Step, const std::vector<int> &Channels);
// The slot counts of every channel, then slot by slot the curves whose count is above 0.
void WriteCountedSlots(TBlobWriter &W, const TTestSet &Step, const std::vector<int> &Channels);
// 6, points, values, the markers and the manual-marker bytes of channels 1..6.
void WriteMarkers(TBlobWriter &W, const TTestSet &Step);

// Curves of the step's active channels. PlotCount: the curves before the slot data.
QByteArray WritePlots(const TTestSet &Step, bool WithSlots, int &PlotCount);
// Into a step whose sample count is the stored one; true when slot curves were read.
bool ReadPlots(TTestSet &Step, const QByteArray &Blob);
// Markers, manual-marker flags and the sweep counts of channels 1..TechChans.
QByteArray WriteValues(const TTestSet &Step, int TechChans);
// BeforeCounts runs once the markers are read, before the sweep counts, which are taken only
// when the blob holds them.
void ReadValues(TTestSet &Step, const QByteArray &Blob, const std::function<void()> &BeforeCounts = {});
// Six reject counts, zero-filled to Size bytes.
QByteArray WriteArtifacts(const TTestSet &Step, int Size);
void ReadArtifacts(TTestSet &Step, const QByteArray &Bytes);
} // namespace PortBlobs
