// The plots page: the current channel as a field of segment curves, the curve view of one
// segment and one group with their draggable markers, the lists, legends and the info memo.

#include "common/controls/color_string_grid.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/geometry/siro_comb.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/plots_rules.h"
#include "mfcommon/windows/normals/internal_normal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

// The kinds a visible marker can have on the curve plot; kind 0 is given to markers that are not
// wanted. scPlotsMouseDown searches for exactly these three, so a new kind has to be added there
// as well to be draggable.
constexpr int kTagPlain = 4;
constexpr int kTagAutomatic = 6;
constexpr int kTagManual = 7;
// The map's first plot set is the record itself, which the curve plot shows as trace 1. The
// remaining sets become the traces from 3 on, because trace 2 belongs to the group.
constexpr int kOverlayTraces = TCombView::PlotSetCount - 1;
constexpr TColor kLightBlue = clAqua;

QString T(const QString &Text)
{
    return TranslateText(Text);
}

// Marker 1 is light blue and marker 2 yellow; the baseline marker 0 and marker 3 share white.
TColor MarkerColor(int Marker)
{
    switch (Marker) {
    case 1: return kLightBlue;
    case 2: return clYellow;
    default: return clWhite;
    }
}

// Curve Samples of a record padded (or cut) to the map's curve points.
const float *FitCurve(std::span<const float> Curve, int Points, std::vector<float> &Buffer)
{
    // The result points into Curve or into Buffer, so both must live, and Buffer must stay
    // unchanged, as long as the pointer is used. A longer curve is not shortened; the caller
    // simply reads no more than Points samples.
    if (int(Curve.size()) >= Points) return Curve.data();
    // Padding repeats the last sample so that the curve ends flat: 1, 2, 5 fitted to five points
    // becomes 1, 2, 5, 5, 5. An empty curve becomes a line at zero.
    Buffer.assign(size_t(std::max(Points, 0)), Curve.empty() ? 0.0f : Curve.back());
    std::copy(Curve.begin(), Curve.end(), Buffer.begin());
    return Buffer.data();
}

} // namespace

// Hands one curve per map field to a plot set. Each segment has its own buffer because all
// pointers must be valid together when SetPlots receives them. Fields beyond the record's segments
// keep a null pointer.
void SetCurvesOf(TCombView &View, int Set, TScanData &Data, int Channel)
{
    const int count = std::min(View.GetCombCount(), Data.RawData().GetSegmentCount());
    std::vector<std::vector<float>> buffers(size_t(View.GetCombCount()));
    std::vector<const float *> curves(size_t(View.GetCombCount()), nullptr);
    for (int s = 1; s <= count; ++s)
        curves[size_t(s - 1)] = FitCurve(Data.GetCombCurve(Channel, s), View.PlotCount(), buffers[size_t(s - 1)]);
    View.SetPlots(Set, curves.data());
}

namespace {

// Also asked about the kept and the reference record with the channel of the shown one, since
// either may lack that channel.
bool Recorded(TScanData &Data, int Channel)
{
    return !Data.Empty && Channel >= 1 && Channel <= 6 && Data.RawData().IsChannelSelected(Channel);
}

} // namespace

// Gate for the routines of this page. FData is tested first because Recorded takes a reference.
bool TfmAnalysis::PlotsChannelReady()
{
    return FData && Recorded(*FData, FData->CurrentChannel);
}

void TfmAnalysis::InitPlotsGraph()
{
    cbPlotsViewType->setCurrentIndex(pvtPlots);
    for (int k = 1; k <= 2; ++k) {
        scPlots->SetChanEnabled(k, true);
        scPlots->SetChanVisible(k, true);
        // TagOfMarker gives each pair of trace and marker its own tag on the curve plot;
        // MarkerOfTag turns a tag back into the pair when the mouse hits one.
        for (int m = 0; m <= 3; ++m)
            scPlots->SetTagColor(TagOfMarker(k, m), MarkerColor(m));
    }
    static constexpr TColor kWindowColors[6] = {clWhite, clWhite, clTeal, clTeal, clOlive, clOlive};
    // Tag 379 takes the first colour and tag 384 the last, so the six tags are coloured in pairs.
    for (int t = 379; t <= 384; ++t)
        scPlots->SetTagColor(t, kWindowColors[t - 379]);
    // Trace 1 is the curve of the selected segment, trace 2 that of its group.
    scPlots->SetChanColor(1, clGreen);
    scPlots->SetChanColor(2, clRed);
    scPlots->SetGridEnabled(true);
    scPlots->SetSampleMin(0);
}

