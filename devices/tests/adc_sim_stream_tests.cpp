/*
 * Checks the raw stream format from both ends, through real files in a temporary folder.
 * TRawStreamWriter records blocks of volts as 16-bit counts behind a header, and the tests either
 * decode the bytes themselves or let TRawReplay turn them back into volts. A writer needs its
 * pattern and file name set before OpenStream, and CloseStream comes before the file is read back.
 * Other cases cover targets that cannot be written, files that yield no block, and the turning of
 * step names into file names.
 */
#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/stream_name.h"
#include "devices/tests/adc_sim_support.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so each gets its own empty folder, which
// QTemporaryDir removes at the end.
class AdcSimStream : public AdcSimFixture
{
protected:
    QString Path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

// The offset counts bytes from the start of the file and is not checked: four bytes must follow
// it. It need not be aligned, since the sample data may start at any byte.
uint32_t U32At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<uint32_t>(b.constData() + offset);
}

int16_t I16At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<int16_t>(b.constData() + offset);
}

float F32At(const QByteArray &b, int offset)
{
    const uint32_t u = U32At(b, offset);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Each value is narrowed to 16 bits, so callers must stay within -32768..32767. The result is
// sample data alone, without a header.
QByteArray Counts16(const std::vector<int> &values)
{
    QByteArray b(qsizetype(values.size()) * 2, '\0');
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian(int16_t(values[i]), b.data() + i * 2);
    return b;
}

} // namespace

// The pattern fills a fixed field of 16 characters in the header: "ABC" gets 13 blanks, and of 20
// characters the last 4 are dropped.
TEST_F(AdcSimStream, PatternIsCutAndPaddedToSixteen)
{
    TRawStreamWriter w;
    EXPECT_EQ(w.StreamPattern(), QStringLiteral("ZQ_datalog      "));
    w.SetStreamPattern(QStringLiteral("ABC"));
    EXPECT_EQ(w.StreamPattern(), QStringLiteral("ABC") + QString(13, QLatin1Char(' ')));
    w.SetStreamPattern(QStringLiteral("0123456789abcdefghij"));
    EXPECT_EQ(w.StreamPattern(), QStringLiteral("0123456789abcdef"));
}

