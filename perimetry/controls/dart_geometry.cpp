/*
 * Computes the shapes of a dart-like chart of numbered ring segments: its sizes in pixels, the
 * outlines and label points, the segment sets of rings and quadrants, and the segment areas.
 * Segments 1 to 48 form four rings of 12 and 49 to 56 a ring of 8 in every mode. From 57 on the
 * numbers depend on the mode: four centre segments in dmNormal, two extension segments otherwise,
 * so the mode has to go with a segment number.
 */
#include "perimetry/controls/dart_geometry.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TDartLayout DartLayout(TDartMode Mode, bool Angle, int W, int H)
{
    int Outer = 0;
    if (Mode == dmNormal) {
        if (Angle) H = H * 90 / 100;
        Outer = int(Round(std::min(W, H) * 0.5));
    } else if (!Angle && H > 0 && double(W) / H > 1.167) {
        Outer = int(Round(H * 0.58));
    } else {
        Outer = int(Round(std::min(W, H) * 0.5));
    }
    TDartLayout L;
    L.RingCount = DartRingCount(Mode);
    L.RingWidth = Outer / L.RingCount;
    // Multiplying before the integer division keeps the precision: a ring width of 29 gives 290 /
    // 12 = 24.
    L.PlotWidth = L.RingWidth * 10 / 12;
    L.PlotHeight = L.PlotWidth;
    return L;
}

QPoint DartPoint(int Cx, int Cy, double R, double Degrees)
{
    const double A = Degrees * std::numbers::pi / 180.0;
    // Screen y grows downwards, so the sine is subtracted and angles run counter-clockwise from
    // the right: 90 degrees lies straight above the centre.
    return QPoint(Cx + int(Round(R * std::cos(A))), Cy - int(Round(R * std::sin(A))));
}

QPolygon DartSegPolygon(TDartMode Mode, int Seg, int Cx, int Cy, int RingWidth)
{
    const TDartSegShape S = DartSegShape(Mode, Seg);
    const int Steps = int(S.Span / 15.0);
    const int Ro = S.Outer * RingWidth, Ri = S.Inner * RingWidth;
    QPolygon P;
    for (int k = 0; k <= Steps; ++k)
        P << DartPoint(Cx, Cy, Ro, S.Start + 15.0 * k);
    if (Ri == 0) {
        P << QPoint(Cx, Cy);
    } else {
        // The inner arc runs backwards so that the outline does not cross itself. A span of 30
        // degrees gives 2 steps, hence 3 outer and 3 inner points, or 3 outer points and the
        // centre when the inner radius is 0.
        for (int k = Steps; k >= 0; --k)
            P << DartPoint(Cx, Cy, Ri, S.Start + 15.0 * k);
    }
    return P;
}

QPoint DartLabelPoint(TDartMode Mode, int Seg, int Cx, int Cy, int RingWidth)
{
    const TDartSegShape S = DartSegShape(Mode, Seg);
    return DartPoint(Cx, Cy, (S.Outer * RingWidth + S.Inner * RingWidth) / 2, S.Start + S.Span / 2);
}

TDartSegSet DartRing(TDartMode Mode, int Index)
{
    const int Count = DartSegCount(Mode);
    if (Index == 0) return TDartSegSet::Range(1, Count);
    // From the centre outwards; the extended modes have no centre segments and an extension ring.
    static const std::array<std::array<int, 2>, 6> Normal{{{57, 60}, {49, 56}, {37, 48}, {25, 36}, {13, 24}, {1, 12}}};
    static const std::array<std::array<int, 2>, 6> Extended{
        {{49, 56}, {37, 48}, {25, 36}, {13, 24}, {1, 12}, {57, 58}}};
    // Tested before the index is lowered and used on the table; outside 0 to 6 the set is empty.
    if (Index < 1 || Index > 6) return {};
    const auto &R = (Mode == dmNormal ? Normal : Extended)[size_t(Index - 1)];
    return TDartSegSet::Range(R[0], R[1]);
}

TDartSegSet DartQuadrant(TDartMode Mode, int Index)
{
    if (Index < 1 || Index > 4) return {};
    // The first of each outer ring's three segments, and the ring of 8's first of two.
    static const std::array<int, 4> First{4, 1, 10, 7};
    static const std::array<int, 4> EightFirst{51, 49, 55, 53};
    // Quadrant 1 takes 4 to 6, 16 to 18, 28 to 30 and 40 to 42, then 51 and 52. In dmNormal centre
    // segment 58 makes 15, a quarter of the 60.
    TDartSegSet Q;
    for (int Ring = 0; Ring < 4; ++Ring)
        for (int k = 0; k < 3; ++k)
            Q.Include(First[size_t(Index - 1)] + 12 * Ring + k);
    Q.Include(EightFirst[size_t(Index - 1)]);
    Q.Include(EightFirst[size_t(Index - 1)] + 1);
    static const std::array<int, 4> Centre{58, 57, 60, 59};
    // In the extended modes 57 and 58 belong to the extension, so only the two quadrants on its
    // side get one.
    switch (Mode) {
    case dmNormal: Q.Include(Centre[size_t(Index - 1)]); break;
    case dmRExt:
        if (Index == 1) Q.Include(58);
        if (Index == 2) Q.Include(57);
        break;
    case dmLExt:
        if (Index == 3) Q.Include(58);
        if (Index == 4) Q.Include(57);
        break;
    }
    return Q;
}

float DartSegmentArea(TDartMode Mode, int Seg, float FieldRadius)
{
    // Written as a negation so that NaN lands here too. It comes before the segment test, so a bad
    // segment number with no radius also gives 1.
    if (!(FieldRadius > 0)) return 1.0f;
    if (Seg < 1 || Seg > DartSegCount(Mode)) return 0.0f;
    double Ri = 0, Ro = 0;
    int N = 12;
    if (Seg <= 48) {
        // Segment 1 gives 5 and segment 48 gives 5 - 47 / 12 = 2, so the rings are numbered from
        // the outside in.
        const int Ring = 5 - (Seg - 1) / 12; // index of the outer boundary
        Ri = DartRingFractions[size_t(Ring - 1)];
        Ro = DartRingFractions[size_t(Ring)];
    } else if (Seg <= 56) {
        Ri = DartRingFractions[0];
        Ro = DartRingFractions[1];
        N = 8;
    } else if (Mode == dmNormal) {
        Ro = DartRingFractions[0];
        N = 4;
    } else {
        Ri = DartRingFractions[5];
        Ro = DartRingFractions[6];
    }
    const double R = FieldRadius;
    return float(std::numbers::pi * ((R * Ro) * (R * Ro) - (R * Ri) * (R * Ri)) / N);
}

TDartMode EyeDartMode(bool RightEye)
{
    return RightEye ? dmRExt : dmLExt;
}
