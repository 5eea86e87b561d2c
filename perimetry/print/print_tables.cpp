// The value tables: marker amplitudes and peak times per segment, the values of five analysis
// kinds per segment and per group.

#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "perimetry/print/core/print_layout.h"
#include "perimetry/print/print_names.h"
#include "perimetry/print/print_page.h"
#include "perimetry/record/scan_data.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace perimetry {

using mfwindows::PrintTextOut;

namespace {

// With this mode flag unset, Columns leaves out the column of kind 10.
constexpr uint32_t kHarmonicsMode = 0x40000;
constexpr int kDartboardDevice = 256;

// One printed column of values. Offset counts from the left of the block, not of the page, so the
// same set of columns serves every block of a table.
struct TColumn
{
    double Offset;
    QString Name;
    QString Unit;
    int Kind; // the analysis kind (tables 9, 10) or the wave value type (table 8)
    // Multiplies the record's value before it is written: with 1e6, a stored 2.5e-6 prints as 2.50
    // under the microvolt heading.
    double Scale;
};

// Two decimals with a point, whatever the system's locale, because QString::number formats in the
// C locale.
QString Number(double Value)
{
    return QString::number(Value, 'f', 2);
}

// The wave table has fixed columns in pairs, an amplitude and then its time. The time column's
// name is empty, so PrintBlock prints only its unit and the pair reads as one heading. For the
// other tables, units and factors come from the print source.
std::vector<TColumn> Columns(TPrintPage &Page)
{
    const QString micro = QStringLiteral("[\u00b5V]");
    if (Page.Kind == pkWaveTable)
        return {{0.02, QStringLiteral("N1-Wave"), micro, 1, 1e6},
                {0.05, QString(), QStringLiteral("ms"), 10, 1000},
                {0.08, QStringLiteral("P1-Wave"), micro, 2, 1e6},
                {0.11, QString(), QStringLiteral("ms"), 11, 1000}};
    // Both lists are indexed by analysis kind, not by column position: the third column, kind 6,
    // takes units[6] and factors[6].
    const auto &units = Page.Source.PrintUnits();
    const auto &factors = Page.Source.PrintFactors();
    std::vector<TColumn> columns;
    const std::pair<double, int> kinds[] = {{0.02, 0}, {0.05, 1}, {0.08, 6}, {0.11, 7}, {0.14, 10}};
    for (const auto &[offset, kind] : kinds) {
        // Kind 10 stands last, so leaving it out shortens the table to four columns without
        // opening a hole between the others.
        if (kind == 10 && !IsMfOpModeSet(kHarmonicsMode)) continue;
        columns.push_back({offset, QString::fromUtf8(kKinds[size_t(kind)].ShortName), units[size_t(kind)], kind,
                           factors[size_t(kind)]});
    }
    return columns;
}

// One block: the heading at the block's left, then a row per entry; Value gives the text of a
// column for an entry.
void PrintBlock(TPrintPage &Page, double X, const QString &Label, const std::vector<std::pair<int, QString>> &Entries,
                const std::vector<TColumn> &Columns,
                const std::function<QString(int Entry, const TColumn &Column)> &Value)
{
    QPainter &canvas = Page.Canvas;
    const mfwindows::TPageModel &p = Page.Page;
    const QFont bold = PageArial(Page.ry(0.011667), true), regular = PageArial(Page.ry(0.011667), false);
    const QString label = TranslateText(Label);
    // Each column at its place, or further right where the widest text of the column before
    // (the label column first) would reach into it.
    const auto widest = [&](const QStringList &Heads, const QStringList &Cells) {
        // Headings are measured in bold and cells in regular, the fonts they are drawn with later.
        // The call leaves the canvas on the regular font, which is why bold is set again before
        // the headings are drawn.
        int width = 0;
        canvas.setFont(bold);
        for (const QString &text : Heads)
            width = std::max(width, mfwindows::PrintTextWidth(canvas, text));
        canvas.setFont(regular);
        for (const QString &text : Cells)
            width = std::max(width, mfwindows::PrintTextWidth(canvas, text));
        return width;
    };
    QStringList entries;
    for (const auto &[row, entry] : Entries)
        entries << entry;
    // A blank at least between two columns, so that no heading reads as one word with the
    // next ("GroupµV", "Amp.P1Amp.N1").
    canvas.setFont(bold);
    const int gap = mfwindows::PrintTextWidth(canvas, QStringLiteral(" "));
    std::vector<int> xs;
    int end = p.X(X) + widest({label}, entries) + gap;
    for (const TColumn &column : Columns) {
        // Value runs here to measure the cells and once more below to draw them, so it must give
        // the same text for the same row and column both times.
        QStringList cells;
        for (const auto &[row, entry] : Entries)
            cells << Value(row, column);
        // The planned place is taken from the block's left, not from the column before, so a shift
        // is passed on only as far as needed. With planned places 200 and 260 and the label column
        // ending at 215, the first column moves to 215; if it is 30 wide with a gap of 5, it ends
        // at 250 and the second stays at 260.
        xs.push_back(std::max(p.X(X + column.Offset), end));
        end = xs.back() + widest({TranslateText(column.Name), column.Unit}, cells) + gap;
    }
    canvas.setFont(bold);
    PrintTextOut(canvas, p.X(X), p.Y(TableUnitY()), label);
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (!Columns[i].Name.isEmpty()) PrintTextOut(canvas, xs[i], p.Y(kTableNameY), TranslateText(Columns[i].Name));
        PrintTextOut(canvas, xs[i], p.Y(TableUnitY()), Columns[i].Unit);
    }
    canvas.setFont(regular);
    // The first member of an entry is its row, counted from 1. It sets the height on the page and
    // is also what Value receives, so the callers' functions must turn it back into a segment or
    // group.
    for (const auto &[row, entry] : Entries) {
        PrintTextOut(canvas, p.X(X), p.Y(TableRowY(row)), entry);
        for (size_t i = 0; i < Columns.size(); ++i)
            PrintTextOut(canvas, xs[i], p.Y(TableRowY(row)), Value(row, Columns[i]));
    }
}

} // namespace

