/*
 * Keeps a spot's normalised position and radius, paints them as a ring and cross on a scaled
 * outline of the stimulator screen, and turns control pixels back into positions. A setter that
 * changes a value only requests a repaint; paintEvent then runs PaintTo on the control's own
 * rectangle. The mouse side takes nothing from painting: it fits the screen into the current
 * rectangle again at each call. A press goes out as a raw pixel, unchecked, for the receiver to
 * test and convert.
 */
#include "devices/spot/controls/spot_view.h"

#include "common/images/graph_ops.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int kAngleFontPoints = 9;
constexpr double kTextGap = 1.1; // of the text height between ring and text

// NaN keeps the old value: it would make every later paint fail.
bool Store(float &Field, double Value, double Min, double Max)
{
    if (std::isnan(Value)) return false;
    // The comparison runs on the clamped, narrowed value, so setting 2 on a field already at 1
    // returns false and causes no repaint.
    const float v = float(std::clamp(Value, Min, Max));
    if (Field == v) return false;
    Field = v;
    return true;
}

// The outline of the rectangle one pixel wide inside it, as the framework's frame drawing.
void FrameRect(QPainter &Canvas, const QRect &R, const QColor &Color)
{
    if (R.width() <= 0 || R.height() <= 0) return;
    Canvas.fillRect(QRect(R.x(), R.y(), R.width(), 1), Color);
    Canvas.fillRect(QRect(R.x(), R.y() + R.height() - 1, R.width(), 1), Color);
    Canvas.fillRect(QRect(R.x(), R.y(), 1, R.height()), Color);
    Canvas.fillRect(QRect(R.x() + R.width() - 1, R.y(), 1, R.height()), Color);
}
} // namespace

TSpotView::TSpotView(QWidget *Parent) : QWidget(Parent) {}

void TSpotView::Changed()
{
    update();
}

void TSpotView::SetPosX(float Value)
{
    if (Store(m_posX, Value, -1, 1)) Changed();
}

void TSpotView::SetPosY(float Value)
{
    if (Store(m_posY, Value, -1, 1)) Changed();
}

void TSpotView::SetRadius(float Value)
{
    if (Store(m_radius, Value, 0, 1)) Changed();
}

void TSpotView::SetFixX(float Value)
{
    if (Store(m_fixX, Value, -1, 1)) Changed();
}

void TSpotView::SetFixY(float Value)
{
    if (Store(m_fixY, Value, -1, 1)) Changed();
}

// Not limited to a range; NaN needs its own test because it never compares equal and would
// otherwise be stored.
void TSpotView::SetXAngle(float Value)
{
    if (m_xAngle == Value || std::isnan(Value)) return;
    m_xAngle = Value;
    Changed();
}

void TSpotView::SetShowFlags(TSpotShowFlags Value)
{
    if (m_showFlags == Value) return;
    m_showFlags = Value;
    Changed();
}

void TSpotView::SetRingColor(TColor Value)
{
    if (m_ringColor == Value) return;
    m_ringColor = Value;
    Changed();
}

// A NaN argument leaves just its own field as it was; Qt merges the repaint requests of the
// others.
void TSpotView::SetSpot(float X, float Y, float Radius, float FixX, float FixY)
{
    SetPosX(X);
    SetPosY(Y);
    SetRadius(Radius);
    SetFixX(FixX);
    SetFixY(FixY);
}

void TSpotView::SetScreenSize(int Width, int Height)
{
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    if (Width == m_screenWidth && Height == m_screenHeight) return;
    m_screenWidth = Width;
    m_screenHeight = Height;
    Changed();
}

// What the own paint draws; a paint into another canvas (a printout) leaves the mouse mapping
// of the control alone.
QRect TSpotView::DrawnScreen() const
{
    return FitRectToAspect(rect(), m_screenWidth, m_screenHeight);
}

bool TSpotView::PointInField(int X, int Y) const
{
    const QRect r = DrawnScreen();
    // Both far edges count: a screen at x 65 with width 320 takes pixels 65 to 385, one more than
    // QRect::contains would.
    return X >= r.x() && X <= r.x() + r.width() && Y >= r.y() && Y <= r.y() + r.height();
}

