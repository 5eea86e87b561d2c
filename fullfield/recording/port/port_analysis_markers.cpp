/*
 * Draws the row labels, offset lines, markers and normal ranges of the analysis curves as tags on
 * the two evaluation plots, and turns mouse work on those plots into changed markers and time
 * windows. The steps of the record own the marker positions; the tags are a picture of them that
 * UpdateMarkersAndValues clears and builds again. Handlers that change a marker, a manual flag or
 * a hide flag therefore write to the model first and then call it. A mouse drag runs through three
 * handlers that share FDragMode: press chooses the mode, move acts on it, release ends it. Tag
 * numbers come from FTagBlock and the curve slots, so UpdateAnalysisPage has to have set these up
 * first.
 */
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/math/statistics.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <tuple>

namespace {
constexpr TColor kSnrGood = 0x008000; // dark green
// A ratio of exactly 2.0 already counts as good, because the label test uses >=.
constexpr float kSnrLimit = 2.0f;
// Values of TTestPoint::Sym that MarkerKind knows; any other value gets its default tag kind.
constexpr int kSymbolCircle = 1;
constexpr int kSymbolSquare = 2;
constexpr int kSymbolTriangle = 3;

// The number of a value's point reference ("P2" gives 2), 1 when it names none.
int ReferencePoint(const QString &Ref)
{
    // The first character is dropped whatever it is. "P2" leaves "2", while "P", an empty text and
    // "P0" all end up as 1. The result has no upper limit, so the caller checks it against
    // MaxPoints.
    bool ok = false;
    const int n = Ref.mid(1).toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

// Maps a point's symbol to the tag kind that the plot draws. spEvalMouseDown lists the same kinds
// in its tag search, so a kind added here must be added there too, or its markers cannot be picked
// with the mouse.
int MarkerKind(const TTestPoint &Point)
{
    switch (Point.Sym) {
    case kSymbolCircle: return 13;
    case kSymbolSquare: return 14;
    case kSymbolTriangle: return Point.Op != 0 ? 7 : 6;
    default: return 4;
    }
}
} // namespace

// Refreshes everything that depends on marker positions. The order matters: curves and spectra are
// computed, the steps place their markers, the normal boxes and tags are built from those, and the
// value tables are filled last. It changes the steps as well as the picture, so it is more than a
// repaint.
void TfmPort::UpdateMarkersAndValues()
{
    TPortData *record = Record();
    const TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    // The row tags go before the markers are set again.
    for (TGraph2D *plot : {spEval, spEval2})
        for (int t = 1; t <= EvalRowTagLimit; ++t)
            plot->SetTagKind(t, 0);
    // The tags were cleared before this test, so a missing group leaves no row tags of the
    // previous one set.
    if (!group) return;
    // Spectra have to be ready before the label loop below, which reads each curve's
    // signal-to-noise ratio from them.
    record->ComputeCalculatedCurves();
    record->ComputeSpectra();
    // A step whose markers cannot be set keeps the ones it has; the others are set all the same.
    QString failure;
    for (int k = 1; k <= record->GetGroupStepCount(); ++k) {
        TTestSet *step = record->GetGroupStep(k);
        if (!step || !step->HasAverages()) continue;
        try {
            step->AutoSetMarkers();
        } catch (const Exception &Error) {
            // A later failure replaces an earlier one, so several failing steps lead to a single
            // message after the loop.
            failure = Error.Message();
        }
    }
    if (!failure.isEmpty()) ShowMessageText(failure);
    // The boxes are placed at the level of a reference marker, so they can be built only after the
    // steps have set their markers.
    BuildNormalBoxes(false);
    const int selected = SelectedCurve();
    // currentRow() is -1 without a selection, which gives 0 here and matches no point, since
    // points count from 1.
    const int selectedPoint = rgSelMarker->currentRow() + 1;
    // The limit of EvalMaxCurves protects the arrays indexed by c - 1 below, such as FCurveScale
    // and the group's Hide flags.
    for (int c = 1; c <= record->GetGroupCurveCount() && c <= EvalMaxCurves; ++c) {
        TTestSet *step = nullptr;
        TGraph2D *plot = nullptr;
        int row = 0, channel = 0;
        GetCurveSlot(c, step, row, plot, channel);
        if (!step) continue;
        const float *curve = step->Curve(channel);
        // A curve value v is drawn at offset + scale * v. Tags that are given a height, such as
        // the time-zero tick and the offset line, must use the same formula to lie on the curve.
        const float offset = plot->GetChanOffset(row);
        const float scale = plot->GetChanScale(row);
        const bool sweeps = step->GetAverageCount(channel) > 0;
        // The time-zero tick sits on the curve.
        const float interval = step->GetSampleInterval();
        // The time offset is the time from the first sample to time zero. With 0.02 s and an
        // interval of 0.001 s, z is 20. An interval of 0 gives 0 instead of a division by zero.
        const int z = interval > 0 ? int(Round(step->GetTimeOffset() / interval)) : 0;
        // This moves a tick that is already switched on; it does not switch one on.
        if (plot->GetTagKind(EvalTagTimeZero + row) != 0 && curve && z >= 0 && z < step->SampleCount())
            plot->SetTagValue(EvalTagTimeZero + row, offset + scale * curve[z]);
        // The row label.
        const int label = EvalLabelTag(FTagBlock, row);
        QString text = QString::number(c);
        // When the amplifier ranges differ, one grid division stands for a different voltage on
        // each curve, so the row label carries it. Drawing multiplies by the curve scale, hence
        // the division here: a grid of 10 with a scale of 2 means 5 per division.
        if (FRangesDiffer) text = FormatVolts(2, FYGrid / FCurveScale[size_t(c - 1)]) + QStringLiteral("/div  ") + text;
        TColor labelColor = SchemeColor(clWhite);
        TSpecAnalyze *spectrum = nullptr;
        if (group->ShowSNR && record->GetCurveSpectrum(c, spectrum) && spectrum) {
            const float snr = spectrum->GetResponseSNR();
            text = QStringLiteral("SNR: ") + FormatFloat(QStringLiteral("#0.#"), snr) + QLatin1Char(' ') + text;
            // Green needs both a good ratio and normal light. In the red light view the label is
            // red whatever the ratio.
            labelColor = snr >= kSnrLimit && !RedLightView() ? kSnrGood : clRed;
        }
        plot->SetTagKind(label, 9);
        // The position comes from the plot's sample count and not the step's, because the page may
        // show just a part of the recorded samples.
        plot->SetTagIndex(label, plot->SampleCount() - 5);
        plot->SetTagPlot(label, row);
        plot->SetTagText(label, text);
        plot->SetTagColor(label, labelColor);
        plot->GetTagFont(label)->SetBold(true);
        plot->GetTagFont(label)->SetColor(labelColor);
        // The offset line.
        if (sweeps && curve && miOffsetLine->isChecked()) {
            const int line = EvalOffsetLineTag(FTagBlock, row);
            int at = 0;
            // The median of the first twelfth of the samples (1-based index).
            const float median = FindMedian(curve, 1, std::max(1, step->SampleCount() / 12), at);
            plot->SetTagKind(line, 3);
            // The value set next already contains the row's offset and scale, so the tag is tied
            // to plot 0. The markers below name their row and give a sample index instead.
            plot->SetTagPlot(line, 0);
            plot->SetTagValue(line, offset + scale * median);
            plot->SetTagColor(line, SchemeColor(clWhite));
        }
        // The markers.
        if (!sweeps || channel < 1 || channel > TTestSet::MaxChannels) continue;
        // Hiding affects the drawing alone: the markers stay in the step and its values are still
        // marked for recalculation.
        const bool hidden = group->Hide[size_t(c - 1)];
        // The tag block of a row has room for FTagBlock - 2 markers; a block of 12 takes markers 1
        // to 10. spEvalMouseDown passes the same number when it turns a tag back into a point.
        for (int n = 1; n <= step->NumPoints() && n < FTagBlock - 1; ++n) {
            const TTestPoint &point = step->Point[size_t(n - 1)];
            const int marker = step->Markers[size_t(channel - 1)][size_t(n - 1)];
            if (!point.Active || marker <= 0 || hidden) continue;
            const int tag = EvalMarkerTag(FTagBlock, row, n);
            plot->SetTagKind(tag, MarkerKind(point));
            plot->SetTagIndex(tag, marker);
            plot->SetTagText(tag, point.ID);
            plot->SetTagPlot(tag, row);
            const bool dragged = FDragMode == 1 && c == selected && n == selectedPoint;
            plot->SetTagColor(tag, SchemeColor(dragged ? clLime : clWhite));
        }
        // The values follow the markers just set.
        step->ValuesOutOfDate = true;
    }
    for (TGraph2D *plot : {spEval, spEval2})
        plot->Redraw();
    // The tables come last, after the steps have been flagged as out of date, so that they can
    // show values for the new markers.
    FillValueTables();
}

// Collects one box for each marker that has both a time normal and a value normal: the time range
// gives its width, the value range its height around the reference marker. With FreeOnly the list
// is just emptied. GetNormalBand later hands the boxes out.
void TfmPort::BuildNormalBoxes(bool FreeOnly)
{
    const bool wanted = ProgBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), false);
    // This must be read before the list is cleared. Boxes that exist are rebuilt even when the
    // setting is now off, so a refresh does not drop them.
    const bool had = !FNormalBoxes.empty();
    FNormalBoxes.clear();
    TPortData *record = Record();
    if (FreeOnly || !record || !(wanted || had)) return;
    for (int c = 1; c <= record->GetGroupCurveCount() && c <= EvalMaxCurves; ++c) {
        TTestSet *step = nullptr;
        TGraph2D *plot = nullptr;
        int row = 0, channel = 0;
        GetCurveSlot(c, step, row, plot, channel);
        if (!step || channel < 1 || channel > TTestSet::MaxChannels || step->GetAverageCount(channel) <= 0) continue;
        const float *curve = step->Curve(channel);
        const float interval = step->GetSampleInterval();
        if (!curve || interval <= 0) continue;
        for (int n = 1; n <= step->NumPoints(); ++n) {
            const TTestPoint &point = step->Point[size_t(n - 1)];
            TNormal pointNormal, valueNormal;
            // VRef is a 1-based index into the step's values; the range test makes the access to
            // step->Value below valid.
            if (!point.Active || point.VRef <= 0 || point.VRef > TTestSet::MaxValues) continue;
            if (!record->GetPointNormal(n, c, pointNormal) || !record->GetValueNormal(point.VRef, c, valueNormal))
                continue;
            if (step->Markers[size_t(channel - 1)][size_t(n - 1)] <= 0) continue;
            const TTestValue &value = step->Value[size_t(point.VRef - 1)];
            // The box is measured from the lower-numbered of the two points. A value between "P1"
            // and "P2" uses marker 1, and a reference that names no point counts as 1 as well.
            const int ref = std::min(ReferencePoint(value.P1Ref), ReferencePoint(value.P2Ref));
            if (ref > TTestSet::MaxPoints) continue;
            const int refMarker = step->Markers[size_t(channel - 1)][size_t(ref - 1)];
            // Markers hold sample numbers from 1 to SampleCount(), with 0 for a marker that is not
            // set. That is why the curve is read at refMarker - 1.
            if (refMarker < 1 || refMarker > step->SampleCount()) continue;
            const float level = plot->GetChanOffset(row) + plot->GetChanScale(row) * curve[refMarker - 1];
            TNormalBox box;
            box.Plot = plot;
            // Normal times count from time zero but samples count from the start of the curve, so
            // the time offset is added. A TMin of 0.03 s with an offset of 0.02 s lies 0.05 s into
            // the curve.
            box.FromSample = PointCount(interval, step->GetTimeOffset() + pointNormal.TMin);
            box.ToSample = PointCount(interval, step->GetTimeOffset() + pointNormal.TMax);
            box.Low = level + valueNormal.VMin;
            box.High = level + valueNormal.VMax;
            FNormalBoxes.push_back(box);
        }
    }
}

