#include "mfcommon/core/modes/m_transform.h"

#include "mfcommon/core/modes/mode_gen.h"

#include <algorithm>
#include <bit>

namespace {
// Sample offsets transformed together: one cache line of doubles per state, so a block of an
// order-13 sequence (512 KiB) stays in the core's own cache.
constexpr int kBlockWidth = 8;
// Rows of a block that the first stages transform while they sit in the first-level cache.
constexpr int kL1Bytes = 32 * 1024;

// Two stages at once (strides H and 2H): a pass over the rows costs a memory pass, not the
// arithmetic, so halving the passes pays.
template <int WT> void Radix4(double *P, int Rows, int H, int Width)
{
    const int w = WT > 0 ? WT : Width;
    const size_t step = size_t(H) * size_t(w);
    for (int base = 0; base < Rows; base += 4 * H) {
        for (int k = 0; k < H; ++k) {
            double *a = P + size_t(base + k) * size_t(w);
            double *b = a + step;
            double *c = b + step;
            double *d = c + step;
            for (int j = 0; j < w; ++j) {
                const double s0 = a[j] + b[j], s1 = a[j] - b[j], s2 = c[j] + d[j], s3 = c[j] - d[j];
                a[j] = s0 + s2;
                b[j] = s1 + s3;
                c[j] = s0 - s2;
                d[j] = s1 - s3;
            }
        }
    }
}

template <int WT> void Radix2(double *P, int Rows, int H, int Width)
{
    const int w = WT > 0 ? WT : Width;
    const size_t step = size_t(H) * size_t(w);
    for (int base = 0; base < Rows; base += 2 * H) {
        for (int k = 0; k < H; ++k) {
            double *a = P + size_t(base + k) * size_t(w);
            double *b = a + step;
            for (int j = 0; j < w; ++j) {
                const double s = a[j] + b[j], d = a[j] - b[j];
                a[j] = s;
                b[j] = d;
            }
        }
    }
}

// Stages Low..High-1 over Rows rows.
template <int WT> void Stages(double *P, int Rows, int Low, int High, int Width)
{
    int s = Low;
    for (; s + 1 < High; s += 2)
        Radix4<WT>(P, Rows, 1 << s, Width);
    if (s < High) Radix2<WT>(P, Rows, 1 << s, Width);
}

template <int WT> void Transform(double *Rows, int Order, int Width)
{
    const int rowBytes = Width * int(sizeof(double));
    int chunkOrder = 0;
    while (chunkOrder < Order && (rowBytes << (chunkOrder + 1)) <= kL1Bytes)
        ++chunkOrder;
    const int chunkRows = 1 << chunkOrder;
    const int rows = 1 << Order;
    for (int first = 0; first < rows; first += chunkRows)
        Stages<WT>(Rows + size_t(first) * size_t(Width), chunkRows, 0, chunkOrder, Width);
    Stages<WT>(Rows, rows, chunkOrder, Order, Width);
}
} // namespace

void WalshHadamard(double *Rows, int Order, int Width)
{
    if (Order < 1 || Width < 1) return;
    if (Width == kBlockWidth)
        Transform<kBlockWidth>(Rows, Order, Width);
    else
        Transform<0>(Rows, Order, Width);
}

TMTransformSums::TMTransformSums(const TMfMode &Mode, std::span<const float> Data) : m_mode(Mode), m_data(Data)
{
    const int n = Mode.MGrad;
    const int l = Mode.SeqLen;
    if (!Mode.Seq || n < 2 || n > 16 || l != (1 << n) - 1 || l > kSeqCapacity || Mode.SamplesPerStep < 1) return;
    const auto &bits = Mode.Seq->Bits;
    m_states.resize(size_t(l));
    uint32_t x = 0;
    for (int k = 0; k < n; ++k)
        x |= uint32_t(bits[size_t(k)] & 1) << k;
    std::vector<int> stepOf(size_t(1) << n, -1);
    for (int t = 0; t < l; ++t) {
        if (x == 0 || stepOf[x] >= 0) return; // not every state once: no m-sequence
        stepOf[x] = t;
        m_states[size_t(t)] = x;
        x = (x >> 1) | (uint32_t(bits[size_t((t + n) % l)] & 1) << (n - 1));
    }
    m_order = n;
    m_unitSteps.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        m_unitSteps[size_t(k)] = stepOf[size_t(1) << k];
    // Linear in the state: the recurrence of step n holds everywhere, and with it every shift.
    const uint32_t next = ParityMask(n);
    for (int t = 0; t < l; ++t)
        if ((std::popcount(m_states[size_t(t)] & next) & 1) != (bits[size_t((t + n) % l)] & 1)) return;
    m_usable = true;
}

