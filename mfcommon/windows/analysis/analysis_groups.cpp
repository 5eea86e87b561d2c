// The groups page: the current channel's map with the segments of each ring, quadrant or user
// group coloured, the four value tables, and the curve plot of the selection with draggable
// markers.

#include "common/config/general_data.h"
#include "common/controls/color_string_grid.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/groups_rules.h"
#include "mfcommon/windows/analysis/core/plots_rules.h"
#include "mfcommon/windows/analysis/normal_ref_range.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "platform/delphi/format.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace mfwindows {

namespace {

// The texts of one table row, written into the grid when the row is done.
class TRowTexts
{
public:
    // The cell count is fixed here from the grid's columns, so the grid must have its final column
    // count before a row is filled.
    TRowTexts(TColorStringGrid &Grid, int Row) : m_grid(Grid), m_row(Row), m_texts(size_t(Grid.ColCount())) {}
    // Columns that were not set are written as empty text. An early return from the filling code
    // therefore clears what the row showed before, as for a group without members.
    ~TRowTexts()
    {
        for (size_t col = 0; col < m_texts.size(); ++col)
            m_grid.SetCells(int(col), m_row, m_texts[col]);
    }
    TRowTexts(const TRowTexts &) = delete;
    TRowTexts &operator=(const TRowTexts &) = delete;
    void Set(int Col, const QString &Text)
    {
        if (Col >= 0 && Col < Count()) m_texts[size_t(Col)] = Text;
    }
    int Count() const { return int(m_texts.size()); }

private:
    TColorStringGrid &m_grid;
    int m_row;
    std::vector<QString> m_texts;
};

constexpr int kTagPlain = 4;
// The mouse search in scGrpsMouseDown accepts tags of the automatic and manual kinds. A marker
// drawn with kTagPlain is visible but cannot be picked up.
constexpr int kTagAutomatic = 6;
constexpr int kTagManual = 7;
constexpr int kTagLabel = 9;
// Trace i has its label at tag 368 + i, so the eight group traces use tags 369 to 376.
constexpr int kFirstLabelTag = 368;
constexpr int kGroupTraces = 8;
// One past the group traces, so the loops over kGroupTraces leave it out and the grey curve gets
// neither a label nor markers.
constexpr int kGreyTrace = 9;
constexpr TColor kButtonFace = clSilver;

QString T(const QString &Text)
{
    return TranslateText(Text);
}

TColor MarkerColor(int Marker)
{
    switch (Marker) {
    case 1: return clAqua;
    case 2: return clYellow;
    default: return clWhite;
    }
}

// The order of the tests matters: the raw data is not asked about a channel until the record is
// known to hold data and the number lies in 1 to 6.
bool Recorded(TScanData &Data, int Channel)
{
    return !Data.Empty && Channel >= 1 && Channel <= 6 && Data.RawData().IsChannelSelected(Channel);
}

// The first group, number of groups and first-column caption of a block state's table.
struct TBlockTable
{
    int FirstGroup;
    int Rows;
    const char *Caption;
};

// Row n of a block stands for group FirstGroup + n - 1. The segment state gives zero rows, so
// loops over the table do nothing there.
TBlockTable BlockTable(int Block)
{
    switch (Block) {
    case 1: return {ScanGroup::FirstRing, ScanGroup::Rings, "Ring"};
    case 2: return {ScanGroup::FirstQuadrant, ScanGroup::Quadrants, "Quad."};
    case 3: return {ScanGroup::FirstUser, ScanGroup::Users, "Group"};
    default: return {0, 0, "Seg."};
    }
}

QString Milliseconds(double Seconds)
{
    return FormatFloat(QStringLiteral("0.0"), Seconds * 1000.0);
}

// Fits a curve of any length to the plot's sample count. A longer curve is cut and a shorter one
// is continued with its last value: 1, 2, 3 on a plot of five samples becomes 1, 2, 3, 3, 3. An
// empty curve becomes a flat zero line. Nothing is painted here; UpdateGroupsMarkers redraws the
// plot at the end of an update.
void SetCurve(TGraph2D &Plot, int Trace, std::span<const float> Curve)
{
    const int n = Plot.SampleCount();
    std::vector<float> buffer(size_t(std::max(n, 0)), Curve.empty() ? 0.0f : Curve.back());
    std::copy_n(Curve.begin(), std::min(Curve.size(), buffer.size()), buffer.begin());
    Plot.SetValuesNoPaint(Trace, 1, n, buffer.data());
}

} // namespace

// The gate for the page's handlers and refresh methods. Helpers such as UpdateGroupsMap,
// ColourGroupsMap and UpdateGroupsLabel use FData without testing it, so their callers must have
// passed this check first.
bool TfmAnalysis::GroupsChannelReady()
{
    return FData && Recorded(*FData, FData->CurrentChannel);
}

TColorStringGrid *TfmAnalysis::GroupsGrid(int Block) const
{
    switch (Block) {
    case 1: return sgRings;
    case 2: return sgQuads;
    case 3: return sgUsers;
    default: return sgCombs;
    }
}

// Turns the row selected in the current block into a group number for the record. In the segment
// state the result is 0, which is no group, so callers handle BlockState 0 before they use it.
int TfmAnalysis::GroupsSelectedGroup() const
{
    switch (BlockState) {
    case 1: return GroupOfBlock(1, GrpsSelectedRing);
    case 2: return GroupOfBlock(2, GrpsSelectedQuadrant);
    case 3: return GroupOfBlock(3, GrpsSelectedUserGroup);
    default: return 0;
    }
}