// Returns the first shown box of the plot at or after the 1-based Index, and reports in More
// whether another one follows. Valid stays false when there is none. An Index below 1 starts at
// the first box.
void TfmPort::GetNormalBand(TGraph2D *Plot, int Index, TNormalTagVals &Data) const
{
    Data = {};
    int found = 0;
    for (size_t i = size_t(std::max(Index, 1) - 1); i < FNormalBoxes.size(); ++i) {
        const TNormalBox &box = FNormalBoxes[i];
        if (box.Plot != Plot || !box.Shown) continue;
        if (++found == 1) {
            Data.Valid = true;
            Data.FromIndex = box.FromSample;
            Data.ToIndex = box.ToSample;
            Data.Value1 = box.Low;
            Data.Value2 = box.High;
        } else {
            Data.More = true;
            break;
        }
    }
}

// Draws the time window of the selected marker as two edges, each made of a line and a symbol.
// Both plots are cleared first, because the curve selected before may have been on the other one.
void TfmPort::ShowMarkerRanges()
{
    for (TGraph2D *plot : {spEval, spEval2})
        for (int t = EvalTagRangeStart; t <= EvalTagRangeEndSymbol; ++t)
            plot->SetTagKind(t, 0);
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(SelectedCurve(), step, row, plot, channel);
    const int n = rgSelMarker->currentRow() + 1;
    if (cbShowRanges->isChecked() && step && n >= 1 && n <= step->NumPoints()) {
        TTestPoint &point = step->Point[size_t(n - 1)];
        // The point is a reference, so this puts the stored window in order too. Edges dragged
        // past each other, say 30 and 10, become 10 and 30.
        if (point.TMin > point.TMax) std::swap(point.TMin, point.TMax);
        const float interval = step->GetSampleInterval();
        // The window is kept in milliseconds, while the interval and time offset are in seconds. A
        // TMin of 50 with an offset of 0.02 s is 0.07 s into the curve.
        const int from = PointCount(interval, step->GetTimeOffset() + point.TMin / 1000);
        const int to = PointCount(interval, step->GetTimeOffset() + point.TMax / 1000);
        const TColor green = SchemeColor(clLime);
        for (auto [line, symbol, at] : {std::tuple{EvalTagRangeStart, EvalTagRangeStartSymbol, from},
                                        {EvalTagRangeEnd, EvalTagRangeEndSymbol, to}}) {
            plot->SetTagKind(symbol, 6);
            plot->SetTagIndex(symbol, at);
            plot->SetTagPlot(symbol, 0);
            // spEvalMouseDown uses this same height as its limit: a press below it takes hold of a
            // window edge.
            plot->SetTagValue(symbol, plot->SampleMax() / EvalOffsetUnits);
            plot->SetTagColor(symbol, green);
            plot->SetTagKind(line, 1);
            plot->SetTagIndex(line, at);
            plot->SetTagPlot(line, 0);
            plot->SetTagValue(line, plot->SampleMax() / EvalOffsetUnits);
            plot->SetTagColor(line, green);
        }
        plot->SetTagText(EvalTagRangeStart, point.ID + QStringLiteral(": ") +
                                                FormatFloat(QStringLiteral("0.##"), point.TMin) + QStringLiteral("ms"));
        plot->SetTagText(EvalTagRangeEnd,
                         QStringLiteral(" ") + FormatFloat(QStringLiteral("0.##"), point.TMax) + QStringLiteral("ms"));
    }
    for (TGraph2D *p : {spEval, spEval2})
        p->Redraw();
}

