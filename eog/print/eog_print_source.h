#pragma once

#include <QString>

class TGraph2D;

// The plots of the main window that the EOG printout paints onto its page.
enum class TEOGPrintPlot { fscpR, fscpL, sscpR, sscpL, grRespR, grRespL, grRT, grRP, grLT, grLP };
// The result grids of the analysis page.
enum class TEOGPrintGrid { sgSORes, sgFORes };
// The phase panels whose captions label the bars above the SO curves.
enum class TEOGPrintPhase { paDR, paLL };

// What the EOG printout reads of the main window. The main window implements it; a plot the
// window does not have answers null and is left out of the page.
class TEOGPrintSource
{
public:
    virtual ~TEOGPrintSource() = default;

    virtual TGraph2D *Plot(TEOGPrintPlot Plot) = 0;
    // Cells count from 0, as in the grids; outside the grid an empty text.
    virtual QString GridCell(TEOGPrintGrid Grid, int Col, int Row) const = 0;
    virtual int GridRowCount(TEOGPrintGrid Grid) const = 0;
    virtual int GridColCount(TEOGPrintGrid Grid) const = 0;
    virtual QString PhaseCaption(TEOGPrintPhase Phase) const = 0;
    // The amplifier range of the trace display, in volts.
    virtual float DisplayRange() const = 0;
};
