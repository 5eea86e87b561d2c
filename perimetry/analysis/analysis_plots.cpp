// The Plots page: the dartboard of segment values or curves with its legends, the curve of one
// segment and one group with draggable markers, the segment memo and the best-of curves.

#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/display/controls/range_legend.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace perimetry {

namespace {

// Builds the Plots page and keeps its board, curves, boxes and memo in step with the record.
// CreatePlotsPage makes and connects the controls and must run before the other methods;
// SetupPlotsPage then resets the selection. ShowPlotsPage redraws the whole page and ends in
// ShowSegmentDetail, which redraws only what depends on the selected segment and group, so the
// selection handlers call it directly. They share FPlotsSegment, FPlotsGroupEntry and FPlotsRow;
// FPlotsGroup is derived from the first two. Marker changes are written to the record and then
// shown through RefreshViews.
QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// The values are compared with the index of cbPlotsViewType, so they must keep the order of the
// entries that CreatePlotsPage puts in that box.
enum TPlotsViewType { pvtBadGood, pvtPlots, pvtNumbers, pvtValues, pvtPseudoColors };

} // namespace

// Expects tsPlots and lbEye to exist already, since it fills the one and places the other.
QWidget *TfmAnalysis::CreatePlotsPage()
{
    auto *column = new QVBoxLayout(tsPlots);
    column->addWidget(lbEye);
    auto *row = new QHBoxLayout;
    column->addLayout(row, 1);

    auto *left = new QVBoxLayout;
    dvPlots = Named(new TDartView(tsPlots), "dvPlots");
    left->addWidget(dvPlots, 1);
    auto *legends = new QHBoxLayout;
    rlPlotsTime = Named(new TRangeLegend(tsPlots), "rlPlotsTime");
    rlPlotsTime->SetOrientation(loHorizontal);
    rlPlotsTime->setFixedSize(140, 34);
    rlPlotsVolt = Named(new TRangeLegend(tsPlots), "rlPlotsVolt");
    rlPlotsVolt->SetOrientation(loVertical);
    rlPlotsVolt->setFixedSize(90, 60);
    lbPlotsVals = NamedLabel(tsPlots, "lbPlotsVals");
    legends->addWidget(rlPlotsTime);
    legends->addWidget(rlPlotsVolt);
    legends->addWidget(lbPlotsVals, 1);
    left->addLayout(legends);
    row->addLayout(left, 1);

    auto *rightWidget = Named(new QWidget(tsPlots), "pnlPlotsRight");
    rightWidget->setFixedWidth(340);
    auto *right = new QVBoxLayout(rightWidget);
    right->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    cbPlotsViewType = NamedCombo(rightWidget, "cbPlotsViewType",
                                 {T("Bad/Good"), T("Plots"), T("Numbers"), T("Values"), T("Pseudo Colors")});
    cbPlotsViewType->setCurrentIndex(0);
    QLabel *typeCaption = CaptionLabel(rightWidget, T("Display Type"));
    typeCaption->setBuddy(cbPlotsViewType);
    grid->addWidget(typeCaption, 0, 0);
    grid->addWidget(cbPlotsViewType, 0, 1, 1, 2);
    lbPlotsBoxLegend = NamedLabel(rightWidget, "lbPlotsBoxLegend", T("Seg."));
    grid->addWidget(lbPlotsBoxLegend, 1, 0, 1, 3);
    cbPlotsComb = NamedCombo(rightWidget, "cbPlotsComb");
    btnPlotsCombLocked = NamedButton(rightWidget, "btnPlotsCombLocked", T("Manual"));
    btnPlotsCombLocked->setCheckable(true);
    grid->addWidget(CaptionLabel(rightWidget, T("Segment")), 2, 0);
    grid->addWidget(cbPlotsComb, 2, 1);
    grid->addWidget(btnPlotsCombLocked, 2, 2);
    cbPlotsGrp = NamedCombo(rightWidget, "cbPlotsGrp");
    btnPlotsGrpLocked = NamedButton(rightWidget, "btnPlotsGrpLocked", T("Manual"));
    btnPlotsGrpLocked->setCheckable(true);
    grid->addWidget(CaptionLabel(rightWidget, T("Group")), 3, 0);
    grid->addWidget(cbPlotsGrp, 3, 1);
    grid->addWidget(btnPlotsGrpLocked, 3, 2);
    cbPlotsGrpPract = NamedCombo(rightWidget, "cbPlotsGrpPract");
    cbPlotsGrpPract->setVisible(false);
    cbJustP100 = NamedCheck(rightWidget, "cbJustP100", T("100ms Marker only"));
    cbPlotsRelToNorm = NamedCheck(rightWidget, "cbPlotsRelToNorm", T("Rel. to Normal"));
    cbPlotsRelToNorm->setVisible(false);
    grid->addWidget(cbJustP100, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    right->addLayout(grid);
    scPlots = Named(new TGraph2D(rightWidget), "scPlots");
    scPlots->setMinimumHeight(150);
    // Qt sends move events without a pressed button only with tracking on. scPlotsMouseMove needs
    // them to pick the row under the pointer.
    scPlots->setMouseTracking(true);
    right->addWidget(scPlots, 3);
    paBestOfAll = Named(new QWidget(rightWidget), "paBestOfAll");
    auto *bestOf = new QVBoxLayout(paBestOfAll);
    bestOf->setContentsMargins(0, 0, 0, 0);
    grBestOfAll = Named(new TGraph2D(paBestOfAll), "grBestOfAll");
    grBestOfAll->setMinimumHeight(120);
    bestOf->addWidget(grBestOfAll);
    paBestOfAll->setVisible(false);
    right->addWidget(paBestOfAll, 2);
    mmVals = Named(new QPlainTextEdit(rightWidget), "mmVals");
    mmVals->setReadOnly(true);
    // The tab stop is as wide as the SNR label with a one-digit channel, so the values after the
    // tabs line up in one column.
    mmVals->setTabStopDistance(mmVals->fontMetrics().horizontalAdvance(QStringLiteral("SNR Chan 0 ")));
    mmVals->setMinimumHeight(mmVals->fontMetrics().lineSpacing() * 4);
    right->addWidget(mmVals, 2);
    lbInfoThreshold = NamedLabel(rightWidget, "lbInfoThreshold");
    auto *threshold = new QHBoxLayout;
    threshold->addWidget(CaptionLabel(rightWidget, T("Threshold")));
    threshold->addWidget(lbInfoThreshold, 1);
    stTotals = NamedLabel(rightWidget, "stTotals", T("Vals: Averages"));
    threshold->addWidget(stTotals);
    right->addLayout(threshold);
    row->addWidget(rightWidget);

    // Channel 1 carries the curve of the segment, channel 2 that of the group. The same numbers
    // are used as FPlotsRow.
    for (int r = 1; r <= 2; ++r) {
        scPlots->SetChanEnabled(r, true);
        scPlots->SetChanVisible(r, true);
    }
    scPlots->SetChanColor(1, clLime);
    scPlots->SetChanColor(2, clRed);
    scPlots->SetGridEnabled(true);
    grBestOfAll->SetGridEnabled(true);

    // QComboBox emits activated only when the user picks an entry. The code can therefore set the
    // index of these boxes without starting the handlers.
    connect(cbPlotsViewType, &QComboBox::activated, this, [this] { PlotsCombFlagsChange(cbPlotsViewType); });
    dvPlots->OnSegClick = [this](QObject *Sender, Qt::MouseButton Button, int Seg, int, int) {
        dvPlotsSegClick(Sender, Button, Seg);
    };
    connect(cbPlotsComb, &QComboBox::activated, this, [this] { cbPlotsCombChange(cbPlotsComb); });
    connect(cbPlotsGrp, &QComboBox::activated, this, [this] { cbPlotsGrpChange(cbPlotsGrp); });
    for (TGraph2D *plot : {scPlots, grBestOfAll}) {
        plot->OnMouseDown = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
            scPlotsMouseDown(Button, X, Y);
        };
        plot->OnMouseMove = [this](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
            scPlotsMouseMove(X, Y);
        };
        plot->OnMouseUp = [this](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
            scPlotsMouseUp(Button);
        };
    }
    // QPushButton emits clicked after its checked state has changed, so the handlers read the new
    // state. A setChecked from ShowSegmentDetail does not emit it and so does not write back to
    // the record.
    connect(btnPlotsCombLocked, &QPushButton::clicked, this, [this] { btnPlotsCombLockedClick(btnPlotsCombLocked); });
    connect(btnPlotsGrpLocked, &QPushButton::clicked, this, [this] { btnPlotsGrpLockedClick(btnPlotsGrpLocked); });
    connect(cbJustP100, &QCheckBox::clicked, this, [this] { cbJustP100Click(cbJustP100); });
    connect(cbPlotsRelToNorm, &QCheckBox::clicked, this, [this] { cbPlotsRelToNormClick(cbPlotsRelToNorm); });
    return tsPlots;
}

