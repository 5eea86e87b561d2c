#pragma once

#include "platform/sound/pcm_output.h"

#include <QList>
#include <QVector>
#include <functional>
#include <mutex>

// Test double of the sound output: records the formats opened and a copy of every block
// written, and hands blocks back only when told (CompleteNext, from any thread), or at once
// with CompleteAtOnce. Reset hands back everything pending, as the device would.
class TRecordingPcmBackend : public TPcmBackend
{
public:
    TRecordingPcmBackend() = default;
    ~TRecordingPcmBackend() override;

    // Settings, set before the backend is used.
    int Devices = 1;
    bool CapsReadable = true;
    int OpenResult = kPcmNoError;
    int WriteResult = kPcmNoError;
    bool CompleteAtOnce = false;
    // The result of each Prepare, by the block's tag; no error when unset.
    std::function<int(int Tag)> PrepareResult;

    int DeviceCount() override { return Devices; }
    int GetCaps(TPcmCaps &Caps) override;
    int Open(const TPcmFormat &Format, TPcmDone Done, std::unique_ptr<TPcmOutput> &Output) override;

    QList<TPcmFormat> Opened() const;
    // The samples of every block written, in order, and the tags of those blocks.
    QList<QVector<int16_t>> Played() const;
    QList<int> PlayedTags() const;
    int Pending() const;
    int OpenStreams() const;
    int Resets() const;
    // Hands back the oldest pending block; false when there is none.
    bool CompleteNext();
    void CompleteAll();

private:
    class TStream;
    struct TPendingBlock
    {
        TStream *Stream;
        TPcmBlock *Block;
    };
    friend class TStream;

    int Prepare(TPcmBlock &Block);
    int Write(TStream *Stream, TPcmBlock &Block);
    int Reset(TStream *Stream);
    void Closed(TStream *Stream);

    mutable std::mutex m_mutex;
    // Held while a block is handed back, so a stream is not destroyed under its call-back.
    std::recursive_mutex m_handing;
    QList<TPcmFormat> m_opened;
    QList<QVector<int16_t>> m_played;
    QList<int> m_playedTags;
    QList<TPendingBlock> m_pending;
    QList<TStream *> m_streams;
    int m_resets = 0;
};
