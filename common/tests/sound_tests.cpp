/*
 * Checks PCM output slots, wave parsing, wave playback and the alarm timer dialog without a sound
 * card. A TRecordingPcmBackend, installed for the lifetime of a TScopedPcmBackend, records the
 * formats opened and the blocks written; a block stays out until the test completes it, unless
 * CompleteAtOnce is set. The slot tests ask TAudio for a buffer, fill it and queue it, while the
 * player tests build RIFF images with WaveImage and Samples16 and compare what reaches the
 * backend. The dialog tests run the blocking Execute through ExecuteWith, whose script runs inside
 * the event loop, and call the timer slot directly instead of waiting for seconds to pass.
 */
#include "common/controls/col_bit_btn.h"
#include "common/controls/enhanced_edit.h"
#include "common/dialogs/context_help_hook.h"
#include "common/sound/alarm_timer_form.h"
#include "common/sound/audio.h"
#include "common/sound/player_wave.h"
#include "platform/clock/clock.h"
#include "platform/sound/recording_pcm_backend.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Sound output on the recording backend; no card and no real time involved.
class AudioSlots : public ::testing::Test
{
protected:
    // Only the rate is set; queuing the first block opens the device, so tests need not call Open.
    AudioSlots() { m_audio.SetFormat(8000); }
    // Whatever a test left playing comes back, so closing does not wait for it.
    ~AudioSlots() override { m_backend.CompleteAll(); }

    // Fills a slot of Count samples and queues it; the slot number.
    int Queue(int Count, int16_t Value = 1)
    {
        int16_t *data = nullptr;
        // On failure the slot is 0 and data is null, so the fill below must not run.
        const int slot = m_audio.GetBuffer(Count, data);
        if (!slot) return 0;
        std::fill(data, data + Count, Value);
        // A refused block fails the test but does not stop it, and the slot number is still
        // returned.
        EXPECT_TRUE(m_audio.PlayBuffer(slot));
        return slot;
    }

    // The order matters: the scope installs the backend before m_audio is built, and since members
    // go in reverse order, m_audio is destroyed while the backend is still there. The destructor
    // body runs before all of that, which is why CompleteAll comes in time.
    TRecordingPcmBackend m_backend;
    TScopedPcmBackend m_scope{m_backend};
    TAudio m_audio;
};

TEST_F(AudioSlots, OutputNeedsADeviceWithReadableCapabilities)
{
    // The first three fields set up the backend, the last two are the answers expected from
    // QueryDevice and Open.
    struct Case
    {
        int devices;
        bool caps;
        int openResult;
        bool query;
        bool open;
    };
    // No device, or two whose capabilities cannot be read, fail at the query already. In the last
    // row the query succeeds and only opening is refused.
    const Case cases[] = {
        {1, true, kPcmNoError, true, true},
        {0, true, kPcmNoError, false, false},
        {2, false, kPcmNoError, false, false},
        {1, true, kPcmNoDriver, true, false},
    };
    for (const Case &c : cases) {
        TRecordingPcmBackend backend;
        backend.Devices = c.devices;
        backend.CapsReadable = c.caps;
        backend.OpenResult = c.openResult;
        // Takes the place of the fixture's backend for one round. It is declared after backend and
        // before audio, so audio goes first and the backend last.
        TScopedPcmBackend scope(backend);
        TAudio audio;
        audio.SetFormat(22050);
        EXPECT_EQ(audio.QueryDevice(), c.query) << c.devices << " devices";
        EXPECT_TRUE(audio.Queried());
        EXPECT_EQ(audio.Open(), c.open);
        // Any non-null address will do, as it is never dereferenced: it shows that GetBuffer
        // itself sets the pointer to null when it fails.
        int16_t *data = reinterpret_cast<int16_t *>(&audio);
        EXPECT_EQ(audio.GetBuffer(10, data) != 0, c.open);
        EXPECT_EQ(data != nullptr, c.open);
    }
}

TEST_F(AudioSlots, OpensMonoSixteenBitAtTheRateSet)
{
    ASSERT_TRUE(m_audio.Open());
    ASSERT_EQ(m_backend.Opened().size(), 1);
    const TPcmFormat format = m_backend.Opened().first();
    // The rate is the fixture's. One channel of 16 bits makes a 2-byte frame, and 8000 * 2 gives
    // 16000 bytes per second.
    EXPECT_EQ(format.SamplesPerSec, 8000);
    EXPECT_EQ(format.Channels, 1);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(format.BlockAlign, 2);
    EXPECT_EQ(format.AvgBytesPerSec, 16000);
    EXPECT_TRUE(m_audio.Open()) << "open stays open";
    EXPECT_EQ(m_backend.Opened().size(), 1);
}