// Needs a record in FData, because the plot count comes from its curve length. The segment box
// gets plain numbers here; ShowPlotsPage adds the values.
void TfmAnalysis::SetupPlotsPage()
{
    dvPlots->SetPlotCount(FData->GetCurveLength());
    {
        const QSignalBlocker quiet(cbPlotsComb);
        cbPlotsComb->clear();
        for (int s = 1; s <= dvPlots->SegCount(); ++s)
            cbPlotsComb->addItem(QString::number(s));
    }
    SetTimeGrid(*scPlots);
    // The page starts with segment 1, the sum group and the segment's row active. A drag left over
    // from before is ended, so that later mouse moves do not change markers of the new record.
    FPlotsSegment = 1;
    FPlotsGroupEntry = 0;
    FPlotsGroup = 1;
    FPlotsRow = 1;
    FPlotsDragging = false;
    // With a null sender only the display mode is set and nothing is drawn.
    PlotsCombFlagsChange(nullptr);
}

// Turns the display type into a board mode, a set of flags and the visibility of the legends. The
// scale legends go with the curves, the value caption with the two types that show values.
void TfmAnalysis::PlotsCombFlagsChange(QObject *Sender)
{
    const bool markers = kKinds[size_t(CurrentKind())].HasMarkers;
    TDartViewMode mode = dvmValues;
    TDartShowFlags flags{dsfColored, dsfOutlines};
    bool legends = false, valueLabel = false;
    switch (cbPlotsViewType->currentIndex()) {
    case pvtPlots:
        mode = dvmPlots;
        if (markers) flags = flags.With(dsfTags);
        legends = true;
        break;
    case pvtNumbers:
        mode = dvmBlank;
        flags = flags.With(dsfNumbers);
        break;
    case pvtValues: valueLabel = true; break;
    case pvtPseudoColors:
        mode = dvmBlank;
        flags = flags.With(dsfVColors);
        break;
    // Takes Bad/Good and also an index of -1, so the board has a valid mode even with no entry
    // chosen.
    default:
        flags = flags.With(dsfThreshold);
        valueLabel = true;
        break;
    }
    dvPlots->SetViewMode(mode);
    dvPlots->SetShowFlags(flags);
    rlPlotsTime->setVisible(legends);
    rlPlotsVolt->setVisible(legends);
    lbPlotsVals->setVisible(valueLabel);
    if (Sender) ShowPlotsPage();
}

