/*
 * Runs poppler tools, compares images pixel by pixel, and records what a QPainter draws so that
 * tests can judge a page without rendering it. Each of the two recorders is a paint device with
 * its own paint engine: the painter sends state changes and drawing calls to the engine, which
 * maps them to device pixels and stores them in lists that the device hands out. TPageCheck then
 * reads the lists of a TPageRecorder and adds one test failure for each fault it finds. A page
 * must be drawn before it is checked, and cleared before the next page is drawn, because the lists
 * keep growing until then.
 */
#include "common/testkit/page_checks.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

// Blocks for at most 30 seconds. A tool that is not on the path, a time-out and a non-zero exit
// code all give the same null string, so a caller cannot tell them apart. Output is read as UTF-8,
// and the error stream is left out.
QString RunTool(const QString &Program, const QStringList &Arguments)
{
    if (QStandardPaths::findExecutable(Program).isEmpty()) return {};
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool Dark(const QImage &Image, int X, int Y)
{
    // The valid() test must come first, since pixel() may not be asked for a point outside the
    // image. Points off the image therefore count as not dark, which lets DarkNear look past the
    // edges.
    return Image.valid(X, Y) && qGray(Image.pixel(X, Y)) < 128;
}

bool DarkNear(const QImage &Image, int X, int Y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Dark(Image, X + dx, Y + dy)) return true;
    return false;
}

// The count goes one way: a mark that is in B but not in A is missed unless the call is repeated
// with the images swapped. Sizes may differ, but pixels of A more than one pixel beyond B find no
// partner. With A 12 wide and B 10 wide, column 10 can still match column 9, while column 11 is
// always counted.
int Mismatches(const QImage &A, const QImage &B, const QRect &Ignored)
{
    const auto close = [](QRgb p, QRgb q) {
        // Each channel is compared on its own: red 100 matches red 164 but not 165, however well
        // green and blue agree.
        return std::abs(qRed(p) - qRed(q)) <= 64 && std::abs(qGreen(p) - qGreen(q)) <= 64 &&
               std::abs(qBlue(p) - qBlue(q)) <= 64;
    };
    int count = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            if (Ignored.contains(x, y)) continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    found = bx >= 0 && by >= 0 && bx < B.width() && by < B.height() &&
                            close(A.pixel(x, y), B.pixel(bx, by));
                }
            count += found ? 0 : 1;
        }
    return count;
}

std::vector<TPdfWord> PdfWords(const QString &File, int Page)
{
    const QString page = QString::number(Page);
    // The same number as first and last page limits the output to one page, and the final dash
    // sends it to standard output, where RunTool picks it up.
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), QStringLiteral("-f"), page,
                                              QStringLiteral("-l"), page, File, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                        "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<TPdfWord> words;
    // When RunTool gave a null string there is nothing to match, so the loop does not run and the
    // list comes back empty.
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

// Stores texts and ignores the other drawing calls it overrides. The only state it needs is the
// current transform, because text positions arrive in the painter's logical coordinates.
class TTextRecorder::TEngine : public QPaintEngine
{
public:
    // With every feature the painter hands texts over as they are, never as paths.
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // The painter becomes active only when this returns true.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &State) override
    {
        // The painter reports state by dirty flags, and the transform may be read only when its
        // flag is set, so the last one is kept for the texts that follow.
        if (State.state() & QPaintEngine::DirtyTransform) m_transform = State.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &Point, const QTextItem &Item) override
    {
        // Only the origin is transformed. The font is stored as the painter gave it, so a scaled
        // painter does not change the recorded font size.
        Texts.push_back({Item.text(), m_transform.map(Point), Item.font()});
    }
    Type type() const override { return User; }

    std::vector<TTextRecorder::TText> Texts;

private:
    QTransform m_transform;
};

