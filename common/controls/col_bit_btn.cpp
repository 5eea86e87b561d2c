/*
 * Draws a push button entirely by itself: face, bevel, focus frame, picture and caption, in that
 * order, each over the one before. The setters limit and store a value and ask for a repaint;
 * those that can change the size needed for the picture call AutoSize first. Clicks, focus and the
 * caption text stay with QPushButton. One alignment number places both caption and picture, the
 * picture on the side opposite the caption.
 */
#include "common/controls/col_bit_btn.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

TColBitBtn::TColBitBtn(QWidget *Owner) : QPushButton(Owner)
{
    // The palette colour is copied once, so a later palette change does not alter the face.
    m_color = QColorToTColor(QApplication::palette().color(QPalette::Button));
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
}

void TColBitBtn::SetAlignment(int Value)
{
    // The caption reads this as a 3 by 3 grid: value % 3 is the column from the left, value / 3
    // the row from the top. So 7 means bottom row, centred.
    m_alignment = std::clamp(Value, 0, 8);
    update();
}

void TColBitBtn::SetBevelStyle(TBevelStyle Value)
{
    m_bevelStyle = Value;
    update();
}

void TColBitBtn::SetBevelSize(int Value)
{
    // At least 1, and counted in the insets even when the bevel style is bbNone.
    m_bevelSize = std::max(Value, 1);
    AutoSize();
    update();
}

void TColBitBtn::SetColor(TColor Value)
{
    m_color = Value;
    update();
}

void TColBitBtn::SetPicture(const QImage &Value)
{
    m_picture = Value;
    AutoSize();
    update();
}

void TColBitBtn::SetGlyphMode(bool Value)
{
    m_glyphMode = Value;
    update();
}

void TColBitBtn::SetSpacing(int Value)
{
    m_spacing = std::max(Value, 0);
    update();
}

void TColBitBtn::SetStyle(TColBtnStyle Value)
{
    m_style = Value;
    AutoSize();
    update();
}

// Adds 64 to each channel and stops at 255, since 224 + 64 = 288 would be no valid channel value.
TColor TColBitBtn::LightColor(TColor Face)
{
    const QColor c = TColorToQColor(Face);
    return QColorToTColor(
        QColor(std::min(c.red() + 64, 255), std::min(c.green() + 64, 255), std::min(c.blue() + 64, 255)));
}

TColor TColBitBtn::DarkColor(TColor Face)
{
    const QColor c = TColorToQColor(Face);
    return QColorToTColor(QColor(std::max(c.red() - 64, 0), std::max(c.green() - 64, 0), std::max(c.blue() - 64, 0)));
}

// Removes the first "&" and reports the character after it: "&Save" gives "Save" and 'S'. Without
// an "&", or with one at the very end, the accelerator is a null character.
QString TColBitBtn::DisplayCaption(const QString &Caption, QChar *Accelerator)
{
    QString text = Caption;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (Accelerator) *Accelerator = QChar();
    if (amp >= 0) {
        text.remove(amp, 1);
        if (Accelerator && amp < text.size()) *Accelerator = text.at(amp);
    }
    return text;
}

// Takes effect only with bsAutoSize and a picture: 16 x 16 pixels with a bevel of 2 make a button
// of 20 x 20.
void TColBitBtn::AutoSize()
{
    if ((m_style & bsAutoSize) && !m_picture.isNull())
        resize(m_picture.width() + 2 * m_bevelSize, m_picture.height() + 2 * m_bevelSize);
}

QSize TColBitBtn::sizeHint() const
{
    // Must stay the same formula as in AutoSize, or a layout would ask for another size than the
    // button gives itself.
    if ((m_style & bsAutoSize) && !m_picture.isNull())
        return QSize(m_picture.width() + 2 * m_bevelSize, m_picture.height() + 2 * m_bevelSize);
    const QFontMetrics fm(font());
    // A bevel of 2 and a spacing of 3 give 14, so a caption 80 pixels wide asks for 94, while one
    // of 40 stays at the minimum of 75.
    const int inset = 2 * (m_bevelSize + m_spacing) + 4;
    return QSize(std::max(75, fm.horizontalAdvance(DisplayCaption(text())) + inset), std::max(25, fm.height() + inset));
}

void TColBitBtn::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // Accepting the key keeps it from reaching the parent, where a dialog would press its
        // default button.
        Event->accept();
        if (isEnabled()) click();
        return;
    }
    QPushButton::keyPressEvent(Event);
}

void TColBitBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    const QRect r = rect();
    const QColor face = TColorToQColor(m_color);
    p.fillRect(r, face);

    if (m_bevelStyle != bbNone) {
        // Only a raised, unpressed button is lit from the top left; pressing swaps the two
        // colours, and the other bevel styles look sunken in both states.
        const bool lightTopLeft = m_bevelStyle == bbRaised && !pressed;
        const QColor light = TColorToQColor(LightColor(m_color));
        const QColor dark = TColorToQColor(DarkColor(m_color));
        const QColor topLeft = lightTopLeft ? light : dark;
        const QColor bottomRight = lightTopLeft ? dark : light;
        const int w = r.width(), h = r.height();
        // Draws one ring of one pixel per step, and stops before rings cross on a small button: at
        // a height of 6 no more than three fit. The top and left lines end a pixel early, leaving
        // those corners to the bottom and right colour.
        for (int i = 0; i < m_bevelSize && 2 * i < std::min(w, h); ++i) {
            p.fillRect(QRect(i, i, w - 2 * i - 1, 1), topLeft);
            p.fillRect(QRect(i, i, 1, h - 2 * i - 1), topLeft);
            p.fillRect(QRect(i, h - 1 - i, w - 2 * i, 1), bottomRight);
            p.fillRect(QRect(w - 1 - i, i, 1, h - 2 * i), bottomRight);
        }
    }

    if (hasFocus() && (m_style & bsShowFocus) && isEnabled()) {
        // One pixel outside the area PaintPicture fills, so the frame surrounds the picture.
        const int inset = m_bevelSize + m_spacing - 1;
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = r.adjusted(inset, inset, -inset, -inset);
        option.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }

    if (!m_picture.isNull()) PaintPicture(p, pressed);
    PaintCaption(p, pressed);
}

