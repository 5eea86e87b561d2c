/*
 * Feeds hand-built LX2 frames into the driver without hardware and checks the blocks, errors and
 * settings that come out. The streaming tests first send the calibration and info replies, set the
 * parameters and start the driver; only then do sample frames go in, and GetVoltageBlock hands the
 * finished blocks back as volts. The expected volts are worked out here from the same calibration
 * table that was sent. The last two tests stream nothing and look only at what the replies and
 * parameters do to the configuration.
 */
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/ftdi_frames.h"
#include "devices/testkit/sim_usb_lx2.h"
#include "devices/usblx2/usb_lx2.h"

#include <cmath>
#include <vector>

namespace {

// Calibration: channel n has (n + 1) * 1000 nV per digit; even channels an offset of 100
// (below 16384, so 32868), odd ones 40000 as it stands.
QByteArray Calibration()
{
    // Sixteen entries go out although the tests fetch at most eight channels. Channel 0 gets 1000
    // and 100, channel 1 gets 2000 and 40000, so mixed-up channels or a wrong zero point show in
    // the volts.
    std::vector<uint32_t> vpd, offsets;
    for (int n = 0; n < 16; ++n) {
        vpd.push_back(uint32_t((n + 1) * 1000));
        offsets.push_back(n % 2 == 0 ? 100 : 40000);
    }
    return TSimUsbLX2::CalibrationPayload(vpd, offsets);
}

QByteArray SampleFrame(int Modules, uint64_t Counter, uint8_t Status, const std::vector<uint16_t> &Values,
                       uint8_t Fifo = 0)
{
    return TSimUsbLX2::SampleFrame(Modules, Counter, Status, Values, Fifo);
}

// Puts the reader load under the test's control through the virtual ReaderLoad; at the initial 0
// no block is dropped for load.
class TTestLX2 : public TUSBLX2
{
public:
    int Load = 0;

protected:
    int ReaderLoad() const override { return Load; }
};

// Holds the driver under test. The handlers capture the fixture, so reports land in Errors and
// Delivered; they belong to the driver object, and a test that replaces Lx2 has to set those it
// needs again.
class USBLX2Stream : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        GeneralData().ChannelCount = 8;
        GeneralData().ChannelMask = 255;
        Lx2 = std::make_unique<TTestLX2>();
        Lx2->SetOnError([this](const QString &Text, int Code) { Errors.append({Text, Code}); });
        Lx2->SetOnDataAvail([this] { ++Delivered; });
    }
    void TearDown() override
    {
        // The driver is destroyed before the base fixture is torn down, while its surroundings are
        // still set up.
        Lx2.reset();
        DevicesFixture::TearDown();
    }
    // Frames the payload and passes it to the two-argument DataReceived, the entry for command
    // replies; samples enter through the other overload, in Stream.
    void Reply(int Address, uint16_t Command, const QByteArray &Payload)
    {
        const QByteArray f = FTDIFrame(Address, Command, Payload);
        Lx2->DataReceived(reinterpret_cast<const uint8_t *>(f.constData()), int(f.size()));
    }
    void Prepare(int Modules, int Samples, TOpMode Mode = omAuto)
    {
        // An info reply for one module cuts the configured count to 4. Without this line a later
        // Prepare for two modules in the same test would start from four channels.
        GeneralData().ChannelCount = 8;
        Reply(LX2Address, LX2Cmd::CALDT, Calibration());
        Reply(LX2Address, LX2Cmd::SINFO, TSimUsbLX2::InfoPayload(Modules));
        // False is the result for accepted parameters. The period is 0.001 s, and the rate of 100
        // gives a stimulus period of 1000000 / 100 = 10000 us.
        EXPECT_FALSE(Lx2->SetADParameters(0xFFFF, Samples, 0.001, 0, 100.0f, Mode, 0));
        ASSERT_TRUE(Lx2->Start());
        Errors.clear();
    }
    void Stream(const QByteArray &Bytes)
    {
        Lx2->DataReceived(nullptr, reinterpret_cast<const uint8_t *>(Bytes.constData()), int(Bytes.size()));
    }
    // Every block delivered so far, as volts per channel.
    std::vector<std::vector<std::vector<float>>> Blocks(int Samples, std::vector<int> *Distances = nullptr)
    {
        std::vector<std::vector<std::vector<float>>> blocks;
        for (;;) {
            // 99 is a value that no sample or test signal here yields, so a channel the driver did
            // not write can be told apart. The buffers are new on each turn, so nothing carries
            // over from the block before.
            std::vector<std::vector<float>> ch(8, std::vector<float>(size_t(Samples), 99.0f));
            float *buffers[8];
            for (int c = 0; c < 8; ++c)
                buffers[c] = ch[size_t(c)].data();
            int no = 0, distance = -1;
            // A fetched block is used up: the loop ends when none is left, and a later call
            // returns only newer blocks.
            if (!Lx2->GetVoltageBlock(buffers, no, distance)) break;
            if (Distances) Distances->push_back(distance);
            blocks.push_back(ch);
        }
        return blocks;
    }
    // The sign is inverted: a raw value above the zero point gives negative volts. Channel 0 at
    // 33300 is 432 digits above 32868, at 1000 nV each, so -0.000432 V.
    static float Volts(int Channel, int Raw)
    {
        const int zero = Channel % 2 == 0 ? 32868 : 40000;
        return float(-((Channel + 1) * 1000 * 1e-9 * (Raw - zero)));
    }

    std::unique_ptr<TTestLX2> Lx2;
    QList<QPair<QString, int>> Errors;
    int Delivered = 0;
};

