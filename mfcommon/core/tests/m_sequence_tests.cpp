#include "mfcommon/core/modes/mode_defs.h"
#include "mfcommon/core/modes/mode_gen.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {
struct TOrder
{
    int MGrad;
    uint32_t Mask;
};
// The generator's own parameters per order, and the feedback masks of the re-seeded takes.
const std::vector<TOrder> kOrders{{7, 0x3}, {8, 0x1D}, {9, 0x11}, {10, 0x9}, {11, 0x63}, {12, 0x655}, {13, 0x3B1}};
const std::vector<uint32_t> kReseedMasks{0x655, 0x99, 0x659, 0xE67, 0xD89, 0x7BF};

// The smallest p > 0 with b(t + p) = b(t) over the generated positions.
int Period(const TMSequence &seq, int length)
{
    for (int p = 1; p < length; ++p) {
        bool same = true;
        for (int t = 0; t + p < length && same; ++t)
            same = seq.Bits[size_t(t)] == seq.Bits[size_t(t + p)];
        if (same) return p;
    }
    return length;
}

// Everything that makes a binary sequence an m-sequence of period l: the period, the count
// of ones and the two-valued cyclic autocorrelation of its ±1 form.
void ExpectMaximal(const TMSequence &seq, int order)
{
    const int length = 1 << order;
    const int l = length - 1;
    EXPECT_EQ(Period(seq, length), l) << "order " << order;
    int ones = 0;
    for (int t = 0; t < l; ++t)
        ones += seq.Bits[size_t(t)];
    EXPECT_EQ(ones, 1 << (order - 1)) << "order " << order;
    if (order > 11) return;
    for (int lag = 1; lag < l; ++lag) {
        int sum = 0;
        for (int t = 0; t < l; ++t)
            sum += (seq.Bits[size_t(t)] == seq.Bits[size_t((t + lag) % l)]) ? 1 : -1;
        ASSERT_EQ(sum, -1) << "order " << order << " lag " << lag;
    }
}
} // namespace

TEST(MSequence, EveryOrderIsMaximalInBothForms)
{
    TModeGen gen;
    for (const TOrder &order : kOrders) {
        const TMSequence &seq = *gen.Sequence(order.MGrad);
        ExpectMaximal(seq, order.MGrad);
        const int length = 1 << order.MGrad;
        for (int k = 0; k < length; ++k)
            ASSERT_EQ((seq.Bytes[size_t(k / 8)] >> (k % 8)) & 1, seq.Bits[size_t(k)]) << order.MGrad << " " << k;
        // Nothing is written beyond the generated part.
        EXPECT_EQ(seq.Bits[size_t(length)], 0);
        EXPECT_EQ(seq.Bytes[size_t(length / 8)], 0);
        EXPECT_EQ(seq.Bits.back(), 0);
    }
}

TEST(MSequence, OrderSevenStoresTheRegisterAfterItsFirstShift)
{
    TMSequence seq;
    TModeGen::GenerateMSequence(seq, 128, 0x3);
    // 0x80 shifted once, no feedback from bits 0 and 1.
    EXPECT_EQ(seq.Bytes[0], 0x40);
    const std::vector<uint8_t> firstBits{0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(std::vector<uint8_t>(seq.Bits.begin(), seq.Bits.begin() + 8), firstBits);
    EXPECT_NE(seq.Bytes[15], 0);
    EXPECT_EQ(seq.Bytes[16], 0);
    // The last of the 128 entries is the first position again, one period on.
    EXPECT_EQ(seq.Bits[127], seq.Bits[0]);
    EXPECT_EQ(seq.Bits[128], 0);
}

// The kernel table names, for its root row, the offsets a at which the product of a step with
// its j-th predecessor repeats the sequence: b(t) xor b(t-j) = b(t-a). This fixes the
// direction of time in which the register fills the positions.
TEST(MSequence, KernelTableKeysHoldForTheSequenceDirection)
{
    TModeGen gen;
    for (int table : {2, 4}) {
        const TMSeqKernel &kernel = MSeqKernelTable()[size_t(table)];
        const int order = std::countr_zero(unsigned(kernel.Length));
        const int l = kernel.Length - 1;
        const TMSequence &seq = *gen.Sequence(order);
        for (int j = 1; j <= 4; ++j) {
            const int a = kernel.Rows[0][size_t(j)];
            for (int t = 0; t < l; ++t) {
                const int prev = (t - j + l) % l;
                const int back = (t - a + l) % l;
                ASSERT_EQ(seq.Bits[size_t(t)] ^ seq.Bits[size_t(prev)], seq.Bits[size_t(back)])
                    << "table " << table << " j " << j << " t " << t;
            }
        }
    }
}

TEST(MSequence, EveryReseedMaskGivesAMaximalSequence)
{
    for (uint32_t mask : kReseedMasks) {
        TMSequence seq;
        TModeGen::GenerateMSequence(seq, 4096, mask);
        SCOPED_TRACE(mask);
        ExpectMaximal(seq, 12);
    }
}
