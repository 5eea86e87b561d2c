/*
 * Checks PCM formats and picks the backend in force: an atomic pointer, null until a scope
 * installs a backend, overrides an ALSA backend built on first use. Nested scopes must end in
 * reverse order, since each restores the pointer it replaced.
 */
#include "platform/sound/pcm_output.h"

#include "platform/sound/alsa_pcm_backend.h"

#include <atomic>

namespace {
constexpr int kMaxSampleRate = 384000;

TPcmBackend &SystemBackend()
{
    static TAlsaPcmBackend backend;
    return backend;
}

std::atomic<TPcmBackend *> &CurrentBackend()
{
    static std::atomic<TPcmBackend *> backend{nullptr};
    return backend;
}
} // namespace

bool IsPlayablePcmFormat(const TPcmFormat &Format)
{
    if (Format.BitsPerSample != 16) return false;
    if (Format.Channels < 1 || Format.Channels > 2) return false;
    if (Format.SamplesPerSec <= 0 || Format.SamplesPerSec > kMaxSampleRate) return false;
    if (Format.BlockAlign != 2 * Format.Channels) return false;
    // Stereo at 44100 Hz needs 4 * 44100 = 176400; the rate limit keeps the product within int.
    return Format.AvgBytesPerSec == Format.BlockAlign * Format.SamplesPerSec;
}

TPcmBackend &PcmBackend()
{
    if (TPcmBackend *backend = CurrentBackend().load()) return *backend;
    return SystemBackend();
}

TScopedPcmBackend::TScopedPcmBackend(TPcmBackend &Backend) : m_previous(CurrentBackend().exchange(&Backend)) {}

TScopedPcmBackend::~TScopedPcmBackend()
{
    CurrentBackend().store(m_previous);
}