TTextRecorder::TTextRecorder(int Width, int Height, int Dpi)
    : m_engine(std::make_unique<TEngine>()), m_width(Width), m_height(Height), m_dpi(Dpi)
{
}

// Defined here and not in the header because the unique_ptr can delete TEngine only where that
// class is complete.
TTextRecorder::~TTextRecorder() = default;

QPaintEngine *TTextRecorder::paintEngine() const
{
    return m_engine.get();
}

const std::vector<TTextRecorder::TText> &TTextRecorder::Texts() const
{
    return m_engine->Texts;
}

// The pointer refers to an element of the engine's vector, so drawing more text on the recorder
// can leave it dangling.
const TTextRecorder::TText *TTextRecorder::Find(const QString &Text) const
{
    for (const TText &t : m_engine->Texts)
        if (t.Text == Text) return &t;
    return nullptr;
}

QFont TTextRecorder::FontOf(const QString &Part) const
{
    for (const TText &t : m_engine->Texts)
        if (t.Text.contains(Part)) return t.Font;
    return QFont();
}

// The metrics of a recording device of Width x Height pixels (WidthMM x HeightMM) at Dpi.
static int RecorderMetric(QPaintDevice::PaintDeviceMetric Metric, int Width, int Height, int WidthMM, int HeightMM,
                          int Dpi)
{
    switch (Metric) {
    case QPaintDevice::PdmWidth: return Width;
    case QPaintDevice::PdmHeight: return Height;
    case QPaintDevice::PdmWidthMM: return WidthMM;
    case QPaintDevice::PdmHeightMM: return HeightMM;
    case QPaintDevice::PdmDepth: return 32;
    case QPaintDevice::PdmNumColors: return INT_MAX;
    case QPaintDevice::PdmDevicePixelRatio: return 1;
    // Qt expects this ratio as a fixed-point integer, so a ratio of 1 is the scale factor itself.
    case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    // The logical and physical resolution requests end here, so fonts given in points are sized
    // for Dpi in both directions.
    default: return Dpi;
    }
}

int TTextRecorder::metric(PaintDeviceMetric Metric) const
{
    // The millimetres follow from pixels and resolution: the default 800 x 1100 at 96 dpi gives
    // 212 x 291 mm.
    return RecorderMetric(Metric, m_width, m_height, qRound(m_width * 25.4 / m_dpi), qRound(m_height * 25.4 / m_dpi),
                          m_dpi);
}

