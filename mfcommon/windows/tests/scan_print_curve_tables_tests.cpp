// The curve-table pages of the multifocal printout: the segment columns and the stacking of the
// curves by hand, the titles, the plain and normal columns with their checks and marks, the
// ring ratio, the user groups and their small map.

#include "scan_print_recording.h"

#include "common/plot/graph2d_types.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/printing/core/curve_table_layout.h"
#include "platform/testkit/pdf_text.h"

#include <QAction>
#include <QFontMetricsF>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace mfwindows;
using namespace printtest;

namespace {

TEST(CurveTableRules, SegmentColumnsBySegmentCount)
{
    struct TCase
    {
        int Segments;
        std::vector<std::array<double, 4>> Columns; // x1, x2, first, last
        double LogoX;
    };
    const TCase cases[] = {
        {1, {{0.40, 0.51, 1, 1}}, 0.41},
        {7, {{0.40, 0.51, 1, 7}}, 0.41},
        {19, {{0.40, 0.51, 1, 19}}, 0.41},
        {37, {{0.15, 0.26, 1, 18}, {0.55, 0.66, 19, 37}}, 0.16},
        {61, {{0.01, 0.12, 1, 20}, {0.34, 0.45, 21, 40}, {0.67, 0.78, 41, 61}}, 0.02},
        {103,
         {{0.01, 0.12, 1, 21}, {0.21, 0.32, 22, 42}, {0.41, 0.52, 43, 63}, {0.61, 0.72, 64, 83}, {0.81, 0.92, 84, 103}},
         0.02},
        {241,
         {{0.01, 0.12, 1, 49},
          {0.21, 0.32, 50, 97},
          {0.41, 0.52, 98, 145},
          {0.61, 0.72, 146, 193},
          {0.81, 0.92, 194, 241}},
         0.02},
        // The 60 dartboard fields in the 61-segment columns.
        {60, {{0.01, 0.12, 1, 20}, {0.34, 0.45, 21, 40}, {0.67, 0.78, 41, 60}}, 0.02},
        {0, {}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Segments);
        const TSegmentColumns layout = SegmentCurveColumns(c.Segments);
        ASSERT_EQ(layout.Columns.size(), c.Columns.size());
        for (size_t i = 0; i < c.Columns.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout.Columns[i].X1, c.Columns[i][0]);
            EXPECT_DOUBLE_EQ(layout.Columns[i].X2, c.Columns[i][1]);
            EXPECT_EQ(layout.Columns[i].First, int(c.Columns[i][2]));
            EXPECT_EQ(layout.Columns[i].Last, int(c.Columns[i][3]));
        }
        if (!c.Columns.empty()) {
            EXPECT_DOUBLE_EQ(layout.LogoX, c.LogoX);
            EXPECT_DOUBLE_EQ(layout.LogoY, 0.3);
        }
    }
}

TEST(CurveTableRules, StackedOffsetsWorkedOutByHand)
{
    struct TCase
    {
        const char *What;
        double Range, Span, Min;
        int Rows, Row;
        double Line, Column, Offset;
    };
    const TCase cases[] = {
        // One row: the middle.
        {"one row", 10, 2, -1, 1, 1, 37, 1000, 5},
        // t = 37 x 10 / 100 = 3.7 > s = (10 - 2) / 4 = 2: c = 10 - 14.8 = -4.8, b = 2.4; row 1
        // (10 + 4.8) x 4 / 4 - 2.4 = 12.4, row 5 -2.4.
        {"text lines wider than the room", 10, 2, -1, 5, 1, 37, 100, 12.4},
        {"text lines wider than the room, last row", 10, 2, -1, 5, 5, 37, 100, -2.4},
        // t = 0.37 < s = 2 and s > c0 = 1: c = 10 - 4 x 1 = 6, b = -3; row 2: 4 x 3 / 4 + 3 = 6.
        {"room to spare", 10, 1, -1, 5, 2, 37, 1000, 6},
        // t = 0.37 < s = (10 - 6) / 4 = 1 < c0 = 6: c = 6, b = m0 = -2; row 1: 4 + 2 = 6, row 5: 2.
        {"curves larger than their share", 10, 6, -2, 5, 1, 37, 1000, 6},
        {"curves larger than their share, last row", 10, 6, -2, 5, 5, 37, 1000, 2},
        // A column never laid out divides by one pixel: t = 370 > s.
        // t = 370 > s = 8: c = -360, b = 180, row 1 370 - 180.
        {"column of no height", 10, 2, -1, 2, 1, 37, 0, 190},
    };
    for (const TCase &c : cases)
        EXPECT_NEAR(StackedRowOffset(c.Range, c.Span, c.Min, c.Rows, c.Row, c.Line, c.Column), c.Offset, 1e-9)
            << c.What;
}

