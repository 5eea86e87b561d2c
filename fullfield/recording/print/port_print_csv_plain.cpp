// The plain CSV export: the page machine's curve, value, normal-value and control-data
// sections of each selected group as CSV lines.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/port_print_source.h"
#include "platform/delphi/delphi_math.h"
#include "records/print/csv_numbers.h"

#include <algorithm>

namespace {
const QChar kSep = QLatin1Char(';');
// The row title in CsvRawData spells this number out as text, so both have to change together.
constexpr int kPointsPerRow = 128;
// Sweeps shorter than this give their latencies with two decimals.
constexpr float kShortSweep = 0.099f;

// The vertical raw-data layout of the program ini.
bool VerticalRawData()
{
    // Without a program ini, or without the key, the data are stored horizontally.
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(QStringLiteral("PrintCtrl"), QStringLiteral("CSV_Ver2"), false);
}

// One curve of the current group: its channel, counted from 1, and its step, which belongs to the
// record and is not freed here.
struct TCsvCurve
{
    int Channel = 0;
    TTestSet *Step = nullptr;
};
} // namespace

// Works on the current group and on CurveCount, both set by MakeGroupCurrent. The curve table
// comes first, then the group line and the length line, and the raw samples last.
void TPortPrint::CsvCurves()
{
    const TStimDevs *devices = GeneralData().StimDevs;
    WriteCSVLine(QStringLiteral("Chan;Name;Range(+/-[V]);LowCut[Hz];HighCut[Hz];StimCode;StimDev;StimFreq;"));
    for (int r = 1; r <= CurveCount; ++r) {
        int channel = 0;
        TTestSet *step = nullptr;
        // A curve that cannot be found gets no row, while the others keep their numbers.
        if (!PortData->GetCurve(r, channel, step)) continue;
        const TAmplChannel &ampl = step->AmplChannel[size_t(channel - 1)];
        const TStimDev *device = devices ? devices->GetDev(step->StimDevice()) : nullptr;
        // Each row ends with a separator, as the title line does.
        WriteCSVLine(QString::number(r) + kSep + CsvTextField(ampl.Name + QLatin1Char(' ') + step->ShortName) + kSep +
                     CsvGeneral(ampl.Range) + kSep + CsvUpTo3Decimals(ampl.HPass) + kSep + CsvUpTo1Decimal(ampl.LPass) +
                     kSep + QString::number(device ? device->DevId : 0) + kSep +
                     CsvTextField(devices ? devices->Strings(step->StimDevice()) : QString()) + kSep +
                     CsvUpTo3Decimals(step->StimRate()) + kSep);
    }
    WriteCSVLine(QStringLiteral("Plots of Group;") + QString::number(PortData->CurrentGroup) + kSep +
                 CsvTextField(PortData->GetGroupName()));
    // The length comes from the group's first step, the sample distance from the step of its first
    // curve; either is 0 when that step is missing.
    const TTestSet *first = PortData->GetGroupStep(1);
    int firstChannel = 0;
    TTestSet *firstCurveStep = nullptr;
    PortData->GetCurve(1, firstChannel, firstCurveStep);
    WriteCSVLine(QStringLiteral("Length;") + QString::number(first ? first->SampleCount() : 0) +
                 QStringLiteral(";Dist[s];") +
                 CsvExponent6(firstCurveStep ? double(firstCurveStep->GetSampleInterval()) : 0.0) +
                 QStringLiteral(";Channels;") + QString::number(CurveCount));
    CsvRawData();
}

void TPortPrint::CsvRawData()
{
    std::vector<TCsvCurve> curves;
    for (int r = 1; r <= CurveCount; ++r) {
        TCsvCurve curve;
        // Only curves that were found are kept, so the code below can use Step without checking
        // it.
        if (PortData->GetCurve(r, curve.Channel, curve.Step)) curves.push_back(curve);
    }
    const TTestSet *first = PortData->GetGroupStep(1);
    // The first step's length sets the number of samples written for all curves; longer curves are
    // cut there.
    const int length = first ? first->SampleCount() : 0;
    const auto name = [this](const TCsvCurve &Curve) {
        return CsvTextField(Curve.Step->AmplChannel[size_t(Curve.Channel - 1)].Name + QLatin1Char(' ') +
                            Curve.Step->ShortName);
    };
    // A curve of another length gives zeros where it has no sample.
    const auto sample = [](const TCsvCurve &Curve, int I) {
        const float *raw = Curve.Step->RawAverage(Curve.Channel);
        return raw && I >= 1 && I <= Curve.Step->SampleCount() ? double(raw[I - 1]) : 0.0;
    };

    if (VerticalRawData()) {
        WriteCSVLine(QStringLiteral("RAW DATA SECTION:;(v2: vertically stored)"));
        WriteCSVLine(QStringLiteral("Index;Time[s];Channel Values[V]"));
        // The two empty fields stand over the index and time columns, so curve numbers and names
        // line up with their values.
        QString numbers = QStringLiteral(";;");
        QString names = QStringLiteral(";;");
        for (size_t n = 0; n < curves.size(); ++n) {
            numbers += QString::number(n + 1) + kSep;
            names += name(curves[n]) + kSep;
        }
        WriteCSVLine(numbers);
        WriteCSVLine(names);
        // One time column serves all curves and takes the first curve's interval. Sample 1 is at 0
        // s; with 0.001 s per sample, sample 3 is at 0.002 s.
        const double interval = curves.empty() ? 0.0 : double(curves.front().Step->GetSampleInterval());
        for (int i = 1; i <= length; ++i) {
            QString line = QString::number(i) + kSep + CsvExponent4((i - 1) * interval) + kSep;
            for (const TCsvCurve &curve : curves)
                line += CsvExponent4(sample(curve, i)) + kSep;
            WriteCSVLine(line);
        }
        return;
    }
    WriteCSVLine(QStringLiteral("RAW DATA SECTION:"));
    WriteCSVLine(QStringLiteral("Chan;Name;Offset;Points[V] (128 per row)"));
    // The data go out in blocks, each with one row per curve. A length of 300 gives blocks at
    // offsets 1, 129 and 257, the last one with 44 samples.
    for (int t = 1; t <= length; t += kPointsPerRow) {
        const int last = std::min(t + kPointsPerRow - 1, length);
        for (size_t n = 0; n < curves.size(); ++n) {
            QString line = QString::number(n + 1) + kSep + name(curves[n]) + kSep + QString::number(t) + kSep;
            for (int i = t; i <= last; ++i)
                line += CsvExponent4(sample(curves[n], i)) + kSep;
            WriteCSVLine(line);
        }
    }
}

