#pragma once

#include "mfcommon/windows/printing/core/page_model.h"

#include <QFont>
#include <QString>

#include <cstdint>

class QPainter;
class TExtInifile;
class TOstrelLogo;
class TScanData;

namespace mfwindows {

class TfmAnalysis;

// What one page of the multifocal printout keeps while it is drawn, for the section routines
// that draw its parts: the page, the record and its window, the fonts and the open userprint.ini.
struct TScanPrintPage
{
    TScanPrintPage(const QRect &Rect, QPainter &Canvas, TfmAnalysis &Form, TScanData &Data, TExtInifile &UserIni,
                   TOstrelLogo &Logo)
        : Page(Rect), Canvas(Canvas), Form(Form), Data(Data), UserIni(UserIni), Logo(Logo)
    {
    }

    TPageModel Page;
    QPainter &Canvas;
    TfmAnalysis &Form;
    TScanData &Data;
    TExtInifile &UserIni;
    TOstrelLogo &Logo;
    int Channel = 1;
    int PixelsPerCm = 0;
    bool Colored = true;
    // Empty for a standard page.
    QString Style;
    // The page kind the section routines see; a user page sets it per view.
    uint8_t Kind = 0;
    QString Title;
    // A legend's or view's own font, kept while it is drawn with the print font.
    QFont SpareFont;
    QFont PrintFont;
};

// Text on the page's canvas in its current font and pen, placed by its top left (the baseline
// lies one ascent lower), measured with the canvas device's metrics.
void PrintTextOut(QPainter &Canvas, int X, int Y, const QString &Text);
int PrintTextWidth(const QPainter &Canvas, const QString &Text);
// The cell height of the canvas font.
int PrintTextHeight(const QPainter &Canvas);
// The bottom of a user page view's title printed at the top of Panel.
int PrintViewTitleBottom(const QPainter &Canvas, const QRect &Panel);
// Centred on X: X minus half the width.
void PrintTextCentred(QPainter &Canvas, int X, int Y, const QString &Text);
// Ending at X.
void PrintTextRight(QPainter &Canvas, int X, int Y, const QString &Text);
// Cell (GDI corners) filled with the brush, the text at its top left clipped to it.
void PrintTextCell(QPainter &Canvas, const QRect &Cell, const QString &Text);
// Arial in black of cell height Height pixels (0: left as it is) and the given style.
QFont PrintArial(int Height, bool Bold, bool Italic = false, bool Underline = false);

// The page title of a page kind in the analysis state: the kind's own title or the analysis
// kind's, with the normal-mode suffix on the map pages.
QString ScanPageTitle(const TScanPrintPage &Page);

} // namespace mfwindows
