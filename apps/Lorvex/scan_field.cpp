/*
 * Lays out the stimulus field on the screen from the bytes of the stimulus block. ScanFieldOn gets
 * the rectangle from ScanFieldRect and passes it to one of three layouts: perimetry board,
 * dartboard or hexagons. Each layout appends to Segments and Centres together, which keeps their
 * indices matched, and then sets Bounds. ScanFixationOf needs that finished field, since it takes
 * the mark's place from a segment centre or from the bounds.
 */
#include "apps/Lorvex/scan_field.h"

#include "apps/Lorvex/scan_display.h"
#include "common/geometry/comb_layout.h"
#include "common/geometry/dart_segments.h"
#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 100;
constexpr int kDartSegments = 61;
constexpr double kArcStepDeg = 2.0;
constexpr uint8_t kBlinkFlag = 0x40;

uint16_t BlockU16(const TScanState &State, int At)
{
    // The low byte comes first: bytes 0xF4, 0x01 give 500.
    return uint16_t(State.Block[size_t(At)] | (State.Block[size_t(At + 1)] << 8));
}

// Byte 2 carries the low byte of the device's flag word: 0x80 is the LED stimulator, and 0 with
// any pattern but the dartboard's (whose flag word 0x100 leaves 0 too) the second LED Ganzfeld.
bool IsFlashDevice(const TScanState &State)
{
    const uint8_t device = State.Block[2];
    return device == 0x80 || (device == 0 && State.Block[0] != ScanDartboardPattern);
}

int Resolution(const TScanState &State)
{
    // The clamp keeps the index inside CombLayouts: a byte past the end selects the last layout.
    return std::clamp<int>(State.Block[1], 0, int(CombLayouts.size()) - 1);
}

QPointF OnBoard(const QPointF &Centre, double Radius, double Deg)
{
    // Angles run clockwise from the top, with y growing downward: 0 degrees is straight above the
    // centre and 90 is to its right.
    const double a = Deg * std::numbers::pi / 180.0;
    return {Centre.x() + Radius * std::sin(a), Centre.y() - Radius * std::cos(a)};
}

