/*
 * Correlates a channel with a shifted sequence: a 1 adds a step's samples, a 0 subtracts them.
 * CorrelateKernel takes its first sample from KernelReadRange and its start position from
 * KernelSeqIndex, then advances both one step at a time. The direct source calls it; the recording
 * source only logs requests and returns zeros.
 */
#include "mfcommon/core/modes/kernel_sums.h"

#include "mfcommon/core/modes/mode_gen.h"

#include <algorithm>

namespace {
int PositiveMod(long long Value, int Modulus)
{
    // The remainder keeps the dividend's sign: -3 % 127 is -3, which becomes 124.
    const long long r = Value % Modulus;
    return int(r < 0 ? r + Modulus : r);
}
} // namespace

TSampleRange KernelReadRange(const TMfMode &Mode, int Offset, int C, int Len)
{
    const long long s = Mode.SamplesPerStep;
    TSampleRange range;
    if (Mode.SeqLen < 1 || Len < 1) return range;
    range.First = Mode.LeadInSteps * s + Offset + C;
    // With 40 samples per step, 15 lead-in steps, SeqLen 127, Offset and C 0 and Len 40, the range
    // is 600 to 5679.
    range.Last = range.First + (Mode.SeqLen - 1) * s + Len - 1;
    return range;
}

int KernelSeqIndex(const TMfMode &Mode, int Segment, int A)
{
    const long long shift = Mode.Shifts[size_t(Segment - 1)];
    return PositiveMod(shift + Mode.SeqLen + Mode.LeadInSteps - A, Mode.SeqLen);
}

bool TModeGen::CorrelateKernel(const TMfMode &Mode, int Segment, int Offset, std::span<const float> Data, int A, int C,
                               int Len, float *Values)
{
    if (Len < 1) return true;
    std::fill(Values, Values + Len, 0.0f);
    const int l = Mode.SeqLen;
    if (l < 1) return true;
    const TSampleRange range = KernelReadRange(Mode, Offset, C, Len);
    // Values is already zeroed, so a refused request leaves zeros, not stale numbers.
    if (Segment < 1 || size_t(Segment) > Mode.Shifts.size() || l > kSeqCapacity || Mode.SamplesPerStep < 0 ||
        range.First < 0 || range.Last >= (long long)Data.size())
        return false;
    // Double sums: a float running sum over 8191 steps drifts by more than a curve can bear.
    std::vector<double> sums(size_t(Len), 0.0);
    double *acc = sums.data();
    const uint8_t *bits = Mode.Seq ? Mode.Seq->Bits.data() : nullptr;
    int g = KernelSeqIndex(Mode, Segment, A);
    const float *p = Data.data() + range.First;
    for (int t = 0; t < l; ++t, p += Mode.SamplesPerStep) {
        // With no sequence set, every step is subtracted.
        if (bits && bits[g]) {
            for (int i = 0; i < Len; ++i)
                acc[i] += p[i];
        } else {
            for (int i = 0; i < Len; ++i)
                acc[i] -= p[i];
        }
        if (++g == l) g = 0;
    }
    for (int i = 0; i < Len; ++i)
        Values[i] = float(acc[i]);
    return true;
}

void TDirectKernelSums::Kernel(int A, int C, int Len, float *Values)
{
    // The extraction checked every read before it asked.
    (void)TModeGen::CorrelateKernel(m_mode, m_segment, m_offset, m_data, A, C, Len, Values);
}

void TRecordingKernelSums::Kernel(int A, int C, int Len, float *Values)
{
    // Len is logged as given, even when negative; only the fill clamps it.
    m_requests.push_back({A, C, Len});
    std::fill(Values, Values + std::max(Len, 0), 0.0f);
}
