// The value-table pages: amplitudes and peak times, the values of every segment and of every
// result group, in up to five column blocks below the header.

#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "mfcommon/windows/printing/core/value_table_layout.h"
#include "mfcommon/windows/printing/scan_print.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "mfcommon/windows/printing/scan_print_panels.h"
#include "platform/delphi/format.h"
#include "records/print/font_cell_height.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace mfwindows {

namespace {

// Page.Kind is compared with just these two values. Page kind 14, the table of single segments,
// has no constant here: it is what remains when neither comparison matches.
constexpr uint8_t pkAmpLat = 10;
constexpr uint8_t pkGroupValues = 15;

// Two decimals are forced, so 0 prints as 0.00 and 12.3456 as 12.35, which keeps the columns of a
// table alike.
QString Number(double Value)
{
    return FormatFloat(QStringLiteral("0.00"), Value);
}

// The amplitude page returns early because its title takes no note on normalization. The other
// titles are joined from separately translated pieces: group values with totals and no
// normalization give "Group Values (totals) (area-absolute)".
QString ValueTableTitle(const TScanPrintPage &Page)
{
    const TScanData &d = Page.Data;
    QString title;
    if (Page.Kind == pkAmpLat) return TranslateText(QStringLiteral("Amplitudes + Peak Times"));
    if (Page.Kind == pkGroupValues)
        title = TranslateText(QStringLiteral("Group Values")) +
                TranslateText(d.GetGroupTotals() ? QStringLiteral(" (totals)") : QStringLiteral(" (averages)"));
    else
        title = TranslateText(QStringLiteral("Values"));
    return title + QStringLiteral(" ") +
           TranslateText(d.GetNormalized() ? QStringLiteral("(area-normalized)") : QStringLiteral("(area-absolute)"));
}

} // namespace

void PrintValueTable(TScanPrintPage &Page)
{
    Page.Title = ValueTableTitle(Page);
    TfmAnalysis &form = Page.Form;
    TScanData &d = Page.Data;
    QPainter &canvas = Page.Canvas;
    const TPageModel &p = Page.Page;
    const int channel = Page.Channel;
    const bool groups = Page.Kind == pkGroupValues;
    // A block is a list of 1-based segment or group numbers, printed from top to bottom.
    const std::vector<TValueBlock> blocks =
        groups ? GroupValueBlocks() : SegmentValueBlocks(d.RawData().GetSegmentCount());
    // The meaning of c.Kind depends on this choice. On the amplitude page it selects the wave for
    // GetCombWaveValue, and the texts and scale come from the column itself. On the other pages it
    // is an analysis kind that also indexes form.KindUnit and form.KindScale.
    const std::vector<TValueColumn> columns = Page.Kind == pkAmpLat
                                                  ? WaveColumns(form.N2Analysis)
                                                  : KindColumns(form.N2Analysis, (MfOpModes() & kOpModeHarmonics) != 0);

    QFont rows = canvas.font();
    SetFontCellHeight(rows, p.FontHeight(0.7 / 60));
    rows.setBold(false);
    QFont header = rows;
    header.setBold(true);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    const QString first = TranslateText(groups ? QStringLiteral("Group") : QStringLiteral("Seg."));
    // The value columns move right as far as the first column's widest text needs.
    double shift = 0;
    if (!columns.empty()) {
        // The heading is measured in bold and the group names in the plain row font, as each is
        // drawn. Segment numbers are not measured.
        double widest = QFontMetricsF(header, canvas.device()).horizontalAdvance(first);
        const QFontMetricsF names(rows, canvas.device());
        if (groups)
            for (const QString &name : PrintGroupNames)
                widest = std::max(widest, names.horizontalAdvance(name));
        // This is the width of the whole page in device units; the lower limit of 1 keeps the
        // division below from dividing by zero.
        const double width = std::max(p.X(1.0) - p.X(0.0), 1);
        // With a widest text of 90, an average character of 10, a page width of 1000 and a first
        // offset of 0.08, the shift is 0.1 - 0.08 = 0.02. A negative result becomes 0, so the
        // columns keep their layout when the text fits.
        shift = std::max(0.0, (widest + names.averageCharWidth()) / width - columns.front().Offset);
    }
    const int blockCount = int(blocks.size());
    for (int b = 0; b < blockCount; ++b) {
        const double x0 = ValueBlockX(b + 1, blockCount);
        canvas.setFont(header);
        PrintTextOut(canvas, p.X(x0), p.Y(kValueHeaderLine2), first);
        // The column is taken by copy, here and in the row loop, because adding the shift to the
        // shared list would move the columns further with each block and row.
        for (TValueColumn c : columns) {
            c.Offset += shift;
            const QString line1 = Page.Kind == pkAmpLat ? c.Line1 : AnalysisKindShortName(c.Kind);
            const QString line2 = Page.Kind == pkAmpLat ? c.Line2 : form.KindUnit[size_t(c.Kind)];
            if (!line1.isEmpty()) PrintTextOut(canvas, p.X(x0 + c.Offset), p.Y(kValueHeaderLine1), line1);
            PrintTextOut(canvas, p.X(x0 + c.Offset), p.Y(kValueHeaderLine2), line2);
        }
        canvas.setFont(rows);
        const TValueBlock &block = blocks[size_t(b)];
        for (size_t r = 0; r < block.size(); ++r) {
            const int index = block[r];
            const int y = p.Y(ValueRowY(int(r) + 1));
            PrintTextOut(canvas, p.X(x0), y, groups ? PrintGroupNames[index - 1] : QString::number(index));
            for (TValueColumn c : columns) {
                c.Offset += shift;
                QString text;
                if (Page.Kind == pkAmpLat)
                    text = Number(d.GetCombWaveValue(channel, index, c.Kind) * c.Scale);
                else if (groups) {
                    // A group without any segments in it prints "-", so that it cannot be mistaken
                    // for a measured 0.00.
                    const float value = d.GetGroupResultOfKind(channel, index, c.Kind);
                    text = d.GetGroupCombCount(channel, index) == 0 ? QStringLiteral("-")
                                                                    : Number(value * form.KindScale[size_t(c.Kind)]);
                } else
                    text = Number(d.GetCombResultOfKind(channel, index, c.Kind) * form.KindScale[size_t(c.Kind)]);
                PrintTextOut(canvas, p.X(x0 + c.Offset), y, text);
            }
        }
    }
}

} // namespace mfwindows
