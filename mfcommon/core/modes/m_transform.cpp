#include "mfcommon/core/modes/m_transform.h"

#include "mfcommon/core/modes/mode_gen.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Sample offsets transformed together: one cache line of doubles per state, so a block of an
// order-13 sequence (512 KiB) stays in the core's own cache.
constexpr int kBlockWidth = 8;
// Rows of a block that the first stages transform while they sit in the first-level cache.
constexpr int kL1Bytes = 32 * 1024;

// Two stages at once (strides H and 2H): a pass over the rows costs a memory pass, not the
// arithmetic, so halving the passes pays.
template <int WT> [[gnu::always_inline]] inline void Radix4(double *P, int Rows, int H, int Width)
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

template <int WT> [[gnu::always_inline]] inline void Radix2(double *P, int Rows, int H, int Width)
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
template <int WT> [[gnu::always_inline]] inline void Stages(double *P, int Rows, int Low, int High, int Width)
{
    int s = Low;
    for (; s + 1 < High; s += 2)
        Radix4<WT>(P, Rows, 1 << s, Width);
    if (s < High) Radix2<WT>(P, Rows, 1 << s, Width);
}

template <int WT> [[gnu::always_inline]] inline void Transform(double *Rows, int Order, int Width)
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
// The sums of n offsets side by side that follow k steps from transformed ones: the negated
// transform row plus k corrections, d[j] Stride apart.
void FollowColumns(const double *Row, const double *Sign, const double *D, size_t Stride, int K, int N, float *Out)
{
    for (int c = 0; c < N; ++c) {
        double sum = -Row[c];
        for (int j = 0; j < K; ++j)
            sum += Sign[j] * D[size_t(j) * Stride + size_t(c)];
        Out[c] = float(sum);
    }
}

// The same for a whole block, its sums kept in registers.
void FollowBlock(const double *Row, const double *Sign, const double *D, size_t Stride, int K, float *Out)
{
    using TPair = double __attribute__((vector_size(16)));
    static_assert(kBlockWidth == 8);
    const auto load = [](const double *P) {
        TPair v;
        std::memcpy(&v, P, sizeof v);
        return v;
    };
    TPair a = -load(Row), b = -load(Row + 2), c = -load(Row + 4), e = -load(Row + 6);
    for (int j = 0; j < K; ++j) {
        const double *dj = D + size_t(j) * Stride;
        const TPair g = {Sign[j], Sign[j]};
        a += g * load(dj);
        b += g * load(dj + 2);
        c += g * load(dj + 4);
        e += g * load(dj + 6);
    }
    const TPair all[4] = {a, b, c, e};
    for (int i = 0; i < kBlockWidth; ++i)
        Out[i] = float(all[i / 2][i % 2]);
}

// The transform of a block, also built for processors with wider vectors and chosen at load
// time: it is most of the extraction's work. Additions and subtractions only, so both builds
// give the same sums.
__attribute__((target_clones("avx2", "default"))) void TransformBlockRows(double *Rows, int Order)
{
    Transform<kBlockWidth>(Rows, Order, kBlockWidth);
}
} // namespace

void WalshHadamard(double *Rows, int Order, int Width)
{
    if (Order < 1 || Width < 1) return;
    if (Width == kBlockWidth)
        TransformBlockRows(Rows, Order);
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
    const int index = SeqIndex % l;
    uint32_t mask = 0;
    for (int k = 0; k < m_order; ++k) {
        // Both below l: a subtraction instead of a division.
        int at = m_unitSteps[size_t(k)] + index;
        if (at >= l) at -= l;
        mask |= uint32_t(m_mode.Seq->Bits[size_t(at)] & 1) << k;
    }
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
    m_slices.emplace(key, TSlice{range.First, Sum.Len, KernelSeqIndex(m_mode, Segment, Sum.A), {}});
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
    const int l = m_mode.SeqLen;
    // The state mask of each sequence position, found when first needed (0, the mask of no
    // sequence, marks one not yet found), and the sign each position gives a sample (+1 for a 1
    // in the sequence), twice over so that a run of positions needs no wrap.
    std::vector<uint32_t> masks(static_cast<size_t>(l), 0);
    std::vector<double> signs(2 * size_t(l));
    for (size_t i = 0; i < signs.size(); ++i)
        signs[i] = (m_mode.Seq->Bits[i % size_t(l)] & 1) ? 1.0 : -1.0;
    std::vector<double> block((size_t(1) << m_order) * kBlockWidth);
    for (const auto &[low, high] : merged)
        ComputeSpan(low, high, slices, masks, signs, block);
}

