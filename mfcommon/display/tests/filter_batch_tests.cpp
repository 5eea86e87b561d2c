/*
 * Takes filter batches from ini text to finished curves: sections are read and written, bad names
 * refused, batches run, and the filter and result functions called directly. The fixture points
 * the process-wide base path at a temporary folder and drops the singletons, then undoes this
 * after each test. File tests write filters.ini through Open and pass the same ini object on to
 * the batch. Numeric tests build curves in memory and hand over arrays of raw pointers into them,
 * so the curves must outlive each call and keep their buffers.
 */
#include "mfcommon/display/filters/batch_steps.h"
#include "mfcommon/display/filters/filter_batch.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/array_ops.h"
#include "common/math/smoothing.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/display/calc/singleton.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Curve = std::vector<float>;

// Sample i lies at i / rate seconds and the phase starts at 0. At the default rate a 5 Hz wave
// takes 200 samples per period and an 80 Hz wave 12.5.
Curve Sine(int count, double hz, double amplitude, double rate = 1000)
{
    Curve v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    return v;
}

// A base folder with the fixture dsp_filt.ini, and filters.ini written by each test.
class FilterBatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        m_savedBase = GeneralData().BasePath;
        // The path changes before FinalizeSingletons, so singletons made from here on find the
        // temporary folder and not the one an earlier test used.
        GeneralData().BasePath = m_base.path();
        ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_TEST_DATA_DIR "/dsp_filt.ini"), m_base.filePath("dsp_filt.ini")));
        FinalizeSingletons();
        InitBooleanTexts();
    }
    // The singletons go while the base path still names the temporary folder. The folder itself is
    // deleted later, when m_base is destroyed with the fixture.
    void TearDown() override
    {
        FinalizeSingletons();
        GeneralData().BasePath = m_savedBase;
    }

    QString FiltersIni() const { return m_base.filePath("filters.ini"); }
    // The batch file opened as the batches open it.
    std::unique_ptr<TExtInifile> Open(const QByteArray &text)
    {
        WriteBytes(FiltersIni(), text);
        return std::make_unique<TExtInifile>(FiltersIni());
    }

    // The pointers lead into the curves' own buffers. Assigning or resizing the curves can move
    // those buffers, so the pointers must then be fetched again.
    static std::vector<float *> Pointers(std::vector<Curve> &curves)
    {
        std::vector<float *> p;
        for (Curve &c : curves)
            p.push_back(c.data());
        return p;
    }

private:
    QTemporaryDir m_base;
    QString m_savedBase;
};

TEST_F(FilterBatches, ReadByTheFilesRules)
{
    // A has a gap in its pre-filters, Out has codes beyond their ranges, and Plain has
    // post-filters but no result step.
    const auto ini = Open("[Batches]\nA=1\n"
                          "[Batch_A]\nPreTp_0=1\nPreNm_2=Own\nPreTp_2=5\nResTp=2\nResNm=ignored\n"
                          "PostNm_0=Mine\nPostTp_0=6\nPostTp_1=4\n"
                          "[Batch_Out]\nPreTp_0=9\nPreTp_1=2\nResTp=6\nPostTp_0=5\n"
                          "[Batch_Plain]\nPreTp_0=3\nResTp=0\nPostTp_0=5\nPostNm_0=Remove DC\n");
    TFilterBatch batch;
    ASSERT_TRUE(batch.LoadFromIni(*ini, "A"));
    EXPECT_EQ(batch.Name(), "A");
    // PreTp_1 is missing, so the list ends before PreTp_2.
    EXPECT_EQ(batch.PreFilters(), (TCodedNames{{"Smooth (1x)", 1}}));
    EXPECT_EQ(batch.ResultType(), 2);
    // The name follows from ResTp, so 2 gives Median whatever ResNm says.
    EXPECT_EQ(batch.ResultName(), "Median");
    // A filter does keep a name of its own, such as Mine. PostNm_1 is missing, so code 4 supplies
    // Dewow.
    EXPECT_EQ(batch.PostFilters(), (TCodedNames{{"Mine", 6}, {"Dewow", 4}}));

    // The same object is loaded again, so anything left over from A would show in the checks
    // below.
    ASSERT_TRUE(batch.LoadFromIni(*ini, "Out"));
    EXPECT_TRUE(batch.PreFilters().isEmpty()); // 9 lies outside 0..7 and reads as 0
    EXPECT_EQ(batch.ResultType(), 0);          // 6 outside 0..5
    // The result type was read as 0, so PostTp_0=5 is passed over although 5 is a valid code.
    EXPECT_TRUE(batch.PostFilters().isEmpty());

    ASSERT_TRUE(batch.LoadFromIni(*ini, "Plain"));
    EXPECT_EQ(batch.ResultName(), "none");
    EXPECT_TRUE(batch.PostFilters().isEmpty()); // not read without a result step

    // A failed load empties the batch; it must not keep the name or filters of Plain.
    EXPECT_FALSE(batch.LoadFromIni(*ini, "Missing"));
    EXPECT_TRUE(batch.Name().isEmpty());
    EXPECT_TRUE(batch.PreFilters().isEmpty());
    EXPECT_FALSE(batch.LoadFromIni(*ini, ""));
}

