// Printing from the analysis page: the printout reads the page through a small source, and
// the print dialog comes with its preview for one request.

#include "common/dialogs/modal_runner.h"
#include "eog/main/eog_form.h"
#include "eog/print/eog_print_query_form.h"
#include "eog/print/eog_print_source.h"

#include <QLabel>
#include <QTableWidget>

#include "records/print/preview_form.h"

// Gives the printout read access to the analysis page: plots, table cells, phase captions and
// display range are fetched from the form at the moment of the call, so nothing is cached here.
// RunPrintDialog passes the one instance kept by PrintSource to the print dialog. The source holds
// a plain reference to the form and must not be used after it.
class TfmEOG::TPrintSource : public TEOGPrintSource
{
public:
    explicit TPrintSource(TfmEOG &Form) : m_form(Form) {}

    TGraph2D *Plot(TEOGPrintPlot Plot) override
    {
        switch (Plot) {
        case TEOGPrintPlot::fscpR: return m_form.fscpR;
        case TEOGPrintPlot::fscpL: return m_form.fscpL;
        case TEOGPrintPlot::sscpR: return m_form.sscpR;
        case TEOGPrintPlot::sscpL: return m_form.sscpL;
        case TEOGPrintPlot::grRespR: return m_form.grRespR;
        case TEOGPrintPlot::grRespL: return m_form.grRespL;
        case TEOGPrintPlot::grRT: return m_form.grRT;
        case TEOGPrintPlot::grRP: return m_form.grRP;
        case TEOGPrintPlot::grLT: return m_form.grLT;
        case TEOGPrintPlot::grLP: return m_form.grLP;
        }
        // Reached for a value outside the enumerators above, so callers can get null.
        return nullptr;
    }

    QString GridCell(TEOGPrintGrid Grid, int Col, int Row) const override
    {
        // The arguments arrive as column and row, while Qt's item takes row and column. A cell
        // without an item prints as empty text.
        const QTableWidgetItem *item = GridOf(Grid)->item(Row, Col);
        return item ? item->text() : QString();
    }
    int GridRowCount(TEOGPrintGrid Grid) const override { return GridOf(Grid)->rowCount(); }
    int GridColCount(TEOGPrintGrid Grid) const override { return GridOf(Grid)->columnCount(); }

    QString PhaseCaption(TEOGPrintPhase Phase) const override
    {
        return (Phase == TEOGPrintPhase::paDR ? m_form.paDR : m_form.paLL)->text();
    }
    float DisplayRange() const override { return m_form.Session().DisplayRange; }

private:
    QTableWidget *GridOf(TEOGPrintGrid Grid) const
    {
        return Grid == TEOGPrintGrid::sgSORes ? m_form.sgSORes : m_form.sgFORes;
    }

    TfmEOG &m_form;
};

TEOGPrintSource &TfmEOG::PrintSource()
{
    // Made on the first request and then reused, which keeps the returned reference valid as long
    // as the form holds it.
    if (!m_printSource) m_printSource = std::make_shared<TPrintSource>(*this);
    return *m_printSource;
}

void TfmEOG::RunPrintDialog()
{
    // Declared before the dialog that refers to it, so it is destroyed after the dialog.
    TfmPreview preview(this);
    eog::TfmPrintQuery dialog(*Record(), &PrintSource(), preview, this);
    // Only an output made counts: a cancelled dialog leaves the report unprinted.
    if (RunModal(dialog) == QDialog::Accepted) m_session->Printed = true;
}
