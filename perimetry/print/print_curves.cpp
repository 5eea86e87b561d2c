// The curve pages: stacked segment, ring, quadrant and user-group curves with their marker
// values, and the small dartboard of the group colours or numbers.

#include "common/controls/ostrel_logo.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/plot/graph2d.h"
#include "common/plot/graph2d_types.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/print/core/print_layout.h"
#include "perimetry/print/print_boards.h"
#include "perimetry/print/print_page.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/delphi_math.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <memory>

namespace perimetry {

using mfwindows::PrintTextCentred;
using mfwindows::PrintTextHeight;
using mfwindows::PrintTextOut;
using mfwindows::PrintTextWidth;

namespace {

constexpr int kFirstRing = 2;
constexpr int kFirstQuadrant = 8;
constexpr int kFirstUserGroup = 12;
constexpr int kRings = 6;
constexpr int kQuadrants = 4;
constexpr int kUserGroups = 8;
constexpr int kDartboardDevice = 256;
const QString kBullet = QString(QChar(0x2022));

TColor Palette(int Index)
{
    return Graph2DChannelColors[size_t(((Index % 8) + 8) % 8)];
}

// A column of stacked curves: its rows (segments, or groups with their row colours) drawn into
// one plot on the page.
struct TRow
{
    int Number = 0; // the segment, or the group's row number
    int V = 1;      // the row's place in the column, from 1 at the top
    int Segment = 0;
    int Group = 0;
    TColor Colour = clBlack;
};

class TColumnPrinter
{
public:
    TColumnPrinter(TPrintPage &Page, TGraph2D &Plot, const QString &Label, bool Groups, bool MarkerColumns)
        : m_page(Page), m_plot(Plot), m_label(Label), m_groups(Groups), m_markers(MarkerColumns)
    {
    }

    // Rows spaced for Rows rows, with band Band from Base; Spread is the test's stand-in. The
    // texts end at Right.
    void Print(const QRect &Column, const std::vector<TRow> &Rows, int Spaced, double Band, double Base, double Spread,
               int Right)
    {
        LayOutTexts(Column, Rows, Right);
        m_page.FirstRow = true;
        const double R = m_plot.SampleMax() - m_plot.SampleMin();
        const double ch = std::max(Column.height(), 1);
        const double textUnits = R > 0 ? m_page.ry(0.0175) / (ch / R) : 0;
        // The scale captions once per column: the later rows are drawn over the first.
        const QString captions[2] = {m_plot.GetCaption(0), m_plot.GetCaption(5)};
        for (const TRow &row : Rows) {
            const double offset = StackedOffset(R, Band, Base, Spread, textUnits, Spaced, row.V);
            PrintRow(Column, row, offset, R);
            if (m_page.FirstRow) {
                m_plot.ClearCaption(0);
                m_plot.ClearCaption(5);
            }
            m_page.FirstRow = false;
        }
        m_plot.SetCaption(0, captions[0], clBlack, 8);
        m_plot.SetCaption(5, captions[1], clBlack, 8);
    }

    // The pixel heights of a row's text line and of the heading line above the first row.
    std::pair<int, int> TextLines() const
    {
        QPainter &canvas = m_page.Canvas;
        const QFont own = canvas.font();
        canvas.setFont(PageArial(m_page.ry(0.0175), false));
        const int text = PrintTextHeight(canvas);
        canvas.setFont(PageArial(m_page.ry(0.011667), true));
        const int head = PrintTextHeight(canvas);
        canvas.setFont(own);
        return {text, head};
    }

private:
    // The texts of a row and of the heading, column by column: row label or number, the result
    // of the analysis kind, the waves of P1 and N1, the peak times of P1 and N1.
    static constexpr int kTextColumns = 6;
    using TTexts = std::array<QString, kTextColumns>;

