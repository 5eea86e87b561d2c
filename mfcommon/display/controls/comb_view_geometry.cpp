/*
 * Rebuilds the geometry of the comb view and answers questions about it: which field lies under a
 * point, how large a field is, and which fields form a ring, quadrant or cluster. Recompute makes
 * the hexagon comb and derives areas and sets from it, and FitToControl then scales it to the
 * widget and updates pens and text metrics. The queries call EnsureGeometry before they read any
 * of this shared state. The mouse handlers turn positions into field numbers through GetCombAt and
 * report them to OnCombClick.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/comb_layout.h"
#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"
#include "mfcommon/display/fieldmap/comb_sets.h"
#include "platform/delphi/delphi_math.h"

#include <QMouseEvent>

#include <cmath>

void TCombView::Recompute()
{
    // The GF1 and dart geometries are built on first need and kept; only the hexagon comb is made
    // anew on each call.
    if (m_combType == ctGF1 && !m_gf1) m_gf1 = std::make_unique<TSiroGF1>();
    if (m_combType == ctDart && !m_dart) m_dart = new TSiroDart(this);

    m_comb.reset();
    m_activeComb = 0;
    m_selectedCombs = TCombSet();
    m_comb = std::make_unique<TSiroComb>(CombLayouts[size_t(m_resolution)]);
    m_comb->Scale(1, -1); // y grows downward, row 1 at the top
    // Cleared before FitToControl, which reaches EnsureGeometry again through UpdateMetrics and
    // SegmentWidthFor.
    m_needRecalc = false;
    m_bufferDirty = true;

    const int Count = m_comb->Count();
    for (int I = 1; I <= Count; ++I)
        m_comb->Values(I) = m_values ? (*m_values)[size_t(I - 1)] : 0.0f;

    // The numbering runs row by row, so the middle number is the centre: 241 hexagons give (241 +
    // 1) / 2 = 121.
    const int Center = (Count + 1) / 2;
    if (m_distortion != 1.0f) {
        m_comb->FitToUnitRect();
        // The focus hexagon is moved to the origin before the radial scaling, so the distortion
        // spreads from there.
        if (m_focusComb != Center) {
            const TSinglePoint F = m_comb->Point(m_focusComb, 0);
            m_comb->Translate(-double(F.X), -double(F.Y));
        }
        m_comb->RadialScale(1.0, std::sqrt(double(m_distortion)));
    }

    const double R = std::min(double(m_comb->MaxX()) - m_comb->MinX(), double(m_comb->MaxY()) - m_comb->MinY()) / 2;
    // Turns areas of the geometry into squared units of m_angleEnd: with m_angleEnd 30 and R 1, K
    // is 900 and an area of 0.01 becomes 9.
    const double K = double(m_angleEnd) * m_angleEnd / (R * R);
    for (int I = 1; I <= Count; ++I) {
        double A;
        if (m_combType == ctDart) {
            A = m_dart->FieldArea(I, float(R));
        } else if (m_comb->Point(I, 3).X > m_comb->Point(I, 4).X) {
            // Where the distortion folds a hexagon over, its mirror image in the row has the
            // true area.
            A = m_comb->Area(GetMirroredComb(m_resolution, 0, I));
        } else {
            A = m_comb->Area(I);
        }
        m_area[size_t(I - 1)] = float(A * K);
    }

    const TCombLayout &L = CombLayouts[size_t(m_resolution)];
    auto Bound = [&L](int K) { return K < 2 ? 0 : L.RingLimit[K - 1]; }; // the ring group bounds 0..7
    // The limit of 1000 lies above the 255 that marks an unreached hexagon, so this set holds all
    // of them.
    m_ringSets[0] = HexagonsInRingRange(*m_comb, Center, 0, 1000);
    m_ringSets[1] = HexagonsInRingRange(*m_comb, Center, 0, Bound(2) - 1);
    // Each group ends one below the start of the next, so no distance falls into two groups:
    // bounds 2 and 4 give distances 2 and 3.
    for (int K = 2; K <= 6; ++K)
        m_ringSets[size_t(K)] = HexagonsInRingRange(*m_comb, Center, Bound(K), Bound(K + 1) - 1);
    m_quadrantSets = HexagonQuadrants(*m_comb, Center);

    // Refining and mirroring come after the areas and sets, which therefore describe the
    // unrefined, unmirrored comb.
    if (m_interpoled) m_comb->Refine();
    if (m_mirroredHorizontal) m_comb->Scale(-1, 1);
    if (m_mirroredVertical) m_comb->Scale(1, -1);
    FitToControl();
}

// The fit comes first because UpdateMetrics reads the fitted bounds.
void TCombView::FitToControl()
{
    FitGeometries(0, 0, width() - 1, height() - 1);
    m_fittedSize = size();
    UpdateMetrics();
    if (m_bufferedDraw) MakeBuffer();
    m_bufferDirty = true;
}

void TCombView::FitGeometries(double Left, double Top, double Right, double Bottom)
{
    if (m_comb) m_comb->FitToRect(Left, Top, Right, Bottom);
    if (m_gf1) m_gf1->FitToRect(Left, Top, Right, Bottom);
    if (m_dart) m_dart->FitToRect(Left, Top, Right, Bottom);
}

void TCombView::UpdateMetrics()
{
    if (!m_comb) return;
    const double Span = double(m_comb->MaxY()) - m_comb->MinY();
    // Pens thicken with the drawing: a span of 599 gives an outline of 1 pixel, 600 gives 2 and
    // 1200 gives 3.
    m_outlinePen.Width = int(Trunc(Span / 600)) + 1;
    m_plotPen.Width = int(Trunc(Span / 900)) + 1;
    m_segWidthPx = SegmentWidthFor(rect());
    m_segHeightPx = SegmentHeightFor(rect());
}

namespace {

// The factor from the control's pixels to those of R.
double RectScale(const TSiroComb &C, const QRect &R, int Width, int Height)
{
    // The side that limits the fit sets the factor: bounds twice as wide as high, in a 400 by 200
    // control and a square R of 200, give 200 / 400 = 0.5.
    const double BoundsAspect = (double(C.MaxX()) - C.MinX()) / (double(C.MaxY()) - C.MinY());
    const double RAspect = double(R.width()) / R.height();
    return BoundsAspect > RAspect ? double(R.width()) / Width : double(R.height()) / Height;
}

// Four fifths of the extent leave a margin around a text. The sign is dropped because mirroring
// can reverse it: D -50 with C 0.5 gives 20.
int Metric(double D, double C)
{
    return int(Trunc(std::fabs(D) * 4 / 5 * C));
}

} // namespace

int TCombView::SegmentWidthFor(const QRect &R)
{
    EnsureGeometry();
    // These sizes are divisors in RectScale, so a flat R or an empty control gives 0 here.
    if (R.height() <= 0 || width() == 0 || height() == 0) return 0;
    const double C = RectScale(*m_comb, R, width(), height());
    double D;
    if (m_combType == ctDart && m_dart)
        D = double(m_dart->Point(1, 2).X) - m_dart->Point(1, 1).X;
    else if (m_combType == ctGF1 && m_gf1)
        D = double(m_gf1->Point(1, 3).X) - m_gf1->Point(1, 1).X;
    else {
        const int Center = m_comb->CenterHex();
        D = double(m_comb->Point(Center, 4).X) - m_comb->Point(Center, 1).X;
    }
    return Metric(D, C);
}

int TCombView::SegmentHeightFor(const QRect &R)
{
    EnsureGeometry();
    if (R.height() <= 0 || width() == 0 || height() == 0) return 0;
    const double C = RectScale(*m_comb, R, width(), height());
    double D;
    if (m_combType == ctDart && m_dart)
        D = double(m_dart->Point(1, 1).Y) - m_dart->Point(1, 4).Y;
    else if (m_combType == ctGF1 && m_gf1)
        D = double(m_gf1->Point(1, 2).Y) - m_gf1->Point(1, 4).Y;
    else {
        // The smallest hexagon: at the edge when the field shrinks outward, else at the centre.
        const int Hex = m_distortion < 1 ? 1 : m_comb->CenterHex();
        D = double(m_comb->Point(Hex, 5).Y) - m_comb->Point(Hex, 2).Y;
    }
    return Metric(D, C);
}

int TCombView::GetCombCount()
{
    EnsureGeometry();
    return CombLayouts[size_t(m_resolution)].Count;
}

int TCombView::GetCenterComb()
{
    return (GetCombCount() + 1) / 2;
}

float TCombView::GetCombArea(int N)
{
    EnsureGeometry();
    CheckComb(N);
    return m_area[size_t(N - 1)];
}

// Returns the field whose centre is nearest to the point, or 0 if none is near enough or the comb
// is interpolated.
int TCombView::GetCombAt(int X, int Y)
{
    EnsureGeometry();
    if (m_interpoled) return 0;
    auto Sq = [](float DX, float DY) { return DX * DX + DY * DY; };
    const TSinglePoint C1 = m_comb->Point(1, 1), C4 = m_comb->Point(1, 4);
    // Squared distances are compared. If corners 1 and 4 are 20 pixels apart the limit is 400, so
    // a centre 15 pixels away (225) qualifies; on a tie the lower number stays.
    float Threshold = Sq(C1.X - C4.X, C1.Y - C4.Y);
    int Result = 0;
    auto Walk = [&](int Count, auto CentreOf) {
        for (int N = 1; N <= Count; ++N) {
            const TSinglePoint P = CentreOf(N);
            const float D = Sq(P.X - float(X), P.Y - float(Y));
            if (D < Threshold) {
                Result = N;
                Threshold = D;
            }
        }
    };
    if (m_combType == ctDart && m_dart)
        Walk(m_dart->Count(), [this](int N) { return m_dart->Point(N, 0); });
    else if (m_combType == ctGF1 && m_gf1)
        Walk(m_gf1->Count(), [this](int N) { return m_gf1->Point(N, 0); });
    else
        Walk(m_comb->Count(), [this](int N) { return m_comb->Point(N, 0); });
    return Result;
}

void TCombView::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (!OnCombClick || m_combType == ct3D) return;
    const QPoint P = Event->position().toPoint();
    // Remembered even when it is 0, so that a drag starting here reports only a change of field.
    m_lastHitComb = GetCombAt(P.x(), P.y());
    if (m_lastHitComb > 0) OnCombClick(this, Event->button(), TComb(m_lastHitComb), P.x(), P.y());
}

void TCombView::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    const Qt::MouseButtons Buttons = Event->buttons();
    if (!OnCombClick || m_combType == ct3D || !(Buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        return;
    const QPoint P = Event->position().toPoint();
    const int C = GetCombAt(P.x(), P.y());
    if (C == m_lastHitComb) return;
    // Stored before the test for 0: leaving the field and coming back to it counts as a new hit.
    m_lastHitComb = C;
    if (C <= 0) return;
    // The handler is tested again for each button, since a call may have cleared it.
    for (Qt::MouseButton B : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if ((Buttons & B) && OnCombClick) OnCombClick(this, B, TComb(C), P.x(), P.y());
}

TCombSet TCombView::GetAllCombs()
{
    EnsureGeometry();
    return m_ringSets[0];
}

// For hexagons ring 0 means the whole comb and 1 to 6 the ring groups; the dart and GF1 tables
// answer only 1 to 6.
TCombSet TCombView::GetRingCombs(int Ring)
{
    EnsureGeometry();
    if (m_combType == ctDart) return DartRing(Ring);
    if (m_combType == ctGF1) return GF1Ring(Ring);
    if (Ring < 0 || Ring > 6) return {};
    return m_ringSets[size_t(Ring)];
}

TCombSet TCombView::GetQuadrantCombs(int Quadrant)
{
    EnsureGeometry();
    if (m_combType == ctDart) return DartQuadrant(Quadrant);
    if (m_combType == ctGF1) return GF1Quadrant(Quadrant);
    if (Quadrant < 1 || Quadrant > 4) return {};
    return m_quadrantSets[size_t(Quadrant - 1)];
}

// For the dart type Min and Max play no part: the answer is the fixed cluster that contains Start.
TCombSet TCombView::GetCombsInRingRange(int Start, int Min, int Max)
{
    EnsureGeometry();
    if (m_combType == ctDart) return DartClusterOf(Start);
    if (m_combType == ctGF1 || m_interpoled) return {};
    return HexagonsInRingRange(*m_comb, Start, Min, Max);
}
