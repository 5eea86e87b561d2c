// The curve-table pages: per segment or result group its response curve stacked in a column,
// beside it the result, the wave values and optionally the normal range, its check and the
// ring ratio, and on the group pages a small map of the groups' segments.

#include "common/config/general_data.h"
#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/normal_ref_range.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/printing/core/curve_table_layout.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/scan_print_look.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "mfcommon/windows/printing/scan_print_panels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <tuple>

namespace mfwindows {

namespace {

// The four kinds are consecutive, and the label and prefix tables are indexed with Kind - pkSegs,
// so Quadrants (8) takes entry 2. A renumbered or inserted kind has to be followed by those
// tables.
constexpr uint8_t pkSegs = 6;
constexpr uint8_t pkRings = 7;
constexpr uint8_t pkQuads = 8;
constexpr uint8_t pkUsers = 9;
// Group numbers of the record at which each family starts. With 4 quadrants and 8 user groups the
// families cover 8 to 11 and 14 to 21, and row n of a page stands for group first + n - 1.
constexpr int kFirstRingGroup = 2;
constexpr int kFirstQuadrantGroup = 8;
constexpr int kFirstUserGroup = 14;
constexpr int kUserGroups = 8;
// The marker tags of the curve plot: N1, P1, N2 and the baseline.
constexpr int kMarkerTags[4][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}};
// The row bullet.
constexpr char16_t kBullet = u'\u2022';

QString T(const QString &Text)
{
    return TranslateText(Text);
}

// Takes seconds, as the wave times of the record are kept, and gives milliseconds with one
// decimal: 0.0352 becomes "35.2".
QString Ms(double Seconds)
{
    return FormatFloat(QStringLiteral("0.0"), Seconds * 1000.0);
}

// One row of a column: a segment (Group 0) or a result group, numbered within its kind.
struct TTableRow
{
    // The number printed beside the bullet. It also picks the ring's normal range and marks ring 1
    // as the reference of the ratio column. For a segment row it equals Segment.
    int Number = 0;
    int Segment = 0;
    int Group = 0;
};

// One printed cell: the text of a value column, bold or red when asked.
struct TCell
{
    // Index of the value column, 0 to 5. Headings and cells are matched through it alone, so both
    // must use the same number for the same value.
    int Slot = 0;
    QString Text{};
    bool Bold = false;
    bool Red = false;
};

// A value column's two heading lines.
struct THeading
{
    int Slot = 0;
    QString Line1{};
    QString Line2{};
};

// Prints one page and is then discarded: it keeps references to the page, form and record, which
// must outlive it. The options are read once in the constructor. Measuring and printing share the
// same Headings() and Cells(), so the room reserved for a column fits what is later written into
// it.
class TCurveTable
{
public:
    TCurveTable(TScanPrintPage &Page, const QRect &Panel, bool AsView);
    void Print();

private:
    void SetupPlot();
    void PrintColumn(const QRect &Column, const std::vector<TTableRow> &Rows);
    void PrintRowCurve(const QRect &Column, const TTableRow &Row, int Index, int Count, bool First);
    std::span<float> RowCurve(const TTableRow &Row);
    std::vector<QRect> SegmentColumnPlaces(const TSegmentColumns &Layout, int TextWidth,
                                           const std::vector<TTableRow> &Rows);
    // The start of each value column, counted from the point where the texts beside the curves
    // begin. As a side effect it stores the total width in m_blockWidth.
    std::array<int, 6> SlotOffsets(const std::vector<TTableRow> &Rows, const QFont &Font, const QFont &Bold);
    // The width of the texts beside a column of Rows, from the column's right edge.
    int TextBlockWidth(const std::vector<TTableRow> &Rows);
    // Must run before the rows of a column are drawn, because PrintRowCurve stacks them within the
    // range it leaves in the plot.
    void FitPlotRange(const QRect &Column, const std::vector<TTableRow> &Rows);
    std::vector<THeading> Headings() const;
    std::vector<TCell> Cells(const TTableRow &Row);
    // The out-of-range mark of a cell: red text, or a "!" appended.
    void Mark(TCell &Cell, bool Outside) const;
    void PrintGroupMap();

