/*
 * Checks how segments of the field map are grouped into sets: rings, neighbourhoods, dartboard
 * clusters and quadrants, and how 60 dartboard values are spread over the 241-hexagon layout. Most
 * groupings are tested as partitions, so a segment that is missing or belongs to two groups shows
 * up by number. The view supplies the sets for its current layout and map type, while the fixed
 * dartboard and GF1 sets are also tested directly.
 */
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/comb_sets.h"

#include "common/geometry/siro_comb.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

TCombSet SetOf(std::initializer_list<int> Combs)
{
    return TCombSet(Combs);
}

// Walks the numbers upwards, so the result is sorted and can be compared with a plain ascending
// list.
std::vector<int> Members(const TCombSet &S)
{
    std::vector<int> M;
    for (int N = 0; N < TCombSet::Size; ++N)
        if (S.Contains(N)) M.push_back(N);
    return M;
}

// Every number First..Last in exactly one of the sets, and no other number in any.
void ExpectPartition(const std::vector<TCombSet> &Sets, int First, int Last)
{
    // Runs over the whole capacity of the set, not just First..Last, so that a stray 0 or a number
    // above Last is noticed too. Zero hits inside the range mean a gap, two an overlap.
    for (int N = 0; N < TCombSet::Size; ++N) {
        int Hits = 0;
        for (const TCombSet &S : Sets)
            Hits += S.Contains(N) ? 1 : 0;
        EXPECT_EQ(Hits, N >= First && N <= Last ? 1 : 0) << "segment " << N;
    }
}

} // namespace

TEST(CombSet, StoresAsThirtyOneBytesWithBitNInByteNDiv8)
{
    // The set holds 31 * 8 = 248 numbers, 0 to 247. Number 9 is bit 1 of byte 1, hence 0x02, and
    // 247 is bit 7 of byte 30, hence 0x80.
    TCombSet S{0, 9, 247};
    S.Include(248); // beyond the set: ignored
    S.Include(-1);
    const auto Bytes = S.ToBytes();
    std::array<uint8_t, 31> Expected{};
    Expected[0] = 0x01;
    Expected[1] = 0x02;
    Expected[30] = 0x80;
    EXPECT_EQ(Bytes, Expected);
    EXPECT_EQ(TCombSet::FromBytes(Bytes), S);
    EXPECT_EQ(S.Count(), 3);
}

TEST(CombRingGroups, HoldTheRingsOfTheirLayout)
{
    // Complete hexagonal layouts: ring k holds 6k hexagons.
    struct TCase
    {
        TRes Res;
        // Indexed by group number minus one; groups beyond the outermost ring are empty. For Res61
        // the sizes add up as 1 + 6 + 12 + 18 + 24 = 61.
        std::array<int, 6> Sizes;
    };
    const TCase Cases[] = {
        {Res1, {1, 0, 0, 0, 0, 0}},    {Res7, {1, 6, 0, 0, 0, 0}},     {Res19, {1, 6, 12, 0, 0, 0}},
        {Res37, {1, 6, 12, 18, 0, 0}}, {Res61, {1, 6, 12, 18, 24, 0}},
    };
    for (const TCase &C : Cases) {
        TCombView View;
        View.SetResolution(C.Res);
        for (int K = 1; K <= 6; ++K)
            EXPECT_EQ(View.GetRingCombs(K).Count(), C.Sizes[size_t(K - 1)]) << "layout " << C.Res << " group " << K;
    }
    // The larger layouts are no complete hexagons; their groups still split the layout.
    for (TRes Res : {Res103, Res241}) {
        TCombView View;
        View.SetResolution(Res);
        std::vector<TCombSet> Groups;
        for (int K = 1; K <= 6; ++K)
            Groups.push_back(View.GetRingCombs(K));
        ExpectPartition(Groups, 1, View.GetCombCount());
        EXPECT_EQ(View.GetRingCombs(1), SetOf({View.GetCenterComb()}));
    }
}