// Fits the map, the segment box and the time axis to the layout of the current record and resets
// the selection. ShowPlotsPage relies on this having run, since it takes the number of fields and
// curve points from the map.
void TfmAnalysis::SetupCombView(TCombView &View)
{
    TScanRawData &raw = FData->RawData();
    View.SetCombType(DartLayout ? ctDart : GF1Layout ? ctGF1 : ct2D);
    View.SetResolution(CombCountToRes(raw.GetSegmentCount()));
    // A record without a view angle is drawn as if it had 30 degrees. The rings then aim at a
    // third of it, 10 degrees, rounded to the 1-2-5 series.
    const float angle = raw.StimBlock.ViewAngle() != 0 ? raw.StimBlock.ViewAngle() : 30.0f;
    View.SetAngleEnd(angle);
    View.SetAngleStep(float(std::round(RoundTo125(angle / 3.0))));
    View.SetPlotCount(raw.GetPlotLen());
    const int count = raw.GetSegmentCount();
    {
        // Clearing and refilling change the current index, which would otherwise call the box's
        // change handler and redraw a page that is only half set up.
        const QSignalBlocker quiet(cbPlotsComb);
        cbPlotsComb->clear();
        for (int s = 1; s <= count; ++s)
            cbPlotsComb->addItem(QString::number(s));
    }
    // At least one sample, because the marker positions are later clamped between 1 and
    // SampleCount().
    scPlots->SetSampleCount(std::max(raw.GetPlotLen(), 1));
    const float step = NiceStepSize(4, raw.GetCTime());
    // The grid is given in samples: a step of 0.02 s at a period of 0.001 s is 20 samples. Without
    // a sample period the size is 0 instead of a division by zero.
    scPlots->SetGridSizeX(raw.GetSamplePeriod() > 0 ? step / raw.GetSamplePeriod() : 0);
    scPlots->SetCaption(5, FloatToSIText(3, step) + QStringLiteral("s/div"), clWhite, 8);
    // Starts on the middle segment, for 61 segments (61 + 1) / 2 = 31. The layout GF1 with 103
    // segments starts on 30 instead of 52.
    PlotsSegment = count == 103 && GF1Layout ? 30 : (count + 1) / 2;
    // Choice 0 is the entry Sum, whose group is 1. Resetting the active curve and the drag keeps a
    // drag begun on the former record from moving markers of this one.
    PlotsGroupChoice = 0;
    PlotsGroup = 1;
    PlotsActiveCurve = 1;
    PlotsDragging = false;
}

double TfmAnalysis::NormalPlotMax() const
{
    const int count = FData->RawData().GetSegmentCount();
    static constexpr int kCounts[7] = {1, 7, 19, 37, 61, 103, 241};
    // A segment count missing from the table falls back to index 4, the entry for 61 segments. A
    // count of 103 finds index 5.
    int index = 4;
    for (int i = 0; i < 7; ++i)
        if (kCounts[i] == count) index = i;
    return FInternalNormal->PlotMax[size_t(index)];
}

// Combines the internal normal's height with the channel's lowest and highest sample. With no
// recorded channel the map keeps the range it had.
void TfmAnalysis::SetPlotRange(TCombView &View)
{
    const int c = FData->CurrentChannel;
    if (!PlotsChannelReady()) return;
    const double hi = FData->GetChannelCurveMax(c);
    const double lo = FData->GetChannelCurveMin(c);
    const TPlotRange range = PlotCurveRange(NormalPlotMax(), lo, hi, MinPlotSpan, miPlotsRelative->isChecked());
    View.SetPlotMin(float(range.Min));
    View.SetPlotMax(float(range.Max));
}

void TfmAnalysis::PlotsCombFlagsChange(QObject *)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("prepare plots page"));
    int type = cbPlotsViewType->currentIndex();
    // The normal views need the normal difference to be available. Otherwise the box falls back to
    // the values view, with its signals blocked so that this handler is not entered a second time.
    if (IsNormalPlotsType(type) && !miDiffNormal->isEnabled()) {
        const QSignalBlocker quiet(cbPlotsViewType);
        cbPlotsViewType->setCurrentIndex(pvtValues);
        type = pvtValues;
    }
    // The current flags go in and come back adapted to the view type, so the flags have to be set
    // on the map before the page is drawn.
    const TPlotsTypeLook look = PlotsTypeLook(type, cvPlots->ShowFlags());
    cvPlots->SetShowFlags(look.Flags);
    rlPlotsTime->setVisible(look.Legends);
    rlPlotsVolt->setVisible(look.Legends);
    lbPlotsVals->setVisible(look.ValueLabel);
    ShowPlotsPage(*cvPlots);
}