    TScanPrintPage &m_page;
    TfmAnalysis &m_form;
    TScanData &m_data;
    const QRect m_panel;
    const bool m_view;
    const int m_channel;
    const bool m_segs;
    const bool m_erg;
    const bool m_n2;
    // 0 prints no normal columns. 1 and 2 print them and differ on the ring page only, where 2
    // takes the internal ring normals instead of the database.
    int m_normalsMode = 0;
    // Adds the ratio column, which needs a normals mode other than 0 and m_timeNorm as well.
    bool m_ratio = false;
    // With normal columns on, true prints the P1 time and its normal range after the result's
    // range, false prints the amplitudes and times without a further range.
    bool m_timeNorm = true;
    bool m_red = false;
    // The ERG columns after the first normal column are left out on a segment page of more
    // than 61 segments.
    bool m_cut = false;
    TCurveTableOffsets m_offsets{};
    std::unique_ptr<TGraph2D> m_plot;
    // Result of ring 1, stored by Cells() when it handles row 1 and read for the rows after it.
    // Rows therefore have to be passed in ascending order.
    double m_ratioReference = 0;
    // Highest minus lowest curve value of the whole channel, so that rows in different columns are
    // stacked by the same measure. 0 for a flat channel, where the users fall back to a tenth of
    // the plot range.
    double m_span = 0;
    double m_min = 0;
    // The plot range the window's group plot gives, before a column widens it for its rows.
    double m_plotMin = 0;
    double m_plotMax = 0;
    int m_blockWidth = 0;
    // The value columns close up to their texts, for columns too many for the layout's places.
    bool m_compact = false;
};

TCurveTable::TCurveTable(TScanPrintPage &Page, const QRect &Panel, bool AsView)
    : m_page(Page), m_form(Page.Form), m_data(Page.Data), m_panel(Panel), m_view(AsView), m_channel(Page.Channel),
      m_segs(Page.Kind == pkSegs), m_erg(Page.Data.IsNonVepMode()), m_n2(Page.Form.N2Analysis)
{
    // Without a program ini the member defaults hold: no normal columns, no ratio, and m_timeNorm
    // on.
    if (TExtInifile *ini = GeneralData().ProgIni) {
        const int mode = ini->ReadInteger(QStringLiteral("Analyse"), QStringLiteral("RingNormalsMode"), 0);
        // A stored value other than 1 or 2 counts as 0, so the later tests need not handle unknown
        // modes.
        m_normalsMode = mode == 1 || mode == 2 ? mode : 0;
        const bool ratio = ini->ReadOrAddBool(QStringLiteral("Analyse"), QStringLiteral("PrintRatio"), true);
        m_timeNorm = ini->ReadOrAddBool(QStringLiteral("Analyse"), QStringLiteral("PrintTNorm"), true);
        m_ratio = ratio && Page.Kind == pkRings && m_erg;
    }
    const bool red = Page.UserIni.ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("OutOfNormalRed"), false);
    // Red would be lost on a black-and-white page, so there Mark() falls back to the "!".
    m_red = red && Page.Colored;
    m_cut = m_segs && m_data.RawData().GetSegmentCount() > 61;
    // The fixed column places depend on the options read above, so this has to follow them.
    m_offsets = m_normalsMode == 0 ? PlainColumnOffsets(m_view) : NormalColumnOffsets(m_view, m_ratio);
    m_span = double(m_data.GetChannelCurveMax(m_channel)) - double(m_data.GetChannelCurveMin(m_channel));
    m_min = m_data.GetChannelCurveMin(m_channel);
}

// Builds the one plot that is reused for each row of the page. It copies scale, grid and captions
// from the window's group plot, so the printed curves keep the look set there.
void TCurveTable::SetupPlot()
{
    const TGraph2D &groups = *m_form.scGrps;
    m_plot = std::make_unique<TGraph2D>(&m_form);
    TGraph2D &p = *m_plot;
    // The plot is a child widget of the window and serves for painting on the canvas only, so it
    // must not show up on screen.
    p.hide();
    p.SetColor(clWhite);
    p.SetLineWidth(2);
    // At least one sample, since PrintRowCurve clamps marker positions to 1..n and needs n to be 1
    // or more.
    p.SetSampleCount(std::max(m_data.RawData().GetPlotLen(), 1));
    // Segment pages use a range half as large again: a window range of -2 to 2 becomes -3 to 3,
    // which leaves more room for the stacked curves.
    const double factor = m_segs ? 1.5 : 1.0;
    m_plotMin = groups.SampleMin() * factor;
    m_plotMax = groups.SampleMax() * factor;
    p.SetSampleMin(float(m_plotMin));
    p.SetSampleMax(float(m_plotMax));
    p.SetGridEnabled(true);
    p.SetGridOffsX(groups.GridOffsX());
    p.SetGridOffsY(groups.GridOffsY());
    p.SetGridSizeX(groups.GridSizeX());
    p.SetGridSizeY(groups.GridSizeY());
    p.SetGridColor(clBlack);
    p.SetChanEnabled(1, true);
    p.SetChanVisible(1, true);
    // Tags are drawn black whatever the curve's colour. Their kind, position and value change with
    // each row and are set in PrintRowCurve.
    for (const auto &[tag, marker] : kMarkerTags) {
        p.SetTagColor(tag, clBlack);
        p.SetTagPlot(tag, 0);
    }
    for (int side : {0, 5})
        p.SetCaption(side, groups.GetCaption(side), groups.GetCaptionColor(side), 8);
}

