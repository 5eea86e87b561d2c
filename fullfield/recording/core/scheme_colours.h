#pragma once

#include "platform/delphi/tcolor.h"

// The colours of the curve plots in the three schemes: normal (dark background), bright
// background (colours exchanged by a fixed table) and dark room (everything red).

// A colour of the normal scheme as the scheme shows it; on bright background a colour outside
// the exchange table becomes black.
TColor SchemeColorOf(TColor X, bool DarkRoom, bool BrightBackground);
TColor SchemeTextColorOf(bool DarkRoom, bool BrightBackground);

// The plot colours of a scheme: background, grid and line width.
struct TSchemePlotColours
{
    TColor Background;
    TColor Grid;
    int LineWidth;
};
TSchemePlotColours SchemePlotColours(bool BrightBackground);

// The grid colour of style 0..3 (lines, dots, crosses, axis only).
TColor GridStyleColor(int Style);
