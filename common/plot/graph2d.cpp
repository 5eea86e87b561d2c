#include "common/plot/graph2d.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d_errors.h"
#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

TGraph2D::TGraph2D(QWidget *Owner) : QWidget(Owner)
{
    // The plot paints every pixel itself from its cached background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(QFont(QStringLiteral("Arial"), 8));
    setMouseTracking(true); // OnMouseMove reports moves without a button, too
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        Channel(c).SegColor.fill(Graph2DChannelColors[size_t((c - 1) % 16)]);
        ChanFillColor[size_t(c)] = Graph2DChannelColors[size_t((c - 1) % 16)];
    }
    resize(100, 50);
}

TGraph2D::~TGraph2D() = default;

void TGraph2D::SetBounds(int Left, int Top, int Width, int Height)
{
    setGeometry(Left, Top, Width, Height);
}

void TGraph2D::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    ResizeBuffer();
}

void TGraph2D::ResizeBuffer()
{
    // The image takes the new size when it is next rebuilt.
    BackgroundChanged();
}

void TGraph2D::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) BackgroundChanged();
}

void TGraph2D::Assign(const QObject *Source)
{
    const auto *src = qobject_cast<const TGraph2D *>(Source);
    if (!src || src == this) return;
    SetColor(src->Color());
    SetGridStyle(src->GridStyle());
    SetGridColor(src->GridColor());
    SetGridEnabled(src->GridEnabled());
    SetGridOffsX(src->GridOffsX());
    SetGridOffsY(src->GridOffsY());
    SetGridSizeX(src->GridSizeX());
    SetGridSizeY(src->GridSizeY());
    SetSampleCount(src->SampleCount());
    // A range wholly above this one would swap with the old maximum if the minimum came first.
    if (src->SampleMin() > m_sampleMax) {
        SetSampleMax(src->SampleMax());
        SetSampleMin(src->SampleMin());
    } else {
        SetSampleMin(src->SampleMin());
        SetSampleMax(src->SampleMax());
    }
    for (int c = 1; c <= Graph2DMaxChannels; ++c) {
        SetChanEnabled(c, src->GetChanEnabled(c));
        SetChanOffset(c, src->GetChanOffset(c));
        SetChanVisible(c, src->GetChanVisible(c));
        SetChanColor(c, src->GetChanColor(c));
    }
}

void TGraph2D::BackgroundChanged()
{
    m_backgroundDirty = true;
    CurvesChanged();
}

void TGraph2D::CurvesChanged()
{
    m_pictureDirty = true;
    m_pendingStrips = QRegion();
    m_unshown = QRegion();
    update();
}

bool TGraph2D::ChannelInBackground(int Chan) const
{
    return ChanFilled[size_t(Chan)] || ChanLabel[size_t(Chan)];
}

void TGraph2D::Redraw()
{
    BackgroundChanged();
}

// Properties.

void TGraph2D::SetSampleMin(float Value)
{
    if (Value == m_sampleMin) return;
    m_sampleMin = Value;
    NormalizeSampleRange();
    UpdateAutoYGrid();
    BackgroundChanged();
}

void TGraph2D::SetSampleMax(float Value)
{
    if (Value == m_sampleMax) return;
    m_sampleMax = Value;
    NormalizeSampleRange();
    UpdateAutoYGrid();
    BackgroundChanged();
}

void TGraph2D::NormalizeSampleRange()
{
    if (m_sampleMin > m_sampleMax) std::swap(m_sampleMin, m_sampleMax);
    if (double(m_sampleMax) - double(m_sampleMin) < 1e-12) {
        m_sampleMax = float(double(m_sampleMin) + 1e-12);
        // In single precision the sum may equal SampleMin; an empty range would divide by 0.
        if (!(m_sampleMax > m_sampleMin))
            m_sampleMax = std::nextafter(m_sampleMin, std::numeric_limits<float>::infinity());
    }
}

void TGraph2D::SetLineType(TLineType Value)
{
    if (Value == m_lineType) return;
    m_lineType = Value;
    // The channel fills show only under ltPlot.
    if (std::any_of(ChanFilled.begin(), ChanFilled.end(), [](bool f) { return f; }))
        BackgroundChanged();
    else
        CurvesChanged();
}

