#pragma once

#include "perimetry/analysis/print_source.h"

#include <QString>

#include <cstdint>
#include <memory>

class QPainter;
class QRect;

namespace perimetry {

// The perimetry printout: one page of the analysis window's examination onto any canvas, a
// standard page of kind 0..10 or a user page of userprint.ini, in fractions of the rectangle.
class TPervanePrintout : public TScanPrintout
{
public:
    explicit TPervanePrintout(TScanPrintSource &Source) : m_source(Source) {}

    // Kind 0..10 for the channel into Rect; PrintWidth is the output's pixels per centimetre.
    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, const QRect &Rect, bool Colored, int PrintWidth);
    // The user page StyleName of userprint.ini in the program folder.
    void PrintUserPage(const QString &StyleName, int Channel, QPainter &Canvas, const QRect &Rect, bool Colored,
                       int PrintWidth);

    // As the print dialog and the preview ask.
    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect) override;
    void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                           const QRect &Rect) override;
    std::vector<TPageKind> PageKinds() const override;
    mfwindows::TUserPageLists UserPageLists() const override;

private:
    void DrawPage(int Kind, const QString &Style, int Channel, QPainter &Canvas, const QRect &Rect, bool Colored,
                  int PrintWidth);

    TScanPrintSource &m_source;
};

// Makes this printout the one the analysis window prints with.
void InstallPervanePrintout();

} // namespace perimetry
