/*
 * Times the drawing of a header page and of a full-field page into an in-memory PDF. Both
 * benchmarks go through PdfPages, which makes a new buffer and writer for each iteration and
 * passes the printer to a draw callback. The full-field one builds its inputs before the timed
 * loop: TBenchSource supplies plots and table cells, BenchRecord the groups and steps. The printer
 * is handed pointers to both, so they must outlive it.
 */
#include "bench/bench_application.h"
#include "common/config/general_data.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/port_print_source.h"
#include "records/print/check_print.h"
#include "records/print/print_targets.h"
#include "records/testkit/sample_print_header.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// A full-field page against the header page of print_header_bench, in the same run and on the
// same target (an A4 PDF at 254 dpi in memory): the page should take at most five times as long.

namespace {

constexpr int kChannels = 6;
constexpr int kSamples = 2048;

// The analysis page: two plots of six curves of 2048 samples and a values table of six curves.
class TBenchSource : public TPortPrintSource
{
public:
    TBenchSource()
    {
        for (TGraph2D *plot : {&m_left, &m_right}) {
            plot->resize(600, 400);
            plot->SetSampleCount(kSamples);
            plot->SetGridEnabled(true);
            plot->SetSampleMin(-float(kChannels));
            plot->SetSampleMax(float(kChannels));
            std::vector<float> wave(kSamples);
            for (int c = 1; c <= kChannels; ++c) {
                // The frequency grows with c: over 2048 samples channel 1 runs through about 3.3
                // periods and channel 6 through about 19.5.
                for (int i = 0; i < kSamples; ++i)
                    wave[size_t(i)] = float(0.8 * std::sin(i * 0.01 * c));
                plot->SetChanEnabled(c, true);
                plot->SetChanVisible(c, true);
                // Offsets fall by 2 per channel (5, 3, 1, -1, -3, -5), inside the range of -6 to 6
                // set above. An amplitude of 0.8 makes each curve span 1.6, so neighbours do not
                // overlap.
                plot->SetChanOffset(c, float(kChannels + 1 - 2 * c));
                plot->SetValuesNoPaint(c, 1, kSamples, wave.data());
            }
        }
        // Row 0 holds the headings, so the table has kChannels + 1 = 7 rows. Each row needs five
        // entries to match the fixed 5 in GridColCount.
        m_values.push_back({QStringLiteral("Curve"), QStringLiteral("a-wave"), QStringLiteral("b-wave"),
                            QStringLiteral("b/a"), QStringLiteral("OP")});
        for (int c = 1; c <= kChannels; ++c)
            m_values.push_back({QStringLiteral("R%1").arg(c), QStringLiteral("-120 µV"), QStringLiteral("250 µV"),
                                QStringLiteral("2.08"), QStringLiteral("31 µV")});
    }

    QString GridCell(TPrintGrid Grid, int Col, int Row) const override
    {
        // Another grid, or a row or column outside the table, gives an empty string instead of an
        // out-of-range access.
        if (Grid != TPrintGrid::sgData || Row < 0 || Row >= int(m_values.size())) return {};
        return Col >= 0 && Col < m_values[size_t(Row)].size() ? m_values[size_t(Row)][Col] : QString();
    }
    int GridRowCount(TPrintGrid Grid) const override { return Grid == TPrintGrid::sgData ? int(m_values.size()) : 0; }
    int GridColCount(TPrintGrid Grid) const override { return Grid == TPrintGrid::sgData ? 5 : 0; }
    bool GridVisible(TPrintGrid Grid) const override { return Grid == TPrintGrid::sgData; }
    TGraph2D *AnalysisPlot(TAnalysisPlot Plot) override
    {
        return Plot == TAnalysisPlot::spEval ? &m_left : Plot == TAnalysisPlot::spEval2 ? &m_right : nullptr;
    }
    int AnalysisCurveRows() const override { return kChannels; }
    QChartView *ShowVoPDiagram(int) override { return nullptr; }
    QChartView *AcuityChart() override { return nullptr; }
    QString AcuityResultText() const override { return {}; }
    QString SelectedPictureFile() const override { return {}; }
    bool FundusOverlayVisible() const override { return false; }
    QRect GetOverlayRect(const QRect &Drawn) const override { return Drawn; }
    void OverlayFundusMap(TCombView &, TRangeLegend &) override {}
    TRangeLegend *FundusLegend() override { return nullptr; }
    void ApplyAnalysisScale() override {}

private:
    TGraph2D m_left, m_right;
    std::vector<QStringList> m_values;
};

// A record of one group of two steps on six channels, split into a left and a right half.
std::unique_ptr<TPortData> BenchRecord()
{
    // This is a global setting, made before the record is constructed and still in force after
    // this function returns.
    GeneralData().ChannelCount = kChannels;
    auto record = std::make_unique<TPortData>();
    record->ClearSteps();
    record->ClearGroups();
    record->AddGroup(QStringLiteral("Scotopic"), -1);
    for (int s = 0; s < 2; ++s) {
        TTestSet &step = *record->AddStep(QString());
        // Channels 1 to 3 are switched on and the others off before BuildCurveList runs. Two steps
        // of three channels make six curves.
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c <= 3;
        step.BuildCurveList();
        record->AssignStepToGroup(step.StepNo, 1);
    }
    // Puts curves 1 to 3 on one side and 4 to 6 on the other.
    for (int n = 1; n <= 3; ++n) {
        record->SetSplitCurve(1, n, n, true);
        record->SetSplitCurve(1, n, n + 3, false);
    }
    record->CurrentGroup = 1;
    return record;
}

template <class Draw> void PdfPages(benchmark::State &state, TCheckPrint &print, Draw draw)
{
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner scope destroys the writer before the size of its buffer is read. Making
            // and destroying the writer is part of the measured time.
            QPdfWriter writer(&buffer);
            PreparePdfWriter(writer, 254);
            const int pages = PrintToPdf(print, writer, false, draw);
            if (pages != 1) state.SkipWithError("not one page");
        }
        benchmark::DoNotOptimize(buffer.data().size());
    }
}

void BM_HeaderPage(benchmark::State &state)
{
    EnsureApplication();
    TCheckPrint print;
    FillSampleHeader(print.Header);
    PdfPages(state, print, [](TCheckPrint &p) {
        p.StartPage();
        return false;
    });
}
BENCHMARK(BM_HeaderPage)->Unit(benchmark::kMillisecond);

void BM_FullFieldPage(benchmark::State &state)
{
    EnsureApplication();
    TBenchSource source;
    const std::unique_ptr<TPortData> record = BenchRecord();
    TPortPrint print;
    print.SetSource(&source);
    print.SetPortData(record.get());
    print.GroupSelected = {true};
    PdfPages(state, print, [](TCheckPrint &p) {
        // The cast holds because the printer given to PdfPages here is a TPortPrint. StartPrint
        // runs in every iteration, so its cost counts towards the page.
        auto &portPrint = static_cast<TPortPrint &>(p);
        portPrint.StartPrint();
        portPrint.PrintPage();
        return false;
    });
}
BENCHMARK(BM_FullFieldPage)->Unit(benchmark::kMillisecond);

} // namespace
