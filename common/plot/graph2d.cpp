#include "common/plot/graph2d.h"

#include "common/log/debug_log.h"
#include "common/plot/graph2d_errors.h"
#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
    const int pen = PrintScale > 0 ? PrintScale / 35 + 1 : m_lineWidth;
    return std::max(pen, 1) + std::max(RoofHalfWidth(Map, PrintScale), 0) + 2;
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
        WriteDebugLine(0x4, QStringLiteral("TGraph2D: background not drawn: ") + QString::fromUtf8(e.what()));
    }
}

void TGraph2D::paintEvent(QPaintEvent *Event)
{
    if (m_backgroundDirty) RebuildBackground();
    QPainter painter(this);
    const QRect clip = Event->rect();
    const qreal dpr = m_background.devicePixelRatio();
    painter.drawImage(QRectF(clip), m_background,
                      QRectF(clip.x() * dpr, clip.y() * dpr, clip.width() * dpr, clip.height() * dpr));

    TPaintContext ctx = ScreenContext(painter);
    // Start at the first sample of the column left of the area, so that the curve comes out
    // exactly as a paint of the whole plot would draw it (one point per column).
    const int margin = CurveMargin(ctx.Map, 0);
    int first = ctx.Map.FirstSampleAtOrRightOf(clip.left() - margin);
    if (first > m_sampleCount) return;
    if (first > 1) first = ctx.Map.FirstSampleAtOrRightOf(ctx.Map.IndexToX(first - 1));
    const int last = std::min(ctx.Map.FirstSampleAtOrRightOf(clip.right() + margin + 1), m_sampleCount);
    PaintCurves(ctx, first, last);
}

void TGraph2D::RepaintRange(int First, int Last)
{
    if (!isVisible()) return;
    const int n = m_sampleCount;
    if (!(First < n && Last > 1)) return;
    First = First <= 1 ? 1 : First - 1;
    Last = Last >= n ? n : Last + 1;
    const TGraph2DMapping map = ClientMapping();
    const int margin = CurveMargin(map, 0);
    const int x1 = map.IndexToX(First) - margin;
    const int x2 = map.IndexToX(Last) + margin;
    const QRect area(x1, 0, x2 - x1 + 1, height());
    if (m_fastChange)
        repaint(area);
    else
        update(area);
}
