/*
 * Implements change notification for the tag font and the colour lookup of a channel. The font
 * setters return early when the value is the same, so OnChange runs only for real changes.
 */
#include "common/plot/graph2d_data.h"

#include <algorithm>

void TGraph2DFont::SetName(const QString &Name)
{
    if (Name == m_name) return;
    m_name = Name;
    Changed();
}

void TGraph2DFont::SetSize(int Size)
{
    if (Size == m_size) return;
    m_size = Size;
    Changed();
}

void TGraph2DFont::SetColor(TColor Color)
{
    if (Color == m_color) return;
    m_color = Color;
    Changed();
}

void TGraph2DFont::SetBold(bool Bold)
{
    if (Bold == m_bold) return;
    m_bold = Bold;
    Changed();
}

void TGraph2DFont::SetItalic(bool Italic)
{
    if (Italic == m_italic) return;
    m_italic = Italic;
    Changed();
}

void TGraph2DFont::SetUnderline(bool Underline)
{
    if (Underline == m_underline) return;
    m_underline = Underline;
    Changed();
}

QFont TGraph2DFont::ToQFont() const
{
    QFont font(m_name);
    // Qt accepts only point sizes above zero, so smaller ones become 1.
    font.setPointSize(std::max(m_size, 1));
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    return font;
}

void TGraph2DFont::Changed()
{
    if (OnChange) OnChange();
}

// Finds the first start beyond i, which requires ascending starts. With SegStart[1] = 100,
// SegStart[2] = 0 and Last = 500, sample 40 gives the first colour for 60 samples, and sample 100
// the second for 401.
TColor TGraph2DChannel::SegColorAt(int i, int Last, int &RunLength) const
{
    for (int k = 1; k <= Graph2DSegmentCount - 1; ++k) {
        const int s = SegStart[k]; // start of colour k + 1
        if (s == 0) {
            RunLength = Last - i + 1;
            return SegColor[k - 1];
        }
        if (i < s) {
            RunLength = std::min(s - 1, Last) - i + 1;
            return SegColor[k - 1];
        }
    }
    // At or past the start of an eighth colour, which is never drawn: colour 7 runs on.
    RunLength = Last - i + 1;
    return SegColor[Graph2DSegmentCount - 2];
}
