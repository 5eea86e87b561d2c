// What the result pages share: their menus and popups, the kind selection, the value digits
// and segment values, the output menus and the marker editing of the curve plots.

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace perimetry {

namespace {

// SetMarkerTags gives a tag the plain kind on an inactive row and one of the other two on the
// active row; MarkerMouseDown uses the kinds to decide which tags can be grabbed.
constexpr int kTagPlain = 4;
constexpr int kTagAutomatic = 6;
constexpr int kTagManual = 7;

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

QAction *Checkable(QMenu *Menu, QAnyStringView Name, const char *Caption, QActionGroup *Group = nullptr)
{
    // Qt flips a checkable action before it emits triggered, which is why ConnectResultControls
    // flips some of these back for handlers that toggle by themselves. Items given a group are
    // exclusive within it.
    QAction *item = NamedAction(Menu, Name, T(Caption));
    item->setCheckable(true);
    if (Group) Group->addAction(item);
    return item;
}

TColor MarkerColor(int Marker)
{
    // Markers are numbered 1 for N1(a), 2 for P1(b) and 3 for N2(c), the same numbers the marker
    // items of ScopePopup pass to MarkerClick.
    switch (Marker) {
    case 1: return clAqua;
    case 2: return clYellow;
    default: return clWhite;
    }
}

// The three tags of row Row: N2 (c), N1 (a), P1 (b).
int TagOf(int Row, int Marker)
{
    // Rows count from 1 and take every fourth block of tags: row 2 has tag 6 for marker 3, tag 7
    // for marker 1 and tag 8 for marker 2. HitOfTag has to stay the exact inverse.
    switch (Marker) {
    case 1: return 4 * Row - 1;
    case 2: return 4 * Row;
    default: return 4 * Row - 2;
    }
}

struct TTagHit
{
    // Row 0 stands for no hit, and MarkerMouseDown tests for it.
    int Row = 0;
    int Marker = 0;
};

TTagHit HitOfTag(int Tag)
{
    if (Tag < 2) return {};
    // Adding 2 before dividing puts the three tags of a row on the same number. Tag 7 gives row 2
    // and difference -1, hence marker 1; tag 5 gives row 1 and difference 1, which belongs to no
    // marker.
    const int row = (Tag + 2) / 4;
    switch (Tag - 4 * row) {
    case -2: return {row, 3};
    case -1: return {row, 1};
    case 0: return {row, 2};
    default: return {};
    }
}

// Clears the record's hourglass flag while a marker is dragged.
class TQuietRecord
{
public:
    // Remembers the flag it found and puts that back, so an hourglass already switched off stays
    // off afterwards.
    explicit TQuietRecord(TScanData &Data) : m_data(Data), m_busy(Data.BusyCursor) { Data.BusyCursor = false; }
    ~TQuietRecord() { m_data.BusyCursor = m_busy; }
    TQuietRecord(const TQuietRecord &) = delete;
    TQuietRecord &operator=(const TQuietRecord &) = delete;

private:
    TScanData &m_data;
    bool m_busy;
};

} // namespace

// The members 1..Segments of a record's group as a board's selection.
TDartSegSet TfmAnalysis::ToDartSet(const TCombSet &Set, int Segments)
{
    TDartSegSet out;
    for (int s = 1; s <= Segments; ++s)
        if (Set.Contains(s)) out.Include(s);
    return out;
}

// A curve shown in Row of a plot, padded with its last sample (or cut) to the sample count.
void TfmAnalysis::SetRowCurve(TGraph2D &Plot, int Row, const std::vector<float> &Curve)
{
    const int n = Plot.SampleCount();
    // The whole buffer starts out as the last sample, or 0 for an empty curve, and the curve is
    // copied over its front. With 128 samples and a curve of 100, samples 101 to 128 repeat the
    // hundredth.
    std::vector<float> samples(size_t(n), Curve.empty() ? 0.0f : Curve.back());
    std::copy_n(Curve.begin(), std::min<size_t>(Curve.size(), size_t(n)), samples.begin());
    Plot.SetChanEnabled(Row, true);
    Plot.SetChanVisible(Row, true);
    // Nothing is painted here, so several rows can be set up before the caller redraws once.
    Plot.SetValuesNoPaint(Row, 1, n, samples.data());
}

// A row hidden with its three marker tags.
void TfmAnalysis::HideRow(TGraph2D &Plot, int Row)
{
    Plot.SetChanVisible(Row, false);
    Plot.SetChanEnabled(Row, false);
    // These are the row's tags as numbered by TagOf, 6 to 8 for row 2. Kind 0 removes a tag from
    // view.
    for (int t = 4 * Row - 2; t <= 4 * Row; ++t)
        Plot.SetTagKind(t, 0);
}

// Only creates the menus and their actions. ConnectResultControls attaches the handlers and uses
// the pointers set here, so it has to run later.
void TfmAnalysis::CreateResultMenus(QMenu *Method)
{
    mnAnalysisMethod = Method;
    miNormalized = Checkable(mnAnalysis, "miNormalized", "Area Normalised");
    miNormalized->setVisible(false);
    mnRelativeViews = Named(mnAnalysis->addMenu(T("Relative Views")), "mnRelativeViews");
    // The five reference views exclude one another. miPlotsRel stays outside the group because it
    // concerns the curve plots and can be combined with each of them.
    auto *views = new QActionGroup(this);
    miRelToNorm = Checkable(mnRelativeViews, "miRelToNorm", "2D Relative To Internal Normal ", views);
    mi2D3DAbsolute = Checkable(mnRelativeViews, "mi2D3DAbsolute", "2D Normal Reference Off", views);
    mi2D3Dfitview =
        Checkable(mnRelativeViews, "mi2D3Dfitview", "2D Limit Check Against Min/Max Of Normal DB Record", views);
    mi2D3DDiffView =
        Checkable(mnRelativeViews, "mi2D3DDiffView", "2D Shows The Difference Result / Normal DB  Mean", views);
    miShowNormal = Checkable(mnRelativeViews, "miShowNormal", "Show Normal DB Record Only", views);
    mnRelativeViews->addSeparator();
    miPlotsRel = Checkable(mnRelativeViews, "miPlotsRel", "Plots Relative To Plots Normal Value");
    mnNdbRestrictions = Named(mnAnalysis->addMenu(T("Normal DB Optional Search Restrictions")), "mnNdbRestrictions");
    miNdbAD = Checkable(mnNdbRestrictions, "miNdbAD", "View Angle And Distortion");
    miNdbAD->setChecked(true);
    miNdbAge = Checkable(mnNdbRestrictions, "miNdbAge", "Age Range");
    miNdbSex = Checkable(mnNdbRestrictions, "miNdbSex", "Sex");
    NormalDBOverview1 = NamedAction(mnAnalysis, "NormalDBOverview1", T("Normal DB Overview"));
    miTotals = Checkable(mnAnalysis, "miTotals", "Totals instead of average values for groups");
    mnAnalysis->addSeparator();

    PopupMenu3D = Named(new QMenu(this), "PopupMenu3D");
    auto *difference = new QActionGroup(this);
    P3DRelativ = Checkable(PopupMenu3D, "P3DRelativ", "Relative", difference);
    P3DRelativ2x = Checkable(PopupMenu3D, "P3DRelativ2x", "Relative 2x", difference);
    P3DDifference = Checkable(PopupMenu3D, "P3DDifference", "Difference", difference);
    P3DDifference2x = Checkable(PopupMenu3D, "P3DDifference2x", "Difference 2x", difference);
    P3DFullScaleZoom = Checkable(PopupMenu3D, "P3DFullScaleZoom", "Full Scale Zoom");
    P3DFullScaleZoom->setVisible(false);

    ScopePopup = Named(new QMenu(this), "ScopePopup");
    QMenu *zoom = Named(ScopePopup->addMenu(T("Zoom")), "mnZoom");
    const char *zooms[5] = {"50%", "100%", "200%", "500%", "1000%"};
    const char *zoomNames[5] = {"Z50", "Z100", "Z200", "Z500", "Z1000"};
    // Captions, names and the factor arrays in ConnectResultControls and ScopePopupPopup share one
    // index, so a new zoom step needs an entry at the same place in each of them.
    for (size_t i = 0; i < ZoomItems.size(); ++i)
        ZoomItems[i] = Checkable(zoom, zoomNames[i], zooms[i]);
    QMenu *grid = Named(ScopePopup->addMenu(T("Grid")), "mnGrid");
    ZNone = Checkable(grid, "ZNone", "None");
    ZLines = Checkable(grid, "ZLines", "Lines");
    ZDots = Checkable(grid, "ZDots", "Dots");
    ScopePopup->addSeparator();
    // The marker and grid items have no exclusive group; ScopePopupPopup sets their ticks from the
    // window's state each time the menu opens.
    AMarker = Checkable(ScopePopup, "AMarker", "N1(a)-Marker / blue");
    BMarker = Checkable(ScopePopup, "BMarker", "P1(b)-Marker / yellow");
    CMarker = Checkable(ScopePopup, "CMarker", "N2(c)-Marker / white");
    NoMarker = Checkable(ScopePopup, "NoMarker", "No Select");
    ScopePopup->addSeparator();
    scmAuto = Checkable(ScopePopup, "scmAuto", "Automatic");
    scmAuto->setChecked(true);

    PopupUsrGrp = Named(new QMenu(this), "PopupUsrGrp");
    btnUsersAddAll = NamedAction(PopupUsrGrp, "btnUsersAddAll", T("Add all combs"));
    btnUsersClr = NamedAction(PopupUsrGrp, "btnUsersClr", T("Clear current group"));
    btnUsersClrAll = NamedAction(PopupUsrGrp, "btnUsersClrAll", T("Clear all groups"));
    PopupUsrGrp->addSeparator();
}

void TfmAnalysis::ConnectResultControls()
{
    // The user-group item lives in the Analysis menu and in the grid's popup.
    UGSelecttoallChannels->setText(T("Select to all channels"));
    // Both menus hold the same action, so its tick and its handler are shared and need no syncing.
    PopupUsrGrp->addAction(UGSelecttoallChannels);
    mnSetup = Named(new QMenu(T("&Setup"), this), "Setup1");
    menuBar()->insertMenu(mnHelp->menuAction(), mnSetup);
    NormalValues1 = NamedAction(mnSetup, "NormalValues1", T("&Reference Values..."));

    connect(mnAnalysisMethod, &QMenu::aboutToShow, this, [this] { AnalysisMethod1Click(mnAnalysisMethod); });
    connect(miNormalized, &QAction::triggered, this, [this] {
        // The click has toggled it already; the handler toggles for its sender.
        miNormalized->setChecked(!miNormalized->isChecked());
        miNormalizedClick(miNormalized);
    });
    connect(miTotals, &QAction::triggered, this, [this] {
        miTotals->setChecked(!miTotals->isChecked());
        miTotalsClick(miTotals);
    });
    // Unlike the toggling items, these are passed on as the exclusive group has left them, with
    // the clicked item already checked.
    for (QAction *item : {miRelToNorm, mi2D3DAbsolute, mi2D3Dfitview, mi2D3DDiffView, miShowNormal})
        connect(item, &QAction::triggered, this, [this, item] { miRelToNormClick(item); });
    connect(miPlotsRel, &QAction::triggered, this, [this] {
        miPlotsRel->setChecked(!miPlotsRel->isChecked());
        miPlotsRelClick(miPlotsRel);
    });
    for (QAction *item : {miNdbAD, miNdbAge, miNdbSex})
        connect(item, &QAction::triggered, this, [this, item] {
            item->setChecked(!item->isChecked());
            miNdbFitsClick(item);
        });
    connect(NormalDBOverview1, &QAction::triggered, this, [this] { NormalDBOverview1Click(NormalDBOverview1); });
    connect(NormalValues1, &QAction::triggered, this, [this] { NormalValues1Click(NormalValues1); });
    connect(PopupMenu3D, &QMenu::aboutToShow, this, [this] { PopupMenu3DPopup(PopupMenu3D); });
    for (QAction *item : {P3DRelativ, P3DRelativ2x, P3DDifference, P3DDifference2x})
        connect(item, &QAction::triggered, this, [this, item] { P3DRelativClick(item); });
    connect(P3DFullScaleZoom, &QAction::triggered, this, [this] { P3DFullScaleZoomClick(P3DFullScaleZoom); });
    connect(ScopePopup, &QMenu::aboutToShow, this, [this] { ScopePopupPopup(ScopePopup); });
    // The handlers copy their factor, because this array is gone by the time an item is clicked.
    const float zooms[5] = {0.5f, 1, 2, 5, 10};
    for (size_t i = 0; i < ZoomItems.size(); ++i)
        connect(ZoomItems[i], &QAction::triggered, this, [this, z = zooms[i]] { ZoomClick(z); });
    // A style of -1 tells GridClick to switch the grid off.
    connect(ZNone, &QAction::triggered, this, [this] { GridClick(-1); });
    connect(ZLines, &QAction::triggered, this, [this] { GridClick(gsLines); });
    connect(ZDots, &QAction::triggered, this, [this] { GridClick(gsDots); });
    connect(AMarker, &QAction::triggered, this, [this] { MarkerClick(1); });
    connect(BMarker, &QAction::triggered, this, [this] { MarkerClick(2); });
    connect(CMarker, &QAction::triggered, this, [this] { MarkerClick(3); });
    connect(NoMarker, &QAction::triggered, this, [this] { MarkerClick(0); });
    connect(scmAuto, &QAction::triggered, this, [this] {
        scmAuto->setChecked(!scmAuto->isChecked());
        scmAutoClick(scmAuto);
    });
    connect(btnUsersAddAll, &QAction::triggered, this, [this] { btnUsersAddAllClick(btnUsersAddAll); });
    connect(btnUsersClr, &QAction::triggered, this, [this] { btnUsersClrClick(btnUsersClr); });
    connect(btnUsersClrAll, &QAction::triggered, this, [this] { btnUsersClrAllClick(btnUsersClrAll); });
    connect(UGSelecttoallChannels, &QAction::triggered, this, [this] {
        UGSelecttoallChannels->setChecked(!UGSelecttoallChannels->isChecked());
        UGSelecttoallChannelsClick(UGSelecttoallChannels);
    });
    for (TGraph2D *plot : {scPlots, scGrps}) {
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint &At) {
            // The plot has to be noted before the menu opens: ScopePopupPopup runs just before the
            // menu shows and ticks the items for this plot, and ZoomClick, GridClick and
            // MarkerClick act on it afterwards.
            FPopupPlot = plot;
            ScopePopup->popup(plot->mapToGlobal(At));
        });
    }
}

