/*
 * Builds a map of hexagonal fields from a layout record and answers questions about places,
 * neighbours, values and areas. The constructor numbers the fields from 1, row by row, and enters
 * them in a grid of rows and columns, through which the neighbour search and the corner averages
 * work. Points and bounding box are transformed together, because the fitting methods take the box
 * as the present extent of the points. Field numbers are 1-based outside and shifted by one for
 * the vectors; 0 stands for no field.
 */
#include "common/geometry/siro_comb.h"

#include "common/geometry/range_check.h"

#include <cmath>
#include <utility>

namespace {

// The distance between neighbouring centres in a row, twice HalfSqrt3, so that unit hexagons share
// their upright sides.
const double Sqrt3 = 1.7320508075688;
const float HalfSqrt3 = 0.8660254f;

// Corners 1..6 of the unit hexagon round the origin.
const std::array<TSinglePoint, 7> UnitCorners = {{
    {0, 0},
    {-HalfSqrt3, 0.5f},
    {0, 1},
    {HalfSqrt3, 0.5f},
    {HalfSqrt3, -0.5f},
    {0, -1},
    {-HalfSqrt3, -0.5f},
}};

// Row and column steps of directions 1..6.
const int RowStep[7] = {0, -1, -1, 0, 1, 1, 0};
// Columns are skewed: the same column lies half a field further left in the next row down.
// Direction 5 (row + 1, same column) therefore leads down left and direction 4 (row + 1, column +
// 1) down right. The directions run clockwise from 1, up left, to 6, left.
const int ColStep[7] = {0, -1, 0, 1, 1, 0, -1};

// Bounding box minus the right triangles cut off by the three sides.
double TriangleArea(const TSinglePoint &A, const TSinglePoint &B, const TSinglePoint &C)
{
    const double MinX = std::min({double(A.X), double(B.X), double(C.X)});
    const double MaxX = std::max({double(A.X), double(B.X), double(C.X)});
    const double MinY = std::min({double(A.Y), double(B.Y), double(C.Y)});
    const double MaxY = std::max({double(A.Y), double(B.Y), double(C.Y)});
    auto Cut = [](const TSinglePoint &P, const TSinglePoint &Q) {
        return std::fabs((double(Q.X) - P.X) * (double(Q.Y) - P.Y)) / 2;
    };
    // For corners 1, 2, 3 of the unit hexagon the box is 1.732 * 0.5 = 0.866; two cuts of 0.2165
    // and one of 0 leave 0.433.
    return (MaxX - MinX) * (MaxY - MinY) - Cut(A, B) - Cut(B, C) - Cut(C, A);
}

} // namespace

TSiroComb::TSiroComb(const TCombLayout &Layout)
{
    // The limits are checked before anything is sized or filled: m_refinedOf has
    // MaxUnrefinedFields entries, and the grid is written below without a check of its own.
    CheckGeometryRange(Layout.Count, 1, MaxUnrefinedFields, "Count out of range in TSiroComb.Create (%d)");
    CheckGeometryRange(Layout.Rows, 1, GridRows, "Rows out of range in TSiroComb.Create (%d)");
    CheckGeometryRange(Layout.Cols, 1, GridCols, "Cols out of range in TSiroComb.Create (%d)");
    m_count = Layout.Count;
    m_rows = Layout.Rows;
    m_cols = Layout.Cols;
    m_points.resize(m_count);
    m_rowOf.resize(m_count);
    m_colOf.resize(m_count);
    m_originOf.resize(m_count);
    m_refinedOf.assign(MaxUnrefinedFields, 0);
    m_values.assign(m_count, 0);
    m_values2.assign(m_count, 0);
    m_values3.assign(m_count, 0);

    int I = 1;
    int C = Layout.FirstCol[1];
    for (int J = 1; J <= m_count; ++J) {
        // The column has passed the last field of this row: with FirstCol 2 and RowCount 3 the row
        // holds columns 2 to 4, and C = 5 moves on to the next row.
        if (C >= Layout.FirstCol[I] + Layout.RowCount[I]) {
            ++I;
            // A record whose row counts do not add up would run past the rows.
            CheckGeometryRange(I, 1, m_rows, "Row out of range in TSiroComb.Create (%d)");
            C = Layout.FirstCol[I];
        }
        CheckGeometryRange(C, 1, m_cols, "Col out of range in TSiroComb.Create (%d)");
        // The middle of the grid is the origin. With 3 rows and 3 columns, row 1 column 1 lands at
        // X = -1.732 + 0.866 = -0.866 and Y = 1.5, and row 2 column 2 at 0, 0. Rows are 1.5 apart
        // because hexagons of radius 1 interlock.
        const double X = (C - 1 - (m_cols - 1) / 2.0) * Sqrt3 - (I - 1 - (m_rows - 1) / 2.0) * Sqrt3 / 2;
        const double Y = -(I - 1 - (m_rows - 1) / 2.0) * 1.5;
        THexPoints &P = m_points[J - 1];
        P[0] = {float(X), float(Y)};
        for (int K = 1; K <= 6; ++K)
            P[K] = {float(X + UnitCorners[K].X), float(Y + UnitCorners[K].Y)};
        m_grid[I - 1][C - 1] = J;
        m_rowOf[J - 1] = I;
        m_colOf[J - 1] = C;
        // At first a field is its own origin and its own refined counterpart.
        m_originOf[J - 1] = J;
        m_refinedOf[J - 1] = J;
        ++C;
    }
    ComputeBounds();
}