// Fills the map for the current channel in a fixed order: plot range, curves, value range,
// markers, captions. ShowPlotsCurves comes last because it reads the overlay curves and the plot
// range back from the map.
void TfmAnalysis::ShowPlotsPage(TCombView &View)
{
    if (!PlotsChannelReady()) return;
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
    const int count = std::min(d.RawData().GetSegmentCount(), View.GetCombCount());
    SetPlotRange(View);
    // The record's curves as the first set.
    SetCurvesOf(View, 1, d, c);
    // The second set: the kept record, the reference or the normals.
    int set = 2;
    // A preview with a comparable kept record comes first, then the reference record if its menu
    // item is checked. If neither is usable, the background channels marked in ChanBack are drawn.
    if (PreviewMode && KeptComparable && FKeptData && Recorded(*FKeptData, c)) {
        SetCurvesOf(View, set++, *FKeptData, c);
    } else if (miRelReference->isChecked() && FRefData && Recorded(*FRefData, c)) {
        SetCurvesOf(View, set++, *FRefData, c);
    } else {
        const double span = double(d.GetChannelCurveMax(c)) - d.GetChannelCurveMin(c);
        const uint16_t mask = d.ChanBack[size_t(c - 1)];
        // Bit n - 1 of the mask stands for channel n, so a mask of 5 adds channels 1 and 3. Lower
        // channels come first, and the loop ends when the plot sets are used up.
        for (int n = 1; n <= 6 && set <= TCombView::PlotSetCount; ++n) {
            if (!(mask & (1u << (n - 1))) || !Recorded(d, n)) continue;
            SetCurvesOf(View, set, d, n);
            // The factor comes from the span of the shown channel and that of channel n, so that
            // channels of different amplitude can be compared in the same fields.
            View.ScalePlots(set, float(OverlayScale(span, double(d.GetChannelCurveMax(n)) - d.GetChannelCurveMin(n))));
            ++set;
        }
    }
    // Sets left over are emptied, or overlays of the previous view would stay on the map and
    // reappear in the curve plot.
    for (; set <= TCombView::PlotSetCount; ++set)
        View.SetPlots(set, nullptr);
    // The value range of the analysed kind.
    const double scale = KindScale[size_t(k)];
    const auto results = ChannelResultRange();
    double lo = results.first * scale, hi = results.second * scale;
    // Written as a negation so that it catches equal bounds and also NaN, for which every
    // comparison is false. The map then gets the range -1 to 1.
    if (!(lo < hi)) lo = -1, hi = 1;
    View.SetValMin(float(lo));
    View.SetValMax(float(hi));
    FillCombValues(View);
    // The markers of each field.
    const int points = d.RawData().GetPlotLen();
    for (int s = 1; s <= count; ++s) {
        View.SetCombMarker(s, 1, d.GetCombMarker(c, s, 1));
        TCombMarker p1 = d.GetCombMarker(c, s, 2);
        // A second marker lying behind the end of the curve is drawn at its last point. The cap
        // acts on this copy and leaves the record as it is.
        p1.Position = std::min(p1.Position, points);
        View.SetCombMarker(s, 2, p1);
        // An unwanted marker is overwritten with a default one, as the field may still hold one
        // from before N2 analysis or the baseline was switched off.
        View.SetCombMarker(s, 3, N2Analysis ? d.GetCombMarker(c, s, 3) : TCombMarker{});
        View.SetCombMarker(s, 0, cbShowBaseLine->isChecked() ? d.GetCombMarker(c, s, 0) : TCombMarker{});
    }
    const TCombShowFlags flags = View.ShowFlags();
    // Changes the marker flag alone; the flags set for the view type stay.
    View.SetShowFlags(IsMarkerKind(k) ? flags.With(csfMarkers) : flags.Without(csfMarkers));
    // The time and volt scales fitted to a field's size.
    const QRect area = View.rect();
    // FitScale returns the time its bar stands for at the present field width, and the label must
    // show that same figure.
    const double time = rlPlotsTime->FitScale(View.SegmentWidthFor(area), d.RawData().GetCTime());
    rlPlotsTime->SetText(FloatToSIText(3, time) + QStringLiteral("s"));
    const double volt =
        rlPlotsVolt->FitScale(View.SegmentHeightFor(area), double(View.PlotMax()) - double(View.PlotMin()));
    rlPlotsVolt->SetText(FloatToSIText(3, volt) + QStringLiteral("V"));
    // The values' caption; retina view mirrors vertically.
    const QString values =
        T(AnalysisKindShortName(k)) + QStringLiteral(" [") + KindUnit[size_t(k)] + QStringLiteral("]");
    lbPlotsVals->setText(values);
    View.SetMirroredVertical(RetinaView);
    View.SetMirroredHorizontal(false);
    View.SetValDigits(ValueDecimals);
    lbPlotsBoxLegend->setText(T(QStringLiteral("Seg.")) + QStringLiteral(" (") + values + QStringLiteral(")"));
    // One entry per field in the field box.
    {
        const QSignalBlocker quiet(cbPlotsComb);
        const int segments = d.RawData().GetSegmentCount();
        // The box only grows here, since SetupCombView has already cleared it for the record.
        // Existing entries just get new texts, which keeps an open selection in place.
        while (cbPlotsComb->count() < segments)
            cbPlotsComb->addItem(QString());
        for (int s = 1; s <= segments; ++s)
            cbPlotsComb->setItemText(s - 1, QString::number(s) + QStringLiteral(" (") +
                                                FormatKindValue(d.GetCombResult(c, s)) + QStringLiteral(")"));
        cbPlotsComb->setCurrentIndex(PlotsSegment - 1);
    }
    // The curve plot's range follows the zoom.
    float s = float(View.PlotMax()) - float(View.PlotMin());
    // A higher zoom shrinks the visible range: a span of 1 at zoom 2 gives 0.5. Zoom 0 counts as
    // 1.
    s /= PlotsZoom != 0 ? PlotsZoom : 1.0f;
    // Also catches NaN, so the plot gets a usable height for a flat or undefined range.
    if (!(s > 0)) s = 1;
    const float top = 1.4f * s;
    scPlots->SetSampleMin(0);
    scPlots->SetSampleMax(top);
    // With a map range of -0.2 to 0.8 and zoom 1, s is 1, top 1.4 and the offset 1.4 - 0.1 - 0.8 =
    // 0.5. The segment curve then runs from 0.3 to 1.3, and the group curve, 0.2 lower, from 0.1
    // to 1.1, so both fit between 0 and 1.4.
    const float offset = top - 0.1f * s - View.PlotMax();
    scPlots->SetChanOffset(1, offset);
    scPlots->SetChanOffset(2, offset - 0.2f * s);
    for (int t = 3; t < 3 + kOverlayTraces; ++t) {
        scPlots->SetChanOffset(t, offset);
        scPlots->SetChanColor(t, clGray);
    }
    // Aims at about six divisions over the height, rounded to a 1-2-5 step that reads well in the
    // caption.
    const double grid = RoundTo125(top / 6.0);
    scPlots->SetGridSizeY(float(grid));
    scPlots->SetCaption(0, FloatToSIText(3, grid) + QStringLiteral("V/div"), clWhite, 8);
    ShowPlotsCurves();
}

