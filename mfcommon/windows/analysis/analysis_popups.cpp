// The pop-up menus of the analysis window: the curve plots' zoom, grid, markers and signal
// processing, the maps' full-scale zoom and difference kind, and the colour legends' ranges.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/col_range_form.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "platform/delphi/delphi_math.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include <cmath>
#include <vector>

namespace mfwindows {

// Call this once per window: connect() adds a further connection each time, so a second call would
// run the handlers twice per click.
void TfmAnalysis::ConnectPopups()
{
    // Both plots share one menu. popup() returns before an item is chosen, so ScopePopupPopup
    // first stores the clicked plot in PopupPlot and sets the ticks; the item handlers run later.
    for (TGraph2D *plot : {scPlots, scGrps}) {
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint &Pos) {
            ScopePopupPopup(plot);
            ScopePopup->popup(plot->mapToGlobal(Pos));
        });
    }
    // triggered is not emitted by setChecked, so the ticks that ScopePopupPopup sets do not run
    // these handlers.
    for (QAction *item : ZoomItems)
        connect(item, &QAction::triggered, this, [this, item] { Z50Click(item); });
    for (QAction *item : GridItems)
        connect(item, &QAction::triggered, this, [this, item] { ZNoneClick(item); });
    connect(MarkerItems[0], &QAction::triggered, this, [this] { AMarkerClick(MarkerItems[0]); });
    connect(MarkerItems[1], &QAction::triggered, this, [this] { BMarkerClick(MarkerItems[1]); });
    connect(MarkerItems[2], &QAction::triggered, this, [this] { CMarkerClick(MarkerItems[2]); });
    connect(miAutomatic, &QAction::triggered, this, [this] { scmAutoClick(miAutomatic); });
    connect(ZRunDSP1, &QAction::triggered, this, [this] { ZRunDSP1Click(ZRunDSP1); });
    for (TCombView *map : {cv2DComb, cv3DComb})
        connect(map, &QWidget::customContextMenuRequested, this, [this, map](const QPoint &Pos) {
            PopupMenu3DPopup(PopupMenu3D);
            PopupMenu3D->popup(map->mapToGlobal(Pos));
        });
    connect(miFullScaleZoom, &QAction::triggered, this, [this] { P3DFullScaleZoomClick(miFullScaleZoom); });
    for (QAction *item : {miRelative, miDifference})
        connect(item, &QAction::triggered, this, [this, item] { P3DRelativClick(item); });
}

// Zoom and drag marker belong to the visible page and are read from its fields, while the grid
// state is read from the plot itself.
void TfmAnalysis::ScopePopupPopup(TGraph2D *Plot)
{
    PopupPlot = Plot;
    const bool groups = pcView->currentWidget() == tsGrps;
    const float zoom = groups ? GroupsZoom : PlotsZoom;
    // The items are tagged in percent and the fields hold factors: 0.5 ticks the item tagged 50.
    // Rounding keeps a float error from missing the match.
    for (QAction *item : ZoomItems)
        item->setChecked(std::lround(zoom * 100) == item->data().toInt());
    const int marker = groups ? GroupsDragMarker : PlotsDragMarker;
    // Markers count from 1 and the items from 0, so marker 2 ticks MarkerItems[1]. In automatic
    // mode no marker is ticked.
    for (size_t i = 0; i < MarkerItems.size(); ++i)
        MarkerItems[i]->setChecked(!miAutomatic->isChecked() && marker == int(i) + 1);
    MarkerItems[2]->setEnabled(N2Analysis);
    // GridItems must stay in the order none, lines, dots, because the index is worked out here and
    // not looked up by tag.
    const int grid = !Plot->GridEnabled() ? 0 : Plot->GridStyle() == gsDots ? 2 : 1;
    GridItems[size_t(grid)]->setChecked(true);
}

// A tag of 50 becomes the factor 0.5. The two curve pages keep separate factors; on another page
// the click changes nothing.
void TfmAnalysis::Z50Click(QAction *Item)
{
    const float zoom = float(Item->data().toInt()) / 100.0f;
    QWidget *page = pcView->currentWidget();
    if (page == tsGrps) {
        GroupsZoom = zoom;
        UpdateGroupsCurves();
        UpdateGroupsMarkers();
    } else if (page == tsPlots) {
        PlotsZoom = zoom;
        ShowPlotsPage(*cvPlots);
    }
}

// Works on the plot the menu was last opened for, or on scPlots if it has not been opened yet. Tag
// 0 only switches the grid off and leaves its style as it was.
void TfmAnalysis::ZNoneClick(QAction *Item)
{
    TGraph2D *plot = PopupPlot ? PopupPlot : scPlots;
    const int tag = Item->data().toInt();
    plot->SetGridEnabled(tag != 0);
    if (tag == 1) plot->SetGridStyle(gsLines);
    if (tag == 2) plot->SetGridStyle(gsDots);
}

