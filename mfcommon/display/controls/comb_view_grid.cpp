/*
 * Draws the eccentricity grid of the comb view into a draw context. DrawAngleGrid sets font and
 * pen and then picks the form by type: circles with labels for the flat and dart views, a tick
 * scale along the top for ct3D, and the table-driven outline of DrawGF1Lines for GF1. The
 * positions come from geometry that is already fitted, so the grid follows the size of the
 * drawing.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_gf1.h"
#include "mfcommon/display/controls/comb_view_draw_context.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <cstdlib>

namespace {

// One coordinate of the GF1 outline: a corner of a diamond, or the middle of two.
struct TGF1Coord
{
    // D1 and D2 are diamond numbers, C1 and C2 their corners: {74, 1, 74, 4} is the middle between
    // corners 1 and 4 of diamond 74.
    int D1, C1, D2, C2; // D2 = 0: the corner alone
};

// A move only sets the pen position, a line draws from it and moves it along, and the texts leave
// it alone.
enum TGF1Step { gsMove, gsLine, gsText30, gsText60 };

struct TGF1Row
{
    // X and Y are looked up separately, so one point can take its x from diamond 3 and its y from
    // diamond 1.
    TGF1Step Kind;
    TGF1Coord X;
    TGF1Coord Y;
};

// The outline of the field (1..9), its inner boundary (10..25), the axis pieces through the
// centre diamond 30 (26..33) and the two eccentricity texts.
const TGF1Row GF1Rows[] = {
    {gsMove, {60, 4, 0, 0}, {60, 4, 0, 0}},   {gsLine, {61, 4, 0, 0}, {61, 4, 0, 0}},
    {gsLine, {63, 3, 0, 0}, {63, 3, 0, 0}},   {gsLine, {70, 3, 0, 0}, {70, 3, 0, 0}},
    {gsLine, {73, 2, 0, 0}, {73, 2, 0, 0}},   {gsLine, {95, 2, 0, 0}, {95, 2, 0, 0}},
    {gsLine, {92, 1, 0, 0}, {92, 1, 0, 0}},   {gsLine, {85, 1, 0, 0}, {85, 1, 0, 0}},
    {gsLine, {60, 4, 0, 0}, {60, 4, 0, 0}},   {gsMove, {74, 1, 74, 4}, {74, 1, 74, 4}},
    {gsLine, {74, 1, 74, 4}, {3, 1, 3, 2}},   {gsLine, {3, 3, 0, 0}, {1, 4, 0, 0}},
    {gsLine, {7, 3, 0, 0}, {2, 4, 0, 0}},     {gsLine, {19, 4, 19, 3}, {8, 3, 8, 2}},
    {gsLine, {19, 4, 19, 3}, {19, 3, 19, 4}}, {gsMove, {75, 2, 75, 3}, {75, 3, 75, 2}},
    {gsLine, {79, 4, 79, 3}, {79, 3, 79, 4}}, {gsMove, {45, 2, 45, 3}, {45, 3, 45, 2}},
    {gsLine, {45, 2, 45, 3}, {57, 3, 57, 4}}, {gsLine, {94, 1, 0, 0}, {94, 1, 0, 0}},
    {gsLine, {72, 3, 0, 0}, {72, 3, 0, 0}},   {gsLine, {83, 1, 83, 2}, {52, 1, 52, 4}},
    {gsLine, {83, 1, 83, 2}, {83, 1, 83, 2}}, {gsMove, {35, 1, 35, 4}, {35, 1, 35, 4}},
    {gsLine, {20, 1, 20, 2}, {20, 1, 20, 2}}, {gsMove, {67, 1, 0, 0}, {30, 1, 0, 0}},
    {gsLine, {30, 1, 0, 0}, {30, 1, 0, 0}},   {gsMove, {30, 4, 0, 0}, {60, 4, 0, 0}},
    {gsLine, {30, 4, 0, 0}, {30, 4, 0, 0}},   {gsMove, {86, 3, 0, 0}, {30, 3, 0, 0}},
    {gsLine, {30, 3, 0, 0}, {30, 3, 0, 0}},   {gsMove, {30, 2, 0, 0}, {95, 2, 0, 0}},
    {gsLine, {30, 2, 0, 0}, {30, 2, 0, 0}},   {gsText30, {30, 4, 0, 0}, {1, 4, 0, 0}},
    {gsText60, {30, 4, 0, 0}, {60, 4, 0, 0}},
};

} // namespace

// Needs m_gf1, which DrawAngleGrid checks before the call.
void TCombView::DrawGF1Lines(TDrawContext &Ctx)
{
    // Reads the fitted corners at each drawing; two corners at 10 and 14 give 12.
    auto Coord = [this](const TGF1Coord &C, bool X) {
        auto Of = [&](int D, int K) { return X ? double(m_gf1->Point(D, K).X) : double(m_gf1->Point(D, K).Y); };
        const double V = C.D2 == 0 ? Of(C.D1, C.C1) : (Of(C.D1, C.C1) + Of(C.D2, C.C2)) / 2;
        return int(Round(V));
    };
    QPoint Pos;
    for (const TGF1Row &Row : GF1Rows) {
        const QPoint P(Coord(Row.X, true), Coord(Row.Y, false));
        switch (Row.Kind) {
        case gsMove: Pos = P; break;
        case gsLine:
            Ctx.Line(Pos.x(), Pos.y(), P.x(), P.y());
            Pos = P;
            break;
        case gsText30:
        case gsText60:
            // The lines are drawn in any case; only the two texts depend on csfGrid.
            if (m_showFlags.Contains(csfGrid))
                Ctx.TextOut(P.x(), P.y(), Row.Kind == gsText30 ? QStringLiteral("30°") : QStringLiteral("60°"));
            break;
        }
    }
}

void TCombView::DrawAngleGrid(TDrawContext &Ctx)
{
    TCombFont F;
    // Works on a copy, so the gray of the flat view does not get into m_font.
    CopyFont(m_font, F);
    if (m_combType == ct2D) F.Color = clGray;
    Ctx.SetFont(F);
    Ctx.SetPen({F.Color, m_outlinePen.Width, false});
    Ctx.SetBrush({Ctx.Brush.Color, true});
    const int H = std::abs(F.Height);
    if (m_combType == ctGF1) {
        if (m_gf1) DrawGF1Lines(Ctx);
        return;
    }
    const int CX = (Ctx.Left + Ctx.Right) / 2, CY = (Ctx.Top + Ctx.Bottom) / 2;
    // The smaller extent is the diameter that stands for m_angleEnd, so the outermost circle fits
    // both ways.
    const int S = std::min(int(Trunc(m_comb->MaxX())) - int(Trunc(m_comb->MinX())),
                           int(Trunc(m_comb->MaxY())) - int(Trunc(m_comb->MinY())));
    // The ticks start below the labels: a font height of 10 puts them from Top + 12 to Top + 17.
    const int TickTop = Ctx.Top + H + 2, TickBottom = Ctx.Top + 3 * H / 2 + 2;
    if (m_combType == ct3D) {
        const QString Zero = QStringLiteral("0°");
        Ctx.TextOut(CX - Ctx.TextWidth(Zero) / 2, Ctx.Top, Zero);
        Ctx.Line(CX, TickTop, CX, TickBottom);
    }
    // Set back to 5 at every drawing, because the loop below raises the member to 10.
    if (m_combType == ctDart) m_angleStep = 5;
    double Angle = 0;
    // Keeps the offset of the last step for the ct3D base line after the loop.
    int A = 0;
    // A step of 0 or less would never reach the end.
    while (m_angleStep > 0 && Angle + m_angleStep <= m_angleEnd) {
        // Steps past m_angleEnd are not drawn: a step of 10 with an end of 25 gives 10 and 20.
        Angle += m_angleStep;
        const QString Label = FloatToStr(Angle) + QStringLiteral("°");
        const int W = Ctx.TextWidth(Label);
        if (m_combType == ctDart) {
            // The rings on the dartboard's eccentricity scale: 5, 10, 20, 30 ... degrees.
            if (Angle > 5) m_angleStep = 10;
            // The dart scale is not linear: with S 400 and an end of 30, 5 degrees lies at radius
            // 78 instead of 33, and 30 degrees at 200.
            const double T = Angle / m_angleEnd;
            A = int(Round((-0.464924623 * T * T + 1.270733668 * T + 0.191718593) * S / 2));
            Ctx.Canvas.drawEllipse(QPoint(CX, CY), A, A);
            Ctx.TextOut(CX - W / 2, CY - A, Label);
        } else {
            // Linear scale: S 400, 10 of 30 degrees gives a radius of 67.
            A = int(Round(S * Angle / m_angleEnd / 2));
            if (m_combType == ct3D) {
                Ctx.TextOut(CX - A - W / 2, Ctx.Top, Label);
                Ctx.TextOut(CX + A - W / 2, Ctx.Top, Label);
                Ctx.Line(CX - A, TickTop, CX - A, TickBottom);
                Ctx.Line(CX + A, TickTop, CX + A, TickBottom);
            } else {
                Ctx.Canvas.drawEllipse(QPoint(CX, CY), A, A);
                Ctx.TextOut(CX, CY - A, Label);
            }
        }
    }
    // Joins the outermost ticks; without any step A is 0 and the line shrinks to the centre.
    if (m_combType == ct3D) Ctx.Line(CX - A, TickBottom, CX + A, TickBottom);
}