TEST_F(AudioSlots, TheSixthBlockQueuedFasterThanPlayedFindsNoSlot)
{
    // Nothing is completed here, so each block keeps its slot and the next request moves on to the
    // following one. The tags seen by the backend are these slot numbers.
    for (int expected = 1; expected <= 5; ++expected)
        EXPECT_EQ(Queue(100), expected);
    EXPECT_EQ(m_audio.BusyCount(), 5);
    int16_t *data = nullptr;
    EXPECT_EQ(m_audio.GetBuffer(100, data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(m_backend.PlayedTags(), QList<int>({1, 2, 3, 4, 5}));

    // The device hands a block back on its own thread.
    std::thread device([this] { m_backend.CompleteNext(); });
    // Joining first makes sure the completion has happened before the count is read. The oldest
    // block comes back first, so slot 1 is free and is handed out next.
    device.join();
    EXPECT_EQ(m_audio.BusyCount(), 4);
    EXPECT_FALSE(m_audio.SlotPlaying(1));
    EXPECT_EQ(Queue(100), 1);
}

TEST_F(AudioSlots, AnIdleSlotOfTheSameLengthIsReusedAsItIs)
{
    // Completing a block frees the slot for use but keeps its buffer and length, so a second
    // request for 64 samples finds it matching and gets the same address.
    int16_t *first = nullptr;
    ASSERT_EQ(m_audio.GetBuffer(64, first), 1);
    ASSERT_TRUE(m_audio.PlayBuffer(1));
    m_backend.CompleteAll();
    int16_t *again = nullptr;
    EXPECT_EQ(m_audio.GetBuffer(64, again), 1);
    EXPECT_EQ(again, first) << "not prepared anew";
}

TEST_F(AudioSlots, ANewLengthTakesAFreshSlotFirstThenPreparesAnIdleOneAnew)
{
    // Slot 1 ends up idle with 100 samples. A request for 50 does not match it, and the unprepared
    // slot 2 is preferred to preparing slot 1 again.
    EXPECT_EQ(Queue(100), 1);
    m_backend.CompleteAll();
    int16_t *data = nullptr;
    EXPECT_EQ(m_audio.GetBuffer(50, data), 2) << "a slot without a header before an idle one";
    EXPECT_EQ(m_audio.SlotCountOf(2), 50);

    // Leaves no slot unprepared: 3 to 5 hold 10 samples and 2 is about to play. None is 70 long,
    // so the search falls back to the first idle slot, and slot 1 goes from 100 to 70 samples.
    for (int slot = 3; slot <= 5; ++slot)
        ASSERT_EQ(m_audio.PrepareBuffer(slot, 10), kPcmNoError);
    ASSERT_TRUE(m_audio.PlayBuffer(2));
    EXPECT_EQ(m_audio.GetBuffer(70, data), 1) << "the first idle slot, prepared for the new length";
    EXPECT_EQ(m_audio.SlotCountOf(1), 70);
    EXPECT_TRUE(m_audio.SlotPrepared(1));
    EXPECT_EQ(m_audio.SlotCountOf(2), 50) << "the playing slot is left alone";
}

TEST_F(AudioSlots, AFailedPreparationLeavesTheSlotForTheNext)
{
    // Only tag 1 is refused, so GetBuffer has to go on to slot 2 instead of giving up.
    m_backend.PrepareResult = [](int tag) { return tag == 1 ? kPcmNoMemory : kPcmNoError; };
    int16_t *data = nullptr;
    EXPECT_EQ(m_audio.GetBuffer(20, data), 2);
    EXPECT_FALSE(m_audio.SlotPrepared(1));
    EXPECT_FALSE(m_audio.PlayBuffer(1)) << "not prepared";
    // Asked for directly, the slot passes on the backend's own code, and LastResult keeps it.
    EXPECT_EQ(m_audio.PrepareBuffer(1, 20), kPcmNoMemory);
    EXPECT_EQ(m_audio.LastResult(), kPcmNoMemory);
}

TEST_F(AudioSlots, SamplesAreScaledToSixteenBitsAndClippedBeyondTwelve)
{
    // Each sample is multiplied by 16 and then limited to the range of int16_t. So 2047 gives
    // 32752 and -2048 gives exactly -32768, but 2048 would give 32768 and is clipped to 32767.
    const QVector<int16_t> in{0, 1, -1, 2047, -2048, 2048, 3000, -2049, -5000, 32767, -32768};
    const QVector<int16_t> out{0, 16, -16, 32752, -32768, 32767, 32767, -32768, -32768, 32767, -32768};
    int16_t *data = nullptr;
    const int slot = m_audio.GetBuffer(int(in.size()), data);
    ASSERT_NE(slot, 0);
    // The buffer takes the samples unscaled; the factor of 16 shows only in what the backend
    // receives.
    std::copy(in.begin(), in.end(), data);
    ASSERT_TRUE(m_audio.PlayBuffer(slot));
    ASSERT_EQ(m_backend.Played().size(), 1);
    EXPECT_EQ(m_backend.Played().first(), out);
}

TEST_F(AudioSlots, PlayBufferRefusesWhatCannotBeQueued)
{
    EXPECT_FALSE(m_audio.PlayBuffer(1)) << "closed";
    ASSERT_EQ(Queue(10), 1);
    EXPECT_FALSE(m_audio.PlayBuffer(1)) << "playing";
    // Slots are numbered from 1 to 5, so 0 and 6 lie just outside at either end.
    EXPECT_FALSE(m_audio.PlayBuffer(0));
    EXPECT_FALSE(m_audio.PlayBuffer(6));
    EXPECT_FALSE(m_audio.PlayBuffer(2)) << "no samples";
    // While a block is out its samples still belong to the device, so neither preparing nor
    // freeing may touch them: the first returns an error, the second leaves the slot as it was.
    EXPECT_EQ(m_audio.PrepareBuffer(1, 10), kPcmStillPlaying);
    m_audio.FreeBuffer(1);
    EXPECT_EQ(m_audio.SlotCountOf(1), 10) << "a playing slot keeps its samples";

    int16_t *data = nullptr;
    EXPECT_EQ(m_audio.GetBuffer(0, data), 0);
    EXPECT_EQ(m_audio.GetBuffer(-3, data), 0);
    // Slot 1 is still playing, so the next request gets slot 2. A block whose write failed will
    // never be completed, so a playing mark left on it would keep the slot busy until Close.
    m_backend.WriteResult = kPcmError;
    ASSERT_EQ(m_audio.GetBuffer(10, data), 2);
    EXPECT_FALSE(m_audio.PlayBuffer(2));
    EXPECT_FALSE(m_audio.SlotPlaying(2)) << "cleared again after the write error";
}

TEST_F(AudioSlots, CloseGivesUpOnBlocksThatNeverCompleteAfterThreeSeconds)
{
    // Close measures its limit on this clock, so three seconds can pass without the test really
    // waiting for them.
    TTestClock clock;
    TScopedClock scopedClock(clock);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Queue(100), 0);
    // Time passes only while Close processes messages, and stops at 3 s: returning earlier
    // would leave the clock short of it, waiting for more would never end.
    QTimer advance;
    int steps = 0;
    QObject::connect(&advance, &QTimer::timeout, [&] {
        if (clock.NowMs() >= 3000) return;
        clock.Advance(500);
        ++steps;
    });
    // An interval of 0 fires whenever the event loop runs, that is, each time Close processes
    // messages.
    advance.start(0);
    m_audio.Close();
    advance.stop();
    EXPECT_EQ(clock.NowMs(), 3000);
    // Six steps of 500 ms make up the 3000 ms.
    EXPECT_EQ(steps, 6);
    // Giving up means one reset, a closed stream and empty slots: none stays marked as playing
    // although no block was ever completed.
    EXPECT_EQ(m_backend.Resets(), 1);
    EXPECT_EQ(m_backend.OpenStreams(), 0);
    EXPECT_FALSE(m_audio.IsOpen());
    EXPECT_EQ(m_audio.BusyCount(), 0);
    for (int slot = 1; slot <= TAudio::SlotCount; ++slot) {
        EXPECT_EQ(m_audio.SlotCountOf(slot), 0);
        EXPECT_FALSE(m_audio.SlotPrepared(slot));
    }
}

TEST_F(AudioSlots, CloseReturnsOnceTheLastBlockIsBack)
{
    TTestClock clock;
    TScopedClock scopedClock(clock);
    ASSERT_NE(Queue(100), 0);
    ASSERT_NE(Queue(100), 0);
    // Posted before Close but run by it: the clock jumps to 1000 and both blocks come back from
    // another thread. Close must then return at 1000 ms and not use up the rest of its three
    // seconds.
    QTimer::singleShot(0, [&] {
        clock.Advance(1000);
        std::thread device([this] { m_backend.CompleteAll(); });
        device.join();
    });
    m_audio.Close();
    EXPECT_EQ(clock.NowMs(), 1000);
    EXPECT_EQ(m_backend.OpenStreams(), 0);

    // Opened again on the next block.
    EXPECT_EQ(Queue(100), 1);
    // One stream from before Close and one for the block just queued.
    EXPECT_EQ(m_backend.Opened().size(), 2);
}

TEST_F(AudioSlots, OnTheNullDeviceEveryBlockIsPlayedAtOnce)
{
    // A block is back before the next request, so slot 1 is idle again with the matching length of
    // 100, and all twenty blocks go through it.
    m_backend.CompleteAtOnce = true;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Queue(100), 1);
    EXPECT_EQ(m_audio.BusyCount(), 0);
    EXPECT_EQ(m_backend.Played().size(), 20);
}

