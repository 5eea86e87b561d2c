/*
 * Plays 16-bit mono sample blocks through a sound output stream, using five buffer slots that are
 * reused as they fall idle. A caller sets the format, gets a slot, fills it and queues it; the
 * first request opens the stream if needed. Each slot's Playing flag is shared with the output's
 * thread: PlayBuffer raises it and the completion call-back clears it. Closing destroys the stream
 * before the slot memory is freed, because the stream reads from that memory.
 */
#include "common/sound/audio.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/clock/clock.h"
#include "platform/wait/wait.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <thread>

namespace {
constexpr int kCloseWaitMs = 3000;
// The callers fill samples in the 12-bit range of the A/D converter.
constexpr int kSampleScale = 16;

std::unique_ptr<TAudio> &AudioHolder()
{
    static std::unique_ptr<TAudio> audio;
    return audio;
}

// Set while the application frees the program's instance on its way down.
bool g_freeing = false;

// The flag is up while the destructor runs Close, so its wait polls the clock even if an
// application object still exists.
void FreeAudioOut()
{
    g_freeing = true;
    AudioHolder().reset();
    g_freeing = false;
}

// Without an event loop (the program is going down) the wait only watches the clock.
bool WaitWhile(int timeoutMs, const std::function<bool()> &done)
{
    if (QCoreApplication::instance() && !g_freeing) return WaitProcessingMessages(timeoutMs, done);
    const qint64 deadline = Clock().NowMs() + timeoutMs;
    while (!done() && Clock().NowMs() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

int16_t ScaleSample(int16_t sample)
{
    // Inputs outside the 12-bit range would wrap around at full scale: they are clipped instead.
    const int scaled = int(sample) * kSampleScale;
    // 2047 becomes 32752 and -2048 becomes -32768, both in range; 2048 would give 32768 and is
    // clipped to 32767.
    return int16_t(
        std::clamp(scaled, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max())));
}
} // namespace

TAudio::TAudio() = default;

TAudio::~TAudio()
{
    // Members are destroyed in reverse order of declaration, so without this call m_slots would go
    // before the stream whose call-back still writes to it.
    Close();
}

bool TAudio::QueryDevice()
{
    TPcmBackend &backend = PcmBackend();
    m_deviceCount = backend.DeviceCount();
    m_canPlay = false;
    if (m_deviceCount > 0) {
        m_lastResult = backend.GetCaps(m_caps);
        m_canPlay = m_lastResult == kPcmNoError;
    }
    // Set even after a failure, so Open does not query again by itself; after a failed query it
    // refuses until QueryDevice is called again and succeeds.
    m_queried = true;
    return m_canPlay;
}

void TAudio::SetFormat(int SamplesPerSec)
{
    m_format.SamplesPerSec = SamplesPerSec;
    m_format.Channels = 1;
    m_format.BitsPerSample = 16;
    m_format.BlockAlign = 2;
    m_format.AvgBytesPerSec = 2 * SamplesPerSec;
}

bool TAudio::Open()
{
    if (m_output) return true;
    if (!m_queried && !QueryDevice()) return false;
    if (!m_canPlay) return false;
    m_lastResult = PcmBackend().Open(
        m_format, [this](TPcmBlock *block) { BlockDone(block); }, m_output);
    if (m_lastResult != kPcmNoError) {
        m_output.reset();
        WriteDebugLine(kLogADU, QStringLiteral("Audio: output not opened, error %1").arg(m_lastResult));
        return false;
    }
    WriteDebugLine(kLogADU, QStringLiteral("Audio: %1 Hz on %2").arg(m_format.SamplesPerSec).arg(DeviceName()));
    return true;
}

int TAudio::GetBuffer(int Count, int16_t *&Data)
{
    Data = nullptr;
    if (Count <= 0) return 0;
    if (!m_output && !Open()) return 0;

    // Three passes, cheapest first: an idle prepared slot of the same length, an unallocated slot,
    // then any idle slot resized. With five idle slots of 512 samples, a request for 256 reaches
    // the third pass and reworks slot 1. A slot from the first pass still holds old samples, so
    // the caller must fill all Count of them.
    int found = 0;
    for (int slot = 1; slot <= SlotCount && !found; ++slot) {
        const TSlot &s = SlotAt(slot);
        if (s.Count == Count && !s.Playing.load(std::memory_order_acquire) && s.Prepared) found = slot;
    }
    for (int slot = 1; slot <= SlotCount && !found; ++slot)
        if (!SlotAt(slot).Header && PrepareBuffer(slot, Count) == kPcmNoError) found = slot;
    for (int slot = 1; slot <= SlotCount && !found; ++slot)
        if (!SlotAt(slot).Playing.load(std::memory_order_acquire) && PrepareBuffer(slot, Count) == kPcmNoError)
            found = slot;
    if (found) Data = SlotAt(found).Samples.data();
    return found;
}

bool TAudio::PlayBuffer(int Slot)
{
    if (!m_output || !ValidSlot(Slot)) return false;
    TSlot &s = SlotAt(Slot);
    if (s.Playing.load(std::memory_order_acquire) || !s.Prepared) return false;
    // Scaling is done in place, so the slot must be filled anew before each call: 100 becomes 1600
    // here, and a second call without refilling would make it 25600.
    for (int16_t &sample : s.Samples)
        sample = ScaleSample(sample);
    // Raised before Write because the block may be handed back before Write returns; raised
    // afterwards, the flag would stay set and the slot would count as busy for good.
    s.Playing.store(true, std::memory_order_release);
    m_lastResult = m_output->Write(*s.Header);
    if (m_lastResult != kPcmNoError) {
        s.Playing.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

int TAudio::BusyCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(),
                             [](const TSlot &s) { return s.Playing.load(std::memory_order_acquire); }));
}

