#pragma once

#include "mfcommon/display/fieldmap/comb_font.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/delphi/tcolor.h"

#include <QString>

#include <memory>
#include <vector>

class QFont;
class QWidget;
class TColorLegend;
class TCombView;
class TRangeLegend;

namespace mfwindows {

class TfmAnalysis;

// The fonts, sizes, bar sizes, texts and visibility of the analysis window's own maps and
// legends as they were when the scope began; a panel that draws them with the printout's
// font, or that has the window fill a view of its own, gives them back when it ends, also when
// the drawing throws.
class TWindowLookScope
{
public:
    explicit TWindowLookScope(TfmAnalysis &Form);
    ~TWindowLookScope();
    TWindowLookScope(const TWindowLookScope &) = delete;
    TWindowLookScope &operator=(const TWindowLookScope &) = delete;

private:
    struct TRangeLook
    {
        TRangeLegend *Legend;
        TCombFont Font;
        int Size;
        QString Text;
        bool Hidden;
    };
    struct TColorLook
    {
        TColorLegend *Legend;
        TCombFont Font;
        int BarSize;
        bool Hidden;
    };
    struct TMapLook
    {
        TCombView *View;
        TCombFont Font;
    };
    std::vector<TRangeLook> m_ranges;
    std::vector<TColorLook> m_colors;
    std::vector<TMapLook> m_maps;
};

// The printout's font as a font of the field maps and legends: family, style and pixel size,
// in black.
TCombFont PrintCombFont(const QFont &Font);
// A colour as the page draws it: itself on colour pages, its grey level on black-and-white
// ones, so that fills a map keeps in colour still print grey.
TColor PrintColor(TColor Color, bool Colored);
// The display type of the printout's own maps: the dartboard, the GF1 diamonds or flat hexagons
// as the window lays its maps out.
TCombType PrintMapType(const TfmAnalysis &Form);
// A field map owned by the analysis window that is never shown.
std::unique_ptr<TCombView> NewPrintView(TfmAnalysis &Form);

} // namespace mfwindows