TEST(AudioOut, OneInstanceForTheProgram)
{
    EXPECT_EQ(&AudioOut(), &AudioOut());
}

// A RIFF wave image; DataId lets a test spell the data chunk differently.
QByteArray WaveImage(int channels, quint32 rate, int bits, const QByteArray &data, const QByteArray &dataId = "data",
                     quint32 dataSize = 0xFFFFFFFF)
{
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // Bytes per frame: two channels of 16 bits give 4, two of 8 bits give 2.
    const int align = channels * bits / 8;
    // The format chunk: its size of 16, tag 1 for PCM, channels, rate, bytes per second, frame
    // size and bits. The bytes per second are computed in quint32 and wrap for very large rates:
    // 0x40000000 * 4 is written as 0.
    QByteArray image = "WAVEfmt " + u32(16) + u16(1) + u16(quint16(channels)) + u32(rate) + u32(rate * quint32(align)) +
                       u16(quint16(align)) + u16(quint16(bits));
    // An odd-sized chunk of another kind, padded, before the samples.
    image += "LIST" + u32(3) + "abc" + QByteArray(1, 0);
    // The default 0xFFFFFFFF means the true size; any other value is written as given, so an image
    // can claim more data than it holds.
    image += dataId + u32(dataSize == 0xFFFFFFFF ? quint32(data.size()) : dataSize) + data;
    // The RIFF size counts everything after the size field, including the WAVE mark.
    return "RIFF" + u32(quint32(image.size())) + image;
}