// Writes five fixed entries whose index is PlotsGroupChoice, so their order must match what
// PlotsGroupOf expects. Ring and quadrant follow the selected segment, hence the refill on each
// selection.
void TfmAnalysis::FillPlotsGroupBox()
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    const int ring = d.FindRingOfComb(PlotsSegment);
    const int quadrant = d.FindQuadrantOfComb(PlotsSegment);
    const QString names[5] = {
        T(QStringLiteral("Sum")),
        T(QStringLiteral("Ring %1")).arg(ring),
        quadrant > 0 ? T(QStringLiteral("Quad. %1")).arg(quadrant) : T(QStringLiteral("Quad. (none)")),
        T(QStringLiteral("Env. 1")),
        T(QStringLiteral("Env. 2")),
    };
    // Adding the first entry and setting the index would otherwise call cbPlotsGrpChange, which
    // leads back into ShowPlotsCurves and from there to this function.
    const QSignalBlocker quiet(cbPlotsGrp);
    while (cbPlotsGrp->count() < 5)
        cbPlotsGrp->addItem(QString());
    for (int i = 0; i < 5; ++i) {
        const int group = PlotsGroupOf(i, ring, quadrant);
        // A segment in no ring or quadrant has no group there to read.
        const bool valued = group > 0 && (i == 0 || (i == 1 && ring > 0) || i >= 2);
        cbPlotsGrp->setItemText(i, valued ? names[i] + QStringLiteral(" (") +
                                                FormatKindValue(d.GetGroupResult(c, group)) + QStringLiteral(")")
                                          : names[i]);
    }
    cbPlotsGrp->setCurrentIndex(PlotsGroupChoice);
}

