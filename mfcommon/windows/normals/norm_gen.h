#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mfwindows {

inline constexpr int kNormGenSegments = 241;
inline constexpr int kNormGenKinds = 20;
inline constexpr int kNormGenDescrLength = 200;

// One collected channel of a stored examination.
struct TNormGenRecord
{
    bool Left = false;
    int32_t SegCount = 0;
    // Segment-major, in the left-eye orientation: the value of kind k at segment s lies at
    // (s - 1) * kNormGenKinds + k.
    std::vector<float> Values = std::vector<float>(size_t(kNormGenSegments) * kNormGenKinds, 0.0f);
    QString Descr;

    float Value(int Segment, int Kind) const { return Values[size_t(Segment - 1) * kNormGenKinds + size_t(Kind)]; }
    void SetValue(int Segment, int Kind, float V) { Values[size_t(Segment - 1) * kNormGenKinds + size_t(Kind)] = V; }
};

using TNormGenVector = std::array<float, kNormGenSegments>;

// The four vectors of one kind, segment s at index s - 1, and which records gave the extremes
// at the centre segment (-1: none did).
struct TNormGenStats
{
    TNormGenVector Min{};
    TNormGenVector Max{};
    TNormGenVector Mean{};
    TNormGenVector SDev{};
    int MinRecord = -1;
    int MaxRecord = -1;
    float MinValue = 0;
    float MaxValue = 0;
};

// Minimum, maximum, mean and population deviation of kind Kind over the records for segments
// 1..SegCount. The minimum starts at +infinity and the maximum at 0, so a maximum is never
// below 0; with MinMaxViaSDev both become mean -/+ 2 deviations. The extremes' records at
// CenterSeg are the raw ones, the first in list order on equal values. Segments beyond
// SegCount keep what Stats held.
void ComputeNormGenStats(std::span<const TNormGenRecord> Records, int Kind, int SegCount, int CenterSeg,
                         bool MinMaxViaSDev, TNormGenStats &Stats);

// The vectors as the right eye sees them: the value of segment s goes to the segment that
// mirrors s left to right in its row of the layout of resolution index Res.
void MirrorNormGenStats(const TNormGenStats &Left, int Res, int SegCount, TNormGenStats &Right);

// The kinds that get normals rows, with their value type and unit, in kind order.
struct TNormGenKind
{
    int Kind;
    int ValType;
    const char *Unit;
};
std::span<const TNormGenKind> NormGenKinds();
// nullptr for a kind that is not stored.
const TNormGenKind *NormGenKindOf(int Kind);

// A channel named "OS" or beginning with "L" is a left eye.
bool NormGenIsLeftEye(const QString &ChannelName);
// All monitor variants (device codes below 16) count as one device.
bool NormGenDevicesMatch(int A, int B);
// "Mon61_OS_Mean" for 61 segments, "OS" and value definition 1 (2 "Min", 3 "Max", 4 "SDev").
QString NormGenRowId(int SegCount, const QString &Eye, int ValDef);
// The free key of the rows: Text and " NC:" with the record count, Text cut so that the whole
// fits FieldSize characters (no cut for a size of 0).
QString NormGenFreeKey(const QString &Text, int RecordCount, int FieldSize);

} // namespace mfwindows