// Sample and channel can both be read off the value: sample 2, channel 3 is 33000 + 200 + 3 =
// 33203.
std::vector<uint16_t> ValuesOf(int Sample)
{
    std::vector<uint16_t> v;
    for (int c = 0; c < 8; ++c)
        v.push_back(uint16_t(33000 + 100 * Sample + c));
    return v;
}

// Splits the same four frames at every byte position, so that each field of a frame is at some
// time torn between two chunks. The result must not depend on whether whole frames or single bytes
// were parsed.
TEST_F(USBLX2Stream, EveryCutGivesTheSameSamplesOnBothPaths)
{
    for (int modules : {1, 2}) {
        SCOPED_TRACE(modules);
        const int frame = LX2FrameLength(modules);
        EXPECT_EQ(frame, modules == 1 ? 31 : 43);
        QByteArray stream;
        // Only the first frame carries the mark 0x80. The second block still has to come, so a
        // block that follows directly needs no mark of its own.
        for (int s = 0; s < 4; ++s)
            stream += SampleFrame(modules, 1000 + s, s == 0 ? 0x80 : 0, ValuesOf(s));
        // For one module the stream has 4 * 31 = 124 bytes: cuts 0 to 123 give two chunks, the
        // first one empty at 0, and 124 stands for the run in single bytes.
        for (int cut = 0; cut <= int(stream.size()); ++cut) {
            Lx2 = std::make_unique<TTestLX2>();
            Lx2->SetOnDataAvail([this] { ++Delivered; });
            Prepare(modules, 2);
            if (cut == int(stream.size())) {
                for (char b : stream) // byte-wise only
                    Stream(QByteArray(1, b));
            } else {
                Stream(stream.left(cut));
                Stream(stream.mid(cut));
            }
            EXPECT_TRUE(Errors.isEmpty()) << cut;
            const auto blocks = Blocks(2);
            ASSERT_EQ(blocks.size(), 2u) << cut;
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 8; ++c)
                    for (int i = 0; i < 2; ++i) {
                        const float got = blocks[size_t(b)][size_t(c)][size_t(i)];
                        // Each module brings four channels. Block b, position i is sample 2 * b +
                        // i, so block 1 begins with sample 2.
                        if (c < 4 * modules)
                            EXPECT_FLOAT_EQ(got, Volts(c, 33000 + 100 * (2 * b + i) + c)) << cut << " " << c;
                        else
                            EXPECT_EQ(got, 99.0f) << "channel beyond the modules written";
                    }
        }
    }
}