// True when the current channel exists and is part of the record. The fill, digit and marker
// routines test it before reading results; the null test comes first, so a missing record is
// handled too.
bool TfmAnalysis::ChannelReady() const
{
    const int c = CurrentChannel();
    return FData && !FData->Empty && c >= 1 && c <= kChannels && FData->RawData().IsChannelSelected(c);
}

int TfmAnalysis::BoardSegments() const
{
    // Loops over segments must stay within both the board and the record, so the smaller count is
    // the limit.
    return std::min(dvPlots->SegCount(), FData->RawData().GetSegmentCount());
}

int TfmAnalysis::CurrentKind() const
{
    // Clamping keeps the kind a valid index for kKinds and FDisplayFactors, even when the record
    // stores a number outside the range: -1 is treated as 0.
    return std::clamp(FData->GetAnalyseKind(), 0, kKindCount - 1);
}

TRelativeView TfmAnalysis::RelativeView() const
{
    // Turns the menu ticks into one value. The items are exclusive, and with none of them checked
    // the result is the same as with the reference off.
    if (mi2D3Dfitview->isChecked()) return TRelativeView::LimitCheck;
    if (mi2D3DDiffView->isChecked()) return TRelativeView::Difference;
    if (miShowNormal->isChecked()) return TRelativeView::NormalOnly;
    if (miRelToNorm->isChecked()) return TRelativeView::InternalNormal;
    return TRelativeView::ReferenceOff;
}

