// The byte layouts of a step's stored curves, markers and reject counts.

#include "fullfield/model/storage/port_blobs.h"

#include "fullfield/model/step/test_set.h"
#include "platform/delphi/exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace PortBlobs;

namespace {

// The length of a blob with counted slot curves, read from its counts; -1 when the counts do
// not fit in the blob.
qsizetype CountedLayoutLength(const QByteArray &Blob, int Channels, int SlotCount, qsizetype CurveBytes)
{
    // The head is the flags word plus a raw and a displayed curve per channel. With 2 channels,
    // 100 samples (400 bytes a curve) and 3 slots, head is 4 + 1600 = 1604, the count table takes
    // 24 bytes, and slot curves start at 1628.
    const qsizetype head = 4 + 2 * Channels * CurveBytes;
    const qsizetype countBytes = qsizetype(Channels) * SlotCount * 4;
    // The count table must lie wholly inside the blob before it is read; -1 can never equal a blob
    // size, so the caller then rejects this layout.
    if (Blob.size() < head + countBytes) return -1;
    TBlobReader reader(Blob.mid(head, countBytes));
    qsizetype length = head + countBytes;
    for (int i = 0; i < Channels * SlotCount; ++i)
        if (reader.Int() > 0) length += CurveBytes;
    return length;
}

// The flags word is taken when it is one the writers use and the blob's length is the one of
// that layout; otherwise the length rule of the oldest rows decides (a word exactly when the
// length is no whole number of curves). The length rule alone misreads some combinations of
// channels, slotCount and sample counts.
bool HasFlagsWord(const QByteArray &Blob, int Channels, int SlotCount, qsizetype CurveBytes)
{
    // A blob too short for a word goes straight to the length rule; an empty one gives remainder 0
    // and so has no flags word.
    if (Blob.size() >= 4) {
        const int32_t word = qFromLittleEndian<int32_t>(Blob.constData());
        const qsizetype curves = 4 + 2 * Channels * CurveBytes;
        const qsizetype slotCurves = qsizetype(Channels) * SlotCount * CurveBytes;
        // Both words are accepted with or without trailing slot curves, since either length is a
        // valid layout for ReadPlots.
        if (word == kFlagsCurves || word == kFlagsSlotsOld) {
            if (Blob.size() == curves || (SlotCount > 0 && Blob.size() == curves + slotCurves)) return true;
        } else if (word == kFlagsSlots) {
            if (CountedLayoutLength(Blob, Channels, SlotCount, CurveBytes) == Blob.size()) return true;
        }
    }
    // CurveBytes must not be 0, which ReadPlots ensures by rejecting sample counts below 1. With
    // 400-byte curves, 1604 leaves 4 and means a word, while 1600 leaves 0 and means none.
    return Blob.size() % CurveBytes != 0;
}

} // namespace

namespace PortBlobs {

// The blobs don't name their channels, so writer and reader both derive the list here. A step must
// therefore have the same active channels when read as when written, or the curves land in the
// wrong places.
std::vector<int> ActiveChannels(const TTestSet &Step)
{
    std::vector<int> channels;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c)
        if (Step.IsChannelActive(c) && Step.Channel(c) && !Step.Channel(c)->RawAverage.empty()) channels.push_back(c);
    return channels;
}

// Channels must come from ActiveChannels, because the channel pointers are dereferenced unchecked.
// The two passes put all raw averages before the first displayed curve, the order ReadPlots
// expects.
void WriteCurves(TBlobWriter &W, const TTestSet &Step, const std::vector<int> &Channels)
{
    for (int c : Channels)
        W.Floats(Step.Channel(c)->RawAverage.data(), Step.SampleCount());
    for (int c : Channels)
        W.Floats(Step.Channel(c)->Curve.data(), Step.SampleCount());
}