namespace {

// A curve has at least this many points; fewer make ticks, rules and marks.
constexpr size_t kCurvePoints = 8;

// The four corners of an axis-aligned rectangle, in any order, as a rectangle; null otherwise.
std::optional<QRectF> AsRectangle(const QPolygonF &Polygon)
{
    QPolygonF corners = Polygon;
    // A closed outline repeats its first corner as a fifth point, which has to go before the
    // corners are counted.
    if (corners.size() == 5 && corners.first() == corners.last()) corners.removeLast();
    if (corners.size() != 4) return std::nullopt;
    const QRectF bounds = corners.boundingRect();
    for (const QPointF &p : corners) {
        // Each corner must lie on a vertical and a horizontal edge of the bounding box, so a
        // diamond fails. qFuzzyCompare works relative to the size of its arguments and is useless
        // against zero; adding 1 keeps edges at coordinate 0 comparable.
        const bool onX = qFuzzyCompare(p.x() + 1, bounds.left() + 1) || qFuzzyCompare(p.x() + 1, bounds.right() + 1);
        const bool onY = qFuzzyCompare(p.y() + 1, bounds.top() + 1) || qFuzzyCompare(p.y() + 1, bounds.bottom() + 1);
        if (!onX || !onY) return std::nullopt;
    }
    return bounds;
}

// The box of a point set, of no width or height for a line along an axis (QRectF's own union
// drops such boxes).
QRectF BoundsOf(const std::vector<QPointF> &Points)
{
    // Points must not be empty, as front() is read at once; AddShape returns early for an empty
    // set.
    double left = Points.front().x(), right = left, top = Points.front().y(), bottom = top;
    for (const QPointF &p : Points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The common part of two boxes, of no width where they only touch; null when they are apart.
std::optional<QRectF> CommonPart(const QRectF &A, const QRectF &B)
{
    const QPointF topLeft(std::max(A.left(), B.left()), std::max(A.top(), B.top()));
    const QPointF bottomRight(std::min(A.right(), B.right()), std::min(A.bottom(), B.bottom()));
    // The comparison is strict so that touching boxes still have a common part. Spans 0 to 10 and
    // 10 to 20 give a part of width 0, while 0 to 10 and 11 to 20 give null.
    if (topLeft.x() > bottomRight.x() || topLeft.y() > bottomRight.y()) return std::nullopt;
    return QRectF(topLeft, bottomRight);
}

// Coordinates are rounded for the message only, so a reported box can look as if it just fits
// although the exact values do not.
QString RectText(const QRectF &Rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(qRound(Rect.x()))
        .arg(qRound(Rect.y()))
        .arg(qRound(Rect.width()))
        .arg(qRound(Rect.height()));
}

} // namespace

// Sorts the painter's calls into texts, frames, curves and pictures. Texts, curves and pictures
// share one running order number, which later tells what was drawn over what; frames carry neither
// order nor clip. A call that stores something also ends a chain of single lines, unless it is the
// next line of that chain.
class TPageRecorder::TEngine : public QPaintEngine
{
public:
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override
    {
        // Without this, the first line of a later painter could be joined to the last curve of
        // this one.
        m_chain = false;
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &State) override
    {
        const QPaintEngine::DirtyFlags flags = State.state();
        // A clip comes with the transform it was set under (the painter replays saved clips so).
        if (flags & DirtyTransform) m_transform = State.transform();
        if (flags & DirtyClipEnabled) m_clipEnabled = State.isClipEnabled();
        if (flags & (DirtyClipPath | DirtyClipRegion)) {
            // Whatever its shape, a clip is reduced to its bounding box in device pixels, so a
            // round clip counts as the rectangle around it.
            const QRectF area = (flags & DirtyClipPath)
                                    ? m_transform.map(State.clipPath()).boundingRect()
                                    : m_transform.mapRect(QRectF(State.clipRegion().boundingRect()));
            switch (State.clipOperation()) {
            case Qt::NoClip: m_clip.reset(); break;
            case Qt::ReplaceClip: m_clip = area; break;
            // With no earlier clip there is nothing to intersect, so the new area is taken whole.
            case Qt::IntersectClip: m_clip = m_clip ? m_clip->intersected(area) : area; break;
            }
            if (State.clipOperation() != Qt::NoClip) m_clipEnabled = true;
        }
    }

    void drawTextItem(const QPointF &Point, const QTextItem &Item) override
    {
        m_chain = false;
        const QString text = Item.text();
        // Passing the paint device makes the metrics use the page's resolution; without it the ink
        // box would be measured for the screen.
        const QFontMetricsF metrics(Item.font(), paintDevice());
        const QRectF ink = metrics.tightBoundingRect(text);
        // Blank texts leave no ink on paper and could only cause false overlaps, so they are
        // dropped.
        if (text.trimmed().isEmpty() || ink.isEmpty()) return;
        // The ink box is relative to the baseline origin, so it is moved to Point first and
        // transformed afterwards. Turned text gets the upright box that encloses it.
        Texts.push_back({text, m_transform.mapRect(ink.translated(Point)), Item.font(), Clip(), m_order++});
    }

    void drawRects(const QRectF *Rects, int Count) override
    {
        m_chain = false;
        // Mapping as a polygon keeps the true corners: a quarter turn still gives a frame, while a
        // rectangle at a slant is not recorded.
        for (int i = 0; i < Count; ++i)
            AddFrame(m_transform.map(QPolygonF(Rects[i])));
    }

    void drawLines(const QLineF *Lines, int Count) override
    {
        // A single line may be the next piece of a curve, so it goes to AddSegment. Several lines
        // in one call form one shape with two points each, so four lines already reach the eight
        // points of a curve.
        if (Count == 1) {
            AddSegment(m_transform.map(Lines[0].p1()), m_transform.map(Lines[0].p2()));
            return;
        }
        std::vector<QPointF> points;
        for (int i = 0; i < Count; ++i) {
            points.push_back(m_transform.map(Lines[i].p1()));
            points.push_back(m_transform.map(Lines[i].p2()));
        }
        AddShape(std::move(points));
    }

    void drawPoints(const QPointF *Points, int Count) override
    {
        std::vector<QPointF> points;
        for (int i = 0; i < Count; ++i)
            points.push_back(m_transform.map(Points[i]));
        AddShape(std::move(points));
    }

    void drawPolygon(const QPointF *Points, int Count, PolygonDrawMode Mode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < Count; ++i)
            polygon.append(m_transform.map(Points[i]));
        // A polyline of two points is treated just like a single line, so it can continue a chain.
        if (Mode == PolylineMode && Count == 2) {
            AddSegment(polygon[0], polygon[1]);
            return;
        }
        if (AddFrame(polygon)) return;
        AddShape(std::vector<QPointF>(polygon.cbegin(), polygon.cend()));
    }

    void drawPath(const QPainterPath &Path) override
    {
        const QPainterPath mapped = m_transform.map(Path);
        // A rectangular path has at most five elements, one move and four lines. Longer paths skip
        // the frame test.
        if (mapped.elementCount() <= 5 && AddFrame(mapped.toFillPolygon())) return;
        // Control points of Bézier segments are stored like ordinary points, so the bounds may
        // reach beyond the drawn line. A circle of four cubic arcs has 1 + 4 x 3 = 13 elements and
        // thus counts as a curve.
        std::vector<QPointF> points;
        for (int i = 0; i < mapped.elementCount(); ++i)
            points.push_back(mapped.elementAt(i));
        AddShape(std::move(points));
    }

    void drawPixmap(const QRectF &Rect, const QPixmap &, const QRectF &) override { AddPicture(Rect); }
    void drawTiledPixmap(const QRectF &Rect, const QPixmap &, const QPointF &) override { AddPicture(Rect); }
    void drawImage(const QRectF &Rect, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        AddPicture(Rect);
    }

    // Transform and clip stay, because an active painter reports them only when they change and
    // would not send them again for the next page. The order number runs on, which does no harm
    // since it is only compared.
    void Clear()
    {
        Texts.clear();
        Frames.clear();
        Curves.clear();
        Pictures.clear();
        m_chain = false;
    }

    std::vector<TPageRecorder::TText> Texts;
    std::vector<QRectF> Frames;
    std::vector<TPageRecorder::TCurve> Curves;
    std::vector<TPageRecorder::TPicture> Pictures;

private:
    // A clip that is switched off stays in m_clip, so that switching it on again brings back the
    // same area.
    std::optional<QRectF> Clip() const { return m_clipEnabled ? m_clip : std::nullopt; }

    // Returns false and stores nothing when the polygon is no upright rectangle, so that the
    // caller can record it as a shape instead.
    bool AddFrame(const QPolygonF &Polygon)
    {
        const std::optional<QRectF> rect = AsRectangle(Polygon);
        if (!rect) return false;
        m_chain = false;
        Frames.push_back(*rect);
        return true;
    }

    // Every polyline is kept; only those of enough points count as curves in the check.
    void AddShape(std::vector<QPointF> Points)
    {
        m_chain = false;
        if (Points.empty()) return;
        // The bounds must be taken before the points are moved into the new entry.
        const QRectF bounds = BoundsOf(Points);
        Curves.push_back({bounds, std::move(Points), Clip(), m_order++});
    }

    // A curve drawn line by line: a segment that starts where the last one ended, under the same
    // clip, continues it.
    void AddSegment(const QPointF &From, const QPointF &To)
    {
        // The first segment gives two points and each further one adds one, so seven joined lines
        // make the eight points of a curve. A changed clip starts a new curve, because an entry
        // holds a single clip. The curve keeps the order number of its first segment.
        if (m_chain && !Curves.empty() && Curves.back().Points.back() == From && Curves.back().Clip == Clip()) {
            TCurve &curve = Curves.back();
            curve.Points.push_back(To);
            curve.Bounds = BoundsOf(curve.Points);
            return;
        }
        AddShape({From, To});
        // Set after AddShape, which clears the flag.
        m_chain = true;
    }

    void AddPicture(const QRectF &Rect)
    {
        m_chain = false;
        Pictures.push_back({m_transform.mapRect(Rect), Clip(), m_order++});
    }

    QTransform m_transform;
    std::optional<QRectF> m_clip;
    bool m_clipEnabled = false;
    bool m_chain = false;
    int m_order = 0;
};

TPageRecorder::TPageRecorder(TOrientation Orientation, int Dpi)
    : m_engine(std::make_unique<TEngine>()), m_orientation(Orientation), m_dpi(Dpi)
{
}

TPageRecorder::~TPageRecorder() = default;

QPaintEngine *TPageRecorder::paintEngine() const
{
    return m_engine.get();
}

QString TPageRecorder::Format() const
{
    return m_orientation == TOrientation::Portrait ? QStringLiteral("A4 portrait") : QStringLiteral("A4 landscape");
}

void TPageRecorder::Clear()
{
    m_engine->Clear();
}

const std::vector<TPageRecorder::TText> &TPageRecorder::Texts() const
{
    return m_engine->Texts;
}

const std::vector<QRectF> &TPageRecorder::Frames() const
{
    return m_engine->Frames;
}

const std::vector<TPageRecorder::TCurve> &TPageRecorder::Curves() const
{
    return m_engine->Curves;
}

const std::vector<TPageRecorder::TPicture> &TPageRecorder::Pictures() const
{
    return m_engine->Pictures;
}

int TPageRecorder::metric(PaintDeviceMetric Metric) const
{
    // A4: 210 x 297 mm.
    const int shortSide = qRound(210 / 25.4 * m_dpi);
    // At 300 dpi the sides are 2480 and 3508 pixels. The orientation only decides which of them is
    // the width.
    const int longSide = qRound(297 / 25.4 * m_dpi);
    const bool portrait = m_orientation == TOrientation::Portrait;
    return portrait ? RecorderMetric(Metric, shortSide, longSide, 210, 297, m_dpi)
                    : RecorderMetric(Metric, longSide, shortSide, 297, 210, m_dpi);
}

namespace {

// Lives for one check and holds the page by reference, so the page must outlive it. The check
// methods only read the recorded lists, and faults are reported without stopping, so one run can
// show several.
class TPageCheck
{
public:
    TPageCheck(const TPageRecorder &Page, const QString &What)
        : FPage(Page), FWhat(What), FTolerance(Page.Dpi() / 100.0), FBounds(QRectF(0, 0, Page.width(), Page.height()))
    {
    }

