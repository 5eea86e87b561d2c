/*
 * Draws the stimulus screen from a TStimState and a clock time, keeping nothing between calls.
 * RenderStimulus sets up mirroring, fills the background and then chooses the painter by the
 * state's Screen value. For a pattern, TimingAt first turns the time since the start into a period
 * number and a frame within it; PaintPattern uses these to reverse, flash or hide the pattern. The
 * fixation mark goes on last so that the pattern can't cover it. Colours, sizes and the pattern
 * kind are read from fixed byte positions of the block.
 */
#include "apps/Lorvex/stim_render.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {
constexpr uint8_t kCheckerboard = 0x20;
constexpr uint8_t kCheckerboardDimFix = 0x16;
constexpr uint8_t kDartboard = 0x19;
constexpr uint8_t kHexagons = 0x17;
// Must stay even, so that the last sector and the first differ in colour where the circle closes,
// and must divide 5760 (a full circle in Qt's sixteenths of a degree) to leave no gap.
constexpr int kDartSectors = 16;
constexpr int kHexRings = 4; // 61 hexagons
constexpr int kBlinkMs = 500;
// The checkerboard and dartboard divide by the pattern size, so a block that gives 0 must be
// raised before it reaches them.
constexpr int kMinPatternSize = 2;

// Where a run stands at one moment. The defaults describe a stopped stimulus: period 0, thus not
// reversed.
struct TTiming
{
    bool Running = false;
    qint64 PeriodIndex = 0;
    int FrameInPeriod = 0;
};

// With a period of 500 ms at 60 Hz, 1260 ms after the start is period 2 with 260 ms left over, and
// 0.26 * 60 = 15.6 gives frame 15. A zero period counts as stopped, which also avoids dividing by
// it, and a time before the start counts as 0.
TTiming TimingAt(const TStimState &State, qint64 NowMs, double FrameHz)
{
    TTiming timing;
    if (!State.Running || State.PeriodMs == 0) return timing;
    const qint64 elapsed = std::max<qint64>(0, NowMs - State.StartMs);
    timing.Running = true;
    timing.PeriodIndex = elapsed / State.PeriodMs;
    timing.FrameInPeriod = int(std::floor(double(elapsed % State.PeriodMs) * FrameHz / 1000.0));
    return timing;
}

QPoint Centre(const QSize &Size)
{
    return {Size.width() / 2, Size.height() / 2};
}

void PaintCheckerboard(QPainter &Painter, const QSize &Size, int Cell, bool Reversed, const QColor &On,
                       const QColor &Off)
{
    const QPoint c = Centre(Size);
    // Cells are counted from the screen's centre, where four of them meet, and the left and top
    // counts round up to cover the edge. For a width of 800 and cells of 64, ix runs from -7 to 6,
    // covering x from -48 to 848.
    const int first_x = -((c.x() + Cell - 1) / Cell), last_x = (Size.width() - c.x()) / Cell;
    const int first_y = -((c.y() + Cell - 1) / Cell), last_y = (Size.height() - c.y()) / Cell;
    for (int iy = first_y; iy <= last_y; ++iy)
        for (int ix = first_x; ix <= last_x; ++ix) {
            // The lowest bit gives the right parity for negative sums too, so the colours
            // alternate across the centre.
            const bool even = ((ix + iy) & 1) == 0;
            Painter.fillRect(c.x() + ix * Cell, c.y() + iy * Cell, Cell, Cell, even != Reversed ? On : Off);
        }
}

void PaintDartboard(QPainter &Painter, const QSize &Size, int Ring, bool Reversed, const QColor &On, const QColor &Off)
{
    const QPointF c = Centre(Size);
    // Enough rings to reach the corners: 800x600 has a half diagonal of 500, so rings of 64 need
    // 8, with an outer radius of 512.
    const int rings = int(std::ceil(std::hypot(Size.width(), Size.height()) / 2.0 / Ring));
    Painter.setPen(Qt::NoPen);
    // Outer rings first: each inner disc covers the middle of the one before.
    for (int r = rings - 1; r >= 0; --r) {
        const double radius = double(r + 1) * Ring;
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        for (int s = 0; s < kDartSectors; ++s) {
            const bool even = ((r + s) & 1) == 0;
            Painter.setBrush(even != Reversed ? On : Off);
            // Qt takes pie angles in sixteenths of a degree. Each sector spans 16 * 360 / 16 = 360
            // units, which is 22.5 degrees.
            Painter.drawPie(box, s * 16 * 360 / kDartSectors, 16 * 360 / kDartSectors);
        }
    }
}

