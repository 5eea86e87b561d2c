/*
 * Builds the analysis page for the current group and keeps its zoom and curve positions.
 * UpdateAnalysisPage does the full build: it assigns curves to plots and rows, derives their
 * scales, has the curves loaded, and finishes with selection, markers and tables.
 * ScaleAnalysisPlots turns a row height into value range, row offsets and grid, and relies on the
 * row count, slots and curve scales that the build has stored. The zoom and shift handlers take a
 * shorter path: they change a stored number, adjust the plots and refresh the markers. Groups and
 * curves count from 1, while the arrays that hold their data start at 0.
 */
#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/port/port_form.h"

#include "common/log/log_levels.h"

#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <optional>

namespace {
// ZoomEval writes the zooms to this section and LoadGroupZooms reads them back, so both have to
// use the same one.
const QString kZoomSection = QStringLiteral("AZooms");

// Curves of the group's steps before the 24-curve cut of the record.
int RawCurveCount(const TPortData &Record)
{
    // The sum is taken over the steps because a count that has already been cut could not show
    // that the group is too large.
    int curves = 0;
    for (int k = 1; k <= Record.GetGroupStepCount(); ++k)
        if (const TTestSet *step = Record.GetGroupStep(k)) curves += step->GetCurveCount();
    return curves;
}
} // namespace

