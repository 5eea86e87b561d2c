/*
 * Prints a record's curve groups section by section, as a state machine driven by Section. Most
 * steps draw at the current print position, move it down and name the next section. A step that
 * lacks room clears SectionDone and leaves Section on itself, while TextLine, TextLines and
 * VoPIndex keep what is needed to resume. Curves lead to values and normals, control data,
 * comments, group values, spectra, V/P diagrams and the result, which advances to the next group.
 * Acuity and the fundus overlay each finish in one call and advance the group themselves. For CSV,
 * drawing is replaced by Csv calls or skipped.
 */
#include "common/convert/si_text.h"
#include "common/images/graph_ops.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/port_print_source.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"

#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {
// A V/P diagram row, and the room a row needs on the page.
constexpr float kVoPHeight = 0.3f;
// The step exceeds the diagram height by 0.02 of the page, which is the gap between two rows.
constexpr float kVoPRowStep = 0.32f;
// The highest segment number, not a count: the loop that uses it runs from 0 to 241 inclusive.
constexpr int kFundusSegments = 241;
} // namespace

float TPortPrint::LineHeightRel() const
{
    return PlotHeightToRel(LineHeight);
}

// Prints a text that may need several calls, and returns true once it is finished. TextLine is 0
// before the start and otherwise the next line to print, so a caller must return on false without
// changing Section.
bool TPortPrint::PrintWrappedText(const QString &Text, const QString &Title, float X1, float X2)
{
    // Wrapping happens only on the first call. Later calls go on with the stored TextLines and
    // TextPos and ignore their Text, Title, X1 and X2 arguments.
    if (TextLine == 0) {
        bool hasTitle = false;
        WrapTextToWidth(0, Text, X1, X2, Title, TextLines, hasTitle, TextPos);
        TextLine = 1;
    }
    const int next = PrintTextLines(TextLines, TextLine == 1, TextPos, TextLine);
    if (next != 0) {
        TextLine = next;
        SectionDone = false;
        return false;
    }
    // The 0 makes the next text, such as the result after the diagnosis, wrap anew instead of
    // continuing this one.
    TextLine = 0;
    TextLines.clear();
    return true;
}

// The diagnosis is the patient's (the notice the patient form shows as "Diagnosis").
void TPortPrint::PrintDiagnosis()
{
    if (IsCsv()) {
        Section = secCurves;
        return;
    }
    RestoreFont();
    if (!PrintWrappedText(PortData->Patient.Notice, TranslateText(QStringLiteral("Diagnosis")), 0, 0.98f)) return;
    // PrintSpaceBefore is a percentage of the page height: 5 moves the position down by 0.05.
    if (PortData->PrintSpaceBefore > 0) SetPrintY(0, PrintYRel + PortData->PrintSpaceBefore / 100.0f);
    Section = secCurves;
}

// Draws a plot with the print settings and then puts back its own grid style, line width and tag
// size. The plot may be the one shown on the analysis page, so the settings are restored on an
// exception too, before it is passed on.
void TPortPrint::PaintPlot(TGraph2D &Plot, const QRect &Rect, bool InColour)
{
    const TGridStyle grid = Plot.GridStyle();
    const int width = Plot.LineWidth();
    const int tag = Plot.TagSize();
    // Values above gsOff are cut to gsOff, so the cast cannot go past that style.
    Plot.SetGridStyle(TGridStyle(std::min<int>(GridStyle, gsOff)));
    if (FatCurves) Plot.SetLineWidth(3);
    Plot.SetTagSize(1);
    QFont font = PrintFont;
    font.setBold(false);
    Canvas->setFont(font);
    try {
        Plot.PaintToCanvas(*Canvas, Rect, InColour, true, int(PixPerCmX));
    } catch (...) {
        Plot.SetGridStyle(grid);
        Plot.SetLineWidth(width);
        Plot.SetTagSize(tag);
        throw;
    }
    Plot.SetGridStyle(grid);
    Plot.SetLineWidth(width);
    Plot.SetTagSize(tag);
}