// Mask 5 has bits 0 and 2 set, which are channels 1 and 3. The gains differ from 1 so that a
// misplaced header field shows up, and they do not scale the samples: channel 3 has gain 0.5, yet
// its count -1000 is stored as it is.
TEST_F(AdcSimStream, HeaderAndBlocksOfChannelsOneAndThree)
{
    TRawStreamWriter w;
    QStringList errors;
    w.SetErrorHandler([&](const QString &t) { errors << t; });
    w.SetStreamPattern(QStringLiteral("ABC"));
    w.SetStreamFile(Path("s.zqd"), 6);
    TAcqFormat f;
    f.ChannelMask = 5;
    f.ChannelCount = 2;
    f.SampleCount = 100;
    f.SampleDist = 0.001f;
    f.Span = 3;
    TChannelGains gains{1, 2, 0.5f, 1, 1, 1, 1, 0.25f};
    ASSERT_TRUE(w.OpenStream(f, gains));
    EXPECT_TRUE(w.Streaming());

    std::vector<float> c1(100), c3(100);
    for (int s = 0; s < 100; ++s) {
        c1[size_t(s)] = float(s) * kVoltsPerCount;
        c3[size_t(s)] = -float(s + 1000) * kVoltsPerCount;
    }
    // 100 V would be 40960 counts. The rails are symmetric, so the negative one is -32767 and not
    // -32768.
    c1[1] = 100.0f; // far beyond the 16-bit range: stays at the rail
    c3[1] = -100.0f;
    TChannelBuffers bufs{};
    bufs[0] = c1.data();
    bufs[2] = c3.data();
    w.WriteStreamBlock(bufs);
    bufs[2] = nullptr; // a channel without a buffer writes zeros
    w.WriteStreamBlock(bufs);
    w.CloseStream();
    EXPECT_FALSE(w.Streaming());
    EXPECT_TRUE(errors.isEmpty());

    const QByteArray b = ReadBytes(Path("s.zqd"));
    // Each block takes 100 samples * 2 channels * 2 bytes = 400 bytes, and the zero block of 6
    // bytes lies between the header and the first block.
    ASSERT_EQ(b.size(), 72 + 6 + 2 * 400);
    EXPECT_EQ(b.left(4), QByteArray("LDQZ"));
    EXPECT_EQ(b.mid(4, 16), QByteArray("ABC             "));
    EXPECT_EQ(U32At(b, 20), 2u);
    EXPECT_EQ(U32At(b, 24), 5u);
    EXPECT_EQ(U32At(b, 28), 100u);
    EXPECT_EQ(U32At(b, 32), 6u);
    EXPECT_FLOAT_EQ(F32At(b, 36), 0.001f);
    const float expectGains[8] = {1, 2, 0.5f, 1, 1, 1, 1, 0.25f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(F32At(b, 40 + 4 * i), expectGains[i]) << i;
    EXPECT_EQ(b.mid(72, 6), QByteArray(6, '\0'));

    // Data starts at 72 + 6 = 78. The channels alternate within a sample, so channel 1 of sample s
    // is at d + 4 * s and channel 3 two bytes later; the second block adds 400.
    const qsizetype d = 78;
    EXPECT_EQ(I16At(b, d + 0), 0);
    EXPECT_EQ(I16At(b, d + 2), -1000);
    EXPECT_EQ(I16At(b, d + 4), 32767);
    EXPECT_EQ(I16At(b, d + 6), -32767);
    EXPECT_EQ(I16At(b, d + 99 * 4), 99);
    EXPECT_EQ(I16At(b, d + 99 * 4 + 2), -1099);
    EXPECT_EQ(I16At(b, d + 400 + 50 * 4), 50);
    EXPECT_EQ(I16At(b, d + 400 + 50 * 4 + 2), 0);
}

TEST_F(AdcSimStream, NoNameStreamsNothingAndUnwritableFileFails)
{
    TRawStreamWriter w;
    QStringList errors;
    w.SetErrorHandler([&](const QString &t) { errors << t; });
    TAcqFormat f;
    f.ChannelMask = 1;
    f.ChannelCount = 1;
    f.SampleCount = 10;
    // An empty file name means that no recording is wanted: the open succeeds without a stream and
    // without an error. Callers must therefore ask Streaming() and not rely on the result alone.
    EXPECT_TRUE(w.OpenStream(f, {}));
    EXPECT_FALSE(w.Streaming());

    w.SetStreamFile(Path("missing/sub/s.zqd"), 0);
    EXPECT_FALSE(w.OpenStream(f, {}));
    EXPECT_FALSE(w.Streaming());
    EXPECT_EQ(errors, QStringList{QStringLiteral("File open failed for streaming to disk")});
}

TEST_F(AdcSimStream, FullDeviceFailsTheOpen)
{
    // On Linux this device can be opened, but writes to it fail for lack of space, so the failure
    // comes after the open itself. Platforms without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    TRawStreamWriter w;
    QStringList errors;
    w.SetErrorHandler([&](const QString &t) { errors << t; });
    w.SetStreamFile(QStringLiteral("/dev/full"), 0);
    TAcqFormat f;
    f.ChannelMask = 1;
    f.ChannelCount = 1;
    f.SampleCount = 10;
    // The header itself cannot be flushed to a full device.
    EXPECT_FALSE(w.OpenStream(f, {}));
    EXPECT_EQ(errors, QStringList{QStringLiteral("File open failed for streaming to disk")});
    // A failed stream drops only plain files: the device stays.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

TEST_F(AdcSimStream, HeaderlessFileReplaysAsOneChannelAndWraps)
{
    std::vector<int> values(500);
    for (int i = 0; i < 500; ++i)
        values[size_t(i)] = i - 250;
    // The file holds 1000 bytes, more than a header, but begins with 06 FF, the count -250,
    // instead of the magic. It is taken as samples from its first byte.
    WriteBytes(Path("raw.bin"), Counts16(values));

    TRawReplay r;
    r.ReplayFile = Path("raw.bin");
    TAcqFormat f;
    f.ChannelMask = 3;
    f.ChannelCount = 2;
    f.SampleCount = 300;
    ASSERT_TRUE(r.OpenReplay(f));
    ASSERT_TRUE(r.Replaying());
    EXPECT_EQ(r.Header().ChannelCount, 1u);
    EXPECT_EQ(r.Header().ChannelMask, 1u);
    EXPECT_EQ(r.ChannelMap()[0], 1);

    // Channel 2 is requested by mask 3 but absent from the file; the 7.0 makes any write to its
    // buffer visible.
    std::vector<float> c1(300), c2(300, 7.0f);
    TChannelBuffers bufs{};
    bufs[0] = c1.data();
    bufs[1] = c2.data();
    ASSERT_TRUE(r.ReadReplayBlock(bufs));
    EXPECT_FLOAT_EQ(c1[0], -250 * kVoltsPerCount);
    EXPECT_FLOAT_EQ(c1[299], 49 * kVoltsPerCount);
    ASSERT_TRUE(r.ReadReplayBlock(bufs));
    for (int s = 0; s < 300; ++s) {
        // The first block used samples 0..299. The second takes 300..499 for s = 0..199 and goes
        // on at the start of the file, so s = 200 is sample 0 again.
        const int sample = s < 200 ? 300 + s : s - 200;
        ASSERT_FLOAT_EQ(c1[size_t(s)], float(sample - 250) * kVoltsPerCount) << s;
    }
    // The channel the file does not carry keeps its contents.
    EXPECT_FLOAT_EQ(c2[0], 7.0f);
}

// Playback may ask for fewer channels than were recorded. The samples of channel 2 must still be
// stepped over, or channel 3 would receive them.
TEST_F(AdcSimStream, RecordedMaskSevenPlayedWithMaskFive)
{
    TRawStreamWriter w;
    w.SetStreamFile(Path("m7.zqd"), 0);
    TAcqFormat rec;
    rec.ChannelMask = 7;
    rec.ChannelCount = 3;
    rec.SampleCount = 4;
    rec.SampleDist = 0.001f;
    // The empty gains are all zero, yet the replay below returns the recorded volts: gains are not
    // applied to the samples.
    ASSERT_TRUE(w.OpenStream(rec, {}));
    std::vector<float> a(4), b(4), c(4);
    for (int s = 0; s < 4; ++s) {
        a[size_t(s)] = float(100 + s) * kVoltsPerCount;
        b[size_t(s)] = float(200 + s) * kVoltsPerCount;
        c[size_t(s)] = float(300 + s) * kVoltsPerCount;
    }
    w.WriteStreamBlock({a.data(), b.data(), c.data()});
    w.CloseStream();

    TRawReplay r;
    r.ReplayFile = Path("m7.zqd");
    TAcqFormat play;
    play.ChannelMask = 5;
    play.ChannelCount = 2;
    play.SampleCount = 4;
    ASSERT_TRUE(r.OpenReplay(play));
    // Entries of the map count from 1, and 0 marks a channel that is not played, here channel 2,
    // which the file carries but mask 5 leaves out.
    EXPECT_EQ(r.ChannelMap()[0], 1);
    EXPECT_EQ(r.ChannelMap()[1], 0);
    EXPECT_EQ(r.ChannelMap()[2], 3);
    std::vector<float> o1(4), o2(4, -1.0f), o3(4);
    ASSERT_TRUE(r.ReadReplayBlock({o1.data(), o2.data(), o3.data()}));
    for (int s = 0; s < 4; ++s) {
        EXPECT_FLOAT_EQ(o1[size_t(s)], float(100 + s) * kVoltsPerCount);
        EXPECT_FLOAT_EQ(o2[size_t(s)], -1.0f);
        EXPECT_FLOAT_EQ(o3[size_t(s)], float(300 + s) * kVoltsPerCount);
    }
}

TEST_F(AdcSimStream, FilesThatGiveNoBlock)
{
    // One replay object goes through all the files in turn, so each OpenReplay must replace the
    // state left by the one before. A missing file is no error, while a file that is too short or
    // has a bad header fails the open.
    TAcqFormat f;
    f.ChannelMask = 1;
    f.ChannelCount = 1;
    f.SampleCount = 10;
    std::vector<float> c1(10);
    TRawReplay r;

    // No file: the simulated signals are used.
    r.ReplayFile = Path("none.zqd");
    EXPECT_TRUE(r.OpenReplay(f));
    EXPECT_FALSE(r.Replaying());

    // Shorter than a header.
    WriteBytes(Path("short.zqd"), QByteArray(71, 'x'));
    r.ReplayFile = Path("short.zqd");
    EXPECT_FALSE(r.OpenReplay(f));
    EXPECT_FALSE(r.Replaying());

    // Only a header: open, but never a block.
    TRawStreamWriter w;
    w.SetStreamFile(Path("head.zqd"), 0);
    ASSERT_TRUE(w.OpenStream(f, {}));
    w.CloseStream();
    r.ReplayFile = Path("head.zqd");
    ASSERT_TRUE(r.OpenReplay(f));
    EXPECT_FALSE(r.ReadReplayBlock({c1.data()}));

    // A header whose channel count is out of range cannot size the read buffer.
    QByteArray bad = ReadBytes(Path("head.zqd"));
    // Byte 20 is the channel count, right after the magic and the pattern.
    qToLittleEndian(uint32_t(0xFFFFFFFF), bad.data() + 20);
    // The 100 extra bytes give the file sample data, so it is not refused for being empty.
    WriteBytes(Path("bad.zqd"), bad + QByteArray(100, '\0'));
    r.ReplayFile = Path("bad.zqd");
    EXPECT_FALSE(r.OpenReplay(f));
}

TEST_F(AdcSimStream, StepNamesBecomeOneFileNameInDemos)
{
    // Separators, other reserved characters and the line break each become an underscore, and
    // leading dots are dropped. "../../etc/passwd" first gives ".._.._etc_passwd" and then
    // "_.._etc_passwd"; ".." leaves nothing, so the name falls back to "stream".
    struct Case
    {
        const char *step;
        const char *name;
    } cases[] = {
        {"Scotopic 0.01", "Scotopic 0.01"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"/etc/cron.d/x", "_etc_cron.d_x"},
        {"..", "stream"},
        {"", "stream"},
        {"a\\b:c*?\"<>|\n", "a_b_c_______"},
        {".hidden", "hidden"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeStreamFileName(QString::fromUtf8(c.step)), QString::fromUtf8(c.name)) << c.step;

    // The step name must not choose the folder: with its separators replaced, "../../x" stays a
    // single file name inside Demos, the same folder that the plain name "a" gets.
    const QString path = GetDemoStreamFilePath(QStringLiteral("../../x"));
    const QFileInfo info(path);
    EXPECT_EQ(info.dir().dirName(), QStringLiteral("Demos"));
    EXPECT_EQ(info.fileName(), QStringLiteral("_.._x.zqd"));
    EXPECT_EQ(QFileInfo(GetDemoStreamFilePath(QStringLiteral("a"))).dir().canonicalPath(), info.dir().canonicalPath());
}