// Brings everything that depends on the selected marker up to date. Code that changes the row
// calls this itself afterwards, as UpdateAnalysisPage and the mouse handlers do.
void TfmPort::rgSelMarkerClick()
{
    ShowMarkerRanges();
    SelectMarkerColumn();
    UpdateShortTable();
    QString caption;
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    const int c = SelectedCurve();
    GetCurveSlot(c, step, row, plot, channel);
    const int n = rgSelMarker->currentRow() + 1;
    TNormal normal;
    // If any condition fails the caption stays empty, and setting it clears the text of the marker
    // selected before.
    if (!FNormalBoxes.empty() && step && n >= 1 && n <= step->NumPoints() && Record()->GetPointNormal(n, c, normal))
        caption = QStringLiteral("Normal ") + step->Point[size_t(n - 1)].ID + QStringLiteral(": ") +
                  FloatToSIText(3, normal.TMin) + QStringLiteral("s-") + FloatToSIText(3, normal.TMax) +
                  QStringLiteral("s");
    spEval->SetCaption(3, caption, SchemeTextColor(), 12);
}

void TfmPort::SelectMarkerColumn()
{
    const TTestSet *master = Record() ? Record()->GetMasterStep() : nullptr;
    const int column = master ? master->CountTablePoints(rgSelMarker->currentRow() + 1) : 0;
    if (column > 0 && sgData && sgData->currentRow() >= 0) {
        // Without the blocker, moving the table's cell would signal a selection change that was
        // not made by the user.
        const QSignalBlocker block(sgData);
        sgData->setCurrentCell(sgData->currentRow(), column);
    }
}