void TCurveTable::Mark(TCell &Cell, bool Outside) const
{
    if (!Outside) return;
    if (m_red)
        Cell.Red = true;
    else
        Cell.Text += QLatin1Char('!');
}

// Must list the same slots as Cells() for every combination of options, since SlotOffsets()
// reserves the width of a slot from both.
std::vector<THeading> TCurveTable::Headings() const
{
    // The clamp keeps the index within the 20 analysis kinds for the name and unit lookups.
    const int k = std::clamp(int(m_data.GetAnalyseKind()), 0, 19);
    const QString name = T(AnalysisKindShortName(k));
    const QString unit = m_form.KindUnit[size_t(k)];
    const QString uv = QStringLiteral("[µV]"), ms = QStringLiteral("[ms]");
    const QString nAmp = m_n2 ? QStringLiteral("Amp.N2") : QStringLiteral("Amp.N1");
    const QString nTime = m_n2 ? QStringLiteral("PeT.N2") : QStringLiteral("PeT.N1");
    if (m_normalsMode == 0) {
        if (m_erg)
            return {{0, name, QStringLiteral("[") + unit + QStringLiteral("]")},
                    {1, QStringLiteral("Amp.P1"), uv},
                    {2, QStringLiteral("PeT.P1"), ms},
                    {3, nAmp, uv},
                    {4, nTime, ms}};
        // Outside ERG mode there are three columns: the P1 amplitude and two times. The times are
        // N1 and P1, or P1 and N2 when N2 is analysed.
        return {{0, QStringLiteral("Amp.P1"), uv},
                {1, m_n2 ? QStringLiteral("PeT.P1") : QStringLiteral("PeT.N1"), ms},
                {2, m_n2 ? QStringLiteral("PeT.N2") : QStringLiteral("PeT.P1"), ms}};
    }
    if (!m_erg)
        return {{0, QStringLiteral("Amp.P1"), QStringLiteral("µV")},
                {1, m_n2 ? QStringLiteral("PeT.P1") : QStringLiteral("PeT.N1"), QStringLiteral("ms")},
                {2, m_n2 ? QStringLiteral("PeT.N2") : QStringLiteral("PeT.P1"), QStringLiteral("ms")}};
    std::vector<THeading> headings{{0, name, unit}, {1, T(QStringLiteral("Normal")), QString()}};
    // On a segment page of more than 61 segments only the result and its normal range remain;
    // Cells() stops at the same point.
    if (m_cut) return headings;
    if (m_timeNorm) {
        headings.push_back({2, QStringLiteral("PeT.P1"), QStringLiteral("ms")});
        headings.push_back({3, T(QStringLiteral("Normal")), QString()});
        if (m_ratio) headings.push_back({4, T(QStringLiteral("Ratio")), QStringLiteral("R1/Rx")});
    } else {
        headings.push_back({2, QStringLiteral("Amp.P1"), uv});
        headings.push_back({3, QStringLiteral("Amp.N1"), uv});
        headings.push_back({4, QStringLiteral("PeT.P1"), ms});
        headings.push_back({5, QStringLiteral("PeT.N1"), ms});
    }
    return headings;
}

