/*
 * Supplies the sets of field numbers behind rings, quadrants and clusters, and spreads 60 dart
 * values over 241 hexagons. The hexagon sets are worked out from the comb itself, by neighbour
 * search or by position, while the dart and GF1 sets are fixed tables. Field numbers start at 1
 * throughout, and a ring, quadrant or field number outside the tables gives an empty set.
 * ExpandDartValues carries out the list of ExpandSteps from top to bottom, and that order matters
 * because later steps read hexagons that earlier ones wrote.
 */
#include "mfcommon/display/fieldmap/comb_sets.h"

#include "common/geometry/siro_comb.h"

#include <deque>

// Collects the hexagons whose distance from Start, counted in steps between neighbours, lies from
// Min to Max, both included. Start has distance 0, so Min 0 takes it in, while Min 1 with Max 1
// gives just its direct neighbours. A Min above Max gives an empty set.
TCombSet HexagonsInRingRange(const TSiroComb &Comb, int Start, int Min, int Max)
{
    TCombSet Result;
    const int Count = Comb.Count();
    // Keeps the index into Dist valid; a start of 0, which GetCombAt returns for no hit, ends here
    // with an empty set.
    if (Start < 1 || Start > Count) return Result;
    // Breadth first gives every hexagon within Max its true distance, which is what the flood
    // with its smaller-distance revisits arrives at.
    std::vector<int> Dist(size_t(Count) + 1, 255);
    std::deque<int> Queue{Start};
    // Entry 0 of Dist is never used, since it would stand for no hexagon; that is why the vector
    // has one element more than the comb.
    Dist[size_t(Start)] = 0;
    while (!Queue.empty()) {
        const int H = Queue.front();
        Queue.pop_front();
        // A hexagon at distance Max is not expanded, so with Max 2 nothing gets the distance 3.
        // Whatever lies further out keeps its 255.
        if (Dist[size_t(H)] >= Max) continue;
        for (int D = 1; D <= 6; ++D) {
            // The six directions count from 1, and 0 means that the comb ends on that side.
            const int G = Comb.GetNeighbor(H, D);
            // Lets a hexagon in only when the new way is shorter. A neighbour still at 255, seen
            // from distance 1, gets 2 and is queued; seen again from another hexagon at distance 1
            // it fails 2 > 2, so it is not queued twice.
            if (G != 0 && Dist[size_t(G)] > Dist[size_t(H)] + 1) {
                Dist[size_t(G)] = Dist[size_t(H)] + 1;
                Queue.push_back(G);
            }
        }
    }
    // The unreached mark 255 is compared like a distance: a Max below 255 leaves those hexagons
    // out, a larger one such as 1000 with Min 0 takes in the whole comb.
    for (int H = 1; H <= Count; ++H)
        if (Dist[size_t(H)] >= Min && Dist[size_t(H)] <= Max) Result.Include(H);
    return Result;
}

// Sorts the hexagons by their centres into four sets around the middle of the bounds. With y
// growing downward, index 0 is upper right, 1 lower right, 2 lower left and 3 upper left. The
// caller has to use the comb before it is mirrored if the sets are to keep these sides.
std::array<TCombSet, 4> HexagonQuadrants(const TSiroComb &Comb, int Center)
{
    std::array<TCombSet, 4> Q;
    const double CX = (double(Comb.MinX()) + Comb.MaxX()) / 2;
    const double CY = (double(Comb.MinY()) + Comb.MaxY()) / 2;
    // One hundredth of the width serves as tolerance around both axes, so that rounding in the
    // coordinates does not decide where a hexagon on an axis goes. Bounds from 0 to 500 give M =
    // 5.
    const double M = (double(Comb.MaxX()) - Comb.MinX()) / 100;
    for (int H = 1; H <= Comb.Count(); ++H) {
        // The centre hexagon belongs to no quadrant.
        if (H == Center) continue;
        const TSinglePoint P = Comb.Point(H, 0);
        const double X = P.X, Y = P.Y;
        // The signs of M give each half axis to one quadrant, turning around the centre. With the
        // middle at (250, 250) and M 5, (400, 250) on the right goes to index 0, (250, 400) below
        // to 1, (100, 250) on the left to 2 and (250, 100) above to 3. The tests exclude each
        // other through else, so no hexagon lands in two sets; changing one sign would leave an
        // axis unassigned or move it to another quadrant.
        if (X > CX + M && Y < CY + M)
            Q[0].Include(H);
        else if (X > CX - M && Y > CY + M)
            Q[1].Include(H);
        else if (X < CX - M && Y > CY - M)
            Q[2].Include(H);
        else if (X < CX + M && Y < CY - M)
            Q[3].Include(H);
    }
    return Q;
}