TEST_F(FilterBatches, WrittenInKeyOrderAndListed)
{
    // Old has a key but no section, and Batch_Keep a section but no key. The names listed further
    // down include Old and not Keep, because the list comes from the keys under [Batches].
    const auto ini = Open("[Batches]\nOld=1\n[Batch_Keep]\nPreTp_0=5\n");
    TFilterBatch batch;
    batch.SetName("Clean");
    batch.PreFilters() = {{"Smooth (2x)", 2}, {"DSP:Lowpass", 6}};
    batch.SetResultType(kResultBestOf);
    batch.PostFilters() = {{"Remove DC", 5}};
    ASSERT_TRUE(batch.SaveToIni(*ini));
    batch.SetName("Raw");
    // The post-filter stays in the object; only the written section lacks it.
    batch.SetResultType(kResultNone); // no post-filters in the file then
    ASSERT_TRUE(batch.SaveToIni(*ini));

    // Carriage returns are dropped so that the expected texts match with either kind of line end.
    const QString text = QString::fromUtf8(ReadBytes(FiltersIni())).remove('\r');
    EXPECT_TRUE(text.contains("[Batches]\nOld=1\nClean=1\nRaw=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Batch_Clean]\nPreNm_0=Smooth (2x)\nPreTp_0=2\nPreNm_1=DSP:Lowpass\nPreTp_1=6\n"
                              "ResNm=BestOf\nResTp=3\nPostNm_0=Remove DC\nPostTp_0=5\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[Batch_Raw]\nPreNm_0=Smooth (2x)\nPreTp_0=2\nPreNm_1=DSP:Lowpass\nPreTp_1=6\n"
                              "ResNm=none\nResTp=0\n"))
        << text.toStdString();
    // Field 1 of the split is everything after the heading of Batch_Raw, the last section written,
    // so the post-filters of Batch_Clean are not searched.
    EXPECT_FALSE(text.section("[Batch_Raw]", 1).contains("Post"));

    TFilterBatch read;
    ASSERT_TRUE(read.LoadFromIni(*ini, "Clean"));
    EXPECT_EQ(read.PreFilters(), batch.PreFilters());
    EXPECT_EQ(read.PostFilters(), (TCodedNames{{"Remove DC", 5}}));

    TFilters filters;
    filters.Load(); // filters.ini of the base folder
    EXPECT_EQ(filters.BatchNames(), (QStringList{"Old", "Clean", "Raw"}));
    EXPECT_EQ(filters.ResultTypes(), (TCodedNames{{"Average", 1}, {"Median", 2}, {"BestOf", 3}, {"Vexlora", 4}}));
    // Code 6 stands for both DSP filters, so the code alone does not identify one; its name is
    // needed too.
    EXPECT_EQ(filters.FilterTypes(), (TCodedNames{{"Smooth (1x)", 1},
                                                  {"Smooth (2x)", 2},
                                                  {"Smooth (3x)", 3},
                                                  {"Dewow", 4},
                                                  {"Remove DC", 5},
                                                  {"DSP:Lowpass", 6},
                                                  {"DSP:Notch 50", 6}}));
    filters.DeleteBatch(read, *filters.Ini());
    // The names are read again after the deletion, before they are compared. Deleting must remove
    // both the key under [Batches] and the batch's section.
    filters.ReadBatchCount();
    EXPECT_EQ(filters.BatchNames(), (QStringList{"Old", "Raw"}));
    EXPECT_FALSE(filters.Ini()->SectionExists("Batch_Clean"));

    QStringList names;
    // This function gets the path and not the open ini object, and must find the same names.
    GetFilterBatchNames(names, FiltersIni());
    EXPECT_EQ(names, (QStringList{"Old", "Raw"}));
}