QRect TSpotView::FieldSquare() const
{
    QRect r = DrawnScreen();
    const int w = r.width(), h = r.height();
    if (w > h) {
        // A 320 by 240 screen gets d = 40 and the square starts 40 pixels above it, so the
        // screen's own top edge maps to -0.75, not -1.
        const int d = (w - h) / 2;
        r.setRect(r.x(), r.y() - d, w, h + 2 * d);
    } else {
        const int d = (h - w) / 2;
        r.setRect(r.x() - d, r.y(), w + 2 * d, h);
    }
    return r;
}

double TSpotView::PixelToPosX(int X) const
{
    const QRect s = FieldSquare();
    if (s.width() <= 0) return 0;
    return double(X - s.x()) * 2 / s.width() - 1;
}

double TSpotView::PixelToPosY(int Y) const
{
    const QRect s = FieldSquare();
    if (s.height() <= 0) return 0;
    return double(Y - s.y()) * 2 / s.height() - 1;
}

QString TSpotView::AngleText() const
{
    // XAngle thus spans one normalised unit, half the longer side. The defaults 30 and 0.05 give a
    // diameter of 3 and an area of 9 * pi / 4, about 7.07.
    const double d = double(m_xAngle) * double(m_radius) * 2;
    const double area = d * d * std::numbers::pi / 4;
    return FormatFloat(QStringLiteral("0.00"), d) + QStringLiteral("deg (") +
           FormatFloat(QStringLiteral("0.00"), area) + QStringLiteral("deg2)");
}

void TSpotView::PaintTo(QPainter &Canvas, const QRect &Rect, bool Coloured) const
{
    const QRect drawn = FitRectToAspect(Rect, m_screenWidth, m_screenHeight);
    Canvas.save();
    if (!m_showFlags.Contains(ssfTransparent)) Canvas.fillRect(Rect, palette().color(backgroundRole()));

    // The drawn size counts inclusively, as the spot positions were defined on it.
    const int w = drawn.width() + 1, h = drawn.height() + 1;
    // The longer side scales both axes and the radius, which keeps the ring round and agrees with
    // PixelToPosX and PixelToPosY. For a 320 by 240 screen at x 65, m is 321: a PosX of 0.5 gives
    // 80 + 160 + 65 = 305, and pixel 305 converts back to 0.5.
    const int m = std::max(w, h);
    const int r = int(Round(double(m_radius) * 0.5 * m));
    const int cx = int(Round(double(m_posX) * 0.5 * m)) + w / 2 + drawn.x();
    const int cy = int(Round(double(m_posY) * 0.5 * m)) + h / 2 + drawn.y();

    const TColor colour = Coloured ? m_ringColor : clBlack;
    const QColor qcolour = TColorToQColor(colour);
    Canvas.setPen(QPen(qcolour, 1, Qt::SolidLine));
    DrawCircle(Canvas, cx, cy, colour, r);
    DrawCross(Canvas, cx, cy, r / 5);

    if (m_showFlags.Contains(ssfAngle)) {
        QFont font = Canvas.font();
        font.setPointSize(kAngleFontPoints);
        Canvas.setFont(font);
        Canvas.setBrush(Qt::NoBrush);
        const QString text = AngleText();
        // Measured for the canvas's device, so the gap follows a printer's resolution.
        const int gap = int(Round(QFontMetrics(font, Canvas.device()).height() * kTextGap));
        // The text goes below a spot in the upper half and above one in the lower half, where
        // there is more room.
        const bool upper = cy < Rect.y() + Rect.height() / 2;
        const bool right = cx > Rect.x() + Rect.width() / 2;
        const int y = upper ? cy + r + gap : cy - r - gap;
        TextOutAt(Canvas, cx, y, 0, right ? 1 : 0, text);
    }

    FrameRect(Canvas, Rect, TColorToQColor(clAqua));
    // Drawn last, so red covers aqua where the screen touches Rect.
    FrameRect(Canvas, drawn, TColorToQColor(clRed));
    Canvas.restore();
}

void TSpotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintTo(painter, rect(), true);
}

void TSpotView::mousePressEvent(QMouseEvent *Event)
{
    const QPoint p = Event->position().toPoint();
    emit MouseDown(Event->button(), p.x(), p.y());
}

QSize TSpotView::sizeHint() const
{
    return {200, 150};
}
