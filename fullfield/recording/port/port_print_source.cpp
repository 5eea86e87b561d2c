// The printout's view of the Analysis page: the tables and the curve plots.

#include "common/plot/graph2d.h"
#include "fullfield/recording/port/port_form.h"

#include <QTableWidget>

namespace {
// There is no default case, so a compiler can warn about a grid added to the enum but not here.
QTableWidget *GridOf(const TPortAnalysisControls &Port, TPrintGrid Grid)
{
    switch (Grid) {
    case TPrintGrid::sgData: return Port.sgData;
    case TPrintGrid::sgControls: return Port.sgControls;
    case TPrintGrid::sgComments: return Port.sgComments;
    case TPrintGrid::sgGrpVals: return Port.sgGrpVals;
    case TPrintGrid::sgNormalData: return Port.sgNormalData;
    }
    return nullptr;
}
} // namespace

// The printout reads the grids as the page would show them: made on first reading.
const QTableWidget *TfmPort::PrintGrid(TPrintGrid Grid) const
{
    // Reading is const for the printout, yet the tables may still have to be made, for instance
    // when the Analysis page has not been opened.
    const_cast<TfmPort *>(this)->EnsureAnalysisTables();
    return GridOf(*this, Grid);
}

// Takes the column first, while QTableWidget::item() wants the row first. A cell without an item
// reads as an empty text.
QString TfmPort::GridCell(TPrintGrid Grid, int Col, int Row) const
{
    const QTableWidget *grid = PrintGrid(Grid);
    const QTableWidgetItem *item = grid ? grid->item(Row, Col) : nullptr;
    return item ? item->text() : QString();
}

int TfmPort::GridRowCount(TPrintGrid Grid) const
{
    const QTableWidget *grid = PrintGrid(Grid);
    return grid ? grid->rowCount() : 0;
}

int TfmPort::GridColCount(TPrintGrid Grid) const
{
    const QTableWidget *grid = PrintGrid(Grid);
    return grid ? grid->columnCount() : 0;
}

// Asks isHidden() and not isVisible(), so a grid still counts while its page is not in front.
bool TfmPort::GridVisible(TPrintGrid Grid) const
{
    const QTableWidget *grid = PrintGrid(Grid);
    return grid && !grid->isHidden();
}

// A hidden second or reference plot comes back as nullptr, which callers must expect; spEval is
// returned even when hidden.
TGraph2D *TfmPort::AnalysisPlot(TAnalysisPlot Plot)
{
    switch (Plot) {
    case TAnalysisPlot::spEval: return spEval;
    case TAnalysisPlot::spEval2: return spEval2->isHidden() ? nullptr : spEval2;
    case TAnalysisPlot::grEvalRef: return grEvalRef->isHidden() ? nullptr : grEvalRef;
    }
    return nullptr;
}

int TfmPort::AnalysisCurveRows() const
{
    return FRowsPerPlot;
}