// Counts run channel by channel but curves slot by slot. Counts {5, 0} and {0, 3} for two channels
// give the words 5, 0, 0, 3, then the first slot of the first channel and the second slot of the
// second.
void WriteCountedSlots(TBlobWriter &W, const TTestSet &Step, const std::vector<int> &Channels)
{
    const int slotCount = Step.PSlots();
    // A channel with fewer counts than slots reports 0 for the rest, so the table keeps its full
    // size and no curve is written for them.
    const auto count = [&](int C, int K) {
        const TStepChannel &channel = *Step.Channel(C);
        return size_t(K) < channel.SlotCounts.size() ? channel.SlotCounts[size_t(K)] : 0;
    };
    for (int c : Channels)
        for (int k = 0; k < slotCount; ++k)
            W.Int(count(c, k));
    for (int k = 0; k < slotCount; ++k)
        for (int c : Channels)
            if (count(c, k) > 0) W.Floats(Step.Channel(c)->SlotBuffers[size_t(k)].data(), Step.SampleCount());
}

// Markers take 4 bytes and manual flags 1 byte each, so 4 points give 12 + 96 + 24 = 132 bytes.
// The number of values is stored as a bare number with no data behind it.
void WriteMarkers(TBlobWriter &W, const TTestSet &Step)
{
    W.Int(kChannelsWritten);
    W.Int(Step.NumPoints());
    W.Int(Step.NumValues());
    for (int c = 0; c < kChannelsWritten; ++c)
        for (int p = 0; p < Step.NumPoints(); ++p)
            W.Int(Step.Markers[size_t(c)][size_t(p)]);
    for (int c = 0; c < kChannelsWritten; ++c)
        for (int p = 0; p < Step.NumPoints(); ++p)
            W.Byte(Step.ManualMarker[size_t(c)][size_t(p)] ? 1 : 0);
}

// The flags word has to match what follows, because ReadPlots picks its layout from it. PlotCount
// leaves slot curves out: 3 active channels give 6.
QByteArray WritePlots(const TTestSet &Step, bool WithSlots, int &PlotCount)
{
    const std::vector<int> channels = ActiveChannels(Step);
    TBlobWriter w;
    w.Int(WithSlots ? kFlagsSlots : kFlagsCurves);
    WriteCurves(w, Step, channels);
    PlotCount = 2 * int(channels.size());
    if (WithSlots) WriteCountedSlots(w, Step, channels);
    return w.Bytes();
}

bool ReadPlots(TTestSet &Step, const QByteArray &Blob)
{
    const std::vector<int> channels = ActiveChannels(Step);
    const int samples = Step.SampleCount();
    const int slotCount = Step.PSlots();
    const int a = int(channels.size());
    // This must come before HasFlagsWord, which divides by the curve size.
    if (samples < 1) throw Exception(QStringLiteral("Invalid sample count"));
    const qsizetype curveBytes = qsizetype(samples) * 4;

    TBlobReader r(Blob);
    // Without a word the blob starts directly with curve data, so nothing may be consumed here.
    const int32_t flags = HasFlagsWord(Blob, a, slotCount, curveBytes) ? r.Int() : kFlagsRawOnly;
    for (int c : channels) {
        TStepChannel &channel = *Step.Channel(c);
        r.Floats(channel.RawAverage.data(), samples);
        // The first slot buffer starts out as the average; slot curves read further down replace
        // it.
        if (!channel.SlotBuffers.empty()) channel.SlotBuffers.front() = channel.RawAverage;
    }
    for (int c : channels) {
        TStepChannel &channel = *Step.Channel(c);
        // Only the raw-only value 1 lacks this bit; the displayed curve then starts as a copy of
        // the raw average.
        if (flags & kCurvesBit)
            r.Floats(channel.Curve.data(), samples);
        else
            channel.Curve = channel.RawAverage;
    }
    // A step's slot buffers exist for its active channels when it has samples.
    const auto slotBuffer = [&](int C, int K) -> std::vector<float> & {
        return Step.Channel(C)->SlotBuffers[size_t(K)];
    };
    // all_of is true for an empty channel list, which is why the uncounted branch below tests a ==
    // 0 itself.
    const bool haveSlots = slotCount > 0 && std::all_of(channels.begin(), channels.end(), [&](int c) {
                               return int(Step.Channel(c)->SlotBuffers.size()) >= slotCount &&
                                      int(Step.Channel(c)->SlotCounts.size()) >= slotCount;
                           });
    if (flags == kFlagsSlots) {
        if (!haveSlots) throw Exception(QStringLiteral("Slot data do not fit the step"));
        for (int c : channels)
            for (int k = 0; k < slotCount; ++k)
                Step.Channel(c)->SlotCounts[size_t(k)] = r.Int();
        for (int k = 0; k < slotCount; ++k)
            for (int c : channels)
                if (Step.Channel(c)->SlotCounts[size_t(k)] > 0) r.Floats(slotBuffer(c, k).data(), samples);
        return true;
    }
    // Uncounted slot curves are taken only when the remaining bytes match exactly: 2 channels, 3
    // slots and 400-byte curves need 2400. Otherwise the slot counts stay as they were and the
    // caller learns that no slots were read.
    if (!haveSlots || a == 0 || r.Left() != qsizetype(a) * slotCount * curveBytes) return false;
    for (int k = 0; k < slotCount; ++k)
        for (int c : channels) {
            std::vector<float> &buffer = slotBuffer(c, k);
            r.Floats(buffer.data(), samples);
            // This layout stores no counts, so a nonzero first sample marks the slot as filled.
            if (flags == kFlagsSlotsOld) Step.Channel(c)->SlotCounts[size_t(k)] = buffer.front() != 0 ? 1 : 0;
        }
    return true;
}

