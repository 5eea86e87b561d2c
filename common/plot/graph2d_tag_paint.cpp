/*
 * Draws the plot's tags: lines, crosses, triangles, ticks and texts, on screen or on paper.
 * PaintTags picks the tags that can be placed and hands them over one by one; PaintTag settles
 * font, colours and sizes, works out the anchor point (x, y), and then draws according to the
 * kind. The small lambdas share that anchor and the pen, so style and position must be settled
 * before the switch.
 */
#include "common/plot/graph2d.h"

#include "common/plot/graph2d_paint_context.h"

#include <QPolygon>

#include <algorithm>

namespace {

// A tick step near zero must not hang the paint.
constexpr int kMaxTagTicks = 100000;

bool Between(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

} // namespace

void TGraph2D::PaintTags(TPaintContext &Ctx)
{
    // Lower numbers end up on top.
    for (int t = Graph2DMaxTags; t >= 1; --t) {
        const TGraph2DTag &tag = TagAt(t);
        if (tag.Kind == 0) continue;
        // Kind 3 is a horizontal line and needs no sample index. Other kinds are skipped when
        // their index lies outside the samples.
        if (tag.Kind == 3 || (tag.Index >= 1 && tag.Index <= m_sampleCount)) PaintTag(Ctx, t);
    }
}

void TGraph2D::PaintTag(TPaintContext &Ctx, int Tag)
{
    QPainter &p = Ctx.Canvas;
    const TPlotRect &r = Ctx.Rect;
    const TGraph2DMapping &map = Ctx.Map;
    const TGraph2DTag &tag = TagAt(Tag);
    const bool printing = Ctx.Printing();

    // Font and colours.
    static const TGraph2DFont defaultFont;
    const TGraph2DFont *tagFont = m_tagFonts[size_t(Tag - 1)] ? m_tagFonts[size_t(Tag - 1)].get() : &defaultFont;
    // This is a copy, so the print size below does not change the tag's own font.
    QFont font = tagFont->ToQFont();
    TColor fontColor = tagFont->Color();
    int s = m_tagSize;
    if (printing) {
        font.setPointSize(10);
        fontColor = clBlack;
        // On paper, sizes follow the resolution: 100 pixels per cm give 15 pixels, or 1.5 mm.
        s = Ctx.PrintScale * 15 / 100;
    }
    TColor penColor = tag.Color;
    if (!Ctx.Colored) {
        penColor = clBlack;
        fontColor = clBlack;
    } else if (printing && penColor == clWhite) {
        penColor = clBlack; // white does not show on paper
    }
    // The scale is 0 on screen, which gives a width of 1; 100 pixels per cm give 100 / 40 + 1 = 3.
    const QPen pen = Graph2DPen(penColor, Ctx.PrintScale / 40 + 1, tag.PenStyle);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setFont(font);

    const int x = map.IndexToX(tag.Index);
    // The text is measured with the painter's current font, so this has to follow setFont.
    const int h = TextHeight(p) + 1;
    const int w = tag.Text.isEmpty() ? 0 : TextWidth(p, tag.Text);

    int y = 0;
    // A tag with a channel sits on that channel's curve and disappears with it. A sample of 2 with
    // scale 3 and offset 1 is placed at 7. A tag without a channel uses its own value and is
    // dropped when that lies outside the plotted range.
    if (tag.Plot > 0) {
        const TGraph2DChannel &ch = Channel(tag.Plot);
        if (!ch.Enabled() || !ch.Visible) return;
        if (tag.Index >= 1 && tag.Index <= m_sampleCount)
            y = map.ValueToY(double(ch.Buffer[size_t(tag.Index - 1)]) * ch.Scale + ch.Offset);
    } else {
        if (tag.Value < m_sampleMin || tag.Value > m_sampleMax) return;
        y = map.ValueToY(tag.Value);
    }

    // The pen is put back afterwards, so that lines drawn later keep the tag's colour, width and
    // style.
    auto text = [&](int tx, int ty) {
        if (w <= 0) return;
        p.setPen(TColorToQColor(fontColor));
        DrawTextAt(p, tx, ty, tag.Text);
        p.setPen(pen);
    };
    // Texts of kinds 9 to 11 stay inside the plot's width.
    auto limitedText = [&](int tx, int ty) {
        // The right edge is tested last and wins. With edges 50 and 450 and a text 60 wide, a
        // start at 420 moves to 390; a text wider than the plot sticks out on the left.
        if (tx < r.Left) tx = r.Left;
        if (tx + w > r.Right) tx = r.Right - w;
        text(tx, ty);
    };
    auto verticalLine = [&] {
        // A line on the left or right edge is left out, while horizontal lines may lie on the top
        // or bottom edge.
        if (r.Left < x && x < r.Right) p.drawLine(x, r.Top, x, r.Bottom);
    };
    auto horizontalLine = [&] {
        if (Between(y, r.Top, r.Bottom)) p.drawLine(r.Left, y, r.Right, y);
    };
    // The margin of twice the size lets a symbol near the edge be drawn in part.
    auto symbolInView = [&](int size) {
        return Between(x, r.Left - 2 * size, r.Right + 2 * size) && Between(y, r.Top - 2 * size, r.Bottom + 2 * size);
    };
    // Kinds 6, 7 and 16: a triangle filled in the pen colour with its apex at (x, apexY), its
    // base 2 * size away in direction dir; nothing at all when the tag lies out of view.
    auto triangle = [&](int size, int apexY, int dir) {
        // The result lets the caller leave out the text together with the symbol.
        if (!symbolInView(size)) return false;
        p.setBrush(pen.color());
        // Y grows downwards, so dir 1 points the triangle up. Size 4 with the apex at (100, 50)
        // puts the base at y 58, from x 96 to 104.
        const QPoint pts[3] = {{x, apexY}, {x - size, apexY + dir * 2 * size}, {x + size, apexY + dir * 2 * size}};
        p.drawPolygon(pts, 3);
        p.setBrush(Qt::NoBrush);
        return true;
    };
    const int triangleSize = printing ? Ctx.PrintScale * 7 / 100 : s;

    switch (tag.Kind) {
    case 1:
        verticalLine();
        text(x + 2, r.Bottom - h);
        break;
    case 2:
        verticalLine();
        horizontalLine();
        text(x + 2, y - h);
        break;
    case 3:
        horizontalLine();
        text(r.Left + 1, y - h);
        break;
    case 4:
        if (symbolInView(s)) {
            p.drawLine(x - s, y, x + s, y);
            p.drawLine(x, y - s, x, y + s);
        }
        text(x + 2, y - h - s);
        break;
    case 5:
        if (symbolInView(s)) {
            p.drawLine(x - s, y - s, x + s, y + s);
            p.drawLine(x - s, y + s, x + s, y - s);
        }
        text(x + 2, y - h - s);
        break;
    case 6:
        if (triangle(triangleSize, y, 1)) text(x - w / 2, y + 2 * triangleSize + 1);
        break;
    case 7:
        if (triangle(triangleSize, y, -1)) text(x - w / 2, y - TextHeight(p) - 2 * triangleSize - 1);
        break;
    case 8:
        // A one-pixel pen leaves out the last pixel, and the + 1 makes the bar reach equally far
        // up and down.
        if (r.Left < x && x < r.Right && Between(y, r.Top - 2 * s, r.Bottom + 2 * s))
            p.drawLine(x, y - 5 * s, x, y + 5 * s + 1);
        text(x - w / 2, y - h - 5 * s);
        break;
    // Kind 9 ends its text at x, kind 10 centres it there and kind 11 starts it there.
    case 9: limitedText(x - w, y - h); break;
    case 10: limitedText(x - w / 2, y - h); break;
    case 11: limitedText(x, y - h); break;
    case 12: {
        // A step of 0 or less marks the tag's own sample only.
        for (int j = 0; j < kMaxTagTicks; ++j) {
            // Each tick is computed from the first one, so rounding errors do not add up. Index 11
            // with step 2.5 gives the zero-based positions 10, 12.5 and 15.
            const int xt = map.PositionToX(double(tag.Index) - 1 + j * double(tag.Step));
            if (!(xt < r.Right - 1)) break;
            p.drawLine(xt, y - 2 * s, xt, y + 2 * s);
            if (!(tag.Step > 0)) break;
        }
        break;
    }
    case 13:
        // A line across the plot with a short mark at the sample. Kind 14 is the same turned by 90
        // degrees.
        if (y + s >= r.Top && y - s <= r.Bottom) {
            p.drawLine(r.Left, y, r.Right, y);
            p.drawLine(x, y - s, x, y + s);
            text(x + 2, y - h);
        }
        break;
    case 14:
        if (x + s >= r.Left && x - s <= r.Right) {
            p.drawLine(x, r.Top, x, r.Bottom);
            p.drawLine(x - s, y, x + s, y);
            text(x + 2, y - h);
        }
        break;
    case 15:
        // An outline is one pixel larger than its rectangle with a one-pixel pen: size 4 gives a
        // rectangle of 7 and a square of 8 pixels.
        if (symbolInView(s)) p.drawRect(QRect(x - s, y - s, 2 * s - 1, 2 * s - 1));
        text(x + 2, y - h - s);
        break;
    case 16: {
        verticalLine();
        // The marker at the bottom edge: size 7 on screen, scaled like the triangles on paper.
        const int size = printing ? triangleSize : 7;
        // With the apex two sizes above the bottom edge, the base lies exactly on it.
        if (triangle(size, r.Bottom - 2 * size, 1)) text(x + 10, r.Bottom - TextHeight(p) - 2);
        break;
    }
    default: break;
    }
}
