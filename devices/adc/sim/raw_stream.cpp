/*
 * Writes acquired blocks to disk as interleaved 16-bit counts behind a fixed binary header, and
 * plays such files back as volts. The writer is opened once per run: it emits the header and
 * optional zero padding, fixes the frame layout, and then each block is scaled, interleaved and
 * written in one piece. The replay reads the header back, works out where whole frames begin and
 * end, and maps file columns to the channels active now. Both sides share the header codec and
 * keep the format given at opening, so opening must precede any block; blocks handed to a closed
 * writer are ignored, and a closed replay returns false.
 */
#include "devices/adc/sim/raw_stream.h"

#include "common/config/hardware_config.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

const char Magic[4] = {'L', 'D', 'Q', 'Z'};

void PutU32(char *p, uint32_t v)
{
    qToLittleEndian(v, p);
}

void PutF32(char *p, float v)
{
    PutU32(p, std::bit_cast<uint32_t>(v));
}

uint32_t GetU32(const char *p)
{
    return qFromLittleEndian<uint32_t>(p);
}

float GetF32(const char *p)
{
    return std::bit_cast<float>(GetU32(p));
}

} // namespace

// Layout by byte offset: magic 0, pattern 4, channel count 20, mask 24, sample count 28, zero
// block size 32, sample distance 36, eight gains from 40. The last gain ends at 40 + 32 = 72,
// which is Size. Decode reads the same offsets, so both must change together.
QByteArray TRawStreamHeader::Encode() const
{
    QByteArray b(Size, '\0');
    char *p = b.data();
    std::memcpy(p, Magic, 4);
    QByteArray pattern = StreamPattern.left(PatternLength);
    pattern.append(QByteArray(PatternLength - pattern.size(), ' '));
    std::memcpy(p + 4, pattern.constData(), PatternLength);
    PutU32(p + 20, ChannelCount);
    PutU32(p + 24, ChannelMask);
    PutU32(p + 28, SampleCount);
    PutU32(p + 32, uint32_t(ZeroBlockSize));
    PutF32(p + 36, SampleDist);
    for (int i = 0; i < 8; ++i)
        PutF32(p + 40 + 4 * i, ChannelGain[size_t(i)]);
    return b;
}

bool TRawStreamHeader::Decode(const QByteArray &Bytes, TRawStreamHeader &Header)
{
    // The length test comes first so that the comparison and the fixed offsets below stay inside
    // the buffer. On failure Header is left untouched.
    if (Bytes.size() < Size || std::memcmp(Bytes.constData(), Magic, 4) != 0) return false;
    const char *p = Bytes.constData();
    Header.StreamPattern = QByteArray(p + 4, PatternLength);
    Header.ChannelCount = GetU32(p + 20);
    Header.ChannelMask = GetU32(p + 24);
    Header.SampleCount = GetU32(p + 28);
    Header.ZeroBlockSize = int32_t(GetU32(p + 32));
    Header.SampleDist = GetF32(p + 36);
    for (int i = 0; i < 8; ++i)
        Header.ChannelGain[size_t(i)] = GetF32(p + 40 + 4 * i);
    return true;
}

int16_t VoltsToStreamCounts(float Volts)
{
    // The lower limit is -32767, not -32768, which keeps the range symmetric. Clamping happens on
    // the int, before the narrowing that would wrap.
    return int16_t(std::clamp(SignalToAdcCounts(Volts), -32767, 32767));
}

TRawStreamWriter::TRawStreamWriter()
{
    SetStreamPattern(QStringLiteral("ZQ_datalog"));
}

TRawStreamWriter::~TRawStreamWriter()
{
    CloseStream();
}

void TRawStreamWriter::SetErrorHandler(TStreamErrorHandler Handler)
{
    m_onError = std::move(Handler);
}

void TRawStreamWriter::SetStreamFile(const QString &FileName, int ZeroBlockSize)
{
    m_fileName = FileName;
    m_zeroBlockSize = ZeroBlockSize;
}

void TRawStreamWriter::SetStreamPattern(const QString &Pattern)
{
    // Cut before padding: the pad length below would go negative for a longer text.
    m_pattern = Pattern.left(TRawStreamHeader::PatternLength).toLatin1();
    m_pattern.append(QByteArray(TRawStreamHeader::PatternLength - m_pattern.size(), ' '));
}

QString TRawStreamWriter::StreamPattern() const
{
    return QString::fromLatin1(m_pattern);
}

