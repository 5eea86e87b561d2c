#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TPortData;
class TTestSet;

// Little-endian 32-bit numbers and bytes into a growing byte array: the layout of the stored
// curves and markers, whatever the host's byte order.
class TBlobWriter
{
public:
    void Int(int32_t Value);
    void Float(float Value);
    void Floats(const float *Values, int Count);
    void Byte(uint8_t Value) { m_bytes.append(char(Value)); }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The reading side; a read past the end raises Exception, so a damaged blob is a load error
// and never a read beyond its bytes.
class TBlobReader
{
public:
    explicit TBlobReader(QByteArray Bytes) : m_bytes(std::move(Bytes)) {}
    int32_t Int();
    float Float();
    void Floats(float *Values, int Count);
    void Skip(qsizetype Bytes);
    uint8_t Byte();
    qsizetype Left() const { return m_bytes.size() - m_pos; }
    bool AtEnd() const { return Left() <= 0; }

private:
    void Need(qsizetype Bytes) const;

    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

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
