#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

class QPainter;
class QRect;

namespace mfwindows {

// The size of an item's picture in the pattern boxes of the acquisition windows.
constexpr int kItemPicture = 16;

// Paints the item's picture before its text, 2 pixels inside the item; the item's text is the
// number the picture is drawn for.
class TPictureItemDelegate : public QStyledItemDelegate
{
public:
    using TDraw = std::function<void(QPainter &, const QRect &, int)>;
    TPictureItemDelegate(TDraw Draw, QObject *Parent);

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

private:
    TDraw FDraw;
};

// The picture as the box's icon too, so the closed box shows it.
QIcon PictureIcon(const std::function<void(QPainter &, const QRect &, int)> &Draw, int Value);

// Pattern n (1: the flash) as n checks and their reverse; pattern type 0 (reversal) or 1
// (on-stimulus).
void DrawPatternPicture(QPainter &Canvas, const QRect &Rect, int Pattern);
void DrawPatternTypePicture(QPainter &Canvas, const QRect &Rect, int Type);

} // namespace mfwindows
