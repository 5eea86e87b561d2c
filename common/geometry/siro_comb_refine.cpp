#include "common/geometry/siro_comb.h"

#include "common/geometry/range_check.h"

namespace {

using THexPoints = TFieldPoints<7>;

TSinglePoint Midpoint(const TSinglePoint &A, const TSinglePoint &B)
{
    return {float((double(A.X) + B.X) / 2), float((double(A.Y) + B.Y) / 2)};
}

// The field at half size round the same centre.
THexPoints HalfCopy(const THexPoints &H)
{
    THexPoints P;
    P[0] = H[0];
    for (int K = 1; K <= 6; ++K)
        P[K] = Midpoint(H[K], H[0]);
    return P;
}

// A half-size hexagon centred on the edge that H shares with its neighbour G in direction A.
THexPoints InBetween(const THexPoints &H, const THexPoints &G, int A)
{
    auto W = TSiroComb::WrapDirection;
    THexPoints P;
    P[0] = Midpoint(H[0], G[0]);
    P[W(A)] = Midpoint(G[W(A + 4)], G[0]);
    P[W(A + 1)] = Midpoint(G[W(A + 3)], G[0]);
    P[W(A + 2)] = H[W(A + 1)];
    P[W(A + 3)] = Midpoint(H[W(A + 1)], H[0]);
    P[W(A + 4)] = Midpoint(H[W(A)], H[0]);
    P[W(A + 5)] = H[W(A)];
    return P;
}

} // namespace

void TSiroComb::Refine()
{
    // Everything is checked before anything changes: a layout refined once more would no
    // longer fit the fixed capacities.
    int NewCount = m_count;
    for (int H = 1; H <= m_count; ++H)
        for (int Dir : {3, 4, 5})
            if (GetNeighbor(H, Dir) != 0) ++NewCount;
    if (m_count > MaxUnrefinedFields || NewCount > MaxFields)
        RaiseGeometryRangeError(m_count, "Count out of range in TSiroComb.Refine (%d)");
    CheckGeometryRange(2 * m_rows - 1, 1, GridRows, "Rows out of range in TSiroComb.Refine (%d)");
    CheckGeometryRange(2 * m_cols - 1, 1, GridCols, "Cols out of range in TSiroComb.Refine (%d)");

    std::vector<THexPoints> Points(NewCount);
    TGrid NewGrid{};
    std::vector<int> NewRowOf(NewCount), NewColOf(NewCount), NewOriginOf(NewCount);
    std::vector<int> NewRefinedOf(MaxUnrefinedFields, 0);
    std::vector<float> NewValues(NewCount);

    int N = 1;
    auto Place = [&](const THexPoints &P, int R, int C, float Value, int Origin) {
        Points[N - 1] = P;
        NewGrid[R - 1][C - 1] = N;
        NewRowOf[N - 1] = R;
        NewColOf[N - 1] = C;
        NewOriginOf[N - 1] = Origin;
        NewValues[N - 1] = Value;
        ++N;
    };
    auto Mean = [this](int H, int G) { return float((double(m_values[H - 1]) + m_values[G - 1]) / 2); };

    // Each old column takes two new ones whether or not a field stands there, so that the new
    // grid keeps the neighbour steps of the old.
    int R = 1;
    for (int I = 1; I <= m_rows; ++I) {
        int C = 1;
        for (int Col = 1; Col <= m_cols; ++Col, C += 2) {
            const int H = m_grid[I - 1][Col - 1];
            if (H == 0) continue;
            NewRefinedOf[H - 1] = N;
            Place(HalfCopy(m_points[H - 1]), R, C, m_values[H - 1], H);
            if (const int G = GetNeighbor(H, 3))
                Place(InBetween(m_points[H - 1], m_points[G - 1], 3), R, C + 1, Mean(H, G), H);
        }
        ++R;
        C = 1;
        for (int Col = 1; Col <= m_cols; ++Col, C += 2) {
            const int H = m_grid[I - 1][Col - 1];
            if (H == 0) continue;
            if (const int G = GetNeighbor(H, 5))
                Place(InBetween(m_points[H - 1], m_points[G - 1], 5), R, C, Mean(H, G), H);
            if (const int G = GetNeighbor(H, 4))
                Place(InBetween(m_points[H - 1], m_points[G - 1], 4), R, C + 1, Mean(H, G), H);
        }
        ++R;
    }

    m_points = std::move(Points);
    m_grid = NewGrid;
    m_rowOf = std::move(NewRowOf);
    m_colOf = std::move(NewColOf);
    m_originOf = std::move(NewOriginOf);
    m_refinedOf = std::move(NewRefinedOf);
    m_values = std::move(NewValues);
    m_count = N - 1;
    m_rows = 2 * m_rows - 1;
    m_cols = 2 * m_cols - 1;
    ComputeBounds();
}