// Rebuilds the page from the record; PrintMode 0 means the screen. The steps depend on each other:
// the slots give the scales, the scales and row count are needed for scaling, and FTagBlock must
// be known before markers are drawn.
void TfmPort::UpdateAnalysisPage(int PrintMode)
{
    TPortData *record = Record();
    // The group's buttons.
    WriteDebugLine(kLogWorkflow, QStringLiteral("Update Eval. page, Print Mode=") + QString::number(PrintMode));
    FPrintMode = PrintMode != 0;
    if (!record) return;
    btnNextGrp->setVisible(record->GetGroupCount() > 1);
    btnPrint->setText(
        TranslateText(record->AnalyseMode == 1 ? QStringLiteral("Spectrum Analyse") : QStringLiteral("Printout")));
    // A group with more curves than the plots hold is a program error.
    if (RawCurveCount(*record) > EvalMaxCurves) {
        // The return comes before the curve maps and scales are written, which have room for
        // EvalMaxCurves curves.
        ShowTranslatedMessage(QStringLiteral("Too many channels in group - program error"));
        return;
    }
    TEvalGrp *group = record->GetCurrentGroup();
    TTestSet *master = record->GetMasterStep();
    const int curves = record->GetGroupCurveCount();
    LoadGroupZooms();
    // The time axis of the master step.
    rgSelMarker->clear();
    const bool split = cbSplit->isChecked();
    const bool typical = miAllTypicalCurves->isChecked();
    if (master && group) {
        // Print and screen each have their own percentage of the recording to show.
        const int perc = FPrintMode ? group->PrintViewPerc : group->EvalViewPerc;
        const int shown = EvalShownSamples(master->SampleCount(), perc);
        const float shownTime = float(shown) * master->GetSampleInterval();
        const float grid = EvalXGridStep(shownTime, perc);
        const QString caption = FloatToSIText(1, grid) + QStringLiteral("s/div");
        for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
            plot->SetSampleCount(shown);
            plot->SampleTime = master->GetSampleInterval();
            // The grid is set in samples: 0.05 s at an interval of 0.001 s is 50. Without an
            // interval one division spans all shown samples, which avoids a division by zero.
            plot->SetGridSizeX(master->GetSampleInterval() > 0 ? grid / master->GetSampleInterval() : shown);
            plot->SetCaption(5, QString(), SchemeTextColor(), 10);
        }
        // The time scale is to appear once: on the reference plot when typical curves are shown,
        // otherwise on the right plot of a split page or the single one.
        if (!typical) (split ? spEval2 : spEval)->SetCaption(5, caption, SchemeTextColor(), 10);
        grEvalRef->SetCaption(5, caption, SchemeTextColor(), 10);
    }
    // The curve maps.
    FCurveMap.fill({});
    FRightCurveMap.fill({});
    FRowsPerPlot = 0;
    spEval2->setVisible(split);
    for (int c = 1; c <= curves; ++c) {
        TCurveSlot slot;
        // A curve that the record cannot resolve keeps the empty slot set above, and code that
        // meets its null step skips it.
        if (!record->GetCurve(c, slot.Channel, slot.Step)) continue;
        if (!split) {
            FCurveMap[size_t(c - 1)] = slot;
            continue;
        }
        int position = 0;
        const int side = record->FindCurveSplitSide(c, position);
        if (side == 2)
            FRightCurveMap[size_t(c - 1)] = slot;
        else
            FCurveMap[size_t(c - 1)] = slot;
        // Both plots share one row count, that of the fuller side: three curves on the left and
        // five on the right give 5. A curve with side 0 goes to the left map but adds no row.
        if (side != 0) FRowsPerPlot = std::max(FRowsPerPlot, position);
    }
    if (!split) FRowsPerPlot = curves;
    // Per-curve scales from the amplifier ranges.
    std::vector<std::optional<float>> ranges(static_cast<size_t>(curves));
    for (int c = 1; c <= curves; ++c) {
        // A curve was put into just one of the two maps, so an empty left slot means looking in
        // the right one.
        const TCurveSlot &slot =
            FCurveMap[size_t(c - 1)].Step ? FCurveMap[size_t(c - 1)] : FRightCurveMap[size_t(c - 1)];
        // Channels beyond the amplifier's own have no range; their entry stays empty and is passed
        // on to ComputeCurveScales like that.
        if (slot.Step && slot.Channel >= 1 && slot.Channel <= TTestSet::MaxAmplChannels)
            ranges[size_t(c - 1)] = slot.Step->AmplChannel[size_t(slot.Channel - 1)].Range;
    }
    const TCurveScales scales = ComputeCurveScales(ranges);
    FCurveScale = scales.Scale;
    FRangesDiffer = scales.Differ;
    // The number of tags set aside for each row follows from the number of points. Marker drawing
    // and mouse picking both calculate with it, so it must be set before either runs.
    FTagBlock = EvalTagBlock(master ? master->NumPoints() : 0);
    // The typical curves and the curves on their rows.
    grEvalRef->setVisible(typical);
    if (typical) ShowTypicalCurves();
    ArrangeAnalysisPlots();
    LoadAnalysisCurves(true);
    // The recording page's automatic range stays while the panel is shown there with
    // "Auto Range" checked.
    if (!(PlotPanelOnRecording() && cbAutoRange->isChecked())) ScaleAnalysisPlots(false, PrintMode, 0);
    // The value tables and the marker selector.
    SetupValueTables();
    // The list follows the order of the master step's points, which is why the current row plus 1
    // serves as point number everywhere on the page.
    if (master)
        for (int n = 1; n <= master->NumPoints(); ++n)
            rgSelMarker->addItem(master->Point[size_t(n - 1)].ID.left(4));
    // The first curve and marker selected, the plots scrolled back.
    if (rgSelChan->count() > 0) rgSelChan->setCurrentRow(FDefaultCurve >= 0 ? FDefaultCurve : 0);
    // The handler is called directly, so it runs even when the row was already current and the
    // list signals no change.
    rgSelChanClick();
    if (rgSelMarker->count() > 0) rgSelMarker->setCurrentRow(0);
    rgSelMarkerClick();
    {
        // The spin box goes back to 0 with signals blocked, so that the reset is not taken for a
        // request to shift a curve.
        const QSignalBlocker block(udEvalPlots);
        udEvalPlots->setValue(0);
        m_evalPlotsPosition = 0;
    }
    const bool points = master && master->NumPoints() > 0;
    cbManual->setEnabled(points);
    cbNoMarker->setEnabled(points);
    cbShowRanges->setEnabled(cbManual->isEnabled());
    // The markers and values, and the calculated-curves button.
    UpdateMarkersAndValues();
    int calculated = 0;
    // Only whether a calculated step exists matters here; the number returned through the argument
    // is not used.
    btnCalcPlots->setVisible(record->FindCalculatedStep(record->CurrentGroup, calculated) != nullptr);
    // The diagram tabs.
    UpdateDiagramTabs();
    // The Images tab, on screen only.
    if (PrintMode == 0) ShowImagesTab();
}