// The order matters: the curve scale is set on the board first, because the legends and the range
// of the curve plot are later computed from its PlotMin and PlotMax.
void TfmAnalysis::ShowPlotsPage()
{
    if (!ChannelReady()) return;
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int k = CurrentKind();
    const int segments = BoardSegments();
    // The field curves on their scale.
    SetBoardCurveScale(*dvPlots, miPlotsRel->isChecked());
    SetBoardCurves(*dvPlots);
    // The value ranges and values of both boards.
    SetBoardValueRange(*dvPlots);
    FillSegmentValues(*dvPlots);
    // The board of the groups gets the same range and values here, so the two boards do not drift
    // apart.
    SetBoardValueRange(*dvGrps);
    FillSegmentValues(*dvGrps);
    // The marker tags of each field.
    const int length = d.GetCurveLength();
    const double period = d.RawData().GetSamplePeriod();
    for (int s = 1; s <= segments; ++s) {
        std::array<int, 4> &tags = dvPlots->Segs[size_t(s)].Tags;
        if (cbJustP100->isChecked()) {
            // The sample at 100 ms: with a period of 0.001 s, 0.1 / 0.001 gives position 100. A
            // period of zero would divide by zero and gives position 0 instead.
            const int at = period > 0 ? int(std::lround(0.1 / period)) : 0;
            tags = {0, at, at, 0};
        } else {
            // The second marker is held to the curve length. The third is 0 unless the third wave
            // is shown.
            tags = {0, d.GetCombMarker(c, s, 1).Position, std::min(int(d.GetCombMarker(c, s, 2).Position), length),
                    FCWaveShown ? int(d.GetCombMarker(c, s, 3).Position) : 0};
        }
    }
    const TDartShowFlags flags = dvPlots->ShowFlags();
    // PlotsCombFlagsChange set the tag flag for the kind of that moment. The kind can change
    // without a new display type, so the flag is decided again here.
    const bool tagged = cbPlotsViewType->currentIndex() == pvtPlots && kKinds[size_t(k)].HasMarkers;
    dvPlots->SetShowFlags(tagged ? flags.With(dsfTags) : flags.Without(dsfTags));
    // The time and volt scales fitted to the board.
    const double time = rlPlotsTime->FitScale(dvPlots->PlotWidth(), d.RawData().GetCTime());
    rlPlotsTime->SetText(FloatToSIText(3, time) + QStringLiteral("s"));
    const double volt = rlPlotsVolt->FitScale(dvPlots->PlotHeight(), double(dvPlots->PlotMax()) - dvPlots->PlotMin());
    rlPlotsVolt->SetText(FloatToSIText(3, volt) + QStringLiteral("V"));
    // The values' caption with the unit.
    const QString unit = FUnitTexts[size_t(k)];
    const QString shortName = TranslateText(QString::fromUtf8(kKinds[size_t(k)].ShortName));
    const QString label = unit.isEmpty() ? shortName : shortName + QStringLiteral(" [") + unit + QStringLiteral("]");
    lbPlotsVals->setText(label);
    dvPlots->SetValDigits(FValueDigits);
    lbPlotsBoxLegend->setText(T("Seg.") + QStringLiteral(" (") + label + QStringLiteral(")"));
    // Each field's value in the field box.
    {
        const QSignalBlocker quiet(cbPlotsComb);
        // Bounded by both the board and the box, since the box was filled in SetupPlotsPage and
        // may have fewer entries than there are segments now.
        for (int s = 1; s <= segments && s <= cbPlotsComb->count(); ++s)
            cbPlotsComb->setItemText(s - 1, QString::number(s) + QStringLiteral(" (") +
                                                FormatValue(d.GetCombResult(c, s)) + QStringLiteral(")"));
        cbPlotsComb->setCurrentIndex(FPlotsSegment - 1);
    }
    // The curve plot's range follows the zoom.
    float span = (dvPlots->PlotMax() - dvPlots->PlotMin()) / (FPlotsZoom != 0 ? FPlotsZoom : 1.0f);
    // A range of zero would make the plot height and the grid step zero as well.
    if (span == 0) span = 1;
    const float peak = dvPlots->PlotMax() / (FPlotsZoom != 0 ? FPlotsZoom : 1.0f);
    // The plot is 1.4 times as high as the span. A board range of 20 at zoom 2 gives a span of 10
    // and a top of 14, so a larger zoom makes the curves taller.
    const float top = 1.2f * span + 0.2f * span;
    scPlots->SetSampleMin(0);
    scPlots->SetSampleMax(top);
    for (int r = 1; r <= 2; ++r)
        scPlots->SetChanOffset(r, StackOffset(top, span, peak, r, 2));
    // Aims at about six divisions over the height, with the step brought to a 1-2-5 value so that
    // the V/div caption is a round number.
    const double grid = RoundTo125(top / 6.0);
    scPlots->SetGridSizeY(float(grid));
    scPlots->SetCaption(0, FloatToSIText(3, grid) + QStringLiteral("V/div"), clWhite, 8);
    ShowSegmentDetail();
}