QByteArray Samples16(std::initializer_list<qint16> values)
{
    QByteArray b;
    // Writes the low byte first, as wave files store samples, whatever the byte order of the host.
    for (qint16 v : values) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        b.append(bytes, 2);
    }
    return b;
}

TEST(WaveImage, ReadsEightAndSixteenBitPcm)
{
    TPcmFormat format;
    std::vector<int16_t> samples;
    ASSERT_TRUE(ParseWaveImage(WaveImage(1, 11025, 16, Samples16({0, -1, 32767, -32768})), format, samples));
    EXPECT_EQ(samples, (std::vector<int16_t>{0, -1, 32767, -32768}));
    EXPECT_EQ(format.SamplesPerSec, 11025);
    EXPECT_EQ(format.Channels, 1);
    EXPECT_EQ(format.AvgBytesPerSec, 22050);

    // Eight-bit samples are unsigned with silence at 0x80, and come out as (v - 128) * 256: 0x00
    // gives -32768, 0xff gives 127 * 256 = 32512 and 0x01 gives -32512. The upper-case chunk name
    // is accepted as well.
    ASSERT_TRUE(ParseWaveImage(WaveImage(2, 8000, 8, QByteArray("\x00\x80\xff\x01", 4), "DATA"), format, samples));
    EXPECT_EQ(samples, (std::vector<int16_t>{-32768, 0, 32512, -32512}));
    EXPECT_EQ(format.Channels, 2);
    // The format describes the samples after widening: 2 channels of 2 bytes make 4, and 8000 * 4
    // = 32000, although the image itself says 2 and 16000.
    EXPECT_EQ(format.BlockAlign, 4);
    EXPECT_EQ(format.AvgBytesPerSec, 32000);
}