// Sets the value range and the place of every curve. A Scale above 0 is taken as the row height.
// Otherwise it is the group's stored view scale if UseGroupScale asks for it and there is one, or
// else the largest channel range times the group's zoom.
void TfmPort::ScaleAnalysisPlots(bool UseGroupScale, int PrintMode, float Scale)
{
    TPortData *record = Record();
    TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    if (!group) return;
    const int g = record->CurrentGroup;
    const bool print = PrintMode != 0;
    // The row height.
    float h = Scale;
    if (h <= 0) {
        if (!UseGroupScale || record->GetGroupViewScale() <= 1e-15f) {
            // A range of 100 with a zoom of 2 gives a row height of 200, so a larger zoom value
            // draws the curves smaller. The result is stored as the group's view scale for later
            // calls.
            const float zoom = g >= 1 && g <= int(FGroupZoom.size()) ? FGroupZoom[size_t(g - 1)] : 1.0f;
            h = record->GetMaxChannelRange() * zoom;
            record->SetGroupViewScale(h);
        } else {
            h = record->GetGroupViewScale();
        }
    }
    FRowHeight = h;
    const bool split = cbSplit->isChecked();
    // Split plots with equal scales have room for the rows of both.
    if (split && group->EqualScale) FRowsPerPlot = 2 * rgSelChan->count();
    // The column captions.
    const TColor captionColor = print ? clRed : SchemeTextColor();
    spEval->SetCaption(2, split ? group->LeftColNm : QString(), captionColor, 10);
    spEval2->SetCaption(2, split ? group->RightColNm : QString(), captionColor, 10);
    spEval->SetCaption(6, QString(), captionColor, 10);
    // The value range of the plots.
    const float max = float(double(FRowsPerPlot + 1) * h);
    // One row height more than there are rows leaves space at the edges: 4 rows of 100 give a
    // range of 500. A range of 0 is not passed on, and the plots keep the one they have.
    if (max > 0)
        for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
            plot->SetSampleMin(0);
            plot->SetSampleMax(max);
        }
    // Each curve's offset and scale on its row.
    FRowOffset.fill(0);
    for (int c = 1; c <= record->GetGroupCurveCount() && c <= EvalMaxCurves; ++c) {
        TTestSet *step = nullptr;
        TGraph2D *plot = nullptr;
        int row = 0, channel = 0;
        GetCurveSlot(c, step, row, plot, channel);
        if (!step) continue;
        // Shifts made by the user are kept as a number of steps, not as a voltage, so they stay in
        // proportion when the zoom changes.
        const float units = g >= 1 && g <= int(FCurveOffsets.size()) ? FCurveOffsets[size_t(g - 1)][size_t(c - 1)] : 0;
        const float offset = EvalRowOffset(FRowsPerPlot, row, h, max, units);
        FRowOffset[size_t(c - 1)] = offset;
        plot->SetChanOffset(row, offset);
        plot->SetChanScale(row, FCurveScale[size_t(c - 1)]);
        // The reference plot gets the same offset, so a typical curve stands level with the
        // measured one.
        grEvalRef->SetChanOffset(row, offset);
        if (print) {
            plot->SetChanColor(row, TColor(group->PCol[size_t(c - 1)]));
            grEvalRef->SetChanColor(row, TColor(group->PCol[size_t(c - 1)]));
        }
    }
    // The Y grid.
    FYGrid = h / 2;
    if (print && group->ScaleType < 2 && group->YPrintGrid > 1e-10f) FYGrid = group->YPrintGrid;
    // A group without channel ranges has no row height: the plots keep their grid.
    if (FYGrid > 0)
        for (TGraph2D *plot : {spEval, spEval2, grEvalRef})
            plot->SetGridSizeY(FYGrid);
    // The scale caption.
    spEval->SetCaption(0, FRangesDiffer ? QString() : FormatVolts(2, FYGrid) + QStringLiteral("/div"),
                       SchemeTextColor(), 12);
    // Removes the normal range text that rgSelMarkerClick puts into this caption.
    if (print) spEval->SetCaption(3, QString(), SchemeTextColor(), 12);
    for (TGraph2D *plot : {spEval, spEval2, grEvalRef})
        plot->Redraw();
}