TSinglePoint TSiroComb::Point(int Hex, int Index) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.Point (%d)");
    CheckGeometryRange(Index, 0, 6, "No out of range in TSiroComb.Point (%d)");
    return m_points[Hex - 1][Index];
}

int TSiroComb::Grid(int Row, int Col) const
{
    // Positions off the grid answer 0 like empty ones, so GetNeighbor can step over the edge
    // without a test.
    if (Row < 1 || Row > GridRows || Col < 1 || Col > GridCols) return 0;
    return m_grid[Row - 1][Col - 1];
}

int TSiroComb::RowOf(int Hex) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.RowOf (%d)");
    return m_rowOf[Hex - 1];
}

int TSiroComb::ColOf(int Hex) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.ColOf (%d)");
    return m_colOf[Hex - 1];
}

int TSiroComb::OriginOf(int Hex) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.OriginOf (%d)");
    return m_originOf[Hex - 1];
}

namespace {

// The reference points into the vector and holds only until that vector is resized.
float &ValueAt(std::vector<float> &Values, int Hex, const char *Text)
{
    CheckGeometryRange(Hex, 1, int(Values.size()), Text);
    return Values[Hex - 1];
}

float ValueAt(const std::vector<float> &Values, int Hex, const char *Text)
{
    CheckGeometryRange(Hex, 1, int(Values.size()), Text);
    return Values[Hex - 1];
}

const char *const ValuesText = "Hex out of range in TSiroComb.Values (%d)";
const char *const Values2Text = "Hex out of range in TSiroComb.Values2 (%d)";
const char *const Values3Text = "Hex out of range in TSiroComb.Values3 (%d)";

} // namespace

float &TSiroComb::Values(int Hex)
{
    return ValueAt(m_values, Hex, ValuesText);
}

float TSiroComb::Values(int Hex) const
{
    return ValueAt(m_values, Hex, ValuesText);
}

float &TSiroComb::Values2(int Hex)
{
    return ValueAt(m_values2, Hex, Values2Text);
}

float TSiroComb::Values2(int Hex) const
{
    return ValueAt(m_values2, Hex, Values2Text);
}

float &TSiroComb::Values3(int Hex)
{
    return ValueAt(m_values3, Hex, Values3Text);
}

float TSiroComb::Values3(int Hex) const
{
    return ValueAt(m_values3, Hex, Values3Text);
}

int TSiroComb::GetNeighbor(int Hex, int Dir) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.GetNeighbor (%d)");
    CheckGeometryRange(Dir, 1, 6, "No out of range in TSiroComb.GetNeighbor (%d)");
    // The result is 0 where the map ends, and callers must test for it before using it as a field
    // number.
    return Grid(m_rowOf[Hex - 1] + RowStep[Dir], m_colOf[Hex - 1] + ColStep[Dir]);
}