TDifferenceMode TfmAnalysis::DifferenceMode() const
{
    if (P3DRelativ2x->isChecked()) return TDifferenceMode::Relative2x;
    if (P3DDifference->isChecked()) return TDifferenceMode::Difference;
    if (P3DDifference2x->isChecked()) return TDifferenceMode::Difference2x;
    // Covers both a checked P3DRelativ and the case where no item is checked.
    return TDifferenceMode::Relative;
}

// Selects Kind in the list, stores it in the record and refreshes the views. A Kind that is not
// offered is ignored while something is selected or the list is empty; otherwise the first entry
// replaces it. Callers clear the selection beforehand to get that fallback.
void TfmAnalysis::SetAnalyse(int Kind, bool Apply)
{
    int at = cbAnalyse->findData(Kind);
    if (at < 0) {
        if (cbAnalyse->currentIndex() >= 0 || cbAnalyse->count() == 0) return;
        at = 0;
    }
    {
        const QSignalBlocker quiet(cbAnalyse);
        cbAnalyse->setCurrentIndex(at);
    }
    // The kind is taken from the entry and not from the parameter, because after the fallback the
    // two differ.
    FData->SetAnalyseKind(cbAnalyse->itemData(at).toInt());
    // With Apply the current channel is selected again under the new kind before the views are
    // refreshed.
    if (Apply) SetChannel(CurrentChannel());
    RefreshViews();
}