// Redraws what depends on the selection without computing the board again. It first brings the
// segment and group into a valid state, and the calls further down rely on that.
void TfmAnalysis::ShowSegmentDetail()
{
    if (!ChannelReady()) return;
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int segments = BoardSegments();
    // The upper bound is at least 1, because std::clamp is undefined when the upper bound is below
    // the lower. With no segments the selection stays at 1.
    FPlotsSegment = std::clamp(FPlotsSegment, 1, std::max(segments, 1));
    const int ring = RingOf(FPlotsSegment), quadrant = QuadrantOf(FPlotsSegment);
    // The group of the selected field by the group box's entry.
    switch (FPlotsGroupEntry) {
    case 0: FPlotsGroup = 1; break;
    // Ring groups follow the sum group, so ring 3 is group 4. A segment that belongs to no ring
    // gives 0, which means no group.
    case 1: FPlotsGroup = ring > 0 ? ring + 1 : 0; break;
    // Quadrant groups start at 8, so quadrant 2 is group 9.
    case 2: FPlotsGroup = quadrant > 0 ? quadrant + 7 : 0; break;
    default: FPlotsGroup = 0; break;
    }
    // The selected field and its group on the board.
    dvPlots->SetHighlight(FPlotsSegment);
    // The sum is not marked on the board; only ring and quadrant groups are.
    dvPlots->SetSelected(FPlotsGroup > 1 ? ToDartSet(d.GetGroupCombs(c, FPlotsGroup), segments) : TDartSegSet{});
    // The groups with their values in the group box.
    {
        const QSignalBlocker quiet(cbPlotsGrp);
        auto valued = [&](const QString &Name, int Group) {
            return Name + QStringLiteral(" (") + FormatValue(d.GetGroupResult(c, Group)) + QStringLiteral(")");
        };
        // The order must match the cases of FPlotsGroupEntry above. A ring or quadrant of 0 gets a
        // text without a value, so no group result is asked for that does not exist.
        const QStringList items{valued(T("Sum"), 1),
                                ring > 0 ? valued(T("Ring %1").arg(ring), ring + 1) : T("Ring %1").arg(ring),
                                quadrant > 0 ? valued(T("Quad. %1").arg(quadrant), quadrant + 7) : T("Quad. (none)")};
        cbPlotsGrp->clear();
        cbPlotsGrp->addItems(items);
        // Clearing the box lost its selection, so the entry is set again from the field.
        cbPlotsGrp->setCurrentIndex(FPlotsGroupEntry);
        cbPlotsGrpPract->clear();
        cbPlotsGrpPract->addItem(items.first());
        cbPlotsGrpPract->setCurrentIndex(0);
    }
    // The field's curve, with its group's beside it.
    SetRowCurve(*scPlots, 1, d.GetCombCurve(c, FPlotsSegment));
    // A group counts only if it has a number and contains segments. The number is tested first, so
    // group 0 is never looked up.
    const bool group = FPlotsGroup > 0 && !d.GetGroupCombs(c, FPlotsGroup).IsEmpty();
    if (group)
        SetRowCurve(*scPlots, 2, d.GetGroupCurve(c, FPlotsGroup));
    else
        scPlots->SetChanVisible(2, false);
    // The mouse handler reads this flag to leave out the second row when there is no group curve.
    scPlots->SetChanEnabled(2, group);
    ShowPlotsMarkers();
    // Marker locks only for marker kinds.
    const bool markers = kKinds[size_t(CurrentKind())].HasMarkers;
    btnPlotsCombLocked->setEnabled(markers);
    // The buttons show what the record holds for the new selection, not what was last clicked. For
    // kinds without markers they are off and disabled.
    btnPlotsCombLocked->setChecked(markers && d.CombHasManualMarkers(c, FPlotsSegment));
    btnPlotsGrpLocked->setEnabled(markers && group);
    btnPlotsGrpLocked->setChecked(markers && group && d.GroupHasManualMarkers(c, FPlotsGroup));
    FillSegmentMemo();
    // The best-of curves, and the plot redrawn.
    ShowBestOfCurves();
    scPlots->Redraw();
}