// Damages one byte of a frame and checks the message, then that the parser recovers. Positions in
// the messages count from 1.
TEST_F(USBLX2Stream, BlockErrorsNameTheirCodeAndPosition)
{
    struct Case
    {
        int Offset; // byte changed, -1 none
        char Value;
        bool ByteWise;
        const char *Text;
    };
    // In a chunk with whole frames both faults are reported at the frame's start, even the one at
    // offset 3. Byte by byte the position is that of the damaged byte, offset + 1: offset 24 gives
    // pos=25.
    const Case cases[] = {
        {0, 0x00, false, "block error 2, pos=1"},
        {3, 0x01, false, "block error 2, pos=1"},
        {0, 0x00, true, "block error 3, pos=1"},
        {1, 0x00, true, "block error 4, pos=2"},
        {2, 0x7F, true, "block error 4, pos=3"},
        {6, 0x01, true, "block error 1, pos=7"},
        {15, 0x01, true, "block error 1, pos=16"},
        {24, 0x01, true, "block error 1, pos=25"},
        {13, char(0x80), true, "FIFO overflow @LX2 pos=14"},
    };
    for (const Case &c : cases) {
        Lx2 = std::make_unique<TTestLX2>();
        Lx2->SetOnError([this](const QString &Text, int Code) { Errors.append({Text, Code}); });
        Lx2->SetOnDataAvail([this] { ++Delivered; });
        Prepare(1, 1);
        QByteArray bad = SampleFrame(1, 5, 0x80, ValuesOf(0));
        bad[c.Offset] = c.Value;
        const QByteArray good = SampleFrame(1, 6, 0x80, ValuesOf(1));
        if (c.ByteWise) {
            // Short chunks keep the parser on the byte-wise path; the rest of the chunk is dropped.
            for (int i = 0; i < bad.size(); i += 10)
                Stream(bad.mid(i, 10));
        } else {
            // The good frame in the same chunk is lost with the bad one; the single block counted
            // at the end comes from the good frame sent afterwards.
            Stream(bad + good);
        }
        ASSERT_FALSE(Errors.isEmpty()) << c.Text;
        // Only the first message is compared, since the remaining chunks of a damaged frame start
        // in its middle and may raise more.
        EXPECT_EQ(Errors.first().first, QLatin1String(c.Text));
        // Block errors carry code 0, unlike the loss of data for want of buffers, which carries 3.
        EXPECT_EQ(Errors.first().second, 0);
        EXPECT_EQ(Lx2->StreamState(), 1) << c.Text;
        // The parser takes the next good frame.
        Errors.clear();
        Stream(good);
        EXPECT_TRUE(Errors.isEmpty()) << c.Text;
        EXPECT_EQ(Blocks(1).size(), 1u) << c.Text;
    }
}

// After a start, frames are skipped until one has the mark 0x80. Samples 0 to 2 vanish, and the
// block holds samples 3 and 4, raw 33300 and 33400 on channel 0.
TEST_F(USBLX2Stream, BlocksBeginWithTheTriggerMark)
{
    Prepare(1, 2);
    QByteArray stream;
    for (int s = 0; s < 3; ++s)
        stream += SampleFrame(1, 10 + s, 0, ValuesOf(s));
    stream += SampleFrame(1, 20, 0x80, ValuesOf(3));
    stream += SampleFrame(1, 21, 0, ValuesOf(4));
    Stream(stream);
    std::vector<int> distances;
    const auto blocks = Blocks(2, &distances);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FLOAT_EQ(blocks[0][0][0], Volts(0, 33300));
    EXPECT_FLOAT_EQ(blocks[0][0][1], Volts(0, 33400));
    EXPECT_EQ(distances, std::vector<int>{0});
}