// Maps the selected text back to its kind number through the same translated names that filled the
// list. A null Sender only shows the kind; with a sender SetAnalyse also applies it to the
// channel.
void TfmAnalysis::AnalysisChange(QObject *Sender)
{
    if (cbAnalyse->currentIndex() < 0 && cbAnalyse->count() > 0) {
        const QSignalBlocker quiet(cbAnalyse);
        cbAnalyse->setCurrentIndex(0);
    }
    const QString text = cbAnalyse->currentText();
    for (int k = 0; k < kKindCount; ++k)
        if (TranslateText(QString::fromUtf8(kKinds[size_t(k)].Name)) == text) {
            SetAnalyse(k, Sender != nullptr);
            return;
        }
}

void TfmAnalysis::AnalysisMethod1Click(QObject *)
{
    // Rebuilt each time the menu opens, so that it offers the same kinds as the list. Each item
    // carries its list position, which Amplitudeab1Click reads.
    mnAnalysisMethod->clear();
    auto *group = new QActionGroup(mnAnalysisMethod);
    for (int i = 0; i < cbAnalyse->count(); ++i) {
        QAction *item = mnAnalysisMethod->addAction(cbAnalyse->itemText(i));
        item->setObjectName(QStringLiteral("Amplitudeab%1").arg(i));
        item->setCheckable(true);
        item->setData(i);
        item->setChecked(i == cbAnalyse->currentIndex());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { Amplitudeab1Click(item); });
    }
}

