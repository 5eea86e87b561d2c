#pragma once

#include "mfcommon/core/modes/kernel_sums.h"

#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

// The kernel sums of every segment of one channel at once, by the fast m-transform: the n-bit
// states of an m-sequence of order n take every non-zero value once, and every shifted
// sequence is a parity of the state, so one Walsh-Hadamard transform of the samples placed at
// their states gives the sums of all segments and keys for one sample offset. The cost per
// offset is O(n 2^n) whatever the segment count. Offsets one step apart read the same samples
// but one, with the sequence shifted by one step: only the offsets of one step (and a little)
// are transformed, the later ones follow from them with a short correction of the samples that
// enter and leave.
class TMTransformSums
{
public:
    // Nothing is computed when the mode's sequence is no m-sequence of length 2^order - 1.
    TMTransformSums(const TMfMode &Mode, std::span<const float> Data);
    bool Usable() const { return m_usable; }

    // A sum to compute for a segment at its offset; its reads lie inside the data.
    void Request(int Segment, int Offset, const TKernelRequest &Sum);
    void Compute();
    // The computed sum, or false when it was not requested.
    bool Serve(int Segment, int A, int C, int Len, float *Values) const;

private:
    struct TSlice
    {
        long long First; // sample of index 0 in the first step
        int Len;
        int SeqIndex; // sequence position of its step 0
        std::vector<float> Sums;
    };
    uint32_t ParityMask(int SeqIndex) const;
    void TransformBlock(long long First, int Columns, std::vector<double> &Block) const;
    // The sums of the slices' offsets in Low..High-1, a span with every offset in some slice.
    void ComputeSpan(long long Low, long long High, const std::vector<TSlice *> &Slices, std::vector<uint32_t> &Masks,
                     const std::vector<double> &Signs, std::vector<double> &Block) const;

    const TMfMode &m_mode;
    std::span<const float> m_data;
    bool m_usable = false;
    int m_order = 0;
    std::vector<uint32_t> m_states;                       // per step t of the cycle
    std::vector<int> m_unitSteps;                         // per bit k: the step whose state is 2^k
    std::map<std::tuple<int, int, int>, TSlice> m_slices; // by segment, A, C
};

// The sums of one segment as a batch serves them: from the transform, else by the direct sum.
class TBatchKernelSums : public TKernelSums
{
public:
    TBatchKernelSums(const TMTransformSums *Fast, const TMfMode &Mode, int Segment, int Offset,
                     std::span<const float> Data)
        : m_fast(Fast), m_segment(Segment), m_direct(Mode, Segment, Offset, Data)
    {
    }
    void Kernel(int A, int C, int Len, float *Values) override;

private:
    const TMTransformSums *m_fast;
    int m_segment;
    TDirectKernelSums m_direct;
};

// The fast Walsh-Hadamard transform of 2^Order rows of Width interleaved columns, in place.
void WalshHadamard(double *Rows, int Order, int Width);