// Each call names either a segment or a group and passes 0 for the other. The last argument tells
// whether that row is the active one.
void TfmAnalysis::ShowPlotsMarkers()
{
    SetMarkerTags(*scPlots, 1, FPlotsSegment, 0, FPlotsRow == 1);
    SetMarkerTags(*scPlots, 2, 0, FPlotsGroup, FPlotsRow == 2);
    // Comes after both calls above, so that the tags they set do not remain for a kind without
    // markers.
    if (!kKinds[size_t(CurrentKind())].HasMarkers)
        for (int t = 2; t <= 8; ++t)
            scPlots->SetTagKind(t, 0);
}

// Writes one line per value, with a tab between label and number. The SNR lines come only if the
// record has a valid best-of channel.
void TfmAnalysis::FillSegmentMemo()
{
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int s = FPlotsSegment;
    const QString tab = QStringLiteral("\t");
    QStringList lines;
    lines << T("Segment %1").arg(s);
    lines << QStringLiteral(" ") + T("Quad.") + tab + QString::number(QuadrantOf(s));
    const char *waves[3] = {"N1", "P1", "N2"};
    for (int w = 1; w <= (FCWaveShown ? 3 : 2); ++w)
        lines << QStringLiteral(" ") + T(waves[w - 1]) + tab + FloatToSIText(3, d.GetCombWaveValue(c, s, w)) +
                     QStringLiteral("V/") + QString::number(d.GetCombWaveValue(c, s, 9 + w) * 1000.0, 'f', 1) +
                     QStringLiteral("ms");
    const int best = d.BestOfChannel;
    if (best >= 1 && best <= kChannels) {
        for (const TChannelEntry &entry : d.RawData().GetChannelList()) {
            const int r = entry.Channel;
            // The number is used as an array index below, so a channel outside 1 to kChannels is
            // left out.
            if (r < 1 || r > kChannels) continue;
            const float snr = d.Snr[size_t(r - 1)][size_t(s - 1)];
            // On the best-of channel all listed channels appear, and its own line also names the
            // channel chosen for this segment. On another channel only that channel's line
            // appears. With best-of channel 5 and channels 1, 2 and 5, viewing 5 gives three lines
            // and viewing 2 gives one.
            if (r == best && c == best)
                lines << T("Best SNR") + tab + FloatToSIText(3, snr) + QStringLiteral(" (Chan: ") +
                             QString::number(d.BestChannel[size_t(s - 1)]) + QStringLiteral(")");
            else if (r == c || c == best)
                lines << T("SNR Chan") + QStringLiteral(" ") + QString::number(r) + tab + FloatToSIText(3, snr);
        }
    }
    mmVals->setPlainText(lines.join(QLatin1Char('\n')));
    mmVals->moveCursor(QTextCursor::Start);
    // A width of zero hides the text cursor in the read-only memo.
    mmVals->setCursorWidth(0);
}