// Renders a chart from the screen with white chart and view backgrounds, then restores both
// brushes, because the widget stays in use after printing. A view without a chart only has its own
// background changed.
void TPortPrint::PaintChartOnWhite(QChartView &Chart, const QRect &Rect)
{
    QChart *chart = Chart.chart();
    const QBrush background = chart ? chart->backgroundBrush() : QBrush();
    const QBrush viewBackground = Chart.backgroundBrush();
    if (chart) chart->setBackgroundBrush(Qt::white);
    Chart.setBackgroundBrush(Qt::white);
    // Saving the painter keeps changes made during the rendering away from the sections printed
    // later.
    Canvas->save();
    Chart.render(Canvas, QRectF(Rect), Chart.viewport()->rect());
    Canvas->restore();
    if (chart) chart->setBackgroundBrush(background);
    Chart.setBackgroundBrush(viewBackground);
}

// Prints the group name and, below it, up to three plots side by side: left half, right half and
// typical curves. Room is checked for the heading and plots together before anything is drawn, so
// they are not separated by a page change.
void TPortPrint::PrintCurves()
{
    if (IsCsv()) {
        CsvCurves();
        Section = PortData->UsesChannelNormals() ? secValues : secNormals;
        return;
    }
    // The font is set before LineHeightRel is read, as the room check and the heading's spacing
    // are both based on this size.
    SetFontSizeStyle(9, fsBold);
    const float lh = LineHeightRel() * 1.1f;
    float height = 0, width = 0;
    GetPlotArea(false, m_source ? m_source->AnalysisCurveRows() : 1, height, width);
    if (!HasRoomRel(2 * lh + height)) {
        SectionDone = false;
        return;
    }
    SetFontSizeStyle(12, fsBold);
    SetTextAlign(0, 0);
    PrintAtX(PortData->GetGroupName(), 0, 0);
    SetPrintY(0, PrintYRel + 1.1f * lh);
    SetFontSizeStyle(9, fsBold);

    TGraph2D *left = m_source ? m_source->AnalysisPlot(TAnalysisPlot::spEval) : nullptr;
    TGraph2D *right = m_source ? m_source->AnalysisPlot(TAnalysisPlot::spEval2) : nullptr;
    TGraph2D *reference = m_source ? m_source->AnalysisPlot(TAnalysisPlot::grEvalRef) : nullptr;
    // All plots share this top edge and height; the print position moves only after the last one.
    const int top = PrintY;
    const int h = RelToPlotHeight(height);
    const auto place = [&](TGraph2D *Plot, float X, float W) {
        if (Plot) PaintPlot(*Plot, QRect(RelToPlotX(X), top, RelToPlotWidth(W), h), Colored);
    };
    // With typical curves the three plots start at 0, 0.33 and 0.66 and are at most 0.32 wide,
    // which leaves gaps of 0.01. Without them two plots start at 0 and 0.5, each at most 0.49
    // wide. The width from GetPlotArea can make them narrower.
    if (PortData->HasRightSplit()) {
        const float w = std::min(width, reference ? 0.32f : 0.49f);
        place(left, 0, w);
        place(right, reference ? 0.33f : 0.5f, w);
        place(reference, 0.66f, w);
    } else {
        place(left, 0, std::min(width, reference ? 0.49f : 0.98f));
        place(reference, 0.5f, std::min(width, 0.49f));
    }
    // The height is used up even if no plot was available, so the following sections keep their
    // place.
    SetPrintY(0, PrintYRel + height);
    // With channel normals the order is values, normals, control data; otherwise it is normals,
    // values, control data. PrintValues and PrintNormals test the same flag to find their
    // successor, so the three must be changed together.
    Section = PortData->UsesChannelNormals() ? secValues : secNormals;
}