// Redraws everything that depends on the selected segment and group. The mouse and box handlers
// call it directly, because the map's curves stay the same when just the selection changes.
void TfmAnalysis::ShowPlotsCurves()
{
    if (!PlotsChannelReady()) return;
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    const int segments = d.RawData().GetSegmentCount();
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    PlotsSegment = std::clamp(PlotsSegment, 1, std::max(segments, 1));
    // The group of the selected field.
    const int ring = d.FindRingOfComb(PlotsSegment);
    const int quadrant = d.FindQuadrantOfComb(PlotsSegment);
    PlotsGroup = PlotsGroupOf(PlotsGroupChoice, ring, quadrant);
    // A segment outside the rings has no ring group. Group 0 stands for none and switches off the
    // second trace and its lock button further down.
    if (PlotsGroupChoice == 1 && ring == 0) PlotsGroup = 0;
    if (PlotsSegment <= cvPlots->GetCombCount()) {
        // Groups 12 and 13 are formed anew around the selected segment, the second reaching one
        // ring further. This must come before the group box and the group curve read their
        // results.
        d.SetGroupCombs(c, 12, cvPlots->GetCombsInRingRange(PlotsSegment, 1, 1));
        d.SetGroupCombs(c, 13, cvPlots->GetCombsInRingRange(PlotsSegment, 1, 2));
    }
    // The selected field and its group on the map.
    if (PlotsSegment <= cvPlots->GetCombCount()) cvPlots->SetActiveComb(PlotsSegment);
    // Group 1 is the sum over the channel and 0 is none, so neither gets a highlight on the map.
    cvPlots->SetSelectedCombs(PlotsGroup > 1 ? d.GetGroupCombs(c, PlotsGroup) : TCombSet());
    FillPlotsGroupBox();
    // The field's curve, with the group's and the normal beside it.
    const int n = scPlots->SampleCount();
    std::vector<float> buffer;
    const std::span<float> curve = d.GetCombCurve(c, PlotsSegment);
    scPlots->SetChanEnabled(1, true);
    scPlots->SetValuesNoPaint(1, 1, n, FitCurve(curve, n, buffer));
    // Plot set 2 + t of the map becomes trace 3 + t here. The curves come from the map rather than
    // from the records because they are already fitted and scaled there.
    for (int t = 0; t < kOverlayTraces; ++t) {
        const int trace = 3 + t;
        const float *overlay =
            PlotsSegment <= cvPlots->GetCombCount() ? cvPlots->GetCombPlot(2 + t, PlotsSegment) : nullptr;
        scPlots->SetChanEnabled(trace, overlay != nullptr);
        if (overlay) {
            // An overlay holds as many points as the map's curves, so no more than PlotCount() may
            // be read from it.
            scPlots->SetValuesNoPaint(trace, 1, std::min(n, cvPlots->PlotCount()), overlay);
            scPlots->SetChanColor(trace, clGray);
            // The same offset as trace 1 lays the overlay directly over the segment's curve.
            scPlots->SetChanOffset(trace, scPlots->GetChanOffset(1));
        }
    }
    // A group without segments has no curve to show. Disabling trace 2 also tells ShowPlotsMarkers
    // not to ask for the group's record.
    const bool group = PlotsGroup > 0 && !d.GetGroupCombs(c, PlotsGroup).IsEmpty();
    scPlots->SetChanEnabled(2, group);
    if (group) {
        scPlots->SetValuesNoPaint(2, 1, n, FitCurve(d.GetGroupCurve(c, PlotsGroup), n, buffer));
        scPlots->SetChanColor(2, clRed);
    }
    scPlots->ChanLabel[2] = group;
    scPlots->LabelColor = PlotsGroupFlagged() ? clRed : clWhite;
    // Has to follow the SetChanEnabled calls, because the markers are shown or hidden by the state
    // of their trace.
    ShowPlotsMarkers();
    // Marker locks only for marker kinds.
    const int k = d.GetAnalyseKind();
    const bool markers = IsMarkerKind(k);
    btnPlotsCombLocked->setEnabled(markers);
    // The buttons mirror the record: pressed means the markers are set by hand. The group is
    // tested first, so group 0 is not looked up.
    btnPlotsGrpLocked->setEnabled(markers && PlotsGroup > 0);
    btnPlotsCombLocked->setChecked(markers && d.CombHasManualMarkers(c, PlotsSegment));
    btnPlotsGrpLocked->setChecked(markers && PlotsGroup > 0 && d.GroupHasManualMarkers(c, PlotsGroup));
    FillCombInfo();
    scPlots->Redraw();
}