void TfmAnalysis::Amplitudeab1Click(QObject *Sender)
{
    auto *item = qobject_cast<QAction *>(Sender);
    if (!item) return;
    const int index = item->data().toInt();
    if (index < 0 || index >= cbAnalyse->count()) return;
    {
        const QSignalBlocker quiet(cbAnalyse);
        cbAnalyse->setCurrentIndex(index);
    }
    // The selection was changed silently, so the change is handled here once. Passing the list as
    // sender makes SetAnalyse apply the kind.
    AnalysisChange(cbAnalyse);
}

void TfmAnalysis::AnalyseInfo()
{
    const TSearchRanges r = FData->GetSearchRanges();
    const int kind = CurrentKind();
    lbAnalyse->setText(
        AnalyseInfoText(kind, {r.StartA, r.EndA, r.StartB, r.EndB, r.StartC, r.EndC}, FData->GetKindFrequency(kind)));
}

QString TfmAnalysis::FormatValue(double Result) const
{
    // The number of digits comes from the last ComputeDigits, so that has to run first after a
    // change of kind, channel or normalisation.
    return FixedText(Result * FDisplayFactors[size_t(CurrentKind())], FValueDigits);
}

void TfmAnalysis::ComputeDigits()
{
    if (!ChannelReady()) return;
    const int c = CurrentChannel();
    const int segments = BoardSegments();
    // One digit count is chosen from all segments together, so the values on a board share the
    // same precision. Without a usable channel the previous counts remain.
    std::vector<float> results, amplitudes;
    for (int s = 1; s <= segments; ++s) {
        results.push_back(FData->GetCombResult(c, s));
        amplitudes.push_back(FData->GetCombMarker(c, s, 1).Value);
        amplitudes.push_back(FData->GetCombMarker(c, s, 2).Value);
    }
    FValueDigits = perimetry::ValueDigits(results, FDisplayFactors[size_t(CurrentKind())]);
    FMarkerDigits = perimetry::MarkerDigits(amplitudes);
}

// Collects results, peak times and limits, lets ComputeSegmentValues work out what the chosen view
// shows, and writes that to the board. It returns false and leaves the board untouched when the
// channel is unusable or the range is not valid.
bool TfmAnalysis::FillSegmentValues(TDartView &Board)
{
    if (!ChannelReady()) return false;
    TScanData &d = *FData;
    const int c = CurrentChannel();
    const int segments = BoardSegments();
    TSegmentValueInput in;
    in.Factor = FDisplayFactors[size_t(CurrentKind())];
    for (int s = 1; s <= segments; ++s) {
        in.Results.push_back(d.GetCombResult(c, s));
        in.PeakTimes.push_back(d.GetCombResultOfKind(c, s, 4));
    }
    in.SumPeakTime = d.GetGroupResultOfKind(c, 1, 4);
    // Channels count from 1 but this array from 0, so channel 1 reads entry 0.
    in.MarkLow = d.ProcessingCounts[size_t(c - 1)][kStepMarkLow] != 0;
    in.CheckPeaks = d.ProcessingCounts[size_t(c - 1)][kStepCheckPeaks] != 0;
    in.LatencyDelta = FLatencyDelta;
    in.View = RelativeView();
    in.Difference = DifferenceMode();
    in.NormalPage = &Board == dv2D;
    // Declared outside the condition because the input holds only a pointer to it, which must
    // still be valid when the values are computed.
    TNormalSet normals;
    if (FNormalsFound) {
        const mfwindows::TNormDB &db = *FNormDB;
        // Vals counts from 0 with mean, minimum and maximum, while GetMinVal and GetMaxVal count
        // the same columns from 1. Column 2 there is therefore Vals[1].
        normals.Mean = db.Vals[0];
        normals.Min = db.Vals[1];
        normals.Max = db.Vals[2];
        normals.LowestMean = db.GetMinVal(1);
        normals.HighestMean = db.GetMaxVal(1);
        normals.LowestMin = db.GetMinVal(2);
        normals.HighestMax = db.GetMaxVal(3);
        in.Normals = &normals;
    }
    // The board's present range is part of the input, so a range that should count has to be set
    // before this call.
    in.RangeMin = Board.ValMin();
    in.RangeMax = Board.ValMax();
    const TSegmentValues out = ComputeSegmentValues(in);
    if (!out.Valid) {
        ShowTranslatedMessage(QString::fromLatin1(kMinAboveMaxText));
        return false;
    }
    if (out.RangeSet) Board.SetValRange(out.RangeMin, out.RangeMax);
    // Board segments count from 1 and the computed values from 0, hence the shift by one.
    for (int s = 1; s <= segments; ++s)
        Board.Segs[size_t(s)].Value = out.Values[size_t(s - 1)];
    Board.update();
    return true;
}