QByteArray WriteValues(const TTestSet &Step, int TechChans)
{
    TBlobWriter w;
    WriteMarkers(w, Step);
    const int chans = std::max(TechChans, 0);
    w.Int(chans);
    for (int c = 1; c <= chans; ++c) {
        const TStepChannel *channel = Step.Channel(c);
        w.Int(channel ? channel->SweepCount : 0);
    }
    return w.Bytes();
}

// The blob's own counts drive the loops, and every entry is consumed even when it is dropped, so
// that the reader stays aligned for the fields behind it.
void ReadValues(TTestSet &Step, const QByteArray &Blob, const std::function<void()> &BeforeCounts)
{
    TBlobReader r(Blob);
    const int32_t channels = r.Int();
    const int32_t points = r.Int();
    const int32_t values = r.Int();
    if (channels < 0 || points < 0) throw Exception(QStringLiteral("Invalid marker counts"));
    Step.SetNumPoints(points);
    Step.SetNumValues(values);
    // The stored counts lay out the blob; only what fits the step is kept.
    const auto kept = [](int32_t C, int32_t P) { return C < TTestSet::MaxChannels && P < TTestSet::MaxPoints; };
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t p = 0; p < points; ++p) {
            const int32_t marker = r.Int();
            if (kept(c, p)) Step.Markers[size_t(c)][size_t(p)] = marker;
        }
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t p = 0; p < points; ++p) {
            const bool manual = r.Byte() != 0;
            if (kept(c, p)) Step.ManualMarker[size_t(c)][size_t(p)] = manual;
        }
    // The hook sets its defaults before the stored counts, which then overwrite them; a blob that
    // ends here leaves the defaults standing.
    if (BeforeCounts) BeforeCounts();
    if (r.AtEnd()) return;
    const int32_t counts = r.Int();
    if (counts < 0) throw Exception(QStringLiteral("Invalid sweep count number"));
    for (int32_t c = 1; c <= counts; ++c) {
        const int32_t count = r.Int();
        if (TStepChannel *channel = c <= TTestSet::MaxChannels ? Step.Channel(c) : nullptr) channel->SweepCount = count;
    }
}

// Size can only lengthen the result: 24 bytes of counts with Size 40 get 16 zero bytes, while a
// smaller Size cuts nothing off.
QByteArray WriteArtifacts(const TTestSet &Step, int Size)
{
    TBlobWriter w;
    for (int c = 1; c <= TTestSet::MaxChannels; ++c)
        w.Int(Step.Channel(c)->RejectCount);
    QByteArray bytes = w.Bytes();
    if (Size > bytes.size()) bytes.append(QByteArray(Size - bytes.size(), '\0'));
    return bytes;
}

// Only the leading counts are read, so the zero fill behind them has no effect.
void ReadArtifacts(TTestSet &Step, const QByteArray &Bytes)
{
    TBlobReader r(Bytes);
    for (int c = 1; c <= TTestSet::MaxChannels; ++c)
        Step.Channel(c)->RejectCount = r.Int();
}

} // namespace PortBlobs
