// The result pages of the analysis window on a 6-channel, 241-segment second-order recording
// with curves of 480 samples, offscreen on a 1280 x 1024 screen. For each of the pages Plots,
// 2D, 3D (interpolated) and Groups one run times three cases: switching the analysis kind in
// "cbAnalyse" until the page is painted into an image, switching the response type between
// "SOK" and "FOK" the same way, and painting the page's maps, legends and curve views in full
// from what they hold. Each switch should stay within 3 times the full paint: the counters
// "kind_ratio" and "type_ratio".

#include "bench_application.h"
#include "bench_operator_folder.h"

#include "common/config/general_data.h"
#include "common/plot/graph2d.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/delphi/exceptions.h"
#include "records/catalogue/prototype_database.h"
#include "records/db/dm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace mfwindows;

namespace {

using TTimer = std::chrono::steady_clock;

// This is an index for SetResolution, not a segment count; the constructor of TAnalysisBench
// checks that it really yields 241 segments.
constexpr int kResolution241 = 6;
// The same code goes into the recording's mode and into the StimType of the normals rows, so both
// sides change together.
constexpr uint32_t kSecondOrderErg = 0x1201;

// A smooth N1 trough at 15 ms and P1 peak at 30 ms of amplitude A, t in seconds.
float Wave(double T, double A)
{
    // A Gaussian of height 1 centred at At, with Width as its standard deviation.
    const auto bump = [T](double At, double Width) { return std::exp(-(T - At) * (T - At) / (2 * Width * Width)); };
    // The bumps hardly overlap: at 30 ms the trough term is down to exp(-12.5), so the result is
    // about A; at 15 ms it is about -0.5 * A.
    return float(A * (bump(0.030, 0.004) - 0.5 * bump(0.015, 0.003)));
}

// Builds the recording by writing the samples straight into one take, with no noise and no random
// numbers, so that both benchmarks and every run measure the same data.
std::unique_ptr<TScanData> SecondOrderRecord()
{
    TScanRawData raw;
    raw.SetResolution(kResolution241);
    TMfMode mode;
    mode.Code = kSecondOrderErg;
    mode.SamplesPerFrame = 16;
    mode.RunSteps = 10;
    mode.SamplesPerStep = 4;
    raw.SetCTime(0.4f);
    raw.SetModeRecord(mode);
    raw.SetSyncFreq(75);
    // Six bits set, one for each channel that the loop below fills.
    raw.SetChannelMask(0x3F);
    // AddNormalSet writes the same angle 30 and distortion 4 into its rows; keep the two places in
    // step.
    raw.StimBlock.SetViewAngle(30);
    raw.StimBlock.SetDistortion(4.0f);
    TScanTake &take = raw.GetTake(raw.AddTake());
    // The length of one curve. A segment's buffer holds two curves one after the other, so the
    // inner loop wraps its index at n.
    const int n = raw.GetPlotLen();
    const double period = raw.GetSamplePeriod();
    // Channels and segments count from 1 here, as the amplitude formula uses them, and are shifted
    // to 0 only for the storage index.
    for (int c = 1; c <= 6; ++c)
        for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
            std::vector<float> &b = take.Segments[size_t(c - 1)][size_t(s - 1)];
            // The remainder runs from 0 to 28, which gives amplitudes from 1e-7 to 3.8e-7. Channel
            // 1, segment 1 has 7 + 13 = 20, so 3e-7. Neighbouring segments differ, which gives the
            // maps something to draw.
            const double a = 1e-7 * (1 + (s * 7 + c * 13) % 29 / 10.0);
            // The second-order kernel in the first half, the first-order one in the second.
            for (size_t i = 0; i < b.size(); ++i) {
                // Time starts again at 0 in the second half: with n = 480, index 480 is sample 0
                // of the first-order curve.
                const int sample = int(i) % n;
                b[i] = Wave(sample * period, int(i) < n ? 0.3 * a : a);
            }
        }
    take.Valid = true;
    // The samples were written directly into the take, so the average has to be built after the
    // loop to contain them.
    raw.RebuildAverage();
    auto data = std::make_unique<TScanData>();
    data->AssignRawData(raw);
    data->Patient.Name = QStringLiteral("Bench");
    return data;
}

