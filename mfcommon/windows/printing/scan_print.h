#pragma once

#include "mfcommon/windows/printing/scan_page_printer.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QPainter;
class QRect;

namespace mfwindows {

// The names of the 16 page kinds, of the 11 view kinds of a user page, of the 5 normal modes of
// a map view, and the 21 result-group names ("ALL", "R1 " .. "U8 ") of the printout.
extern const QStringList PrintPageKinds;
extern const QStringList PrintViewKinds;
extern const QStringList PrintNormalModes;
extern const QStringList PrintGroupNames;

// The built-in style of the standard ERG page.
inline constexpr const char *kStdErgStyle = "$$STDERG";

// One page of the record in the analysis window for channel 1..6 into Rect of Canvas, whose
// right and bottom count as GDI corners (Rect.x() + Rect.width()). Without an analysis window
// holding a record, and while another page is being drawn, nothing is drawn. Exceptions of the
// drawing pass to the caller.
void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored, const QRect &Rect);
// A page of the user layout Style of userprint.ini, or of "$$STDERG".
void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect);
// Both: the standard page of Kind with an empty Style, else the user page.
void DrawScanPage(uint8_t Kind, const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                  const QRect &Rect);

// The printout as the preview asks for its pages.
class TScanPrintout : public TScanPagePrinter
{
public:
    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect) override;
    void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                           const QRect &Rect) override;
};

} // namespace mfwindows