TEST(WaveImage, RefusesWhatItCannotPlayAndTrustsNoSize)
{
    TPcmFormat format;
    std::vector<int16_t> samples;
    const QByteArray good = WaveImage(1, 8000, 16, Samples16({1, 2, 3}));
    // A data size beyond the image: only what is there, whole frames only.
    ASSERT_TRUE(ParseWaveImage(WaveImage(1, 8000, 16, Samples16({5, 6}) + "x", "data", 1000000), format, samples));
    // Five bytes are present: two whole frames, and a single x that is dropped.
    EXPECT_EQ(samples, (std::vector<int16_t>{5, 6}));

    QByteArray notWave = good;
    // Offset 8 holds the form type, after RIFF and the size.
    notWave.replace(8, 4, "AVI ");
    QByteArray compressed = good;
    // Offset 20 is the format tag: 12 bytes of RIFF header and 8 of chunk header come before it.
    // Any tag but 1 is not plain PCM.
    compressed[20] = 2;
    // The two cut images end at different places: 11 bytes are one short of the RIFF header, and
    // 40 bytes end right after the LIST name at offset 36, so no data chunk is reached. The built
    // ones have 24 bits, three channels, a rate of zero and no samples.
    const QByteArray cases[] = {
        QByteArray(),
        good.left(11),
        notWave,
        compressed,
        WaveImage(1, 8000, 24, QByteArray(6, 1)),
        WaveImage(3, 8000, 16, QByteArray(12, 1)),
        WaveImage(1, 0, 16, Samples16({1})),
        WaveImage(1, 8000, 16, QByteArray()),
        good.left(40),
    };
    for (const QByteArray &image : cases)
        EXPECT_FALSE(ParseWaveImage(image, format, samples)) << image.toHex().toStdString();
}

// Rates whose byte rate passes the range of int (stereo 0x40000000 gives exactly 2^32).
TEST(WaveImage, RefusesAHostileRateAndKeepsTheFormat)
{
    // A valid format from an earlier image, which a refusal must leave as it is. The rate 384001
    // differs from the others: its byte rate, 768002 in mono, fits an int, so it is refused for
    // the rate itself.
    const TPcmFormat before{44100, 2, 16, 4, 176400};
    for (const quint32 rate : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x40000000u, 384001u})
        for (const int channels : {1, 2}) {
            TPcmFormat format = before;
            // The leftover sample shows that a refusal empties the vector, unlike the format.
            std::vector<int16_t> samples{7};
            EXPECT_FALSE(ParseWaveImage(WaveImage(channels, rate, 16, Samples16({1, 2, 3, 4})), format, samples))
                << rate;
            EXPECT_TRUE(samples.empty());
            EXPECT_EQ(format.SamplesPerSec, before.SamplesPerSec) << rate << " x " << channels;
            EXPECT_EQ(format.Channels, before.Channels) << rate << " x " << channels;
            EXPECT_EQ(format.AvgBytesPerSec, before.AvgBytesPerSec) << rate << " x " << channels;
        }
}

TEST(PlayerWave, TheHeaderTemplateIsAnEmptyMonoSixteenBitImage)
{
    TPlayerWave player;
    // The pieces with zero bytes need their length given, as QByteArray would otherwise stop at
    // the first zero.
    const QByteArray expected = QByteArray("RIFF") + QByteArray("\x30\0\0\0", 4) + "WAVEfmt " +
                                QByteArray("\x10\0\0\0\x01\0\x01\0", 8) + QByteArray(8, 0) +
                                QByteArray("\x02\0\x10\0", 4) + "DATA" + QByteArray(4, 0);
    EXPECT_EQ(player.WaveHeader, expected);
    EXPECT_EQ(player.WhereWave, wwInFile);
    EXPECT_FALSE(player.Loop);
    EXPECT_FALSE(player.Async);
    EXPECT_TRUE(player.MemoryImage.isEmpty());

    // Filled in, the template plays from memory.
    TRecordingPcmBackend backend;
    backend.CompleteAtOnce = true;
    TScopedPcmBackend scope(backend);
    // The template is 44 bytes long and the samples follow it. Still to be filled in are the rate
    // at offset 24, the bytes per second at 28 (8000 * 2) and the data size at 40 (two samples, 4
    // bytes).
    QByteArray image = player.WaveHeader + Samples16({7, 8});
    qToLittleEndian<quint32>(8000, image.data() + 24);
    qToLittleEndian<quint32>(16000, image.data() + 28);
    qToLittleEndian<quint32>(4, image.data() + 40);
    player.WhereWave = wwInRAM;
    player.MemoryImage = image;
    EXPECT_TRUE(player.Play());
    ASSERT_EQ(backend.Played().size(), 1);
    // The player passes samples on unchanged; TAudio would have made 112 and 128 of them.
    EXPECT_EQ(backend.Played().first(), (QVector<int16_t>{7, 8}));
}

// Gives each test a player set to a four-sample mono file in a temporary folder.
class PlayerWaveFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("note.wav"));
        WriteBytes(m_file, WaveImage(1, 8000, 16, Samples16({1, 2, 3, 4})));
        m_player.WaveName = m_file;
    }

    // The folder, the backend and its scope are declared before the player, so they outlive it.
    QTemporaryDir m_dir;
    QString m_file;
    TRecordingPcmBackend m_backend;
    TScopedPcmBackend m_scope{m_backend};
    TPlayerWave m_player;
};