// Gives the texts of one row from the record, without drawing. It is called while measuring and
// again while printing, so it must give the same cells both times; the only state it changes is
// the ratio reference. Callers skip groups without segments first.
std::vector<TCell> TCurveTable::Cells(const TTableRow &Row)
{
    TScanData &d = m_data;
    const int c = m_channel;
    const bool group = Row.Group > 0;
    const TCombSet members = group ? d.GetGroupCombs(c, Row.Group) : TCombSet();
    // Summing groups print the totals of their amplitudes; the result is the record's.
    const double factor = group && d.GetGroupTotals() ? double(members.Count()) : 1.0;
    // Types below 10 are amplitudes and are scaled by the group's segment count when totals are
    // on; types from 10 are times and stay as they are. A group of 5 segments with an amplitude of
    // 20 nV gives 100 nV, while its time is unchanged.
    auto wave = [&](int Type) {
        const double v = group ? d.GetGroupWaveValue(c, Row.Group, Type) : d.GetCombWaveValue(c, Row.Segment, Type);
        return Type < 10 ? v * factor : v;
    };
    const double result = group ? d.GetGroupResult(c, Row.Group) : d.GetCombResult(c, Row.Segment);
    // Wave types of the negative wave: amplitude 3 and time 12 for N2, amplitude 1 and time 10 for
    // N1.
    const int nAmp = m_n2 ? 3 : 1, nTime = m_n2 ? 12 : 10;
    // Amplitudes come in volts and are printed in microvolts.
    auto magnitude = [](double Volts) { return FormatValueByMagnitude(Volts * 1e6); };
    std::vector<TCell> cells;
    if (!m_erg) {
        cells.push_back({0, magnitude(wave(2))});
        cells.push_back({1, Ms(wave(m_n2 ? 11 : 10))});
        cells.push_back({2, Ms(wave(m_n2 ? 12 : 11))});
        return cells;
    }
    cells.push_back({0, m_form.FormatKindValue(result), true});
    if (m_normalsMode == 0) {
        auto fixed = [&](double Volts) {
            // The number of decimals follows the window's marker setting, so the printed
            // amplitudes are rounded as set there.
            return FloatToStrF(Volts * 1e6, TFloatFormat::ffFixed, 15, m_form.MarkerDecimals);
        };
        cells.push_back({1, fixed(wave(2))});
        cells.push_back({2, Ms(wave(11))});
        cells.push_back({3, fixed(wave(nAmp))});
        cells.push_back({4, Ms(wave(nTime))});
        return cells;
    }
    // The normal range of the result: the internal ring normals, else the normals database for
    // a group's segments.
    const bool ringNormals = m_page.Kind == pkRings && m_normalsMode == 2;
    // Keeps the index inside the ring tables. It is computed for any row, but used only when the
    // internal ring normals apply.
    const int ring = std::clamp(Row.Number, 1, kRings);
    // An upper limit of 0 means that there is no range; the cell then stays empty and nothing is
    // marked.
    double lo = 0, hi = 0;
    if (ringNormals) {
        lo = m_form.InternalNormal().RingRelMin[size_t(ring)];
        hi = m_form.InternalNormal().RingRelMax[size_t(ring)];
    } else if (group && m_form.NormalReferenceMode == 1) {
        const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
        const double scale = m_form.KindScale[size_t(k)];
        // The database limits are divided by the kind's scale to bring them to the unit of the
        // result they are compared with. A scale of 0 cannot be divided by and leaves the row
        // without a range.
        if (scale != 0) {
            std::tie(lo, hi) = NormalRefGroupRange(m_form, members);
            lo /= scale;
            hi /= scale;
        }
    }
    TCell range{1};
    if (hi != 0) {
        range.Text = m_form.FormatKindValue(lo) + QStringLiteral("-") + m_form.FormatKindValue(hi);
        // Values equal to a limit still count as normal; only those beyond it are marked.
        Mark(range, result < lo || result > hi);
    }
    cells.push_back(range);
    if (m_cut) return cells;
    if (m_timeNorm) {
        const double p1Time = wave(11);
        cells.push_back({2, Ms(p1Time)});
        TCell timeRange{3};
        if (ringNormals) {
            const double tlo = m_form.InternalNormal().RingRTMin[size_t(ring)];
            const double thi = m_form.InternalNormal().RingRTMax[size_t(ring)];
            if (thi != 0) {
                timeRange.Text = FormatFloat(QStringLiteral("0.0"), tlo) + QStringLiteral("-") +
                                 FormatFloat(QStringLiteral("0.0"), thi);
                // The ring limits for the time are in milliseconds and the wave time is in
                // seconds, so it is converted before the comparison: 0.0352 s is checked as 35.2.
                const double ms = p1Time * 1000.0;
                Mark(timeRange, ms < tlo || ms > thi);
            }
        }
        cells.push_back(timeRange);
        if (m_ratio) {
            // Ring 1 is the reference and prints "1"; the other rings print R1/Rx. With 90 in ring
            // 1 and 40 in ring 3, ring 3 shows 2.25. A result of 0 prints "-" instead of being
            // divided by.
            if (Row.Number == 1) {
                m_ratioReference = result;
                cells.push_back({4, QStringLiteral("1")});
            } else {
                cells.push_back({4, result != 0 ? FormatFloat(QStringLiteral("0.##"), m_ratioReference / result)
                                                : QStringLiteral("-")});
            }
        }
    } else {
        cells.push_back({2, magnitude(wave(2))});
        cells.push_back({3, magnitude(wave(nAmp))});
        cells.push_back({4, Ms(wave(11))});
        cells.push_back({5, Ms(wave(nTime))});
    }
    return cells;
}

