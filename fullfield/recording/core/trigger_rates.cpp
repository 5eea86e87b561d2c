#include "fullfield/recording/core/trigger_rates.h"

#include "common/translate/translate.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <numeric>

std::vector<int> FindTriggerEdges(const float *Samples, int Count)
{
    std::vector<int> edges;
    if (!Samples || Count <= 0) return edges;
    // Indices are 0-based here; the edges are reported 1-based.
    int i = 0;
    while (i < Count && Samples[i] > kTriggerHighLevel)
        ++i;
    while (i < Count && int(edges.size()) < kMaxTriggerEdges) {
        while (i < Count - 1 && Samples[i] < kTriggerLowLevel)
            ++i;
        // The last sample of the block never starts a pulse: its length cannot be seen.
        if (i >= Count - 1) break;
        edges.push_back(i + 1);
        // The pulse lasts until the signal is below the low level again: a slow or ringing
        // edge between the two levels would otherwise count once per sample.
        ++i;
        while (i < Count && Samples[i] >= kTriggerLowLevel)
            ++i;
    }
    return edges;
}

void TTriggerIntervals::AddBlock(int64_t NowMs)
{
    if (!m_started) {
        m_started = true;
        m_previousMs = NowMs;
        return;
    }
    if (++m_index > kTriggerIntervalRing) {
        m_index = 1;
        m_full = true;
    }
    m_ring[size_t(m_index - 1)] = NowMs - m_previousMs;
    m_previousMs = NowMs;
}

std::vector<int64_t> TTriggerIntervals::Intervals() const
{
    const int count = m_full ? kTriggerIntervalRing : m_index;
    return {m_ring.begin(), m_ring.begin() + count};
}

QString TTriggerIntervals::CountText() const
{
    return QString::number(m_full ? kTriggerIntervalRing : m_index);
}

TTriggerRates MeasureTriggerRates(const float *Samples, int Count, double SampleRate,
                                  const std::vector<int64_t> &IntervalsMs)
{
    TTriggerRates result;
    result.Edges = FindTriggerEdges(Samples, Count);
    if (result.Edges.size() >= 2) {
        for (size_t n = 1; n < result.Edges.size(); ++n) {
            const int distance = result.Edges[n] - result.Edges[n - 1];
            result.Rates.push_back(distance > 0 ? SampleRate / distance : 0.0);
        }
    } else {
        result.FromIntervals = true;
        // A zero interval (two blocks on one tick) has no rate.
        for (const int64_t ms : IntervalsMs)
            if (ms > 0) result.Rates.push_back(1000.0 / double(ms));
    }
    if (result.Rates.empty()) return result;
    const auto [min, max] = std::minmax_element(result.Rates.begin(), result.Rates.end());
    result.Min = *min;
    result.Max = *max;
    result.Mean = std::accumulate(result.Rates.begin(), result.Rates.end(), 0.0) / double(result.Rates.size());
    return result;
}

QString TriggerRateText(const TTriggerRates &Rates)
{
    if (!Rates.Found()) return TranslateText(QStringLiteral("no trigger frequency detected."));
    return Format(TranslateText(QStringLiteral("Trigger detected: %f, min=%f, max=%f")),
                  {Rates.Mean, Rates.Min, Rates.Max});
}
