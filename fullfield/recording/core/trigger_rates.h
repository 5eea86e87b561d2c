#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The trigger rate of one block of the trigger-monitor channel: the rising edges of its pulses,
// or, with fewer than two of them, the intervals between the blocks themselves.

// A pulse starts at or above the low level and ends below it; a block that starts above the
// high level starts inside a pulse (volts).
constexpr float kTriggerLowLevel = 2.0f;
constexpr float kTriggerHighLevel = 3.0f;
constexpr int kMaxTriggerEdges = 100;
constexpr int kTriggerIntervalRing = 100;

// 1-based sample numbers of the rising edges in Samples[0..Count-1], at most kMaxTriggerEdges.
// A pulse already high at the start of the block is not an edge.
std::vector<int> FindTriggerEdges(const float *Samples, int Count);

// The block intervals (ms) between the last blocks, kTriggerIntervalRing of them at most.
class TTriggerIntervals
{
public:
    // A block arrived at NowMs; the first one only starts the count.
    void AddBlock(int64_t NowMs);
    // The intervals measured so far (the whole ring once it has wrapped).
    std::vector<int64_t> Intervals() const;
    // 1-based index of the last interval written, 0 before the second block.
    int Index() const { return m_index; }
    bool Full() const { return m_full; }
    // The count label: "100" once the ring is full, else the index.
    QString CountText() const;

private:
    bool m_started = false;
    int64_t m_previousMs = 0;
    int m_index = 0;
    bool m_full = false;
    std::array<int64_t, kTriggerIntervalRing> m_ring{};
};

struct TTriggerRates
{
    std::vector<int> Edges;
    // Hz, between consecutive edges, else from the block intervals.
    std::vector<double> Rates;
    // Fewer than two edges: the rates are those of the block intervals.
    bool FromIntervals = false;
    double Mean = 0;
    double Min = 0;
    double Max = 0;

    bool Found() const { return !Rates.empty(); }
};

// The rates of one block sampled at SampleRate (Hz), with the block intervals for slow triggers.
TTriggerRates MeasureTriggerRates(const float *Samples, int Count, double SampleRate,
                                  const std::vector<int64_t> &IntervalsMs);
// "no trigger frequency detected." or "Trigger detected: <mean>, min=<min>, max=<max>".
QString TriggerRateText(const TTriggerRates &Rates);