void TfmAnalysis::InitGroupsPlot()
{
    // Every trace with its marker and label tags.
    for (int i = 1; i <= kGroupTraces; ++i) {
        scGrps->SetChanEnabled(i, true);
        scGrps->SetChanVisible(i, true);
        // Trace i owns tags 4i - 2, 4i - 1 and 4i, for example 2, 3 and 4 for trace 1 and 30, 31
        // and 32 for trace 8. The colours agree with MarkerColor for 0, 1 and 2.
        scGrps->SetTagColor(4 * i - 2, clWhite);
        scGrps->SetTagColor(4 * i - 1, clAqua);
        scGrps->SetTagColor(4 * i, clYellow);
        const int label = kFirstLabelTag + i;
        scGrps->SetTagKind(label, kTagLabel);
        // The label sits one sample before the right end, and at sample 1 when the plot is too
        // short for that.
        scGrps->SetTagIndex(label, std::max(scGrps->SampleCount() - 1, 1));
        scGrps->SetTagColor(label, clWhite);
        scGrps->SetTagText(label, QString::number(i));
        scGrps->SetTagPlot(label, i);
    }
    // The record's curve green, the normal red.
    scGrps->SetChanColor(1, clGreen);
    scGrps->SetChanColor(2, clRed);
    // The grid and the sample range.
    scGrps->SetGridEnabled(true);
    scGrps->SetSampleMin(0);
    // The colours of the three search windows' tags.
    static constexpr TColor kWindowColors[6] = {clWhite, clWhite, clOlive, clOlive, clTeal, clTeal};
    for (int t = 379; t <= 384; ++t)
        scGrps->SetTagColor(t, kWindowColors[t - 379]);
}

// Sets the page up for a new record. The order counts: the map's plot count and value range come
// before the curves, which take their scale from the map, and the curves come before the markers,
// which read the enabled traces and the selected trace.
void TfmAnalysis::UpdateGroupsPage()
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Groups: new data..."));
    // Done before the test for an empty record, so tables built from the previous record are never
    // taken as current.
    MarkValueTablesStale();
    if (!FData || FData->Empty) return;
    TScanRawData &raw = FData->RawData();
    // A VEP record opens on the quadrants, any other on the rings.
    const bool vep = (raw.GetModeCode() & 7u) == 2;
    // The low three bits of the mode code decide: a code of 10 leaves 2 and opens the quadrants, a
    // code of 9 leaves 1 and opens the rings.
    BlockState = vep ? 2 : 1;
    {
        // Signals are held back while the tab is switched, so pcBlocksChange does not refresh the
        // page while the map and the selection still belong to the old record. BlockState is set
        // by hand for that reason.
        const QSignalBlocker quiet(pcBlocks);
        pcBlocks->setCurrentWidget(vep ? tsQuadrants : tsRings);
    }
    gbSpecialGroups->setVisible(false);
    // The groups map in the layout, resolution and angle of the record.
    const int count = raw.GetSegmentCount();
    cvGrps->SetCombType(DartLayout ? ctDart : GF1Layout ? ctGF1 : ct2D);
    cvGrps->SetResolution(CombCountToRes(count));
    cvGrps->SetAngleEnd(raw.StimBlock.ViewAngle() != 0 ? raw.StimBlock.ViewAngle() : 30.0f);
    // The record's field, as the plots and the maps draw it.
    cvGrps->SetDistortion(raw.StimBlock.Distortion());
    // UpdateGroupsMap sizes its curve buffer from this count, so it must be set before the map is
    // filled.
    cvGrps->SetPlotCount(raw.GetPlotLen());
    // The middle segment selected; the first group of each kind.
    GrpsSelectedSegment = std::max(1, (count + 1) / 2);
    // With 61 segments the middle one is 31, and the wish passed on is to start at 28, so that the
    // four shown segments end with the selected one.
    GrpsFirstSegment = FirstShownSegment(GrpsSelectedSegment - 3, GrpsSelectedSegment, count);
    GrpsSelectedRing = GrpsSelectedQuadrant = GrpsSelectedUserGroup = 1;
    GrpsDragging = false;
    // Zero means that no single segment is shown in grey beside the user groups.
    GrpsGreyComb = 0;
    // A record without a recorded channel has no values, map range or curves to show.
    if (!GroupsChannelReady()) return;
    // The value tables and their grids.
    UpdateValueTables();
    SyncGroupGrids();
    // The map coloured by group, with the selection.
    UpdateGroupsMap();
    ColourGroupsMap();
    // The selection is set after the colours because this step also asks the map to repaint.
    SelectGroupsMapCombs();
    // The curve plot sized to the record, with its time grid.
    scGrps->SetSampleCount(std::max(raw.GetPlotLen(), 1));
    // The sample count has just changed, so the labels set by InitGroupsPlot have to move to the
    // new right end.
    for (int i = 1; i <= kGroupTraces; ++i)
        scGrps->SetTagIndex(kFirstLabelTag + i, std::max(scGrps->SampleCount() - 1, 1));
    const float step = NiceStepSize(4, raw.GetCTime());
    // The plot wants the grid in samples, so the step in seconds is divided by the sample period:
    // 0.02 s at 0.001 s per sample gives 20. Without a valid period the size is 0, which avoids a
    // division by zero.
    scGrps->SetGridSizeX(raw.GetSamplePeriod() > 0 ? step / raw.GetSamplePeriod() : 0);
    scGrps->SetCaption(5, FloatToSIText(3, step) + QStringLiteral("s/div"), clWhite, 8);
    // Brings the map's display flags in line with the radio buttons. The sender is not used, so a
    // null pointer will do.
    GrpsCombFlagsChange(nullptr);
    // The curves, markers and label of the selected group.
    UpdateGroupsCurves();
    UpdateGroupsMarkers();
    UpdateGroupsLabel();
}