// The stacked curves stay inside their column's plot: the range widens about its middle
// until every row's curve, offset from the range's bottom, lies in it.
TEST(CurveTableRules, TheStackedCurvesStayInTheirPlot)
{
    using TExtent = std::optional<std::pair<double, double>>;
    // Two rows of curves from -1 to 1 in the range -3 .. 3, line 30 of 1000 pixels: t = 0.18 <
    // s = 4 > c0 = 2, c = 4, b = -2: offsets 4 and 2 from the bottom -3, rows at 0 .. 2 and
    // -2 .. 0. They fit: the range stays.
    const auto kept = FittedStackRange(-3, 3, 2, -1, {TExtent{{-1, 1}}, TExtent{{-1, 1}}}, 30, 1000);
    EXPECT_DOUBLE_EQ(kept.first, -3);
    EXPECT_DOUBLE_EQ(kept.second, 3);
    const struct
    {
        const char *What;
        int Rows;
        double Min, Max, Line, Column;
    } cases[] = {{"twenty segments", 20, -3, 3, 30, 1000},
                 {"twenty-one segments in a short column", 21, -3, 3, 30, 700},
                 {"six rings", 6, -1.5, 1.5, 30, 800},
                 {"one row", 1, -0.5, 0.5, 30, 800}};
    for (const auto &c : cases) {
        std::vector<TExtent> extents(size_t(c.Rows), TExtent{{-1, 1}});
        extents[0] = TExtent{{-1, 1.6}};    // a peak above the others
        if (c.Rows > 2) extents[1].reset(); // an empty group keeps its place
        const auto [lo, hi] = FittedStackRange(c.Min, c.Max, 2, -1, extents, c.Line, c.Column);
        EXPECT_NEAR((lo + hi) / 2, (c.Min + c.Max) / 2, 1e-9) << c.What;
        EXPECT_GE(hi - lo, c.Max - c.Min) << c.What;
        for (int i = 1; i <= c.Rows; ++i) {
            if (!extents[size_t(i - 1)]) continue;
            const double offset = lo + StackedRowOffset(hi - lo, 2, -1, c.Rows, i, c.Line, c.Column);
            EXPECT_GE(extents[size_t(i - 1)]->first + offset, lo - 1e-9) << c.What << " row " << i;
            EXPECT_LE(extents[size_t(i - 1)]->second + offset, hi + 1e-9) << c.What << " row " << i;
        }
    }
}