void TPortPrint::CsvValues()
{
    WriteCSVLine(QStringLiteral("Values"));
    bool titled = false;
    for (int p = 1; p <= CurveCount; ++p) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!PortData->GetCurve(p, channel, step) || !step) continue;
        const auto tablePoint = [step](int i) {
            const TTestPoint &point = step->Point[size_t(i - 1)];
            return point.Active && point.ShowInTable;
        };
        const auto activeValue = [step](int v) { return step->Value[size_t(v - 1)].Active; };
        // The title is written once, with the columns of the first curve found; it waits until
        // then because the names come from that curve's step.
        if (!titled) {
            QString title = QStringLiteral("Channel") + kSep;
            for (int i = 1; i <= step->NumPoints(); ++i)
                if (tablePoint(i))
                    title += CsvTextField(step->Point[size_t(i - 1)].ID + QStringLiteral(" [ms]")) + kSep;
            for (int v = 1; v <= step->NumValues(); ++v)
                if (activeValue(v)) {
                    const TTestValue &value = step->Value[size_t(v - 1)];
                    title += CsvTextField(value.ID + QStringLiteral(" [") + value.Unit + QLatin1Char(']')) + kSep;
                }
            WriteCSVLine(title);
            titled = true;
        }
        const double interval = step->GetSampleInterval();
        // The time offset as a number of samples, so that latencies count from that moment and not
        // from the start of the curve.
        const int64_t onset = Round(double(step->GetTimeOffset()) / interval);
        const bool shortSweep = step->PlotTime() < kShortSweep;
        const bool averaged = step->GetAverageCount(channel) > 0;
        QString line = QString::number(p) + kSep;
        for (int i = 1; i <= step->NumPoints(); ++i) {
            if (!tablePoint(i)) continue;
            const int marker = step->Markers[size_t(channel - 1)][size_t(i - 1)];
            // Markers count from 1, hence the extra 1. With 0.0005 s per sample and an offset of
            // 0.02 s the onset is 40, and marker 141 gives 100 samples or 50 ms.
            const double latency = double(marker - onset - 1) * interval * 1000;
            line += (shortSweep ? Csv2Decimals(latency) : Csv1Decimal(latency)) + kSep;
        }
        for (int v = 1; v <= step->NumValues(); ++v) {
            if (!activeValue(v)) continue;
            // Without an average the field stays empty, but its separator is still written so that
            // later values keep their columns.
            if (averaged) line += CsvExponent3(step->GetValue(channel, v));
            line += kSep;
        }
        WriteCSVLine(line);
    }
}

void TPortPrint::CsvGridRows(const QString &Title, TPrintGrid Grid)
{
    // The title is written even when there is no source, so the section then consists of this line
    // alone.
    WriteCSVLine(Title);
    if (!m_source) return;
    const int rows = m_source->GridRowCount(Grid);
    const int cols = m_source->GridColCount(Grid);
    // Starts at row 0, so the grid's heading row goes out like any other. GridCell takes the
    // column before the row.
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 0; c < cols; ++c)
            line += CsvTextField(m_source->GridCell(Grid, c, r)) + kSep;
        WriteCSVLine(line);
    }
}

// The grid goes out in full here, without the special first rows GetTableCell makes for the
// printed table.
void TPortPrint::CsvNormals()
{
    CsvGridRows(QStringLiteral("Normals"), TPrintGrid::sgNormalData);
}

void TPortPrint::CsvControlData()
{
    CsvGridRows(QStringLiteral("Control Data"), TPrintGrid::sgControls);
}
