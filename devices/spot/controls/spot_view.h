#pragma once

#include "platform/delphi/tcolor.h"

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <initializer_list>

class QPainter;

// What the spot view shows, bit 0 first. Painting reads ssfTransparent and ssfAngle.
enum TSpotShowFlag : uint8_t { ssfColored, ssfTransparent, ssfOutline, ssfPlot, ssfMarkers, ssfAngle };

// A set of TSpotShowFlag.
class TSpotShowFlags
{
public:
    constexpr TSpotShowFlags() = default;
    constexpr TSpotShowFlags(std::initializer_list<TSpotShowFlag> Flags)
    {
        for (const TSpotShowFlag f : Flags)
            m_bits = uint8_t(m_bits | Bit(f));
    }
    constexpr bool Contains(TSpotShowFlag Flag) const { return (m_bits & Bit(Flag)) != 0; }
    constexpr void Include(TSpotShowFlag Flag) { m_bits = uint8_t(m_bits | Bit(Flag)); }
    constexpr void Exclude(TSpotShowFlag Flag) { m_bits = uint8_t(m_bits & ~Bit(Flag)); }
    constexpr uint8_t Bits() const { return m_bits; }
    constexpr bool operator==(const TSpotShowFlags &) const = default;

private:
    static constexpr uint8_t Bit(TSpotShowFlag Flag) { return uint8_t(1u << Flag); }
    uint8_t m_bits = 0;
};

// Shows where a focal stimulus spot lies on the stimulator screen: the screen drawn with the
// stimulator's aspect ratio, the spot as a ring with a centre cross and, optionally, its size
// in degrees of visual angle. Positions and radius are in normalised units, -1..1 across the
// square around the drawn screen.
//
// A QRect here stands for (Left, Top, Right, Bottom) = (x, y, x + width, y + height), as in
// common/images/graph_ops.h.
class TSpotView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultScreenWidth = 800;
    static constexpr int DefaultScreenHeight = 600;

    explicit TSpotView(QWidget *Parent = nullptr);

    float PosX() const { return m_posX; }
    float PosY() const { return m_posY; }
    float Radius() const { return m_radius; }
    float FixX() const { return m_fixX; }
    float FixY() const { return m_fixY; }
    float XAngle() const { return m_xAngle; }
    TSpotShowFlags ShowFlags() const { return m_showFlags; }
    TColor RingColor() const { return m_ringColor; }

    // Positions are limited to -1..1, the radius to 0..1; each setter repaints only when the
    // stored value changes.
    void SetPosX(float Value);
    void SetPosY(float Value);
    void SetRadius(float Value);
    void SetFixX(float Value);
    void SetFixY(float Value);
    void SetXAngle(float Value);
    void SetShowFlags(TSpotShowFlags Value);
    void SetRingColor(TColor Value);
    // PosX, PosY, Radius, FixX, FixY in this order.
    void SetSpot(float X, float Y, float Radius, float FixX, float FixY);

    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    // Values below 1 become 1; repaints on change.
    void SetScreenSize(int Width, int Height);

    // The drawn screen of the control itself, edges included.
    QRect DrawnScreen() const;
    bool PointInField(int X, int Y) const;
    // The drawn screen widened or heightened on both sides to a square.
    QRect FieldSquare() const;
    double PixelToPosX(int X) const;
    double PixelToPosY(int Y) const;

    // The size text: diameter and area in degrees, "0.00" each.
    QString AngleText() const;

    // Paints the view into Rect of any canvas (screen, image, printout); Coloured false draws
    // the spot in black.
    void PaintTo(QPainter &Canvas, const QRect &Rect, bool Coloured) const;

signals:
    // A mouse press at the pixel of the control.
    void MouseDown(Qt::MouseButton Button, int X, int Y);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    QSize sizeHint() const override;

private:
    void Changed();

    float m_posX = 0;
    float m_posY = 0;
    float m_radius = 0.05f;
    float m_fixX = 0;
    float m_fixY = 0;
    float m_xAngle = 30;
    TSpotShowFlags m_showFlags{ssfColored, ssfOutline};
    TColor m_ringColor = clRed;
    int m_screenWidth = DefaultScreenWidth;
    int m_screenHeight = DefaultScreenHeight;
};