// The dartboard's fields as ring sectors, clockwise from the top as its markers lie.
void LayDartboard(TScanField &Field, const QRectF &Rect)
{
    const TSiroDart dart;
    const QPointF centre = Rect.center();
    const double radius = std::min(Rect.width(), Rect.height()) / 2.0;
    for (int f = 1; f <= dart.Count(); ++f) {
        const int ring = TSiroDart::RingOf(f);
        const int sectors = ring == 1 ? 4 : ring == 2 ? 8 : 12;
        const double span = 360.0 / sectors;
        const TSinglePoint marker = dart.Point(f, 0);
        // X goes first in atan2, so the angle is clockwise from the top, as OnBoard expects.
        double angle = std::atan2(double(marker.X), double(marker.Y)) * 180.0 / std::numbers::pi;
        if (angle < 0) angle += 360.0;
        // The marker only has to lie inside its sector, because its angle is rounded down to the
        // sector's edge. In ring 2 a sector spans 45 degrees, so a marker at 67.5 gives the sector
        // from 45 to 90.
        const double from = std::floor(angle / span) * span, to = from + span;
        const double outer = radius * TSiroDart::RingRadius(ring);
        const double inner = ring > 1 ? radius * TSiroDart::RingRadius(ring - 1) : 0.0;
        QPolygonF polygon;
        // Arcs are drawn as chords of at most kArcStepDeg: a 30 degree sector takes 15 steps, so
        // 16 points. The inner arc runs backwards so that the outline does not cross itself; the
        // innermost ring has no inner arc and closes at the centre.
        const int steps = int(std::ceil(span / kArcStepDeg));
        for (int i = 0; i <= steps; ++i)
            polygon << OnBoard(centre, outer, from + span * i / steps);
        if (inner > 0)
            for (int i = steps; i >= 0; --i)
                polygon << OnBoard(centre, inner, from + span * i / steps);
        else
            polygon << centre;
        Field.Segments << polygon;
        Field.Centres << OnBoard(centre, (inner + outer) / 2.0, (from + to) / 2.0);
    }
    Field.Bounds = QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

// The perimetry program's board of 58 segments with its two extension segments on the side of
// the eye (byte 28: 2 right, 1 left), in the true ring radii: the field's radius fits the
// screen's height and the extension ring its half width.
void LayPerimetryBoard(TScanField &Field, const TScanState &State, const QRectF &Rect)
{
    const TDartMode mode = State.Block[28] == 1 ? dmLExt : dmRExt;
    const QPointF centre = Rect.center();
    // The smaller limit wins, so both conditions hold. If the outermost fraction were 1.5, a 1200
    // by 1000 rectangle would allow 500 by height and 400 by width, and the radius would be 400.
    const double radius =
        std::min(Rect.height() / 2.0, Rect.width() / 2.0 / DartRingFractions[size_t(DartRingCount(mode) - 1)]);
    // Unlike OnBoard, this measures angles counter-clockwise from the right, so the two are not
    // interchangeable.
    const auto at = [&](double r, double deg) {
        const double a = deg * std::numbers::pi / 180.0;
        return QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    };
    for (int s = 1; s <= DartSegCount(mode); ++s) {
        const TDartSegShape shape = DartSegShape(mode, s);
        const double outer = radius * DartRingFractions[size_t(shape.Outer - 1)];
        const double inner = shape.Inner > 0 ? radius * DartRingFractions[size_t(shape.Inner - 1)] : 0.0;
        const int steps = int(std::ceil(shape.Span / kArcStepDeg));
        QPolygonF polygon;
        for (int i = 0; i <= steps; ++i)
            polygon << at(outer, shape.Start + shape.Span * i / steps);
        if (inner > 0)
            for (int i = steps; i >= 0; --i)
                polygon << at(inner, shape.Start + shape.Span * i / steps);
        else
            polygon << centre;
        Field.Segments << polygon;
        Field.Centres << at((inner + outer) / 2.0, shape.Start + shape.Span / 2.0);
    }
    // The box is that of the circle of this radius; the outermost ring's fraction does not enter
    // into it.
    Field.Bounds = QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

// The hexagons distorted as the field maps distort them.
void LayHexagons(TScanField &Field, const TScanState &State, const QRectF &Rect)
{
    TSiroComb comb(CombLayouts[size_t(Resolution(State))]);
    comb.Scale(1, -1); // y grows downward, row 1 at the top
    const double distortion = ScanDistortion(State);
    if (distortion != 1.0) {
        comb.FitToUnitRect();
        const int focus = ScanDistortionCentre(State);
        // The focus segment's centre is moved to the origin before the radial scaling; the centre
        // hexagon is scaled without a move.
        if (focus != comb.CenterHex()) {
            const TSinglePoint f = comb.Point(focus, 0);
            comb.Translate(-double(f.X), -double(f.Y));
        }
        comb.RadialScale(1.0, std::sqrt(distortion));
    }
    // The fit comes last because the distortion changes the outline; done earlier, the field would
    // no longer match the rectangle.
    comb.FitToRect(Rect.left(), Rect.top(), Rect.right(), Rect.bottom());
    for (int hex = 1; hex <= comb.Count(); ++hex) {
        QPolygonF polygon;
        for (int corner = 1; corner <= 6; ++corner) {
            const TSinglePoint p = comb.Point(hex, corner);
            polygon << QPointF(p.X, p.Y);
        }
        Field.Segments << polygon;
        const TSinglePoint c = comb.Point(hex, 0);
        Field.Centres << QPointF(c.X, c.Y);
    }
    Field.Bounds = QRectF(QPointF(comb.MinX(), comb.MinY()), QPointF(comb.MaxX(), comb.MaxY()));
}
} // namespace

QRectF ScanFieldRect(const TScanState &State, const QSize &Size)
{
    // A zoom out of range means full size and is not clamped to the nearer limit, so 10 gives 100
    // and not 25. Zoom 50 on a 1024 by 768 screen gives a field of 512 by 384.
    const int zoom = State.Zoom >= kMinZoom && State.Zoom <= kMaxZoom ? State.Zoom : kMaxZoom;
    const double w = Size.width() * zoom / 100.0, h = Size.height() * zoom / 100.0;
    const QPointF centre(Size.width() / 2.0 + State.XOff, Size.height() / 2.0 + State.YOff);
    return {centre.x() - w / 2.0, centre.y() - h / 2.0, w, h};
}

double ScanDistortion(const TScanState &State)
{
    if (State.Block[0] == ScanDartboardPattern || IsFlashDevice(State)) return 1.0;
    // Bytes 1 and 50 give 1.5; two zero bytes fall back to 1, which LayHexagons takes as no
    // distortion.
    const double value = State.Block[18] + State.Block[19] / 100.0;
    return value > 0 ? value : 1.0;
}

int ScanDistortionCentre(const TScanState &State)
{
    const int count = CombLayouts[size_t(Resolution(State))].Count;
    // The byte counts from 0, so 0 is segment 1. For a layout of 103 segments, 102 is the last
    // valid value and a larger one gives segment 52.
    const int centre = State.Block[28] + 1;
    return centre <= count ? centre : (count + 1) / 2;
}

TScanField ScanFieldOn(const TScanState &State, const QSize &Size)
{
    TScanField field;
    if (!State.HasBlock) return field;
    const QRectF rect = ScanFieldRect(State, Size);
    field.Dartboard = State.Block[0] == ScanDartboardPattern;
    // Perimetry is tested first, so it decides the layout even when the pattern code is the
    // dartboard's; Dartboard still reports the code.
    if (State.Perimetry) {
        field.SegCount = PerimetrySegments;
        LayPerimetryBoard(field, State, rect);
    } else if (field.Dartboard) {
        field.SegCount = kDartSegments;
        LayDartboard(field, rect);
    } else {
        field.SegCount = CombLayouts[size_t(Resolution(State))].Count;
        LayHexagons(field, State, rect);
    }
    return field;
}

std::optional<TScanFixation> ScanFixationOf(const TScanState &State, const TScanField &Field)
{
    if (!State.HasBlock) return std::nullopt;
    TScanFixation fixation;
    // The blink flag is taken off before the type is tested: 0x42 is a blinking dot, while 0x40
    // alone has type 0 and gives no mark.
    fixation.Type = State.Block[22] & ~kBlinkFlag;
    fixation.Blinking = State.Block[22] & kBlinkFlag;
    fixation.Size = State.Block[23];
    if (fixation.Type == 0) return std::nullopt;
    // The byte counts from 0 and so indexes Centres directly. On the dartboard, with 60 centres
    // and a SegCount of 61, values 0 to 59 pick a segment, 61 the free position, and 60 falls
    // through to the middle. Free values 250 and 500 lie a quarter across and halfway down the
    // box.
    const int at = State.Block[27];
    // The perimetry program's mark sits in the middle of the board.
    if (State.Perimetry)
        fixation.At = Field.Bounds.center();
    else if (at < Field.Centres.size())
        fixation.At = Field.Centres.at(at);
    else if (at == Field.SegCount)
        fixation.At = QPointF(Field.Bounds.left() + BlockU16(State, 32) / 1000.0 * Field.Bounds.width(),
                              Field.Bounds.top() + BlockU16(State, 34) / 1000.0 * Field.Bounds.height());
    else
        fixation.At = Field.Bounds.center();
    return fixation;
}