// The first block has no predecessor and gets 0. The second starts at 0x200000010, 0x20 after
// 0x1FFFFFFF0; the low 32 bits wrap between the two, which must not disturb the difference.
TEST_F(USBLX2Stream, DistanceIsTheCounterStepBetweenDeliveredBlocks)
{
    Prepare(1, 2);
    Stream(SampleFrame(1, 0x1FFFFFFF0ull, 0x80, ValuesOf(0)) + SampleFrame(1, 0x1FFFFFFF1ull, 0, ValuesOf(1)) +
           SampleFrame(1, 0x200000010ull, 0, ValuesOf(2)) + SampleFrame(1, 0x200000011ull, 0, ValuesOf(3)));
    std::vector<int> distances;
    EXPECT_EQ(Blocks(2, &distances).size(), 2u);
    EXPECT_EQ(distances, (std::vector<int>{0, 0x20}));
    // A new start begins counting again.
    ASSERT_TRUE(Lx2->Start());
    Stream(SampleFrame(1, 500, 0x80, ValuesOf(0)) + SampleFrame(1, 501, 0, ValuesOf(1)));
    distances.clear();
    EXPECT_EQ(Blocks(2, &distances).size(), 1u);
    EXPECT_EQ(distances, std::vector<int>{0});
}

// The limit is inclusive: 59 still delivers, 60 does not. A dropped block neither calls the
// handler nor can be fetched later.
TEST_F(USBLX2Stream, BlocksAreDroppedAtSixtyPercentLoad)
{
    for (const auto &[load, kept] : {std::pair{59, true}, std::pair{60, false}, std::pair{95, false}}) {
        Prepare(1, 1);
        // The same driver serves all three loads, so the count has to begin at zero for each.
        Delivered = 0;
        Lx2->Load = load;
        Stream(SampleFrame(1, 1, 0x80, ValuesOf(0)));
        EXPECT_EQ(Delivered, kept ? 1 : 0) << load;
        EXPECT_EQ(Lx2->BufferLoad(), load);
        EXPECT_EQ(Blocks(1).size(), kept ? 1u : 0u) << load;
    }
}

// Exactly as many blocks as there are buffers are sent without fetching. All of them are
// delivered, yet the error comes already with the last one, as no buffer is left for what follows.
TEST_F(USBLX2Stream, BlocksNotFetchedRunOutOfBuffers)
{
    Prepare(1, 1);
    QByteArray stream;
    for (int s = 0; s < LX2BlockCount; ++s)
        stream += SampleFrame(1, uint64_t(s), 0x80, ValuesOf(0));
    Stream(stream);
    EXPECT_EQ(Delivered, LX2BlockCount);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0], qMakePair(QStringLiteral("Data loss: no free data buffer"), 3));
    // Samples without a buffer are lost; fetching frees one for the next block.
    Stream(SampleFrame(1, 99, 0x80, ValuesOf(0)));
    EXPECT_EQ(Delivered, LX2BlockCount);
    std::vector<int> distances;
    EXPECT_EQ(Blocks(1, &distances).size(), size_t(LX2BlockCount));
    // The counters ran 0, 1, 2 and so on, so neighbouring blocks are one step apart.
    EXPECT_EQ(distances[1], 1);
}

// The input is the same constant sample throughout, so a ramp can only come from TestMode. Mode 1
// gives a zero line, modes 2 and 3 a sawtooth from -10 V, the latter twice as steep.
TEST_F(USBLX2Stream, TestSignalsReplaceTheSamples)
{
    struct Case
    {
        int Mode;
        int Samples;
        float Low;
        float Step; // between neighbours outside the wrap; 0: a zero line
    };
    for (const Case c : {Case{1, 1000, 0.0f, 0.0f}, Case{2, 1000, -10.0f, 0.1f}, Case{3, 1000, -10.0f, 0.2f},
                         Case{3, 20, -10.0f, 10.0f}, Case{2, 9, 0.0f, 0.0f}, Case{3, 5, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.Mode * 10000 + c.Samples);
        Prepare(1, c.Samples);
        Lx2->TestMode = c.Mode;
        QByteArray stream;
        for (int s = 0; s < c.Samples; ++s)
            stream += SampleFrame(1, uint64_t(s), s == 0 ? 0x80 : 0, ValuesOf(0));
        Stream(stream);
        const auto blocks = Blocks(c.Samples);
        ASSERT_EQ(blocks.size(), 1u);
        const std::vector<float> &v = blocks[0][0];
        const float lo = *std::min_element(v.begin(), v.end());
        const float hi = *std::max_element(v.begin(), v.end());
        EXPECT_NEAR(lo, c.Low, 1e-4);
        if (c.Step == 0.0f) {
            EXPECT_EQ(hi, 0.0f);
            continue;
        }
        // Ten periods fit a block. With 1000 samples a period has 100, and mode 2 climbs to -10 +
        // 0.1 * 99 = -0.1 V, mode 3 to 9.8 V. Below ten samples the division gives 0, and those
        // cases expect the zero line.
        const int period = c.Samples / 10;
        EXPECT_NEAR(hi, c.Low + c.Step * float(period - 1), 1e-4);
        int wraps = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            if (v[i] < v[i - 1])
                ++wraps;
            else
                EXPECT_NEAR(v[i] - v[i - 1], c.Step, 1e-4) << i;
        }
        // One wrap more or less is allowed, as the count depends on where in a period the block
        // begins and ends.
        EXPECT_NEAR(wraps, c.Samples / period, 1);
    }
}