void TfmAnalysis::SetBoardCurveScale(TDartView &Board, bool Relative)
{
    const int c = CurrentChannel();
    const float cmin = FData->GetChannelCurveMin(c), cmax = FData->GetChannelCurveMax(c);
    const float mid = (cmin + cmax) / 2;
    // FPlotRange is kept in millionths, so 20 means a span of 0.00002. A range of 0, or one not
    // above the smallest span, is replaced by the channel's own range and stored rounded for the
    // next call.
    float span = float(FPlotRange) * 1e-6f;
    if (!(span > FMinPlotSpan)) {
        span = std::max(FMinPlotSpan, cmax - cmin);
        FPlotRange = int(std::lround(double(span) * 1e6));
    }
    float lo, hi;
    // The relative scale centres the chosen span on the middle of the channel's curves: limits 2
    // and 6 with span 10 give -1 to 9. Otherwise the curves fill the board exactly, and flat ones
    // get the smallest span so that the two limits never coincide.
    if (Relative)
        lo = mid - span / 2, hi = mid + span / 2;
    else if (cmax - cmin > FMinPlotSpan)
        lo = cmin, hi = cmax;
    else
        lo = mid - FMinPlotSpan / 2, hi = mid + FMinPlotSpan / 2;
    Board.SetPlotMin(lo);
    Board.SetPlotMax(hi);
}

void TfmAnalysis::SetBoardCurves(TDartView &Board)
{
    const int c = CurrentChannel();
    // Set before the loop, which compares each curve's length with this count.
    Board.SetPlotCount(FData->GetCurveLength());
    const int segments = BoardSegments();
    for (int s = 1; s <= TDartView::MaxSegs; ++s) {
        TDartSegment &seg = Board.Segs[size_t(s)];
        // Cleared for each segment first, so that none goes on pointing at a curve from an earlier
        // channel or record.
        seg.Plot = nullptr;
        if (s > segments) continue;
        const std::vector<float> &curve = FData->GetCombCurve(c, s);
        // The board gets a pointer into the record's curve, not a copy, so this has to be called
        // again once the curves change. A curve shorter than the plot count is left out, because
        // the board would read beyond its end.
        if (int(curve.size()) >= Board.PlotCount()) seg.Plot = curve.data();
    }
}

void TfmAnalysis::SetBoardValueRange(TDartView &Board)
{
    const int c = CurrentChannel();
    const double f = FDisplayFactors[size_t(CurrentKind())];
    double lo = FData->GetChannelResultMin(c) * f, hi = FData->GetChannelResultMax(c) * f;
    // Equal limits leave no range to spread colours or values over, so -1 to 1 is used instead.
    if (!(lo < hi)) lo = -1, hi = 1;
    Board.SetValRange(float(lo), float(hi));
}

int TfmAnalysis::RingOf(int Segment) const
{
    // Gives the first ring that holds the segment, or 0 when it lies in none; QuadrantOf works the
    // same way.
    for (int r = 1; r <= 6; ++r)
        if (dvPlots->GetRing(r).Contains(Segment)) return r;
    return 0;
}