// The full refresh, for changes that can alter the values themselves, such as moved or locked
// markers. It rebuilds the visible table and the map's curves and value range as well as the
// selection.
void TfmAnalysis::RefreshGroups()
{
    if (!GroupsChannelReady()) return;
    UpdateValueTables();
    SyncGroupGrids();
    UpdateGroupsMap();
    ColourGroupsMap();
    SelectGroupsMapCombs();
    UpdateGroupsCurves();
    UpdateGroupsMarkers();
    UpdateGroupsLabel();
}

// The lighter refresh for a change of block or of group membership. The tables and the map's
// curves and value range are left as they are.
void TfmAnalysis::RefreshGroupsSelection()
{
    if (!GroupsChannelReady()) return;
    ColourGroupsMap();
    SelectGroupsMapCombs();
    UpdateGroupsCurves();
    UpdateGroupsMarkers();
    UpdateGroupsLabel();
}

// Follows a change of the selected row or of the scrolled segments. Both segment numbers are
// brought back into the record here, so the segment handlers can pass on unchecked upper values.
void TfmAnalysis::RefreshGroupsAfterMove()
{
    if (!GroupsChannelReady()) return;
    const int count = FData->RawData().GetSegmentCount();
    GrpsSelectedSegment = std::clamp(GrpsSelectedSegment, 1, std::max(count, 1));
    GrpsFirstSegment = FirstShownSegment(GrpsFirstSegment, GrpsSelectedSegment, count);
    SyncGroupGrids();
    // The colours of rings, quadrants and user groups do not depend on which row is selected, so
    // those blocks keep the colours they have.
    if (BlockState == 0) ColourGroupsMap();
    SelectGroupsMapCombs();
    UpdateGroupsCurves();
    UpdateGroupsMarkers();
    UpdateGroupsLabel();
}

// After a segment is toggled, a table that is already built has just the selected group's row
// rewritten. A stale table is built whole instead.
void TfmAnalysis::RefreshUserGroups()
{
    if (!GroupsChannelReady()) return;
    if (GrpsTableStale[3])
        EnsureValueTable(3);
    else
        FillValueTableRow(*sgUsers, 3, GrpsSelectedUserGroup);
    RefreshGroupsSelection();
}

void TfmAnalysis::UpdateValueTables()
{
    if (!GroupsChannelReady()) return;
    // The segment table alone has a row per segment; a hidden tab's table waits for its tab.
    MarkValueTablesStale();
    EnsureValueTable(BlockState);
}

// Marks all four tables and the shared column settings as outdated without doing any work.
// EnsureValueTable rebuilds a table when its block is shown.
void TfmAnalysis::MarkValueTablesStale()
{
    GrpsTableStale.fill(true);
    GrpsTableColumnsStale = true;
}

// Builds a block's table if it is stale and otherwise returns at once, so it is cheap to call on
// each tab change. The range test comes first because Block is used as an index right after it.
void TfmAnalysis::EnsureValueTable(int Block)
{
    if (Block < 0 || Block > 3 || !GrpsTableStale[size_t(Block)] || !GroupsChannelReady()) return;
    TScanData &d = *FData;
    // The ring normals mode and the choice of the kind column are shared by the four tables. They
    // are read once after a stale mark, so tables built later agree with those built earlier.
    if (GrpsTableColumnsStale) {
        // How ring normals show, from the program ini.
        RingNormalsMode = std::clamp(
            GeneralData().ProgIni->ReadInteger(QStringLiteral("Analyse"), QStringLiteral("RingNormalsMode"), 0), 0, 2);
        // Whether the table shows the analysed kind's column.
        GrpsKindColumn = KindColumnShown(d.GetAnalyseKind(), d.GetNormalized(), d.IsNonVepMode());
        GrpsTableColumnsStale = false;
    }
    // The header and the rows of the block's table.
    TColorStringGrid &grid = *GroupsGrid(Block);
    grid.setUpdatesEnabled(false);
    // The header sets the row and column counts, so it must come before the rows: TRowTexts takes
    // its number of cells from the grid.
    FillValueTableHeader(grid, Block);
    for (int row = 1; row < grid.RowCount(); ++row)
        FillValueTableRow(grid, Block, row);
    FitValueTableColumns(grid);
    grid.setUpdatesEnabled(true);
    GrpsTableStale[size_t(Block)] = false;
    SyncGroupGrids();
}

// The captions must stand in the order in which FillValueTableRow advances its column counter,
// under the same conditions. A column added or moved here needs the same change there.
void TfmAnalysis::FillValueTableHeader(TColorStringGrid &Grid, int Block)
{
    TScanData &d = *FData;
    const bool erg = d.IsNonVepMode();
    const TBlockTable table = BlockTable(Block);
    const int rows = Block == 0 ? d.RawData().GetSegmentCount() : table.Rows;
    QStringList header{T(QString::fromLatin1(table.Caption))};
    if (GrpsKindColumn) {
        const int k = d.GetAnalyseKind();
        header << T(AnalysisKindShortName(k)) + QStringLiteral(" [") + KindUnit[size_t(std::clamp(k, 0, 19))] +
                      QStringLiteral("]");
    }
    if (erg)
        header << QStringLiteral("Amp.P1 [µV]") << QStringLiteral("Amp.N1 [µV]") << QStringLiteral("PeT.N1 [ms]")
               << QStringLiteral("PeT.P1 [ms]") << QStringLiteral("Area [deg²]");
    else
        header << QStringLiteral("Amp.P1 [µV]") << QStringLiteral("PeT.N1 [ms]") << QStringLiteral("PeT.P1 [ms]");
    if (Block == 1 && erg && GrpsKindColumn) {
        header << T(QStringLiteral("Ring Ratio R1/Rx"));
        if (RingNormalsMode == 2) header << T(QStringLiteral("RR Normal"));
    }
    // The rows are filled next; their cells are kept and rewritten rather than made anew.
    Grid.SetRowCount(rows + 1);
    Grid.SetColCount(int(header.size()));
    Grid.SetFixedRows(1);
    Grid.SetFixedCols(1);
    for (int col = 0; col < header.size(); ++col)
        Grid.SetCells(col, 0, header[col]);
}