class ScanPrintCurves : public ScanPrint
{
protected:
    // Ring 1 (the centre segment) with 1 µV, every other segment 0.25 µV: P1 amplitudes 2 and
    // 0.5 µV.
    TfmAnalysis &OpenRings(uint32_t Code = 0x1101, int Resolution = 1)
    {
        const int centre = (ResToCombCount(Resolution) + 1) / 2;
        TfmAnalysis &form =
            OpenRecording(Resolution, Code, {}, [centre](int s) { return s == centre ? 1e-6 : 0.25e-6; });
        EXPECT_EQ(form.Data().GetGroupCombs(1, ScanGroup::FirstRing), TCombSet{centre});
        return form;
    }
    void SetRingNormals(int Ring, double Min, double Max, double TimeMin, double TimeMax)
    {
        TInternalNormal &n = Form().InternalNormal();
        n.RingRelMin[size_t(Ring)] = float(Min);
        n.RingRelMax[size_t(Ring)] = float(Max);
        n.RingRTMin[size_t(Ring)] = float(TimeMin);
        n.RingRTMax[size_t(Ring)] = float(TimeMax);
    }
    // The x of value column Slot of the one-column group pages at the given offsets.
    int GroupSlotX(double Offset) const
    {
        const QRect column = TPageModel::SubRect(m_page.PageRect(0.05, 0.33, 0.95, 0.95), 0.02, 0.1, 0.3, 0.85);
        const int x = column.x() + column.width() + int(std::nearbyint(0.01 * m_page.W()));
        return x + int(std::nearbyint((Offset + 0.025) * m_page.W()));
    }
    QRect GroupColumn() const
    {
        return TPageModel::SubRect(m_page.PageRect(0.05, 0.33, 0.95, 0.95), 0.02, 0.1, 0.3, 0.85);
    }
    QString ProgIniText() { return QString::fromUtf8(ReadFile(Path("varuvoro.ini"))); }
    static QByteArray ReadFile(const QString &Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The x of a recorded text's left edge; -1 when absent.
double XOf(const TTextRecorder &Page, const QString &Text)
{
    const auto *t = Page.Find(Text);
    return t ? TopLeft(*t, Page).x() : -1;
}

TEST_F(ScanPrintCurves, TitlesOfTheCurvePages)
{
    TfmAnalysis &form = OpenRecording();
    struct TCase
    {
        int Kind;
        bool Normalised;
        bool Totals;
        const char *Title;
    };
    const TCase cases[] = {
        {6, false, false, "Segments - Amp.P1 (area-absolute)"},
        {7, false, false, "Rings - Amp.P1 (averages, area-absolute)"},
        {8, false, true, "Quadrants - Amp.P1 (totals, area-absolute)"},
        {9, false, false, "User Groups - Amp.P1 (averages, area-absolute)"},
        {6, true, false, "Segments - Amp.P1 (area-normalized)"},
        {7, true, true, "Rings - Amp.P1 (totals, area-normalized)"},
        {8, true, false, "Quadrants - Amp.P1 (averages, area-normalized)"},
        {9, true, true, "User Groups - Amp.P1 (totals, area-normalized)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        if (form.miNormalized->isChecked() != c.Normalised) {
            form.miNormalized->setChecked(c.Normalised);
            form.miNormalizedClick(form.miNormalized);
        }
        if (form.miTotals->isChecked() != c.Totals) {
            form.miTotals->setChecked(c.Totals);
            form.miTotalsClick(form.miTotals);
        }
        ASSERT_EQ(form.Data().GetNormalized(), c.Normalised);
        ASSERT_EQ(form.Data().GetGroupTotals(), c.Totals);
        const auto page = Texts(Page(uint8_t(c.Kind)));
        const auto *title = page->Find(QString::fromUtf8(c.Title));
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(TopLeft(*title, *page).y(), m_page.Y(0.24), 1.0);
    }
    // A peak time: the long name of the kind.
    form.SetAnalyse(4, true);
    EXPECT_NE(Texts(Page(7))->Find("Rings - Peak Time P1"), nullptr);
    EXPECT_NE(Texts(Page(6))->Find("Segments - Peak Time P1"), nullptr);
}

TEST_F(ScanPrintCurves, PlainColumnsOfARingPage)
{
    OpenRings();
    const auto page = Texts(Page(7));
    const double plain[5] = {0, 0.06, 0.14, 0.19, 0.24};
    const char *headings[5] = {"Amp.P1", "Amp.P1", "PeT.P1", "Amp.N1", "PeT.N1"};
    // The analysis kind's short name heads the first column, and "Amp.P1" the second.
    int found = 0;
    for (const auto &t : page->Texts())
        if (t.Text == "Amp.P1") {
            const double x = TopLeft(t, *page).x();
            found += std::abs(x - GroupSlotX(plain[0])) <= 1 || std::abs(x - GroupSlotX(plain[1])) <= 1 ? 1 : 0;
        }
    EXPECT_EQ(found, 2);
    for (int slot = 2; slot < 5; ++slot)
        EXPECT_NEAR(XOf(*page, headings[slot]), GroupSlotX(plain[slot]), 1.0) << headings[slot];
    EXPECT_NEAR(XOf(*page, "[µV]"), GroupSlotX(0), 1.0);
    // Ring 1: 2 µV, P1 at 33.3 ms, N1 1 µV at 16.7 ms; ring 2: 0.5 µV and 0.25 µV.
    const QRect column = GroupColumn();
    const int line = [&] {
        const auto *heading = page->Find("Ring");
        return int(std::nearbyint(QFontMetricsF(heading->Font, page.get()).ascent() +
                                  QFontMetricsF(heading->Font, page.get()).descent()));
    }();
    const int row1 = column.y() + 2 * (13 * line / 10), row2 = column.y() + 3 * (13 * line / 10);
    ExpectAt(*page, "2", GroupSlotX(0), row1, "result");
    EXPECT_TRUE(page->FontOf("Ring").bold());
    ExpectAt(*page, "33.3", GroupSlotX(plain[2]), row1);
    ExpectAt(*page, "16.7", GroupSlotX(plain[4]), row1);
    ExpectAt(*page, "0.5", GroupSlotX(0), row2, "result");
    const int x = column.x() + column.width() + int(std::nearbyint(0.01 * m_page.W()));
    ExpectAt(*page, QString::fromUtf8("\u2022"), x, row2, "bullet");
    ExpectAt(*page, "2", x + int(std::nearbyint(0.005 * m_page.W())), row2, "number");
    // Only two rings: no third row.
    EXPECT_EQ(CountOf(*page, QString::fromUtf8("\u2022")), 2);
    // The options read with their defaults written back.
    EXPECT_TRUE(ProgIniText().contains("PrintRatio=1"));
    EXPECT_TRUE(ProgIniText().contains("PrintTNorm=1"));
}

TEST_F(ScanPrintCurves, RingNormalsAndTheRatioWorkedOutByHand)
{
    OpenRings();
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    // Ring 1 inside both ranges, ring 2 (0.5 µV, 33.3 ms) below and above them.
    SetRingNormals(1, 1e-6, 3e-6, 30, 40);
    SetRingNormals(2, 1e-6, 3e-6, 20, 30);
    const auto page = Texts(Page(7, false));
    const double c[5] = {0, 0.06, 0.14, 0.19, 0.24};
    EXPECT_NEAR(XOf(*page, "Normal"), GroupSlotX(c[1]), 1.0);
    EXPECT_NEAR(XOf(*page, "Ratio"), GroupSlotX(c[4]), 1.0);
    EXPECT_NEAR(XOf(*page, "R1/Rx"), GroupSlotX(c[4]), 1.0);
    EXPECT_NEAR(XOf(*page, "1-3"), GroupSlotX(c[1]), 1.0);
    EXPECT_NEAR(XOf(*page, "1-3!"), GroupSlotX(c[1]), 1.0);
    EXPECT_NEAR(XOf(*page, "30.0-40.0"), GroupSlotX(c[3]), 1.0);
    EXPECT_NEAR(XOf(*page, "20.0-30.0!"), GroupSlotX(c[3]), 1.0);
    // R1 / R1 = 1, R1 / R2 = 2 / 0.5 = 4.
    const QRect column = GroupColumn();
    const int line = int(std::nearbyint(QFontMetricsF(page->FontOf("Ring"), page.get()).ascent() +
                                        QFontMetricsF(page->FontOf("Ring"), page.get()).descent()));
    ExpectAt(*page, "1", GroupSlotX(c[4]), column.y() + 2 * (13 * line / 10), "ratio of ring 1");
    ExpectAt(*page, "4", GroupSlotX(c[4]), column.y() + 3 * (13 * line / 10), "ratio of ring 2");
    EXPECT_EQ(CountOf(*page, "33.3"), 2);

    // A mode other than 1 or 2 prints no normal columns, as mode 0.
    for (const int mode : {0, 3, -1}) {
        SCOPED_TRACE(mode);
        Ini().WriteInteger("Analyse", "RingNormalsMode", mode);
        EXPECT_EQ(Texts(Page(7, false))->Find("Normal"), nullptr);
    }
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);

    // Without the ratio the column is gone; a VEP recording never has it.
    Ini().WriteBool("Analyse", "PrintRatio", false);
    EXPECT_EQ(Texts(Page(7))->Find("Ratio"), nullptr);
    Ini().WriteBool("Analyse", "PrintRatio", true);
    OpenRings(0x1102);
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    const auto vep = Texts(Page(7));
    EXPECT_EQ(vep->Find("Ratio"), nullptr);
    EXPECT_EQ(vep->Find("Normal"), nullptr);
    EXPECT_NE(vep->Find("Amp.P1"), nullptr);
}

TEST_F(ScanPrintCurves, OutOfRangeMarksByColourAndOption)
{
    OpenRings();
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    SetRingNormals(1, 1e-6, 3e-6, 30, 40);
    SetRingNormals(2, 1e-6, 3e-6, 30, 40);
    // The red text of ring 2's range cell, and nowhere else beside the column's bullets.
    const auto cellArea = [&](const TTextRecorder &Texts) {
        std::vector<QRect> cells;
        for (const auto &x : Texts.Texts())
            if (x.Text.startsWith("1-3")) {
                const QFontMetricsF m(x.Font, &Texts);
                cells.push_back(QRectF(TopLeft(x, Texts), QSizeF(m.horizontalAdvance(x.Text), m.height())).toRect());
            }
        return cells;
    };
    auto redIn = [](const QImage &Image, const QRect &R) {
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x) {
                const QRgb p = Image.pixel(x, y);
                n += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90 ? 1 : 0;
            }
        return n;
    };
    // Without the key: "!" also in colour; the key is written as 0.
    {
        const auto page = Texts(Page(7));
        EXPECT_NE(page->Find("1-3!"), nullptr);
        EXPECT_TRUE(QString::fromUtf8(ReadFile(ProgramDir() + "/userprint.ini")).contains("OutOfNormalRed=0"));
    }
    WriteUserIni("[Controls]\nOutOfNormalRed=1\n");
    {
        // Black and white: the mark, no red.
        const auto page = Texts(Page(7, false));
        EXPECT_NE(page->Find("1-3!"), nullptr);
        const QImage image = Image(Page(7, false));
        for (const QRect &cell : cellArea(*page))
            EXPECT_EQ(redIn(image, cell), 0);
    }
    // Colour: ring 2's range in red without the mark, ring 1's in black.
    const auto page = Texts(Page(7));
    EXPECT_EQ(page->Find("1-3!"), nullptr);
    EXPECT_EQ(CountOf(*page, "1-3"), 2);
    const QImage image = Image(Page(7));
    const std::vector<QRect> cells = cellArea(*page);
    ASSERT_EQ(cells.size(), 2u);
    const QRect first = cells[0].y() < cells[1].y() ? cells[0] : cells[1];
    const QRect second = cells[0].y() < cells[1].y() ? cells[1] : cells[0];
    EXPECT_EQ(redIn(image, first), 0);
    EXPECT_GT(redIn(image, second), 10);
}