int TfmAnalysis::QuadrantOf(int Segment) const
{
    for (int q = 1; q <= 4; ++q)
        if (dvPlots->GetQuadrant(q).Contains(Segment)) return q;
    return 0;
}

void TfmAnalysis::SetTimeGrid(TGraph2D &Plot)
{
    const TScanRawData &raw = FData->RawData();
    // A record without a curve still gets one sample, which keeps the lower bound of 1 in the
    // marker clamps valid.
    Plot.SetSampleCount(std::max(FData->GetCurveLength(), 1));
    const float step = NiceStepSize(4, raw.GetCTime());
    // The grid is measured in samples, so the time step is divided by the sample period: 0.02 s at
    // 0.001 s per sample makes 20. Without a period the size is 0, which avoids a division by
    // zero.
    Plot.SetGridSizeX(raw.GetSamplePeriod() > 0 ? float(step / raw.GetSamplePeriod()) : 0);
    Plot.SetCaption(5, FloatToSIText(3, step) + QStringLiteral("s/div"), clWhite, 8);
}

// Places the three markers of one row. A Segment above 0 selects that segment's markers, otherwise
// those of Group are used. The row must already be enabled, as SetRowCurve does, or its tags are
// hidden.
void TfmAnalysis::SetMarkerTags(TGraph2D &Plot, int Row, int Segment, int Group, bool Active)
{
    const int c = CurrentChannel();
    for (int m = 1; m <= 3; ++m) {
        const int tag = TagOf(Row, m);
        const bool shown = Plot.GetChanEnabled(Row) && (m != 3 || FCWaveShown);
        if (!shown) {
            Plot.SetTagKind(tag, 0);
            continue;
        }
        const TCombMarker marker =
            Segment > 0 ? FData->GetCombMarker(c, Segment, m) : FData->GetGroupMarker(c, Group, m);
        int kind = kTagPlain;
        // On the active row a segment's kind follows the stored marker mode, while in a group
        // marker 2 gets the manual kind and the others the automatic one.
        if (Active) {
            if (Segment > 0)
                kind = FData->GetCombMarkerMode(c, Segment, m) != 0 ? kTagManual : kTagAutomatic;
            else
                kind = m == 2 ? kTagManual : kTagAutomatic;
        }
        Plot.SetTagKind(tag, kind);
        Plot.SetTagPlot(tag, Row);
        // Stored positions can lie outside the plotted samples, for example 0 for a marker without
        // a position, so they are held between 1 and the sample count.
        Plot.SetTagIndex(tag, std::clamp(int(marker.Position), 1, Plot.SampleCount()));
        Plot.SetTagColor(tag, MarkerColor(m));
    }
}

// Decides whether a press starts a drag. In automatic mode the nearest tag sets both Row and the
// marker to move; otherwise the marker chosen in the menu is used and Row keeps the caller's
// value.
bool TfmAnalysis::MarkerMouseDown(TGraph2D &Plot, bool Groups, int X, int Y, int &Row)
{
    if (!ChannelReady() || !kKinds[size_t(CurrentKind())].HasMarkers) return false;
    int &marker = Groups ? FGroupsMarker : FPlotsMarker;
    if (scmAuto->isChecked()) {
        // On the groups plot the plain kind is left out, so only markers of the active row can be
        // grabbed; the segment plots accept each of the three.
        const TTagKinds kinds =
            Groups ? TagKinds({kTagAutomatic, kTagManual}) : TagKinds({kTagPlain, kTagAutomatic, kTagManual});
        const TTagHit hit = HitOfTag(Plot.FindNearestTag(X, Y, kinds));
        if (hit.Row < 1) return false;
        Row = hit.Row;
        marker = hit.Marker;
    }
    return true;
}

bool TfmAnalysis::MarkerMouseMove(TGraph2D &Plot, bool Groups, int X, int Row, int Segment, int Group)
{
    const int marker = Groups ? FGroupsMarker : FPlotsMarker;
    // Marker 0 is the No Select choice, and marker 3 can be moved only while it is shown.
    if (marker < 1 || marker > 3 || (marker == 3 && !FCWaveShown)) return false;
    const TQuietRecord quiet(*FData);
    const int c = CurrentChannel();
    // Sample positions count from 1, so position 40 reads curve[39]. A position in the padded part
    // beyond the curve gets the value 0.
    const int index = std::clamp(Plot.XToSampleIndex(X), 1, Plot.SampleCount());
    const std::vector<float> &curve = Segment > 0 ? FData->GetCombCurve(c, Segment) : FData->GetGroupCurve(c, Group);
    const float value = index <= int(curve.size()) ? curve[size_t(index - 1)] : 0.0f;
    if (Segment > 0)
        FData->SetCombMarker(c, Segment, {value, index}, marker);
    else if (Group > 0)
        FData->SetGroupMarker(c, Group, {value, index}, marker);
    else
        return false;
    // The tags are read back from the record after the change, so the plot shows the stored
    // position.
    SetMarkerTags(Plot, Row, Segment, Group, true);
    Plot.Redraw();
    return true;
}