namespace {

// Builds a set of consecutive numbers with both ends included: Span(57, 60) holds 57, 58, 59 and
// 60. A First above Last gives an empty set.
TCombSet Span(int First, int Last)
{
    TCombSet S;
    for (int N = First; N <= Last; ++N)
        S.Include(N);
    return S;
}

} // namespace

// The dart fields of a ring are numbered consecutively, so a ring is just a range. Ring 1 is the
// innermost and has the highest numbers; ring 6 holds 1 to 12.
TCombSet DartRing(int Ring)
{
    // The ranges join without gap or overlap, 4 + 8 + 4 * 12 = 60 fields, so each field lies in
    // exactly one ring.
    static const std::array<std::pair<int, int>, 6> Rings = {
        {{57, 60}, {49, 56}, {37, 48}, {25, 36}, {13, 24}, {1, 12}}};
    // Ring 0 gives an empty set here, unlike the hexagon sets of the view, where 0 stands for all
    // fields.
    if (Ring < 1 || Ring > 6) return {};
    return Span(Rings[size_t(Ring - 1)].first, Rings[size_t(Ring - 1)].second);
}

// The diamonds of a ring are not numbered consecutively, so all but the last are listed one by
// one. The six rings have 1, 8, 12, 20, 28 and 26 diamonds, together 95, and each number from 1 to
// 95 occurs once; a change to one list has to keep that balance.
TCombSet GF1Ring(int Ring)
{
    switch (Ring) {
    case 1: return {30};
    case 2: return {23, 24, 27, 28, 32, 33, 38, 39};
    case 3: return {15, 16, 17, 18, 26, 29, 31, 34, 41, 42, 43, 44};
    case 4: return {5, 6, 9, 10, 12, 13, 21, 22, 36, 37, 47, 48, 50, 51, 54, 55, 76, 77, 80, 81};
    case 5:
        return {1,  2,  3,  4,  7,  8,  11, 14, 19, 20, 25, 35, 40, 45,
                46, 49, 52, 53, 56, 57, 58, 59, 74, 75, 78, 79, 82, 83};
    case 6: {
        // The outermost ring is the only one made of whole ranges: 60 to 73 and 84 to 95, with 74
        // to 83 belonging to rings 4 and 5.
        TCombSet S = Span(60, 73);
        S |= Span(84, 95);
        return S;
    }
    default: return {};
    }
}

// Each quadrant has 15 fields: three from each of the rings 3 to 6, two from ring 2 and one from
// ring 1. The four lists share no field and together cover all 60.
TCombSet DartQuadrant(int Quadrant)
{
    switch (Quadrant) {
    case 1: return {4, 5, 6, 16, 17, 18, 28, 29, 30, 40, 41, 42, 51, 52, 58};
    case 2: return {1, 2, 3, 13, 14, 15, 25, 26, 27, 37, 38, 39, 49, 50, 57};
    case 3: return {10, 11, 12, 22, 23, 24, 34, 35, 36, 46, 47, 48, 55, 56, 60};
    case 4: return {7, 8, 9, 19, 20, 21, 31, 32, 33, 43, 44, 45, 53, 54, 59};
    default: return {};
    }
}

