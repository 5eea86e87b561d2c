/*
 * Exercises PCM output through three kinds of target: the ALSA backend with a device that does not
 * exist, ALSA's file plugin, and a recording backend. A caller opens a stream with a callback and
 * writes blocks, and the stream gives each finished block back through that callback, possibly on
 * another thread. TDoneLog gathers the tags of those blocks under a lock so the tests can wait for
 * them and check their order. Samples stay in the caller's buffers, which therefore have to
 * outlive the stream's use of them.
 */
#include "platform/sound/alsa_pcm_backend.h"
#include "platform/sound/recording_pcm_backend.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Fills in the derived fields for 16-bit mono: 2 bytes per frame, so 8000 Hz gives 16000 bytes per
// second.
TPcmFormat MonoFormat(int rate)
{
    return TPcmFormat{rate, 1, 16, 2, 2 * rate};
}

// Collects the blocks an output hands back, from whatever thread.
class TDoneLog
{
public:
    // The callback holds a bare pointer to this log, so the log has to outlive the output. The
    // tests declare it before the output, which destroys it later.
    TPcmDone Callback()
    {
        return [this](TPcmBlock *block) {
            std::lock_guard lock(m_mutex);
            m_tags.push_back(block->Tag);
            m_changed.notify_all();
        };
    }
    // Returns false if fewer than count blocks are back after 10 seconds. The predicate is tested
    // under the lock before sleeping, so blocks that returned earlier are counted too.
    bool WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_tags.size() >= count; });
    }
    // Returns a copy, so the caller can read it while another thread goes on adding tags.
    std::vector<int> Tags()
    {
        std::lock_guard lock(m_mutex);
        return m_tags;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_tags;
};

TEST(SoundFormat, OnlyConsistentSixteenBitMonoOrStereoPlays)
{
    struct Case
    {
        TPcmFormat format;
        bool playable;
    };
    // A playable row has a frame size of 2 bytes times the channels and a byte rate of frame size
    // times sample rate. Stereo at 8000 Hz needs 4 bytes and 32000, so the row with 2 and 16000
    // fails. The last row multiplies out correctly, -1 times 2 being -2, and is refused for its
    // negative rate.
    const Case cases[] = {
        {{8000, 1, 16, 2, 16000}, true}, {{44100, 2, 16, 4, 176400}, true}, {{0, 1, 16, 2, 0}, false},
        {{8000, 1, 8, 1, 8000}, false},  {{8000, 3, 16, 6, 48000}, false},  {{8000, 2, 16, 2, 16000}, false},
        {{8000, 1, 16, 2, 8000}, false}, {{-1, 1, 16, 2, -2}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPlayablePcmFormat(c.format), c.playable)
            << c.format.SamplesPerSec << " Hz, " << c.format.Channels << " ch, " << c.format.BitsPerSample << " bit";
}

TEST(SoundAlsa, AMissingDeviceGivesTheNullDeviceThatHandsEveryBlockBack)
{
    TAlsaPcmBackend backend(QStringLiteral("ostrel_no_such_device"));
    EXPECT_GE(backend.DeviceCount(), 1);
    TPcmCaps caps;
    EXPECT_EQ(backend.GetCaps(caps), kPcmNoError);
    EXPECT_FALSE(caps.ProductName.isEmpty());

    TDoneLog done;
    std::unique_ptr<TPcmOutput> output;
    ASSERT_EQ(backend.Open(MonoFormat(8000), done.Callback(), output), kPcmNoError);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->DeviceName(), QStringLiteral("null device"));
    std::vector<int16_t> samples(100, 7);
    TPcmBlock block{samples.data(), int(samples.size()), 3};
    EXPECT_EQ(output->Prepare(block), kPcmNoError);
    EXPECT_EQ(output->Write(block), kPcmNoError);
    // No WaitFor is needed, because the null device runs the callback on the calling thread before
    // Write returns.
    EXPECT_EQ(done.Tags(), std::vector<int>{3}) << "handed back within Write";
    EXPECT_EQ(output->Reset(), kPcmNoError);
    EXPECT_EQ(output->Unprepare(block), kPcmNoError);
}

TEST(SoundAlsa, AFormatNoDevicePlaysIsRefused)
{
    TAlsaPcmBackend backend(QStringLiteral("ostrel_no_such_device"));
    std::unique_ptr<TPcmOutput> output;
    // The format is checked before any fallback: a rate of 0 is an error even though the null
    // device could stand in, and output stays empty.
    EXPECT_EQ(backend.Open(MonoFormat(0), nullptr, output), kPcmBadFormat);
    EXPECT_FALSE(output);
}

// ALSA's own file plugin stands in for a card: it writes what the device would play.
class SoundAlsaFile : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only leaves that function. The macro stops here
        // too, so no path is built on a folder that was not set up.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        m_file = m_dir.filePath(QStringLiteral("out.raw"));
    }
    QString Device() const { return QStringLiteral("file:FILE=%1,FORMAT=raw").arg(m_file); }

    QString m_file;
};