// Fills RowMap, which gives the grid row for each printed table row. Row 0 is the heading and maps
// to itself. Without a right half every row does; with one, the rows follow the split display and
// unused entries become 0.
void TPortPrint::BuildRowMap()
{
    for (size_t r = 0; r < RowMap.size(); ++r)
        RowMap[r] = int(r);
    if (!PortData->HasRightSplit()) return;
    std::vector<int> curves;
    const auto add = [&](int Curve) {
        if (Curve > 0) curves.push_back(Curve);
    };
    // With left curves 1, 2 and right curves 3, 4, the table by row gives 1, 3, 2, 4, and the
    // other order gives 1, 2, 3, 4. Empty places in the split are dropped by add.
    if (PortData->GetValueTableByRow()) {
        for (int n = 1; n <= TEvalGrp::MaxCurves; ++n) {
            add(PortData->GetSplitLeftCurve(n));
            add(PortData->GetSplitRightCurve(n));
        }
    } else {
        for (int n = 1; n <= TEvalGrp::MaxCurves; ++n)
            add(PortData->GetSplitLeftCurve(n));
        for (int n = 1; n <= TEvalGrp::MaxCurves; ++n)
            add(PortData->GetSplitRightCurve(n));
    }
    for (size_t i = 0; i + 1 < RowMap.size(); ++i)
        RowMap[i + 1] = i < curves.size() ? curves[i] : 0;
}

// True if PrintNormals has put its table directly above the values, which requires the order
// normals before values. PrintValues then omits its blank line so that the two tables join.
bool TPortPrint::NormalTableWasPrinted() const
{
    const TEvalGrp *group = PortData->GetGroup(CurrentGroup);
    return !PortData->UsesChannelNormals() && group && group->PrintNormVals;
}

void TPortPrint::PrintValues()
{
    const bool afterCurves = PortData->UsesChannelNormals();
    if (IsCsv()) {
        CsvValues();
        Section = afterCurves ? secNormals : secControlData;
        return;
    }
    const int cols = m_source ? m_source->GridColCount(TPrintGrid::sgData) : 0;
    int rows = m_source ? m_source->GridRowCount(TPrintGrid::sgData) : 0;
    if (cols > 0 && rows > 0) {
        RestoreFont();
        // The check uses the full grid row count, before the split display may reduce it, so it
        // can ask for more room than the table takes but not for less.
        if (FreeLines() < rows + 2) {
            SectionDone = false;
            return;
        }
        BuildRowMap();
        // Counts the heading and the mapped rows up to the first 0. With a map of 0, 1, 3, 0 the
        // table has 3 rows.
        if (PortData->HasRightSplit()) {
            rows = 1;
            while (rows < int(RowMap.size()) && RowMap[size_t(rows)] > 0)
                ++rows;
        }
        // Columns share 0.95 of the width but are at most 0.15 wide: 10 columns get 0.095 each,
        // while 5 columns get 0.15 instead of 0.19.
        const float step = std::min(0.95f / cols, 0.15f);
        std::vector<float> positions;
        for (int c = 0; c < cols; ++c)
            positions.push_back(c * step);
        SetColumns(0, positions);
        if (!NormalTableWasPrinted()) NewLine();
        TableKind = tkValues;
        SetPrintY(0, PrintTable(cols, std::min(rows, int(RowMap.size())), 1, 1, PrintYRel, 0));
    }
    Section = afterCurves ? secNormals : secControlData;
}

