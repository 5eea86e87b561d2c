// The map panels of the printout: the field map with the response curves, the 2D and 3D value
// maps with their colour legends and the stimulus layout, each drawn by the field-map control.

#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d_types.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/scan_print_look.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "mfcommon/windows/printing/scan_print_panels.h"
#include "platform/delphi/delphi_math.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace mfwindows {

namespace {

constexpr uint8_t pkRawPlots = 3;
constexpr uint32_t kVepModeBit = 0x0002;

QRect Sub(const QRect &Panel, double Fx, double Fy, double Fw, double Fh)
{
    return TPageModel::SubRect(Panel, Fx, Fy, Fw, Fh);
}

// The maker's logo of a map panel; views of a user page leave it out.
void PanelLogo(TScanPrintPage &Page, const QRect &Panel)
{
    if (!Page.Style.isEmpty()) return;
    Page.Logo.DrawLogo(Page.Canvas, Sub(Panel, 0.75, 0.95, 0.05, 0.05), Page.Colored);
}

// Plots page legends drawn with the print font, their bars scaled from the plots map's height
// to the panel's.
void PrintRangeLegend(TScanPrintPage &Page, TRangeLegend &Legend, const QRect &Rect, double Scale)
{
    Legend.SetSize(int(Round(Legend.Size() * Scale)));
    Legend.Font() = PrintCombFont(Page.PrintFont);
    Legend.DrawTo(Page.Canvas, Rect, Page.Colored);
}

void PrintValueMap(TScanPrintPage &Page, const QRect &Panel, bool Relief)
{
    TfmAnalysis &form = Page.Form;
    if (Relief)
        form.Update3DView();
    else
        form.Update2DView();
    const TWindowLookScope look(form);
    TCombView &map = Relief ? *form.cv3DComb : *form.cv2DComb;
    TColorLegend &legend = Relief ? *form.cl3D : *form.cl2D;
    QPainter &canvas = Page.Canvas;
    map.Font() = PrintCombFont(Page.PrintFont);
    canvas.setFont(Page.PrintFont);
    map.PaintToCanvas(canvas, Sub(Panel, 0, 0.1, 0.9, 0.85), Page.Colored);
    PanelLogo(Page, Panel);
    // The legend as the page shows it: the limit check hides the relief's.
    if (legend.isHidden()) return;
    const QRect bar = Sub(Panel, 0.9, 0.3, 0.065, 0.4);
    legend.SetBarSize(bar.width() / 3);
    legend.Font() = PrintCombFont(Page.PrintFont);
    legend.DrawTo(canvas, bar, Page.Colored);
}

} // namespace

TWindowLookScope::TWindowLookScope(TfmAnalysis &Form)
{
    for (TRangeLegend *legend : {Form.rlPlotsTime, Form.rlPlotsVolt, Form.rlOverlay})
        m_ranges.push_back({legend, legend->Font(), legend->Size(), legend->Text(), legend->isHidden()});
    for (TColorLegend *legend : {Form.cl2D, Form.cl3D})
        m_colors.push_back({legend, legend->Font(), legend->BarSize(), legend->isHidden()});
    for (TCombView *view : {Form.cvPlots, Form.cv2DComb, Form.cv3DComb, Form.cvGrps, Form.cvFundus})
        m_maps.push_back({view, view->Font()});
}

TWindowLookScope::~TWindowLookScope()
{
    for (const TRangeLook &look : m_ranges) {
        look.Legend->Font() = look.Font;
        look.Legend->SetSize(look.Size);
        look.Legend->SetText(look.Text);
        if (look.Legend->isHidden() != look.Hidden) look.Legend->setHidden(look.Hidden);
    }
    for (const TColorLook &look : m_colors) {
        look.Legend->Font() = look.Font;
        look.Legend->SetBarSize(look.BarSize);
        if (look.Legend->isHidden() != look.Hidden) look.Legend->setHidden(look.Hidden);
    }
    for (const TMapLook &look : m_maps)
        look.View->Font() = look.Font;
}

TCombFont PrintCombFont(const QFont &Font)
{
    TCombFont font;
    font.Font = Font;
    font.Color = clBlack;
    font.Height = Font.pixelSize() > 0 ? Font.pixelSize() : int(Round(Font.pointSizeF() * 96 / 72));
    return font;
}

TColor PrintColor(TColor Color, bool Colored)
{
    if (Colored) return Color;
    const TColor grey = TColor(qGray(TColorToQColor(Color).rgb()));
    return grey | (grey << 8) | (grey << 16);
}

TCombType PrintMapType(const TfmAnalysis &Form)
{
    return Form.DartLayout ? ctDart : Form.GF1Layout ? ctGF1 : ct2D;
}

std::unique_ptr<TCombView> NewPrintView(TfmAnalysis &Form)
{
    auto view = std::make_unique<TCombView>(&Form);
    view->hide();
    return view;
}

