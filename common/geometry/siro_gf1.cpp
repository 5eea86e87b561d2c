/*
 * Expands a fixed table of whole-number centres into diamonds, each a centre with four corners,
 * and takes the bounds of the result. Point reads these stored points, and the stretch and fit
 * calls hand them to the shared helpers together with the bounds.
 */
#include "common/geometry/siro_gf1.h"

#include "common/geometry/range_check.h"

namespace {

// The position in the table is the field number less one, so reordering entries renumbers fields;
// (0, 0) is field 30. With too few entries the remaining ones would silently become zero and lie
// on top of that field.
const int Centers[TSiroGF1::FieldCount][2] = {
    {-3, -7}, {3, -7}, {-6, -6}, {-4, -6}, {-2, -6}, {2, -6}, {4, -6},  {6, -6},   {-2, -4},  {2, -4},  {-6, -4},
    {-4, -4}, {4, -4}, {6, -4},  {-3, -3}, {-1, -3}, {1, -3}, {3, -3},  {7, -3},   {-7, -1},  {-5, -1}, {-4, -2},
    {-2, -2}, {2, -2}, {6, -2},  {-3, -1}, {-1, -1}, {1, -1}, {3, -1},  {0, 0},    {-3, 1},   {-1, 1},  {1, 1},
    {3, 1},   {-7, 1}, {-5, 1},  {-4, 2},  {-2, 2},  {2, 2},  {6, 2},   {-3, 3},   {-1, 3},   {1, 3},   {3, 3},
    {7, 3},   {-6, 4}, {-4, 4},  {4, 4},   {6, 4},   {-2, 4}, {2, 4},   {-6, 6},   {-4, 6},   {-2, 6},  {2, 6},
    {4, 6},   {6, 6},  {-3, 7},  {3, 7},   {-7, -9}, {7, -9}, {-9, -7}, {10, -6},  {-10, -2}, {-9, -1}, {-8, -2},
    {-10, 2}, {-9, 1}, {-8, 2},  {10, 6},  {-9, 7},  {-6, 8}, {7, 9},   {-7, -3},  {7, -1},   {5, -1},  {4, -2},
    {-6, -2}, {7, 1},  {5, 1},   {4, 2},   {-6, 2},  {-7, 3}, {9, -7},  {-10, -6}, {10, -2},  {9, -1},  {8, -2},
    {10, 2},  {9, 1},  {8, 2},   {-10, 6}, {9, 7},   {6, 8},  {-7, 9},
};

} // namespace

TSiroGF1::TSiroGF1() : m_points(FieldCount)
{
    for (int F = 0; F < FieldCount; ++F) {
        const float X = float(Centers[F][0]), Y = float(Centers[F][1]);
        // Top is the larger Y: field 1 at (-3, -7) gets the corners (-4, -7), (-3, -6), (-2, -7)
        // and (-3, -8).
        m_points[F] = {{{X, Y}, {X - 1, Y}, {X, Y + 1}, {X + 1, Y}, {X, Y - 1}}};
    }
    m_bounds = ComputeFieldBounds(m_points);
}

TSinglePoint TSiroGF1::Point(int Field, int Index) const
{
    CheckGeometryRange(Field, 1, FieldCount, "Field out of range in TSiroGF1.Point (%d)");
    CheckGeometryRange(Index, 0, 4, "No out of range in TSiroGF1.Point (%d)");
    return m_points[Field - 1][Index];
}

void TSiroGF1::StretchToRect(double Left, double Top, double Right, double Bottom)
{
    StretchFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}

void TSiroGF1::FitToRect(double Left, double Top, double Right, double Bottom)
{
    FitFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}
