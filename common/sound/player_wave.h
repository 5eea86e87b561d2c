#pragma once

#include "platform/sound/pcm_output.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

enum TWhereWave { wwInFile, wwInResource, wwInRAM };

// The samples of a RIFF wave image: 8- or 16-bit PCM, mono or stereo, as 16-bit samples with
// the format to play them. False for anything else or an image without samples; the format is
// set only when true.
[[nodiscard]] bool ParseWaveImage(const QByteArray &Image, TPcmFormat &Format, std::vector<int16_t> &Samples);

// Plays a wave file, a resource (a Qt resource path; a bare name is looked up under ":/") or
// a wave image in memory. A new Play replaces the sound still playing; destroying the
// component stops it.
class TPlayerWave : public QObject
{
    Q_OBJECT

public:
    explicit TPlayerWave(QObject *Owner = nullptr);
    ~TPlayerWave() override;

    QString WaveName;
    TWhereWave WhereWave = wwInFile;
    bool Loop = false;
    // Returns at once while the sound plays; otherwise Play returns when it has played.
    bool Async = false;
    // The image that wwInRAM plays; empty at creation.
    QByteArray MemoryImage;
    // A RIFF header of a 16-bit mono image without samples, for building images in memory.
    QByteArray WaveHeader;

    // True when the sound played (or, with Async or Loop, started).
    [[nodiscard]] bool Play();
    void Stop();
    bool IsPlaying() const;

private:
    QByteArray LoadImage() const;
    void BlockDone(TPcmBlock *Block);

    std::unique_ptr<TPcmOutput> m_output;
    std::vector<int16_t> m_samples;
    TPcmBlock m_block;
    std::atomic<TPcmOutput *> m_stream{nullptr};
    std::atomic<bool> m_looping{false};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = true;
};