    void Run()
    {
        for (const TPageRecorder::TText &text : FPage.Texts())
            CheckText(text);
        CheckOverlaps();
        for (const TPageRecorder::TCurve &curve : FPage.Curves())
            if (curve.Points.size() >= kCurvePoints) CheckCurve(curve);
        for (const TPageRecorder::TPicture &picture : FPage.Pictures())
            CheckPicture(picture);
    }

private:
    void Report(const QString &Fault) const
    {
        ADD_FAILURE() << qPrintable(Fault) << " (" << qPrintable(FWhat) << ", " << qPrintable(FPage.Format()) << " at "
                      << FPage.Dpi() << " dpi)";
    }

    // The tolerance applies at each side separately. At 300 dpi it is 3 pixels, so a left edge at
    // -3 still counts as inside the page and one at -4 does not.
    bool Inside(const QRectF &Inner, const QRectF &Outer) const
    {
        return Inner.left() >= Outer.left() - FTolerance && Inner.right() <= Outer.right() + FTolerance &&
               Inner.top() >= Outer.top() - FTolerance && Inner.bottom() <= Outer.bottom() + FTolerance;
    }

    bool Overlap(const QRectF &A, const QRectF &B) const
    {
        const std::optional<QRectF> common = CommonPart(A, B);
        // The common part must exceed the tolerance in both directions: at 300 dpi a strip of 3 x
        // 50 pixels is let through, one of 4 x 50 is an overlap.
        return common && common->width() > FTolerance && common->height() > FTolerance;
    }

