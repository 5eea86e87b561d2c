/*
 * Draws small pictures for items whose text is a number, both in a list and as an icon. The
 * delegate lets the style paint the item without its text, calls the drawing function with the
 * number, and then writes the text beside the picture. PictureIcon runs a function of the same
 * signature on a pixmap, so one drawing function serves both. The two pattern functions save and
 * restore the painter, so their pens and brushes do not reach later drawing.
 */
#include "mfcommon/windows/acquisition/controls/picture_item_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {
// Each edge is multiplied out before dividing, so neighbouring checks share it and no gap opens. A
// width of 8 with N = 3 has edges at 0, 2, 5 and 8.
void Checks(QPainter &Canvas, const QRect &Rect, int N, bool Inverted)
{
    for (int row = 0; row < N; ++row)
        for (int col = 0; col < N; ++col) {
            const int x0 = Rect.left() + col * Rect.width() / N;
            const int x1 = Rect.left() + (col + 1) * Rect.width() / N;
            const int y0 = Rect.top() + row * Rect.height() / N;
            const int y1 = Rect.top() + (row + 1) * Rect.height() / N;
            const bool white = ((row + col) % 2 == 0) != Inverted;
            Canvas.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), white ? Qt::white : Qt::black);
        }
}
} // namespace

TPictureItemDelegate::TPictureItemDelegate(TDraw Draw, QObject *Parent)
    : QStyledItemDelegate(Parent), FDraw(std::move(Draw))
{
}

void TPictureItemDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem option(Option);
    initStyleOption(&option, Index);
    // The text is cleared after initStyleOption has filled it in. The style then paints the
    // background and selection only, and the text is not drawn twice.
    option.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &option, Painter);
    const QRect picture(Option.rect.left() + 2, Option.rect.top() + 2, kItemPicture, kItemPicture);
    // Text that is not a number converts to 0 and gets the picture for 0.
    FDraw(*Painter, picture, Index.data().toString().toInt());
    Painter->setPen(
        Option.palette.color((Option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    Painter->drawText(Option.rect.adjusted(kItemPicture + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      Index.data().toString());
}

QSize TPictureItemDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // 2 pixels stay free above and below the picture. The width grows by the same 22 pixels by
    // which paint shifts the text.
    size.setHeight(std::max(size.height(), kItemPicture + 4));
    size.setWidth(size.width() + kItemPicture + 6);
    return size;
}

QIcon PictureIcon(const std::function<void(QPainter &, const QRect &, int)> &Draw, int Value)
{
    QPixmap pixmap(kItemPicture, kItemPicture);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Draw(painter, QRect(0, 0, kItemPicture, kItemPicture), Value);
    return QIcon(pixmap);
}

void DrawPatternPicture(QPainter &Canvas, const QRect &Rect, int Pattern)
{
    Canvas.save();
    // 0 and negative numbers also give the flash.
    if (Pattern <= 1) {
        // The flash: the whole field lit, with its rays.
        Canvas.fillRect(Rect, Qt::black);
        Canvas.setPen(QPen(Qt::yellow, 1));
        const QPoint c = Rect.center();
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265358979 / 4;
            // Eight rays, 45 degrees apart, with ends cut to whole pixels: in a 16-pixel field a
            // straight ray spans 8 and a diagonal one 5 each way.
            Canvas.drawLine(c, c + QPoint(int(std::cos(a) * Rect.width() / 2), int(std::sin(a) * Rect.height() / 2)));
        }
        Canvas.setBrush(Qt::white);
        Canvas.drawEllipse(c, Rect.width() / 5, Rect.height() / 5);
    } else {
        // n checks, the left half as shown and the right half reversed.
        const QRect left(Rect.left(), Rect.top(), Rect.width() / 2, Rect.height());
        // The right half takes what the division left over: 17 pixels split into 8 and 9.
        const QRect right(Rect.left() + Rect.width() / 2, Rect.top(), Rect.width() - Rect.width() / 2, Rect.height());
        Checks(Canvas, left, Pattern, false);
        Checks(Canvas, right, Pattern, true);
    }
    Canvas.setPen(Qt::gray);
    // The flash leaves a white brush set, with which the frame would be filled and cover the
    // picture.
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas.restore();
}

void DrawPatternTypePicture(QPainter &Canvas, const QRect &Rect, int Type)
{
    Canvas.save();
    const QRect left(Rect.left(), Rect.top(), Rect.width() / 2, Rect.height());
    const QRect right(Rect.left() + Rect.width() / 2, Rect.top(), Rect.width() - Rect.width() / 2, Rect.height());
    // Every type other than 0 is drawn as on-stimulus.
    if (Type == 0) {
        // Reversal: the checks and their reverse.
        Checks(Canvas, left, 2, false);
        Checks(Canvas, right, 2, true);
    } else {
        // On-stimulus: the checks and the plain field.
        Checks(Canvas, left, 2, false);
        Canvas.fillRect(right, Qt::gray);
    }
    Canvas.setPen(Qt::gray);
    // A 1-pixel outline reaches one pixel past the given width and height, so the rectangle is
    // reduced to keep it inside.
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas.restore();
}

} // namespace mfwindows
