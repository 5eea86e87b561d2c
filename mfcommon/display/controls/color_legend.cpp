/*
 * Draws a colour scale as a bar with an axis line, ticks and texts, lying or upright. The setters
 * store a value and request a repaint; paintEvent and outside callers share DrawTo, which derives
 * the layout from the rectangle, the bar size and the font height. No picture is cached, so each
 * drawing reads the current fields.
 */
#include "mfcommon/display/controls/color_legend.h"

#include "common/plot/graph2d_paint_context.h"
#include "platform/delphi/exceptions.h"

#include <QPainter>

#include <cstdlib>

namespace {
const char *const ColMinError = "ColMin muß zwischen 0 und 1 liegen!";
const char *const ColMaxError = "ColMax muß zwischen 0 und 1 liegen!";
} // namespace

TColorLegend::TColorLegend(QWidget *Owner) : QWidget(Owner)
{
    m_font.Font = QFont(QStringLiteral("Arial"));
    resize(100, 25);
}

void TColorLegend::SetColored(bool Value)
{
    m_colored = Value;
    update();
}

void TColorLegend::SetOrientation(TLegendOrientation Value)
{
    m_orientation = Value;
    update();
}

void TColorLegend::SetBarSize(int Value)
{
    m_barSize = Value;
    update();
}

void TColorLegend::SetColMin(float Value)
{
    // Written as a negated range test so that a value that is not a number is refused too.
    if (!(Value >= 0 && Value <= 1)) throw ERangeError(QString::fromUtf8(ColMinError));
    m_colMin = Value;
    update();
}

void TColorLegend::SetColMax(float Value)
{
    if (!(Value >= 0 && Value <= 1)) throw ERangeError(QString::fromUtf8(ColMaxError));
    m_colMax = Value;
    update();
}

void TColorLegend::SetLegendMinText(const QString &Value)
{
    m_minText = Value;
    update();
}

void TColorLegend::SetLegendMaxText(const QString &Value)
{
    m_maxText = Value;
    update();
}

void TColorLegend::SetLegendMidText(const QString &Value)
{
    m_midText = Value;
    update();
}

void TColorLegend::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    DrawTo(P, QRect(0, 0, width(), height()), true);
}

void TColorLegend::DrawTo(QPainter &Canvas, const QRect &R, bool AllowColor)
{
    Canvas.save();
    Canvas.setFont(m_font.PaintFont());
    Canvas.setPen(Graph2DPen(m_font.Color, 1));
    // QRect::right() is one less than left plus width, so the outer edges are worked out here: a
    // width of 100 from 0 gives 100, not 99.
    const int Left = R.left(), Top = R.top(), Right = R.left() + R.width(), Bottom = R.top() + R.height();
    const int W = R.width(), H = R.height(), Hf = std::abs(m_font.Height);
    const bool Switch = m_colored && AllowColor;
    // Negative when ColMin lies above ColMax, which the setters allow; the colours then run
    // backwards.
    const double Span = double(m_colMax) - m_colMin;
    auto Text = [&](int X, int Y, const QString &T) { DrawTextAt(Canvas, X, Y, T); };
    if (m_orientation == loHorizontal) {
        // The colour step divides by W - 1, which is 0 for a single column.
        if (W >= 2)
            for (int I = 0; I < W; ++I)
                Canvas.fillRect(Left + I, Top, 1, m_barSize,
                                TColorToQColor(LegendColor(Switch, m_colMin + double(I) / (W - 1) * Span)));
        const int Axis = Top + m_barSize + 1;
        Canvas.drawLine(Left, Axis, Right, Axis);
        for (int J = 0; J <= 4; ++J) {
            // Quarters of the last column index, rounded down: a width of 100 puts the ticks at 0,
            // 24, 49, 74 and 99.
            const int X = Left + (W - 1) * J / 4;
            Canvas.drawLine(X, Axis, X, Axis + Hf / 2);
        }
        const int TextTop = Top + m_barSize + Hf / 2;
        Text(Left, TextTop, m_minText);
        Text((Left + Right - TextWidth(Canvas, m_midText)) / 2, TextTop, m_midText);
        Text(Right - TextWidth(Canvas, m_maxText), TextTop, m_maxText);
    } else {
        // Upright, the colours start from ColMax at the top, to match the texts placed below.
        if (H >= 2)
            for (int I = 0; I < H; ++I)
                Canvas.fillRect(Left, Top + I, m_barSize, 1,
                                TColorToQColor(LegendColor(Switch, m_colMax - double(I) / (H - 1) * Span)));
        const int Axis = Left + m_barSize + 1;
        Canvas.drawLine(Axis, Top, Axis, Bottom);
        for (int J = 0; J <= 4; ++J) {
            const int Y = Top + (H - 1) * J / 4;
            Canvas.drawLine(Axis, Y, Axis + Hf / 2, Y);
        }
        // Two pixels beyond the tick ends, which reach Hf / 2 past the axis.
        const int TextLeft = Left + m_barSize + 3 + Hf / 2;
        Text(TextLeft, Top, m_maxText);
        Text(TextLeft, (Top + Bottom - Hf) / 2, m_midText);
        Text(TextLeft, Bottom - Hf, m_minText);
    }
    Canvas.restore();
}