TEST_F(ScanPrintCurves, ThreeUserGroupsPrintThreeRowsAndColourTheirMap)
{
    TfmAnalysis &form = OpenRecording(2);
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser, TCombSet{1, 2});
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser + 1, TCombSet{3, 4, 5});
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser + 2, TCombSet{10});
    form.RefreshResults();
    const auto page = Texts(Page(9));
    EXPECT_EQ(CountOf(*page, QString::fromUtf8("\u2022")), 3);
    EXPECT_NE(page->Find("User"), nullptr);
    const QRect map = TPageModel::SubRect(m_page.PageRect(0.05, 0.33, 0.95, 0.95), 0.5, 0.75, 0.24, 0.24);
    const QImage image = Image(Page(9));
    for (int colour = 0; colour < 3; ++colour) {
        int n = 0;
        for (int y = map.top(); y <= map.bottom(); ++y)
            for (int x = map.left(); x <= map.right(); ++x)
                n += image.pixel(x, y) == TColorToQColor(Graph2DChannelColors[size_t(colour)]).rgb() ? 1 : 0;
        EXPECT_GT(n, 200) << colour;
    }
    // A group emptied before the last one keeps its place empty; the last one still prints.
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser + 1, TCombSet());
    form.RefreshResults();
    EXPECT_EQ(CountOf(*Texts(Page(9)), QString::fromUtf8("\u2022")), 2);
    EXPECT_NE(Texts(Page(9))->Find("3"), nullptr);
}

