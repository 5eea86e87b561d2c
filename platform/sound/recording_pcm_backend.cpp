/*
 * Stands in for the device: Write copies the samples and queues the block, and CompleteNext or
 * Reset later runs the stream's call-back. m_mutex guards the recorded lists and is released
 * before a call-back runs, so a call-back may write again or read the counts. m_handing is held
 * across the call-back and is taken before m_mutex wherever both are held. A stream reports its
 * own destruction to the backend, so the backend must outlive its streams.
 */
#include "platform/sound/recording_pcm_backend.h"

class TRecordingPcmBackend::TStream : public TPcmOutput
{
public:
    TStream(TRecordingPcmBackend &Backend, TPcmDone Done) : m_backend(Backend), m_done(std::move(Done)) {}
    ~TStream() override { m_backend.Closed(this); }

    QString DeviceName() const override { return QStringLiteral("recording device"); }
    int Prepare(TPcmBlock &Block) override { return m_backend.Prepare(Block); }
    int Unprepare(TPcmBlock &) override { return kPcmNoError; }
    int Write(TPcmBlock &Block) override { return m_backend.Write(this, Block); }
    int Reset() override { return m_backend.Reset(this); }

    void Done(TPcmBlock *Block) const
    {
        if (m_done) m_done(Block);
    }

private:
    TRecordingPcmBackend &m_backend;
    TPcmDone m_done;
};

TRecordingPcmBackend::~TRecordingPcmBackend() = default;

int TRecordingPcmBackend::GetCaps(TPcmCaps &Caps)
{
    if (!CapsReadable) return kPcmNoDriver;
    Caps.ProductName = QStringLiteral("recording device");
    Caps.Channels = 2;
    return kPcmNoError;
}

int TRecordingPcmBackend::Open(const TPcmFormat &Format, TPcmDone Done, std::unique_ptr<TPcmOutput> &Output)
{
    if (OpenResult != kPcmNoError) return OpenResult;
    if (!IsPlayablePcmFormat(Format)) return kPcmBadFormat;
    auto stream = std::make_unique<TStream>(*this, std::move(Done));
    {
        std::lock_guard lock(m_mutex);
        m_opened.append(Format);
        // The list only borrows the pointer: Output owns the stream, and Closed takes it out
        // again.
        m_streams.append(stream.get());
    }
    Output = std::move(stream);
    return kPcmNoError;
}

QList<TPcmFormat> TRecordingPcmBackend::Opened() const
{
    std::lock_guard lock(m_mutex);
    return m_opened;
}

QList<QVector<int16_t>> TRecordingPcmBackend::Played() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

QList<int> TRecordingPcmBackend::PlayedTags() const
{
    std::lock_guard lock(m_mutex);
    return m_playedTags;
}

int TRecordingPcmBackend::Pending() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pending.size());
}

int TRecordingPcmBackend::OpenStreams() const
{
    std::lock_guard lock(m_mutex);
    return int(m_streams.size());
}

int TRecordingPcmBackend::Resets() const
{
    std::lock_guard lock(m_mutex);
    return m_resets;
}

bool TRecordingPcmBackend::CompleteNext()
{
    // Taken before the block leaves the queue, so a stream being destroyed on another thread waits
    // in Closed until its call-back has returned.
    std::lock_guard handing(m_handing);
    TPendingBlock next;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.isEmpty()) return false;
        next = m_pending.takeFirst();
    }
    next.Stream->Done(next.Block);
    return true;
}

void TRecordingPcmBackend::CompleteAll()
{
    // Blocks queued from within a call-back are completed here too, so a call-back that queues a
    // new one each time keeps the loop running.
    while (CompleteNext()) {
    }
}

int TRecordingPcmBackend::Prepare(TPcmBlock &Block)
{
    return PrepareResult ? PrepareResult(Block.Tag) : kPcmNoError;
}

int TRecordingPcmBackend::Write(TStream *Stream, TPcmBlock &Block)
{
    // A refused block leaves no record and gets no call-back.
    if (WriteResult != kPcmNoError) return WriteResult;
    {
        std::lock_guard lock(m_mutex);
        m_played.append(QVector<int16_t>(Block.Samples, Block.Samples + Block.Count));
        m_playedTags.append(Block.Tag);
        if (!CompleteAtOnce) m_pending.append({Stream, &Block});
    }
    if (CompleteAtOnce) {
        // The mutex is recursive, so a call-back that writes again on this thread can enter here a
        // second time.
        std::lock_guard handing(m_handing);
        Stream->Done(&Block);
    }
    return kPcmNoError;
}

int TRecordingPcmBackend::Reset(TStream *Stream)
{
    std::lock_guard handing(m_handing);
    QList<TPendingBlock> dropped;
    {
        std::lock_guard lock(m_mutex);
        ++m_resets;
        // takeAt moves the next entry to i, so i advances only past entries that stay. With blocks
        // of streams A, B, A and a reset of A, the first goes at 0, B is passed at 0, and the last
        // goes at 1.
        for (qsizetype i = 0; i < m_pending.size();) {
            if (m_pending[i].Stream == Stream)
                dropped.append(m_pending.takeAt(i));
            else
                ++i;
        }
    }
    for (const TPendingBlock &entry : dropped)
        Stream->Done(entry.Block);
    return kPcmNoError;
}

void TRecordingPcmBackend::Closed(TStream *Stream)
{
    std::lock_guard handing(m_handing);
    std::lock_guard lock(m_mutex);
    m_streams.removeOne(Stream);
    // An entry left behind would hold a dangling Stream for CompleteNext to call.
    m_pending.removeIf([Stream](const TPendingBlock &entry) { return entry.Stream == Stream; });
}