// With S(q, i) the sum at offset q of the sequence from position i, sum over t of
// sign(i + t) x[q + t s]: the offset one step later reads the same samples from the next step on
// and one more at its end, so S(q + s, i) = S(q, i - 1) + sign(i - 1) (x[q + L s] - x[q]), and
// k steps later S(q + k s, i) = S(q, i - k) + sum over j < k of sign(i - k + j) d[j] with
// d[j] = x[q + (L + j) s] - x[q + j s]. The transform of the first offsets gives S for every
// position at once; each later offset costs k terms instead of a transform.
void TMTransformSums::ComputeSpan(long long Low, long long High, const std::vector<TSlice *> &Slices,
                                  std::vector<uint32_t> &Masks, const std::vector<double> &Signs,
                                  std::vector<double> &Block) const
{
    const int l = m_mode.SeqLen;
    const long long s = m_mode.SamplesPerStep;
    const float *x = m_data.data();
    // The transformed offsets of a window: one step's worth, in whole blocks.
    const long long width = (s + kBlockWidth - 1) / kBlockWidth * kBlockWidth;
    // Steps a window reaches past its transformed offsets: a step more costs each slice a term
    // per offset, a transform about n 2^n additions per offset.
    const long long reach = std::clamp<long long>(
        ((1LL << m_order) * m_order) / (2 * std::max<long long>(1, (long long)Slices.size())), 1, l);
    std::vector<double> diffs;
    for (long long base = Low; base < High;) {
        const long long columnsEnd = std::min(High, base + width);
        const long long end = std::min(High, base + width + reach * s);
        // The offsets that later ones follow from: the last step of the transformed ones.
        const long long followFirst = base + width - s;
        // d[j] of each such offset p, for the steps from p that stay inside the window; row j
        // holds the s offsets side by side.
        diffs.assign(size_t(s * reach), 0.0);
        for (long long p = followFirst; p < columnsEnd; ++p) {
            const long long steps = p < end ? (end - 1 - p) / s : 0;
            for (long long j = 0; j < steps; ++j)
                diffs[size_t(j * s + p - followFirst)] = double(x[p + (l + j) * s]) - double(x[p + j * s]);
        }
        for (long long first = base; first < columnsEnd; first += kBlockWidth) {
            const int columns = int(std::min<long long>(kBlockWidth, columnsEnd - first));
            TransformBlock(first, columns, Block);
            const long long blockEnd = first + columns;
            for (TSlice *slice : Slices) {
                const long long sliceEnd = std::min(end, slice->First + slice->Len);
                for (long long k = 0;; ++k) {
                    // The offsets q = p + k s of the block's offsets p that follow from p.
                    const long long pFrom = k == 0 ? first : std::max(first, followFirst);
                    const long long from = std::max(pFrom + k * s, slice->First);
                    const long long to = std::min(blockEnd + k * s, sliceEnd);
                    if (pFrom + k * s >= sliceEnd) break;
                    if (from >= to) continue;
                    // k is at most the reach, which is at most l.
                    int position = slice->SeqIndex - int(k);
                    if (position < 0) position += l;
                    uint32_t &mask = Masks[size_t(position)];
                    if (mask == 0) mask = ParityMask(position);
                    const long long p0 = from - k * s;
                    const int n = int(to - from);
                    // The transform sums with the opposite sign: a 1 in the sequence adds.
                    const double *row = Block.data() + size_t(mask) * kBlockWidth + (p0 - first);
                    const double *sign = Signs.data() + position;
                    const double *d = diffs.data() + (p0 - followFirst);
                    float *out = slice->Sums.data() + (from - slice->First);
                    if (n == kBlockWidth)
                        FollowBlock(row, sign, d, size_t(s), int(k), out);
                    else
                        FollowColumns(row, sign, d, size_t(s), int(k), n, out);
                }
            }
        }
        base = end;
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