// Loads one row into the shared plot and paints it over the rows before. Index runs from 1 to
// Count and decides height and colour; Count includes skipped groups, so the places do not move
// when a group is empty.
void TCurveTable::PrintRowCurve(const QRect &Column, const TTableRow &Row, int Index, int Count, bool First)
{
    TScanData &d = m_data;
    TGraph2D &p = *m_plot;
    const bool group = Row.Group > 0;
    const double range = double(p.SampleMax()) - double(p.SampleMin());
    const double span = m_span != 0 ? m_span : range / 10;
    // The rule stacks the rows from the bottom of the plot's range.
    const double offset =
        double(p.SampleMin()) +
        StackedRowOffset(range, span, m_min, Count, Index, m_page.Page.FontHeight(0.0175), double(Column.height()));
    const std::span<float> curve = RowCurve(Row);
    const int n = p.SampleCount();
    // A curve shorter than the plot is continued with its last value, so it does not drop to zero
    // at the end: 1, 2, 3 in a plot of 5 samples becomes 1, 2, 3, 3, 3. An empty curve gives a
    // line of zeros.
    std::vector<float> samples(size_t(n), curve.empty() ? 0.0f : curve.back());
    std::copy_n(curve.begin(), std::min(curve.size(), samples.size()), samples.begin());
    p.SetValuesNoPaint(1, 1, n, samples.data());
    p.SetChanOffset(1, float(offset));
    // Eight colours are used in turn, so row 9 has the colour of row 1. PrintColumn uses the same
    // rule for the bullets.
    p.SetChanColor(1, Graph2DChannelColors[size_t((Index - 1) % 8)]);
    const bool baseline = m_form.cbShowBaseLine->isChecked();
    for (const auto &[tag, marker] : kMarkerTags) {
        const TCombMarker m =
            group ? d.GetGroupMarker(m_channel, Row.Group, marker) : d.GetCombMarker(m_channel, Row.Segment, marker);
        int kind = marker == 2 ? 7 : marker == 0 ? 3 : 6;
        // Kind 0 switches the tag off. The tags keep their settings from the row before, so a
        // marker that is not wanted or has no position must be cleared here.
        if ((marker == 3 && !m_n2) || (marker == 0 && !baseline) || m.Position < 1) kind = 0;
        p.SetTagKind(tag, kind);
        // Positions count from 1; the upper bound keeps a marker beyond the plotted samples at the
        // last one.
        p.SetTagIndex(tag, std::clamp(int(m.Position), 1, n));
        // The marker value gets the same offset as the curve, otherwise the tag would stay at the
        // unstacked height.
        p.SetTagValue(tag, float(double(m.Value) + offset));
    }
    // The rows of a column build one picture: the first one lays the grid, the background and
    // the scale captions.
    p.SetGridEnabled(First);
    for (int side : {0, 5})
        p.SetCaption(side, First ? m_form.scGrps->GetCaption(side) : QString(), m_form.scGrps->GetCaptionColor(side),
                     8);
    p.PaintToCanvas(m_page.Canvas, Column, m_page.Colored, !First, m_page.PixelsPerCm);
}

// Gives one rectangle per column of Layout, in the same order. When a single column lacks room,
// all of them are laid out anew at an even pitch, and m_compact stays set for the printing that
// follows.
std::vector<QRect> TCurveTable::SegmentColumnPlaces(const TSegmentColumns &Layout, int TextWidth,
                                                    const std::vector<TTableRow> &Rows)
{
    // The layout's places where they leave room for the texts beside each column; else the
    // columns share the page's width, each curve column narrowed by what its texts need.
    const TPageModel &page = m_page.Page;
    std::vector<QRect> places;
    bool fits = true;
    for (size_t i = 0; i < Layout.Columns.size(); ++i) {
        const QRect place =
            page.PageRect(Layout.Columns[i].X1, kSegmentColumnTop, Layout.Columns[i].X2, kSegmentColumnBottom);
        // The texts of a column may reach to where the next curve column starts, those of the last
        // one to 0.995 of the page width.
        const int limit = i + 1 < Layout.Columns.size() ? page.X(Layout.Columns[i + 1].X1) : page.X(0.995);
        fits = fits && place.right() + TextWidth <= limit;
        places.push_back(place);
    }
    if (fits) return places;
    // Has to be set before the width is measured again, because SlotOffsets() ignores the fixed
    // places only when it is set.
    m_compact = true;
    TextWidth = TextBlockWidth(Rows);
    const int count = int(Layout.Columns.size());
    const int left = page.X(0.01), right = page.X(0.995);
    // The distance from one column's left edge to the next, covering the curve and its texts; the
    // lower bound of 1 avoids a division by zero when there are no columns.
    const int pitch = (right - left) / std::max(count, 1);
    const int curve = std::clamp(pitch - TextWidth, pitch / 5, page.X(0.11) - page.X(0.0));
    const int top = page.Y(kSegmentColumnTop), bottom = page.Y(kSegmentColumnBottom);
    places.clear();
    for (int i = 0; i < count; ++i)
        places.emplace_back(left + i * pitch, top, curve, bottom - top);
    return places;
}

std::span<float> TCurveTable::RowCurve(const TTableRow &Row)
{
    return Row.Group > 0 ? m_data.GetGroupCurve(m_channel, Row.Group) : m_data.GetCombCurve(m_channel, Row.Segment);
}

