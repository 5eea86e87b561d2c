#pragma once

#include <functional>

class QImage;
class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;
class TCheckPrint;

// One drawing routine for every target: it paints one page on the print object's canvas
// (the object is set up for the page) and says whether another page follows.
using TPageDrawer = std::function<bool(TCheckPrint &Print)>;

// A white page image whose resolution fits an A4 page of that size, so point sizes come out
// true on it (2100 x 2970 pixels: 254 dpi).
QImage CreatePageImage(int Width, int Height);
// A4, no margins, the given resolution: the page rectangle is the whole sheet.
void PreparePdfWriter(QPdfWriter &Writer, int Dpi);

// The first page into Image (the A4 image target). True when DrawPage has more pages.
bool PrintToImage(TCheckPrint &Print, QImage &Image, bool Veterinary, const TPageDrawer &DrawPage);
// Every page into the PDF, as A4 image target pages; MaxPages stops a printout that does
// not end. Returns the pages drawn, 0 when the writer could not be painted on.
[[nodiscard]] int PrintToPdf(TCheckPrint &Print, QPdfWriter &Writer, bool Veterinary, const TPageDrawer &DrawPage,
                             int MaxPages = 40);
// Every page on the printer's printable area at the printer's resolution.
[[nodiscard]] int PrintToPrinter(TCheckPrint &Print, QPrinter &Printer, bool Veterinary, const TPageDrawer &DrawPage,
                                 int MaxPages = 40);
