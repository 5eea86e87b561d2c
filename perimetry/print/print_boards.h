#pragma once

#include <memory>

class QRect;
class TColorLegend;
class TDartView;

namespace perimetry {

struct TPrintPage;

// A hidden board owned by the analysis window for one page, in the page's font and the dart
// mode of the Plots board.
std::unique_ptr<TDartView> NewPrintBoard(TPrintPage &Page);
// The colour legend with the page font, its bar scaled to the canvas's resolution.
void PrintColorLegend(TPrintPage &Page, TColorLegend &Legend, const QRect &Rect);
// The maker's logo without its company line.
void PrintPanelLogo(TPrintPage &Page, const QRect &Rect);

} // namespace perimetry