// Runs over the headings and the cells of all rows to find the widest text of each slot, then
// places the slots from left to right.
std::array<int, 6> TCurveTable::SlotOffsets(const std::vector<TTableRow> &Rows, const QFont &Font, const QFont &Bold)
{
    // Each value column at its place of the layout, or further right when the widest text of
    // the column before would reach it: on the page of many segments and on an upright page
    // the fixed places run the columns into each other.
    const TPageModel &page = m_page.Page;
    const QPaintDevice *device = m_page.Canvas.device();
    // Measured for the device that is painted on, since a printer's resolution gives other widths
    // than the screen.
    const QFontMetricsF plain(Font, device), strong(Bold, device);
    std::array<double, 6> widths{};
    for (const THeading &h : Headings())
        widths[size_t(h.Slot)] =
            std::max({widths[size_t(h.Slot)], plain.horizontalAdvance(h.Line1), plain.horizontalAdvance(h.Line2)});
    for (const TTableRow &row : Rows) {
        // Skips the same rows as PrintColumn, so that a group that is not printed cannot widen a
        // column.
        if (row.Group > 0 && m_data.GetGroupCombs(m_channel, row.Group).IsEmpty()) continue;
        for (const TCell &cell : Cells(row))
            widths[size_t(cell.Slot)] =
                std::max(widths[size_t(cell.Slot)], (cell.Bold ? strong : plain).horizontalAdvance(cell.Text));
    }
    // The row label heading and the row number stand before the first column.
    static const char *const kLabels[4] = {"Seg.", "Ring", "Quadr.", "User"};
    const double label = strong.horizontalAdvance(T(QString::fromLatin1(kLabels[m_page.Kind - pkSegs])));
    // Three digits are reserved for the row number, plus the indent that PrintColumn leaves for
    // the bullet.
    const double number = std::max(label, plain.horizontalAdvance(QStringLiteral("000")) + page.W() * 0.005);
    const double gap = plain.horizontalAdvance(QStringLiteral("  "));
    std::array<int, 6> offsets{};
    double next = number + gap;
    for (size_t slot = 0; slot < offsets.size(); ++slot) {
        const double fixed = m_compact ? 0 : (m_offsets[slot] + 0.025) * page.W();
        // With a fixed place of 120 and the column before ending at 135, the slot starts at 135; a
        // width of 40 and a gap of 8 then make 183 the earliest start of the next one. Unused
        // slots have no width but still add their gap.
        const double at = std::max(fixed, next);
        offsets[slot] = int(Round(at));
        next = at + widths[slot] + gap;
    }
    m_blockWidth = int(Round(next));
    return offsets;
}

// Uses the same font sizes as PrintColumn, which has to stay so for the measured width to hold.
// The 0.01 of the page width added at the end is the gap PrintColumn leaves between curve and
// texts.
int TCurveTable::TextBlockWidth(const std::vector<TTableRow> &Rows)
{
    QFont font = PrintArial(0, false);
    font.setPointSize(m_view ? 6 : 8);
    QFont bold = font;
    bold.setBold(true);
    // Called for m_blockWidth only; the offsets themselves are computed again for each column.
    SlotOffsets(Rows, font, bold);
    return m_blockWidth + int(Round(0.01 * m_page.Page.W()));
}

void TCurveTable::FitPlotRange(const QRect &Column, const std::vector<TTableRow> &Rows)
{
    const int n = m_plot->SampleCount();
    // One entry per row, also for rows without a curve, so that a position in the list stays the
    // row's place in the stack.
    std::vector<std::optional<std::pair<double, double>>> extents;
    for (const TTableRow &row : Rows) {
        const std::span<float> curve = RowCurve(row);
        if ((row.Group > 0 && m_data.GetGroupCombs(m_channel, row.Group).IsEmpty()) || curve.empty()) {
            extents.emplace_back();
            continue;
        }
        // The samples the plot shows: the first n, the last one repeated for a short curve.
        const auto shown = curve.first(std::min(curve.size(), size_t(n)));
        const auto [lo, hi] = std::minmax_element(shown.begin(), shown.end());
        extents.emplace_back(std::pair{double(*lo), double(*hi)});
    }
    // Starts from the saved window range and not from the plot's present one, which the column
    // before may have widened.
    const double range = m_plotMax - m_plotMin;
    const double span = m_span != 0 ? m_span : range / 10;
    const auto [lo, hi] = FittedStackRange(m_plotMin, m_plotMax, span, m_min, extents, m_page.Page.FontHeight(0.0175),
                                           double(Column.height()));
    m_plot->SetSampleMin(float(lo));
    m_plot->SetSampleMax(float(hi));
}