void TRawStreamWriter::Report(const QString &Text)
{
    if (m_onError) m_onError(Text);
}

bool TRawStreamWriter::WriteHeader(QIODevice &Device, const TAcqFormat &Format, const TChannelGains &Gains) const
{
    TRawStreamHeader h;
    h.StreamPattern = m_pattern;
    h.ChannelCount = Format.ChannelCount;
    h.ChannelMask = Format.ChannelMask;
    h.SampleCount = Format.SampleCount;
    h.ZeroBlockSize = m_zeroBlockSize;
    h.SampleDist = Format.SampleDist;
    h.ChannelGain = Gains;

    bool ok = Device.write(h.Encode()) == TRawStreamHeader::Size;
    if (ok && m_zeroBlockSize > 0) {
        const QByteArray zeros(std::min(m_zeroBlockSize, 65536), '\0');
        // Zeros go out in chunks of at most 64 KiB. For 100000 bytes the first pass writes 65536
        // and the second 34464; left then drops below zero and ends the loop.
        for (qint64 left = m_zeroBlockSize; ok && left > 0; left -= zeros.size()) {
            const qint64 n = std::min<qint64>(left, zeros.size());
            ok = Device.write(zeros.constData(), n) == n;
        }
    }
    return ok;
}

void TRawStreamWriter::StartStreaming(QIODevice &Device, const TAcqFormat &Format)
{
    m_device = &Device;
    m_format = Format;
    // Two bytes per count, allocated once and reused for each block. The zero fill matters when
    // ChannelCount exceeds the mask's set bits: those extra columns are never written and stay 0
    // in the file.
    m_frames = QByteArray(qsizetype(Format.ChannelCount) * Format.SampleCount * 2, '\0');
    m_streaming = true;
}

bool TRawStreamWriter::OpenStream(const TAcqFormat &Format, const TChannelGains &Gains)
{
    CloseStream();
    // Success without streaming: m_streaming stays false, so later blocks are dropped silently.
    if (m_fileName.isEmpty()) return true;
    m_file.setFileName(m_fileName);
    bool ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ok = ok && WriteHeader(m_file, Format, Gains);
    // QFile buffers writes, so flushing here brings a full disk to light at the start instead of
    // during the recording.
    ok = ok && m_file.flush();
    if (!ok) {
        // A half-written header is no stream: the file goes, but only a plain file (never a
        // device or what a link points to).
        m_file.close();
        const QFileInfo info(m_fileName);
        if (info.isFile() && !info.isSymLink()) QFile::remove(m_fileName);
        Report(QStringLiteral("File open failed for streaming to disk"));
        return false;
    }
    StartStreaming(m_file, Format);
    return true;
}

bool TRawStreamWriter::OpenStream(QIODevice &Device, const TAcqFormat &Format, const TChannelGains &Gains)
{
    CloseStream();
    if (!WriteHeader(Device, Format, Gains)) {
        Report(QStringLiteral("File open failed for streaming to disk"));
        return false;
    }
    // Only the pointer is kept, so the caller's device must outlive the stream or CloseStream must
    // come first.
    StartStreaming(Device, Format);
    return true;
}

void TRawStreamWriter::WriteStreamBlock(const TChannelBuffers &Buffers)
{
    if (!m_streaming) return;
    const uint32_t width = m_format.ChannelCount;
    char *out = m_frames.data();
    // k is the column in the file, c the channel. With mask 0b101, channel 1 takes column 0 and
    // channel 3 column 1, so sample 2 of channel 3 lands at byte (2 * 2 + 1) * 2 = 10.
    uint32_t k = 0;
    // Only as many channels as the header announces: a mask with more bits would overrun
    // the frames.
    for (int c = 0; c < 8 && k < width; ++c) {
        if (!(m_format.ChannelMask & (1u << c))) continue;
        const float *src = Buffers[size_t(c)];
        for (uint32_t s = 0; s < m_format.SampleCount; ++s) {
            // A null buffer is written as zeros, so its column keeps its place and the later
            // channels do not shift.
            const int16_t v = src ? VoltsToStreamCounts(src[s]) : int16_t(0);
            qToLittleEndian(v, out + (qsizetype(s) * width + k) * 2);
        }
        ++k;
    }
    if (m_device->write(m_frames) != m_frames.size()) Report(QStringLiteral("write error when streaming to disk"));
}