// Tells whether the table of the group page marks the shown ring or quadrant. The first ring is
// row 1 of block 1 and the third is row 3; quadrants use block 2 in the same way. Other groups
// keep block 0 and give false.
bool TfmAnalysis::PlotsGroupFlagged()
{
    // The shown ring's or quadrant's own row of its table; the header is row 0.
    int block = 0, row = 0;
    if (PlotsGroup >= ScanGroup::FirstRing && PlotsGroup < ScanGroup::FirstRing + ScanGroup::Rings)
        block = 1, row = PlotsGroup - ScanGroup::FirstRing + 1;
    else if (PlotsGroup >= ScanGroup::FirstQuadrant && PlotsGroup < ScanGroup::FirstQuadrant + ScanGroup::Quadrants)
        block = 2, row = PlotsGroup - ScanGroup::FirstQuadrant + 1;
    if (block == 0 || !GroupsChannelReady()) return false;
    // The table may not have been filled yet if its page was not opened, so it is brought up to
    // date before a cell is read.
    EnsureValueTable(block);
    const TColorStringGrid *table = GroupsGrid(block);
    if (row >= table->RowCount() || table->ColCount() < 2) return false;
    // The exclamation mark in column 1 is the flag itself; there is no separate field for it, so a
    // change to the cell text affects the label colour too.
    return table->Cells(1, row).contains(QLatin1Char('!'));
}

void TfmAnalysis::ShowPlotsMarkers()
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    for (int trace = 1; trace <= 2; ++trace) {
        const bool shown = scPlots->GetChanEnabled(trace);
        // Stays null for a hidden trace. A marker is wanted only on a shown trace, so the record
        // is set wherever it is read below.
        TScanResult *record = nullptr;
        if (shown) record = trace == 1 ? &d.CombRecord(c, PlotsSegment) : &d.GroupRecord(c, PlotsGroup);
        for (int m = 0; m <= 3; ++m) {
            const int tag = TagOfMarker(trace, m);
            const bool wanted =
                shown && (m == 1 || m == 2 || (m == 3 && N2Analysis) || (m == 0 && cbShowBaseLine->isChecked()));
            if (!wanted) {
                scPlots->SetTagKind(tag, 0);
                continue;
            }
            const TCombMarker marker =
                trace == 1 ? d.GetCombMarker(c, PlotsSegment, m) : d.GetGroupMarker(c, PlotsGroup, m);
            // Markers on the trace that is not active look plain. On the active trace the kind
            // tells a marker set by hand from one found automatically.
            const int kind = trace != PlotsActiveCurve   ? kTagPlain
                             : record->Manual[size_t(m)] ? kTagManual
                                                         : kTagAutomatic;
            scPlots->SetTagKind(tag, kind);
            scPlots->SetTagPlot(tag, trace);
            // A position of 0, or one past the end, is drawn at the nearest valid sample.
            scPlots->SetTagIndex(tag, std::clamp(marker.Position, 1, scPlots->SampleCount()));
            scPlots->SetTagColor(tag, MarkerColor(m));
        }
    }
}

