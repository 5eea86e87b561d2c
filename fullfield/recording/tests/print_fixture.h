/*
 * Gives printout tests a page source and a record they control. TScriptedPrintSource answers the
 * printout's questions from plain public fields and notes what was asked, while PrintFixture
 * points the global configuration at a temporary folder, two ini files and a stopped clock for the
 * length of one test. A test fills the record with AddGroup, sets fields of the source and runs
 * the printout through RenderPages or RenderPdf. Both keep the same order: SetupPage, SetCanvas,
 * StartPrint, then PrintPage and SavePageState in turn until the latter reports the end or a page
 * limit is reached.
 */
#pragma once

#include "common/config/general_data.h"
#include "common/plot/graph2d.h"
#include "common/stimdevs/stim_devs.h"
#include "common/testkit/config_ini_scope.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/port_print_source.h"
#include "platform/clock/clock.h"
#include "platform/testkit/pdf_text.h"
#include "platform/testkit/qstring_printer.h"
#include "records/print/print_targets.h"

#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The analysis page as a test scripts it: real curve plots, tables of the test's own, charts
// when a test asks for them; it records what the printout asked for.
class TScriptedPrintSource : public TPortPrintSource
{
public:
    TScriptedPrintSource()
    {
        for (TGraph2D *plot : {&Eval, &Eval2, &EvalRef}) {
            plot->resize(400, 300);
            plot->SetSampleCount(100);
            plot->SetGridEnabled(true);
            std::vector<float> wave(100);
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] = float(0.8 * std::sin(double(i) / 8));
            plot->SetChanEnabled(1, true);
            plot->SetChanVisible(1, true);
            plot->SetValuesNoPaint(1, 1, 100, wave.data());
        }
    }

    // Rows and columns count from 0. An unknown table, a row outside it or a column beyond that
    // row gives an empty string, so tables may have rows of unequal length.
    QString GridCell(TPrintGrid Grid, int Col, int Row) const override
    {
        const auto it = Grids.find(Grid);
        if (it == Grids.end() || Row < 0 || Row >= int(it->second.size())) return {};
        const QStringList &row = it->second[size_t(Row)];
        return Col >= 0 && Col < row.size() ? row[Col] : QString();
    }
    int GridRowCount(TPrintGrid Grid) const override
    {
        const auto it = Grids.find(Grid);
        return it == Grids.end() ? 0 : int(it->second.size());
    }
    // The first row sets the width for the whole table; GridCell fills shorter rows up with empty
    // cells.
    int GridColCount(TPrintGrid Grid) const override
    {
        const auto it = Grids.find(Grid);
        return it == Grids.end() || it->second.empty() ? 0 : int(it->second.front().size());
    }
    bool GridVisible(TPrintGrid Grid) const override { return Grids.count(Grid) > 0; }

    TGraph2D *AnalysisPlot(TAnalysisPlot Plot) override
    {
        switch (Plot) {
        case TAnalysisPlot::spEval: return &Eval;
        case TAnalysisPlot::spEval2: return WithRightPlot ? &Eval2 : nullptr;
        case TAnalysisPlot::grEvalRef: return WithReferencePlot ? &EvalRef : nullptr;
        }
        return nullptr;
    }
    int AnalysisCurveRows() const override { return CurveRows; }

    QChartView *ShowVoPDiagram(int Index) override
    {
        // Both notes are taken before the chart is handed over, which is null unless a test has
        // set Chart. DiagramTops runs in step with DiagramsShown only if Print is set before the
        // first call.
        DiagramsShown.push_back(Index);
        if (Print) DiagramTops.push_back(Print->PrintYRel);
        return Chart.get();
    }
    QChartView *AcuityChart() override { return Chart.get(); }
    QString AcuityResultText() const override { return AcuityResult; }
    QString SelectedPictureFile() const override { return Picture; }
    bool FundusOverlayVisible() const override { return OverlayShown; }
    // The middle third of the drawn picture.
    QRect GetOverlayRect(const QRect &Drawn) const override
    {
        PictureDrawn = Drawn;
        // Integer division: a picture at x 10 and 200 wide gives an overlay from x 76, 66 wide.
        return QRect(Drawn.x() + Drawn.width() / 3, Drawn.y() + Drawn.height() / 3, Drawn.width() / 3,
                     Drawn.height() / 3);
    }
    void OverlayFundusMap(TCombView &, TRangeLegend &) override { ++OverlayFills; }
    TRangeLegend *FundusLegend() override { return nullptr; }
    void ApplyAnalysisScale() override
    {
        // Counted before the hook runs, so a hook that throws still leaves its call in the count.
        ++ScaleCalls;
        if (OnApplyScale) OnApplyScale();
    }

    // A table with an entry here counts as visible even when it has no rows; one without an entry
    // is hidden.
    std::map<TPrintGrid, std::vector<QStringList>> Grids;
    TGraph2D Eval, Eval2, EvalRef;
    bool WithRightPlot = false;
    bool WithReferencePlot = false;
    int CurveRows = 1;
    std::unique_ptr<QChartView> Chart;
    QString AcuityResult;
    QString Picture;
    bool OverlayShown = false;
    mutable QRect PictureDrawn;
    int OverlayFills = 0;
    int ScaleCalls = 0;
    // Runs in the middle of a printout, which lets a test look at the dialog or throw at that
    // moment.
    std::function<void()> OnApplyScale;
    // The page line at which each diagram was asked for, when Print is set.
    TPortPrint *Print = nullptr;
    std::vector<int> DiagramsShown;
    std::vector<float> DiagramTops;
};