// Shows the curves of the selected segment from the channels that the best-of channel is compared
// with. The panel is visible only while the best-of channel itself is the current one.
void TfmAnalysis::ShowBestOfCurves()
{
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int best = d.BestOfChannel;
    if (best < 1 || best > kChannels || c != best) {
        paBestOfAll->setVisible(false);
        return;
    }
    const int s = FPlotsSegment;
    grBestOfAll->SetSampleCount(scPlots->SampleCount());
    grBestOfAll->SetGridSizeX(scPlots->GridSizeX());
    const float step = scPlots->GridSizeY();
    grBestOfAll->SetGridSizeY(step);
    std::vector<int> rows;
    // The best-of channel is left out, as are channels that are not selected in the record and
    // numbers outside the valid range.
    for (const TChannelEntry &entry : d.RawData().GetChannelList())
        if (entry.Channel != best && entry.Channel >= 1 && entry.Channel <= kChannels &&
            d.RawData().IsChannelSelected(entry.Channel))
            rows.push_back(entry.Channel);
    const float top = float(rows.size()) * step;
    grBestOfAll->SetSampleMin(0);
    // With no rows the top would be 0 and the plot would have no height, so 1 is used.
    grBestOfAll->SetSampleMax(top > 0 ? top : 1);
    // Runs over all plot channels, not just the filled ones, so that curves from an earlier,
    // longer list are hidden.
    for (int r = 1; r <= Graph2DMaxChannels; ++r) {
        if (r > int(rows.size())) {
            grBestOfAll->SetChanVisible(r, false);
            continue;
        }
        const int channel = rows[size_t(r - 1)];
        SetRowCurve(*grBestOfAll, r, d.GetCombCurve(channel, s));
        // Lime marks the channel that the segment's best result was taken from, the same colour as
        // the segment's curve in scPlots.
        grBestOfAll->SetChanColor(r, d.BestChannel[size_t(s - 1)] == channel ? clLime : clGray);
        // Each row is one grid step high and its baseline lies in the middle of it. Three rows
        // with a step of 2 give a top of 6 and baselines at 5, 3 and 1.
        grBestOfAll->SetChanOffset(r, top - (float(r) - 0.5f) * step);
    }
    for (int i : {0, 5})
        grBestOfAll->SetCaption(i, scPlots->GetCaption(i), clWhite, 8);
    paBestOfAll->setVisible(true);
    grBestOfAll->Redraw();
}

