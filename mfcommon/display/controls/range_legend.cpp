/*
 * Draws a scale bar with end marks and a text, and finds the round value whose bar fits the
 * widget. FitScale stores the bar length through SetSize, which asks for a repaint, and paintEvent
 * passes the whole widget to DrawTo. The text is not set by FitScale; the caller does that with
 * SetText.
 */
#include "mfcommon/display/controls/range_legend.h"

#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/delphi_math.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

TRangeLegend::TRangeLegend(QWidget *Owner) : QWidget(Owner)
{
    m_font.Font = QFont(QStringLiteral("Arial"));
    resize(50, 25);
}

void TRangeLegend::SetOrientation(TLegendOrientation Value)
{
    m_orientation = Value;
    update();
}

void TRangeLegend::SetSize(int Value)
{
    m_size = Value;
    update();
}

void TRangeLegend::SetText(const QString &Value)
{
    m_text = Value;
    update();
}

double TRangeLegend::FitScale(double Pixels, double Range)
{
    const int L = (m_orientation == loVertical ? height() : width()) - 1;
    if (L <= 0) return 0;
    // Pixels beyond the legend shrink the range: 200 pixels for a range of 100 in a legend 100
    // wide (L 99) leave X = 49.5. Its decade is 10 and its factor 2, so the value is 20 and the
    // bar 200 * 20 / 100 = 40 pixels.
    const double Q = std::max(1.0, Pixels / L);
    const double X = std::fabs(Range) / Q;
    // Written as a negation so that NaN ends here too, before the logarithm.
    if (!(X > 0)) return 0;
    // The logarithm of a round value (0.005, 500) may land a hair below its decade or below
    // log10(5): such a value still fits itself.
    constexpr double kTolerance = 1e-9;
    const double E = std::log10(X);
    const double N = std::floor(E + kTolerance);
    const double F = E - N;
    double Value = std::pow(10.0, N);
    if (F >= std::log10(5.0) - kTolerance)
        Value *= 5;
    else if (F >= std::log10(2.0) - kTolerance)
        Value *= 2;
    if (Range < 0) Value = -Value;
    // Value has the sign of Range by now, so the length comes out positive.
    SetSize(int(Round(Pixels * Value / Range)));
    return Value;
}

void TRangeLegend::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    DrawTo(P, QRect(0, 0, width(), height()), false);
}

void TRangeLegend::DrawTo(QPainter &Canvas, const QRect &R, bool)
{
    Canvas.save();
    Canvas.setFont(m_font.PaintFont());
    Canvas.setPen(Graph2DPen(m_font.Color, 1));
    Canvas.setBrush(Qt::NoBrush);
    // QRect::right() and bottom() lie one pixel inside, so the far edges are computed from the
    // size.
    const int Left = R.left(), Top = R.top(), Right = R.left() + R.width(), Bottom = R.top() + R.height();
    const int H = std::abs(m_font.Height), W = TextWidth(Canvas, m_text);
    if (m_orientation == loVertical) {
        // The bar is centred along its length: a height of 25 and a size of 20 run from 2 to 22.
        const int BoxLeft = Left, BoxTop = (Top + Bottom - m_size) / 2;
        const int BoxRight = BoxLeft + H / 2, BoxBottom = BoxTop + m_size;
        Canvas.drawLine(BoxLeft, BoxTop, BoxRight, BoxTop);
        Canvas.drawLine(BoxLeft, BoxBottom, BoxRight, BoxBottom);
        const int MidX = (BoxLeft + BoxRight) / 2;
        Canvas.drawLine(MidX, BoxTop, MidX, BoxBottom);
        DrawTextAt(Canvas, BoxRight, (BoxTop + BoxBottom - H) / 2, m_text);
    } else {
        const int BoxLeft = (Left + Right - m_size) / 2, BoxTop = Bottom - H / 2;
        const int BoxRight = BoxLeft + m_size, BoxBottom = BoxTop + H / 2;
        Canvas.drawLine(BoxLeft, BoxTop, BoxLeft, BoxBottom);
        Canvas.drawLine(BoxRight, BoxTop, BoxRight, BoxBottom);
        const int MidY = (BoxTop + BoxBottom) / 2;
        Canvas.drawLine(BoxLeft, MidY, BoxRight, MidY);
        DrawTextAt(Canvas, (BoxLeft + BoxRight - W) / 2, BoxTop - H - 4, m_text);
    }
    Canvas.restore();
}