// The lists cover the diamonds 1 to 95 without overlap, except for 30, the centre diamond, which
// is in none of them. The quadrants are therefore not quite equal: 23 diamonds in 1 and 4, 24 in 2
// and 3.
TCombSet GF1Quadrant(int Quadrant)
{
    switch (Quadrant) {
    case 1: return {2, 6, 7, 8, 10, 13, 14, 17, 18, 19, 24, 25, 28, 29, 61, 63, 75, 76, 77, 84, 86, 87, 88};
    case 2: return {33, 34, 39, 40, 43, 44, 45, 48, 49, 51, 55, 56, 57, 59, 70, 73, 79, 80, 81, 89, 90, 91, 93, 94};
    case 3: return {31, 32, 35, 36, 37, 38, 41, 42, 46, 47, 50, 52, 53, 54, 58, 67, 68, 69, 71, 72, 82, 83, 92, 95};
    case 4: return {1, 3, 4, 5, 9, 11, 12, 15, 16, 20, 21, 22, 23, 26, 27, 60, 62, 64, 65, 66, 74, 78, 85};
    default: return {};
    }
}

// Returns the whole cluster that contains Field, so each member of a cluster gives the same
// answer: 25, 36, 37 and 48 all lead to {25, 36, 37, 48}. That cluster spans the place where the
// numbering of its two rings starts over, 25 and 36 being the first and last field of one ring.
// Four clusters have three fields and twelve have four, which makes 60.
TCombSet DartClusterOf(int Field)
{
    // Searched in this order; each joins fields of two neighbouring rings.
    static const std::array<TCombSet, 16> Clusters = {{{53, 54, 59},
                                                       {51, 52, 58},
                                                       {32, 33, 44, 45},
                                                       {30, 31, 42, 43},
                                                       {28, 29, 40, 41},
                                                       {8, 9, 20, 21},
                                                       {6, 7, 18, 19},
                                                       {4, 5, 16, 17},
                                                       {49, 50, 57},
                                                       {55, 56, 60},
                                                       {26, 27, 38, 39},
                                                       {25, 36, 37, 48},
                                                       {34, 35, 46, 47},
                                                       {2, 3, 14, 15},
                                                       {1, 12, 13, 24},
                                                       {10, 11, 22, 23}}};
    // No field is in two clusters, so the first match is also the only one.
    for (const TCombSet &C : Clusters)
        if (C.Contains(Field)) return C;
    // Reached only for numbers outside 1 to 60, because the clusters cover every dart field.
    return {};
}