void PrintPlotsPanel(TScanPrintPage &Page, const QRect &Panel, bool AsView)
{
    TfmAnalysis &form = Page.Form;
    TScanData &d = Page.Data;
    const TScanRawData &raw = d.RawData();
    QPainter &canvas = Page.Canvas;
    const bool rawSets = Page.Kind == pkRawPlots;
    // The normal mean, minima and maxima views print as the window shows them.
    const bool normalView = AsView && form.cbPlotsViewType->currentIndex() > 3;
    // A view of the plots page's kind, values and curves.
    const std::unique_ptr<TCombView> view = NewPrintView(form);
    TCombView &v = *view;
    v.SetCombType(PrintMapType(form));
    v.SetValDigits(form.ValueDecimals);
    v.SetInterpoled(false);
    v.SetDistortion(1.0f);
    v.Font() = PrintCombFont(Page.PrintFont);
    form.ShowPlotsPage(*form.cvPlots);
    const TWindowLookScope look(form);
    TCombView &plots = *form.cvPlots;
    v.SetResolution(plots.Resolution());
    v.SetMirroredVertical(plots.MirroredVertical());
    v.SetMirroredHorizontal(plots.MirroredHorizontal());
    // The orientation labels, when the user ini asks for them.
    TExtInifile &ini = Page.UserIni;
    if (ini.ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("PrintOrientationTags"), true))
        form.SetOrientationLabels(v, raw, Page.Channel);
    // What the view shows: as on screen, or the raw sets with their grid.
    TCombShowFlags flags;
    if (normalView) {
        flags = plots.ShowFlags();
    } else if (rawSets) {
        flags = {csfTransparent, csfValues, csfNumbers, csfPlots};
        if ((raw.GetModeCode() & kVepModeBit) != 0 && raw.GetSamplePeriod() > 0) {
            flags = flags.With(csfVEPGrid);
            v.SetGridSizeY(int(Round(0.05 / raw.GetSamplePeriod())) + 1);
        }
    } else {
        flags =
            plots.ShowFlags().With(csfTransparent).With(csfValues).With(csfNumbers).With(csfPlots).Without(csfOutlines);
    }
    if (form.cbPlotsGrad->isChecked()) {
        v.SetAngleEnd(plots.AngleEnd());
        v.SetAngleStep(plots.AngleStep());
        flags = flags.With(csfGrid);
        v.SetDistortion(raw.StimBlock.Distortion());
    } else {
        flags = flags.Without(csfGrid);
    }
    const bool values = ini.ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("PrintPlotValues"), true);
    if (!values) flags = flags.Without(csfValues);
    v.SetShowFlags(flags);
    // The plots page's ranges and the curves of the printed channel.
    v.SetPlotCount(plots.PlotCount());
    v.SetPlotMin(plots.PlotMin());
    v.SetPlotMax(plots.PlotMax());
    v.SetValMin(plots.ValMin());
    v.SetValMax(plots.ValMax());
    if (Page.Channel >= 1 && Page.Channel <= 6 && raw.IsChannelSelected(Page.Channel))
        SetCurvesOf(v, 1, d, Page.Channel);
    const int count = std::min(v.GetCombCount(), plots.GetCombCount());
    for (int s = 1; s <= count; ++s) {
        v.SetCombValue(s, plots.GetCombValue(s));
        for (int m = 0; m < TCombView::MarkerCount; ++m)
            v.SetCombMarker(s, m, plots.GetCombMarker(s, m));
        if (!rawSets) continue;
        for (int set = 2; set <= TCombView::PlotSetCount; ++set) {
            const float *curve = plots.GetCombPlot(set, s);
            if (!curve) break;
            v.SetCombPlot(set, s, curve);
        }
    }
    // The view painted into its part of the panel.
    canvas.setFont(Page.PrintFont);
    QRect area = Sub(Panel, 0, rawSets ? 0.05 : 0.1, 0.9, 0.95);
    // A user page's view title stands above the curves' frame.
    if (rawSets) area.setTop(std::max(area.top(), PrintViewTitleBottom(canvas, Panel) + 1));
    v.PaintToCanvas(canvas, area, Page.Colored);
    PanelLogo(Page, Panel);
    // The scales and values beside the curves; a normal view has none.
    if (normalView) return;
    // A plots page never laid out still divides by one pixel.
    const double scale = double(Panel.height()) / std::max(plots.height(), 1);
    PrintRangeLegend(Page, *form.rlPlotsVolt, Sub(Panel, 0.9, 0.81, 0.08, 0.05), scale);
    // The time scale and the value caption right of the curves' frame, as the volt scale.
    PrintRangeLegend(Page, *form.rlPlotsTime, Sub(Panel, 0.9, 0.91, 0.1, 0.05), scale);
    if (values) {
        canvas.setFont(Page.PrintFont);
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        PrintTextCentred(canvas, Panel.x() + int(Round(0.95 * Panel.width())),
                         Panel.y() + int(Round(0.97 * Panel.height())), form.lbPlotsVals->text());
    }
}

void Print2DMap(TScanPrintPage &Page, const QRect &Panel, bool)
{
    PrintValueMap(Page, Panel, false);
}

void Print3DMap(TScanPrintPage &Page, const QRect &Panel, bool)
{
    PrintValueMap(Page, Panel, true);
}

void PrintStimulusPanel(TScanPrintPage &Page, const QRect &Panel)
{
    TfmAnalysis &form = Page.Form;
    TScanData &d = Page.Data;
    const std::unique_ptr<TCombView> view = NewPrintView(form);
    TCombView &v = *view;
    v.SetCombType(PrintMapType(form));
    v.SetValDigits(0);
    v.SetResolution(form.cvPlots->Resolution());
    v.SetDistortion(d.RawData().StimBlock.Distortion());
    v.SetShowFlags({csfColored, csfSolid, csfOutlines, csfGrid, csfNumbers});
    v.SetCombColorOfSet(v.GetAllCombs(), PrintColor(clSilver, Page.Colored));
    const int channel = form.GetCurrentChannel();
    if (channel >= 1 && channel <= 6)
        for (int ring = 1; ring <= 6; ++ring)
            v.SetCombColorOfSet(d.GetGroupCombs(channel, ring + 1),
                                PrintColor(Graph2DChannelColors[size_t(ring)], Page.Colored));
    Page.Canvas.setFont(Page.PrintFont);
    v.PaintToCanvas(Page.Canvas, Sub(Panel, 0.1, 0.1, 0.8, 0.8), Page.Colored);
}

} // namespace mfwindows
