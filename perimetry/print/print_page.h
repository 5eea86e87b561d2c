#pragma once

// What one page of the perimetry printout keeps while it is drawn, and the routines that draw
// its parts: the frame (header, title, footer), the dartboards and 2D map, the curve pages and
// the value tables.

#include "mfcommon/windows/printing/core/page_model.h"
#include "perimetry/analysis/print_source.h"

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class TOstrelLogo;

namespace perimetry {

class TScanData;

// Page kinds.
enum TPrintPageKind : int {
    pkPlots = 0,
    pkRaw = 1,
    pk2D = 2,
    pkGoodBad = 3,
    pkSegments = 4,
    pkRings = 5,
    pkQuadrants = 6,
    pkUserGroups = 7,
    pkWaveTable = 8,
    pkValueTable = 9,
    pkGroupTable = 10,
    pkPageKinds = 11
};

struct TPrintPage
{
    TPrintPage(const QRect &Rect, QPainter &Canvas, TScanPrintSource &Source, TOstrelLogo &Logo);

    mfwindows::TPageModel Page;
    QPainter &Canvas;
    TScanPrintSource &Source;
    TScanData &Data;
    TPrintControls Controls;
    TOstrelLogo &Logo;
    int Channel = 1;
    int PrintWidth = 0;
    bool Colored = true;
    // Empty for a standard page.
    QString Style;
    int Kind = pkPlots;
    QString Title;
    bool FirstRow = false;
    double RangeFactor = 1;
    QFont PageFont;
    QFont SpareFont;

    int rx(double F) const;
    int ry(double F) const;
    bool Oem() const { return Source.PrintOemBranding(); }
};

// Arial, black, with a cell height of Height pixels (0: as it is).
QFont PageArial(int Height, bool Bold, bool Italic = false, bool Underline = false);
// Inside a box: left + round(w x), top + round(h y), width round(w W), height round(h H), w and h
// the box's width and height.
QRect SubBox(const QRect &Box, double X, double Y, double W, double H);

void PrintHeader(TPrintPage &Page);
void PrintFooter(TPrintPage &Page);
// The title of a standard page by the current analysis kind and the window's views.
QString StandardTitle(TPrintPage &Page);
void PrintTitle(TPrintPage &Page);

// The curve dartboard (good/bad: the values against the threshold) into Box.
void PrintCurveBoard(TPrintPage &Page, const QRect &Box, bool GoodBad, bool Panel);
void Print2DMap(TPrintPage &Page, const QRect &Box, bool Panel);
// Segments, rings, quadrants or user groups by the page kind.
void PrintCurvePage(TPrintPage &Page, const QRect &Box, bool Panel);
// Tables 8, 9 and 10 by the page kind.
void PrintValueTable(TPrintPage &Page);

} // namespace perimetry