void TfmAnalysis::FitValueTableColumns(TColorStringGrid &Grid)
{
    // Every header and value whole: "Amp.P1" and "Amp.N1" must not both read "Amp.". A table
    // wider than its page scrolls.
    const QFontMetrics metrics(Grid.font());
    // The focus frame margin counts for both sides, plus 8 pixels. With a style margin of 3 the
    // total is 14, so a text of 60 pixels gives a column of 74.
    const int margin = 2 * Grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &Grid) + 8;
    for (int col = 0; col < Grid.ColCount(); ++col) {
        int width = 30;
        for (int row = 0; row < Grid.RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(Grid.Cells(col, row)) + margin);
        Grid.setColumnWidth(col, width);
    }
}

// Fills one row by stepping a column counter through the columns of FillValueTableHeader. Row 0 is
// the header, so Row is the segment number itself or the number of the group within its block.
void TfmAnalysis::FillValueTableRow(TColorStringGrid &Grid, int Block, int Row)
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    const bool erg = d.IsNonVepMode();
    const int k = d.GetAnalyseKind();
    const double scale = KindScale[size_t(std::clamp(k, 0, 19))];
    // Each cell is written once, so a switch that changes every value changes each cell once.
    TRowTexts texts(Grid, Row);
    int col = 0;
    if (Block == 0) {
        const int s = Row;
        texts.Set(col++, QString::number(s));
        if (GrpsKindColumn) texts.Set(col++, FormatKindValue(d.GetCombResult(c, s)));
        // Wave values are held in volts and seconds: 1e6 turns the amplitude into µV, and
        // Milliseconds converts the times.
        texts.Set(col++, FormatValueByMagnitude(d.GetCombWaveValue(c, s, 2) * 1e6));
        if (erg) texts.Set(col++, FormatValueByMagnitude(d.GetCombWaveValue(c, s, 1) * 1e6));
        texts.Set(col++, Milliseconds(d.GetCombWaveValue(c, s, 10)));
        texts.Set(col++, Milliseconds(d.GetCombWaveValue(c, s, 11)));
        if (erg) texts.Set(col++, FloatToSIText(0, d.GetCombValue(c, s)));
        return;
    }
    const TBlockTable table = BlockTable(Block);
    // The first row maps to the block's first group, so row 3 is FirstGroup + 2.
    const int g = table.FirstGroup + Row - 1;
    const TCombSet members = d.GetGroupCombs(c, g);
    // A group without members has no values. The destructor of the row texts still runs and blanks
    // the row, including its number.
    if (members.IsEmpty()) return;
    // Totals multiply by the number of members.
    const double factor = d.GetGroupTotals() ? double(members.Count()) : 1.0;
    // The row number and the analysed value.
    texts.Set(col++, QString::number(Row));
    const double result = d.GetGroupResult(c, g);
    if (GrpsKindColumn) {
        QString text = FormatKindValue(result);
        // The normal range beside a ranged value.
        if (k == 0 && scale != 0) {
            bool ranged = false;
            double lo = 0, hi = 0;
            if (Block == 1 && RingNormalsMode == 2) {
                // The limits are held in the scaled unit, since they are compared with result *
                // scale. They are divided by the scale again for display because FormatKindValue
                // is given unscaled values here, as it is for the result. The test for a scale of
                // 0 guards that division.
                lo = FInternalNormal->RingRelMin[size_t(Row)] * scale;
                hi = FInternalNormal->RingRelMax[size_t(Row)] * scale;
                ranged = true;
            } else if (NormalReferenceMode == 1 && !(Block == 1 && RingNormalsMode == 0)) {
                // Quadrants and user groups use the reference range whenever the reference mode is
                // 1. Rings use it in ring mode 1, show their own limits in mode 2 and show no
                // range in mode 0.
                std::tie(lo, hi) = NormalRefGroupRange(*this, members);
                ranged = true;
            }
            if (ranged)
                text = NormalRangeText(text, result * scale, FormatKindValue(lo / scale), lo,
                                       FormatKindValue(hi / scale), hi);
        }
        texts.Set(col++, text);
    }
    // Amplitudes in µV and times in ms.
    texts.Set(col++, FormatValueByMagnitude(d.GetGroupWaveValue(c, g, 2) * factor * 1e6));
    if (erg) texts.Set(col++, FormatValueByMagnitude(d.GetGroupWaveValue(c, g, 1) * factor * 1e6));
    texts.Set(col++, Milliseconds(d.GetGroupWaveValue(c, g, 10)));
    const double p1Time = d.GetGroupWaveValue(c, g, 11);
    QString p1TimeText = Milliseconds(p1Time);
    if (Block == 1 && RingNormalsMode == 2) {
        // These limits are in milliseconds, so the time is multiplied by 1000 before it is
        // compared with them.
        const double lo = FInternalNormal->RingRTMin[size_t(Row)];
        const double hi = FInternalNormal->RingRTMax[size_t(Row)];
        p1TimeText = NormalRangeText(p1TimeText, p1Time * 1000.0, FormatFloat(QStringLiteral("0.0"), lo), lo,
                                     FormatFloat(QStringLiteral("0.0"), hi), hi);
    }
    texts.Set(col++, p1TimeText);
    if (erg) texts.Set(col++, FloatToSIText(1, d.GetGroupValue(c, g)));
    // Ring ratios against the first ring.
    if (Block == 1 && erg && GrpsKindColumn) {
        if (Row == 1) {
            // The first ring is its own reference, so the text is fixed and the cell for the
            // ratio's normal range stays empty.
            texts.Set(col, QStringLiteral("R1/R1=1"));
            return;
        }
        // The ratio is the first ring's result divided by this ring's: 100 against 40 gives 2.5. A
        // result of 0 leaves the cell empty instead of dividing by zero.
        if (result != 0)
            texts.Set(col, QStringLiteral("R1/R%1=").arg(Row) +
                               RingRatioText(d.GetGroupResult(c, ScanGroup::FirstRing) / result));
        ++col;
        if (RingNormalsMode == 2 && col < texts.Count()) {
            const double lo = FInternalNormal->RingRatioMin[size_t(Row)];
            const double hi = FInternalNormal->RingRatioMax[size_t(Row)];
            if (lo > 0) texts.Set(col, RingRatioLimitText(lo) + QLatin1Char('-') + RingRatioLimitText(hi));
        }
    }
}

