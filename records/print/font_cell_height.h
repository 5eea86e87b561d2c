#pragma once

class QFont;

// Gives Font the cell height Height in pixels (ascent plus descent of its font file), as a
// positive font height of the original printouts meant, so a row of that height holds its text
// with descenders: the pixel size becomes Height x units per em / (ascent + descent).
void SetFontCellHeight(QFont &Font, int Height);