TEST_F(FilterBatches, NamesThatWouldBreakTheFileAreRefused)
{
    const QByteArray before = "[Batches]\nA=1\n";
    const auto ini = Open(before);
    ResetDebugLog();
    const int savedMask = GeneralData().LogMask;
    // Workflow messages are switched on so that each refusal leaves a log line to count.
    GeneralData().LogMask = kLogWorkflow;
    TFilterBatch batch;
    batch.PreFilters() = {{"Dewow", 4}};
    // Brackets, the equals sign and line breaks have a meaning in ini syntax, and an empty name
    // gives no key. The loop uses EXPECT, so a failure does not leave the test before the log mask
    // is put back.
    for (const char *name : {"", "a[b", "x]", "k=v", "two\nlines", "cr\r"}) {
        batch.SetName(QString::fromUtf8(name));
        EXPECT_FALSE(batch.SaveToIni(*ini)) << name;
    }
    GeneralData().LogMask = savedMask;
    // The file must match byte for byte: a refused batch may not leave even a part of itself
    // behind. The count of 6 is one message per name.
    EXPECT_EQ(ReadBytes(FiltersIni()), before);
    EXPECT_EQ(DebugLog().filter("Filter batch not saved").size(), 6);
    ResetDebugLog();
}

TEST_F(FilterBatches, RunsPreFiltersTheResultStepAndPostFilters)
{
    // The DSP low-pass of the fixture removes 80 Hz and keeps 5 Hz.
    const Curve slow = Sine(1000, 5, 1), fast = Sine(1000, 80, 1);
    // The targets start at 7 and the output at 9, values the expected results do not hold
    // throughout, so samples left unwritten would be noticed.
    std::vector<Curve> sources{slow, fast}, targets(2, Curve(1000, 7));
    const std::vector<const float *> src{sources[0].data(), sources[1].data()};
    std::vector<float *> dst = Pointers(targets);
    Curve out(1000, 9);
    TFilterBatch batch;
    batch.SetName("Low");
    batch.PreFilters() = {{"DSP:Lowpass", kFilterDsp}};
    batch.SetResultType(kResultAverage);
    batch.Execute(src.data(), dst.data(), out.data(), 2, 1000, 5, 100, 1000);
    EXPECT_EQ(sources[0], slow); // the sources stay as they are
    EXPECT_EQ(batch.UsedCount(), 2);
    // The first and last 100 samples are not compared, because a filter lacks neighbours on one
    // side there.
    for (int i = 100; i < 900; ++i) {
        ASSERT_NEAR(targets[0][size_t(i)], slow[size_t(i)], 0.02) << i;
        ASSERT_NEAR(targets[1][size_t(i)], 0, 0.02) << i;
        // The output is the average of the filtered targets, not of the sources. Only float
        // rounding separates the two, hence the much tighter tolerance.
        ASSERT_NEAR(out[size_t(i)], (targets[0][size_t(i)] + targets[1][size_t(i)]) / 2, 1e-6) << i;
    }

    // No result step: the plain average, without the post-filters.
    std::vector<Curve> offset{Curve(4, 3), Curve(4, 5)};
    const std::vector<const float *> offsetSrc{offset[0].data(), offset[1].data()};
    std::vector<Curve> work(2, Curve(4));
    std::vector<float *> workPtr = Pointers(work);
    batch.PreFilters().clear();
    batch.PostFilters() = {{"Remove DC", kFilterRemoveDC}};
    batch.SetResultType(kResultNone);
    batch.Execute(offsetSrc.data(), workPtr.data(), out.data(), 2, 4, 3, 2, 1000);
    // The average of 3 and 5 is 4. Remove DC would have turned it into 0, so the 4 shows that the
    // post-filter did not run. The output still holds 1000 samples, of which this run concerns the
    // first four.
    EXPECT_EQ(Curve(out.begin(), out.begin() + 4), Curve(4, 4));
    batch.SetResultType(kResultMedian);
    batch.Execute(offsetSrc.data(), workPtr.data(), out.data(), 2, 4, 3, 2, 1000);
    // With a result step the post-filter runs: the median of 3 and 5 is 4 throughout, and taking
    // off the mean leaves 0.
    EXPECT_EQ(Curve(out.begin(), out.begin() + 4), Curve(4, 0));
    EXPECT_EQ(batch.UsedCount(), 2);

    // A missing source leaves its target as it was.
    const std::vector<const float *> oneMissing{offset[0].data(), nullptr};
    work = {Curve(4, 1), Curve(4, 2)};
    workPtr = Pointers(work);
    // Without an output only the targets are filled. There are no pre-filters, so target 0 becomes
    // a plain copy of its source, and the 3 that remains shows that Remove DC does not touch the
    // targets.
    batch.Execute(oneMissing.data(), workPtr.data(), nullptr, 2, 4, 3, 2, 1000);
    EXPECT_EQ(work[1], Curve(4, 2));
    EXPECT_EQ(work[0], Curve(4, 3));
}

