#pragma once

#include "devices/adc/sim/sim_format.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

// Raw A/D stream files: every acquired block in counts behind a 72-byte "LDQZ" header, written
// while recording and replayed as the signal source in simulation. TDevCtrl owns one
// TRawStreamWriter (its SetStreamFile, StreamPattern, OpenStream, WriteStreamBlock and
// CloseStream delegate to the members of the same names here); the replay driver of its
// simulation owns one TRawReplay.

using TStreamErrorHandler = std::function<void(const QString &Text)>;

// The header as it stands in the file (little-endian).
struct TRawStreamHeader
{
    static constexpr int Size = 72;
    static constexpr int PatternLength = 16;

    QByteArray StreamPattern; // 16 characters, blank-padded
    uint32_t ChannelCount = 0;
    uint32_t ChannelMask = 0;
    uint32_t SampleCount = 0;
    int32_t ZeroBlockSize = 0;
    float SampleDist = 0;
    TChannelGains ChannelGain{};

    QByteArray Encode() const;
    // False without the magic or with fewer than 72 bytes.
    static bool Decode(const QByteArray &Bytes, TRawStreamHeader &Header);
};

// Volts to stored counts: the nearest count, saturated at +-32767 so that an overdriven sample
// stays at the rail instead of wrapping into a spike of the other sign.
int16_t VoltsToStreamCounts(float Volts);

class TRawStreamWriter
{
public:
    TRawStreamWriter();
    ~TRawStreamWriter();
    TRawStreamWriter(const TRawStreamWriter &) = delete;
    TRawStreamWriter &operator=(const TRawStreamWriter &) = delete;

    // Texts go to TDevCtrl.ReportError.
    void SetErrorHandler(TStreamErrorHandler Handler);

    // An empty name means no streaming.
    void SetStreamFile(const QString &FileName, int ZeroBlockSize);
    QString StreamFileName() const { return m_fileName; }
    int ZeroBlockSize() const { return m_zeroBlockSize; }

    // Keeps the first 16 characters, padded with blanks.
    void SetStreamPattern(const QString &Pattern);
    QString StreamPattern() const;

    // At every start: true when nothing is to be streamed or the file was created with its
    // header; false (reported) when the file could not be written.
    bool OpenStream(const TAcqFormat &Format, const TChannelGains &Gains);
    // The same onto a device open for writing, whatever the stream file: the header goes to
    // it, the blocks follow until CloseStream, and the device stays its owner's (it is not
    // closed). False (reported) when the device took fewer bytes than the header has.
    bool OpenStream(QIODevice &Device, const TAcqFormat &Format, const TChannelGains &Gains);
    // One block of volts before the gains; a short write is reported and streaming goes on.
    void WriteStreamBlock(const TChannelBuffers &Buffers);
    void CloseStream();
    bool Streaming() const { return m_streaming; }

private:
    void Report(const QString &Text);
    // The header and the zero block; false when the device took fewer bytes.
    bool WriteHeader(QIODevice &Device, const TAcqFormat &Format, const TChannelGains &Gains) const;
    void StartStreaming(QIODevice &Device, const TAcqFormat &Format);

    TStreamErrorHandler m_onError;
    QString m_fileName;
    int m_zeroBlockSize = 0;
    QByteArray m_pattern;
    QFile m_file;
    QIODevice *m_device = nullptr; // m_file or the caller's device while streaming
    bool m_streaming = false;
    TAcqFormat m_format;
    QByteArray m_frames;
};

class TRawReplay
{
public:
    TRawReplay() = default;
    ~TRawReplay();
    TRawReplay(const TRawReplay &) = delete;
    TRawReplay &operator=(const TRawReplay &) = delete;

    // Set before OpenReplay (by the replay driver, from TDevCtrl::ReplayFile).
    QString ReplayFile;

    // True with no file to replay (simulated signals are used) or once the replay is open;
    // false for a file that cannot be read or is shorter than 72 bytes.
    bool OpenReplay(const TAcqFormat &Format);
    // One block into the mapped channels; recordings wrap around endlessly. False for a file
    // without frames. Blocks of the format it was opened with, or of SampleCount samples.
    bool ReadReplayBlock(const TChannelBuffers &Buffers);
    bool ReadReplayBlock(const TChannelBuffers &Buffers, uint32_t SampleCount);
    void CloseReplay();
    bool Replaying() const { return m_replaying; }

    // As read; a headerless file reads as one channel with mask 1.
    const TRawStreamHeader &Header() const { return m_header; }
    // Destination channel (1..8) of file channel k+1, 0 when not used.
    const std::array<int, 8> &ChannelMap() const { return m_map; }

private:
    QFile m_file;
    bool m_replaying = false;
    TRawStreamHeader m_header;
    qint64 m_firstFrame = 0;
    qint64 m_frameEnd = 0; // end of the last whole frame
    uint32_t m_sampleCount = 0;
    std::array<int, 8> m_map{};
    std::vector<int16_t> m_buffer;
};
