#pragma once

#include "common/geometry/comb_layout.h"
#include "common/geometry/field_bounds.h"

#include <array>
#include <vector>

// A hexagon layout of the field maps: pointy-top hexagons of circumradius 1 on a row/column
// grid, with per-field values and the neighbourhood needed for interpolated maps. Fields,
// rows, columns, corners and directions are numbered from 1.
//
// Directions 1..6: upper left, upper right, right, lower right, lower left, left. Neighbour d
// shares the edge between corners d and d + 1; corners 1..6 run upper left, top, upper right,
// lower right, bottom, lower left.
class TSiroComb
{
public:
    // Capacities: the refined 241-field layout has 909 fields on a 33 x 37 grid.
    static constexpr int MaxFields = 909;
    static constexpr int MaxUnrefinedFields = 241;
    static constexpr int GridRows = 33;
    static constexpr int GridCols = 37;

    // Raises ERangeError for a record whose fields do not fit the capacities.
    explicit TSiroComb(const TCombLayout &Layout);

    int Count() const { return m_count; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    float MinX() const { return m_bounds.MinX; }
    float MinY() const { return m_bounds.MinY; }
    float MaxX() const { return m_bounds.MaxX; }
    float MaxY() const { return m_bounds.MaxY; }

    // Index 0 is the centre, 1..6 the corners.
    TSinglePoint Point(int Hex, int Index) const;
    // The field at (Row, Col), 0 on an empty cell or outside the grid.
    int Grid(int Row, int Col) const;
    int RowOf(int Hex) const;
    int ColOf(int Hex) const;
    // The field of the unrefined layout this field comes from.
    int OriginOf(int Hex) const;

    // Per-field values written by the display: the result, and the values shown above and below
    // it. Values follows a refinement; Values2 and Values3 keep their unrefined size.
    float &Values(int Hex);
    float Values(int Hex) const;
    float &Values2(int Hex);
    float Values2(int Hex) const;
    float &Values3(int Hex);
    float Values3(int Hex) const;

    int GetNeighbor(int Hex, int Dir) const;
    // The mean value of the fields that meet at the corner.
    float GetCornerValue(int Hex, int Corner) const;
    float Area(int Hex) const;
    int CenterHex() const { return (m_count + 1) / 2; }
    // The number in the refined layout of a field of the unrefined one.
    int GetInterpoledHex(int Hex) const;
    // Maps a direction or corner count into 1..6; 1..6 stay as they are.
    static int WrapDirection(int D);

    void Scale(double SX, double SY);
    void Translate(double DX, double DY);
    // Multiplies every point by Inner + r * (Outer - Inner), r its distance from the origin.
    void RadialScale(double Inner, double Outer);
    void StretchToRect(double Left, double Top, double Right, double Bottom);
    void FitToRect(double Left, double Top, double Right, double Bottom);
    void FitToUnitRect() { FitToRect(-1, -1, 1, 1); }
    // Twice the resolution: every field kept at half size and a new one between every pair of
    // neighbours. Raises ERangeError, changing nothing, when the result exceeds the capacities.
    void Refine();

private:
    using THexPoints = TFieldPoints<7>;
    using TGrid = std::array<std::array<int, GridCols>, GridRows>;

    void ComputeBounds() { m_bounds = ComputeFieldBounds(m_points); }

    int m_count = 0;
    int m_rows = 0;
    int m_cols = 0;
    std::vector<THexPoints> m_points;
    TGrid m_grid{};
    std::vector<int> m_rowOf;
    std::vector<int> m_colOf;
    std::vector<int> m_originOf;
    std::vector<int> m_refinedOf; // MaxUnrefinedFields entries, 0 where no field maps
    std::vector<float> m_values;
    std::vector<float> m_values2;
    std::vector<float> m_values3;
    TFieldBounds m_bounds;
};