TEST_F(PlayerWaveFile, AsyncPlaysBehindTheCaller)
{
    // Play returns while its block is still out, so IsPlaying stays true until the device thread
    // hands the block back.
    m_player.Async = true;
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(m_player.IsPlaying());
    EXPECT_EQ(m_backend.Played(), QList<QVector<int16_t>>{QVector<int16_t>({1, 2, 3, 4})});
    EXPECT_EQ(m_backend.Opened().first().SamplesPerSec, 8000);
    std::thread device([this] { m_backend.CompleteNext(); });
    device.join();
    EXPECT_FALSE(m_player.IsPlaying());
}

TEST_F(PlayerWaveFile, BlockingPlayReturnsWhenPlayed)
{
    // The thread must be running before Play is called, because Play holds this thread until its
    // block is completed.
    std::thread device([this] {
        // Hands the block back as soon as it is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // CompleteNext returns false while nothing is queued, so the thread keeps asking. The
        // ten-second limit ends it even if no block ever comes, and join can return.
        while (!m_backend.CompleteNext() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    EXPECT_TRUE(m_player.Play());
    device.join();
    EXPECT_FALSE(m_player.IsPlaying());
    EXPECT_EQ(m_backend.OpenStreams(), 0);
}

TEST_F(PlayerWaveFile, ALoopPlaysUntilStopped)
{
    m_player.Loop = true;
    ASSERT_TRUE(m_player.Play()) << "a loop returns at once";
    // Each completion makes the player queue the block again: one from Play and two from here make
    // three.
    m_backend.CompleteNext();
    m_backend.CompleteNext();
    EXPECT_EQ(m_backend.Played().size(), 3);
    EXPECT_TRUE(m_player.IsPlaying());
    m_player.Stop();
    EXPECT_FALSE(m_player.IsPlaying());
    EXPECT_EQ(m_backend.OpenStreams(), 0);
    // Stop leaves nothing queued, so there is nothing to hand back.
    EXPECT_FALSE(m_backend.CompleteNext());

    // On a device that hands blocks back at once a loop would never end: it plays once.
    m_backend.CompleteAtOnce = true;
    ASSERT_TRUE(m_player.Play());
    EXPECT_EQ(m_backend.Played().size(), 4);
    EXPECT_FALSE(m_player.IsPlaying());
}

TEST_F(PlayerWaveFile, NothingToPlayIsFalse)
{
    // A missing file, an empty name, an unknown resource, an empty memory image and a device that
    // will not open must all give false, and none may get a block to the backend.
    m_player.WaveName = m_dir.filePath(QStringLiteral("missing.wav"));
    EXPECT_FALSE(m_player.Play());
    m_player.WaveName = QString();
    EXPECT_FALSE(m_player.Play());
    m_player.WhereWave = wwInResource;
    m_player.WaveName = QStringLiteral("no_such_sound");
    EXPECT_FALSE(m_player.Play());
    m_player.WhereWave = wwInRAM;
    EXPECT_FALSE(m_player.Play()) << "no image";
    m_player.WhereWave = wwInFile;
    // The name is valid again, so this refusal comes from the device alone.
    m_player.WaveName = m_file;
    m_backend.OpenResult = kPcmBadDeviceId;
    EXPECT_FALSE(m_player.Play());
    EXPECT_TRUE(m_backend.Played().isEmpty());
}

// The alarm timer's tick, as its timer calls it.
void Tick(TfmAlrmTimer &form)
{
    // Called by name through the meta-object system, so a renamed slot fails here at run time and
    // not at compile time.
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "Timer1Timer"));
}

// Runs Execute and the script while the window is up; the script ends with "STOP".
int ExecuteWith(TfmAlrmTimer &form, int seconds, bool running, bool dark, QAbstractButton *impedance,
                const std::function<void()> &script)
{
    // Execute does not return until the window closes, so the script is posted first and runs once
    // the dialog's event loop does.
    QTimer::singleShot(0, &form, [&] {
        script();
        // Without this click Execute would never return; it is skipped if the script has already
        // closed the window.
        if (form.isVisible()) QTest::mouseClick(form.btnExit, Qt::LeftButton);
    });
    return form.Execute(seconds, running, dark, impedance);
}

TEST(AlarmTimer, CaptionsAndTags)
{
    TfmAlrmTimer form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Alarm timer "));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Alarm Timer"));
    EXPECT_EQ(form.lbDown->text(), QStringLiteral("Down"));
    EXPECT_EQ(form.lbUp->text(), QStringLiteral("Up"));
    EXPECT_TRUE(form.edAlTime->isReadOnly());
    EXPECT_FALSE(form.Timer1->isActive());
    struct Case
    {
        QPushButton *button;
        const char *caption;
        int tag;
    };
    // The Tag is 60 plus the change in minutes: 30 stands for -30, 55 for -5, 61 for +1 and 90 for
    // +30. Buttons that do not change the time have 0.
    const Case cases[] = {
        {form.btnStart, "START", 0}, {form.btnExit, "STOP", 0},   {form.btnM30, "- 30 Min", 30},
        {form.btnM5, "- 5 Min", 55}, {form.btnM1, "- 1 Min", 59}, {form.btnP30, "+30 Min", 90},
        {form.btnP5, "+ 5 Min", 65}, {form.btnP1, "+1 Min", 61},  {form.btnCallImp, "Impedance", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.button->text(), QLatin1String(c.caption));
        EXPECT_EQ(c.button->property("Tag").toInt(), c.tag) << c.caption;
    }
}