void TRawStreamWriter::CloseStream()
{
    // Closes just the writer's own file; a caller's device is merely let go of.
    if (m_file.isOpen()) m_file.close();
    m_device = nullptr;
    m_streaming = false;
}

TRawReplay::~TRawReplay()
{
    CloseReplay();
}

bool TRawReplay::OpenReplay(const TAcqFormat &Format)
{
    CloseReplay();
    // A missing file also counts as success, but Replaying() stays false, which tells the caller
    // to use simulated signals.
    if (ReplayFile.isEmpty() || !QFile::exists(ReplayFile)) return true;
    m_file.setFileName(ReplayFile);
    if (!m_file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = m_file.read(TRawStreamHeader::Size);
    if (head.size() < TRawStreamHeader::Size) {
        m_file.close();
        return false;
    }
    TRawStreamHeader h;
    qint64 first = 0;
    if (TRawStreamHeader::Decode(head, h)) {
        first = TRawStreamHeader::Size + std::max<qint64>(h.ZeroBlockSize, 0);
    } else {
        // Without the magic the file is taken as plain counts of one channel from byte 0, so the
        // bytes just read as a header are replayed as samples.
        h = TRawStreamHeader();
        h.ChannelCount = 1;
        h.ChannelMask = 1;
    }
    // A damaged header must not size the read buffer.
    if (h.ChannelCount < 1 || h.ChannelCount > 8 || !m_file.seek(std::min(first, m_file.size()))) {
        m_file.close();
        return false;
    }
    m_header = h;
    m_firstFrame = m_file.pos();
    const qint64 frameBytes = qint64(h.ChannelCount) * 2;
    // Rounds down to whole frames: with 3 channels a frame has 6 bytes, so 100 data bytes give 96
    // usable ones.
    m_frameEnd = m_firstFrame + (m_file.size() - m_firstFrame) / frameBytes * frameBytes;

    m_map.fill(0);
    uint32_t k = 0;
    for (int c = 0; c < 8 && k < h.ChannelCount; ++c) {
        if (!(h.ChannelMask & (1u << c))) continue;
        // Channels are stored 1-based so that 0 can mean "discard this column". File mask 0b101
        // with an active mask of 0b100 maps column 0 to 0 and column 1 to channel 3.
        m_map[k++] = (Format.ChannelMask & (1u << c)) ? c + 1 : 0;
    }
    m_sampleCount = Format.SampleCount;
    m_buffer.assign(size_t(h.ChannelCount) * m_sampleCount, 0);
    m_replaying = true;
    return true;
}

bool TRawReplay::ReadReplayBlock(const TChannelBuffers &Buffers)
{
    return ReadReplayBlock(Buffers, m_sampleCount);
}

bool TRawReplay::ReadReplayBlock(const TChannelBuffers &Buffers, uint32_t SampleCount)
{
    if (!m_replaying) return false;
    m_buffer.resize(size_t(m_header.ChannelCount) * SampleCount);
    // Whole frames only, so that a trailing odd byte cannot shift the channels on the wrap.
    const qint64 want = qint64(m_buffer.size()) * 2;
    char *dst = reinterpret_cast<char *>(m_buffer.data());
    qint64 have = 0;
    while (have < want) {
        // Reading goes on where the previous block stopped, and stops at the last whole frame
        // rather than at the end of the file.
        const qint64 n = std::min(want - have, m_frameEnd - m_file.pos());
        const qint64 got = n > 0 ? m_file.read(dst + have, n) : 0;
        if (got <= 0) {
            // Nothing could be read even from the first frame, so wrapping again would loop
            // forever.
            if (m_file.pos() == m_firstFrame) return false;
            if (!m_file.seek(m_firstFrame)) return false;
            continue;
        }
        have += got;
    }
    const uint32_t width = m_header.ChannelCount;
    for (uint32_t k = 0; k < width; ++k) {
        const int dest = m_map[k];
        // Unmapped columns and null destinations are skipped; their data was still read to keep
        // the frames aligned.
        float *out = dest > 0 ? Buffers[size_t(dest - 1)] : nullptr;
        if (!out) continue;
        for (uint32_t s = 0; s < SampleCount; ++s)
            out[s] = AdcCountsToSignal(qFromLittleEndian(m_buffer[size_t(s) * width + k]));
    }
    return true;
}

void TRawReplay::CloseReplay()
{
    if (m_file.isOpen()) m_file.close();
    m_replaying = false;
}
