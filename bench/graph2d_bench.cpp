#include "bench/bench_application.h"
#include "common/plot/graph2d.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kSamples = 1000;

// A shown 800 x 300 plot with 6 channels of 1000 samples over a grid with captions, every
// pending paint done.
std::unique_ptr<TGraph2D> MakePlot()
{
    EnsureApplication();
    auto g = std::make_unique<TGraph2D>();
    g->resize(800, 300);
    g->SetSampleCount(kSamples);
    g->SetGridEnabled(true);
    g->SetFrameEnabled(true);
    g->SetCaption(0, "50 µV/div", clWhite, 8);
    g->SetCaption(5, "20 ms/div", clWhite, 8);
    for (int c = 1; c <= kChannels; ++c) {
        g->SetChanEnabled(c, true);
        g->SetChanVisible(c, true);
        g->SetChanOffset(c, 1.0f - 2.0f * float(c) / (kChannels + 1));
        std::vector<float> v(kSamples);
        for (int i = 0; i < kSamples; ++i)
            v[size_t(i)] = 0.2f * float(std::sin(i * 0.03 + c));
        g->SetValuesNoPaint(c, 1, kSamples, v.data());
    }
    g->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return g;
}

// One new sample on each of the 6 channels, drawn at once (the acquisition path); OnScreen adds
// the strip's paint into the window's backing store, as the event loop runs it.
void UpdateOneSampleOf6Channels(benchmark::State &state, bool OnScreen)
{
    auto g = MakePlot();
    std::array<float, kChannels> values{};
    std::array<const float *, kChannels> buffers{};
    for (int c = 0; c < kChannels; ++c)
        buffers[size_t(c)] = &values[size_t(c)];
    int index = 2;
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c)
            values[size_t(c)] = 0.2f * float(std::sin(index * 0.05 + c));
        g->SetAllChanValues(index, 1, buffers);
        if (OnScreen) QCoreApplication::processEvents();
        index = index >= kSamples - 1 ? 2 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UpdateOneSampleOf6Channels(benchmark::State &state)
{
    UpdateOneSampleOf6Channels(state, false);
}
BENCHMARK(BM_UpdateOneSampleOf6Channels);

void BM_UpdateOneSampleOf6ChannelsOnScreen(benchmark::State &state)
{
    UpdateOneSampleOf6Channels(state, true);
}
BENCHMARK(BM_UpdateOneSampleOf6ChannelsOnScreen);

// The same sample written channel by channel: six strips.
void BM_SetValueOn6Channels(benchmark::State &state)
{
    auto g = MakePlot();
    int index = 2;
    for (auto _ : state) {
        for (int c = 1; c <= kChannels; ++c)
            g->SetValue(c, index, 0.2f * float(std::sin(index * 0.05 + c)));
        index = index >= kSamples - 1 ? 2 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetValueOn6Channels);

// A look of the curves that differs from the last one: the next paint draws the whole plot
// anew instead of copying its kept picture.
void ChangeCurveLook(TGraph2D &g)
{
    g.SetChanColor(1, g.GetChanColor(1) == clGreen ? clLime : clGreen);
}

// The acquisition path against a full synchronous repaint of the shown plot (every curve drawn
// anew over the background), both timed in the same run and both up to the pixels in the
// window's backing store: the sample's strip drawn into the kept picture, then its paint event
// run by the event loop; the full repaint's paint run at once. The counter share_pct is the
// cost of one 6-channel sample as a share of a full repaint; share_pct_goal is its bound.
void BM_UpdateShareOfFullRepaint(benchmark::State &state)
{
    auto g = MakePlot();
    std::array<float, kChannels> values{};
    std::array<const float *, kChannels> buffers{};
    for (int c = 0; c < kChannels; ++c)
        buffers[size_t(c)] = &values[size_t(c)];
    using clock = std::chrono::steady_clock;
    clock::duration update{}, full{};
    int index = 2;
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c)
            values[size_t(c)] = 0.2f * float(std::sin(index * 0.05 + c));
        const auto t0 = clock::now();
        g->SetAllChanValues(index, 1, buffers);
        QCoreApplication::processEvents();
        const auto t1 = clock::now();
        ChangeCurveLook(*g);
        g->repaint();
        const auto t2 = clock::now();
        update += t1 - t0;
        full += t2 - t1;
        index = index >= kSamples - 1 ? 2 : index + 1;
    }
    const double n = double(state.iterations());
    const double updateUs = std::chrono::duration<double, std::micro>(update).count() / n;
    const double fullUs = std::chrono::duration<double, std::micro>(full).count() / n;
    state.counters["update_us"] = updateUs;
    state.counters["full_repaint_us"] = fullUs;
    state.counters["share_pct"] = fullUs > 0 ? 100.0 * updateUs / fullUs : 0.0;
    state.counters["share_pct_goal"] = 1;
}
BENCHMARK(BM_UpdateShareOfFullRepaint);

// A paint of the whole plot into an image: the cached background and all curves.
void BM_RepaintWholePlot(benchmark::State &state)
{
    auto g = MakePlot();
    QImage image(g->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        ChangeCurveLook(*g);
        g->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintWholePlot);

// A paint that finds the kept picture up to date (an exposed window): a copy.
void BM_RepaintKeptPicture(benchmark::State &state)
{
    auto g = MakePlot();
    QImage image(g->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        g->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintKeptPicture);

// The same with the background rebuilt first (after a change of grid, tags or captions).
void BM_RepaintWholePlotWithBackground(benchmark::State &state)
{
    auto g = MakePlot();
    QImage image(g->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        g->Redraw();
        g->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintWholePlotWithBackground);

// A printed plot: an A4 width at 300 dpi.
void BM_PaintToCanvas(benchmark::State &state)
{
    auto g = MakePlot();
    QImage page(2480, 1200, QImage::Format_RGB32);
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter p(&page);
        g->PaintToCanvas(p, QRect(100, 100, 2280, 1000), true, true, 118);
    }
}
BENCHMARK(BM_PaintToCanvas);

} // namespace
