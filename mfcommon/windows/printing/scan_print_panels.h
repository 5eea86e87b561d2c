#pragma once

class QRect;

namespace mfwindows {

struct TScanPrintPage;

// The body panels of the multifocal printout, each into Panel (GDI corners) of the page. AsView
// draws them as one view of a user page rather than as a full page.
void PrintPlotsPanel(TScanPrintPage &Page, const QRect &Panel, bool AsView);
void PrintFundusPanel(TScanPrintPage &Page, const QRect &Panel, bool Overlay);
void Print2DMap(TScanPrintPage &Page, const QRect &Panel, bool AsView);
void Print3DMap(TScanPrintPage &Page, const QRect &Panel, bool AsView);
// The curve table of the page kind 6 to 9; it sets the page title of its own.
void PrintCurveTable(TScanPrintPage &Page, const QRect &Panel, bool AsView);
void PrintCommentPanel(TScanPrintPage &Page, const QRect &Panel);
void PrintStimulusPanel(TScanPrintPage &Page, const QRect &Panel);

// The value tables of the page kinds 10, 14 and 15 below the header; they set the page title.
void PrintValueTable(TScanPrintPage &Page);

} // namespace mfwindows