TEST_F(ScanPrintCurves, SegmentPagesWithNormalColumns)
{
    Ini().WriteInteger("Analyse", "RingNormalsMode", 1);
    OpenRecording(6);
    {
        const auto page = Texts(Page(6));
        EXPECT_EQ(CountOf(*page, "Seg."), 5);
        EXPECT_EQ(CountOf(*page, "Normal"), 5);
        EXPECT_EQ(page->Find("PeT.P1"), nullptr);
        EXPECT_EQ(page->Find("33.3"), nullptr);
        EXPECT_EQ(CountOf(*page, QString::fromUtf8("\u2022")), 241);
        // Segment 241's result: 2 x 0.3 x 241 µV.
        EXPECT_NE(page->Find(FormatValueByMagnitude(2 * 0.3 * 241)), nullptr);
    }
    // 61 segments without the peak-time normals: the four wave columns after the normal range,
    // in this order in each of the three columns, closed up so that the third column's last one
    // still ends on the page (at the layout's places c5 = 0.29 of the page it would not).
    Ini().WriteBool("Analyse", "PrintTNorm", false);
    OpenRecording(4);
    const auto page = Texts(Page(6));
    const char *headings[4] = {"Amp.P1", "Amp.N1", "PeT.P1", "PeT.N1"};
    std::vector<std::vector<double>> lefts(4);
    for (const auto &t : page->Texts())
        for (int h = 0; h < 4; ++h)
            if (t.Text == headings[h]) lefts[size_t(h)].push_back(TopLeft(t, *page).x());
    // Each column's value column is headed "Amp.P1" too, left of its wave column "Amp.P1".
    std::sort(lefts[0].begin(), lefts[0].end());
    ASSERT_EQ(lefts[0].size(), 6u);
    lefts[0] = {lefts[0][1], lefts[0][3], lefts[0][5]};
    for (int h = 0; h < 4; ++h) {
        ASSERT_EQ(lefts[size_t(h)].size(), 3u) << headings[h];
        std::sort(lefts[size_t(h)].begin(), lefts[size_t(h)].end());
    }
    for (int column = 0; column < 3; ++column)
        for (int h = 1; h < 4; ++h)
            EXPECT_GT(lefts[size_t(h)][size_t(column)], lefts[size_t(h - 1)][size_t(column)]) << headings[h];
    const QFontMetricsF metrics(page->FontOf("PeT.N1"), page.get());
    EXPECT_LE(lefts[3][2] + metrics.horizontalAdvance("PeT.N1"), kImageRect.right());
}

