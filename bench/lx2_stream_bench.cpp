// The data logger II's sample stream: one 31,744-byte chunk of two-module frames through the
// frame-wise parser, beside a plain loop that copies the same frames' eight channel values.
// The parser should take at most three times as long as the copy.
#include "devices/testkit/ftdi_frames.h"
#include "devices/testkit/sim_usb_lx2.h"
#include "devices/usblx2/usb_lx2.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int kChunk = 31744;
constexpr int kModules = 2;
constexpr int kSamples = 1000;

// Successive chunks of an endless stream: the frames cut at the chunk size come round again
// after as many chunks as a frame has bytes.
std::vector<QByteArray> Chunks()
{
    const int frame = LX2FrameLength(kModules);
    QByteArray stream;
    for (int s = 0; stream.size() < qsizetype(kChunk) * frame; ++s) {
        std::vector<uint16_t> values;
        for (int c = 0; c < 8; ++c)
            values.push_back(uint16_t(32768 + 37 * s + c));
        stream += TSimUsbLX2::SampleFrame(kModules, uint64_t(s), s == 0 ? 0x80 : 0, values);
    }
    std::vector<QByteArray> chunks;
    for (int i = 0; i < frame; ++i)
        chunks.push_back(stream.mid(qsizetype(i) * kChunk, kChunk));
    return chunks;
}

void FrameWiseParser(benchmark::State &State)
{
    TUSBLX2 lx2;
    const QByteArray info = FTDIFrame(LX2Address, LX2Cmd::SINFO, TSimUsbLX2::InfoPayload(kModules));
    lx2.DataReceived(reinterpret_cast<const uint8_t *>(info.constData()), int(info.size()));
    (void)lx2.SetADParameters(0xFF, kSamples, 0.001, 0, 0.0f, omAuto, 1);
    lx2.SetAIMode(aiSampling);
    const std::vector<QByteArray> chunks = Chunks();
    size_t next = 0;
    for (auto _ : State) {
        const QByteArray &chunk = chunks[next];
        next = (next + 1) % chunks.size();
        lx2.DataReceived(nullptr, reinterpret_cast<const uint8_t *>(chunk.constData()), int(chunk.size()));
    }
    // A block error would skip the rest of a chunk and flatter the time.
    if (lx2.ErrorFlag()) State.SkipWithError(lx2.LastErrorText().toStdString().c_str());
    State.SetBytesProcessed(int64_t(State.iterations()) * kChunk);
}
BENCHMARK(FrameWiseParser);

void PlainCopy(benchmark::State &State)
{
    const int frame = LX2FrameLength(kModules);
    const std::vector<QByteArray> chunks = Chunks();
    std::array<std::vector<uint16_t>, 8> out;
    for (auto &channel : out)
        channel.assign(kSamples, 0);
    size_t next = 0;
    for (auto _ : State) {
        const auto *p = reinterpret_cast<const uint8_t *>(chunks[next].constData());
        next = (next + 1) % chunks.size();
        int sample = 0;
        for (int at = 0; at + frame <= kChunk; at += frame) {
            for (int c = 0; c < 8; ++c)
                out[size_t(c)][size_t(sample)] = uint16_t(p[at + 16 + 3 * c] | p[at + 17 + 3 * c] << 8);
            sample = (sample + 1) % kSamples;
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kChunk);
}
BENCHMARK(PlainCopy);

} // namespace
