/*
 * Paints a three-part emblem with a line of text under it, scaled entirely from a width.
 * paintEvent hands the widget's rectangle to DrawLogo, which can equally be called with another
 * painter. The logo-only flag and the fill colour are the state both share; changing either
 * requests a repaint, and the flag also resizes the widget.
 */
#include "common/controls/ostrel_logo.h"

#include "platform/delphi/delphi_math.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

TOstrelLogo::TOstrelLogo(QWidget *Owner) : QWidget(Owner)
{
    // The window colour of the system at creation.
    m_color = QColorToTColor(QApplication::palette().color(QPalette::Base));
    SetBounds(0, 0, 100, 0);
}

void TOstrelLogo::SetLogoOnly(bool Value)
{
    if (Value == m_logoOnly) return;
    m_logoOnly = Value;
    // Setting the bounds again with the same width makes SetBounds work out the height for the new
    // flag.
    SetBounds(x(), y(), width(), height());
    update();
}

QString TOstrelLogo::Version() const
{
    return QStringLiteral("ZQ TOstrelLogo v1.0");
}

void TOstrelLogo::SetColor(TColor Value)
{
    if (Value == m_color) return;
    m_color = Value;
    update();
}

int TOstrelLogo::HeightForWidth(int w) const
{
    // A width of 100 gives 83 for the emblem alone and 94 with the name line.
    return int(Round(w * (m_logoOnly ? 0.8333 : 0.9396)));
}

int TOstrelLogo::WidthForHeight(int h) const
{
    return int(Round(h / (m_logoOnly ? 0.8333 : 0.9396)));
}

void TOstrelLogo::SetBounds(int Left, int Top, int Width, int)
{
    setGeometry(Left, Top, Width, HeightForWidth(Width));
}

QSize TOstrelLogo::sizeHint() const
{
    return QSize(width(), HeightForWidth(width()));
}

void TOstrelLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawLogo(painter, rect(), true);
}

void TOstrelLogo::DrawLogo(QPainter &Canvas, const QRect &Rect, bool Colored) const
{
    const int w = Rect.width();
    if (w <= 0) return;
    const QColor fill = Colored ? TColorToQColor(m_color) : QColor(Qt::white);
    const QColor name = Colored ? TColorToQColor(clMaroon) : QColor(Qt::black);

    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);

    const int L = Rect.left();
    const int T = Rect.top();
    const int R = L + w - 1;
    // Corners are inclusive pixels, hence the -1. With w = 100 and L = T = 0: B is 82, h is 41,
    // the top points lie at x = 17, 58 and 99, the bottom ones at 0, 41 and 82, and C is (49, 41).
    const int B = T + int(Round(w / 1.2)) - 1;
    const int h = (B - T) / 2;
    const QPoint P1(R - 2 * h, T), P2(R - h, T), P3(R, T);
    const QPoint P4(L, B), P5(L + h, B), P6(L + 2 * h, B);
    const QPoint C((L + R) / 2, (T + B) / 2);

    auto polygon = [&Canvas](std::initializer_list<QPoint> Points, const QColor &Pen, const QColor &Brush) {
        Canvas.setPen(QPen(Pen, 1, Qt::SolidLine));
        Canvas.setBrush(QBrush(Brush, Qt::SolidPattern));
        Canvas.drawPolygon(QPolygon(QList<QPoint>(Points)));
    };
    // The order matters because the shapes overlap: the white one covers part of the first
    // triangle, and the last triangle is painted over the white one.
    polygon({P5, P3, C}, fill, fill);
    polygon({P4, C, P6, P2}, Qt::black, Qt::white);
    polygon({P1, P5, C}, fill, fill);

    if (!m_logoOnly) {
        const int nameTop = T + int(Round(w / 1.2));
        // For w = 100 the text is 10 pixels high and starts at 83, within the total of 94; a very
        // small logo leaves no height and gets no name.
        const int nameHeight = int(Round(w / 9.41)) - 1;
        if (nameHeight > 0) {
            QFont font(QStringLiteral("Arial"));
            font.setBold(true);
            font.setItalic(true);
            font.setPixelSize(nameHeight);
            Canvas.setFont(font);
            Canvas.setPen(name);
            Canvas.setBackground(QBrush(fill));
            Canvas.setBackgroundMode(Qt::OpaqueMode);
            Canvas.drawText(QRect(L, nameTop, w - 1, nameHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                            QStringLiteral("OSTREL"));
        }
    }
    Canvas.restore();
}