    // What of a drawn box its clip lets through; null when nothing.
    static std::optional<QRectF> Shown(const QRectF &Drawn, const std::optional<QRectF> &Clip)
    {
        return Clip ? CommonPart(Drawn, *Clip) : std::optional<QRectF>(Drawn);
    }

    static QString Quoted(const QString &Text) { return QLatin1Char('"') + Text + QLatin1Char('"'); }

    // The smallest frame around the left end, the centre or the right end of a text (as it is
    // aligned in its cell); the page when none is.
    QRectF FrameAround(const QRectF &Ink) const
    {
        // One anchor inside is enough, so that a text too long for its cell is still matched to
        // that cell. With a cell from 100 to 200 and ink from 110 to 230, the left end finds the
        // cell and the right end is then reported; asking for the whole text would pick a larger
        // frame and hide the fault.
        const QPointF anchors[] = {{Ink.left(), Ink.center().y()}, Ink.center(), {Ink.right(), Ink.center().y()}};
        std::optional<QRectF> best;
        for (const QRectF &frame : FPage.Frames()) {
            // Very thin rectangles are rules, not cells. At 300 dpi those up to 6 pixels wide or
            // high are passed over.
            if (frame.width() <= 2 * FTolerance || frame.height() <= 2 * FTolerance) continue;
            if (std::none_of(std::begin(anchors), std::end(anchors),
                             [&frame](const QPointF &p) { return frame.contains(p); }))
                continue;
            if (!best || frame.width() * frame.height() < best->width() * best->height()) best = frame;
        }
        return best.value_or(FBounds);
    }

