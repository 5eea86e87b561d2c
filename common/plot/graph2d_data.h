#pragma once

#include "common/plot/graph2d_types.h"

#include <QFont>
#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

// +infinity (bit pattern 0x7F800000) marks an empty sample: it is not drawn and breaks the
// curve.
constexpr float Graph2DEmptySample = std::numeric_limits<float>::infinity();

inline bool IsEmptySample(float v)
{
    return std::bit_cast<uint32_t>(v) == 0x7F800000u;
}

// The font of a tag: a name, a size in points, a colour and a style. Every change calls
// OnChange, so the plot that owns the font repaints.
class TGraph2DFont
{
public:
    TGraph2DFont() = default;
    TGraph2DFont(const TGraph2DFont &) = delete;
    TGraph2DFont &operator=(const TGraph2DFont &) = delete;

    const QString &Name() const { return m_name; }
    int Size() const { return m_size; }
    TColor Color() const { return m_color; }
    bool Bold() const { return m_bold; }
    bool Italic() const { return m_italic; }
    bool Underline() const { return m_underline; }

    void SetName(const QString &Name);
    void SetSize(int Size);
    void SetColor(TColor Color);
    void SetBold(bool Bold);
    void SetItalic(bool Italic);
    void SetUnderline(bool Underline);

    // The font in Qt's terms, Size in points.
    QFont ToQFont() const;

    std::function<void()> OnChange;

private:
    void Changed();

    QString m_name = QStringLiteral("Arial");
    int m_size = 10;
    TColor m_color = clWhite;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
};

// One channel: its samples (none while disabled), visibility, zero offset, scale and colour
// segments.
struct TGraph2DChannel
{
    std::vector<float> Buffer; // SampleCount samples while enabled, empty while disabled
    bool Visible = false;
    float Offset = 0;
    float Scale = 1;
    // Colour k (1..8 at index k - 1) starts at sample SegStart[k - 1]; a start of 0 ends the
    // list. The first start is never used: colour 1 starts at sample 1.
    std::array<TColor, Graph2DSegmentCount> SegColor{};
    std::array<int, Graph2DSegmentCount> SegStart{};

    bool Enabled() const { return !Buffer.empty(); }

    // The colour of sample i and the number of samples from i up to Last in that colour.
    TColor SegColorAt(int i, int Last, int &RunLength) const;
};

// One tag: a marker, line or text at a sample index and a value (or a channel's sample).
struct TGraph2DTag
{
    uint8_t Kind = 0; // 0 = none, 1..16 the drawing styles
    QString Text;
    int Index = 0;
    int Plot = 0; // channel whose sample gives y; 0 = use Value
    float Value = 0;
    TColor Color = clWhite;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    float Step = 0; // samples between the ticks of kind 12
};

struct TGraph2DCaption
{
    QString Text;
    TColor Color = clWhite;
    int Size = 8;
};