void TColBitBtn::PaintPicture(QPainter &Canvas, bool Pressed)
{
    const int inset = m_bevelSize + m_spacing;
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);
    if (m_glyphMode && m_picture.height() == 16) {
        // In a strip wider than 16 pixels the second 16 columns hold the image for the disabled
        // state.
        const bool second = m_picture.width() > 16 && !isEnabled();
        QImage glyph = m_picture.copy(second ? 16 : 0, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
        // The bitmap's transparent colour is the colour of its bottom-left pixel.
        const QRgb transparent = m_picture.pixel(0, m_picture.height() - 1) | 0xFF000000u;
        // Alpha is forced to opaque on both sides of the comparison, so only the colour decides.
        // The conversion to ARGB32 above makes the QRgb access valid and gives the cleared pixels
        // an alpha channel.
        for (int y = 0; y < 16; ++y) {
            auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
            for (int x = 0; x < 16; ++x)
                if ((line[x] | 0xFF000000u) == transparent) line[x] = 0;
        }
        const int y = (height() - 16) / 2 + (Pressed ? 1 : 0);
        int x = (width() - 16) / 2;
        // QRect::right() is the last pixel inside, hence the + 1: 75 pixels wide with an inset of
        // 5, the glyph starts at 70 - 16 = 54.
        if (m_alignment == 3) x = inner.right() + 1 - 16;
        if (m_alignment == 5) x = inner.left();
        Canvas.drawImage(x, y, glyph);
        return;
    }
    // Stretching wins over bsCenter and alignment, and does not keep the proportions.
    if (m_style & bsStretch) {
        Canvas.drawImage(inner, m_picture);
        return;
    }
    const int pw = m_picture.width(), ph = m_picture.height();
    int x = inner.left() + (inner.width() - pw) / 2;
    int y = inner.top() + (inner.height() - ph) / 2;
    // Starts from the centre and moves away from the caption: a caption in the bottom row (6 to 8)
    // sends the picture to the top, one in the top row (0 to 2) to the bottom.
    if (!(m_style & bsCenter)) {
        if (m_alignment == 3) x = inner.right() + 1 - pw;
        if (m_alignment == 5) x = inner.left();
        if (m_alignment >= 6) y = inner.top();
        if (m_alignment <= 2) y = inner.bottom() + 1 - ph;
    }
    Canvas.drawImage(x, y, m_picture);
}

void TColBitBtn::PaintCaption(QPainter &Canvas, bool Pressed)
{
    QChar accelerator;
    const QString caption = DisplayCaption(text(), &accelerator);
    if (caption.isEmpty()) return;
    Canvas.setFont(font());
    const QFontMetrics fm(font(), this);
    const int tw = fm.horizontalAdvance(caption);
    const int th = fm.height();
    const int inset = m_bevelSize + m_spacing;
    int x = inset;
    if (m_alignment % 3 == 1) x = (width() - tw) / 2;
    if (m_alignment % 3 == 2) x = width() - inset - tw;
    int y = inset;
    if (m_alignment / 3 == 1) y = (height() - th) / 2;
    if (m_alignment / 3 == 2) y = height() - inset - th;
    if (Pressed) {
        ++x;
        ++y;
    }
    Canvas.setBackgroundMode(Qt::TransparentMode);
    const QColor fontColor = palette().color(QPalette::Active, QPalette::ButtonText);
    if (!isEnabled()) {
        // The light copy goes first, one pixel down and right, so that the dark text drawn over it
        // looks engraved.
        Canvas.setPen(TColorToQColor(LightColor(m_color)));
        Canvas.drawText(QRect(x + 1, y + 1, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        Canvas.setPen(TColorToQColor(DarkColor(m_color)));
    } else {
        Canvas.setPen(fontColor);
    }
    Canvas.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);

    if ((m_style & bsShowKey) && !accelerator.isNull()) {
        // Removing the "&" moves the accelerator to the index where the "&" stood. For "Sa&ve"
        // that is 2, so the line runs from the width of "Sa" to that of "Sav".
        const qsizetype at = text().indexOf(QLatin1Char('&'));
        const int from = x + fm.horizontalAdvance(caption.left(at));
        const int to = x + fm.horizontalAdvance(caption.left(at + 1));
        const int underline = y + fm.height();
        Canvas.setPen(fontColor);
        // The end point belongs to the line, hence to - 1; a character without width gets none.
        if (to > from) Canvas.drawLine(from, underline, to - 1, underline);
    }
}