// The window with the record on a program ini of its own, shown on the page it is asked for.
class TAnalysisBench
{
public:
    // Failures are kept in Error instead of being thrown, and the first one found stays. Callers
    // must look at Error before they use Form.
    TAnalysisBench()
    {
        // Leaving here keeps Form null.
        if (!m_dir.isValid()) {
            Error = "no temporary folder";
            return;
        }
        GeneralData().ChannelCount = 6;
        GeneralData().LineFrequency = 50;
        // The ini files, the switches and the mode generator are put in place before the form is
        // constructed, so that it already starts with them.
        m_progIni.emplace(&TGeneralData::ProgIni, m_dir.filePath(QStringLiteral("varuvoro.ini")));
        m_sysIni.emplace(&TGeneralData::SysIni, m_dir.filePath(QStringLiteral("diroduro.ini")));
        m_switches.emplace(TMfSwitches{.ProgramLongName = QStringLiteral("Mosquel")});
        m_modeGen.emplace();
        Form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        Form->StartSelectorState = 2;
        Form->SetData(SecondOrderRecord());
        Form->resize(1280, 1024);
        Form->show();
        Form->DisplayCheck(false);
        // A guard against measuring a smaller job: a recording with fewer segments or shorter
        // curves would still give plausible ratios.
        if (Form->Data().RawData().GetSegmentCount() != 241 || Form->Data().RawData().GetPlotLen() < 400)
            Error = "the record is not the 241-segment one of 400 samples or more";
        else if (Form->cbCheckType->findText(QStringLiteral("SOK")) < 0 ||
                 Form->cbCheckType->findText(QStringLiteral("FOK")) < 0)
            Error = "the record offers no SOK and FOK";
        // The same three texts as in BM_Page. Choose does not check its text, and findText returns
        // -1 for a missing one, so the entries are verified once here.
        for (const char *kind : {"Amplitude P1", "Peak Time P1", "Scalar Prod."})
            if (Error.empty() && Form->cbAnalyse->findText(QString::fromLatin1(kind)) < 0)
                Error = std::string("the record offers no ") + kind;
    }
    // Members are destroyed in reverse order of declaration, and Form is declared before the
    // private ones. Without this reset the window would outlive the ini files, switches and mode
    // generator it was built on.
    ~TAnalysisBench() { Form.reset(); }

    // Handles the pending layout and paint events at once, so that the page has its final size and
    // the cost of first showing it stays out of the measured times.
    void ShowPage(QWidget *Page)
    {
        Form->pcView->setCurrentWidget(Page);
        QCoreApplication::processEvents();
    }

    // Chooses the entry as the operator does: the box's own "activated".
    static void Choose(QComboBox *Box, const QString &Text)
    {
        // Qt emits "activated" only when a user picks an entry, not from setCurrentIndex, so it is
        // emitted by hand. It goes out even if the index did not change.
        const int index = Box->findText(Text);
        Box->setCurrentIndex(index);
        emit Box->activated(index);
    }