void TfmPort::cbManualClick()
{
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(SelectedCurve(), step, row, plot, channel);
    const int n = rgSelMarker->currentRow() + 1;
    if (!step || channel < 1 || channel > TTestSet::MaxChannels) return;
    if (cbManual->isChecked()) {
        // Checking the box marks the selected marker alone as manual.
        if (n >= 1 && n <= TTestSet::MaxPoints) step->ManualMarker[size_t(channel - 1)][size_t(n - 1)] = true;
    } else {
        // Unchecking clears the manual flags of the whole channel, not just that of the selected
        // marker.
        step->ClearManualMarkers(channel);
    }
    UpdateMarkersAndValues();
}

void TfmPort::cbNoMarkerClick()
{
    TPortData *record = Record();
    TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    const int c = SelectedCurve();
    if (!group || c < 1 || c > EvalMaxCurves) {
        // Without a group or curve there is no flag to store, so the box is cleared again, and
        // blocked signals keep that from counting as another change.
        const QSignalBlocker block(cbNoMarker);
        cbNoMarker->setChecked(false);
        return;
    }
    group->Hide[size_t(c - 1)] = cbNoMarker->isChecked();
    UpdateMarkersAndValues();
}

void TfmPort::cbShowRangesClick()
{
    ShowMarkerRanges();
}