void TfmPort::ArrangeAnalysisPlots()
{
    // A panel with a layout shares its width among the visible plots as the table below does.
    if (paEval->layout()) {
        // Activating applies the layout at once instead of waiting for the event loop, so the
        // plots have their new sizes when the curves are loaded and scaled.
        paEval->layout()->activate();
        return;
    }
    const TEvalArrangement a = ArrangeEvalPlots(paEval->width(), miAllTypicalCurves->isChecked(), cbSplit->isChecked());
    const int height = paEval->height();
    spEval->SetBounds(a.EvalLeft, 0, a.EvalWidth, height);
    // A width of 0 means that the arrangement has no place for this plot; its old bounds are left
    // alone.
    if (a.Eval2Width > 0) spEval2->SetBounds(a.Eval2Left, 0, a.Eval2Width, height);
    if (a.RefWidth > 0) grEvalRef->SetBounds(a.RefLeft, 0, a.RefWidth, height);
}

bool TfmPort::PlotPanelOnRecording() const
{
    // The panel can be moved between the two pages, and its present parent tells where it is.
    return paEval->parentWidget() == paScopes;
}

bool TfmPort::RedLightView() const
{
    return FDarkRoom && PlotPanelOnRecording();
}

// Fills the zoom of each group from the program settings. UpdateAnalysisPage calls this on each
// build, so a zoom that was not written to the settings would be lost there.
void TfmPort::LoadGroupZooms()
{
    const TPortData *record = Record();
    const int groups = record ? record->GetGroupCount() : 0;
    // The shifts are not stored in the settings. They are cleared when the number of groups
    // changes and otherwise survive a rebuild of the page.
    if (groups != int(FGroupZoom.size())) {
        FGroupZoom.assign(size_t(groups), 1.0f);
        FCurveOffsets.assign(size_t(groups), std::array<float, EvalMaxCurves>{});
    }
    const TExtInifile *ini = GeneralData().ProgIni;
    for (int g = 1; g <= groups; ++g) {
        // Without a settings file or an entry the zoom is 1. What was read passes through
        // LimitStoredZoom before use.
        const float stored = ini ? float(ini->ReadFloat(kZoomSection, ZoomKey(record->ShortName, g), 1.0)) : 1.0f;
        FGroupZoom[size_t(g - 1)] = LimitStoredZoom(stored);
    }
}

void TfmPort::ZoomEval(QObject *Sender)
{
    TPortData *record = Record();
    const int g = record ? record->CurrentGroup : 0;
    if (g < 1 || g > int(FGroupZoom.size())) return;
    float &zoom = FGroupZoom[size_t(g - 1)];
    if (Sender == btnZoomReset) {
        zoom = 1.0f;
        // Reset also returns every curve of the group to its own row position.
        FCurveOffsets[size_t(g - 1)].fill(0);
    } else if (Sender == btnEPlus || Sender == btnEMinus) {
        zoom = StepZoom(Sender == btnEPlus, zoom);
    } else {
        // An unknown sender leaves before anything is written or drawn.
        return;
    }
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteFloatExp(kZoomSection, ZoomKey(record->ShortName, g), zoom);
    // Passing neither a scale nor the group's stored one makes the row height come from the new
    // zoom.
    ScaleAnalysisPlots(false, 0, 0);
    UpdateMarkersAndValues();
}