// Averages the lower and the upper reference limits over the members: lower limits of 10 and 20
// give 15. An empty set returns 0 for both, which avoids dividing by a count of zero.
std::pair<double, double> NormalRefGroupRange(TfmAnalysis &Form, const TCombSet &Members)
{
    double lo = 0, hi = 0;
    if (Members.IsEmpty()) return {lo, hi};
    for (int s = 1; s <= TCombSet::Size - 1; ++s)
        if (Members.Contains(s)) lo += Form.NormalRefCombValue(0, s), hi += Form.NormalRefCombValue(1, s);
    return {lo / Members.Count(), hi / Members.Count()};
}

// Loads the curves and the value range of the current channel into the map. The plot limits set
// here are also the base for the scale in UpdateGroupsCurves.
void TfmAnalysis::UpdateGroupsMap()
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    TCombView &v = *cvGrps;
    double lo = d.GetChannelCurveMin(c), hi = d.GetChannelCurveMax(c);
    // A flat channel is widened to a span of 1e-7 around its middle, so 2e-6 for both limits
    // becomes 1.95e-6 to 2.05e-6. Without this the range that UpdateGroupsCurves derives its scale
    // and grid from could be zero.
    if (hi - lo < 1e-7) {
        const double mid = (lo + hi) / 2;
        lo = mid - 0.5e-7;
        hi = mid + 0.5e-7;
    }
    v.SetPlotMin(float(lo));
    v.SetPlotMax(float(hi));
    // The map and the record may differ in their number of segments, so the smaller count limits
    // the loop.
    const int count = std::min(v.GetCombCount(), d.RawData().GetSegmentCount());
    std::vector<float> buffer(size_t(std::max(v.PlotCount(), 0)));
    for (int s = 1; s <= count; ++s) {
        const std::span<float> curve = d.GetCombCurve(c, s);
        // The buffer is shared by all segments. Filling it first with the curve's last value keeps
        // a short curve from showing the tail of the segment before it.
        std::fill(buffer.begin(), buffer.end(), curve.empty() ? 0.0f : curve.back());
        std::copy_n(curve.begin(), std::min(curve.size(), buffer.size()), buffer.begin());
        v.SetCombPlot(1, s, buffer.data());
    }
    const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
    const double rlo = d.GetChannelResultMin(c) * KindScale[size_t(k)];
    const double rhi = d.GetChannelResultMax(c) * KindScale[size_t(k)];
    // The comparison is made in float because the map takes floats: two doubles that differ
    // slightly can become the same float. Equal or reversed limits, or limits that are not
    // numbers, fall back to -1 to 1.
    const bool spans = float(rlo) < float(rhi);
    const float vlo = spans ? float(rlo) : -1.0f, vhi = spans ? float(rhi) : 1.0f;
    v.SetValMin(vlo);
    v.SetValMax(vhi);
    FillCombValues(v);
    v.SetMirroredVertical(RetinaView);
}

void TfmAnalysis::ColourGroupsMap()
{
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    TCombView &v = *cvGrps;
    // All segments are reset first, so one that has left a group loses its colour. In the segment
    // state no groups follow and the whole map stays in this colour.
    v.SetCombColorOfSet(v.GetAllCombs(), kButtonFace);
    const TBlockTable table = BlockTable(BlockState);
    for (int n = 1; n <= table.Rows; ++n)
        v.SetCombColorOfSet(d.GetGroupCombs(c, table.FirstGroup + n - 1), GroupColor(n));
    // Painted last so that the grey shows over the colour of a group the segment may belong to.
    if (BlockState == 3 && GrpsGreyComb > 0) v.SetCombColorOfSet(TCombSet{GrpsGreyComb}, clGray);
}

// In the segment state the four segments with curves in the plot are selected and the chosen one
// is active. In the other states the members of the selected group are selected and no segment is
// active.
void TfmAnalysis::SelectGroupsMapCombs()
{
    TCombView &v = *cvGrps;
    if (BlockState == 0) {
        v.SetActiveComb(GrpsSelectedSegment);
        TCombSet shown;
        for (int s = GrpsFirstSegment; s <= GrpsFirstSegment + 3; ++s)
            shown.Include(s);
        v.SetSelectedCombs(shown);
    } else {
        v.SetActiveComb(0);
        v.SetSelectedCombs(FData->GetGroupCombs(FData->CurrentChannel, GroupsSelectedGroup()));
    }
    v.update();
}

void TfmAnalysis::UpdateGroupsLabel()
{
    static const char *const kFormats[4] = {"Segment %d", "Ring %d", "Quadrant %d", "Group %d"};
    const int number = BlockState == 0   ? GrpsSelectedSegment
                       : BlockState == 1 ? GrpsSelectedRing
                       : BlockState == 2 ? GrpsSelectedQuadrant
                                         : GrpsSelectedUserGroup;
    lbGrps->setText(Format(T(QString::fromLatin1(kFormats[std::clamp(BlockState, 0, 3)])), {number}));
    const int c = FData->CurrentChannel;
    // The button is set from the record here, and its signals are held back so that this is not
    // taken for a change by the user.
    const QSignalBlocker quiet(btnGrpsLocked);
    if (BlockState == 0) {
        btnGrpsLocked->setEnabled(true);
        btnGrpsLocked->setChecked(FData->CombHasManualMarkers(c, GrpsSelectedSegment));
    } else {
        const int g = GroupsSelectedGroup();
        // An empty group has no markers to lock, so the button is disabled and shown as not
        // pressed.
        const bool used = !FData->GetGroupCombs(c, g).IsEmpty();
        btnGrpsLocked->setEnabled(used);
        btnGrpsLocked->setChecked(used && FData->GroupHasManualMarkers(c, g));
    }
}