// The first corner points right, so the top and bottom edges are flat. The spacing in
// HexagonCentres relies on this orientation.
QPolygonF Hexagon(const QPointF &Centre, double Radius)
{
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i) {
        const double angle = M_PI / 3.0 * i;
        polygon << QPointF(Centre.x() + Radius * std::cos(angle), Centre.y() + Radius * std::sin(angle));
    }
    return polygon;
}

// The centres of the hexagons, the middle one first and then ring by ring.
QList<QPointF> HexagonCentres(const QPointF &Centre, double Radius)
{
    static const int directions[6][2] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};
    QList<QPointF> centres{Centre};
    // Turns hexagon grid coordinates into pixels: neighbouring columns lie 1.5 radii apart and
    // each is shifted by half a hexagon's height, so that hexagons of the same Radius share their
    // edges.
    const auto at = [&](int q, int r) {
        return QPointF(Centre.x() + Radius * 1.5 * q, Centre.y() + Radius * std::sqrt(3.0) * (r + q / 2.0));
    };
    for (int ring = 1; ring <= kHexRings; ++ring) {
        // Each ring starts straight above the centre and is walked clockwise, ring steps along
        // each of six sides. That gives 1 + 6 + 12 + 18 + 24 = 61 centres. The order matters
        // because SpotHexagon is an index into this list: 0 is the middle, 1 the one above it, 7
        // the top of the second ring.
        int q = directions[4][0] * ring, r = directions[4][1] * ring;
        for (const auto &d : directions)
            for (int step = 0; step < ring; ++step) {
                centres << at(q, r);
                q += d[0];
                r += d[1];
            }
    }
    return centres;
}

void PaintFixation(QPainter &Painter, const QSize &Size, const TStimState &State, qint64 NowMs)
{
    if (State.FixCode == 0) return;
    // The blink follows the clock and not the start of the run, so it also goes on while stopped.
    // At 1200 ms the quotient is 2 and the mark shows; at 1700 ms it is 3 and the mark is hidden.
    if (State.FixBlink && (NowMs / kBlinkMs) % 2 != 0) return;
    const QPointF c = Centre(Size);
    // The low seven bits are the arm length in pixels, raised to at least 2; the top bit chooses
    // the thicker pen below.
    const double arm = std::max(2, State.FixSize & 0x7F);
    const QColor colour = State.HasBlock ? BlockColor(State, 24) : QColor(Qt::white);
    Painter.setPen(QPen(colour, (State.FixSize & 0x80) ? 3 : 1));
    Painter.setBrush(Qt::NoBrush);
    switch (State.FixCode) {
    case 1: // plus
        Painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        Painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
        break;
    case 6: // cross in ring
        Painter.drawEllipse(c, arm, arm);
        [[fallthrough]];
    case 2: // cross
        Painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
        Painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
        break;
    case 3: // dot
        Painter.setBrush(colour);
        Painter.drawEllipse(c, arm / 2, arm / 2);
        break;
    case 4: // lines from the edges, leaving the middle free
        Painter.drawLine(QPointF(0, c.y()), QPointF(c.x() - arm, c.y()));
        Painter.drawLine(QPointF(c.x() + arm, c.y()), QPointF(Size.width(), c.y()));
        Painter.drawLine(QPointF(c.x(), 0), QPointF(c.x(), c.y() - arm));
        Painter.drawLine(QPointF(c.x(), c.y() + arm), QPointF(c.x(), Size.height()));
        break;
    case 5: { // running text
        // Moves 100 pixels a second to the right and starts again at the left edge. The minimum of
        // 1 avoids a remainder by zero on an empty screen.
        const int x = int((NowMs / 10) % std::max(1, Size.width()));
        Painter.drawText(QPointF(x, c.y()), QStringLiteral("o  o  o"));
        break;
    }
    case 16:
    case 17:
    case 18:
    case 19: { // the letter E, open to the right, left, up or down
        static const double rotations[4] = {0, 180, 270, 90};
        Painter.save();
        Painter.translate(c);
        // Qt turns clockwise for positive angles as y points down, so 90 opens the letter
        // downwards and 270 upwards. The case labels must stay in the order of the table.
        Painter.rotate(rotations[State.FixCode - 16]);
        Painter.drawLine(QPointF(-arm, -arm), QPointF(-arm, arm));
        for (int i = -1; i <= 1; ++i)
            Painter.drawLine(QPointF(-arm, i * arm), QPointF(arm, i * arm));
        Painter.restore();
        break;
    }
    default: break;
    }
}