// Draws a whole column: fits the plot range, writes the headings, then for each row its curve,
// bullet, number and values. The curves are stacked inside Column and the texts stand to its
// right.
void TCurveTable::PrintColumn(const QRect &Column, const std::vector<TTableRow> &Rows)
{
    FitPlotRange(Column, Rows);
    QPainter &canvas = m_page.Canvas;
    const TPageModel &page = m_page.Page;
    QFont font = PrintArial(0, false);
    font.setPointSize(m_view ? 6 : 8);
    QFont bold = font;
    bold.setBold(true);
    canvas.setFont(font);
    const int x = Column.x() + Column.width() + int(Round(0.01 * page.W()));
    // The line height depends on the canvas font, so the font has to be set before this.
    const int line = PrintTextHeight(canvas);
    const int top = Column.y();
    const std::array<int, 6> slotOffsets = SlotOffsets(Rows, font, bold);
    auto slotX = [&](int Slot) { return x + slotOffsets[size_t(Slot)]; };
    // The headings.
    static const char *const kLabels[4] = {"Seg.", "Ring", "Quadr.", "User"};
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(bold);
    PrintTextOut(canvas, x, top, T(QString::fromLatin1(kLabels[m_page.Kind - pkSegs])));
    canvas.setFont(font);
    for (const THeading &h : Headings()) {
        PrintTextOut(canvas, slotX(h.Slot), top, h.Line1);
        PrintTextOut(canvas, slotX(h.Slot), top + line, h.Line2);
    }
    const int count = int(Rows.size());
    bool first = true;
    for (int i = 1; i <= count; ++i) {
        const TTableRow &row = Rows[size_t(i - 1)];
        // A group without segments keeps its place empty.
        if (row.Group > 0 && m_data.GetGroupCombs(m_channel, row.Group).IsEmpty()) continue;
        PrintRowCurve(Column, row, i, count, first);
        // Set after the first row that is drawn, not after row 1: if group 1 is empty, the next
        // group must lay the grid and background.
        first = false;
        // Rows are 1.3 lines apart and start below the two heading lines. With a line of 20 the
        // step is 26, so row 1 stands 52 below the top and row 3 at 104.
        const int y = top + (i + 1) * (13 * line / 10);
        canvas.setFont(font);
        // The bullet in the colour of its curve, which black-and-white pages draw in black.
        canvas.setPen(TColorToQColor(m_page.Colored ? Graph2DChannelColors[size_t((i - 1) % 8)] : clBlack));
        PrintTextOut(canvas, x, y, QString(QChar(kBullet)));
        canvas.setPen(Qt::black);
        PrintTextOut(canvas, x + int(Round(0.005 * page.W())), y, QString::number(row.Number));
        for (const TCell &cell : Cells(row)) {
            canvas.setFont(cell.Bold ? bold : font);
            canvas.setPen(cell.Red ? TColorToQColor(clRed) : QColor(Qt::black));
            PrintTextOut(canvas, slotX(cell.Slot), y, cell.Text);
        }
    }
}

// Draws the small map on which each group's segments have the colour of its curve, so that it
// serves as a legend for the table. It paints a view made for the printout and leaves the window's
// own maps alone.
void TCurveTable::PrintGroupMap()
{
    TfmAnalysis &form = m_form;
    const std::unique_ptr<TCombView> view = NewPrintView(form);
    TCombView &v = *view;
    v.SetCombType(PrintMapType(form));
    v.SetResolution(form.cvGrps->Resolution());
    v.SetValDigits(0);
    v.SetInterpoled(false);
    v.SetDistortion(1.0f);
    v.SetMirroredVertical(form.cvPlots->MirroredVertical());
    v.SetMirroredHorizontal(form.cvPlots->MirroredHorizontal());
    v.SetPlotCount(form.cvPlots->PlotCount());
    {
        // The window fills the map as its plots map, which sets its own legends from it.
        const TWindowLookScope look(form);
        form.ShowPlotsPage(v);
    }
    v.SetValDigits(0);
    const bool rings = m_page.Kind == pkRings;
    // Rings show values and plots on the map, quadrants and user groups show the segment numbers
    // instead.
    v.SetShowFlags(rings ? TCombShowFlags{csfSolid, csfOutlines, csfValues, csfPlots}
                         : TCombShowFlags{csfSolid, csfOutlines, csfNumbers});
    // White comes first and the groups are coloured over it, so segments in no group stay white. A
    // segment in several groups ends with the colour of the last one.
    v.SetCombColorOfSet(v.GetAllCombs(), clWhite);
    const int first = rings ? kFirstRingGroup : m_page.Kind == pkQuads ? kFirstQuadrantGroup : kFirstUserGroup;
    const int groups = rings ? kRings : m_page.Kind == pkQuads ? 4 : kUserGroups;
    for (int n = 1; n <= groups; ++n)
        v.SetCombColorOfSet(m_data.GetGroupCombs(m_channel, first + n - 1),
                            PrintColor(Graph2DChannelColors[size_t(n - 1)], m_page.Colored));
    m_page.Canvas.setFont(m_page.PrintFont);
    v.PaintToCanvas(m_page.Canvas, TPageModel::SubRect(m_panel, 0.5, 0.75, 0.24, 0.24), m_page.Colored);
}