    // Renders the page with its child widgets synchronously, without waiting for a paint event.
    // The image is new at each call, so its allocation and fill count towards the switch time.
    QImage PaintPage(QWidget *Page)
    {
        QImage image(Page->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        Page->render(&image);
        return image;
    }

    // Empty when the window is ready for measuring; otherwise the reason, which BM_Page reports as
    // its skip message.
    std::string Error;
    std::unique_ptr<TfmAnalysis> Form;

private:
    // Declared ahead of the ini scopes, so the folder is removed only after they have ended.
    QTemporaryDir m_dir;
    // Optional, because the scopes can start only once the constructor has found the folder valid.
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedConfigIni> m_sysIni;
    std::optional<TScopedMfSwitches> m_switches;
    std::optional<TScopedModeGen> m_modeGen;
};

enum class TPage { Plots, TwoD, ThreeD, Groups };

QWidget *PageOf(TfmAnalysis &F, TPage Page)
{
    switch (Page) {
    case TPage::Plots: return F.tsPlots;
    case TPage::TwoD: return F.ts2D;
    case TPage::ThreeD: return F.ts3D;
    case TPage::Groups: return F.tsGrps;
    }
    // Reached only for a value outside the enumeration; each named page returns from the switch.
    return F.tsPlots;
}

// The control's rectangle in page coordinates, also when it is nested in other panels; Page must
// be an ancestor of Control. PaintInFull thereby draws each control where PaintPage shows it.
QRect InPage(QWidget *Page, QWidget *Control)
{
    return QRect(Control->mapTo(Page, QPoint(0, 0)), Control->size());
}

// The page's maps, legends and curve views drawn in full from what they hold.
void PaintInFull(TfmAnalysis &F, TPage Page, QImage &Image)
{
    // Only the listed controls are drawn, without the page's background or its other widgets; the
    // caller fills the image first.
    QWidget *page = PageOf(F, Page);
    QPainter p(&Image);
    switch (Page) {
    case TPage::Plots:
        F.cvPlots->PaintToCanvas(p, InPage(page, F.cvPlots), true);
        F.scPlots->PaintToCanvas(p, InPage(page, F.scPlots), true, false, 0);
        F.rlPlotsTime->DrawTo(p, InPage(page, F.rlPlotsTime), true);
        F.rlPlotsVolt->DrawTo(p, InPage(page, F.rlPlotsVolt), true);
        break;
    case TPage::TwoD:
        F.cv2DComb->PaintToCanvas(p, InPage(page, F.cv2DComb), true);
        F.cl2D->DrawTo(p, InPage(page, F.cl2D), true);
        break;
    case TPage::ThreeD:
        F.cv3DComb->PaintToCanvas(p, InPage(page, F.cv3DComb), true);
        F.cl3D->DrawTo(p, InPage(page, F.cl3D), true);
        break;
    case TPage::Groups:
        F.cvGrps->PaintToCanvas(p, InPage(page, F.cvGrps), true);
        F.scGrps->PaintToCanvas(p, InPage(page, F.scGrps), true, false, 0);
        break;
    }
}

// Made at its first use, ended before the application.
std::unique_ptr<TAnalysisBench> &BenchHolder()
{
    // A local static would otherwise be destroyed after main has returned, when the application
    // object is already gone. Handing out the pointer itself lets main end the window earlier.
    static std::unique_ptr<TAnalysisBench> bench;
    return bench;
}

TAnalysisBench &Bench()
{
    std::unique_ptr<TAnalysisBench> &bench = BenchHolder();
    // Building the window is slow, so the four page benchmarks share one; it happens before their
    // timed loops.
    if (!bench) bench = std::make_unique<TAnalysisBench>();
    return *bench;
}

double Seconds(TTimer::time_point From)
{
    return std::chrono::duration<double>(TTimer::now() - From).count();
}

// Each iteration: one kind switch, one response-type switch, one full paint.
void BM_Page(benchmark::State &State, TPage Page)
{
    TAnalysisBench &b = Bench();
    // Has to come before Form is dereferenced, since it may be null when Error is set.
    if (!b.Error.empty()) {
        State.SkipWithError(b.Error.c_str());
        return;
    }
    TfmAnalysis &f = *b.Form;
    QWidget *page = PageOf(f, Page);
    // The page must be current and laid out before its size is taken for the image below.
    b.ShowPage(page);
    if (Page == TPage::ThreeD && !f.cb3DInterpolation->isChecked()) {
        State.SkipWithError("the 3D map is not interpolated");
        return;
    }
    const QString kinds[] = {QStringLiteral("Amplitude P1"), QStringLiteral("Peak Time P1"),
                             QStringLiteral("Scalar Prod.")};
    const QString types[] = {QStringLiteral("FOK"), QStringLiteral("SOK")};
    b.Choose(f.cbCheckType, types[1]);
    // The loop increases turn before using it, so it begins with kinds[1]. Starting from kinds[0]
    // makes the first kind switch a real change too.
    b.Choose(f.cbAnalyse, kinds[0]);
    QImage full(page->size(), QImage::Format_ARGB32_Premultiplied);
    double kind = 0, type = 0, paint = 0;
    int turn = 0;
    for (auto _ : State) {
        ++turn;
        auto start = TTimer::now();
        // Turns 1, 2, 3 choose entries 1, 2, 0, so no kind follows itself.
        b.Choose(f.cbAnalyse, kinds[turn % 3]);
        benchmark::DoNotOptimize(b.PaintPage(page));
        const double k = Seconds(start);

        start = TTimer::now();
        b.Choose(f.cbCheckType, types[turn % 2]);
        benchmark::DoNotOptimize(b.PaintPage(page));
        const double t = Seconds(start);

        start = TTimer::now();
        // The image is allocated once outside the loop, but clearing it belongs to the measured
        // full paint.
        full.fill(Qt::white);
        PaintInFull(f, Page, full);
        const double p = Seconds(start);
        kind += k, type += t, paint += p;
        // UseManualTime makes this the reported time: the sum of all three cases. The single cases
        // are visible only in the counters.
        State.SetIterationTime(k + t + p);
    }
    const double n = double(State.iterations());
    State.counters["kind_ms"] = benchmark::Counter(kind * 1000 / n);
    State.counters["type_ms"] = benchmark::Counter(type * 1000 / n);
    State.counters["paint_ms"] = benchmark::Counter(paint * 1000 / n);
    // A ratio of the totals over all iterations, not a mean of ratios: 300 ms of switches against
    // 120 ms of paints gives 2.5. It is 0 if no paint time was measured.
    State.counters["kind_ratio"] = benchmark::Counter(paint > 0 ? kind / paint : 0);
    // The goal is only written beside the result for comparison; exceeding it does not fail the
    // run.
    State.counters["kind_ratio_goal"] = 3;
    State.counters["type_ratio"] = benchmark::Counter(paint > 0 ? type / paint : 0);
    State.counters["type_ratio_goal"] = 3;
}
// Thirty turns are a multiple of three, so each analysis kind is chosen ten times.
BENCHMARK_CAPTURE(BM_Page, Plots, TPage::Plots)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Page, 2D, TPage::TwoD)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Page, 3D, TPage::ThreeD)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Page, Groups, TPage::Groups)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform's own screen is 800 x 800; the window wants 1280 x 1024.
    QTemporaryFile screen;
    // A platform chosen in the environment is left alone, and the screen file is then not used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen.open()) {
        screen.write(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // The platform plugin opens the file by its name, so the text must have left the write
        // buffer by then.
        screen.flush();
        // Qt reads this variable when the application object is constructed, so it must be set
        // before EnsureApplication.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    }
    EnsureApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Widgets must be gone before the application object, hence the window first and the
    // application after it.
    BenchHolder().reset();
    BenchApplication().reset();
    return 0;
}

