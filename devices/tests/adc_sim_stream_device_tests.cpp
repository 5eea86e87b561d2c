/*
 * Checks how TRawStreamWriter copes with a device that stops accepting bytes part way. Each test
 * gives the writer a TFailingIODevice with a byte capacity, opens a stream, writes blocks, then
 * compares the bytes held, the errors reported and the Streaming state. A header or zero block
 * that does not fit ends the attempt, while a sample block that does not fit is reported and
 * leaves the stream running. The expected bytes are built here without the writer, so a change of
 * the header layout must be repeated in ExpectedHeader.
 */
#include "devices/adc/sim/raw_stream.h"
#include "devices/testkit/failing_io_device.h"
#include "devices/tests/adc_sim_support.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

QByteArray LittleU32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray LittleF32(float v)
{
    // The bit pattern is copied unchanged into an integer, so floats get their byte order the same
    // way as the integer fields.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return LittleU32(u);
}

// The header of the stream below, put together field by field: magic, pattern, channel count,
// mask, samples, zero block size, sample period, eight gains.
QByteArray ExpectedHeader(int ZeroBlockSize)
{
    // Magic 4, pattern 16, five fields of 4 and eight gains of 4 make 72 bytes, the figure on
    // which the capacities in the tests are built.
    QByteArray b("LDQZ");
    b += "ZQ_datalog      ";
    b += LittleU32(1) + LittleU32(1) + LittleU32(4) + LittleU32(uint32_t(ZeroBlockSize)) + LittleF32(0.001f);
    for (int i = 0; i < 8; ++i)
        b += LittleF32(1.0f);
    return b;
}

// Counts 0, 1, -1, 2 as 16-bit little-endian samples.
const QByteArray kBlock("\x00\x00\x01\x00\xFF\xFF\x02\x00", 8);

const QString kOpenFailed = QStringLiteral("File open failed for streaming to disk");
const QString kWriteFailed = QStringLiteral("write error when streaming to disk");

class AdcSimStreamDevice : public AdcSimFixture
{
protected:
    void SetUp() override
    {
        AdcSimFixture::SetUp();
        m_format.ChannelMask = 1;
        m_format.ChannelCount = 1;
        m_format.SampleCount = 4;
        m_format.SampleDist = 0.001f;
        m_format.Span = 1;
        m_gains.fill(1.0f);
        // At 409.6 counts per volt these become exactly the counts in kBlock, so the stored bytes
        // can be compared without a tolerance.
        m_volts = {0.0f, kVoltsPerCount, -kVoltsPerCount, 2 * kVoltsPerCount};
        m_buffers[0] = m_volts.data();
    }

    TAcqFormat m_format;
    TChannelGains m_gains{};
    std::array<float, 4> m_volts{};
    TChannelBuffers m_buffers{};
};

} // namespace

TEST_F(AdcSimStreamDevice, AHeaderTheDeviceDoesNotTakeWhollyFailsTheOpen)
{
    struct Case
    {
        const char *title;
        int zeroBlock;
        qint64 capacity;
    };
    // Capacity 40 ends just before the gains and 71 lacks one byte of them. With a zero block of
    // 70000 bytes, 72 + 65536 ends inside that block and 72 + 70000 - 1 refuses only its last
    // byte.
    const Case cases[] = {
        {"nothing taken", 0, 0},
        {"header cut", 0, 40},
        {"header a byte short", 0, 71},
        {"zero block refused", 100, 72},
        {"zero block cut", 100, 120},
        {"second zero chunk refused", 70000, 72 + 65536},
        {"second zero chunk a byte short", 70000, 72 + 70000 - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TRawStreamWriter w;
        QStringList errors;
        w.SetErrorHandler([&](const QString &t) { errors << t; });
        w.SetStreamFile(QString(), c.zeroBlock);
        TFailingIODevice device(c.capacity);
        EXPECT_FALSE(w.OpenStream(device, m_format, m_gains));
        EXPECT_FALSE(w.Streaming());
        EXPECT_EQ(errors, QStringList{kOpenFailed});
        const QByteArray whole = ExpectedHeader(c.zeroBlock) + QByteArray(c.zeroBlock, '\0');
        EXPECT_EQ(device.Data(), whole.left(c.capacity));

        // Nothing is streamed after the failed start, and nothing more reported.
        const int writes = device.Writes();
        // A full device would hold the same bytes even if another write were tried, so the number
        // of write calls is compared instead.
        w.WriteStreamBlock(m_buffers);
        EXPECT_EQ(device.Writes(), writes);
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(device.isOpen());
    }
}

TEST_F(AdcSimStreamDevice, AShortBlockIsReportedAndStreamingGoesOn)
{
    struct Case
    {
        const char *title;
        qint64 capacity;
        QStringList errors; // after the first and the second block
        QByteArray blocks;  // what the device holds behind the header
    };
    // A block is 4 samples of 2 bytes. Capacity 72 + 8 + 3 = 83 takes the header, the first block
    // and 3 bytes of the second, hence one error; at 72 + 7 the first block already fills the
    // device, so both blocks report.
    const Case cases[] = {
        {"both fit", 1000, {}, kBlock + kBlock},
        {"first refused", 72, {kWriteFailed, kWriteFailed}, {}},
        {"first a byte short", 72 + 7, {kWriteFailed, kWriteFailed}, kBlock.left(7)},
        {"second cut", 72 + 8 + 3, {kWriteFailed}, kBlock + kBlock.left(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TRawStreamWriter w;
        QStringList errors;
        w.SetErrorHandler([&](const QString &t) { errors << t; });
        TFailingIODevice device(c.capacity);
        ASSERT_TRUE(w.OpenStream(device, m_format, m_gains));
        EXPECT_TRUE(errors.isEmpty());
        w.WriteStreamBlock(m_buffers);
        w.WriteStreamBlock(m_buffers);
        EXPECT_EQ(errors, c.errors);
        EXPECT_TRUE(w.Streaming());
        EXPECT_EQ(device.Data(), ExpectedHeader(0) + c.blocks);
        // The device is the caller's: closing the stream leaves it open.
        w.CloseStream();
        EXPECT_FALSE(w.Streaming());
        EXPECT_TRUE(device.isOpen());
        const int writes = device.Writes();
        w.WriteStreamBlock(m_buffers);
        EXPECT_EQ(device.Writes(), writes);
    }
}
