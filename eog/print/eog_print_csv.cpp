// The EOG CSV export: written by the printout while the print base has its CSV file open.
// Lines are composed with ";" between fields; the print base writes the configured separator.

#include "common/convert/si_text.h"
#include "eog/print/eog_print.h"
#include "eog/print/eog_print_source.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/format.h"
#include "records/print/csv_numbers.h"

namespace {
const QString kSep = QStringLiteral(";");
} // namespace

// Uses m_record untested, relying on PrintPage, which returns earlier without a record.
void TEOGPrint::WriteCsv()
{
    const TEOGData &r = *m_record;
    const TAmplChannel &channel = r.Channel(1);
    WriteCSVLine(QStringLiteral("Amplifier"));
    WriteCSVLine(QStringLiteral("Range(+/-[V]);LowCut[Hz];HighCut[Hz];Chan R;Chan L"));
    WriteCSVLine(FloatToSIText(0, channel.Range) + kSep + CsvUpTo3Decimals(channel.HPass) + kSep +
                 CsvUpTo1Decimal(channel.LPass) + kSep + QString::number(r.RightChannel) + kSep +
                 QString::number(r.LeftChannel) + kSep);
    WriteCSVLine(QStringLiteral("Controls"));
    WriteCSVLine(CsvTextField(AdaptionLine(false)));
    // Without slow oscillations the export ends after the controls block.
    if (!r.SOEnabled) return;
    // Stops at the shorter of Count and the curve: a count of 40 with 30 stored values writes 30.
    // Each value is followed by a separator, the last one too.
    const auto values = [this](const std::vector<float> &Curve, int Count) {
        QString line;
        for (int b = 0; b < Count && b < int(Curve.size()); ++b)
            line += FloatToExpStr(4, Curve[size_t(b)]) + kSep;
        WriteCSVLine(line);
    };
    WriteCSVLine(QStringLiteral("Right Result"));
    values(r.BlockAmpRight, r.BlockCount);
    WriteCSVLine(QStringLiteral("Left Result"));
    values(r.BlockAmpLeft, r.BlockCount);
    WriteCSVLine(QStringLiteral("Result Table"));
    // Without a source, the table heading is left with no rows below it.
    if (!m_source) return;
    const int rows = m_source->GridRowCount(TEOGPrintGrid::sgSORes);
    const int cols = m_source->GridColCount(TEOGPrintGrid::sgSORes);
    // Writes the whole grid from cell 0,0, whereas the page's Arden table reads it from column 1
    // and row 1.
    for (int row = 0; row < rows; ++row) {
        QString line;
        for (int col = 0; col < cols; ++col)
            line += CsvTextField(m_source->GridCell(TEOGPrintGrid::sgSORes, col, row)) + kSep;
        WriteCSVLine(line);
    }
}