// Any mouse button selects. The box is brought to the same segment, and the segment's row becomes
// the active one.
void TfmAnalysis::dvPlotsSegClick(QObject *, Qt::MouseButton, int Seg)
{
    if (Seg < 1 || Seg > BoardSegments()) return;
    FPlotsSegment = Seg;
    FPlotsRow = 1;
    {
        const QSignalBlocker quiet(cbPlotsComb);
        cbPlotsComb->setCurrentIndex(Seg - 1);
    }
    ShowSegmentDetail();
}

void TfmAnalysis::cbPlotsCombChange(QObject *)
{
    // An empty selection has index -1, which becomes segment 0 and is turned away below.
    const int segment = cbPlotsComb->currentIndex() + 1;
    if (segment < 1) return;
    FPlotsSegment = segment;
    FPlotsRow = 1;
    ShowSegmentDetail();
}

// Only the entry is stored. ShowSegmentDetail works out the group from it and the current segment,
// so the choice of ring or quadrant stays when another segment is selected.
void TfmAnalysis::cbPlotsGrpChange(QObject *)
{
    const int entry = cbPlotsGrp->currentIndex();
    if (entry < 0) return;
    FPlotsGroupEntry = entry;
    FPlotsRow = 2;
    ShowSegmentDetail();
}

void TfmAnalysis::scPlotsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton) return;
    // The row goes in as a copy, so FPlotsRow changes only if the click is accepted.
    int row = FPlotsRow;
    if (!MarkerMouseDown(*scPlots, false, X, Y, row)) return;
    FPlotsRow = row;
    ShowPlotsMarkers();
    scPlots->Redraw();
    FPlotsDragging = true;
}