void TfmPort::cbZTMClick()
{
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(SelectedCurve(), step, row, plot, channel);
    for (TGraph2D *p : {spEval, spEval2}) {
        if (cbZTM->isChecked() && step) {
            p->SetTagKind(EvalTagZeroTail, 1);
            // The line starts at two thirds of the curve. Multiplying first keeps the integer
            // result closer: 500 samples give 333, where dividing first would give 332.
            p->SetTagIndex(EvalTagZeroTail, step->SampleCount() * 2 / 3);
            p->SetTagColor(EvalTagZeroTail, SchemeColor(clYellow));
        } else {
            p->SetTagKind(EvalTagZeroTail, 0);
        }
        p->Redraw();
    }
}

void TfmPort::cbSplitClick()
{
    // The split decides which plot and row a curve belongs to, so the whole page is built again.
    UpdateAnalysisPage(0);
}

// Selects the curve and marker under the mouse, then chooses the drag mode: 1 moves a marker, 2 a
// window edge, 3 the zero-tail line, and 0 does nothing.
void TfmPort::spEvalMouseDown(TGraph2D *Plot, Qt::MouseButton Button, int X, int Y)
{
    if (pcTabs->currentWidget() != tsCurves || PlotPanelOnRecording()) return;
    // While a time window is shown the selection stays as it is, so that dragging an edge cannot
    // switch to another marker.
    if (!cbShowRanges->isChecked()) {
        // Kind 10 widens the search to the marker distance of the curves.
        const int tag = Plot->FindNearestTag(X, Y, TagKinds({4, 6, 7, 9, 10, 13, 14}));
        const int row = EvalTagRow(FTagBlock, tag);
        if (tag > 0 && row > 0) {
            const int curve = CurveAtRow(Plot, row);
            if (curve > 0 && curve != SelectedCurve() && curve <= rgSelChan->count()) {
                // The curve is switched before the marker, because rgSelMarkerClick below works on
                // the selected curve.
                rgSelChan->setCurrentRow(curve - 1);
                rgSelChanClick();
            }
            const int point = EvalTagPoint(FTagBlock, FTagBlock - 2, tag);
            if (point > 0 && point <= rgSelMarker->count()) {
                rgSelMarker->setCurrentRow(point - 1);
                rgSelMarkerClick();
            }
        }
    }
    FDragButton = Button;
    if (cbShowRanges->isChecked() && Plot->YToValue(Y) < Plot->SampleMax() / EvalOffsetUnits) {
        FDragMode = 2;
        // The texts hold the old times and would be wrong during the drag. ShowMarkerRanges writes
        // them again on release.
        Plot->SetTagText(EvalTagRangeStart, QString());
        Plot->SetTagText(EvalTagRangeEnd, QString());
    } else if (cbZTM->isChecked()) {
        FDragMode = 3;
    } else {
        FDragMode = SelectedCurve() > 0 && rgSelMarker->currentRow() >= 0 ? 1 : 0;
    }
}