TEST_F(SoundAlsaFile, StreamsTheBlocksInOrderOnItsThread)
{
    TAlsaPcmBackend backend(Device());
    TDoneLog done;
    std::unique_ptr<TPcmOutput> output;
    ASSERT_EQ(backend.Open(MonoFormat(8000), done.Callback(), output), kPcmNoError);
    // Without a usable ALSA configuration the open still succeeds, but with the null device, which
    // would write no file to compare.
    if (output->DeviceName() == QStringLiteral("null device")) GTEST_SKIP() << "no ALSA configuration";
    EXPECT_EQ(output->DeviceName(), QStringLiteral("ALSA ") + Device());

    std::vector<std::vector<int16_t>> blocks;
    for (int b = 0; b < 3; ++b) {
        // Each block covers its own range of values: the first runs from -15384 to -14585, the
        // second starts at -14384. A swapped, lost or repeated block therefore changes the bytes
        // in the file.
        std::vector<int16_t> samples(800);
        for (int i = 0; i < int(samples.size()); ++i)
            samples[i] = int16_t((b + 1) * 1000 + i - 32768 / 2);
        blocks.push_back(samples);
    }
    // The headers point into the sample vectors and are themselves written by reference. Both
    // lists are complete before the first Write, so no later growth can move them.
    std::vector<TPcmBlock> headers;
    for (int b = 0; b < 3; ++b)
        headers.push_back({blocks[b].data(), int(blocks[b].size()), b + 1});
    for (TPcmBlock &header : headers)
        ASSERT_EQ(output->Write(header), kPcmNoError);
    ASSERT_TRUE(done.WaitFor(3));
    EXPECT_EQ(done.Tags(), (std::vector<int>{1, 2, 3}));
    // Closing the output first leaves nothing still to be written when the file is read.
    output.reset();

    QByteArray expected;
    for (const auto &samples : blocks)
        expected.append(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 2));
    EXPECT_EQ(ReadBytes(m_file), expected);
}

TEST_F(SoundAlsaFile, ResetHandsBackEveryBlockOnce)
{
    TAlsaPcmBackend backend(Device());
    TDoneLog done;
    std::unique_ptr<TPcmOutput> output;
    ASSERT_EQ(backend.Open(MonoFormat(8000), done.Callback(), output), kPcmNoError);
    if (output->DeviceName() == QStringLiteral("null device")) GTEST_SKIP() << "no ALSA configuration";

    // At 8000 Hz one block lasts half a second, so 40 of them make 20 seconds of sound, all
    // sharing one buffer. That gives Reset plenty of queued blocks to return.
    std::vector<int16_t> samples(4000, 100);
    std::vector<TPcmBlock> headers;
    for (int b = 1; b <= 40; ++b)
        headers.push_back({samples.data(), int(samples.size()), b});
    for (TPcmBlock &header : headers)
        ASSERT_EQ(output->Write(header), kPcmNoError);
    EXPECT_EQ(output->Reset(), kPcmNoError);
    std::vector<int> tags = done.Tags();
    ASSERT_EQ(tags.size(), 40u) << "Reset returns once all are back";
    // The order of return is left open here. With exactly 40 tags, a sorted list that equals 1 to
    // 40 rules out both missing and doubled blocks.
    std::sort(tags.begin(), tags.end());
    for (int b = 1; b <= 40; ++b)
        EXPECT_EQ(tags[b - 1], b);

    // The stream plays on after a reset.
    TPcmBlock again{samples.data(), 10, 99};
    ASSERT_EQ(output->Write(again), kPcmNoError);
    // The log still holds the 40 earlier tags, so the new block is the 41st.
    ASSERT_TRUE(done.WaitFor(41));
    EXPECT_EQ(done.Tags().back(), 99);

    // A block without samples is refused with an error code instead of being queued.
    TPcmBlock odd{samples.data(), 0, 100};
    EXPECT_EQ(output->Write(odd), kPcmInvalidParam);
}

TEST(SoundBackend, AScopedBackendIsInForceForItsLifetime)
{
    TPcmBackend *system = &PcmBackend();
    {
        TRecordingPcmBackend recording;
        // Declared after the recording backend and so destroyed before it, which puts the former
        // backend back while the recording one still exists.
        TScopedPcmBackend scope(recording);
        EXPECT_EQ(&PcmBackend(), &recording);
    }
    EXPECT_EQ(&PcmBackend(), system);
}

TEST(SoundRecording, RecordsBlocksAndHandsThemBackWhenTold)
{
    TRecordingPcmBackend backend;
    TDoneLog done;
    std::unique_ptr<TPcmOutput> output;
    ASSERT_EQ(backend.Open(MonoFormat(1000), done.Callback(), output), kPcmNoError);
    EXPECT_EQ(backend.OpenStreams(), 1);
    int16_t a[] = {1, 2, 3};
    int16_t b[] = {-4};
    TPcmBlock first{a, 3, 1};
    TPcmBlock second{b, 1, 2};
    output->Write(first);
    output->Write(second);
    EXPECT_EQ(backend.Pending(), 2);
    EXPECT_TRUE(done.Tags().empty());

    // From another thread, as a device would.
    std::thread device([&] { backend.CompleteNext(); });
    // After the join the callback has finished, so the tag can be checked without waiting.
    device.join();
    EXPECT_EQ(done.Tags(), std::vector<int>{1});
    // Reset returns the block still pending through the callback, which leaves nothing for
    // CompleteNext.
    EXPECT_EQ(output->Reset(), kPcmNoError);
    EXPECT_EQ(done.Tags(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(backend.CompleteNext());
    EXPECT_EQ(backend.Played(), (QList<QVector<int16_t>>{{1, 2, 3}, {-4}}));
    EXPECT_EQ(backend.Resets(), 1);

    output->Write(first);
    output.reset();
    EXPECT_EQ(backend.Pending(), 0) << "a closed stream drops its blocks";
    EXPECT_EQ(backend.OpenStreams(), 0);
    // The third write never reaches the callback: destroying the stream, unlike Reset, discards
    // pending blocks silently.
    EXPECT_EQ(done.Tags().size(), 2u);
}

} // namespace