// Assigns curves to traces and leaves the result in the enabled state of the traces and in
// GrpsSelectedTrace, both of which UpdateGroupsMarkers reads. It must therefore run before the
// markers are updated.
void TfmAnalysis::UpdateGroupsCurves()
{
    if (!GroupsChannelReady()) return;
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    TGraph2D &p = *scGrps;
    const float zoom = GroupsZoom > 0 ? GroupsZoom : 1.0f;
    // The vertical axis runs from 0 to this range, and a trace's offset places its curve on it. A
    // higher zoom makes the range smaller and the curves taller.
    const double range = (double(cvGrps->PlotMax()) - double(cvGrps->PlotMin())) / zoom;
    const double mid = (double(cvGrps->PlotMax()) + double(cvGrps->PlotMin())) / 2;
    p.SetSampleMin(0);
    p.SetSampleMax(float(range));
    const double grid = RoundTo125(range / 10);
    p.SetGridSizeY(float(grid));
    p.SetCaption(0, FloatToSIText(3, grid) + QStringLiteral("V/div"), clWhite, 8);
    // All traces start disabled and those with something to show are enabled below, so no curve is
    // left over from another block.
    for (int t = 1; t <= kGreyTrace; ++t)
        p.SetChanEnabled(t, false);
    // Stays 0 if the selection gets no trace, as with an empty group. scGrpsMouseMove then ignores
    // the drag.
    GrpsSelectedTrace = 0;
    // Puts the middle of the map's range at half height. For limits of -1 and 3 at zoom 1 the
    // range is 4, the middle 1 and the offset 1, so a value of 1 lands at 2. Groups use range / 2
    // alone, which puts their zero line there instead.
    const float centre = float(range / 2 - mid);
    if (BlockState == 0) {
        const int count = d.RawData().GetSegmentCount();
        for (int i = 0; i < 4; ++i) {
            const int s = GrpsFirstSegment + i;
            // Fewer than four segments can remain at the end of the record, and the traces without
            // one stay disabled.
            if (s < 1 || s > count) continue;
            const int trace = i + 1;
            p.SetChanEnabled(trace, true);
            SetCurve(p, trace, d.GetCombCurve(c, s));
            p.SetChanOffset(trace, centre);
            p.SetChanColor(trace, s == GrpsSelectedSegment ? clRed : clGreen);
            p.SetTagText(kFirstLabelTag + trace, QString::number(s));
            if (s == GrpsSelectedSegment) GrpsSelectedTrace = trace;
        }
    } else {
        const TBlockTable table = BlockTable(BlockState);
        const int used = d.GetGroupCountOfKind(table.FirstGroup);
        // User groups are spread so that their curves do not overlap.
        double step = 0;
        if (BlockState == 3 && used > 0) {
            for (int n = 1; n <= used; ++n) {
                const std::span<float> curve = d.GetGroupCurve(c, table.FirstGroup + n - 1);
                for (float v : curve)
                    step = std::max(step, std::fabs(double(v)) * 1.1 * zoom);
            }
            // The step is half the height reserved for a curve: its largest deflection with a
            // tenth to spare, but at least an equal share of the range. With a range of 8 and two
            // groups the least step is 2, which gives offsets of 6 and 2.
            step = std::max(step, range / (2.0 * used));
        }
        const int selected = BlockState == 1   ? GrpsSelectedRing
                             : BlockState == 2 ? GrpsSelectedQuadrant
                                               : GrpsSelectedUserGroup;
        for (int n = 1; n <= std::min(used, kGroupTraces); ++n) {
            const int g = table.FirstGroup + n - 1;
            // A group without members leaves its trace free rather than moving the later groups
            // up, so trace n always stands for group n.
            if (d.GetGroupCombs(c, g).IsEmpty()) continue;
            p.SetChanEnabled(n, true);
            SetCurve(p, n, d.GetGroupCurve(c, g));
            p.SetChanOffset(n, BlockState == 3 ? float(range - (2 * n - 1) * step) : float(range / 2));
            p.SetChanColor(n, GroupColor(n));
            p.SetTagText(kFirstLabelTag + n, QString::number(n));
            if (n == selected) GrpsSelectedTrace = n;
        }
        if (BlockState == 3 && GrpsGreyComb > 0) {
            p.SetChanEnabled(kGreyTrace, true);
            SetCurve(p, kGreyTrace, d.GetCombCurve(c, GrpsGreyComb));
            p.SetChanColor(kGreyTrace, clGray);
            // The grey curve shares the offset of the selected group's curve so that the two can
            // be compared directly. Without a selected trace it lies at half height.
            p.SetChanOffset(kGreyTrace, GrpsSelectedTrace > 0 ? p.GetChanOffset(GrpsSelectedTrace) : float(range / 2));
        }
    }
    // Kind 0 hides the label of a trace that is not drawn.
    for (int t = 1; t <= kGroupTraces; ++t)
        p.SetTagKind(kFirstLabelTag + t, p.GetChanEnabled(t) ? kTagLabel : 0);
}