TEST(AlarmTimer, ChangeButtonsMoveTheAlarmTimeNotBelowZero)
{
    struct Case
    {
        int seconds;
        const char *button;
        int after;
        const char *shown;
    };
    // 300 s less 30 minutes would be -1500 and stops at 0; 60 + 1800 gives 1860 s, shown as 31
    // minutes; 3600 - 300 gives 3300 s, or 55 minutes.
    const Case cases[] = {
        {600, "btnP5", 900, "00:15:00"},  {300, "btnM30", 0, "00:00:00"},    {0, "btnM1", 0, "00:00:00"},
        {60, "btnP30", 1860, "00:31:00"}, {3600, "btnM5", 3300, "00:55:00"}, {10, "btnP1", 70, "00:01:10"},
    };
    for (const Case &c : cases) {
        TfmAlrmTimer form;
        // No result can be -1, so a script that never ran would show up.
        int remaining = -1;
        QString shown;
        ExecuteWith(form, c.seconds, false, false, nullptr, [&] {
            QTest::mouseClick(form.findChild<QPushButton *>(QLatin1String(c.button)), Qt::LeftButton);
            remaining = form.Remaining();
            shown = form.edAlTime->text();
        });
        // Read after the window has closed: the changed alarm time is kept for the caller.
        EXPECT_EQ(form.AlarmTime(), c.after) << c.button << " on " << c.seconds;
        EXPECT_EQ(remaining, c.after);
        EXPECT_EQ(shown, QLatin1String(c.shown));
    }
}

TEST(AlarmTimer, CountsDownAndBlinksAtZero)
{
    TfmAlrmTimer form;
    QStringList shown;
    QList<TColor> colors;
    QList<int> intervals;
    const int result = ExecuteWith(form, 2, true, false, nullptr, [&] {
        shown << form.edAlTime->text();
        EXPECT_TRUE(form.Timer1->isActive());
        for (int i = 0; i < 4; ++i) {
            Tick(form);
            shown << form.edAlTime->text();
            colors << form.DisplayColor();
            intervals << form.Timer1->interval();
        }
    });
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(shown, QStringList({QStringLiteral("00:00:02"), QStringLiteral("00:00:01"), QStringLiteral("00:00:00"),
                                  QStringLiteral("00:00:00"), QStringLiteral("00:00:00")}));
    // The first tick goes from 2 to 1 in maroon. The second reaches 0 and raises the alarm: the
    // interval changes from 1000 to 3000 ms, and from then on the colour alternates between green
    // and lime while the display stays at zero.
    EXPECT_EQ(colors, QList<TColor>({clMaroon, clGreen, clLime, clGreen}));
    EXPECT_EQ(intervals, QList<int>({1000, 3000, 3000, 3000}));
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.IsRunning());
}

TEST(AlarmTimer, StoppedItWaitsForStartAndTheMinusThirtyAlarmsAtOnce)
{
    TfmAlrmTimer form;
    int afterTick = -1;
    TColor stoppedColor = 0;
    int afterStart = -1;
    bool alarm = false;
    ExecuteWith(form, 300, false, true, nullptr, [&] {
        // The timer is stopped, so this tick must neither count nor change the colour from red.
        Tick(form);
        afterTick = form.Remaining();
        stoppedColor = form.DisplayColor();
        QTest::mouseClick(form.btnStart, Qt::LeftButton);
        Tick(form);
        afterStart = form.Remaining();
        // Taking 1800 s from 299 stops at 0, so the very next tick is an alarm.
        QTest::mouseClick(form.btnM30, Qt::LeftButton);
        Tick(form);
        // A TColor has red in its lowest byte, so 0x0080FF is full red with half green.
        alarm = form.Timer1->interval() == 3000 && form.DisplayColor() == 0x0080FF;
    });
    EXPECT_EQ(afterTick, 300);
    EXPECT_EQ(stoppedColor, clRed);
    EXPECT_EQ(afterStart, 299);
    EXPECT_TRUE(alarm) << "dark: red and orange";
}