// Mode 3 has no part here, since its line is placed when the button is released.
void TfmPort::spEvalMouseMove(TGraph2D *Plot, int X, int)
{
    if (FDragMode != 1 && FDragMode != 2) return;
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(SelectedCurve(), step, row, plot, channel);
    const int n = rgSelMarker->currentRow() + 1;
    if (!step || channel < 1 || channel > TTestSet::MaxChannels || n < 1 || n > TTestSet::MaxPoints) return;
    const int s = spEval->XToSampleIndex(X);
    if (FDragMode == 1) {
        if (step->GetAverageCount(channel) <= 0) return;
        step->Markers[size_t(channel - 1)][size_t(n - 1)] = s;
        // The manual flag must be set before the refresh, because that runs AutoSetMarkers on the
        // step and the flag is what marks this position as set by hand.
        step->ManualMarker[size_t(channel - 1)][size_t(n - 1)] = true;
        {
            const QSignalBlocker block(cbManual);
            cbManual->setChecked(true);
        }
        UpdateMarkersAndValues();
        return;
    }
    const int ms = EdgeTimeMs(s, step->GetSampleInterval(), step->GetTimeOffset());
    TTestPoint &point = step->Point[size_t(n - 1)];
    // The right button moves the end of the window, any other button the start. The button was
    // kept at the press because a move does not report it.
    const bool start = FDragButton != Qt::RightButton;
    (start ? point.TMin : point.TMax) = float(ms);
    const int line = start ? EvalTagRangeStart : EvalTagRangeEnd;
    // During the drag just the line follows the mouse; the symbol and the texts catch up on
    // release.
    Plot->SetTagIndex(line, s);
    Plot->Redraw();
}

void TfmPort::spEvalMouseUp(TGraph2D *, int X, int)
{
    if (FDragMode == 3) {
        const int s = spEval->XToSampleIndex(X);
        for (TGraph2D *p : {spEval, spEval2}) {
            p->SetTagKind(EvalTagZeroTail, 1);
            p->SetTagIndex(EvalTagZeroTail, s);
            p->SetTagColor(EvalTagZeroTail, SchemeColor(clYellow));
            p->Redraw();
        }
    }
    const bool ranges = FDragMode == 2;
    // The mode is cleared before the refresh, so a marker is no longer drawn in the drag colour.
    FDragMode = 0;
    if (ranges) {
        // This call also sorts the window's edges, so it has to run before UpdateMarkersAndValues
        // sets the markers again. A marker drag needs no work here, as every move has already
        // refreshed.
        ShowMarkerRanges();
        UpdateMarkersAndValues();
    }
}

void TfmPort::spEvalDblClick()
{
    const int count = rgSelMarker->count();
    if (count == 0) return;
    // Steps to the next marker and wraps around: with 4 markers, row 3 goes to 0, and so does -1
    // for no selection. The test for an empty list prevents a modulo by zero.
    rgSelMarker->setCurrentRow((rgSelMarker->currentRow() + 1) % count);
    rgSelMarkerClick();
}