// Draws the blocks of a table and leaves its heading in Page.Title, replacing the standard one.
// DrawStandardPage prints that title only after this returns.
void PrintValueTable(TPrintPage &Page)
{
    TScanData &d = Page.Data;
    const int c = Page.Channel;
    // The leading blank stays outside the translated text, so the lookup uses the bare words in
    // brackets.
    const QString area = QStringLiteral(" ") + TranslateText(d.GetNormalized() ? QStringLiteral("(area-normalized)")
                                                                               : QStringLiteral("(area-absolute)"));
    if (Page.Kind == pkWaveTable)
        Page.Title = TranslateText(QStringLiteral("Amplitudes + Peak Times"));
    else if (Page.Kind == pkValueTable)
        Page.Title = TranslateText(QStringLiteral("Values")) + area;
    else
        Page.Title = TranslateText(QStringLiteral("Group Values")) +
                     TranslateText(d.GetGroupTotals() ? QStringLiteral(" (totals)") : QStringLiteral(" (averages)")) +
                     area;
    QPainter &canvas = Page.Canvas;
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    const std::vector<TColumn> columns = Columns(Page);

    if (Page.Kind != pkGroupTable) {
        // The number of segments and the device decide how the segments are split into blocks;
        // First and Last both belong to the block.
        const std::vector<TBlockRange> blocks =
            SegmentTableBlocks(d.RawData().GetSegmentCount(), d.RawData().StimBlock.Device() == kDartboardDevice);
        const bool waves = Page.Kind == pkWaveTable;
        for (size_t k = 0; k < blocks.size(); ++k) {
            std::vector<std::pair<int, QString>> entries;
            for (int s = blocks[k].First; s <= blocks[k].Last; ++s)
                entries.push_back({s - blocks[k].First + 1, QString::number(s)});
            const int first = blocks[k].First;
            PrintBlock(Page, TableBlockX(int(k) + 1, int(blocks.size())), QStringLiteral("Seg."), entries, columns,
                       [&](int Row, const TColumn &Column) {
                           // Undoes the row number given above: in a block starting at segment 31,
                           // segment 33 has row 3, and 31 + 3 - 1 gives 33 again.
                           const int s = first + Row - 1;
                           const double value =
                               waves ? d.GetCombWaveValue(c, s, Column.Kind) : d.GetCombResultOfKind(c, s, Column.Kind);
                           return Number(value * Column.Scale);
                       });
        }
        return;
    }
    // All and the quadrants, the rings, the user groups.
    const std::vector<std::vector<int>> blocks{{1, 8, 9, 10, 11}, {2, 3, 4, 5, 6, 7}, {12, 13, 14, 15, 16, 17, 18, 19}};
    for (size_t k = 0; k < blocks.size(); ++k) {
        std::vector<std::pair<int, QString>> entries;
        // Group numbers count from 1 and the labels from 0, hence the - 1 below. Rows restart at 1
        // in each block, so group 12 is row 1 of the third block.
        for (size_t r = 0; r < blocks[k].size(); ++r)
            entries.push_back({int(r) + 1, PrintGroupLabels.value(blocks[k][r] - 1)});
        const std::vector<int> &groups = blocks[k];
        PrintBlock(Page, TableBlockX(int(k) + 1, 3), QStringLiteral("Group"), entries, columns,
                   [&](int Row, const TColumn &Column) {
                       const int g = groups[size_t(Row - 1)];
                       // A group without any combs on this channel shows a dash in all its
                       // columns, which keeps it apart from a real result of 0.00.
                       if (d.GetGroupCombCount(c, g) <= 0) return QStringLiteral("-");
                       return Number(d.GetGroupResultOfKind(c, g, Column.Kind) * Column.Scale);
                   });
    }
}

} // namespace perimetry