TEST(CombRingRange, FloodsNeighboursWithinTheRingDistance)
{
    TCombView View; // 61 segments, centre 31
    // Segment 31 is in the row 27..35, so its neighbours are 30 and 32 beside it, 22 and 23 above,
    // 39 and 40 below. The start segment has distance 0 and is left out of a range that begins at
    // 1.
    EXPECT_EQ(Members(View.GetCombsInRingRange(31, 1, 1)), (std::vector<int>{22, 23, 30, 32, 39, 40}));
    // A range whose lower bound exceeds its upper bound is empty, not swapped.
    EXPECT_TRUE(View.GetCombsInRingRange(31, 2, 1).IsEmpty());
    EXPECT_EQ(Members(View.GetCombsInRingRange(1, 0, 1)), (std::vector<int>{1, 2, 6, 7}));
    // Group 0 stands for the whole layout.
    EXPECT_EQ(View.GetRingCombs(0), View.GetAllCombs());
    EXPECT_EQ(View.GetAllCombs().Count(), 61);

    View.SetInterpoled(true);
    // A range from 0 would contain at least segment 31 itself, so the empty result comes from the
    // map type and not from the distances.
    EXPECT_TRUE(View.GetCombsInRingRange(31, 0, 3).IsEmpty());
    View.SetCombType(ctGF1);
    EXPECT_TRUE(View.GetCombsInRingRange(31, 0, 3).IsEmpty());
}

TEST(CombRingRange, DartboardGivesTheClusterOfTheField)
{
    TCombView View;
    View.SetCombType(ctDart);
    // On the dartboard the two distances have no influence: 0 to 9 and 5 to 5 both give the whole
    // cluster of the start field. Field 61 does not exist there, although the hexagon layout has
    // 61 segments.
    EXPECT_EQ(View.GetCombsInRingRange(58, 0, 9), SetOf({51, 52, 58}));
    EXPECT_EQ(View.GetCombsInRingRange(36, 5, 5), SetOf({25, 36, 37, 48}));
    EXPECT_TRUE(View.GetCombsInRingRange(61, 0, 9).IsEmpty());
    // The clusters split the 60 fields.
    for (int F = 1; F <= 60; ++F) {
        // A field must be in its own cluster, and each member must name the same cluster. Together
        // this rules out overlapping clusters.
        const TCombSet C = DartClusterOf(F);
        EXPECT_TRUE(C.Contains(F));
        for (int G : Members(C))
            EXPECT_EQ(DartClusterOf(G), C) << F << " and " << G;
    }
    // GetAllCombs stays with the hexagon layout.
    EXPECT_EQ(View.GetAllCombs().Count(), 61);
}

TEST(CombQuadrants, HexagonsOnTheAxesBelongToOneQuadrant)
{
    // Res61: row 5 is 27..35 with the centre 31; 15 and 3 lie straight above it, 47 and 59
    // straight below.
    struct TCase
    {
        int Hex;
        int Quadrant; // 0: none
    };
    // The quadrants run clockwise from the upper right, and each owns the half axis at its
    // clockwise end: 32 and 35 on the right belong to 1, 47 and 59 below to 2, 29 and 27 on the
    // left to 3, 15 and 3 above to 4.
    const TCase Cases[] = {{32, 1}, {35, 1}, {5, 1},  {47, 2}, {59, 2}, {61, 2}, {29, 3},
                           {27, 3}, {57, 3}, {15, 4}, {3, 4},  {1, 4},  {31, 0}};
    for (float Distortion : {1.0f, 4.0f}) {
        TCombView View;
        View.SetDistortion(Distortion);
        for (const TCase &C : Cases)
            for (int Q = 1; Q <= 4; ++Q)
                EXPECT_EQ(View.GetQuadrantCombs(Q).Contains(C.Hex), Q == C.Quadrant)
                    << "hexagon " << C.Hex << " quadrant " << Q << " distortion " << Distortion;
        // The centre belongs to no quadrant, so it joins as a set of its own to make the partition
        // of 1..61 complete.
        std::vector<TCombSet> Quadrants{SetOf({31})};
        for (int Q = 1; Q <= 4; ++Q)
            Quadrants.push_back(View.GetQuadrantCombs(Q));
        ExpectPartition(Quadrants, 1, 61);
    }
    // Mirroring does not move them.
    TCombView Mirrored;
    Mirrored.SetMirroredHorizontal(true);
    // Hexagon 32 keeps quadrant 1 because membership follows the layout number, not the side on
    // which the mirrored map shows it.
    EXPECT_TRUE(Mirrored.GetQuadrantCombs(1).Contains(32));
}

