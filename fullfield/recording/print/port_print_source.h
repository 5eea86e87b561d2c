#pragma once

#include <QRect>
#include <QString>

class QChartView;
class TCombView;
class TGraph2D;
class TRangeLegend;

// The tables of the analysis page that the printout reads.
enum class TPrintGrid { sgData, sgControls, sgComments, sgGrpVals, sgNormalData };
// The curve plots of the analysis page: left and right half of the split display, typical curves.
enum class TAnalysisPlot { spEval, spEval2, grEvalRef };

// What the printout draws of the main window's analysis page. The main window implements it;
// a part of the page the window does not have answers null or empty, and the printout then
// leaves that part out.
class TPortPrintSource
{
public:
    virtual ~TPortPrintSource() = default;

    // Cells count from 0, as in the grids.
    virtual QString GridCell(TPrintGrid Grid, int Col, int Row) const = 0;
    virtual int GridRowCount(TPrintGrid Grid) const = 0;
    virtual int GridColCount(TPrintGrid Grid) const = 0;
    virtual bool GridVisible(TPrintGrid Grid) const = 0;

    // A plot that is shown on the page, else null. The printout sets its print settings for
    // the drawing and puts the plot's own back afterwards.
    virtual TGraph2D *AnalysisPlot(TAnalysisPlot Plot) = 0;
    // Curve rows of the analysis plot.
    virtual int AnalysisCurveRows() const = 0;

    // The diagram chart (ctVoP) after its selector (rgVOP) was set to diagram Index (0-based);
    // null without one.
    virtual QChartView *ShowVoPDiagram(int Index) = 0;
    // The acuity amplitude chart (ctVAAmpl), null without one, and the acuity result (mmVAResult).
    virtual QChartView *AcuityChart() = 0;
    virtual QString AcuityResultText() const = 0;

    // The Images page: the file of the selected picture (empty: none), whether the overlay view
    // (cvFundus) is shown, the overlay rectangle in a picture drawn at Drawn, and the overlay
    // map filled into the print's own view and legend.
    virtual QString SelectedPictureFile() const = 0;
    virtual bool FundusOverlayVisible() const = 0;
    virtual QRect GetOverlayRect(const QRect &Drawn) const = 0;
    virtual void OverlayFundusMap(TCombView &View, TRangeLegend &Legend) = 0;
    // The legend of the overlay view (rlFundus), null without one.
    virtual TRangeLegend *FundusLegend() = 0;

    // Scales the analysis page for the record's current group and redraws it.
    virtual void ApplyAnalysisScale() = 0;
};