// Prints the two-row table of normal values if the group asks for it. It uses the column count and
// step of the values table, so the columns of both tables line up.
void TPortPrint::PrintNormals()
{
    const bool afterCurves = !PortData->UsesChannelNormals();
    const TEvalGrp *group = PortData->GetGroup(CurrentGroup);
    if (IsCsv()) {
        if (group && group->PrintNormVals) CsvNormals();
        Section = afterCurves ? secValues : secControlData;
        return;
    }
    const int cols = m_source ? m_source->GridColCount(TPrintGrid::sgData) : 0;
    if (group && group->PrintNormVals && m_source && cols > 0) {
        RestoreFont();
        if (FreeLines() < 2) {
            SectionDone = false;
            return;
        }
        const float step = std::min(0.95f / cols, 0.15f);
        std::vector<float> positions;
        for (int c = 0; c < cols; ++c)
            positions.push_back(c * step);
        SetColumns(0, positions);
        TableKind = tkNormals;
        SetPrintY(0, PrintTable(cols, 2, 1, 0, PrintYRel, 0));
    }
    Section = afterCurves ? secValues : secControlData;
}

// Prints the examination parameters, as a single line when all curves share them and as a table
// otherwise. A group without them still gets two blank lines as spacing.
void TPortPrint::PrintControlData()
{
    const TEvalGrp *group = PortData->GetGroup(CurrentGroup);
    if (IsCsv()) {
        if (group && group->PrintParams) CsvControlData();
        Section = secComments;
        return;
    }
    RestoreFont();
    // The next section is set in advance and taken back below if the room is too small.
    // PrintComments and PrintGroupValues work the same way.
    Section = secComments;
    if (!group || !group->PrintParams || !m_source) {
        NewLine();
        NewLine();
        return;
    }
    if (FreeLines() < CurveCount + 3) {
        Section = secControlData;
        SectionDone = false;
        return;
    }
    NewLine();
    SetTextAlign(0, 0);
    SetFontStyle(fsBold);
    PrintAtX(TranslateText(QStringLiteral("Examination parameters:")), 0, 0);
    RestoreFont();
    NewLine();
    // With one curve the loop does not run and the short form is used. With no curves this starts
    // as false and the table branch is taken.
    bool same = CurveCount > 0;
    const QString stimulus = m_source->GridCell(TPrintGrid::sgControls, 1, 1);
    const QString amplifier = m_source->GridCell(TPrintGrid::sgControls, 2, 1).mid(2);
    // The first two characters of the amplifier text are left out of the comparison, so "1 X" and
    // "2 X" count as equal. The single line also prints the text without them.
    for (int c = 2; c <= CurveCount && same; ++c)
        same = m_source->GridCell(TPrintGrid::sgControls, 1, c) == stimulus &&
               m_source->GridCell(TPrintGrid::sgControls, 2, c).mid(2) == amplifier;
    if (same) {
        PrintAtX(stimulus + QStringLiteral(", ") + TranslateText(QStringLiteral("Amplifier")) + QStringLiteral(": ") +
                     amplifier,
                 0, 0);
        NewLine();
    } else {
        SetColumns(0, {0, 0.2f, 0.75f, 0.95f});
        TableKind = tkControls;
        SetPrintY(0, PrintTable(3, CurveCount + 1, 0, 1, PrintYRel, 0));
    }
    NewLine();
    NewLine();
}

// Lists only curves whose comment is more than blanks. The list is collected first because its
// length decides whether the block fits, and an empty list prints no heading.
void TPortPrint::PrintComments()
{
    Section = secGroupValues;
    if (!m_source || IsCsv()) return;
    std::vector<int> commented;
    for (int c = 1; c <= CurveCount; ++c)
        if (!m_source->GridCell(TPrintGrid::sgComments, 1, c).trimmed().isEmpty()) commented.push_back(c);
    if (commented.empty()) return;
    RestoreFont();
    if (FreeLines() < int(commented.size()) + 2) {
        Section = secComments;
        SectionDone = false;
        return;
    }
    SetColumns(0, {0, 0.25f});
    SetTextAlign(0, 0);
    NewLine();
    PrintInColumn(TranslateText(QStringLiteral("Channel comments:")), 1);
    NewLine();
    for (int c : commented) {
        PrintAtX(m_source->GridCell(TPrintGrid::sgComments, 0, c), 0, 0);
        PrintAtX(m_source->GridCell(TPrintGrid::sgComments, 1, c), 0, 0.25f);
        NewLine();
    }
    NewLine();
}