TEST(CombFixedSets, DartboardAndGF1RingsAndQuadrantsSplitTheirFields)
{
    // GF1 has a centre field, 30, that no quadrant contains. The dartboard has none, so its four
    // quadrants cover all 60 fields by themselves.
    std::vector<TCombSet> DartRings, GF1Rings, DartQuadrants, GF1Quadrants{SetOf({30})};
    for (int K = 1; K <= 6; ++K) {
        DartRings.push_back(DartRing(K));
        GF1Rings.push_back(GF1Ring(K));
    }
    for (int Q = 1; Q <= 4; ++Q) {
        DartQuadrants.push_back(DartQuadrant(Q));
        GF1Quadrants.push_back(GF1Quadrant(Q));
    }
    ExpectPartition(DartRings, 1, 60);
    ExpectPartition(GF1Rings, 1, 95);
    ExpectPartition(DartQuadrants, 1, 60);
    ExpectPartition(GF1Quadrants, 1, 95);

    TCombView View;
    // A layout other than the default shows that the fixed sets do not depend on the resolution.
    View.SetResolution(Res103);
    View.SetCombType(ctDart);
    EXPECT_EQ(View.GetRingCombs(1), SetOf({57, 58, 59, 60}));
    EXPECT_EQ(View.GetQuadrantCombs(4), DartQuadrant(4));
    View.SetCombType(ctGF1);
    EXPECT_EQ(View.GetRingCombs(1), SetOf({30}));
    EXPECT_EQ(View.GetQuadrantCombs(2), GF1Quadrant(2));
}

TEST(ExpandValues, SetsEveryHexagonOnceFromValuesSetBefore)
{
    std::set<int> Done;
    for (const TExpandStep &S : ExpandSteps()) {
        // Copy steps take their sources from the dartboard fields, not from hexagons, so there is
        // nothing to look up in Done. A 0 among the sources or targets is an unused slot.
        if (S.Kind != esCopy)
            for (int Src : S.Sources)
                if (Src != 0) {
                    EXPECT_TRUE(Done.count(Src)) << "hexagon " << Src << " read before it is set";
                }
        // Targets are entered after the sources were checked, so a step that reads its own target
        // fails as well.
        for (int T : S.Targets)
            if (T != 0) {
                EXPECT_TRUE(Done.insert(T).second) << "hexagon " << T << " set twice";
            }
    }
    // 241 different numbers with 1 as the smallest and 241 as the largest can only be 1..241
    // without a gap.
    EXPECT_EQ(Done.size(), 241u);
    EXPECT_EQ(*Done.begin(), 1);
    EXPECT_EQ(*Done.rbegin(), 241);
}

TEST(ExpandValues, CopiesMeansThirdsAndQuartersOfTheDartboardValues)
{
    std::array<float, 60> D;
    // Each field holds its own number, so an expected value tells which fields it was mixed from.
    for (int K = 1; K <= 60; ++K)
        D[size_t(K - 1)] = float(K);
    TCombView View;
    View.SetResolution(Res241);
    View.ExpandValuesTo241(D.data());
    // Hand calculation with dk = k.
    struct TCase
    {
        int Hex;
        float Value;
    };
    // Between d23 = 23 and d24 = 24 the thirds are 23.33 and 23.67; between d21 = 21 and d22 = 22
    // the quarters are 21.25, 21.5 and 21.75.
    const TCase Cases[] = {
        {104, 59},         {239, 1},          {219, 2},      {232, 2}, // copies
        {121, 58.5f},      {120, 59.5f},      {88, 52.5f},             // means
        {211, 23.333334f}, {212, 23.666666f},                          // thirds of 197 = d23, 213 = d24
        {99, 21.25f},      {115, 21.5f},      {132, 21.75f},           // quarters of 83 = d21, 149 = d22
    };
    for (const TCase &C : Cases)
        EXPECT_NEAR(View.GetCombValue(C.Hex), C.Value, 1e-4) << "hexagon " << C.Hex;

    // A constant input must come back unchanged in every hexagon, which holds only if the weights
    // of each step add up to one.
    D.fill(7.25f);
    View.ExpandValuesTo241(D.data());
    for (int H = 1; H <= 241; ++H)
        EXPECT_NEAR(View.GetCombValue(H), 7.25f, 1e-5) << "hexagon " << H;

    // A null table resets the values to 0.
    View.ExpandValuesTo241(nullptr);
    EXPECT_EQ(View.GetCombValue(121), 0.0f);
    EXPECT_EQ(View.Comb().Values(121), 0.0f); // and the map shows it
}

TEST(ExpandValues, LeavesOtherLayoutsAlone)
{
    TCombView View;
    View.SetCombValue(5, 3.5f);
    std::array<float, 60> D;
    D.fill(1);
    // The view still has its default 61 segments, so the call must neither overwrite hexagon 5 nor
    // fill hexagon 1.
    View.ExpandValuesTo241(D.data());
    EXPECT_EQ(View.GetCombValue(5), 3.5f);
    EXPECT_EQ(View.GetCombValue(1), 0.0f);
}
