#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The sound output in place of the Windows wave output: a backend opens an output stream for a
// PCM format, the caller queues blocks of 16-bit samples on it, and the output hands every
// block back through a call-back once it is played. The product backend is ALSA; tests install
// a recording backend.

// Result codes, with the values of the wave output's own codes.
enum TPcmResult : int {
    kPcmNoError = 0,
    kPcmError = 1,
    kPcmBadDeviceId = 2,
    kPcmInvalidHandle = 5,
    kPcmNoDriver = 6,
    kPcmNoMemory = 7,
    kPcmInvalidParam = 11,
    kPcmBadFormat = 32,
    kPcmStillPlaying = 33,
    kPcmUnprepared = 34,
};

struct TPcmFormat
{
    int SamplesPerSec = 0;
    int Channels = 1;
    int BitsPerSample = 16;
    int BlockAlign = 2;
    int AvgBytesPerSec = 0;
};

// Only interleaved 16-bit PCM with one or two channels and consistent sizes can be played.
bool IsPlayablePcmFormat(const TPcmFormat &Format);

// One block of samples (frames x channels values). The samples stay the caller's and must not
// change until the block comes back.
struct TPcmBlock
{
    const int16_t *Samples = nullptr;
    int Count = 0;
    // The caller's own mark (the slot number of the sound output).
    int Tag = 0;
};

// Gets every block that was written, once it has been played or dropped. It runs on the
// output's stream thread, or within Write on an output that completes at once (the null
// device), so it must only hand the block over.
using TPcmDone = std::function<void(TPcmBlock *)>;

struct TPcmCaps
{
    QString ProductName;
    int Channels = 0;
};

class TPcmOutput
{
public:
    virtual ~TPcmOutput() = default;
    TPcmOutput() = default;
    TPcmOutput(const TPcmOutput &) = delete;
    TPcmOutput &operator=(const TPcmOutput &) = delete;

    // What the stream plays on, for the log ("null device" when nothing is heard).
    virtual QString DeviceName() const = 0;
    // A block must be prepared before it is written and unprepared before its samples go.
    [[nodiscard]] virtual int Prepare(TPcmBlock &Block) = 0;
    [[nodiscard]] virtual int Unprepare(TPcmBlock &Block) = 0;
    // Queues the block behind those written before.
    [[nodiscard]] virtual int Write(TPcmBlock &Block) = 0;
    // Stops at once and hands back every block not yet played; returns when all are back. Not
    // to be called from the call-back.
    [[nodiscard]] virtual int Reset() = 0;
};

class TPcmBackend
{
public:
    virtual ~TPcmBackend() = default;
    virtual int DeviceCount() = 0;
    [[nodiscard]] virtual int GetCaps(TPcmCaps &Caps) = 0;
    // Opens a stream for the format; Output is set when the result is kPcmNoError. Destroying
    // the output stops its stream and drops whatever is queued without a call-back.
    [[nodiscard]] virtual int Open(const TPcmFormat &Format, TPcmDone Done, std::unique_ptr<TPcmOutput> &Output) = 0;
};

// The backend in force: ALSA on the default device unless a TScopedPcmBackend installed another.
TPcmBackend &PcmBackend();

// Installs a backend for the lifetime of the object; the previous one comes back after it.
class TScopedPcmBackend
{
public:
    explicit TScopedPcmBackend(TPcmBackend &Backend);
    ~TScopedPcmBackend();
    TScopedPcmBackend(const TScopedPcmBackend &) = delete;
    TScopedPcmBackend &operator=(const TScopedPcmBackend &) = delete;

private:
    TPcmBackend *m_previous;
};