uint32_t TMTransformSums::ParityMask(int SeqIndex) const
{
    const int l = m_mode.SeqLen;
    uint32_t mask = 0;
    for (int k = 0; k < m_order; ++k)
        mask |= uint32_t(m_mode.Seq->Bits[size_t((m_unitSteps[size_t(k)] + SeqIndex) % l)] & 1) << k;
    return mask;
}

void TMTransformSums::Request(int Segment, int Offset, const TKernelRequest &Sum)
{
    if (!m_usable || Sum.Len < 1) return;
    const TSampleRange range = KernelReadRange(m_mode, Offset, Sum.C, Sum.Len);
    const auto key = std::make_tuple(Segment, Sum.A, Sum.C);
    auto found = m_slices.find(key);
    if (found != m_slices.end()) {
        found->second.Len = std::max(found->second.Len, Sum.Len);
        return;
    }
    m_slices.emplace(key, TSlice{range.First, Sum.Len, ParityMask(KernelSeqIndex(m_mode, Segment, Sum.A)), {}});
}

void TMTransformSums::TransformBlock(long long First, int Columns, std::vector<double> &Block) const
{
    const size_t w = kBlockWidth;
    std::fill(Block.begin(), Block.begin() + w, 0.0);
    const float *src = m_data.data() + First;
    const int s = m_mode.SamplesPerStep;
    for (size_t t = 0; t < m_states.size(); ++t, src += s) {
        double *row = Block.data() + size_t(m_states[t]) * w;
        if (Columns == kBlockWidth) {
            for (int j = 0; j < kBlockWidth; ++j)
                row[j] = src[j];
        } else {
            // The last block of a span: columns beyond it read nothing.
            for (int j = 0; j < kBlockWidth; ++j)
                row[j] = j < Columns ? src[j] : 0.0;
        }
    }
    WalshHadamard(Block.data(), m_order, kBlockWidth);
}

void TMTransformSums::Compute()
{
    if (!m_usable || m_slices.empty()) return;
    std::vector<TSlice *> slices;
    std::vector<std::pair<long long, long long>> spans;
    for (auto &entry : m_slices) {
        TSlice &slice = entry.second;
        slice.Sums.assign(size_t(slice.Len), 0.0f);
        slices.push_back(&slice);
        spans.emplace_back(slice.First, slice.First + slice.Len);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<long long, long long>> merged;
    for (const auto &span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    std::vector<double> block((size_t(1) << m_order) * kBlockWidth);
    for (const auto &[low, high] : merged) {
        for (long long first = low; first < high; first += kBlockWidth) {
            const int columns = int(std::min<long long>(kBlockWidth, high - first));
            TransformBlock(first, columns, block);
            const long long end = first + columns;
            for (TSlice *slice : slices) {
                const long long from = std::max(first, slice->First);
                const long long to = std::min(end, slice->First + slice->Len);
                const double *row = block.data() + size_t(slice->Mask) * kBlockWidth;
                // The transform sums with the opposite sign: a 1 in the sequence adds.
                for (long long q = from; q < to; ++q)
                    slice->Sums[size_t(q - slice->First)] = float(-row[q - first]);
            }
        }
    }
}

bool TMTransformSums::Serve(int Segment, int A, int C, int Len, float *Values) const
{
    const auto found = m_slices.find(std::make_tuple(Segment, A, C));
    if (found == m_slices.end() || found->second.Len < Len || found->second.Sums.size() < size_t(Len)) return false;
    std::copy(found->second.Sums.begin(), found->second.Sums.begin() + Len, Values);
    return true;
}

void TBatchKernelSums::Kernel(int A, int C, int Len, float *Values)
{
    if (m_fast && m_fast->Serve(m_segment, A, C, Len, Values)) return;
    m_direct.Kernel(A, C, Len, Values);
}
