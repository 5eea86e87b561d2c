#include "mfcommon/windows/printing/scan_print_panels.h"

#include "mfcommon/windows/printing/scan_print_page.h"

// The map, image, text and curve-table panels are still to come: until they are drawn the page
// shows its header, title and footer around an empty body.

namespace mfwindows {

void PrintPlotsPanel(TScanPrintPage &, const QRect &, bool) {}
void PrintFundusPanel(TScanPrintPage &, const QRect &, bool) {}
void Print2DMap(TScanPrintPage &, const QRect &, bool) {}
void Print3DMap(TScanPrintPage &, const QRect &, bool) {}
void PrintCurveTable(TScanPrintPage &, const QRect &, bool) {}
void PrintCommentPanel(TScanPrintPage &, const QRect &) {}
void PrintStimulusPanel(TScanPrintPage &, const QRect &) {}

} // namespace mfwindows
