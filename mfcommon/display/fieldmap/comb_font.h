#pragma once

#include "platform/delphi/tcolor.h"

#include <QFont>

// A font of the field-map drawing as the drawing sets it: a family, a style, a colour and a
// height in pixels.
struct TCombFont
{
    QFont Font;
    TColor Color = clBlack;
    int Height = 11;

    // The font to paint with; a height of 0 or less paints at the default height.
    QFont PaintFont() const;
};

// Copies name, style, colour and height.
void CopyFont(const TCombFont &Source, TCombFont &Target);
// "Arial" from 8 pixels up; below, the raster "Small Font" of the original, which here is
// the same family at its pixel height.
void SetSmallFont(TCombFont &Font);