void TfmAnalysis::FillCombInfo()
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    const int s = PlotsSegment;
    const QString tab = QStringLiteral("\t");
    QStringList lines;
    lines << QStringLiteral(" ") + T(QStringLiteral("Area")) + tab + QString::number(d.GetCombValue(c, s), 'f', 2) +
                 QStringLiteral("deg²");
    lines << QStringLiteral(" ") + T(QStringLiteral("Ring")) + tab + QString::number(d.FindRingOfComb(s));
    lines << QStringLiteral(" ") + T(QStringLiteral("Quad.")) + tab + QString::number(d.FindQuadrantOfComb(s));
    // The row and column come from the map's layout, which may have fewer fields than the record
    // has segments.
    if (s <= cvPlots->GetCombCount()) {
        const TSiroComb &layout = cvPlots->Comb();
        lines << QStringLiteral(" ") + T(QStringLiteral("Row")) + tab + QString::number(layout.RowOf(s));
        lines << QStringLiteral(" ") + T(QStringLiteral("Column")) + tab + QString::number(layout.ColOf(s));
    }
    const char *waves[3] = {"N1", "P1", "N2"};
    // Wave w gives the voltage and 9 + w its time, so P1 reads values 2 and 11. Times are kept in
    // seconds: 0.035 is shown as 35.0ms.
    for (int w = 1; w <= (N2Analysis ? 3 : 2); ++w)
        lines << QStringLiteral(" ") + T(QString::fromLatin1(waves[w - 1])) + tab +
                     FloatToSIText(4, d.GetCombWaveValue(c, s, w)) + QStringLiteral("V/") +
                     QString::number(d.GetCombWaveValue(c, s, 9 + w) * 1000.0, 'f', 1) + QStringLiteral("ms");
    if (NormalReferenceMode == 1) {
        // Which 2 is the mean and 3 the standard deviation of the normals, both already in the
        // unit of the kind. Values that are not finite drop the whole block.
        const double m = NormalRefCombValue(2, s);
        const double sdev = NormalRefCombValue(3, s);
        if (std::isfinite(m) && std::isfinite(sdev)) {
            lines << QStringLiteral(" ") + T(QStringLiteral("SDev")) + tab + ExponentText(sdev);
            lines << QStringLiteral(" ") + T(QStringLiteral("Mean")) + tab + ExponentText(m);
            const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
            double z = 0;
            // A Z-score is given for kinds 0 and 4 and when ZScore can form one. The result is
            // scaled by KindScale first because mean and deviation already are.
            if ((k == 0 || k == 4) && ZScore(d.GetCombResult(c, s) * KindScale[size_t(k)], m, sdev, z))
                lines << QStringLiteral(" ") + T(QStringLiteral("Z-Score")) + tab + QString::number(z, 'f', 2);
        }
    }
    mmCombInfo->setPlainText(lines.join(QLatin1Char('\n')));
    mmCombInfo->moveCursor(QTextCursor::Start);
    mmCombInfo->setTextInteractionFlags(Qt::NoTextInteraction);
}

void TfmAnalysis::cvPlotsCombClick(Qt::MouseButton Button, int Segment)
{
    if (Segment < 1) return;
    // Comes before the comparison below, so a right click on the segment already selected still
    // opens the memo.
    if (Button == Qt::RightButton) mmCombInfo->show();
    if (Segment == PlotsSegment) return;
    PlotsSegment = Segment;
    PlotsActiveCurve = 1;
    ShowPlotsCurves();
}

void TfmAnalysis::cbPlotsCombChange(QObject *)
{
    const int segment = cbPlotsComb->currentIndex() + 1;
    // An empty selection has index -1 and arrives here as 0.
    if (segment < 1) return;
    if (segment != PlotsSegment) PlotsSegment = segment;
    PlotsActiveCurve = 1;
    ShowPlotsCurves();
}

void TfmAnalysis::cbPlotsGrpChange(QObject *)
{
    const int choice = cbPlotsGrp->currentIndex();
    if (choice < 0) return;
    if (choice != PlotsGroupChoice) PlotsGroupChoice = choice;
    // Choosing a group makes its curve the active one, so that its markers are the ones shown as
    // manual or automatic.
    PlotsActiveCurve = 2;
    ShowPlotsCurves();
}

void TfmAnalysis::scPlotsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton || !PlotsChannelReady()) return;
    // With the menu item checked, the nearest marker decides the trace and the marker to drag.
    // Otherwise both keep their last values. The baseline marker 0 can't be picked.
    if (miAutomatic->isChecked()) {
        const int tag = scPlots->FindNearestTag(X, Y, TagKinds({kTagPlain, kTagAutomatic, kTagManual}));
        const TTagMarker hit = MarkerOfTag(tag);
        if (hit.Trace < 1 || hit.Trace > 2 || hit.Marker == 0) return;
        if (hit.Trace != PlotsActiveCurve) {
            PlotsActiveCurve = hit.Trace;
            ShowPlotsMarkers();
        }
        PlotsDragMarker = hit.Marker;
    }
    // Tested after the hit, so a click can still change the active curve for kinds without
    // markers.
    if (!IsMarkerKind(FData->GetAnalyseKind())) return;
    // Set before the move call, so the press alone already puts the marker under the mouse.
    PlotsDragging = true;
    scPlotsMouseMove(X, Y);
}

