#include "common/sound/player_wave.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace {
constexpr int kWaveFormatPcm = 1;
// Time a blocking play allows beyond the length of the sound.
constexpr int kPlayMarginMs = 1000;

// Set while this thread writes, so a block handed back within Write (the null device) is not
// queued again for a loop: such a device would loop without end.
thread_local bool t_writing = false;

quint32 U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 U16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

void PutU32(QByteArray &b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

void PutU16(QByteArray &b, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

QByteArray HeaderTemplate()
{
    QByteArray h;
    h.append("RIFF");
    PutU32(h, 48);
    h.append("WAVEfmt ");
    PutU32(h, 16);
    PutU16(h, kWaveFormatPcm);
    PutU16(h, 1);
    PutU32(h, 0); // samples per second
    PutU32(h, 0); // bytes per second
    PutU16(h, 2);
    PutU16(h, 16);
    h.append("DATA");
    PutU32(h, 0);
    return h;
}

QString ResourcePath(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/") + name;
}
} // namespace

bool ParseWaveImage(const QByteArray &Image, TPcmFormat &Format, std::vector<int16_t> &Samples)
{
    Samples.clear();
    if (Image.size() < 12 || !Image.startsWith("RIFF") || Image.mid(8, 4) != "WAVE") return false;
    bool haveFormat = false;
    int channels = 0, rate = 0, bits = 0, blockAlign = 0;
    QByteArray data;
    bool haveData = false;
    // Sizes in the image are not trusted: every chunk is cut to what the image holds.
    for (qsizetype at = 12; at + 8 <= Image.size();) {
        const QByteArray id = Image.mid(at, 4);
        const qint64 size = U32(Image, at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = std::min<qint64>(size, Image.size() - body);
        if (id == "fmt ") {
            if (available < 16) return false;
            if (U16(Image, body) != kWaveFormatPcm) return false;
            channels = U16(Image, body + 2);
            rate = int(std::min<quint32>(U32(Image, body + 4), 0x7FFFFFFF));
            blockAlign = U16(Image, body + 12);
            bits = U16(Image, body + 14);
            haveFormat = true;
        } else if (id.compare("data", Qt::CaseInsensitive) == 0 && !haveData) {
            data = Image.mid(body, available);
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return false;
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || blockAlign != channels * bits / 8) return false;

    const qsizetype frames = data.size() / blockAlign;
    Samples.reserve(size_t(frames * channels));
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    for (qsizetype i = 0; i < frames * channels; ++i) {
        if (bits == 8)
            Samples.push_back(int16_t((int(bytes[i]) - 128) * 256));
        else
            Samples.push_back(qFromLittleEndian<qint16>(bytes + 2 * i));
    }
    // The byte rate of a hostile sample rate passes the range of int: such a format is refused
    // before it is stored.
    const int64_t byteRate = int64_t(2) * channels * rate;
    const TPcmFormat format{rate, channels, 16, 2 * channels, int(std::min<int64_t>(byteRate, INT32_MAX))};
    if (Samples.empty() || byteRate > INT32_MAX || !IsPlayablePcmFormat(format)) {
        Samples.clear();
        return false;
    }
    Format = format;
    return true;
}

TPlayerWave::TPlayerWave(QObject *Owner) : QObject(Owner), WaveHeader(HeaderTemplate()) {}

TPlayerWave::~TPlayerWave()
{
    Stop();
}

bool TPlayerWave::Play()
{
    Stop();
    TPcmFormat format;
    if (!ParseWaveImage(LoadImage(), format, m_samples)) return false;
    m_block = TPcmBlock{m_samples.data(), int(m_samples.size()), 0};
    {
        std::lock_guard lock(m_mutex);
        m_done = false;
    }
    m_stopping = false;
    m_looping = Loop;
    if (PcmBackend().Open(
            format, [this](TPcmBlock *block) { BlockDone(block); }, m_output) != kPcmNoError ||
        !m_output) {
        m_output.reset();
        return false;
    }
    m_stream = m_output.get();
    if (m_output->Prepare(m_block) != kPcmNoError) {
        Stop();
        return false;
    }
    t_writing = true;
    const int result = m_output->Write(m_block);
    t_writing = false;
    if (result != kPcmNoError) {
        Stop();
        return false;
    }
    // A loop never ends by itself, so it always plays on behind the caller.
    if (Async || Loop) return true;

    const auto lengthMs = qint64(m_samples.size() / size_t(format.Channels)) * 1000 / format.SamplesPerSec;
    bool played = false;
    {
        std::unique_lock lock(m_mutex);
        played =
            m_finished.wait_for(lock, std::chrono::milliseconds(lengthMs + kPlayMarginMs), [this] { return m_done; });
    }
    Stop();
    return played;
}

void TPlayerWave::Stop()
{
    m_stopping = true;
    if (m_output) {
        m_output->Unprepare(m_block);
        // Joins the stream's thread; a call-back running meanwhile sees the stop.
        m_output.reset();
    }
    m_stream = nullptr;
    std::lock_guard lock(m_mutex);
    m_done = true;
}

bool TPlayerWave::IsPlaying() const
{
    std::lock_guard lock(m_mutex);
    return !m_done;
}

QByteArray TPlayerWave::LoadImage() const
{
    if (WhereWave == wwInRAM) return MemoryImage;
    QFile file(WhereWave == wwInResource ? ResourcePath(WaveName) : WaveName);
    if (WaveName.isEmpty() || !file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

void TPlayerWave::BlockDone(TPcmBlock *Block)
{
    if (m_looping && !m_stopping && !t_writing) {
        if (TPcmOutput *stream = m_stream.load(); stream && stream->Write(*Block) == kPcmNoError) return;
    }
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_finished.notify_all();
}