void PaintImpedance(QPainter &Painter, const QSize &Size, const TStimState &State)
{
    Painter.setPen(Qt::white);
    QStringList lines{QStringLiteral("Impedance: %1 channels").arg(State.ImpChannels)};
    // The map is sorted by key, so channels are listed in rising order whatever order their values
    // came in.
    for (auto it = State.ImpValues.cbegin(); it != State.ImpValues.cend(); ++it)
        lines << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    Painter.drawText(QRect(QPoint(0, 0), Size), Qt::AlignCenter, lines.join(QLatin1Char('\n')));
}

void PaintPattern(QPainter &Painter, const QSize &Size, const TStimState &State, const TTiming &Timing)
{
    const QColor on = BlockColor(State, 7), off = BlockColor(State, 10);
    const int cell = std::max(kMinPatternSize, BlockPatternSize(State));
    // Odd periods swap the two colours. With a period of 500 ms the pattern reverses twice a
    // second and is back to its first state after 1000 ms.
    const bool reversed = Timing.PeriodIndex % 2 != 0;
    const uint8_t kind = State.Block[0];
    const uint8_t frames2 = State.Block[2], frames3 = State.Block[3];
    // A stopped stimulus counts as lit, so the pattern can be seen before the start. While
    // running, 5 in byte 3 lights frames 0 to 4 of each period.
    const bool flashOn = !Timing.Running || Timing.FrameInPeriod < frames3;
    Painter.save();
    // Limits the pattern to its part of the screen. The restore at the end lifts the clip again,
    // so the fixation mark drawn afterwards may lie outside it.
    Painter.setClipRect(LocationRect(State.Block[28] & 0x0F, Size));
    switch (kind) {
    case kCheckerboard:
    case kCheckerboardDimFix: PaintCheckerboard(Painter, Size, cell, reversed, on, off); break;
    case kDartboard: PaintDartboard(Painter, Size, cell, reversed, on, off); break;
    case '!':
    case '@':
        if (!flashOn) break;
        if (kind == '!')
            PaintCheckerboard(Painter, Size, cell, false, on, off);
        else
            PaintDartboard(Painter, Size, cell, false, on, off);
        break;
    case '1':
    case '2':
    case '3':
    case '4': {
        // "1" and "3" show the pattern for byte 2 frames of each period, "2" and "4" hide it.
        const bool inFrames = Timing.Running && Timing.FrameInPeriod < frames2;
        // When stopped, inFrames is false, and all four kinds show their pattern.
        const bool shown = (kind == '1' || kind == '3') ? (!Timing.Running || inFrames) : !inFrames;
        if (!shown) break;
        if (kind <= '2')
            PaintCheckerboard(Painter, Size, cell, false, on, off);
        else
            PaintDartboard(Painter, Size, cell, false, on, off);
        break;
    }
    case kHexagons: {
        const QList<QPointF> centres = HexagonCentres(Centre(Size), std::max(10, cell));
        Painter.setPen(QPen(off, 1));
        for (int i = 0; i < centres.size(); ++i) {
            // At most one hexagon is filled; an index above 60 matches none and leaves just the
            // outlines.
            Painter.setBrush(i == State.SpotHexagon && flashOn ? QBrush(on) : QBrush(Qt::NoBrush));
            Painter.drawPolygon(Hexagon(centres.at(i), std::max(10, cell)));
        }
        break;
    }
    case '5':
        if (flashOn) {
            // Positive SpotY is upwards, hence the minus sign. On 800x600, SpotX 500 and SpotY 500
            // give the point (600, 150), and a SpotRadius of 100 gives 30 pixels.
            const QPointF c = Centre(Size);
            const QPointF spot(c.x() + State.SpotX / 1000.0 * Size.width() / 2.0,
                               c.y() - State.SpotY / 1000.0 * Size.height() / 2.0);
            const double radius = State.SpotRadius / 1000.0 * Size.height() / 2.0;
            Painter.setPen(Qt::NoPen);
            Painter.setBrush(on);
            Painter.drawEllipse(spot, radius, radius);
        }
        break;
    default: break; // Ganzfeld, flash, external and electrical stimuli show no pattern
    }
    Painter.restore();
}
} // namespace

