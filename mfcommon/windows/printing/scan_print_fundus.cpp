// The fundus panel: the picture selected on the images page fitted into the panel, and with the
// overlay the segment field with its curves laid over the picture's grid.

#include "common/convert/si_text.h"
#include "common/images/graph_ops.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/scan_print_look.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "mfcommon/windows/printing/scan_print_panels.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPainter>

namespace mfwindows {

void PrintFundusPanel(TScanPrintPage &Page, const QRect &Panel, bool Overlay)
{
    TfmAnalysis &form = Page.Form;
    QPainter &canvas = Page.Canvas;
    const QString file = form.GetSelectedImageFile();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    QRect image;
    // A file that does not load leaves the panel empty, as a missing one does.
    if (!DrawPictureFileFitted(canvas, TPageModel::SubRect(Panel, 0, 0.05, 0.9, 0.95), file, image)) return;
    if (!Overlay) return;

    const std::unique_ptr<TCombView> view = NewPrintView(form);
    auto legend = std::make_unique<TRangeLegend>(&form);
    legend->hide();
    legend->SetOrientation(loVertical);
    const QRect grid = form.GetSloGridRect(Page.Data, image);
    legend->setGeometry(form.rlOverlay->geometry());
    form.SetupOverlayView(*view, legend.get(), true);
    legend->hide();
    if (form.cbOverlayGrid->isChecked()) view->SetShowFlags(view->ShowFlags().With(csfOutlines));
    canvas.setFont(Page.PrintFont);
    view->PaintToCanvas(canvas, grid, Page.Colored);
    const double scale =
        legend->FitScale(view->SegmentHeightFor(grid), double(view->PlotMax()) - double(view->PlotMin()));
    legend->SetText(FloatToSIText(3, scale) + QStringLiteral("V"));
    legend->Font().Color = PrintColor(legend->Font().Color, Page.Colored);
    legend->DrawTo(canvas, TPageModel::SubRect(grid, 0.02, 0.75, 0.06, 0.1), Page.Colored);
}

} // namespace mfwindows