// One module means four channels: the info reply cuts the count from 8 to 4 and the mask from 255
// to 15, and stores the result in the ini file.
TEST_F(USBLX2Stream, TheLoggersChannelsLimitTheConfiguration)
{
    Reply(LX2Address, LX2Cmd::CALDT, Calibration());
    Reply(LX2Address, LX2Cmd::SINFO, TSimUsbLX2::InfoPayload(1));
    EXPECT_EQ(Lx2->Info().StateBits, 3);
    EXPECT_EQ(Lx2->Info().ChannelCount, 4);
    EXPECT_EQ(GeneralData().ChannelCount, 4);
    EXPECT_EQ(GeneralData().ChannelMask, 15);
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("USBLXII"), QStringLiteral("ADChannels"), -1), 4);
    EXPECT_FALSE(SysIni().ReadString(QStringLiteral("USBLXII"), QStringLiteral("LastFound"), {}).isEmpty());
    EXPECT_EQ(SysIni().ReadString(QStringLiteral("USBLXII"), QStringLiteral("Device"), {}),
              QStringLiteral("Second, First"));
    // The keys count channels from 1: VPD3 belongs to index 2, (2 + 1) * 1000, and OFF2 to index
    // 1, an odd one with 40000.
    EXPECT_EQ(SysIni().ReadString(QStringLiteral("AMPLCFG"), QStringLiteral("VPD3"), {}), QStringLiteral("3000"));
    EXPECT_EQ(SysIni().ReadString(QStringLiteral("AMPLCFG"), QStringLiteral("OFF2"), {}), QStringLiteral("40000"));
    // No library in the test: its text stands in the configuration.
    EXPECT_FALSE(SysIni().ReadString(QStringLiteral("USBLXII"), QStringLiteral("FTDILib"), {}).isEmpty());
    // Two modules never shrink a configuration of eight.
    GeneralData().ChannelCount = 8;
    Reply(LX2Address, LX2Cmd::SINFO, TSimUsbLX2::InfoPayload(2));
    EXPECT_EQ(GeneralData().ChannelCount, 8);
}

// Periods are held between 20 us and 1 s; a value outside is moved to the limit and still
// accepted.
TEST_F(USBLX2Stream, SamplePeriodsAreClamped)
{
    struct Case
    {
        double Seconds;
        int Us;
    };
    for (const Case c : {Case{10e-6, 20}, Case{2.0, 1000000}, Case{0.0005, 500}, Case{1.0, 1000000}}) {
        EXPECT_FALSE(Lx2->SetADParameters(15, 10, c.Seconds, 0, 0.0f, omAuto, 0));
        EXPECT_EQ(Lx2->SamplePeriodUs(), c.Us) << c.Seconds;
    }
    // A rate of 3 per second gives 1000000 / 3, cut to 333333 us. With the external trigger the
    // same rate yields 0.
    EXPECT_FALSE(Lx2->SetADParameters(0xFF, 10, 0.001, 0, 3.0f, omAuto, 0));
    EXPECT_EQ(Lx2->StimPeriodUs(), 333333);
    EXPECT_EQ(Lx2->ChannelMask(), 15); // the logger at creation has four channels
    EXPECT_FALSE(Lx2->SetADParameters(0xFF, 10, 0.001, 0, 3.0f, omExtern, 0));
    EXPECT_EQ(Lx2->StimPeriodUs(), 0);
}

} // namespace