void TPortPrint::PrintGroupValues()
{
    Section = secSpectra;
    if (!m_source || IsCsv() || !m_source->GridVisible(TPrintGrid::sgGrpVals)) return;
    const int rows = m_source->GridRowCount(TPrintGrid::sgGrpVals);
    // At most two columns are printed, to match the column positions set below.
    const int cols = std::min(m_source->GridColCount(TPrintGrid::sgGrpVals), 2);
    if (rows <= 0 || cols <= 0) return;
    RestoreFont();
    if (FreeLines() < rows + 3) {
        Section = secGroupValues;
        SectionDone = false;
        return;
    }
    NewLine();
    SetColumns(0, {0, 0.25f, 0.95f});
    TableKind = tkGroupValues;
    SetPrintY(0, PrintTable(cols, rows, 0, 1, PrintYRel, 0));
}

// Prints the diagrams marked for printing, two to a row. If 1, 3 and 4 are marked, the first row
// holds 1 and 3 and the second holds 4 alone. VoPIndex holds the first diagram not yet printed
// when the page is full.
void TPortPrint::PrintVoPDiagrams()
{
    const TEvalGrp *group = PortData->GetGroup(CurrentGroup);
    const int count = group ? group->GetDiagCount() : 0;
    // Takes and returns numbers from 1, with 0 for none left, while GetDiagram counts from 0.
    // Without a group count is 0, so group is not dereferenced.
    const auto nextPrinted = [&](int From) {
        for (int i = From; i <= count; ++i)
            if (group->GetDiagram(i - 1)->Print) return i;
        return 0;
    };
    int index = IsCsv() ? 0 : nextPrinted(VoPIndex);
    while (index > 0) {
        // A row of diagrams is 0.3 high: it starts only where it fits above the footer.
        if (!HasRoomRel(kVoPHeight)) {
            VoPIndex = index;
            SectionDone = false;
            return;
        }
        const int top = PrintY;
        const int h = RelToPlotHeight(kVoPHeight);
        const int w = RelToPlotWidth(0.48f);
        QChartView *chart = m_source ? m_source->ShowVoPDiagram(index - 1) : nullptr;
        if (chart) PaintChartOnWhite(*chart, QRect(RelToPlotX(0), top, w, h));
        const int second = nextPrinted(index + 1);
        if (second > 0) {
            // The source switches its chart to the requested diagram, so the first one must
            // already be painted at this point.
            chart = m_source ? m_source->ShowVoPDiagram(second - 1) : nullptr;
            if (chart) PaintChartOnWhite(*chart, QRect(RelToPlotX(0.5f), top, w, h));
        }
        SetPrintY(0, PrintYRel + kVoPRowStep);
        index = second > 0 ? nextPrinted(second + 1) : 0;
    }
    // The index goes back to 1 so that the next group starts with its first diagram.
    VoPIndex = 1;
    Section = secResult;
}

// The result is the examination's own text, stored in its Diagnosis field and shown by the
// database dialogs as "Result".
void TPortPrint::PrintResult()
{
    // The text belongs to the whole record, so it is printed only after the last group. If it
    // needs another page, the return comes before NextGroup, and this condition still holds on the
    // next call.
    if (!IsCsv() && FindNextGroup() == 0 && !PortData->Diagnosis.isEmpty()) {
        RestoreFont();
        if (!PrintWrappedText(PortData->Diagnosis, TranslateText(QStringLiteral("Result")), 0, 0.98f)) return;
    }
    NextGroup();
    Section = secCurves;
}