namespace {

// Dragged is a reference, so the choice lands in the field of the visible page. Automatic must be
// switched off as well, or ScopePopupPopup would show no marker ticked the next time.
void ChooseMarker(QAction *Automatic, int &Dragged, int Marker, const std::array<QAction *, 3> &Items)
{
    Dragged = Marker;
    Automatic->setChecked(false);
    for (size_t i = 0; i < Items.size(); ++i)
        Items[i]->setChecked(int(i) + 1 == Marker);
}

} // namespace

void TfmAnalysis::AMarkerClick(QObject *)
{
    // The conditional yields the member itself and not a copy, which is what lets ChooseMarker
    // write to it. Pages other than the groups share PlotsDragMarker.
    ChooseMarker(miAutomatic, pcView->currentWidget() == tsGrps ? GroupsDragMarker : PlotsDragMarker, 1, MarkerItems);
}

void TfmAnalysis::BMarkerClick(QObject *)
{
    ChooseMarker(miAutomatic, pcView->currentWidget() == tsGrps ? GroupsDragMarker : PlotsDragMarker, 2, MarkerItems);
}

void TfmAnalysis::CMarkerClick(QObject *)
{
    ChooseMarker(miAutomatic, pcView->currentWidget() == tsGrps ? GroupsDragMarker : PlotsDragMarker, 3, MarkerItems);
}

void TfmAnalysis::scmAutoClick(QObject *)
{
    // The item toggles itself; the marker under the mouse is dragged while it is checked.
}

void TfmAnalysis::ZRunDSP1Click(QObject *)
{
    if (FData->Empty) return;
    auto hourglass = std::make_unique<TWaitCursor>();
    const bool groups = pcView->currentWidget() == tsGrps;
    TGraph2D &plot = groups ? *scGrps : *scPlots;
    TfmDspProz form(this);
    const uint32_t code = FData->RawData().GetModeCode();
    // Either bit of the mode code is enough to make the curves cyclic.
    form.Cyclic = (code & MfCode::Cycle) != 0 || (code & MfCode::Flicker) != 0;
    // The form shows copies: the plot keeps drawing its own traces.
    std::vector<std::vector<float>> copies;
    // The row number picks the label: on the groups page row 3 becomes "Group 3", on the plots
    // page row 2 is the sum and other rows are plain curves.
    AddVisiblePlotRows(form, plot, copies, [groups](int Row) {
        return groups     ? QStringLiteral("Group ") + QString::number(Row)
               : Row == 2 ? QStringLiteral("Sum")
                          : QStringLiteral("Curve");
    });
    // The rate is the reciprocal of the period, so 0.001 gives 1000. A period of zero or less
    // gives 0 instead of a division by zero.
    const float period = FData->RawData().GetSamplePeriod();
    form.SampleRate = period > 0 ? 1.0 / double(period) : 0;
    // The wait cursor must go before the modal dialog opens, or it would stay for as long as the
    // dialog is shown.
    hourglass.reset();
    if (form.CurveCount > 0) form.ShowModal();
    // copies is declared after form and so is destroyed before it; the curves are dropped here
    // while their data still exists.
    form.ClearCurves();
}

void TfmAnalysis::PopupMenu3DPopup(QObject *)
{
    miFullScaleZoom->setVisible(pcView->currentWidget() == ts3D && miRelNormal->isChecked());
}

void TfmAnalysis::P3DFullScaleZoomClick(QObject *)
{
    // PopupMenu3DPopup offers the item on the 3D page alone, so only that map is redrawn.
    Update3DView();
}

void TfmAnalysis::P3DRelativClick(QAction *Item)
{
    // Choosing the ticked item again must not untick it. FillCombValues reads miDifference to pick
    // the range, so the tick is set before the redraw.
    Item->setChecked(true);
    QWidget *page = pcView->currentWidget();
    if (page == ts2D)
        Update2DView();
    else if (page == ts3D)
        Update3DView();
}

void TfmAnalysis::cl2DClick(QObject *)
{
    TfmColRange dialog(this);
    if (dialog.Execute() != mrOk) return;
    // pcViewChange reads the ranges from this same ini, so without the write the next change of
    // page would bring back the old ones. Cancelling writes nothing.
    WriteColorLegendRanges(*GeneralData().ProgIni);
    for (QWidget *control : std::initializer_list<QWidget *>{cl2D, cl3D, cv2DComb, cv3DComb})
        control->update();
}

} // namespace mfwindows
