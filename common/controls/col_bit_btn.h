#pragma once

#include "platform/delphi/tcolor.h"

#include <QFlags>
#include <QImage>
#include <QPushButton>

enum TBevelStyle { bbLowered, bbNone, bbRaised };
enum TColBtnOption { bsAutoSize = 0x01, bsCenter = 0x02, bsStretch = 0x04, bsShowFocus = 0x08, bsShowKey = 0x10 };
Q_DECLARE_FLAGS(TColBtnStyle, TColBtnOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TColBtnStyle)

// A button painted by itself in any face colour, with a bevel, a glyph or picture and its
// caption on a 3 x 3 grid. It clicks on the mouse, on Space released, on Enter and on the
// accelerator of its caption ("&").
class TColBitBtn : public QPushButton
{
    Q_OBJECT

public:
    explicit TColBitBtn(QWidget *Owner = nullptr);

    // Caption position: 0 top left ... 4 centre ... 8 bottom right.
    int Alignment() const { return m_alignment; }
    void SetAlignment(int Value);
    TBevelStyle BevelStyle() const { return m_bevelStyle; }
    void SetBevelStyle(TBevelStyle Value);
    int BevelSize() const { return m_bevelSize; }
    void SetBevelSize(int Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &Value);
    // A 16-pixel-high picture is a 16 x 16 glyph, with the disabled glyph beside it.
    bool GlyphMode() const { return m_glyphMode; }
    void SetGlyphMode(bool Value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    TColBtnStyle Style() const { return m_style; }
    void SetStyle(TColBtnStyle Value);

    // The face colour with every component raised (lowered) by 64, as the bevel uses it.
    static TColor LightColor(TColor Face);
    static TColor DarkColor(TColor Face);
    // The caption without its first "&", and the accelerator character after it (null if none).
    static QString DisplayCaption(const QString &Caption, QChar *Accelerator = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void AutoSize();
    void PaintPicture(QPainter &Canvas, bool Pressed);
    void PaintCaption(QPainter &Canvas, bool Pressed);

    int m_alignment = 4;
    TBevelStyle m_bevelStyle = bbRaised;
    int m_bevelSize = 2;
    TColor m_color = clSilver;
    QImage m_picture;
    bool m_glyphMode = true;
    int m_spacing = 2;
    TColBtnStyle m_style = TColBtnStyle(bsCenter) | bsShowFocus | bsShowKey;
};