// Places the marker tags on the traces that UpdateGroupsCurves has enabled, and ends with the
// redraw for both. Trace t is mapped back to its segment or group by the same numbering as there.
void TfmAnalysis::UpdateGroupsMarkers()
{
    if (!GroupsChannelReady()) return;
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    TGraph2D &p = *scGrps;
    const bool markers = IsMarkerKind(d.GetAnalyseKind());
    const TBlockTable table = BlockTable(BlockState);
    for (int t = 1; t <= kGroupTraces; ++t) {
        const bool shown = p.GetChanEnabled(t) && markers;
        // Segments: only the selected one carries markers; groups: each, the selection editable.
        const bool carries = shown && (BlockState != 0 || t == GrpsSelectedTrace);
        const int segment = GrpsFirstSegment + t - 1;
        const int group = table.FirstGroup + t - 1;
        for (int m = 0; m <= 3; ++m) {
            const int tag = TagOfMarker(t, m);
            // Marker 0 is never shown, and marker 3 needs N2Analysis. For a trace that is not
            // drawn the loop goes on before the record is read, so a segment number past the end
            // is not looked up.
            const bool wanted = carries && (m == 1 || m == 2 || (m == 3 && N2Analysis));
            if (!wanted) {
                p.SetTagKind(tag, 0);
                continue;
            }
            const TCombMarker marker = BlockState == 0 ? d.GetCombMarker(c, segment, m) : d.GetGroupMarker(c, group, m);
            const TScanResult &record = BlockState == 0 ? d.CombRecord(c, segment) : d.GroupRecord(c, group);
            // The markers of traces that are not selected are plain and cannot be dragged. On the
            // selected trace the kind tells whether the marker was placed by hand.
            const int kind = t != GrpsSelectedTrace ? kTagPlain : record.Manual[size_t(m)] ? kTagManual : kTagAutomatic;
            p.SetTagKind(tag, kind);
            p.SetTagPlot(tag, t);
            // A marker position outside the plotted samples is drawn at the nearest end.
            p.SetTagIndex(tag, std::clamp(marker.Position, 1, p.SampleCount()));
            p.SetTagColor(tag, MarkerColor(m));
        }
    }
    p.Redraw();
}

// Moves the grids to the current selection. Signals of the grids and of the segment grid's scroll
// bar are blocked, because sgCombsTopLeftChanged and the click handlers lead back here and could
// change the selection in turn.
void TfmAnalysis::SyncGroupGrids()
{
    const QSignalBlocker a(sgCombs), b(sgRings), c(sgQuads), d(sgUsers);
    const QSignalBlocker e(sgCombs->verticalScrollBar());
    auto select = [](TColorStringGrid *Grid, int Row) {
        // A table that has not been built yet may lack the row, and the request is then ignored.
        if (Row >= 1 && Row < Grid->RowCount()) Grid->setCurrentCell(Row, 0);
    };
    select(sgCombs, GrpsSelectedSegment);
    select(sgRings, GrpsSelectedRing);
    select(sgQuads, GrpsSelectedQuadrant);
    select(sgUsers, GrpsSelectedUserGroup);
    if (GrpsFirstSegment >= 1 && GrpsFirstSegment < sgCombs->RowCount())
        sgCombs->scrollToItem(sgCombs->item(GrpsFirstSegment, 0), QAbstractItemView::PositionAtTop);
}

void TfmAnalysis::pcBlocksChange(QObject *)
{
    QWidget *tab = pcBlocks->currentWidget();
    gbSpecialGroups->setVisible(tab == tsUserGroups);
    if (tab == tsUserGroups) LoadStoredGroupList();
    // Set before the test for a recorded channel, so that the block always agrees with the visible
    // tab.
    BlockState = tab == tsSegments ? 0 : tab == tsRings ? 1 : tab == tsQuadrants ? 2 : 3;
    if (!GroupsChannelReady()) return;
    EnsureValueTable(BlockState);
    if (BlockState == 3)
        RefreshUserGroups();
    else
        RefreshGroupsSelection();
}

void TfmAnalysis::sgCombsClick(int Row)
{
    if (Row < 1) return;
    GrpsSelectedSegment = Row;
    RefreshGroupsAfterMove();
}

void TfmAnalysis::sgCombsTopLeftChanged(int TopRow)
{
    GrpsFirstSegment = std::max(1, TopRow);
    // The selection follows the shown segments, not the other way round.
    if (GrpsSelectedSegment < GrpsFirstSegment) GrpsSelectedSegment = GrpsFirstSegment;
    if (GrpsSelectedSegment > GrpsFirstSegment + 3) GrpsSelectedSegment = GrpsFirstSegment + 3;
    RefreshGroupsAfterMove();
}

void TfmAnalysis::sgRingsClick(int Row)
{
    // RefreshGroupsAfterMove limits segment numbers but not ring numbers, so the range is checked
    // here. The quadrant and user group handlers do the same.
    if (Row < 1 || Row > ScanGroup::Rings) return;
    GrpsSelectedRing = Row;
    RefreshGroupsAfterMove();
}

void TfmAnalysis::sgQuadsClick(int Row)
{
    if (Row < 1 || Row > ScanGroup::Quadrants) return;
    GrpsSelectedQuadrant = Row;
    RefreshGroupsAfterMove();
}

void TfmAnalysis::sgUsersClick(int Row)
{
    if (Row < 1 || Row > ScanGroup::Users) return;
    GrpsSelectedUserGroup = Row;
    RefreshGroupsAfterMove();
}

void TfmAnalysis::GrpsCombFlagsChange(QObject *)
{
    // Starts from the map's present flags and changes the three named here, so its other display
    // settings are kept.
    TCombShowFlags f = cvGrps->ShowFlags();
    if (rbGrpsNumbers->isChecked())
        f = f.With(csfSolid).With(csfNumbers).Without(csfPlots);
    else if (rbGrpsPlots->isChecked())
        f = f.With(csfSolid).With(csfPlots).Without(csfNumbers);
    else
        f = f.Without(csfSolid).Without(csfNumbers).Without(csfPlots);
    cvGrps->SetShowFlags(f);
}