// Gives the steps that fill the hexagons from the dart values. The list is built on the first call
// and lives until the program ends, so the reference stays valid and later calls cost nothing.
const std::vector<TExpandStep> &ExpandSteps()
{
    // Each row names its kind, the target hexagons and the sources. The sources of esCopy are dart
    // fields, those of the other kinds are hexagons filled by rows above: 104, 137, 105 and 138
    // are copied first, and only then is 121 formed as their mean. Moving a row above one that
    // fills its sources would make it read a value not yet set. The targets together cover the
    // hexagons 1 to 241, and eight fields of the outer ring, such as 2, are copied to two
    // hexagons.
    static const std::vector<TExpandStep> Steps = {{esCopy, {104}, {59}},
                                                   {esCopy, {137}, {60}},
                                                   {esCopy, {105}, {58}},
                                                   {esCopy, {138}, {57}},
                                                   {esMean, {121}, {104, 137, 105, 138}},
                                                   {esMean, {120}, {104, 137}},
                                                   {esMean, {122}, {105, 138}},
                                                   {esCopy, {103}, {54}},
                                                   {esCopy, {87}, {53}},
                                                   {esCopy, {89}, {52}},
                                                   {esCopy, {106}, {51}},
                                                   {esCopy, {136}, {55}},
                                                   {esCopy, {153}, {56}},
                                                   {esCopy, {155}, {49}},
                                                   {esCopy, {139}, {50}},
                                                   {esMean, {88}, {87, 89}},
                                                   {esMean, {119}, {103, 136}},
                                                   {esMean, {154}, {153, 155}},
                                                   {esMean, {123}, {106, 139}},
                                                   {esCopy, {102}, {45}},
                                                   {esCopy, {86}, {44}},
                                                   {esCopy, {71}, {43}},
                                                   {esCopy, {72}, {42}},
                                                   {esCopy, {90}, {41}},
                                                   {esCopy, {107}, {40}},
                                                   {esCopy, {140}, {39}},
                                                   {esCopy, {156}, {38}},
                                                   {esCopy, {171}, {37}},
                                                   {esCopy, {170}, {48}},
                                                   {esCopy, {152}, {47}},
                                                   {esCopy, {135}, {46}},
                                                   {esMean, {70}, {86, 71}},
                                                   {esMean, {73}, {72, 90}},
                                                   {esMean, {124}, {107, 140}},
                                                   {esMean, {172}, {156, 171}},
                                                   {esMean, {169}, {152, 170}},
                                                   {esMean, {118}, {102, 135}},
                                                   {esCopy, {187}, {25}},
                                                   {esCopy, {173}, {26}},
                                                   {esCopy, {141}, {27}},
                                                   {esCopy, {108}, {28}},
                                                   {esCopy, {74}, {29}},
                                                   {esCopy, {57}, {30}},
                                                   {esCopy, {55}, {31}},
                                                   {esCopy, {69}, {32}},
                                                   {esCopy, {101}, {33}},
                                                   {esCopy, {134}, {34}},
                                                   {esCopy, {168}, {35}},
                                                   {esCopy, {185}, {36}},
                                                   {esMean, {186}, {185, 187}},
                                                   {esMean, {188}, {187, 173}},
                                                   {esMean, {157}, {173, 141}},
                                                   {esMean, {125}, {141, 108}},
                                                   {esMean, {91}, {108, 74}},
                                                   {esMean, {58}, {74, 57}},
                                                   {esMean, {56}, {57, 55}},
                                                   {esMean, {54}, {55, 69}},
                                                   {esMean, {85}, {69, 101}},
                                                   {esMean, {117}, {101, 134}},
                                                   {esMean, {151}, {134, 168}},
                                                   {esMean, {184}, {168, 185}},
                                                   {esCopy, {215}, {13}},
                                                   {esCopy, {204}, {14}},
                                                   {esCopy, {159}, {15}},
                                                   {esCopy, {93}, {16}},
                                                   {esCopy, {45}, {17}},
                                                   {esCopy, {29}, {18}},
                                                   {esCopy, {27}, {19}},
                                                   {esCopy, {38}, {20}},
                                                   {esCopy, {83}, {21}},
                                                   {esCopy, {149}, {22}},
                                                   {esCopy, {197}, {23}},
                                                   {esCopy, {213}, {24}},
                                                   {esCopy, {239}, {1}},
                                                   {esCopy, {219}, {2}},
                                                   {esCopy, {232}, {2}},
                                                   {esCopy, {177}, {3}},
                                                   {esCopy, {178}, {3}},
                                                   {esCopy, {78}, {4}},
                                                   {esCopy, {79}, {4}},
                                                   {esCopy, {33}, {5}},
                                                   {esCopy, {21}, {5}},
                                                   {esCopy, {7}, {6}},
                                                   {esCopy, {3}, {7}},
                                                   {esCopy, {10}, {8}},
                                                   {esCopy, {23}, {8}},
                                                   {esCopy, {64}, {9}},
                                                   {esCopy, {65}, {9}},
                                                   {esCopy, {163}, {10}},
                                                   {esCopy, {164}, {10}},
                                                   {esCopy, {209}, {11}},
                                                   {esCopy, {221}, {11}},
                                                   {esCopy, {235}, {12}},
                                                   {esMean, {201}, {197, 215}},
                                                   {esMean, {202}, {197, 215}},
                                                   {esMean, {189}, {173, 204}},
                                                   {esMean, {158}, {141, 159}},
                                                   {esMean, {142}, {141, 159}},
                                                   {esMean, {92}, {108, 93}},
                                                   {esMean, {109}, {108, 93}},
                                                   {esMean, {59}, {74, 45}},
                                                   {esMean, {42}, {29, 57}},
                                                   {esMean, {43}, {29, 57}},
                                                   {esMean, {40}, {27, 55}},
                                                   {esMean, {41}, {27, 55}},
                                                   {esMean, {53}, {38, 69}},
                                                   {esMean, {84}, {83, 101}},
                                                   {esMean, {100}, {83, 101}},
                                                   {esMean, {133}, {149, 134}},
                                                   {esMean, {150}, {149, 134}},
                                                   {esMean, {183}, {197, 169}},
                                                   {esMean, {199}, {185, 213}},
                                                   {esMean, {200}, {185, 213}},
                                                   {esMean, {66}, {65, 83}},
                                                   {esMean, {82}, {65, 83}},
                                                   {esMean, {24}, {23, 38}},
                                                   {esMean, {37}, {23, 38}},
                                                   {esMean, {14}, {3, 27}},
                                                   {esMean, {17}, {7, 29}},
                                                   {esMean, {32}, {33, 45}},
                                                   {esMean, {46}, {33, 45}},
                                                   {esMean, {77}, {93, 78}},
                                                   {esMean, {94}, {93, 78}},
                                                   {esMean, {160}, {159, 177}},
                                                   {esMean, {176}, {159, 177}},
                                                   {esMean, {205}, {204, 219}},
                                                   {esMean, {218}, {204, 219}},
                                                   {esMean, {228}, {215, 239}},
                                                   {esMean, {225}, {213, 235}},
                                                   {esMean, {196}, {197, 209}},
                                                   {esMean, {210}, {197, 209}},
                                                   {esMean, {165}, {149, 164}},
                                                   {esMean, {148}, {149, 164}},
                                                   {esMean, {68}, {84, 53}},
                                                   {esMean, {39}, {53, 40}},
                                                   {esMean, {44}, {45, 59}},
                                                   {esMean, {75}, {59, 92}},
                                                   {esMean, {174}, {158, 189}},
                                                   {esMean, {203}, {189, 202}},
                                                   {esMean, {198}, {199, 183}},
                                                   {esMean, {167}, {183, 150}},
                                                   {esMean, {116}, {100, 133}},
                                                   {esMean, {126}, {109, 142}},
                                                   {esMean, {28}, {27, 29}},
                                                   {esMean, {214}, {213, 215}},
                                                   {esThirds, {211, 212}, {197, 213}},
                                                   {esThirds, {216, 217}, {215, 204}},
                                                   {esThirds, {190, 175}, {204, 159}},
                                                   {esThirds, {60, 76}, {45, 93}},
                                                   {esThirds, {30, 31}, {29, 45}},
                                                   {esThirds, {25, 26}, {38, 27}},
                                                   {esThirds, {67, 52}, {83, 38}},
                                                   {esThirds, {166, 182}, {149, 197}},
                                                   {esQuarters, {99, 115, 132}, {83, 149}},
                                                   {esQuarters, {110, 127, 143}, {93, 159}},
                                                   {esMean, {51}, {37, 66}},
                                                   {esMean, {61}, {46, 77}},
                                                   {esMean, {191}, {176, 205}},
                                                   {esMean, {181}, {165, 196}},
                                                   {esMean, {98}, {82, 115}},
                                                   {esMean, {131}, {115, 148}},
                                                   {esMean, {111}, {94, 127}},
                                                   {esMean, {144}, {127, 160}},
                                                   {esMean, {128}, {111, 144}},
                                                   {esThirds, {95, 112}, {78, 128}},
                                                   {esThirds, {145, 161}, {128, 177}},
                                                   {esMean, {96}, {79, 112}},
                                                   {esMean, {129}, {112, 145}},
                                                   {esMean, {162}, {145, 178}},
                                                   {esMean, {114}, {98, 131}},
                                                   {esThirds, {81, 97}, {65, 114}},
                                                   {esThirds, {130, 147}, {114, 164}},
                                                   {esMean, {80}, {64, 97}},
                                                   {esMean, {113}, {97, 130}},
                                                   {esMean, {146}, {130, 163}},
                                                   {esThirds, {50, 36}, {65, 23}},
                                                   {esQuarters, {11, 12, 13}, {23, 14}},
                                                   {esThirds, {15, 16}, {14, 17}},
                                                   {esQuarters, {18, 19, 20}, {17, 33}},
                                                   {esThirds, {47, 62}, {33, 78}},
                                                   {esThirds, {192, 206}, {177, 219}},
                                                   {esQuarters, {231, 230, 229}, {219, 228}},
                                                   {esThirds, {226, 227}, {225, 228}},
                                                   {esQuarters, {222, 223, 224}, {209, 225}},
                                                   {esThirds, {180, 195}, {164, 209}},
                                                   {esQuarters, {49, 35, 22}, {64, 10}},
                                                   {esThirds, {1, 2}, {10, 3}},
                                                   {esQuarters, {4, 5, 6}, {3, 7}},
                                                   {esThirds, {8, 9}, {7, 21}},
                                                   {esQuarters, {34, 48, 63}, {21, 79}},
                                                   {esQuarters, {193, 207, 220}, {178, 232}},
                                                   {esThirds, {241, 240}, {232, 239}},
                                                   {esQuarters, {236, 237, 238}, {235, 239}},
                                                   {esThirds, {233, 234}, {221, 235}},
                                                   {esQuarters, {179, 194, 208}, {163, 221}}};
    return Steps;
}

