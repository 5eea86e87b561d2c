#pragma once

#include "mfcommon/core/modes/mf_mode.h"

#include <span>
#include <vector>

// One kernel sum a response asks for: K_a,c[0..Len-1] of its segment, the channel correlated
// with the sequence A steps back, read C samples into every step.
struct TKernelRequest
{
    int A = 0;
    int C = 0;
    int Len = 0;
};

// The first and last sample a kernel sum reads (Last < First when it reads nothing).
struct TSampleRange
{
    long long First = 0;
    long long Last = -1;
};

// The samples K_a,c of Len values reads for a segment (1-based) at Offset: from lead-in steps
// x samples per step + Offset + C over the L steps of one sequence cycle.
TSampleRange KernelReadRange(const TMfMode &Mode, int Offset, int C, int Len);

// Sequence position of the segment's step 0 of the analysed cycle, A steps back: the segment
// at recording step T shows position (T + shift) mod L.
int KernelSeqIndex(const TMfMode &Mode, int Segment, int A);

// Where the kernel sums of one segment of one channel come from: the direct sum or the fast
// transform. The response assembly asks only through this, so both give the same curves.
class TKernelSums
{
public:
    virtual ~TKernelSums() = default;
    // K_a,c[0..Len-1] into Values (Len entries).
    virtual void Kernel(int A, int C, int Len, float *Values) = 0;
};

// The direct sum over the recording, the reference of every other source.
class TDirectKernelSums : public TKernelSums
{
public:
    TDirectKernelSums(const TMfMode &Mode, int Segment, int Offset, std::span<const float> Data)
        : m_mode(Mode), m_segment(Segment), m_offset(Offset), m_data(Data)
    {
    }
    void Kernel(int A, int C, int Len, float *Values) override;

private:
    const TMfMode &m_mode;
    int m_segment;
    int m_offset;
    std::span<const float> m_data;
};

// Notes what an assembly asks for and answers zeros: run first on a scratch curve, it tells
// which samples a response reads and which sums a batch has to compute.
class TRecordingKernelSums : public TKernelSums
{
public:
    void Kernel(int A, int C, int Len, float *Values) override;
    const std::vector<TKernelRequest> &Requests() const { return m_requests; }

private:
    std::vector<TKernelRequest> m_requests;
};