    void CheckText(const TPageRecorder::TText &Text) const
    {
        const QString text = Quoted(Text.Text) + QLatin1Char(' ') + RectText(Text.Ink);
        if (!Inside(Text.Ink, FBounds)) {
            Report(QStringLiteral("text %1 runs off the page %2").arg(text, RectText(FBounds)));
            // A text off the page would mostly fail the frame and clip tests too, so one report is
            // enough.
            return;
        }
        const QRectF frame = FrameAround(Text.Ink);
        if (!Inside(Text.Ink, frame))
            Report(QStringLiteral("text %1 runs past its frame %2").arg(text, RectText(frame)));
        // Ink is recorded unclipped, which is what makes the part cut away by the clip noticeable.
        if (Text.Clip && !Inside(Text.Ink, *Text.Clip))
            Report(QStringLiteral("text %1 is cut by its clip %2").arg(text, RectText(*Text.Clip)));
    }

    void CheckOverlaps() const
    {
        const std::vector<TPageRecorder::TText> &texts = FPage.Texts();
        // Starting j after i visits each pair once. A text drawn twice at the same place, for
        // instance to make it look bolder, is reported as an overlap.
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (Overlap(texts[i].Ink, texts[j].Ink))
                    Report(QStringLiteral("text %1 %2 overlaps text %3 %4")
                               .arg(Quoted(texts[i].Text), RectText(texts[i].Ink), Quoted(texts[j].Text),
                                    RectText(texts[j].Ink)));
    }