// Dart has to hold 60 values and Hexagons room for 241, both stored from index 0. They must be
// separate arrays, because copies go on reading Dart after the first hexagons have been written.
// Hexagons needs no initial values, as the steps write every element before reading it.
void ExpandDartValues(const float *Dart, float *Hexagons)
{
    // Translates a hexagon number into its element and returns a reference, so the same call
    // serves for reading a source and writing a target.
    auto H = [Hexagons](int N) -> float & { return Hexagons[N - 1]; };
    for (const TExpandStep &S : ExpandSteps()) {
        switch (S.Kind) {
        // The only kind that reads Dart; the row {104}, {59} sets Hexagons[103] from Dart[58].
        case esCopy: H(S.Targets[0]) = Dart[S.Sources[0] - 1]; break;
        case esMean: {
            double Sum = 0;
            int N = 0;
            // A source of 0 means none and is left out of both sum and count. Every mean row of
            // the table names two or four real hexagons, so N does not stay 0. Values of 10, 20,
            // 30 and 40 give 25.
            for (int Src : S.Sources)
                if (Src != 0) {
                    Sum += H(Src);
                    ++N;
                }
            H(S.Targets[0]) = float(Sum / N);
            break;
        }
        case esThirds: {
            // Fills two hexagons on the way from the first source to the second, the first target
            // being the one nearer to the first source. Sources of 9 and 3 give 7 and 5, so
            // swapping the targets in a row would reverse the gradient.
            const double P = H(S.Sources[0]), Q = H(S.Sources[1]);
            H(S.Targets[0]) = float(2.0 / 3 * P + 1.0 / 3 * Q);
            H(S.Targets[1]) = float(1.0 / 3 * P + 2.0 / 3 * Q);
            break;
        }
        case esQuarters: {
            // The same for three hexagons between the sources: 8 and 4 give 7, 6 and 5 in the
            // order of the targets. Some rows list their targets in falling order, such as {231,
            // 230, 229}, because the order follows the way from source to source and not the
            // numbering.
            const double P = H(S.Sources[0]), Q = H(S.Sources[1]);
            H(S.Targets[0]) = float(0.75 * P + 0.25 * Q);
            H(S.Targets[1]) = float(0.5 * P + 0.5 * Q);
            H(S.Targets[2]) = float(0.25 * P + 0.75 * Q);
            break;
        }
        }
    }
}