void TGraph2D::SetTagSize(int Value)
{
    if (Value <= 0) RaiseGraphError(QStringLiteral("Tagsize too small"));
    if (Value == m_tagSize) return;
    m_tagSize = Value;
    BackgroundChanged();
}

void TGraph2D::SetFrameEnabled(bool Value)
{
    if (Value == m_frameEnabled) return;
    m_frameEnabled = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridEnabled(bool Value)
{
    if (Value == m_gridEnabled) return;
    m_gridEnabled = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridStyle(TGridStyle Value)
{
    if (Value == m_gridStyle) return;
    m_gridStyle = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridColor(TColor Value)
{
    if (Value == m_gridColor) return;
    m_gridColor = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridOffsX(float Value)
{
    if (Value == m_gridOffsX) return;
    m_gridOffsX = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridOffsY(float Value)
{
    if (Value == m_gridOffsY) return;
    m_gridOffsY = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridSizeX(float Value)
{
    if (!(Value > 0)) RaiseGraphError(QStringLiteral("GridSizeX must be greater than 0"));
    if (Value == m_gridSizeX) return;
    m_gridSizeX = Value;
    BackgroundChanged();
}

void TGraph2D::SetGridSizeY(float Value)
{
    if (!(Value > 0)) RaiseGraphError(QStringLiteral("GridSizeY must be greater than 0"));
    if (Value == m_gridSizeY) return;
    m_gridSizeY = Value;
    BackgroundChanged();
}

void TGraph2D::SetAutoYGrid(const QString &Value)
{
    if (Value == m_autoYGrid) return;
    m_autoYGrid = Value;
    BackgroundChanged();
}

void TGraph2D::SetColor(TColor Value)
{
    if (Value == m_color) return;
    m_color = Value;
    BackgroundChanged();
}

void TGraph2D::SetLineWidth(int Value)
{
    if (Value == m_lineWidth) return;
    m_lineWidth = Value;
    CurvesChanged();
}

void TGraph2D::SetRollOver(bool Value)
{
    if (Value == m_rollOver) return;
    if (!Value) ClearFrom(m_writeIndex);
    m_rollOver = Value;
    CurvesChanged();
}

void TGraph2D::SetShowBaseLines(bool Value)
{
    if (Value == m_showBaseLines) return;
    m_showBaseLines = Value;
    CurvesChanged();
}

void TGraph2D::SetBaseLineColor(TColor Value)
{
    if (Value == m_baseLineColor) return;
    m_baseLineColor = Value;
    if (m_showBaseLines) CurvesChanged();
}

// Conversions.

TGraph2DMapping TGraph2D::ClientMapping() const
{
    return TGraph2DMapping(TPlotRect{0, 0, width(), height()}, m_sampleCount, m_sampleMin, m_sampleMax);
}

double TGraph2D::XToPosition(int X) const
{
    return ClientMapping().XToPosition(X);
}

int TGraph2D::XToSampleIndex(int X) const
{
    const double p = XToPosition(X);
    if (!(std::fabs(p) < 2147483647.0))
        RaiseGraphError(QStringLiteral("Graph2D: conv error in x2Index, par: ") + IntToStr(X));
    return int(Round(p));
}

float TGraph2D::YToValue(int Y) const
{
    return ClientMapping().YToValueInRect(Y);
}

// Painting on screen.

int TGraph2D::RoofHalfWidth(const TGraph2DMapping &Map, int PrintScale) const
{
    if (m_lineType == ltUniPeekRoof || (m_lineType == ltUniPeek && PrintScale > 0))
        return std::min((Map.IndexToX(2) - Map.IndexToX(1)) / 6, (Map.Rect().Right - Map.Rect().Left) / 40);
    return 0;
}

int TGraph2D::CurveMargin(const TGraph2DMapping &Map, int PrintScale) const
{
    // A line reaches half its width beyond the columns of its ends; a roof one pixel beyond its
    // half width, as its right end lies one pixel past it.
    const int pen = PrintScale > 0 ? PrintScale / 35 + 1 : std::max(m_lineWidth, 1);
    const int roof = RoofHalfWidth(Map, PrintScale);
    return pen / 2 + (roof > 0 ? roof + 1 : 0);
}

TGraph2D::TPaintContext TGraph2D::ScreenContext(QPainter &Painter) const
{
    const TPlotRect rect{0, 0, width(), height()};
    return TPaintContext{Painter, rect,  TGraph2DMapping(rect, m_sampleCount, m_sampleMin, m_sampleMax), true, false,
                         0,       font()};
}

void TGraph2D::RebuildBackground()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_background.size() != pixels || m_background.devicePixelRatio() != dpr) {
        m_background = QImage(pixels, QImage::Format_RGB32);
        m_background.setDevicePixelRatio(dpr);
        // Fonts in the cache measure as on the screen.
        m_background.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        m_background.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    }
    QPainter painter(&m_background);
    TPaintContext ctx = ScreenContext(painter);
    m_backgroundDirty = false;
    try {
        PaintBackground(ctx);
    } catch (const std::exception &e) {
        // An owner's box handler failed: no exception may leave a paint event.
        WriteDebugLine(kLogInternal, QStringLiteral("TGraph2D: background not drawn: ") + QString::fromUtf8(e.what()));
    }
}

bool TGraph2D::PictureValid() const
{
    return !m_pictureDirty && !m_backgroundDirty && !m_picture.isNull();
}

void TGraph2D::UpdatePicture()
{
    // Moved to a screen of another pixel ratio: both images take its resolution.
    if (m_background.devicePixelRatio() != devicePixelRatioF()) m_backgroundDirty = true;
    if (!PictureValid()) {
        RedrawPicture();
        return;
    }
    const QRegion strips = std::exchange(m_pendingStrips, QRegion());
    for (const QRect &strip : strips)
        DrawPictureStrip(strip);
}

void TGraph2D::RedrawPicture()
{
    if (m_backgroundDirty) RebuildBackground();
    if (m_picture.size() != m_background.size() || m_picture.devicePixelRatio() != m_background.devicePixelRatio()) {
        m_picturePainter.reset();
        m_picture = QImage(m_background.size(), m_background.format());
        m_picture.setDevicePixelRatio(m_background.devicePixelRatio());
        m_picture.setDotsPerMeterX(m_background.dotsPerMeterX());
        m_picture.setDotsPerMeterY(m_background.dotsPerMeterY());
    }
    std::memcpy(m_picture.bits(), m_background.constBits(), size_t(m_background.sizeInBytes()));
    m_pictureDirty = false;
    m_pendingStrips = QRegion();
    QPainter &painter = PicturePainter();
    painter.setClipping(false);
    TPaintContext ctx = ScreenContext(painter);
    PaintCurves(ctx, 1, m_sampleCount);
}

QPainter &TGraph2D::PicturePainter()
{
    // Kept open while the picture keeps its size: opening a painter costs as much as the
    // curves of a sample's strip.
    if (!m_picturePainter) m_picturePainter = std::make_unique<QPainter>(&m_picture);
    return *m_picturePainter;
}

void TGraph2D::DrawPictureStrip(const QRect &Area)
{
    const qreal dpr = m_picture.devicePixelRatio();
    const QRect pixels =
        QRectF(Area.x() * dpr, Area.y() * dpr, Area.width() * dpr, Area.height() * dpr).toAlignedRect() &
        m_picture.rect();
    if (pixels.isEmpty()) return;
    // Pixel by pixel: a painter's image copy, or a memcpy call per row, costs more than the few
    // pixels of a sample's strip. The wide strip of a whole sweep goes row by row.
    constexpr int kRowCopyWidth = 64;
    const int w = pixels.width();
    const qsizetype stride = m_picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *dst = reinterpret_cast<QRgb *>(m_picture.bits()) + pixels.y() * stride + pixels.x();
    const QRgb *src = reinterpret_cast<const QRgb *>(m_background.constBits()) + pixels.y() * stride + pixels.x();
    for (int y = 0; y < pixels.height(); ++y, dst += stride, src += stride) {
        if (w >= kRowCopyWidth) {
            std::memcpy(dst, src, size_t(w) * sizeof(QRgb));
            continue;
        }
        for (int x = 0; x < w; ++x)
            dst[x] = src[x];
    }

    // The curves are drawn into exactly the pixels just restored.
    const QRectF clip(pixels.x() / dpr, pixels.y() / dpr, pixels.width() / dpr, pixels.height() / dpr);
    const QRect area = clip.toAlignedRect();
    QPainter &painter = PicturePainter();
    // The integer clip takes the painter's short path.
    if (dpr == 1)
        painter.setClipRect(pixels);
    else
        painter.setClipRect(clip);
    TPaintContext ctx = ScreenContext(painter);
    // Start at the column left of the first that reaches into the area, so that the curve comes
    // out exactly as a drawing of the whole plot draws it (one point per column).
    const int margin = CurveMargin(ctx.Map, 0);
    int first = ctx.Map.FirstSampleAtOrRightOf(area.left() - margin);
    if (first > m_sampleCount) return;
    if (first > 1) first = ctx.Map.FirstSampleAtOrRightOf(ctx.Map.IndexToX(first - 1));
    const int last = std::min(ctx.Map.FirstSampleAtOrRightOf(area.right() + margin + 1), m_sampleCount);
    PaintCurves(ctx, first, last);
}

void TGraph2D::paintEvent(QPaintEvent *Event)
{
    UpdatePicture();
    if (!m_unshown.isEmpty()) m_unshown -= Event->region();
    QPainter painter(this);
    const QRect clip = Event->rect();
    const qreal dpr = m_picture.devicePixelRatio();
    painter.drawImage(QRectF(clip), m_picture,
                      QRectF(clip.x() * dpr, clip.y() * dpr, clip.width() * dpr, clip.height() * dpr));
}

QRect TGraph2D::CurveStrip(int First, int Last) const
{
    const int n = m_sampleCount;
    First = std::clamp(First, 1, n);
    Last = std::clamp(Last, 1, n);
    const TGraph2DMapping map = ClientMapping();
    // From the column left of the first sample's to the column right of the last one's: a
    // curve joins one point per column, so the lines that change end in those columns.
    const int before = map.FirstSampleAtOrRightOf(map.IndexToX(First)) - 1;
    const int after = map.FirstSampleAtOrRightOf(map.IndexToX(Last) + 1);
    const int margin = CurveMargin(map, 0);
    const int x1 = map.IndexToX(std::max(before, 1)) - margin;
    const int x2 = map.IndexToX(std::min(after, n)) + margin;
    return QRect(x1, 0, x2 - x1 + 1, height()) & rect();
}

void TGraph2D::PendCurves(const QRect &Area, bool Invalidate)
{
    if (Area.isEmpty()) return;
    if (PictureValid()) m_pendingStrips += Area;
    if (!Invalidate)
        m_unshown += Area;
    else if (!m_unshown.isEmpty())
        m_unshown -= Area;
    if (Invalidate) update(Area);
}

void TGraph2D::RepaintRange(int First, int Last)
{
    if (First > Last) return;
    // Hidden, nothing is drawn; the paint that shows the plot draws it whole.
    if (!isVisible()) {
        m_pictureDirty = true;
        m_pendingStrips = QRegion();
        return;
    }
    const QRect area = CurveStrip(First, Last);
    // Sample 1 or N alone is not drawn at once: its neighbour's write or the next paint shows it.
    if (!(First < m_sampleCount && Last > 1)) {
        PendCurves(area, false);
        return;
    }
    // A write into a filled channel changed the background: all of the picture is redrawn.
    if (m_backgroundDirty) {
        CurvesChanged();
        return;
    }
    if (m_fastChange && PictureValid()) {
        DrawPictureStrip(area);
        if (!m_unshown.isEmpty()) m_unshown -= area;
        update(area);
    } else {
        PendCurves(area, true);
    }
}