// The plot is set up first because both branches draw through it. Segment pages spread their rows
// over several columns, while group pages put all groups into one column and add the map.
void TCurveTable::Print()
{
    TScanData &d = m_data;
    const TPageModel &page = m_page.Page;
    SetupPlot();
    double logoX = 0.26, logoY = 0.3;
    if (m_segs) {
        const TSegmentColumns layout = SegmentCurveColumns(d.RawData().GetSegmentCount());
        logoX = layout.LogoX;
        logoY = layout.LogoY;
        std::vector<std::vector<TTableRow>> columns;
        // The rows of all columns are measured together, so that one text width holds for every
        // column.
        std::vector<TTableRow> all;
        for (const TCurveColumn &column : layout.Columns) {
            std::vector<TTableRow> rows;
            for (int s = column.First; s <= column.Last; ++s)
                rows.push_back({s, s, 0});
            all.insert(all.end(), rows.begin(), rows.end());
            columns.push_back(rows);
        }
        const std::vector<QRect> places = SegmentColumnPlaces(layout, TextBlockWidth(all), all);
        for (size_t i = 0; i < columns.size(); ++i)
            PrintColumn(places[i], columns[i]);
        // The logo stands above the first column, in the band below the header.
        if (!places.empty()) logoY = std::max(0.0, kSegmentColumnTop - 0.055);
    } else {
        const int first = m_page.Kind == pkRings   ? kFirstRingGroup
                          : m_page.Kind == pkQuads ? kFirstQuadrantGroup
                                                   : kFirstUserGroup;
        const int groups = m_page.Kind == pkRings ? kRings : m_page.Kind == pkQuads ? 4 : kUserGroups;
        // Up to the last group with segments, so that a group after an emptied one still prints.
        int n = 0;
        // If only groups 1, 2 and 4 have segments, n becomes 4, and row 3 keeps an empty place. If
        // no group has any, no rows are made and only the headings are printed.
        for (int g = 1; g <= groups; ++g)
            if (!d.GetGroupCombs(m_channel, first + g - 1).IsEmpty()) n = g;
        std::vector<TTableRow> rows;
        for (int g = 1; g <= n; ++g)
            rows.push_back({g, 0, first + g - 1});
        PrintColumn(TPageModel::SubRect(m_panel, 0.02, 0.1, 0.3, 0.85), rows);
    }
    // Pages of a user layout carry a style name and get no logo from here.
    if (m_page.Style.isEmpty()) {
        const int size = page.FontHeight(0.05);
        const int width = m_page.Logo.HeightForWidth(size);
        m_page.Logo.DrawLogo(m_page.Canvas, QRect(page.X(logoX), page.Y(logoY), width, width), m_page.Colored);
    }
    if (!m_segs) PrintGroupMap();
}

// Builds the page title, such as "Rings - ", the kind's name and "(averages, area-normalized)".
// Totals or averages are named on group pages only, as a single segment has neither.
QString CurveTableTitle(const TScanPrintPage &Page)
{
    static const char *const kPrefixes[4] = {"Segments - ", "Rings - ", "Quadrants - ", "User Groups - "};
    const TScanData &d = Page.Data;
    const int k = d.GetAnalyseKind();
    const QString prefix = T(QString::fromLatin1(kPrefixes[Page.Kind - pkSegs]));
    const QString name = AnalysisKindShortName(k);
    // Kinds with "Pe" in their short name get the full name and no bracket. The test uses the
    // untranslated name, so it does not depend on the language.
    if (name.contains(QLatin1String("Pe"))) return prefix + T(AnalysisKindName(k));
    QString title = prefix + T(name) + QStringLiteral(" (");
    if (Page.Kind != pkSegs) title += T(d.GetGroupTotals() ? QStringLiteral("totals, ") : QStringLiteral("averages, "));
    return title + T(d.GetNormalized() ? QStringLiteral("area-normalized)") : QStringLiteral("area-absolute)"));
}

} // namespace

void PrintCurveTable(TScanPrintPage &Page, const QRect &Panel, bool AsView)
{
    // Other kinds leave the page and its title untouched. This check also keeps the Kind - pkSegs
    // indexes within their four entries.
    if (Page.Kind < pkSegs || Page.Kind > pkUsers) return;
    // The groups are brought up to date before the title and the table read the record's group
    // data.
    Page.Form.RefreshGroups();
    Page.Title = CurveTableTitle(Page);
    TCurveTable table(Page, Panel, AsView);
    table.Print();
}

} // namespace mfwindows
