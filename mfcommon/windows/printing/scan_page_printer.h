#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QRect;

namespace mfwindows {

// The drawing of one printout page of a scan record, as the preview asks for it: each program's
// printout implements it, so the preview depends on no printout of its own.
class TScanPagePrinter
{
public:
    // A page kind of a printout with kinds of its own: the dialog's page kind whose box prints
    // it, and the name its picture files are proposed with.
    struct TPageKind
    {
        int Box = 0;
        QString Name;
    };

    virtual ~TScanPagePrinter() = default;

    // The printout's own page kinds 0, 1, .. in that order; empty when its kinds are the
    // dialog's.
    virtual std::vector<TPageKind> PageKinds() const { return {}; }

    // A standard page of the kind for the channel, at PixelsPerCm, into Rect of the canvas.
    virtual void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                               const QRect &Rect) = 0;
    // A page of the user print layout named Style.
    virtual void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                                   const QRect &Rect) = 0;
};

} // namespace mfwindows