void TfmAnalysis::miNormalizedClick(QObject *Sender)
{
    // Toggles only when called for its own item; other callers pass null and have the tick taken
    // as it is.
    if (Sender == miNormalized) miNormalized->setChecked(!miNormalized->isChecked());
    const bool normalised = miNormalized->isChecked();
    SetDisplayFactors(normalised);
    miTotals->setEnabled(!normalised);
    if (normalised) {
        // Totals are not available for normalised values, so the tick is cleared and passed on.
        // The null sender keeps miTotalsClick from toggling or refreshing in between.
        miTotals->setChecked(false);
        miTotalsClick(nullptr);
    }
    LoadNormLimits();
    // The views are refreshed only if the record really changes over, so the call from
    // SetupRecordViews with a matching tick causes no extra refresh.
    if (FData->GetNormalized() != normalised) {
        FData->SetNormalized(normalised);
        RefreshViews();
    }
}

void TfmAnalysis::miTotalsClick(QObject *Sender)
{
    if (Sender == miTotals) miTotals->setChecked(!miTotals->isChecked());
    // RefreshViews reads this flag to decide whether the sum needs multiplying, so it is set
    // before the refresh.
    FData->SetGroupTotals(miTotals->isChecked());
    stTotals->setText(T(miTotals->isChecked() ? "Vals: Totals" : "Vals: Averages"));
    if (Sender == miTotals) RefreshViews();
}

void TfmAnalysis::ScopePopupPopup(QObject *)
{
    const bool groups = FPopupPlot == scGrps;
    const float zoom = groups ? FGroupsZoom : FPlotsZoom;
    const float zooms[5] = {0.5f, 1, 2, 5, 10};
    // Exact comparison works here because the zooms are set from these same constants and start at
    // 1.
    for (size_t i = 0; i < ZoomItems.size(); ++i)
        ZoomItems[i]->setChecked(zoom == zooms[i]);
    const TGraph2D *plot = FPopupPlot ? FPopupPlot : scPlots;
    ZNone->setChecked(!plot->GridEnabled());
    ZLines->setChecked(plot->GridEnabled() && plot->GridStyle() == gsLines);
    ZDots->setChecked(plot->GridEnabled() && plot->GridStyle() == gsDots);
    const int marker = groups ? FGroupsMarker : FPlotsMarker;
    const bool automatic = scmAuto->isChecked();
    // The marker ticks stay off in automatic mode, where the next press chooses the marker.
    AMarker->setChecked(!automatic && marker == 1);
    BMarker->setChecked(!automatic && marker == 2);
    CMarker->setChecked(!automatic && marker == 3);
    NoMarker->setChecked(!automatic && marker == 0);
    CMarker->setEnabled(FCWaveShown);
}

void TfmAnalysis::ZoomClick(float Zoom)
{
    // Each plot keeps its own zoom, and only the page of the plot whose menu was opened is shown
    // again.
    if (FPopupPlot == scGrps) {
        FGroupsZoom = Zoom;
        ShowGroupsPage();
    } else {
        FPlotsZoom = Zoom;
        ShowPlotsPage();
    }
}

void TfmAnalysis::GridClick(int Style)
{
    TGraph2D *plot = FPopupPlot ? FPopupPlot : scPlots;
    plot->SetGridEnabled(Style >= 0);
    // The style is left alone when the grid is switched off.
    if (Style >= 0) plot->SetGridStyle(TGridStyle(Style));
    plot->Redraw();
}

void TfmAnalysis::MarkerClick(int Marker)
{
    (FPopupPlot == scGrps ? FGroupsMarker : FPlotsMarker) = Marker;
    // Choosing a marker by hand ends automatic selection, otherwise the next press would replace
    // the choice. setChecked does not emit triggered, so scmAutoClick is not called.
    scmAuto->setChecked(false);
}

void TfmAnalysis::scmAutoClick(QObject *Sender)
{
    // The connected handler has undone Qt's own flip before this call, so a click changes the tick
    // once in all.
    if (Sender == scmAuto) scmAuto->setChecked(!scmAuto->isChecked());
}

} // namespace perimetry