    TTexts RowTexts(const TRow &Row) const
    {
        TScanData &d = m_page.Data;
        const int c = m_page.Channel;
        const auto wave = [&](int Type) {
            return Row.Segment > 0 ? d.GetCombWaveValue(c, Row.Segment, Type) : d.GetGroupWaveValue(c, Row.Group, Type);
        };
        const double result = Row.Segment > 0 ? d.GetCombResult(c, Row.Segment) : d.GetGroupResult(c, Row.Group);
        const double members = Row.Group > 0 && d.GetGroupTotals() ? d.GetGroupCombCount(c, Row.Group) : 1;
        const int digits = m_page.Source.PrintMarkerDigits();
        TTexts texts{QString::number(Row.Number), m_page.Source.PrintValue(result)};
        if (m_markers) {
            texts[2] = QString::number(wave(2) * members * 1e6, 'f', digits);
            texts[3] = QString::number(wave(1) * members * 1e6, 'f', digits);
            texts[4] = QString::number(wave(11) * 1000, 'f', 1);
            texts[5] = QString::number(wave(10) * 1000, 'f', 1);
        }
        return texts;
    }
    // The heading's two lines.
    std::pair<TTexts, TTexts> HeadTexts() const
    {
        const int kind = m_page.Data.GetAnalyseKind();
        const bool known = kind >= 0 && kind < kKindCount;
        const QString shortName = known ? TranslateText(QString::fromUtf8(kKinds[size_t(kind)].ShortName)) : QString();
        const QString unit = known ? m_page.Source.PrintUnits()[size_t(kind)] : QString();
        TTexts names{QString(), shortName},
            units{TranslateText(m_label), QStringLiteral("[") + unit + QStringLiteral("]")};
        if (m_markers) {
            // The signed waves from marker to marker, headed as the amplitude table heads them:
            // an amplitude kind's result beside them keeps the kind's name alone.
            const char *heads[] = {"P1-Wave", "N1-Wave", "PeT.P1", "PeT.N1"};
            const char *marks[] = {"[\u00b5V]", "[\u00b5V]", "[ms]", "[ms]"};
            for (size_t i = 0; i < 4; ++i) {
                names[i + 2] = QString::fromLatin1(heads[i]);
                units[i + 2] = QString::fromUtf8(marks[i]);
            }
        }
        return {names, units};
    }
    QFont HeadFont() const { return PageArial(int(Round(m_page.ry(0.011667) * m_scale)), true); }
    QFont RowFont(bool Bold) const { return PageArial(int(Round(m_page.ry(0.0175) * m_scale)), Bold); }

    // Each text column at its place from the column's text start, or further right where the
    // widest text of the column before would reach into it (a blank apart); all in a smaller
    // font when they would pass Right (a narrow panel).
    void LayOutTexts(const QRect &C, const std::vector<TRow> &Rows, int Right)
    {
        QPainter &canvas = m_page.Canvas;
        const QFont own = canvas.font();
        std::vector<TTexts> rows;
        for (const TRow &row : Rows)
            rows.push_back(RowTexts(row));
        const std::pair<TTexts, TTexts> heads = HeadTexts();
        const double places[kTextColumns] = {0, 0.03, 0.065, 0.1, 0.135, 0.17};
        const int x0 = C.x() + C.width() + m_page.rx(0.02);
        const int columns = m_markers ? kTextColumns : 2;
        const auto layOut = [&] {
            int end = x0;
            for (int i = 0; i < columns; ++i) {
                const size_t k = size_t(i);
                m_x[k] = std::max(x0 + int(Round(m_page.rx(places[k]) * m_scale)), end);
                canvas.setFont(HeadFont());
                int width = std::max(PrintTextWidth(canvas, heads.first[k]), PrintTextWidth(canvas, heads.second[k]));
                const int blank = PrintTextWidth(canvas, QStringLiteral(" "));
                canvas.setFont(RowFont(i == 1));
                for (const TTexts &texts : rows)
                    width = std::max(width, PrintTextWidth(canvas, texts[k]));
                end = m_x[k] + width + blank;
            }
            return end;
        };
        m_scale = 1;
        const int end = layOut();
        if (end > Right && end > x0) {
            m_scale = std::max(0.3, 0.97 * (Right - x0) / (end - x0));
            layOut();
        }
        canvas.setFont(own);
    }