// Prints the acuity chart, the result text and the analysis plot below each other on one page,
// then advances the group.
void TPortPrint::PrintAcuity()
{
    if (IsCsv()) {
        NextGroup();
        return;
    }
    QChartView *chart = m_source ? m_source->AcuityChart() : nullptr;
    if (chart) PaintChartOnWhite(*chart, QRect(RelToPlotX(0.1f), PrintY, RelToPlotWidth(0.7f), RelToPlotHeight(0.3f)));
    SetPrintY(0, PrintYRel + kVoPRowStep);
    RestoreFont();
    const QString result = m_source ? m_source->AcuityResultText() : QString();
    if (!result.isEmpty()) {
        // Local lines are used instead of TextLines, so the resume state of PrintWrappedText stays
        // untouched.
        QStringList lines;
        bool hasTitle = false;
        int x = 0;
        WrapTextToWidth(0, result, 0.1f, 0.8f, QString(), lines, hasTitle, x);
        PrintTextLines(lines, false, x, 1);
    }
    NewLine();
    TGraph2D *plot = m_source ? m_source->AnalysisPlot(TAnalysisPlot::spEval) : nullptr;
    // The plot takes the height left down to 0.98 of the page and is dropped if the text already
    // reaches that far.
    const int bottom = RelToPlotY(0.98f);
    if (plot && bottom > PrintY)
        PaintPlot(*plot, QRect(RelToPlotX(0.1f), PrintY, RelToPlotWidth(0.7f), bottom - PrintY), false);
    NextGroup();
}

// Draws the selected picture and, if the overlay is shown, the map and its legend on top. Without
// a readable picture only the heading appears, and the group still advances.
void TPortPrint::PrintFundusOverlay()
{
    if (IsCsv()) {
        NextGroup();
        return;
    }
    SetFontSizeStyle(12, fsBold);
    SetTextAlign(2, 0);
    PrintAtX(QStringLiteral("Fundus Image Overlay"), 0, 0.5f);
    SetTextAlign(0, 0);
    SetPrintY(0, PrintYRel + 3 * LineHeightRel());
    const QString file = m_source ? m_source->SelectedPictureFile() : QString();
    // Stays empty if there is no file or drawing fails. A filled rectangle therefore also proves
    // that m_source is set, which the overlay code relies on.
    QRect drawn;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        const QRect area(RelToPlotX(0.2f), PrintY, RelToPlotWidth(0.6f), RelToPlotHeight(0.6f));
        if (!DrawPictureFileFitted(*Canvas, area, file, drawn)) drawn = QRect();
    }
    if (!drawn.isEmpty() && m_source->FundusOverlayVisible()) {
        // The print has its own view and legend, so sizes and colours set here do not reach those
        // on the screen.
        TCombView view;
        TRangeLegend legend;
        const QRect grid = m_source->GetOverlayRect(drawn);
        view.SetBounds(grid.x(), grid.y(), grid.width(), grid.height());
        if (const TRangeLegend *shown = m_source->FundusLegend()) legend.setGeometry(shown->geometry());
        legend.SetOrientation(loVertical);
        m_source->OverlayFundusMap(view, legend);
        // Without colour, grid, text and all segments are turned white to stand out from the
        // picture. This follows OverlayFundusMap, which fills the view and legend first.
        if (!Colored) {
            view.SetGridColor(clWhite);
            view.Font().Color = clWhite;
            TCombSet all;
            for (int n = 0; n <= kFundusSegments; ++n)
                all.Include(n);
            view.SetCombColorOfSet(all, clWhite);
            legend.Font().Color = clWhite;
        }
        view.PaintToCanvas(*Canvas, grid, Colored);
        const QRect legendRect = ScaleRect(grid, 0.1f, 0.06f, 0.75f, 0.02f);
        // The legend is fitted to the value span of the map, and the range that FitScale returns
        // is the one printed as its label.
        const double range = legend.FitScale(legendRect.height(), view.PlotMax() - view.PlotMin());
        legend.SetText(FloatToSIText(3, range) + QStringLiteral("V"));
        legend.DrawTo(*Canvas, legendRect, false);
    }
    NextGroup();
}
