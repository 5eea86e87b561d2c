#pragma once

#include "platform/sound/pcm_output.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Streams 16-bit mono PCM blocks to the sound output through up to five prepared buffer slots,
// so the incoming signal of a recording can be heard. The caller asks for a slot with
// GetBuffer, fills its samples in the 12-bit range and queues it with PlayBuffer.
class TAudio
{
public:
    static constexpr int SlotCount = 5;

    TAudio();
    ~TAudio();
    TAudio(const TAudio &) = delete;
    TAudio &operator=(const TAudio &) = delete;

    // Output is possible when there is a device and its capabilities can be read.
    [[nodiscard]] bool QueryDevice();
    void SetFormat(int SamplesPerSec);
    // Queries the device first when not yet done; true when the stream is open.
    [[nodiscard]] bool Open();
    // A slot 1..5 with room for Count samples in Data, or 0 (Data then nullptr).
    int GetBuffer(int Count, int16_t *&Data);
    // Scales the samples from 12 to 16 bits and queues the slot; false when it cannot be.
    [[nodiscard]] bool PlayBuffer(int Slot);
    int BusyCount() const;
    // Waits up to 3 s for playing slots (by the clock, processing messages), then stops and
    // closes the stream and frees every slot.
    void Close();

    // The result code of the preparation.
    int PrepareBuffer(int Slot, int Count);
    void FreeBuffer(int Slot);
    void FreeAllBuffers();
    void UnprepareBuffer(int Slot);

    bool IsOpen() const { return m_output != nullptr; }
    bool CanPlay() const { return m_canPlay; }
    bool Queried() const { return m_queried; }
    int DeviceCount() const { return m_deviceCount; }
    const TPcmFormat &Format() const { return m_format; }
    const TPcmCaps &Caps() const { return m_caps; }
    int LastResult() const { return m_lastResult; }
    // What the open stream plays on; empty when closed.
    QString DeviceName() const;

    bool SlotPlaying(int Slot) const;
    bool SlotPrepared(int Slot) const;
    int SlotCountOf(int Slot) const;

private:
    struct TSlot
    {
        std::unique_ptr<TPcmBlock> Header;
        std::vector<int16_t> Samples;
        int Count = 0;
        // Set here, cleared by the output's call-back on its own thread.
        std::atomic<bool> Playing{false};
        bool Prepared = false;
    };

    static bool ValidSlot(int Slot) { return Slot >= 1 && Slot <= SlotCount; }
    TSlot &SlotAt(int Slot) { return m_slots[size_t(Slot - 1)]; }
    const TSlot &SlotAt(int Slot) const { return m_slots[size_t(Slot - 1)]; }
    void BlockDone(TPcmBlock *Block);
    void ReleaseSlot(TSlot &Slot);

    std::unique_ptr<TPcmOutput> m_output;
    TPcmFormat m_format;
    TPcmCaps m_caps;
    int m_deviceCount = 0;
    bool m_canPlay = false;
    bool m_queried = false;
    int m_lastResult = kPcmNoError;
    std::array<TSlot, SlotCount> m_slots;
};

// The one sound output of the program, created by its first user and freed with the
// application.
TAudio &AudioOut();