TEST_F(FilterBatches, EachFilterCodeOnEveryCurve)
{
    const Curve input{1, 4, 2, 8, 5, 7, 3, 9, 6, 0, 2, 5};
    const auto applied = [&](uint8_t code) {
        Curve a = input, b = input;
        // The null entry in the middle must be skipped without ending the work, so the curves on
        // both sides of it have to come out equal.
        float *curves[] = {a.data(), nullptr, b.data()};
        ApplyFilter(curves, 3, 12, 1000, 4, 3, FilterTypeName(code), code);
        EXPECT_EQ(a, b) << int(code);
        return a;
    };
    // The reference for the smoothing codes: one, two or three passes of width 3, the same width
    // that applied hands to ApplyFilter.
    const auto smoothed = [&](int times) {
        Curve c = input;
        for (int i = 0; i < times; ++i)
            SmoothInPlace(c.data(), 12, 3);
        return c;
    };
    EXPECT_EQ(applied(kFilterSmooth1), smoothed(1));
    EXPECT_EQ(applied(kFilterSmooth2), smoothed(2));
    EXPECT_EQ(applied(kFilterSmooth3), smoothed(3));
    Curve dewow = input;
    // The 4 is the width given to ApplyFilter ahead of the smoothing width.
    RemoveTrend(dewow.data(), 12, 4);
    EXPECT_EQ(applied(kFilterDewow), dewow);
    Curve flat = applied(kFilterRemoveDC);
    double sum = 0;
    for (float v : flat)
        sum += v;
    // The input sums to 52 over 12 samples. That mean has no exact float value, so the sum after
    // its removal is only near 0.
    EXPECT_NEAR(sum, 0, 1e-5);
    EXPECT_EQ(applied(kFilterDll), input);
    EXPECT_EQ(applied(kFilterNone), input);
}

TEST_F(FilterBatches, ResultSteps)
{
    // Four present curves with 1, 2, 3, 10 at sample 0, and one of zeros that does not count.
    std::vector<Curve> curves{{1, 1}, {2, 1}, {3, 1}, {10, 1}, {0, 0}};
    std::vector<float *> p = Pointers(curves);
    Curve out(2, 9);
    // Sorted, sample 0 holds 1, 2, 3 and 10, and the median of an even count is the mean of the
    // middle two, 2.5. Counting the zero curve would give 2.
    EXPECT_EQ(ComputeBatchResult(p.data(), out.data(), 5, 2, 3, 2, 1000, kResultMedian), 4);
    EXPECT_EQ(out, (Curve{2.5f, 1}));
    // 16 / 4 gives 4; with the zero curve counted it would be 16 / 5 = 3.2.
    EXPECT_EQ(ComputeBatchResult(p.data(), out.data(), 5, 2, 3, 2, 1000, kResultAverage), 4);
    EXPECT_EQ(out, (Curve{4, 1}));
    // This step uses no curves and clears the output, so the averages of the call before do not
    // remain in it.
    EXPECT_EQ(ComputeBatchResult(p.data(), out.data(), 5, 2, 3, 2, 1000, kResultDll), 0);
    EXPECT_EQ(out, (Curve{0, 0}));
    // The analyser needs three curves; with two it is the average.
    EXPECT_EQ(ComputeBatchResult(p.data(), out.data(), 2, 2, 3, 2, 1000, kResultVexlora), 2);
    EXPECT_EQ(out, (Curve{1.5f, 1}));
}

TEST_F(FilterBatches, BestOfResultKeepsTheAgreeingCurves)
{
    // The fourth curve is the first with its sign reversed, so it is the one to be left out. The
    // other four average 4.1 / 4 = 1.025 at sample 0 and 11.9 / 4 = 2.975 at sample 2.
    std::vector<Curve> curves{{1, 2, 3, 2}, {1.1f, 2, 3, 2}, {1, 2.1f, 3, 2}, {-1, -2, -3, -2}, {1, 2, 2.9f, 2}};
    std::vector<float *> p = Pointers(curves);
    for (int run = 0; run < 2; ++run) { // the second run finds the component of the first
        Curve out(4, 9);
        EXPECT_EQ(ComputeBatchResult(p.data(), out.data(), 5, 4, 3, 2, 500, kResultBestOf), 4) << run;
        EXPECT_NEAR(out[0], 1.025, 1e-6);
        EXPECT_NEAR(out[2], 2.975, 1e-6);
    }
    Curve out(4);
    // A zero where the runs above pass 500 raises an exception instead of returning a count.
    EXPECT_THROW(ComputeBatchResult(p.data(), out.data(), 5, 4, 3, 2, 0, kResultBestOf), EDivByZero);
}

} // namespace