float TSiroComb::GetCornerValue(int Hex, int Corner) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.GetCornerValue (%d)");
    CheckGeometryRange(Corner, 1, 6, "No out of range in TSiroComb.GetCornerValue (%d)");
    double Sum = m_values[Hex - 1];
    int N = 1;
    // Corner K lies between directions K and K - 1; corner 1, upper left, touches the neighbours
    // up left (1) and left (6, wrapped from 0).
    for (int Dir : {Corner, WrapDirection(Corner - 1)}) {
        const int G = GetNeighbor(Hex, Dir);
        if (G != 0) {
            Sum += m_values[G - 1];
            ++N;
        }
    }
    // Missing neighbours are left out of the mean and do not count as zero: a field of 10 with a
    // single neighbour of 16 gives 26 / 2 = 13.
    return float(Sum / N);
}

float TSiroComb::Area(int Hex) const
{
    CheckGeometryRange(Hex, 1, m_count, "Hex out of range in TSiroComb.Area (%d)");
    const THexPoints &P = m_points[Hex - 1];
    // Splits the hexagon into four triangles on its corners; the centre is not used. The unit
    // hexagon gives 0.433 + 0.866 + 0.866 + 0.433 = 2.598.
    return float(TriangleArea(P[1], P[2], P[3]) + TriangleArea(P[1], P[3], P[4]) + TriangleArea(P[1], P[4], P[6]) +
                 TriangleArea(P[4], P[5], P[6]));
}

int TSiroComb::GetInterpoledHex(int Hex) const
{
    CheckGeometryRange(Hex, 1, std::min(m_count, MaxUnrefinedFields),
                       "Hex out of range in TSiroComb.GetInterpoledHex (%d)");
    return m_refinedOf[Hex - 1];
}

int TSiroComb::WrapDirection(int D)
{
    // A true modulo, so that counts below 0 land in 1..6 too.
    return ((D + 5) % 6 + 6) % 6 + 1;
}

void TSiroComb::Scale(double SX, double SY)
{
    for (THexPoints &P : m_points) {
        for (TSinglePoint &Q : P) {
            Q.X = float(Q.X * SX);
            Q.Y = float(Q.Y * SY);
        }
    }
    m_bounds.MinX = float(m_bounds.MinX * SX);
    m_bounds.MaxX = float(m_bounds.MaxX * SX);
    m_bounds.MinY = float(m_bounds.MinY * SY);
    m_bounds.MaxY = float(m_bounds.MaxY * SY);
    // A negative factor mirrors the map and turns the box round: -2..3 times -1 becomes 2..-3, and
    // the swap restores -3..2.
    if (SX < 0) std::swap(m_bounds.MinX, m_bounds.MaxX);
    if (SY < 0) std::swap(m_bounds.MinY, m_bounds.MaxY);
}

void TSiroComb::Translate(double DX, double DY)
{
    for (THexPoints &P : m_points) {
        for (TSinglePoint &Q : P) {
            Q.X = float(Q.X + DX);
            Q.Y = float(Q.Y + DY);
        }
    }
    m_bounds.MinX = float(m_bounds.MinX + DX);
    m_bounds.MaxX = float(m_bounds.MaxX + DX);
    m_bounds.MinY = float(m_bounds.MinY + DY);
    m_bounds.MaxY = float(m_bounds.MaxY + DY);
}

void TSiroComb::RadialScale(double Inner, double Outer)
{
    for (THexPoints &P : m_points) {
        for (TSinglePoint &Q : P) {
            // The factor is Inner at the origin and Outer at distance 1, linear between and
            // beyond. With Inner 1 and Outer 2 a point at 0.5 gets 1.5 and moves to 0.75.
            // Distances count from the origin, so an earlier Translate or Scale changes the
            // result.
            const double F = Inner + std::sqrt(double(Q.X) * Q.X + double(Q.Y) * Q.Y) * (Outer - Inner);
            Q.X = float(Q.X * F);
            Q.Y = float(Q.Y * F);
        }
    }
    // The factor differs from point to point, so the old box cannot simply be scaled along.
    ComputeBounds();
}

void TSiroComb::StretchToRect(double Left, double Top, double Right, double Bottom)
{
    // Each axis gets its own factor, so the hexagons may be distorted; MinY lands on Top and MaxY
    // on Bottom.
    StretchFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}

void TSiroComb::FitToRect(double Left, double Top, double Right, double Bottom)
{
    // A map of 2 by 1 in a square of 100 takes the smaller factor 50, fills the width and keeps a
    // margin of 25 above and below.
    FitFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}