// A temporary base folder with both ini files, six channels and an external stimulator, a
// record of the test's own groups, and a clock that stands still at a fixed time.
class PrintFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = GeneralData();
        TGeneralData &data = GeneralData();
        data.BasePath = m_dir.path() + QLatin1Char('/');
        data.ChannelCount = 6;
        // A pointer into this fixture: the global data must be restored before m_devices is
        // destroyed.
        data.StimDevs = &m_devices;
        m_devices.AddDev(0, QStringLiteral("Monitor"), 1, 1, 1, 1, true, 0, 0, 2);
        m_devices.AddDev(0, QStringLiteral("External"), 40, 0xF0, 1, 1, true, 0, 0, 2);
        ProgramNameTables().RestoreBuiltIns();
        // The scopes get the member to set and an empty file, so a key is absent until a test
        // writes it.
        m_sysIni.emplace(&TGeneralData::SysIni, Path(QStringLiteral("diroduro.ini")), QByteArray());
        m_progIni.emplace(&TGeneralData::ProgIni, Path(QStringLiteral("davididi.ini")), QByteArray());
        m_clock.SetNow(EncodeDate(2026, 5, 4) + EncodeTime(10, 20, 0, 0));
        m_record = std::make_unique<TPortData>();
        m_record->ClearSteps();
        m_record->ClearGroups();
        m_record->Patient.Name = QStringLiteral("Smith");
        m_record->Patient.CName = QStringLiteral("Anna");
        m_record->Patient.BDate = EncodeDate(1950, 6, 15);
        m_record->Patient.PatNo = 7;
        m_record->Patient.PatKey = QStringLiteral("P-4711");
        m_record->Patient.Sex = QStringLiteral("F");
        // Fifty minutes before the clock's time, so a printout that mixed up the two times would
        // show it.
        m_record->CreationDate = EncodeDate(2026, 5, 4) + EncodeTime(9, 30, 0, 0);
        m_record->Patient.Notice = QStringLiteral("Suspected retinal dystrophy");
        m_record->Diagnosis = QStringLiteral("Reduced rod responses");
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The ini scopes work on members of the global data,
        // so they close before the saved copy goes back over it.
        m_record.reset();
        m_progIni.reset();
        m_sysIni.reset();
        GeneralData() = m_saved;
    }

    QString Path(const QString &Name) const { return m_dir.path() + QLatin1Char('/') + Name; }
    // A red fundus picture of 200 x 150 pixels saved as "fundus.jpg"; its path, empty when it
    // could not be saved.
    QString SaveFundusPicture() const
    {
        QImage picture(200, 150, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString file = Path(QStringLiteral("fundus.jpg"));
        return picture.save(file, "JPEG", 100) ? file : QString();
    }
    TPortData &Record() { return *m_record; }
    TExtInifile &SysIni() { return m_sysIni->Ini(); }
    TExtInifile &ProgIni() { return m_progIni->Ini(); }

    // A group of one step on channel 1, with averages unless Empty.
    TEvalGrp &AddGroup(const QString &Name, bool Empty = false)
    {
        TPortData &record = Record();
        TEvalGrp *group = record.AddGroup(Name, -1);
        // The new group is the last one, so the count is its number, counted from 1.
        const int g = record.GetGroupCount();
        TTestSet &step = *record.AddStep(Name + QStringLiteral(" step"));
        step.SetStimDevice(1);
        // Channels count from 1 while AmplChannel counts from 0. The flags are set first, so that
        // the curve list is built with channel 1 as the one active channel.
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c == 1;
        step.BuildCurveList();
        EXPECT_TRUE(record.AssignStepToGroup(step.StepNo, g));
        // One flat sweep is enough to give the group averages; without it the print dialog treats
        // the group as empty.
        if (!Empty) {
            std::vector<float> sweep(size_t(step.SampleCount()), 1e-6f);
            step.AddSweep(1, sweep.data());
        }
        return *group;
    }

    // StartPrint, then every page onto an A4 image of Width x Height until the printout ends;
    // the pages as images.
    std::vector<QImage> RenderPages(TPortPrint &Print, int Width = 794, int Height = 1123, int Limit = 60)
    {
        std::vector<QImage> pages;
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter ends with this block, since the image is filled and painted anew for the
            // first page.
            QPainter painter(&image);
            Print.SetupPage(QRect(0, 0, Width, Height), nullptr, okA4Bitmap, false);
            Print.SetCanvas(&painter);
            Print.StartPrint();
            Print.SetCanvas(nullptr);
        }
        bool done = !Print.MoreToPrint;
        while (!done && int(pages.size()) < Limit) {
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                Print.SetCanvas(&painter);
                Print.PrintPage();
                // Taken away before the painter is destroyed, so Print holds no dangling pointer.
                Print.SetCanvas(nullptr);
            }
            pages.push_back(image.copy());
            Print.SavePageState(nullptr, done);
        }
        return pages;
    }

    // The whole printout into a PDF of A4 pages at 96 dpi, drawn as the dialog draws it; the
    // pages drawn.
    int RenderPdf(TPortPrint &Print, const QString &File, int Limit = 60)
    {
        QPdfWriter writer(File);
        PreparePdfWriter(writer, 96);
        QPainter painter(&writer);
        // The rectangle starts 10 pixels in and reaches the right and bottom edges: a page 793
        // wide gives x 10 and a width of 783.
        Print.SetupPage(QRect(10, 10, writer.width() - 10, writer.height() - 10), nullptr, okA4Bitmap, false);
        Print.SetCanvas(&painter);
        Print.StartPrint();
        int pages = 0;
        bool done = !Print.MoreToPrint;
        while (!done && pages < Limit) {
            Print.PrintPage();
            ++pages;
            Print.SavePageState(nullptr, done);
            // A page is begun only when the printout goes on, so a finished printout has no blank
            // page at its end.
            if (!done) writer.newPage();
        }
        Print.SetCanvas(nullptr);
        // Ending the painter completes the file, so a caller may read it once this returns.
        painter.end();
        return pages;
    }

    // The text of each page of a PDF, as laid out.
    static std::vector<QString> PageTexts(const QString &File, int Pages)
    {
        std::vector<QString> texts;
        for (int p = 1; p <= Pages; ++p)
            texts.push_back(PdfText(File, p, true));
        return texts;
    }

private:
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    TStimDevs m_devices;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedConfigIni> m_sysIni;
    TTestClock m_clock;
    // Declared after m_clock, which it takes at construction, and so destroyed before it.
    TScopedClock m_clockScope{m_clock};
    std::unique_ptr<TPortData> m_record;
};