    // The smallest frame holding at least half the curve's points, if any.
    std::optional<QRectF> FrameOf(const TPageRecorder::TCurve &Curve) const
    {
        std::optional<QRectF> best;
        for (const QRectF &frame : FPage.Frames()) {
            // The margin lets points that lie on the frame line, or a pen width beyond it, count
            // as inside.
            const QRectF room = frame.adjusted(-FTolerance, -FTolerance, FTolerance, FTolerance);
            const auto inside = std::count_if(Curve.Points.cbegin(), Curve.Points.cend(),
                                              [&room](const QPointF &p) { return room.contains(p); });
            // Exactly half is enough: 4 of 8 points qualify, 4 of 9 do not. Asking for all points
            // would lose the plot frame of the very curve that leaves it.
            if (2 * size_t(inside) < Curve.Points.size()) continue;
            if (!best || frame.width() * frame.height() < best->width() * best->height()) best = frame;
        }
        return best;
    }

    void CheckCurve(const TPageRecorder::TCurve &Curve) const
    {
        // Only the part the clip lets through is judged, so a curve may have points far outside
        // its plot as long as the clip holds it to the frame.
        const std::optional<QRectF> visible = Shown(Curve.Bounds, Curve.Clip);
        if (!visible) return;
        const QRectF shown = *visible;
        const QString curve = QStringLiteral("curve %1").arg(RectText(Curve.Bounds));
        if (!Inside(shown, FBounds)) {
            Report(QStringLiteral("%1 runs off the page %2").arg(curve, RectText(FBounds)));
            return;
        }
        const std::optional<QRectF> frame = FrameOf(Curve);
        // A curve without a frame is held to the page bounds alone.
        if (frame && !Inside(shown, *frame))
            Report(QStringLiteral("%1 runs past its plot frame %2%3")
                       .arg(curve, RectText(*frame),
                            Curve.Clip ? QStringLiteral(" (clipped to %1)").arg(RectText(*Curve.Clip)) : QString()));
    }

    void CheckPicture(const TPageRecorder::TPicture &Picture) const
    {
        const std::optional<QRectF> visible = Shown(Picture.Rect, Picture.Clip);
        // A picture that is clipped away or has no area covers nothing.
        if (!visible || visible->isEmpty()) return;
        const QRectF shown = *visible;
        const QString picture = QStringLiteral("picture %1").arg(RectText(shown));
        if (!Inside(shown, FBounds)) Report(QStringLiteral("%1 runs off the page %2").arg(picture, RectText(FBounds)));
        // Only texts with a lower order number can be covered, so a background picture drawn
        // before the texts passes.
        for (const TPageRecorder::TText &text : FPage.Texts())
            if (text.Order < Picture.Order && Overlap(shown, text.Ink))
                Report(QStringLiteral("%1 covers text %2 %3").arg(picture, Quoted(text.Text), RectText(text.Ink)));
        for (const TPageRecorder::TCurve &curve : FPage.Curves()) {
            if (curve.Order > Picture.Order || curve.Points.size() < kCurvePoints) continue;
            // Boxes are compared, not the line itself, so a picture in an empty corner of the
            // curve's box is reported as well.
            const std::optional<QRectF> drawn = Shown(curve.Bounds, curve.Clip);
            if (drawn && Overlap(shown, *drawn))
                Report(QStringLiteral("%1 covers curve %2").arg(picture, RectText(curve.Bounds)));
        }
    }

    const TPageRecorder &FPage;
    QString FWhat;
    // In device pixels: a hundredth of an inch, about 0.25 mm at any resolution.
    double FTolerance;
    QRectF FBounds;
};

} // namespace

void ExpectPageLaidOut(const TPageRecorder &Page, const QString &What)
{
    TPageCheck(Page, What).Run();
}
