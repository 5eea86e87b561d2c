#include "mfcommon/core/record/kind_scale.h"

#include <gtest/gtest.h>

namespace {

// The display-factor table of the analysis kinds, written out by kind group.
TEST(KindScale, FactorsPerKindInBothOutputs)
{
    struct TCase
    {
        std::initializer_list<int> Kinds;
        double Normalised, Absolute;
    };
    const TCase cases[] = {
        {{0, 1, 2, 6, 7, 10, 13}, 1e9, 1e6}, // amplitudes, scalar product, DFT amplitudes
        {{3, 4, 5, 9, 12, 15}, 1e3, 1e3},    // peak times, DFT phase times
        {{8, 11, 14, 16, 18, 19}, 1, 1},     // phases, quotient, non-linearity, off
        {{17}, 1e9, 1e9},                    // VEP maximum
    };
    int covered = 0;
    for (const TCase &c : cases)
        for (int kind : c.Kinds) {
            EXPECT_EQ(KindScale(kind, true), c.Normalised) << kind;
            EXPECT_EQ(KindScale(kind, false), c.Absolute) << kind;
            ++covered;
        }
    EXPECT_EQ(covered, kScanKinds);
}

TEST(KindScale, KindsOutsideTheTableAreUnscaled)
{
    for (int kind : {-1, 20, 255}) {
        EXPECT_EQ(KindScale(kind, true), 1) << kind;
        EXPECT_EQ(KindScale(kind, false), 1) << kind;
    }
}

} // namespace
