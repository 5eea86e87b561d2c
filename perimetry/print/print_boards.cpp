// The dartboard pages (segment curves, good/bad values against the threshold) and the 2D map
// with its colour legend, drawn by temporary boards and by the analysis window's own views.

#include "perimetry/print/print_boards.h"
#include "common/controls/ostrel_logo.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/printing/scan_print_look.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/print/print_page.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/delphi_math.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace perimetry {

namespace {

constexpr int kUserGroups = 8;
constexpr int kFirstUserGroup = 12;

// A legend drawn with the page font at its printed size; its own look comes back afterwards,
// also when the drawing throws.
template <class TLegend> class TLegendScope
{
public:
    explicit TLegendScope(TLegend &Legend) : m_legend(Legend), m_font(Legend.Font()), m_hidden(Legend.isHidden()) {}
    ~TLegendScope()
    {
        m_legend.Font() = m_font;
        if (m_legend.isHidden() != m_hidden) m_legend.setHidden(m_hidden);
    }
    TLegendScope(const TLegendScope &) = delete;
    TLegendScope &operator=(const TLegendScope &) = delete;

private:
    TLegend &m_legend;
    TCombFont m_font;
    bool m_hidden;
};

void PrintRangeLegend(TPrintPage &Page, TRangeLegend &Legend, const QRect &Rect, double Factor)
{
    const TLegendScope<TRangeLegend> scope(Legend);
    const int size = Legend.Size();
    Legend.setHidden(true);
    Legend.Font() = mfwindows::PrintCombFont(Page.PageFont);
    Legend.SetSize(int(Round(size * Factor)));
    struct TSize
    {
        TRangeLegend &Legend;
        int Size;
        ~TSize() { Legend.SetSize(Size); }
    } restore{Legend, size};
    Legend.DrawTo(Page.Canvas, Rect, Page.Colored);
}

} // namespace

std::unique_ptr<TDartView> NewPrintBoard(TPrintPage &Page)
{
    auto board = std::make_unique<TDartView>(Page.Controls.Owner);
    board->hide();
    board->setFont(PageArial(Page.ry(0.012), false));
    if (Page.Controls.dvPlots) board->SetDartMode(Page.Controls.dvPlots->DartMode());
    return board;
}

void PrintColorLegend(TPrintPage &Page, TColorLegend &Legend, const QRect &Rect)
{
    const TLegendScope<TColorLegend> scope(Legend);
    const int bar = Legend.BarSize();
    const TLegendOrientation orientation = Legend.Orientation();
    Legend.setHidden(true);
    Legend.Font() = mfwindows::PrintCombFont(Page.PageFont);
    Legend.SetBarSize(int(Round(bar * Page.Canvas.device()->logicalDpiY() / 72.0)));
    struct TBar
    {
        TColorLegend &Legend;
        int Bar;
        TLegendOrientation Orientation;
        ~TBar()
        {
            Legend.SetBarSize(Bar);
            Legend.SetOrientation(Orientation);
        }
    } restore{Legend, bar, orientation};
    QRect rect = Rect;
    if (Rect.height() > Rect.width()) {
        // A tall place takes the bar upright along its height, the texts beside it: across its
        // narrow width the bar and its three texts would run into each other. The texts end
        // within the place.
        Legend.SetOrientation(loVertical);
        const QFontMetricsF metrics(Legend.Font().PaintFont(), Page.Canvas.device());
        double widest = 0;
        for (const QString &text : {Legend.LegendMinText(), Legend.LegendMidText(), Legend.LegendMaxText()})
            widest = std::max(widest, metrics.horizontalAdvance(text));
        const int needed = Legend.BarSize() + 3 + std::abs(Legend.Font().Height) / 2 + int(std::ceil(widest)) + 1;
        if (needed > rect.width()) rect.moveLeft(rect.x() + rect.width() - needed);
    }
    Legend.DrawTo(Page.Canvas, rect, Page.Colored);
}

void PrintPanelLogo(TPrintPage &Page, const QRect &Rect)
{
    Page.Logo.SetLogoOnly(true);
    Page.Logo.DrawLogo(Page.Canvas, Rect, Page.Colored);
}

