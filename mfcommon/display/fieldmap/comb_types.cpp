/*
 * Converts segment numbers into set bits, layout ordinals and mirrored places. TCombSet drops
 * out-of-range numbers on entry, so its bitset is never indexed beyond its end. The layout
 * functions read their counts and row lengths from the shared CombLayouts table.
 */
#include "mfcommon/display/fieldmap/comb_types.h"

#include "common/geometry/comb_layout.h"

TCombSet::TCombSet(std::initializer_list<int> Combs)
{
    for (int C : Combs)
        Include(C);
}

void TCombSet::Include(int Comb)
{
    if (Comb >= 0 && Comb < Size) m_bits.set(size_t(Comb));
}

void TCombSet::Exclude(int Comb)
{
    if (Comb >= 0 && Comb < Size) m_bits.reset(size_t(Comb));
}

std::array<uint8_t, TCombSet::ByteCount> TCombSet::ToBytes() const
{
    std::array<uint8_t, ByteCount> Bytes{};
    // Segment 10 lands in byte 1 as bit 2, value 4; FromBytes must keep the same order.
    for (int N = 0; N < Size; ++N)
        if (m_bits.test(size_t(N))) Bytes[size_t(N / 8)] = uint8_t(Bytes[size_t(N / 8)] | (1u << (N % 8)));
    return Bytes;
}

TCombSet TCombSet::FromBytes(const std::array<uint8_t, ByteCount> &Bytes)
{
    TCombSet S;
    for (int N = 0; N < Size; ++N)
        if ((Bytes[size_t(N / 8)] >> (N % 8)) & 1u) S.m_bits.set(size_t(N));
    return S;
}

TRes CombCountToRes(int Count)
{
    switch (Count) {
    case 1: return Res1;
    case 7: return Res7;
    case 19: return Res19;
    case 37: return Res37;
    case 103: return Res103;
    case 241: return Res241;
    default: return Res61;
    }
}

int ResToCombCount(int Res)
{
    // The mask also turns a negative Res into a valid index or the fallback.
    const int Ordinal = Res & 0x7F;
    if (Ordinal > Res241) return 61;
    return CombLayouts[size_t(Ordinal)].Count;
}

int CenterCombOfRes(int Res)
{
    return (ResToCombCount(Res) + 1) / 2;
}

int MirroredCombOf(TRes Res, int Mode, int N)
{
    if (Mode >= 2) return N;
    const TCombLayout &L = CombLayouts[size_t(Res)];
    int First = 1;
    for (int Row = 1; Row <= 33; ++Row) {
        const int Last = First + L.RowCount[Row] - 1;
        if (L.RowCount[Row] == 0) break;
        // Rows number consecutively, so in a row holding 3..5 segment 3 becomes 5 and 4 stays.
        if (N >= First && N <= Last) return First + Last - N;
        First = Last + 1;
    }
    return N;
}
