/*
 * Applies the colour scheme, grid style and base-line switch to the recording and analysis plots,
 * and paints the entries of the test list. Two inputs decide the colours: the dark-room flag
 * FDarkRoom and the cbBOW box. The recording plots follow both, while the analysis plots ignore
 * the dark room as long as their panel is on its own tab and are treated like recording plots once
 * it sits in paScopes. The plots must have been created before the grid style or base lines are
 * set; only ApplyColourScheme checks for that.
 */
#include "common/config/general_data.h"
#include "common/plot/graph2d.h"
#include "fullfield/recording/core/scheme_colours.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>

#include <algorithm>

namespace {
// Colours are written blue, green, red, with red in the lowest byte, so 0x0000FF is full red and
// 0xFFFF00 is blue plus green.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kDarkRed = 0x000080; // RGB(128,0,0)
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kAqua = 0xFFFF00;
constexpr TColor kSilver = 0xC0C0C0;
constexpr int kAnalysisCurves = 16;
} // namespace

TColor TfmPort::SchemeColor(TColor X) const
{
    return SchemeColorOf(X, FDarkRoom, cbBOW->isChecked());
}

TColor TfmPort::SchemeTextColor() const
{
    return SchemeTextColorOf(FDarkRoom, cbBOW->isChecked());
}

void TfmPort::SetPlotColours(TGraph2D *Plot, TColor Background, TColor Grid, int LineWidth)
{
    Plot->SetColor(Background);
    Plot->SetGridColor(Grid);
    Plot->SetLineWidth(LineWidth);
}

// In the dark room the colours and line width passed in are ignored: the plot turns black with a
// dark red grid and red curves, one pixel wide.
void TfmPort::SetRecordingPlotColours(TGraph2D *Plot, TColor Background, TColor Grid, int LineWidth)
{
    TColor curve = cbBOW->isChecked() ? kBlack : kAqua;
    if (FDarkRoom) {
        Background = kBlack;
        Grid = kDarkRed;
        LineWidth = 1;
        curve = kRed;
    }
    SetPlotColours(Plot, Background, Grid, LineWidth);
    // The configured channel count is limited to what a plot can hold, so the loop never passes a
    // channel number beyond that.
    const int channels = std::clamp(GeneralData().ChannelCount, 0, Graph2DMaxChannels);
    for (int c = 1; c <= channels; ++c) {
        Plot->SetChanColor(c, curve);
        Plot->GetTagFont(c)->SetColor(curve);
    }
    for (int i = 0; i <= 5; ++i)
        Plot->SetCaptionColor(i, curve);
}

// Does nothing until the plots exist. Call it again after the dark-room flag, the cbBOW box or the
// place of the analysis panel has changed, since all three are read here.
void TfmPort::ApplyColourScheme()
{
    if (!spAvg1) return;
    const bool bright = cbBOW->isChecked();
    const TSchemePlotColours scheme = SchemePlotColours(bright);
    for (TGraph2D *plot : {spAvg1, spAvg2, spBio1, spBio2})
        SetRecordingPlotColours(plot, scheme.Background, scheme.Grid, scheme.LineWidth);
    const bool onTab = paEval->parentWidget() != paScopes;
    TColor caption = kRed;
    TColor curves = kRed;
    for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
        if (onTab)
            SetPlotColours(plot, scheme.Background, scheme.Grid, scheme.LineWidth);
        else
            SetRecordingPlotColours(plot, scheme.Background, scheme.Grid, scheme.LineWidth);
    }
    if (onTab) {
        caption = bright ? kBlack : kWhite;
        curves = bright ? kBlack : kAqua;
    }
    grEvalRef->SetCaption(1, QStringLiteral("** Typical **"), caption, 12);
    // Comes after the plot loop, so these colours replace those SetRecordingPlotColours gave the
    // same channels.
    for (int c = 1; c <= kAnalysisCurves; ++c) {
        spEval->SetChanColor(c, curves);
        spEval2->SetChanColor(c, curves);
    }
    if (onTab) RefreshAnalysisView(0);
}

// Styles outside 0 to 3 are clamped, so 5 becomes 3. The number serves as the plots' style and as
// the index of the one menu entry that gets the check mark.
void TfmPort::SetGridStyle(int Style)
{
    Style = std::clamp(Style, 0, 3);
    const TColor grid = GridStyleColor(Style);
    const bool evalOnPage = paEval->parentWidget() == paScopes;
    for (TGraph2D *plot : {spAvg1, spAvg2, spBio1, spBio2, spEval, spEval2, grEvalRef}) {
        const bool recording = plot == spAvg1 || plot == spAvg2 || plot == spBio1 || plot == spBio2;
        plot->SetGridStyle(TGridStyle(Style));
        // The dark room turns the grid red on the recording plots, and on the analysis plots only
        // while their panel is on the recording page.
        plot->SetGridColor(FDarkRoom && (recording || evalOnPage) ? kRed : grid);
    }
    // The order has to match the style numbers the four click handlers pass.
    const std::array<QAction *, 4> entries{miGridLines, miGridDots, miGridCross, miGridAxis};
    for (int s = 0; s < 4; ++s)
        entries[size_t(s)]->setChecked(s == Style);
}

void TfmPort::miGridLinesClick()
{
    SetGridStyle(0);
}

void TfmPort::miGridDotsClick()
{
    SetGridStyle(1);
}

void TfmPort::miGridCrossClick()
{
    SetGridStyle(2);
}

void TfmPort::miGridAxisClick()
{
    SetGridStyle(3);
}

// Two menu entries stand for one switch. The clicked one already has its new state, which is
// copied to both with signals blocked so that the change does not trigger their handlers.
void TfmPort::miOffsetLineClick(QAction *Entry)
{
    const bool checked = Entry->isChecked();
    for (QAction *a : {miOffsetLine, miEOffsetLine}) {
        const QSignalBlocker block(a);
        a->setChecked(checked);
    }
    spAvg1->SetShowBaseLines(checked);
    spAvg2->SetShowBaseLines(checked);
    if (pcPort->currentWidget() == tsEval) UpdateMarkersAndValues();
}

// The background goes first so that it covers what was drawn before, then the text, then the focus
// frame. An index without an item gets only the background and the frame.
void TfmPort::clbTestsDrawItem(QPainter &Canvas, int Index, const QRect &Rect, bool Selected, bool Focused)
{
    const QColor fill =
        Selected ? TColorToQColor(FDarkRoom ? kDarkRed : kSilver) : clbTests->palette().color(QPalette::Base);
    Canvas.fillRect(Rect, fill);
    const QListWidgetItem *item = clbTests->item(Index);
    Canvas.setPen(TColorToQColor(FDarkRoom ? kRed : kBlack));
    if (item) Canvas.drawText(Rect, Qt::AlignLeft | Qt::AlignTop, item->text());
    if (Focused) {
        Canvas.setPen(QPen(TColorToQColor(FDarkRoom ? kRed : kBlack), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel past its rectangle on the right and bottom.
        // Shrinking 100 by 20 to 99 by 19 keeps the frame inside the entry.
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
}