void PrintCurveBoard(TPrintPage &Page, const QRect &Box, bool GoodBad, bool Panel)
{
    TPrintControls &c = Page.Controls;
    // The view type named in the page title.
    Page.Source.PrintPlotsViewType(GoodBad ? QStringLiteral("Bad/Good") : QStringLiteral("Plots"));
    const std::unique_ptr<TDartView> board = NewPrintBoard(Page);
    TDartView &plots = *c.dvPlots;
    // Bad/good fields as values against the threshold, else the curves.
    if (GoodBad) {
        board->SetViewMode(dvmValues);
        board->SetShowFlags({dsfOutlines, dsfThreshold});
        board->SetThreshold(plots.Threshold());
        board->SetThresholdUnit(plots.ThresholdUnit());
    } else {
        board->SetViewMode(dvmPlots);
        if (Page.Kind == pkRaw)
            board->SetShowFlags({dsfOutlines});
        else if (Page.Kind == pkUserGroups)
            board->SetShowFlags({dsfColored, dsfOutlines, dsfPlotVal, dsfPlotNum});
        else
            board->SetShowFlags({dsfOutlines, dsfPlotVal, dsfPlotNum});
    }
    // The window's ranges, digits, unit and segments.
    board->SetPlotMin(plots.PlotMin());
    board->SetPlotMax(plots.PlotMax());
    board->SetValRange(plots.ValMin(), plots.ValMax());
    board->SetPlotCount(plots.PlotCount());
    board->SetValDigits(plots.ValDigits());
    board->SetValUnit(plots.ValUnit());
    for (int s = 1; s <= board->SegCount() && s <= TDartView::MaxSegs; ++s) {
        board->Segs[size_t(s)] = plots.Segs[size_t(s)];
        TColor colour = clWhite;
        if (Page.Kind == pkUserGroups) {
            colour = plots.Segs[size_t(s)].Color;
            for (int j = 1; j <= kUserGroups; ++j)
                if (Page.Data.GetGroupCombs(Page.Channel, kFirstUserGroup + j - 1).Contains(s))
                    colour = TScanData::GetGroupColor(j);
        }
        board->Segs[size_t(s)].Color = colour;
    }
    // The board painted into its part of the box.
    const QRect boardBox = Page.Kind == pkRaw          ? SubBox(Box, 0, 0.05, 0.9, 0.95)
                           : Page.Kind == pkUserGroups ? SubBox(Box, 0, 0, 1, 0.95)
                                                       : SubBox(Box, 0, 0.1, 0.9, 0.95);
    board->PaintToCanvas(Page.Canvas, boardBox, Page.Colored);
    if (!Page.Oem() && !Panel && !GoodBad) PrintPanelLogo(Page, SubBox(Box, 0.75, 0.95, 0.05, 0.05));
    // The volt and time scales, scaled from the window to the box.
    const double factor = plots.height() > 0 ? double(Box.height()) / plots.height() : 1.0;
    if (c.rlPlotsVolt) PrintRangeLegend(Page, *c.rlPlotsVolt, SubBox(Box, 0.9, 0.81, 0.08, 0.05), factor);
    // The legends and the caption stand right of the board's box, in the strip from 0.9 of
    // the box on: across the box's edge they would run out of the board's frame.
    if (c.rlPlotsTime) PrintRangeLegend(Page, *c.rlPlotsTime, SubBox(Box, 0.9, 0.91, 0.1, 0.05), factor);
    // The plots' values under the board.
    if (c.lbPlotsVals) {
        QPainter &canvas = Page.Canvas;
        canvas.setFont(Page.PageFont);
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        const QString caption = c.lbPlotsVals->text();
        // Centred in the strip; a caption wider than the strip (a small panel) gets a smaller
        // font.
        const int strip = Box.width() - int(Round(0.9 * Box.width())) - 2;
        const int width = mfwindows::PrintTextWidth(canvas, caption);
        if (width > strip && strip > 0) {
            QFont font = canvas.font();
            const double factor = 0.97 * strip / width;
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
            else
                font.setPointSizeF(font.pointSizeF() * factor);
            canvas.setFont(font);
        }
        mfwindows::PrintTextCentred(canvas, Box.x() + int(Round(0.95 * Box.width())),
                                    Box.y() + int(Round(0.97 * Box.height())), caption);
    }
}

void Print2DMap(TPrintPage &Page, const QRect &Box, bool Panel)
{
    TPrintControls &c = Page.Controls;
    Page.Source.Print2DPage();
    TDartView &map = *c.dv2D;
    Page.SpareFont = map.font();
    struct TFont
    {
        TDartView &Map;
        QFont Font;
        ~TFont() { Map.setFont(Font); }
    } restore{map, Page.SpareFont};
    map.setFont(Page.PageFont);
    map.PaintToCanvas(Page.Canvas, SubBox(Box, 0, 0.1, 0.9, 0.85), Page.Colored);
    if (!Page.Oem() && !Panel) PrintPanelLogo(Page, SubBox(Box, 0.75, 0.95, 0.05, 0.05));
    if (c.cl2D) PrintColorLegend(Page, *c.cl2D, SubBox(Box, 0.93, 0.3, 0.07, 0.4));
}

} // namespace perimetry