// A click on the map has the meaning of the current block: it selects a segment, ring or quadrant,
// or edits the user groups. The first three end in RefreshGroupsAfterMove, while the user group
// case refreshes itself and returns.
void TfmAnalysis::CombSelected(Qt::MouseButton Button, int Segment)
{
    if (!GroupsChannelReady() || Segment < 1 || Segment > FData->RawData().GetSegmentCount()) return;
    switch (BlockState) {
    case 0: GrpsSelectedSegment = Segment; break;
    case 1: {
        const int ring = FData->FindRingOfComb(Segment);
        if (ring < 1) return;
        GrpsSelectedRing = ring;
        break;
    }
    case 2: {
        // A segment in no quadrant (the centre) keeps the selection.
        const int quadrant = FData->FindQuadrantOfComb(Segment);
        if (quadrant < 1) return;
        GrpsSelectedQuadrant = quadrant;
        break;
    }
    default:
        if (Button == Qt::LeftButton) {
            // Editing a group with the left button ends the grey display of a single segment.
            GrpsGreyComb = 0;
            ToggleUserGroupComb(Segment);
            RefreshUserGroups();
        } else if (Button == Qt::RightButton) {
            // The right button shows the segment's own curve in grey and changes no group, so the
            // tables need no update. The map is repainted directly because SelectGroupsMapCombs is
            // not called on this path.
            GrpsGreyComb = Segment;
            ColourGroupsMap();
            UpdateGroupsCurves();
            UpdateGroupsMarkers();
            cvGrps->update();
        }
        return;
    }
    RefreshGroupsAfterMove();
}

void TfmAnalysis::scGrpsMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton || !GroupsChannelReady()) return;
    if (miAutomatic->isChecked()) {
        // In automatic mode the tag nearest to the click decides which marker is dragged.
        // Otherwise GroupsDragMarker keeps the marker chosen earlier.
        const int tag = scGrps->FindNearestTag(X, Y, TagKinds({kTagAutomatic, kTagManual}));
        const TTagMarker hit = MarkerOfTag(tag);
        if (hit.Trace < 1 || hit.Trace > kGroupTraces || hit.Marker == 0) return;
        GroupsDragMarker = hit.Marker;
    }
    if (!IsMarkerKind(FData->GetAnalyseKind())) return;
    GrpsDragging = true;
    // Handled as a first move, so the marker jumps to the click even if the mouse is released
    // without moving.
    scGrpsMouseMove(X, Y);
}

// Writes the marker to the record on each move but shifts just its tag on the plot. The tables,
// the map and the curves wait for scGrpsMouseUp, which keeps dragging light.
void TfmAnalysis::scGrpsMouseMove(int X, int)
{
    if (!GrpsDragging || !GroupsChannelReady() || !IsMarkerKind(FData->GetAnalyseKind())) return;
    const TScopedFlagOff quiet(FData->BusyCursor);
    if (!(GroupsDragMarker == 1 || GroupsDragMarker == 2 || (GroupsDragMarker == 3 && N2Analysis))) return;
    const int trace = GrpsSelectedTrace;
    if (trace < 1) return;
    const int c = FData->CurrentChannel;
    // Samples count from 1. A pointer beyond either edge of the plot holds the marker at the first
    // or last sample.
    const int index = std::clamp(scGrps->XToSampleIndex(X), 1, scGrps->SampleCount());
    const TCombMarker marker{scGrps->GetValue(trace, index), index};
    if (BlockState == 0)
        FData->SetCombMarker(c, GrpsSelectedSegment, GroupsDragMarker, marker);
    else
        FData->SetGroupMarker(c, GroupsSelectedGroup(), GroupsDragMarker, marker);
    const int tag = TagOfMarker(trace, GroupsDragMarker);
    scGrps->SetTagIndex(tag, index);
    // Shown as manual at once, without waiting for the refresh that reads the state from the
    // record.
    scGrps->SetTagKind(tag, kTagManual);
    MarkRecordChanged();
    scGrps->update();
}

void TfmAnalysis::scGrpsMouseUp(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton || !GrpsDragging) return;
    // Cleared before the refresh, so a move that arrives later no longer changes the marker.
    GrpsDragging = false;
    RefreshGroups();
}

void TfmAnalysis::btnGrpsLockedClick(QObject *)
{
    if (!GroupsChannelReady()) return;
    const int c = FData->CurrentChannel;
    const bool down = btnGrpsLocked->isChecked();
    if (BlockState == 0) {
        // The record is written only when the button differs from its state, so markers that
        // already agree are left untouched.
        if (down != FData->CombHasManualMarkers(c, GrpsSelectedSegment))
            FData->SetCombMarkersManual(c, GrpsSelectedSegment, down);
    } else {
        const int g = GroupsSelectedGroup();
        if (FData->GetGroupCombs(c, g).IsEmpty()) return;
        if (down != FData->GroupHasManualMarkers(c, g)) FData->SetGroupMarkersManual(c, g, down);
    }
    // The whole page is refreshed, since a change between manual and automatic markers can change
    // the values derived from them.
    RefreshGroups();
}

void TfmAnalysis::btnGrpsLckdClick(QObject *)
{
    // Steps through 0, 1, 2 and back to 0. A button without the property reads as 0, so its first
    // click gives 1.
    const int tag = (btnGrpsLckd->property("tag").toInt() + 1) % 3;
    btnGrpsLckd->setProperty("tag", tag);
    static constexpr QStyle::StandardPixmap kImages[3] = {QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
                                                          QStyle::SP_DialogResetButton};
    btnGrpsLckd->setIcon(btnGrpsLckd->style()->standardIcon(kImages[tag]));
}

} // namespace mfwindows