    void PrintRow(const QRect &C, const TRow &Row, double Offset, double R)
    {
        TScanData &d = m_page.Data;
        const int c = m_page.Channel;
        const std::vector<float> &curve =
            Row.Segment > 0 ? d.GetCombCurve(c, Row.Segment) : d.GetGroupCurve(c, Row.Group);
        const TCombMarker n1 = Row.Segment > 0 ? d.GetCombMarker(c, Row.Segment, 1) : d.GetGroupMarker(c, Row.Group, 1);
        const TCombMarker p1 = Row.Segment > 0 ? d.GetCombMarker(c, Row.Segment, 2) : d.GetGroupMarker(c, Row.Group, 2);

        // The curve with its N1 and P1 markers on this row's offset.
        const int count = std::min(int(curve.size()), m_plot.SampleCount());
        if (count > 0) m_plot.SetValues(1, 1, count, curve.data());
        m_plot.SetChanOffset(1, float(Offset));
        m_plot.SetChanColor(1, Row.Colour);
        m_plot.SetTagIndex(1, n1.Position);
        m_plot.SetTagValue(1, float(Offset + n1.Value));
        m_plot.SetTagIndex(2, p1.Position);
        m_plot.SetTagValue(2, float(Offset + p1.Value));
        // The grid only behind the first row.
        m_plot.SetGridEnabled(m_page.FirstRow);
        m_plot.PaintToCanvas(m_page.Canvas, C, m_page.Colored, !m_page.FirstRow, m_page.PrintWidth);

        // The texts right of the curve start level with its zero line.
        QPainter &canvas = m_page.Canvas;
        const int yz = R != 0 ? int(Round((m_plot.SampleMax() - Offset) * C.height() / R + C.y())) : C.y();
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(Qt::black);
        // The first row heads the columns with the kind and its unit.
        if (m_page.FirstRow) {
            const auto [names, units] = HeadTexts();
            canvas.setFont(HeadFont());
            const int line = PrintTextHeight(canvas);
            for (size_t i = 0; i < size_t(m_markers ? kTextColumns : 2); ++i) {
                if (!names[i].isEmpty()) PrintTextOut(canvas, m_x[i], C.y() - line, names[i]);
                PrintTextOut(canvas, m_x[i], C.y(), units[i]);
            }
        }
        // The row's number, with a bullet of its colour when in colour.
        const TTexts texts = RowTexts(Row);
        canvas.setFont(RowFont(false));
        if (m_page.Colored && !m_groups) {
            canvas.setPen(TColorToQColor(Row.Colour));
            PrintTextOut(canvas, m_x[0] - m_page.rx(0.01), yz, kBullet);
            canvas.setPen(Qt::black);
        }
        for (size_t i = 0; i < size_t(m_markers ? kTextColumns : 2); ++i) {
            canvas.setFont(RowFont(i == 1));
            PrintTextOut(canvas, m_x[i], yz, texts[i]);
        }
    }

