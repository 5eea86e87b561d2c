#pragma once

#include "platform/delphi/tcolor.h"

#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

// The maker's logo: a square-cut emblem with the company name under it. Its height always
// follows from its width; DrawLogo paints the same picture on any device, so printouts use it
// with a control that is never shown.
class TOstrelLogo : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool LogoOnly READ LogoOnly WRITE SetLogoOnly)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)

public:
    explicit TOstrelLogo(QWidget *Owner = nullptr);

    bool LogoOnly() const { return m_logoOnly; }
    // Switches the company line off (true) or on; the control's height follows.
    void SetLogoOnly(bool Value);
    QString Version() const;
    // Read-only: a written value is ignored.
    void SetVersion(const QString &) {}
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);

    int HeightForWidth(int w) const;
    int WidthForHeight(int h) const;
    // Forces the height that belongs to the width.
    void SetBounds(int Left, int Top, int Width, int Height);

    // Draws the logo into the upper width / 1.2 of Rect and, unless LogoOnly, the company line
    // below it; only Rect.width() matters. Coloured uses Color as fill and maroon for the name,
    // else white and black.
    void DrawLogo(QPainter &Canvas, const QRect &Rect, bool Colored) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return HeightForWidth(w); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool m_logoOnly = false;
    TColor m_color = clWhite;
};
