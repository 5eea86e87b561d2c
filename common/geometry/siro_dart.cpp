/*
 * Builds the 60 marker outlines once, in the constructor, from ring centres listed in field order;
 * the field number is simply the position in that list. RingOf and FieldArea rely on the same
 * order, so the list and the number ranges must change together. StretchToRect and FitToRect work
 * on the stored points and their bounds, while ring radii and areas come from a separate table and
 * do not depend on where the markers stand.
 */
#include "common/geometry/siro_dart.h"

#include "common/geometry/range_check.h"

#include <cmath>

namespace {

// Ring radii as fractions of the outer radius, innermost first.
const double RingRadii[6] = {0.039, 0.105, 0.237, 0.421, 0.644, 1.0};
// Half the diagonal of a square of side 1 (0.707 * 1.414 is about 1), so a diamond is a square
// marker turned by 45 degrees.
const float DiamondHalf = 0.707f;

struct TMarker
{
    float X;
    float Y;
    int Shape;
};

// One ring of 12, clockwise from just right of the top.
void AddRing12(std::vector<TMarker> &M, float A, float B, float C)
{
    const int Sq = TSiroDart::dsSquare, Dm = TSiroDart::dsDiamond;
    // Swapping and negating three offsets gives all twelve places. For the outermost ring the
    // first three are (1.43, 5.5), (3.9, 3.9) and (5.5, 1.43).
    M.insert(M.end(), {{A, B, Sq},
                       {C, C, Dm},
                       {B, A, Sq},
                       {B, -A, Sq},
                       {C, -C, Dm},
                       {A, -B, Sq},
                       {-A, -B, Sq},
                       {-C, -C, Dm},
                       {-B, -A, Sq},
                       {-B, A, Sq},
                       {-C, C, Dm},
                       {-A, B, Sq}});
}

std::vector<TMarker> Markers()
{
    // The order of insertion fixes the field numbers, and the constructor reads FieldCount entries
    // without checking the size: 4 * 12 + 8 + 4 must stay 60.
    std::vector<TMarker> M;
    AddRing12(M, 1.43f, 5.5f, 3.9f);
    AddRing12(M, 1.17f, 4.5f, 3.18f);
    AddRing12(M, 0.91f, 3.5f, 2.47f);
    AddRing12(M, 0.65f, 2.5f, 1.7f);
    const int Sq = TSiroDart::dsSquare;
    M.insert(M.end(), {{0.5f, 1.5f, Sq},
                       {1.5f, 0.5f, Sq},
                       {1.5f, -0.5f, Sq},
                       {0.5f, -1.5f, Sq},
                       {-0.5f, -1.5f, Sq},
                       {-1.5f, -0.5f, Sq},
                       {-1.5f, 0.5f, Sq},
                       {-0.5f, 1.5f, Sq}});
    M.insert(M.end(), {{0.5f, 0.5f, Sq}, {0.5f, -0.5f, Sq}, {-0.5f, -0.5f, Sq}, {-0.5f, 0.5f, Sq}});
    return M;
}

} // namespace

TSiroDart::TSiroDart(QObject *Owner) : QObject(Owner), m_shapes(FieldCount), m_points(FieldCount)
{
    const std::vector<TMarker> M = Markers();
    for (int F = 0; F < FieldCount; ++F) {
        const double X = M[F].X, Y = M[F].Y;
        m_shapes[F] = M[F].Shape;
        TFieldPoints<5> &P = m_points[F];
        P[0] = {M[F].X, M[F].Y};
        // Squares have their corners at upper left, upper right, lower right and lower left,
        // diamonds at left, top, right and bottom. Both run clockwise with Y pointing up.
        if (M[F].Shape == dsSquare) {
            P[1] = {float(X - 0.5), float(Y + 0.5)};
            P[2] = {float(X + 0.5), float(Y + 0.5)};
            P[3] = {float(X + 0.5), float(Y - 0.5)};
            P[4] = {float(X - 0.5), float(Y - 0.5)};
        } else {
            P[1] = {float(X - DiamondHalf), M[F].Y};
            P[2] = {M[F].X, float(Y + DiamondHalf)};
            P[3] = {float(X + DiamondHalf), M[F].Y};
            P[4] = {M[F].X, float(Y - DiamondHalf)};
        }
    }
    m_bounds = ComputeFieldBounds(m_points);
}

int TSiroDart::Shape(int Field) const
{
    CheckGeometryRange(Field, 1, FieldCount, "Field out of range in TSiroDart.Shape (%d)");
    return m_shapes[Field - 1];
}

TSinglePoint TSiroDart::Point(int Field, int Index) const
{
    CheckGeometryRange(Field, 1, FieldCount, "Field out of range in TSiroDart.Point (%d)");
    CheckGeometryRange(Index, 0, 4, "No out of range in TSiroDart.Point (%d)");
    return m_points[Field - 1][Index];
}

void TSiroDart::StretchToRect(double Left, double Top, double Right, double Bottom)
{
    StretchFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}

void TSiroDart::FitToRect(double Left, double Top, double Right, double Bottom)
{
    FitFieldsToRect(m_points, m_bounds, Left, Top, Right, Bottom);
}

int TSiroDart::RingOf(int Field)
{
    if (Field >= 57 && Field <= 60) return 1;
    if (Field >= 49 && Field <= 56) return 2;
    // Integer division groups the fields by twelve: field 12 gives 6 - 11 / 12 = 6, field 13 gives
    // 5 and field 48 gives 6 - 47 / 12 = 3.
    if (Field >= 1 && Field <= 48) return 6 - (Field - 1) / 12;
    return 0;
}

double TSiroDart::RingRadius(int Ring)
{
    CheckGeometryRange(Ring, 1, 6, "Ring out of range in TSiroDart.RingRadius (%d)");
    return RingRadii[Ring - 1];
}

float TSiroDart::FieldArea(int Field, float Radius) const
{
    auto Disc = [Radius](int Ring) {
        const double R = RingRadius(Ring) * Radius;
        return M_PI * R * R;
    };
    // The sectors of ring k lie between the radii k - 1 and k.
    const int Ring = RingOf(Field);
    // Must come before Disc is used, since ring 0 is outside the range RingRadius accepts.
    if (Ring == 0) return 0;
    const int Fields = Ring == 1 ? 4 : Ring == 2 ? 8 : 12;
    // The ring's area is shared equally among its fields. For field 1 and radius 1 that is pi * (1
    // - 0.644 * 0.644) / 12, about 0.153.
    return float((Disc(Ring) - (Ring > 1 ? Disc(Ring - 1) : 0.0)) / Fields);
}