void PaintCalibration(QPainter &Painter, const QSize &Size)
{
    // Eight grey steps for the monitor's luminance meter.
    const int steps = 8;
    for (int i = 0; i < steps; ++i) {
        const int grey = i * 255 / (steps - 1);
        // Each bar ends where the next begins, so rounding leaves no gaps: at a width of 1023 the
        // first bar covers 0 to 126 and the second starts at 127.
        const int x0 = Size.width() * i / steps, x1 = Size.width() * (i + 1) / steps;
        Painter.fillRect(x0, 0, x1 - x0, Size.height(), QColor(grey, grey, grey));
    }
}

// At is the index of the red byte, with green and blue following. The index is not checked, so At
// + 2 must stay within the block.
QColor BlockColor(const TStimState &State, int At)
{
    return QColor(State.Block[size_t(At)], State.Block[size_t(At + 1)], State.Block[size_t(At + 2)]);
}

// With 44 in byte 1 and 1 in byte 30 the size is 44 + 256 = 300. The result can be 0, and
// PaintPattern raises it before use.
int BlockPatternSize(const TStimState &State)
{
    return State.Block[1] + 256 * (State.Block[30] & 0x7F);
}

// The right and lower parts take the remainder instead of another half, so an odd width of 801
// splits into 400 and 401 with no column left over.
QRect LocationRect(uint8_t Code, const QSize &Size)
{
    const int w = Size.width(), h = Size.height(), cx = w / 2, cy = h / 2;
    switch (Code) {
    case 1: return {cx, 0, w - cx, h};       // right half
    case 2: return {0, 0, cx, h};            // left half
    case 3: return {w / 4, h / 4, cx, cy};   // centre
    case 4: return {cx, 0, w - cx, cy};      // right top
    case 5: return {0, 0, cx, cy};           // left top
    case 6: return {cx, cy, w - cx, h - cy}; // right bottom
    case 7: return {0, cy, cx, h - cy};      // left bottom
    case 8: return {0, 0, w, cy};            // upper half
    case 9: return {0, cy, w, h - cy};       // lower half
    default: return {0, 0, w, h};
    }
}

QPoint EOGDotCentre(TEOGDot Dot, const QSize &Size)
{
    // Hidden also yields the middle; PaintEOG returns before asking for it.
    const int percent = Dot == TEOGDot::Left ? 10 : Dot == TEOGDot::Right ? 90 : 50;
    return {Size.width() * percent / 100, Size.height() / 2};
}

int EOGDotDiameter(const TStimState &State)
{
    constexpr int kPixelsPerUnit = 4;
    return State.EOGDotSize * kPixelsPerUnit;
}

namespace {
void PaintEOG(QPainter &Painter, const QSize &Size, const TStimState &State)
{
    const auto colour = [](const std::array<uint8_t, 3> &C) { return QColor(C[0], C[1], C[2]); };
    Painter.fillRect(QRect(QPoint(0, 0), Size), colour(State.EOGBackground));
    if (State.EOGDot == TEOGDot::Hidden) return;
    const int d = EOGDotDiameter(State);
    const QPoint c = EOGDotCentre(State.EOGDot, Size);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(colour(State.EOGDotColour));
    Painter.drawEllipse(QRect(c.x() - d / 2, c.y() - d / 2, d, d));
}
} // namespace

void RenderStimulus(QPainter &Painter, const QSize &Size, const TStimState &State, qint64 NowMs, double FrameHz)
{
    Painter.save();
    // Maps x to width - x. It applies to everything painted below, so the right half of a pattern
    // appears on the left and text is mirrored too.
    if (State.Mirror) {
        Painter.translate(Size.width(), 0);
        Painter.scale(-1, 1);
    }
    const QColor background = State.HasBlock ? BlockColor(State, 4) : QColor(Qt::black);
    Painter.fillRect(QRect(QPoint(0, 0), Size), background);
    switch (State.Screen) {
    case TStimScreen::Calibration: PaintCalibration(Painter, Size); break;
    case TStimScreen::Impedance: PaintImpedance(Painter, Size, State); break;
    case TStimScreen::Pattern:
        // A start command can select this screen before a block has come; then there is just the
        // black background and the fixation mark.
        if (State.HasBlock) PaintPattern(Painter, Size, State, TimingAt(State, NowMs, FrameHz));
        PaintFixation(Painter, Size, State, NowMs);
        break;
    case TStimScreen::Background: PaintFixation(Painter, Size, State, NowMs); break;
    case TStimScreen::EOG: PaintEOG(Painter, Size, State); break;
    }
    Painter.restore();
}