TEST(AlarmTimer, ColourSchemes)
{
    TfmAlrmTimer form;
    // The empty script just closes the window; the colours stay set and can be read from the
    // hidden form.
    ExecuteWith(form, 60, false, true, nullptr, [] {});
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.lbDown->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form.lbUp->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form.btnP5->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(form.btnP5->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(form.edAlTime->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(form.edAlTime->palette().color(QPalette::Base), QColor(0x40, 0, 0));

    // The same form is shown again, so each colour of the dark scheme has to be replaced and not
    // merely left unset.
    ExecuteWith(form, 60, false, false, nullptr, [] {});
    const QPalette app = QApplication::palette();
    EXPECT_EQ(form.palette().color(QPalette::Window), app.color(QPalette::Button));
    EXPECT_EQ(form.btnStart->palette().color(QPalette::ButtonText), app.color(QPalette::WindowText));
    EXPECT_EQ(form.edAlTime->palette().color(QPalette::Text), QColor(0, 0x80, 0));
    EXPECT_EQ(form.edAlTime->palette().color(QPalette::Base), QColor(0, 0, 0x80));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(AlarmTimer, TheImpedanceButtonRunsTheCallersHandler)
{
    QPushButton impedance;
    int measured = 0;
    QObject::connect(&impedance, &QPushButton::clicked, [&] { ++measured; });
    // In Qt, click() does nothing on a disabled button, so the dialog has to reach the handler in
    // spite of that for measured to become 1.
    impedance.setEnabled(false);
    TfmAlrmTimer form;
    bool shown = false;
    ExecuteWith(form, 60, false, false, &impedance, [&] {
        shown = form.btnCallImp->isVisible();
        QTest::mouseClick(form.btnCallImp, Qt::LeftButton);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(measured, 1);

    // With no button passed the dialog hides its own, even though the run before had shown it.
    ExecuteWith(form, 60, false, false, nullptr, [&] { shown = form.btnCallImp->isVisible(); });
    EXPECT_FALSE(shown);
}

TEST(AlarmTimer, EscKeepsItOpenAndF1AsksForHelp)
{
    TfmAlrmTimer form;
    QWidget *helped = nullptr;
    SetContextHelpHandler([&](QWidget *w) { helped = w; });
    bool openAfterEsc = false;
    ExecuteWith(form, 60, true, false, nullptr, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        // Taken inside the script, before ExecuteWith closes the window with STOP.
        openAfterEsc = form.isVisible();
        QTest::keyClick(&form, Qt::Key_F1);
    });
    // The handler is global and refers to the local variable helped, so it must be removed before
    // the test ends.
    SetContextHelpHandler(nullptr);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(helped, &form);
}

TEST(AlarmTimer, TheAlarmPlaysTheDingFromTheSystemFolder)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Set before the form is built, because HasSound already has its answer right after
    // construction.
    TEnvGuard env("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Ostrel/media"))));
    WriteBytes(config.filePath(QStringLiteral("Ostrel/media/ding.wav")),
               WaveImage(1, 22050, 16, Samples16({100, -100, 50})));
    TRecordingPcmBackend backend;
    backend.CompleteAtOnce = true;
    TScopedPcmBackend scope(backend);

    TfmAlrmTimer form;
    EXPECT_TRUE(form.HasSound());
    // With zero seconds the first tick is already an alarm, and each alarm tick plays the file
    // once: two ticks, two blocks.
    ExecuteWith(form, 0, true, false, nullptr, [&] {
        Tick(form);
        Tick(form);
    });
    EXPECT_EQ(backend.Played().size(), 2);
    EXPECT_EQ(backend.Opened().first().SamplesPerSec, 22050);

    // Without the file there is no sound to play (the standard beep stands in).
    QFile::remove(config.filePath(QStringLiteral("Ostrel/media/ding.wav")));
    TfmAlrmTimer silent;
    EXPECT_FALSE(silent.HasSound());
    ExecuteWith(silent, 0, true, false, nullptr, [&] { Tick(silent); });
    // Still the two blocks of the first form; the silent one sent nothing to the backend.
    EXPECT_EQ(backend.Played().size(), 2);
}

} // namespace
