/*
 * Plays PCM blocks through alsa-lib on one thread per open output. Write only queues a pointer;
 * the thread takes blocks in order, feeds them to the device and hands each back through the done
 * callback. The queue is guarded by a mutex, while the stop and reset flags are also atomic so
 * that a write in progress can notice them without it. When the device cannot be opened, a null
 * output takes its place.
 */
#include "platform/sound/alsa_pcm_backend.h"

#include "platform/sound/null_pcm_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace {
// The ring buffer of the device in microseconds: a block counts as played once it is in there.
constexpr unsigned kLatencyUs = 100000;
// Bounds how long a stop or reset can go unnoticed while the device buffer is full.
constexpr int kWaitMs = 100;

// alsa-lib prints its errors on stderr; a missing card is no error here.
void QuietAlsaError(const char *, int, const char *, int, const char *, ...) {}

void SilenceAlsaErrors()
{
    // The static initialiser runs once per process, however many backends are made; the comma only
    // supplies a value for it.
    static const bool silenced = (snd_lib_error_set_handler(QuietAlsaError), true);
    Q_UNUSED(silenced);
}

int CardCount()
{
    int count = 0;
    // Starting from -1 asks for the first card; alsa-lib sets the number back to -1 after the
    // last.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
        ++count;
    return count;
}

// Owns the PCM handle but not the blocks: a block must stay alive until the callback gets it.
// Blocks still queued at destruction get no callback, so a caller that needs them all back calls
// Reset first.
class TAlsaPcmOutput : public TPcmOutput
{
public:
    TAlsaPcmOutput(snd_pcm_t *Pcm, QString Name, int Channels, TPcmDone Done)
        : m_pcm(Pcm), m_name(std::move(Name)), m_channels(Channels), m_done(std::move(Done))
    {
        m_thread = std::thread([this] { Run(); });
    }

    ~TAlsaPcmOutput() override
    {
        {
            // Set under the lock, so the thread cannot miss the wake-up between testing its
            // condition and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // The thread uses the handle, so it has to end before the handle is closed.
        m_thread.join();
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
    }

    QString DeviceName() const override { return m_name; }
    int Prepare(TPcmBlock &) override { return kPcmNoError; }
    int Unprepare(TPcmBlock &) override { return kPcmNoError; }

    int Write(TPcmBlock &Block) override
    {
        // Count is in samples over all channels and must make whole frames: for stereo, 442 is
        // accepted as 221 frames and 441 is refused.
        if (!Block.Samples || Block.Count <= 0 || Block.Count % m_channels != 0) return kPcmInvalidParam;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(&Block);
        }
        m_wake.notify_all();
        return kPcmNoError;
    }

    // Returns once the thread has handed back the blocks queued before the call. It must not be
    // called from the done callback, which runs on that thread and would wait for itself.
    int Reset() override
    {
        std::unique_lock lock(m_mutex);
        m_reset = true;
        m_wake.notify_all();
        m_resetDone.wait(lock, [this] { return !m_reset; });
        return kPcmNoError;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_reset || !m_queue.empty(); });
            if (m_reset) {
                std::deque<TPcmBlock *> dropped;
                // Blocks that the callback queues during the reset go to the emptied queue and are
                // played afterwards.
                dropped.swap(m_queue);
                // The callback runs without the lock, so it may call Write.
                lock.unlock();
                snd_pcm_drop(m_pcm);
                // A dropped stream takes no data until it is prepared again.
                snd_pcm_prepare(m_pcm);
                for (TPcmBlock *block : dropped)
                    m_done(block);
                lock.lock();
                m_reset = false;
                m_resetDone.notify_all();
                continue;
            }
            if (m_stop) return;
            TPcmBlock *block = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            WriteFrames(*block);
            // A block cut short by a reset is still handed back; one cut short by a stop is not.
            if (!m_stop) m_done(block);
            lock.lock();
        }
    }

    // Writes until the block is in the device, or a stop or reset cuts it short.
    void WriteFrames(const TPcmBlock &Block)
    {
        const int16_t *samples = Block.Samples;
        snd_pcm_uframes_t frames = snd_pcm_uframes_t(Block.Count / m_channels);
        while (frames > 0 && !m_stop && !m_reset) {
            const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, samples, frames);
            if (written == -EAGAIN) {
                // The device is full, so this waits for room and then tests the flags again. A
                // negative result means the stream is in an error state, which preparing it
                // clears.
                if (snd_pcm_wait(m_pcm, kWaitMs) < 0) snd_pcm_prepare(m_pcm);
                continue;
            }
            if (written < 0) {
                // An underrun between two blocks is normal for a live signal.
                if (snd_pcm_recover(m_pcm, int(written), 1) < 0) return;
                continue;
            }
            // A write may take only part: if 1000 of 4410 stereo frames go in, the pointer moves
            // on by 2000 samples and 3410 frames remain.
            samples += written * m_channels;
            frames -= snd_pcm_uframes_t(written);
        }
    }

    snd_pcm_t *m_pcm;
    QString m_name;
    int m_channels;
    TPcmDone m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_resetDone;
    std::deque<TPcmBlock *> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reset{false};
    std::thread m_thread;
};

snd_pcm_t *OpenAlsaDevice(const QString &Device, const TPcmFormat &Format)
{
    snd_pcm_t *pcm = nullptr;
    // Non-blocking, so a device held by another program fails at once instead of hanging.
    if (snd_pcm_open(&pcm, Device.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    // The 1 before the latency lets alsa-lib resample when the card lacks the requested rate.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(Format.Channels),
                           unsigned(Format.SamplesPerSec), 1, kLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}
} // namespace

TAlsaPcmBackend::TAlsaPcmBackend(QString Device) : m_device(std::move(Device))
{
    SilenceAlsaErrors();
}

int TAlsaPcmBackend::DeviceCount()
{
    // At least one device is reported, since Open succeeds with the null output even without a
    // card.
    return std::max(CardCount(), 1);
}

int TAlsaPcmBackend::GetCaps(TPcmCaps &Caps)
{
    int card = -1;
    char *name = nullptr;
    if (snd_card_next(&card) == 0 && card >= 0 && snd_card_get_name(card, &name) == 0 && name) {
        Caps.ProductName = QString::fromLocal8Bit(name);
        // alsa-lib allocates the name and leaves it to the caller to free.
        free(name);
        Caps.Channels = 2;
    } else {
        Caps.ProductName = QStringLiteral("null device");
        Caps.Channels = 2;
    }
    return kPcmNoError;
}

// Only an unplayable format fails. `Done` is moved in just one of the two branches, so the null
// output still receives it intact.
int TAlsaPcmBackend::Open(const TPcmFormat &Format, TPcmDone Done, std::unique_ptr<TPcmOutput> &Output)
{
    if (!IsPlayablePcmFormat(Format)) return kPcmBadFormat;
    if (snd_pcm_t *pcm = OpenAlsaDevice(m_device, Format))
        Output =
            std::make_unique<TAlsaPcmOutput>(pcm, QStringLiteral("ALSA ") + m_device, Format.Channels, std::move(Done));
    else
        Output = std::make_unique<TNullPcmOutput>(std::move(Done));
    return kPcmNoError;
}