// The kind switch on the 2D page of the same record taken from a database whose normals table
// holds a set of every switched kind: each switch selects the channel's normals again before
// the page is painted. The switch should stay within 3 times the full paint ("kind_ratio").
namespace {

// Rows of the four value definitions of one value type for the 241 segments of channel 1.
bool AddNormalSet(int ValType, QString &Error)
{
    // Database errors arrive as exceptions; they are turned into false and a message so that the
    // benchmark can skip with it.
    try {
        TTable t;
        t.SetDatabaseName(QStringLiteral("REDIVEDI"));
        t.SetTableName(QStringLiteral("normals.db"));
        t.Open();
        for (int k = 1; k <= 4; ++k) {
            // One 4-byte float for each of the 241 segments.
            QByteArray data(241 * 4, '\0');
            // Stored little-endian whatever the host's byte order. The values differ by definition
            // and segment: k = 1, s = 0 gives 1.1e-7, and k = 4, s = 6 gives 1.46e-7.
            for (int s = 0; s < 241; ++s)
                qToLittleEndian(float(1e-7 * (1 + k * 0.1 + s % 7 * 0.01)), data.data() + 4 * s);
            t.Append();
            t.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("bench"));
            // This field takes the segment count itself, not the index 6 that SetResolution gets.
            t.FieldByName(QStringLiteral("Res"))->SetAsInteger(241);
            t.FieldByName(QStringLiteral("StimType"))->SetAsInteger(int(kSecondOrderErg));
            t.FieldByName(QStringLiteral("StimDev"))->SetAsInteger(0);
            t.FieldByName(QStringLiteral("ViewAngle"))->SetAsFloat(30);
            t.FieldByName(QStringLiteral("Distortion"))->SetAsFloat(4);
            t.FieldByName(QStringLiteral("Channel"))->SetAsString(QStringLiteral("OD"));
            t.FieldByName(QStringLiteral("ValDef"))->SetAsInteger(k);
            t.FieldByName(QStringLiteral("ValType"))->SetAsInteger(ValType);
            t.FieldByName(QStringLiteral("AgeLow"))->SetAsInteger(0);
            t.FieldByName(QStringLiteral("AgeHigh"))->SetAsInteger(0);
            t.FieldByName(QStringLiteral("Data"))->SetAsBlob(data);
            t.Post();
        }
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    return true;
}

void BM_KindSwitchWithNormals(benchmark::State &State)
{
    TBenchOperatorFolder folder;
    QString error;
    // The && skips the database step when the folder is not ready. The error text then stays
    // empty, and the skip below uses its fixed message.
    bool ready =
        folder.ready && EnsurePrototypeDatabase(folder.OperatorFolder() + QStringLiteral("/Redivedi.pro"), &error);
    TScanData opened;
    auto dm = std::make_unique<TDM1>();
    if (ready) ready = dm->OpenDatabase(opened, QStringLiteral("SCAN"));
    if (!ready) {
        State.SkipWithError(error.isEmpty() ? "the working database does not open" : error.toStdString().c_str());
        return;
    }
    GeneralData().DBOpen = true;
    // P1 amplitude, P1 peak time, scalar product.
    for (int type : {1, 11, 20})
        if (!AddNormalSet(type, error)) {
            State.SkipWithError(error.toStdString().c_str());
            return;
        }
    QTemporaryDir dir;
    TScopedConfigIni progIni(&TGeneralData::ProgIni, dir.filePath(QStringLiteral("varuvoro.ini")));
    TScopedMfSwitches switches(TMfSwitches{.ProgramLongName = QStringLiteral("Mosquel")});
    // The form receives a plain pointer to the data module, so dm has to stay alive as long as the
    // form does.
    auto form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
    form->StartSelectorState = 2;
    form->SetData(SecondOrderRecord());
    form->resize(1280, 1024);
    form->show();
    form->DisplayCheck(false);
    form->pcView->setCurrentWidget(form->ts2D);
    QCoreApplication::processEvents();
    TAnalysisBench::Choose(form->cbCheckType, QStringLiteral("FOK"));
    // Mode 1 is taken as the sign that normals are in use. Without them the loop would time a
    // plain kind switch and miss the selection it is meant to measure.
    if (form->NormalReferenceMode != 1) {
        State.SkipWithError("the normals of the record are not selected");
        return;
    }
    // Each kind needs its set from the AddNormalSet calls above; a kind added here without one
    // would trip the check after the loop.
    const QString kinds[] = {QStringLiteral("Amplitude P1"), QStringLiteral("Peak Time P1"),
                             QStringLiteral("Scalar Prod.")};
    QImage image(form->ts2D->size(), QImage::Format_ARGB32_Premultiplied);
    QImage full(form->ts2D->size(), QImage::Format_ARGB32_Premultiplied);
    double kind = 0, paint = 0;
    int turn = 0, selected = 0;
    for (auto _ : State) {
        ++turn;
        auto start = TTimer::now();
        TAnalysisBench::Choose(form->cbAnalyse, kinds[turn % 3]);
        image.fill(Qt::white);
        form->ts2D->render(&image);
        const double k = Seconds(start);
        // Counted after the clock has been read, so the check adds nothing to the switch time.
        selected += form->NormalReferenceMode == 1;

        start = TTimer::now();
        full.fill(Qt::white);
        PaintInFull(*form, TPage::TwoD, full);
        const double p = Seconds(start);
        kind += k, paint += p;
        State.SetIterationTime(k + p);
    }
    // Each turn adds 1 only if normals were selected after the switch; 29 out of 30 is already an
    // error.
    if (selected != turn) State.SkipWithError("a kind switch found no normals");
    const double n = double(State.iterations());
    State.counters["kind_ms"] = benchmark::Counter(kind * 1000 / n);
    State.counters["paint_ms"] = benchmark::Counter(paint * 1000 / n);
    State.counters["kind_ratio"] = benchmark::Counter(paint > 0 ? kind / paint : 0);
    State.counters["kind_ratio_goal"] = 3;
    // The form goes before the data module it points to.
    form.reset();
    dm.reset();
    // GeneralData is shared by the whole process, so the flag is taken back once the data module
    // is gone.
    GeneralData().DBOpen = false;
}
BENCHMARK(BM_KindSwitchWithNormals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

} // namespace