// Moves the selected curve up or down by one step without rebuilding the page.
void TfmPort::udEvalPlotsClick(bool Up)
{
    TPortData *record = Record();
    const int c = SelectedCurve();
    const int g = record ? record->CurrentGroup : 0;
    if (pcTabs->currentWidget() != tsCurves || c < 1 || g < 1 || g > int(FCurveOffsets.size())) return;
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(c, step, row, plot, channel);
    if (!step) return;
    const float delta = Up ? 1.0f : -1.0f;
    FCurveOffsets[size_t(g - 1)][size_t(c - 1)] += delta;
    // The step count and the finished offset are changed together. The plot uses the offset now,
    // and the next ScaleAnalysisPlots works it out again from the count.
    FRowOffset[size_t(c - 1)] += plot->SampleMax() / EvalOffsetUnits * delta;
    plot->SetChanOffset(row, FRowOffset[size_t(c - 1)]);
    grEvalRef->SetChanOffset(row, FRowOffset[size_t(c - 1)]);
    // The offset line, the time-zero tick and the normal boxes contain the row offset, so they
    // have to be set again.
    UpdateMarkersAndValues();
}

void TfmPort::RefreshAnalysisView(int Mode)
{
    TPortData *record = Record();
    {
        // Setting the box with signals blocked avoids a page build of its own, since one follows
        // at the end anyway.
        const QSignalBlocker block(cbSplit);
        cbSplit->setChecked(record && record->HasRightSplit());
    }
    if (record && miAllTypicalCurves->isVisible()) {
        // The typical curves are loaded first because their number decides whether the menu entry
        // can be enabled and checked.
        LoadTypicalCurves(false);
        const TEvalGrp *group = record->GetCurrentGroup();
        miAllTypicalCurves->setEnabled(FTypCurveCount > 0);
        miAllTypicalCurves->setChecked(FTypCurveCount > 0 && group && group->RefPlots);
    }
    UpdateAnalysisPage(Mode);
}

// Builds the page for printing and then applies the scale type of the group: type 0 takes the
// scale from the normals, type 1 the group's own value, and other types leave the scale at 0.
void TfmPort::ApplyAnalysisScale()
{
    TPortData *record = Record();
    if (!record) return;
    float scale = 0;
    switch (record->GetGroupScaleType()) {
    case 0: scale = record->GetGroupScaleFromNormals(); break;
    case 1: scale = record->GetGroupNormal() > 0 ? record->GetGroupNormal() : 0; break;
    default: break;
    }
    RefreshAnalysisView(1);
    UpdateCaption();
    // This has to follow the refresh, whose own call of ScaleAnalysisPlots overwrites the stored
    // view scale.
    if (scale > 0) record->SetGroupViewScale(scale);
    // With a scale of 0 the row height falls back to channel range times zoom.
    ScaleAnalysisPlots(scale > 0, 1, scale);
}

void TfmPort::RefreshAllPages()
{
    FillProgramList();
    RefreshAnalysisView(0);
    UpdateRecordingPage();
}

// The combined view: the recording page's zoom buttons and automatic range act on the analysis
// plots shown inside the recording area.
void TfmPort::AnalysisZoom(const QString &Button)
{
    // The button is found by its visible text, so the captions on both pages must match exactly. A
    // text that fits none of the three does nothing.
    for (QPushButton *button : {btnEPlus, btnEMinus, btnZoomReset})
        if (button->text() == Button) {
            ZoomEval(button);
            return;
        }
}

float TfmPort::AnalysisScale() const
{
    // This is the row height from the last ScaleAnalysisPlots call, before any curve scale is
    // applied.
    return FRowHeight;
}

float TfmPort::LargestRecordAmplitude() const
{
    const TPortData *record = Record();
    // Without a record the amplitude is 0.
    return record ? record->GetMaxPeakToPeak() : 0;
}