TEST_F(ScanPrintCurves, CurvePagesInThePdf)
{
    if (!HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    TfmAnalysis &form = OpenRings(0x1101, 2);
    Ini().WriteInteger("Analyse", "RingNormalsMode", 2);
    SetRingNormals(1, 1e-6, 3e-6, 30, 40);
    SetRingNormals(2, 1e-6, 3e-6, 30, 40);
    SetRingNormals(3, 1e-6, 3e-6, 30, 40);
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser, TCombSet{1, 2});
    form.RefreshResults();
    WriteUserIni("[Views]\nStyle=1\nV1=4\nV2=5\nV3=6\nV4=7\n");
    const QString pdf = Pdf(QStringLiteral("curves.pdf"), {Page(6), Page(7), Page(8), Page(9), UserPage("Views")});
    EXPECT_TRUE(PdfText(pdf, 1).contains("Segments - Amp.P1 (area-absolute)"));
    EXPECT_TRUE(PdfText(pdf, 2).contains("Rings - Amp.P1 (averages, area-absolute)"));
    EXPECT_TRUE(PdfText(pdf, 3).contains("Quadrants - Amp.P1 (averages, area-absolute)"));
    EXPECT_TRUE(PdfText(pdf, 4).contains("User Groups - Amp.P1 (averages, area-absolute)"));
    const QString rings = PdfText(pdf, 2);
    for (const char *word : {"Ring", "Normal", "Ratio", "R1/Rx", "1-3", "1-3!", "30.0-40.0", "33.3", "4"})
        EXPECT_TRUE(rings.contains(QString::fromUtf8(word))) << word;
    // The user page's ring view in 6 pt with its own columns, and the comment panel.
    const QString views = PdfText(pdf, 5);
    for (const char *word : {"Ring", "Quadr.", "User", "Ratio", "Comment/Result:"})
        EXPECT_TRUE(views.contains(QString::fromUtf8(word))) << word;
}

} // namespace