// Does one of two things: with a drag running it moves the marker of the active row, otherwise it
// makes the row nearest to the pointer the active one.
void TfmAnalysis::scPlotsMouseMove(int X, int Y)
{
    if (!ChannelReady() || !kKinds[size_t(CurrentKind())].HasMarkers) return;
    // The third marker can be moved only while its wave is shown.
    if (FPlotsMarker < 1 || FPlotsMarker > 3 || (FPlotsMarker == 3 && !FCWaveShown)) return;
    if (FPlotsDragging) {
        if (FPlotsRow == 1)
            MarkerMouseMove(*scPlots, false, X, 1, FPlotsSegment, 0);
        else if (FPlotsRow == 2 && scPlots->GetChanEnabled(2))
            MarkerMouseMove(*scPlots, false, X, 2, 0, FPlotsGroup);
        // Returning here keeps the row fixed during a drag, even if the pointer comes closer to
        // the other curve.
        return;
    }
    const float value = scPlots->YToValue(Y);
    int nearest = 0;
    float distance = 0;
    for (int r = 1; r <= 2; ++r) {
        if (!scPlots->GetChanEnabled(r)) continue;
        const float dist = std::fabs(scPlots->GetChanOffset(r) - value);
        // The first enabled row is taken as it is, a later one only if it is strictly nearer. With
        // baselines at 10 and 4 and the pointer at 6 the distances are 4 and 2, so row 2 wins; a
        // tie stays with row 1.
        if (nearest == 0 || dist < distance) nearest = r, distance = dist;
    }
    // Move events come in quick succession, so the plot is redrawn only when the row really
    // changes.
    if (nearest != 0 && nearest != FPlotsRow) {
        FPlotsRow = nearest;
        ShowPlotsMarkers();
        scPlots->Redraw();
    }
}

// The other views are refreshed once at the end of a drag, not with each move. A release without a
// drag does nothing.
void TfmAnalysis::scPlotsMouseUp(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton || !FPlotsDragging) return;
    FPlotsDragging = false;
    RefreshViews();
}

// Stores the new lock state in the record for the selected segment. The refresh then sets the
// button again from the record.
void TfmAnalysis::btnPlotsCombLockedClick(QObject *)
{
    if (!ChannelReady()) return;
    FData->SetCombMarkersManual(CurrentChannel(), FPlotsSegment, btnPlotsCombLocked->isChecked());
    FPlotsRow = 1;
    RefreshViews();
}

void TfmAnalysis::btnPlotsGrpLockedClick(QObject *)
{
    // Group 0 means that the segment has no such ring or quadrant, so there is nothing to lock.
    if (!ChannelReady() || FPlotsGroup < 1) return;
    FData->SetGroupMarkersManual(CurrentChannel(), FPlotsGroup, btnPlotsGrpLocked->isChecked());
    FPlotsRow = 2;
    RefreshViews();
}

void TfmAnalysis::cbJustP100Click(QObject *)
{
    ShowPlotsPage();
}

void TfmAnalysis::cbPlotsRelToNormClick(QObject *)
{
    // Set to the opposite on purpose, because miPlotsRelClick toggles it once more. Ticking the
    // box sets the item to off, the toggle turns it on, and box and item agree.
    miPlotsRel->setChecked(!cbPlotsRelToNorm->isChecked());
    miPlotsRelClick(miPlotsRel);
}

void TfmAnalysis::miPlotsRelClick(QObject *Sender)
{
    if (FData->Empty) return;
    // A null sender redraws with the present setting, without toggling it.
    if (Sender) miPlotsRel->setChecked(!miPlotsRel->isChecked());
    {
        const QSignalBlocker quiet(cbPlotsRelToNorm);
        cbPlotsRelToNorm->setChecked(miPlotsRel->isChecked());
    }
    ShowPlotsPage();
    UpdateCaption();
}

} // namespace perimetry