// Moves the chosen marker while a drag is on; otherwise it makes the trace nearest to the mouse
// the active one. Marker 3 takes part only during N2 analysis.
void TfmAnalysis::scPlotsMouseMove(int X, int Y)
{
    if (!PlotsChannelReady() || !IsMarkerKind(FData->GetAnalyseKind())) return;
    // Switches the record's busy cursor off until the function returns, since this runs on every
    // mouse movement.
    const TScopedFlagOff quiet(FData->BusyCursor);
    if (!(PlotsDragMarker == 1 || PlotsDragMarker == 2 || (PlotsDragMarker == 3 && N2Analysis))) return;
    // The sample and value under the mouse.
    const int index = std::clamp(scPlots->XToSampleIndex(X), 1, scPlots->SampleCount());
    const float value = scPlots->YToValue(Y);
    const int c = FData->CurrentChannel;
    if (PlotsDragging) {
        // The markers are set without reading the record back, which would recompute it at
        // every step; the release recomputes once.
        const int trace = PlotsActiveCurve;
        if (trace == 1 || (trace == 2 && PlotsGroup > 0)) {
            // The marker takes the curve's value at that sample, not the height of the mouse, so
            // it stays on the curve.
            const TCombMarker marker{scPlots->GetValue(trace, index), index};
            if (trace == 1)
                FData->SetCombMarker(c, PlotsSegment, PlotsDragMarker, marker);
            else
                FData->SetGroupMarker(c, PlotsGroup, PlotsDragMarker, marker);
            const int tag = TagOfMarker(trace, PlotsDragMarker);
            scPlots->SetTagIndex(tag, index);
            // The tag is moved and marked as manual directly, because a redraw through
            // ShowPlotsMarkers would read the record back.
            scPlots->SetTagKind(tag, kTagManual);
        }
    } else {
        // The trace nearest to the mouse.
        int nearest = 0;
        float distance = 0;
        for (int t = 1; t <= Graph2DMaxChannels; ++t) {
            if (!scPlots->GetChanEnabled(t)) continue;
            const float d = std::fabs(scPlots->GetChanOffset(t) - value);
            // The distance is measured to a trace's offset, its zero line, not to the curve
            // itself. The first enabled trace is taken as it is, and on a tie the lower number
            // stays.
            if (nearest == 0 || d < distance) nearest = t, distance = d;
        }
        if (nearest != 0 && nearest != PlotsActiveCurve) {
            PlotsActiveCurve = nearest;
            ShowPlotsMarkers();
        }
    }
    scPlots->update();
}

void TfmAnalysis::scPlotsMouseUp(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton || !PlotsDragging) return;
    PlotsDragging = false;
    // Brings the results up to date once with the final marker position. A release without a drag
    // changes nothing and is left out above.
    RefreshResults();
}

void TfmAnalysis::btnPlotsCombLockedClick(QObject *)
{
    if (!PlotsChannelReady()) return;
    const int c = FData->CurrentChannel;
    const bool down = btnPlotsCombLocked->isChecked();
    // The record is changed only if the button and its state differ. The whole page is drawn
    // afterwards, since the markers affect the values on the map as well as the curve.
    if (down != FData->CombHasManualMarkers(c, PlotsSegment)) FData->SetCombMarkersManual(c, PlotsSegment, down);
    PlotsActiveCurve = 1;
    ShowPlotsPage(*cvPlots);
}

void TfmAnalysis::btnPlotsGrpLockedClick(QObject *)
{
    // Without a group, number 0, there are no markers to lock.
    if (!PlotsChannelReady() || PlotsGroup < 1) return;
    const int c = FData->CurrentChannel;
    const bool down = btnPlotsGrpLocked->isChecked();
    if (down != FData->GroupHasManualMarkers(c, PlotsGroup)) FData->SetGroupMarkersManual(c, PlotsGroup, down);
    PlotsActiveCurve = 2;
    ShowPlotsPage(*cvPlots);
}

} // namespace mfwindows