    TPrintPage &m_page;
    TGraph2D &m_plot;
    QString m_label;
    bool m_groups;
    bool m_markers;
    std::array<int, kTextColumns> m_x{};
    double m_scale = 1;
};

// The smallest and largest sample of a curve.
std::pair<float, float> CurveRange(const std::vector<float> &Curve)
{
    if (Curve.empty()) return {0.0f, 0.0f};
    const auto [lo, hi] = std::minmax_element(Curve.begin(), Curve.end());
    return {*lo, *hi};
}

std::unique_ptr<TGraph2D> NewCurvePlot(TPrintPage &Page)
{
    const TGraph2D &groups = *Page.Controls.scGrps;
    auto plot = std::make_unique<TGraph2D>(Page.Controls.Owner);
    plot->hide();
    plot->SetFastChange(false);
    plot->SetColor(clWhite);
    plot->SetLineWidth(2);
    plot->SetSampleCount(std::max(Page.Data.GetCurveLength(), 2));
    plot->SetSampleMin(float(groups.SampleMin() * Page.RangeFactor));
    plot->SetSampleMax(float(groups.SampleMax() * Page.RangeFactor));
    plot->SetGridEnabled(true);
    plot->SetGridOffsX(groups.GridOffsX());
    plot->SetGridOffsY(groups.GridOffsY());
    if (groups.GridSizeX() > 0) plot->SetGridSizeX(groups.GridSizeX());
    if (groups.GridSizeY() > 0) plot->SetGridSizeY(groups.GridSizeY());
    plot->SetGridColor(clBlack);
    plot->SetChanEnabled(1, true);
    plot->SetChanVisible(1, true);
    plot->SetTagKind(1, 6);
    plot->SetTagKind(2, 7);
    plot->SetTagColor(1, clBlack);
    plot->SetTagColor(2, clBlack);
    for (int caption : {0, 5})
        plot->SetCaption(caption, groups.GetCaption(caption), clBlack, 8);
    return plot;
}

void PrintSmallBoard(TPrintPage &Page, const QRect &Box, bool Panel)
{
    TScanData &d = Page.Data;
    const int c = Page.Channel;
    int first = kFirstRing, groups = kRings;
    QString caption;
    if (Page.Kind == pkRings)
        caption = Page.Colored ? QStringLiteral("Ring colors") : QStringLiteral("Ring numbers");
    else if (Page.Kind == pkQuadrants) {
        first = kFirstQuadrant, groups = kQuadrants;
        caption = Page.Colored ? QStringLiteral("Quadr. colors") : QStringLiteral("Quadrant numbers");
    } else {
        first = kFirstUserGroup, groups = kUserGroups;
        caption = !Page.Colored ? QStringLiteral("Group numbers")
                  : Panel       ? QStringLiteral("Group colors")
                                : QStringLiteral("Values and group colors");
    }
    QPainter &canvas = Page.Canvas;
    if (Page.Kind == pkUserGroups && !Panel) {
        PrintCurveBoard(Page, SubBox(Box, 0.6, 0, 0.4, 1), false, false);
        const QRect right = SubBox(Box, 0.8, 0, 0.2, 1);
        QFont font = PageArial(0, false);
        font.setPointSize(10);
        canvas.setFont(font);
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        PrintTextCentred(canvas, right.x(), Box.y(), TranslateText(caption));
        return;
    }
    const std::unique_ptr<TDartView> board = NewPrintBoard(Page);
    board->SetValDigits(0);
    for (int s = 1; s <= TDartView::MaxSegs; ++s) {
        board->Segs[size_t(s)].Color = clWhite;
        board->Segs[size_t(s)].Value = 0;
        board->Segs[size_t(s)].Plot = nullptr;
    }
    if (Page.Colored) {
        board->SetViewMode(dvmBlank);
        board->SetShowFlags({dsfColored, dsfNumbers, dsfOutlines});
        for (int i = groups; i >= 1; --i) {
            const TColor colour = Page.Kind == pkUserGroups ? TScanData::GetGroupColor(i) : Palette(i - 1);
            for (int s = 1; s <= board->SegCount(); ++s)
                if (d.GetGroupCombs(c, first + i - 1).Contains(s)) board->Segs[size_t(s)].Color = colour;
        }
    } else {
        board->SetViewMode(dvmValues);
        board->SetShowFlags({dsfOutlines});
        board->SetValRange(0, float(groups));
        for (int s = 1; s <= board->SegCount(); ++s)
            for (int i = 1; i <= groups; ++i)
                if (d.GetGroupCombs(c, first + i - 1).Contains(s)) {
                    board->Segs[size_t(s)].Value = float(i);
                    break;
                }
    }
    const QRect boardBox = SubBox(Box, 0.72, 0.7, 0.27, 0.27);
    board->PaintToCanvas(canvas, boardBox, Page.Colored);
    QFont font = PageArial(0, false);
    font.setPointSize(10);
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    // Under the board, which fills its box from the top: across it the caption would hide the
    // segments' numbers.
    PrintTextCentred(canvas, boardBox.x() + boardBox.width() / 2, boardBox.y() + boardBox.height(),
                     TranslateText(caption));
}

} // namespace

void PrintCurvePage(TPrintPage &Page, const QRect &Box, bool Panel)
{
    TScanData &d = Page.Data;
    const int c = Page.Channel;
    // The window shows its groups page; segments get a wider range.
    Page.Source.PrintGroupsPage();
    Page.RangeFactor = Page.Kind == pkSegments ? 1.5 : 1.0;
    std::unique_ptr<TGraph2D> plot = NewCurvePlot(Page);
    // The page title names the groups and the analysed kind.
    const int kind = d.GetAnalyseKind();
    const bool known = kind >= 0 && kind < kKindCount;
    static const char *const prefixes[] = {"Segments - ", "Rings - ", "Quadrants - ", "User Groups - "};
    const QString prefix = QString::fromLatin1(prefixes[std::clamp(Page.Kind - pkSegments, 0, 3)]);
    Page.Title = CurvePageTitle(TranslateText(prefix),
                                known ? TranslateText(QString::fromUtf8(kKinds[size_t(kind)].ShortName)) : QString(),
                                known ? TranslateText(QString::fromUtf8(kKinds[size_t(kind)].Name)) : QString(),
                                Page.Kind != pkSegments, d.GetGroupTotals(), d.GetNormalized());
    // The curves' band and the logo's place by the kind of page.
    const int segments = d.RawData().GetSegmentCount();
    const bool markerColumns = Page.Kind != pkSegments || segments <= 61;
    const float cmin = d.GetChannelCurveMin(c), cmax = d.GetChannelCurveMax(c);
    const double range = plot->SampleMax() - plot->SampleMin();
    double band = cmax - cmin, base = cmin;
    if (band == 0) band = range / 10;
    // The columns of the page: their boxes and rows, band, base and spread, and the lowest and
    // highest sample of their curves.
    struct TColumnRows
    {
        QRect Box;
        std::vector<TRow> Rows;
        int Spaced = 0;
        double Band = 0, Base = 0, Spread = 0, Low = 0, High = 0;
    };
    std::vector<TColumnRows> columns;
    QString label;
    bool groups = true;
    double logoX = 0.02, logoY = 0.3;
    if (Page.Kind == pkSegments) {
        const TSegmentLayout layout = SegmentColumns(segments, d.RawData().StimBlock.Device() == kDartboardDevice);
        logoX = layout.LogoX, logoY = layout.LogoY;
        label = QStringLiteral("Seg.");
        groups = false;
        for (const TSegmentColumn &column : layout.Columns) {
            TColumnRows rows{Page.Page.PageRect(column.X1, kSegmentColumnTop, column.X2, kSegmentColumnBottom),
                             {},
                             column.Rows,
                             band,
                             base,
                             band,
                             cmin,
                             cmax};
            for (int s = column.First; s <= column.Last; ++s)
                rows.Rows.push_back({s, s - column.First + 1, s, 0, Palette(s - column.First)});
            columns.push_back(rows);
        }
    } else if (Page.Kind == pkRings || Page.Kind == pkQuadrants) {
        const bool rings = Page.Kind == pkRings;
        const int first = rings ? kFirstRing : kFirstQuadrant;
        const int used = Page.Source.UsedGroupCount(first, rings ? kRings : kQuadrants);
        TColumnRows rows{SubBox(Box, 0.01, 0.1, 0.4, 0.6), {}, used, band, base, band, cmin, cmax};
        for (int v = 1; v <= used; ++v)
            if (d.GetGroupCombCount(c, first + v - 1) > 0)
                rows.Rows.push_back({v, v, 0, first + v - 1, TScanData::GetGroupColor(v)});
        columns.push_back(rows);
        label = rings ? QStringLiteral("Ring") : QStringLiteral("Quadrant");
        logoX = 0.26, logoY = 0.3;
    } else {
        TColumnRows rows{SubBox(Box, 0.01, 0.1, 0.3, 0.6), {}, 0, band, base, band, cmin, cmax};
        float lowest = 0, highest = 0;
        bool any = false;
        for (int j = 1; j <= kUserGroups; ++j) {
            const int g = kFirstUserGroup + j - 1;
            if (d.GetGroupCombCount(c, g) <= 0) continue;
            const auto [lo, hi] = CurveRange(d.GetGroupCurve(c, g));
            lowest = any ? std::min(lowest, lo) : lo;
            highest = any ? std::max(highest, hi) : hi;
            any = true;
            rows.Rows.push_back({int(rows.Rows.size()) + 1, int(rows.Rows.size()) + 1, 0, g, Palette(j - 1)});
        }
        if (!rows.Rows.empty()) {
            const float top = CurveRange(d.GetGroupCurve(c, rows.Rows.front().Group)).second;
            const float bottom = CurveRange(d.GetGroupCurve(c, rows.Rows.back().Group)).first;
            rows.Band = top - bottom;
            rows.Base = bottom;
            rows.Spread = highest - lowest;
            rows.Low = lowest;
            rows.High = highest;
        }
        rows.Spaced = int(rows.Rows.size());
        columns.push_back(rows);
        label = QStringLiteral("Group");
        logoX = 0.25, logoY = 0.29;
    }
    TColumnPrinter printer(Page, *plot, label, groups, markerColumns);
    // Many rows of large curves need a taller range than the window's plot: the curves keep
    // their scale and the grid its tenth of the range.
    const auto [textLine, headLine] = printer.TextLines();
    double needed = range;
    for (const TColumnRows &column : columns)
        if (!column.Rows.empty())
            needed = std::max(needed, StackedRange(range, {column.Spaced, column.Band, column.Base, column.Spread,
                                                           column.Low, column.High, double(column.Box.height()),
                                                           double(textLine), double(headLine)}));
    if (needed > range) {
        plot->SetSampleMax(float(plot->SampleMin() + needed));
        const double grid = RoundTo125(needed / 10);
        plot->SetGridSizeY(float(grid));
        plot->SetCaption(0, FloatToSIText(3, grid) + QStringLiteral("V/div"), clBlack, 8);
    }
    // The texts of a panel end at its edge, those of a page at the page's.
    const int right = Panel ? Box.x() + Box.width() : Page.Page.X(1);
    for (const TColumnRows &column : columns)
        printer.Print(column.Box, column.Rows, column.Spaced, column.Band, column.Base, column.Spread, right);
    // The logo, outside an OEM printout and a panel.
    if (!Page.Oem() && !Panel) {
        Page.Logo.SetLogoOnly(true);
        const int height = Page.ry(0.05);
        const int width = Page.Logo.WidthForHeight(height);
        Page.Logo.DrawLogo(Page.Canvas, QRect(Page.Page.X(logoX), Page.Page.Y(logoY), width, height), Page.Colored);
    }
    // The small board beside the groups' curves.
    plot.reset();
    if (Page.Kind != pkSegments) PrintSmallBoard(Page, Box, Panel);
}

} // namespace perimetry
