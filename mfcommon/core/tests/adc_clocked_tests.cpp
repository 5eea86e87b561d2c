#include "mfcommon/core/tests/adc_fixture.h"

#include "platform/clock/clock.h"

#include <array>

namespace {

class AdcClocked : public AdcFixture
{
protected:
    void SetUp() override
    {
        AdcFixture::SetUp();
        m_adc = MakeAdc(&m_board);
        ASSERT_TRUE(m_adc->OpenHardware());
        m_board->Channel = [](int Input, int64_t Scan) { return float(Input * 100 + Scan % 7); };
    }

    // Records channels 1..3 at 8 samples per frame of 75 Hz for 10 s of test clock, polled
    // every 100 ms as the acquisition window does; the samples each channel gave.
    std::array<int, 3> RunTenSeconds()
    {
        m_adc->StartSampling(0x07, true, 0, int(1e6 / (8 * 75.0)), 8);
        m_adc->SetRunning(true);
        std::array<int, 3> counts{};
        std::vector<uint16_t> samples(TAdc::RingCapacity);
        for (int poll = 0; poll < 100; ++poll) {
            m_clock.Advance(100);
            m_board->Pump();
            for (int c = 1; c <= 3; ++c) {
                const int n = m_adc->ReadSamples(c, samples.data(), int(samples.size()));
                counts[size_t(c - 1)] += n;
                for (int i = 0; i < n; ++i) {
                    const int offset = samples[size_t(i)] - 2048 - (c - 1) * 100;
                    EXPECT_TRUE(offset >= 0 && offset < 7) << "channel " << c << " value " << samples[size_t(i)];
                }
            }
            m_overruns += m_adc->CheckOverrun() == TAdc::OverrunCode ? 1 : 0;
        }
        return counts;
    }

    TTestClock m_clock;
    TScopedClock m_scopedClock{m_clock};
    TClockedPciBoard *m_board = nullptr;
    std::unique_ptr<TAdc> m_adc;
    int m_overruns = 0;
};

TEST_F(AdcClocked, EightSamplesPerChannelAndFrameWithoutOverrun)
{
    m_board->FrameRate = 75;
    const std::array<int, 3> counts = RunTenSeconds();
    EXPECT_EQ(m_adc->Oversampling(), 10);
    // 29 buffers of 2048 scans at 6002.4 scans/s fell due: 742 whole frames and the start of one.
    const int pulses = m_board->PulsesDelivered();
    EXPECT_EQ(pulses, 743);
    for (int n : counts) {
        EXPECT_GE(n, 8 * (pulses - 1));
        EXPECT_LE(n, 8 * pulses);
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], counts[2]);
    EXPECT_EQ(m_overruns, 0);
    EXPECT_EQ(CountLog(QStringLiteral("ADU E_OVERSAMPLED")), 0);
}

TEST_F(AdcClocked, AFrameRateOffByMoreThanDScansCountsOverruns)
{
    // 100 scans per frame where 80 were set up: every pulse after the first is an overrun.
    m_board->FrameRate = 60;
    RunTenSeconds();
    const int pulses = m_board->PulsesDelivered();
    ASSERT_GT(pulses, 500);
    // 100.04 scans per frame: mostly 100 apart, now and then 101.
    qsizetype lines = 0, hundred = 0;
    for (const QString &line : LogTexts()) {
        if (line.startsWith(QStringLiteral("Sample Overflow En True b "))) ++lines;
        if (line.startsWith(QStringLiteral("Sample Overflow En True b 20 ES 10 SC 8 TC 100 TS "))) ++hundred;
    }
    EXPECT_EQ(lines, pulses - 1);
    EXPECT_GT(hundred, lines / 2);
    EXPECT_GT(m_overruns, 0);
    EXPECT_EQ(m_overruns, CountLog(QStringLiteral("ADU E_OVERSAMPLED")));
}

} // namespace