void TAudio::Close()
{
    if (m_output) {
        // The wait is bounded and its result unused: closing goes on even if a call-back never
        // comes.
        WaitWhile(kCloseWaitMs, [this] { return BusyCount() == 0; });
        m_output->Reset();
        // Destroying the stream joins its thread: no call-back touches a slot after this.
        m_output.reset();
    }
    FreeAllBuffers();
}

int TAudio::PrepareBuffer(int Slot, int Count)
{
    if (!ValidSlot(Slot) || Count <= 0) return kPcmInvalidParam;
    TSlot &s = SlotAt(Slot);
    // The stream still reads the samples of a playing slot.
    if (s.Playing.load(std::memory_order_acquire)) return kPcmStillPlaying;
    if (s.Header) {
        // The header points into Samples, so it is taken back from the stream before the vector
        // changes, which may move its storage.
        UnprepareBuffer(Slot);
        s.Samples.clear();
    } else {
        s.Header = std::make_unique<TPcmBlock>();
    }
    s.Samples.assign(size_t(Count), 0);
    s.Header->Samples = s.Samples.data();
    s.Header->Count = Count;
    s.Header->Tag = Slot;
    s.Count = Count;
    s.Playing.store(false, std::memory_order_release);
    const int result = m_output ? m_output->Prepare(*s.Header) : kPcmInvalidHandle;
    s.Prepared = result == kPcmNoError;
    m_lastResult = result;
    return result;
}

void TAudio::FreeBuffer(int Slot)
{
    if (!ValidSlot(Slot)) return;
    TSlot &s = SlotAt(Slot);
    if (s.Playing.load(std::memory_order_acquire)) return;
    ReleaseSlot(s);
}

void TAudio::FreeAllBuffers()
{
    // Once the stream is gone no slot plays any more; while it runs, playing slots stay.
    for (TSlot &s : m_slots)
        if (s.Header && !(m_output && s.Playing.load(std::memory_order_acquire))) ReleaseSlot(s);
}

void TAudio::UnprepareBuffer(int Slot)
{
    if (!ValidSlot(Slot)) return;
    TSlot &s = SlotAt(Slot);
    if (!s.Prepared) return;
    if (m_output && s.Header) m_lastResult = m_output->Unprepare(*s.Header);
    s.Prepared = false;
}

QString TAudio::DeviceName() const
{
    return m_output ? m_output->DeviceName() : QString();
}

bool TAudio::SlotPlaying(int Slot) const
{
    return ValidSlot(Slot) && SlotAt(Slot).Playing.load(std::memory_order_acquire);
}

bool TAudio::SlotPrepared(int Slot) const
{
    return ValidSlot(Slot) && SlotAt(Slot).Prepared;
}

int TAudio::SlotCountOf(int Slot) const
{
    return ValidSlot(Slot) ? SlotAt(Slot).Count : 0;
}

// Runs on the output's thread and therefore changes nothing but the atomic flag. A null block or a
// tag outside 1..5 is ignored.
void TAudio::BlockDone(TPcmBlock *Block)
{
    if (Block && ValidSlot(Block->Tag)) SlotAt(Block->Tag).Playing.store(false, std::memory_order_release);
}

void TAudio::ReleaseSlot(TSlot &Slot)
{
    if (Slot.Prepared && m_output && Slot.Header) m_output->Unprepare(*Slot.Header);
    Slot.Prepared = false;
    Slot.Samples = std::vector<int16_t>();
    Slot.Header.reset();
    Slot.Count = 0;
    Slot.Playing.store(false, std::memory_order_release);
}

TAudio &AudioOut()
{
    std::unique_ptr<TAudio> &audio = AudioHolder();
    if (!audio) {
        // Without an application object no post routine is registered, and the static holder frees
        // the instance at program exit.
        audio = std::make_unique<TAudio>();
        // Closed while the application still runs its event loop machinery.
        if (QCoreApplication::instance()) qAddPostRoutine(FreeAudioOut);
    }
    return *audio;
}
