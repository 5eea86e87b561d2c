/*
 * Checks the rules that turn a block of samples into an impedance reading and those that decide
 * which electrode the next poll measures. There are two ways to a reading, one by the RMS of short
 * windows and one by the distance between upper and lower values; both yield a value, its text and
 * its colour. There are also two step rules, which differ in whether an electrode takes one poll
 * more than the repetitions or exactly as many. The expected values are worked out here from the
 * sample counts, apart from the code under test.
 */
#include "mfcommon/windows/acquisition/core/impedance.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace mfwindows;

namespace {
constexpr TColor kGreen = 0x00FF00;

// 256 samples alternating 2048 + Counts and 2048 - Counts.
std::vector<uint16_t> Square(int Counts)
{
    // The even length gives as many high as low values, so the mean of the block is exactly 2048,
    // the count for zero volts.
    std::vector<uint16_t> block(256);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint16_t(i % 2 == 0 ? 2048 + Counts : 2048 - Counts);
    return block;
}

// Windows of 23 alternating values hold one sign once more than the other: the mean is A/23, so
// the AC RMS is A * sqrt(1 - 1/529); times 2.6 and the correction of 1000.
double SquareImpedance(int Counts)
{
    // 2048 counts are 0.0333 V, so 100 counts are 0.001626 V; with the factors of the next line
    // that makes 4.22 kOhm.
    const double volts = Counts * 0.0333 / 2048;
    return volts * std::sqrt(528.0 / 529.0) * 2.6 * 1000;
}
} // namespace

TEST(ImpedanceOfBlock, HandWorkedBlocks)
{
    // One sample in each of the windows 1 to 4 goes over the limit, at the places 28, 51, 74 and
    // 97. One such sample is enough to drop its whole window, and since the others all have the
    // same RMS the result is that of an undisturbed block.
    std::vector<uint16_t> someClipped = Square(100);
    // 1846 counts are 0.030016 V: windows 1 to 4 (values 23 .. 114) no longer count, and the
    // value is the mean of the other four.
    for (int k = 1; k <= 4; ++k)
        someClipped[size_t(23 * k + 5)] = 2048 + 1846;
    std::vector<uint16_t> justInside = Square(0);
    // One spike in each of the windows 1 to 8, just under the limit of 0.03 V. All eight then give
    // the same value, so their mean is the value of a single window. The first 23 samples hold no
    // spike and do not enter the result.
    for (int k = 1; k <= 8; ++k)
        justInside[size_t(23 * k + 5)] = 2048 + 1845; // 0.029999 V still counts

    const struct
    {
        const char *Name;
        std::vector<uint16_t> Block;
        bool Type1;
        double Impedance;
        QString Text;
        TColor Colour;
        // Normally the value itself. Above the display maximum it is that maximum plus 10 instead,
        // so the fully clipped block reads 51 but stores 50 + 10 = 60.
        double Stored;
    } cases[] = {
        {"flat", std::vector<uint16_t>(256, 2048), false, 0, "< 2.0kOhm", kGreen, 0},
        {"all clipped", std::vector<uint16_t>(256, 0), false, 51, "> 50.0kOhm", clRed, 60},
        {"square 100", Square(100), false, SquareImpedance(100), "4.22kOhm", kGreen, SquareImpedance(100)},
        {"square 100, type 1", Square(100), true, 2 * SquareImpedance(100), "8.45kOhm", kGreen,
         2 * SquareImpedance(100)},
        {"square 200, type 1", Square(200), true, 2 * SquareImpedance(200), "16.89kOhm", clRed,
         2 * SquareImpedance(200)},
        {"some clipped", someClipped, false, SquareImpedance(100), "4.22kOhm", kGreen, SquareImpedance(100)},
        // Only the first 256 samples count; whatever follows is left alone.
        {"longer block",
         [] {
             std::vector<uint16_t> block = Square(100);
             block.resize(600, 0);
             return block;
         }(),
         false, SquareImpedance(100), "4.22kOhm", kGreen, SquareImpedance(100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TImpedanceReading reading = ImpedanceOfBlock(c.Block, TImpedanceLimits{}, c.Type1);
        EXPECT_NEAR(reading.Impedance, c.Impedance, 1e-3);
        EXPECT_EQ(reading.Text, c.Text);
        EXPECT_EQ(reading.Colour, c.Colour);
        EXPECT_NEAR(reading.Stored, c.Stored, 1e-3);
    }

    // One spike of 0.029999 V in a window of zeros: RMS = 0.029999 * sqrt(22) / 23.
    const TImpedanceReading spike = ImpedanceOfBlock(justInside, TImpedanceLimits{}, false);
    // With one value v among 23 the mean is v / 23 and the mean square v² / 23, which leaves v² x
    // 22 / 529 for the variance. For 0.029999 V the result is about 15.91 kOhm.
    EXPECT_NEAR(spike.Impedance, 1845 * 0.0333 / 2048 * std::sqrt(22.0) / 23 * 2.6 * 1000, 1e-3);
}

TEST(ImpedanceOfBlock, LimitsFromTheIni)
{
    // The value against the good limit and the display range, each at its edge.
    TImpedanceLimits limits;
    // Twice the usual correction doubles the value, just as type 1 does in the cases above.
    limits.Correction = 2000;
    limits.MinOKImp = 5;
    limits.MniImpTS = 9;
    limits.MaxImpTS = 20;
    const double value = 2 * SquareImpedance(100); // 8.447
    const TImpedanceReading below = ImpedanceOfBlock(Square(100), limits, false);
    EXPECT_NEAR(below.Impedance, value, 1e-3);
    EXPECT_EQ(below.Text, QStringLiteral("< 9.0kOhm"));
    // The colour goes by the value and not by the text: 8.447 is under the display minimum of 9
    // but over the good limit of 5, so it is red. The stored value is not raised to the minimum
    // either.
    EXPECT_EQ(below.Colour, clRed);
    EXPECT_NEAR(below.Stored, value, 1e-3);

    limits.MniImpTS = 2;
    limits.MaxImpTS = 8;
    const TImpedanceReading above = ImpedanceOfBlock(Square(100), limits, false);
    EXPECT_EQ(above.Text, QStringLiteral("> 8.0kOhm"));
    // 8.447 lies over the maximum of 8, so 8 + 10 = 18 is stored.
    EXPECT_DOUBLE_EQ(above.Stored, 18);

    limits.MaxImpTS = 50;
    // 4095 is 2047 counts above the middle, or 0.0333 V, so every window is clipped and none is
    // left to average. The reading is then 51 and shown as over the maximum.
    const TImpedanceReading none = ImpedanceOfBlock(std::vector<uint16_t>(256, 4095), limits, false);
    EXPECT_DOUBLE_EQ(none.Impedance, 51);
    EXPECT_EQ(none.Text, QStringLiteral("> 50.0kOhm"));
}

TEST(NextImpedanceStep, EveryElectrodeTakesRepetitionsPlusOnePolls)
{
    // Which channel index and electrode each poll evaluates, from the start of a test.
    const auto run = [](int Channels, int Repeats, bool Type1, int Polls) {
        std::vector<std::pair<int, int>> shown;
        // The fields are the countdown, the toggle between the two electrodes of a channel, the
        // channel index and two flags. The countdown starts at Repeats and the poll at 0 still
        // counts, hence one poll more than Repeats.
        TImpedanceStep step{Repeats, 0, 0, false, false};
        for (int p = 0; p < Polls; ++p) {
            // Noted before the step is taken, because a poll evaluates the electrode that was set
            // when it began.
            shown.emplace_back(step.Index, step.Toggle);
            step = NextImpedanceStep(step, Channels, Repeats, Type1);
        }
        return shown;
    };
    using TShown = std::vector<std::pair<int, int>>;
    EXPECT_EQ(run(2, 3, false, 10),
              (TShown{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}}));
    // Type 1 measures two electrodes on each channel: with one repetition the toggle changes after
    // two polls and the channel after four.
    EXPECT_EQ(run(2, 1, true, 9), (TShown{{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}));
    EXPECT_EQ(run(1, 0, false, 3), (TShown{{0, 0}, {0, 0}, {0, 0}}));

    // The switches: the reference follows on the same channel, the next channel restarts sampling.
    const TImpedanceStep toReference = NextImpedanceStep({0, 0, 1, false, false}, 3, 3, true);
    EXPECT_TRUE(toReference.Switched);
    EXPECT_FALSE(toReference.ChannelChanged);
    EXPECT_EQ(toReference.Index, 1);
    EXPECT_EQ(toReference.Countdown, 3);
    // Last electrode of the last of three channels: index and toggle both go back to 0, and the
    // test starts over.
    const TImpedanceStep wrap = NextImpedanceStep({0, 1, 2, false, false}, 3, 3, true);
    EXPECT_TRUE(wrap.Switched && wrap.ChannelChanged);
    EXPECT_EQ(wrap.Index, 0);
    EXPECT_EQ(wrap.Toggle, 0);
    const TImpedanceStep counting = NextImpedanceStep({2, 0, 0, false, false}, 3, 3, false);
    EXPECT_FALSE(counting.Switched || counting.ChannelChanged);
    EXPECT_EQ(counting.Countdown, 1);
}

TEST(ImpedanceOfPeaks, HandWorkedBlocks)
{
    // v = (sample - 2048) x 0.0333 / 2048 V; the mean of the values at or above the block's
    // mean less the mean of those below, times 1000 kOhm per volt.
    const auto block = [](std::initializer_list<std::pair<int, int>> Runs) {
        // Each pair is a sample value and how often it is repeated, so {2198, 250} stands for 250
        // samples of 2198.
        std::vector<uint16_t> samples;
        for (const auto &[value, count] : Runs)
            samples.insert(samples.end(), size_t(count), uint16_t(value));
        return samples;
    };
    // The kOhm that one count of difference makes, about 0.01626; 300 counts are 4.88.
    const double digit = 0.0333 / 2048 * 1000;
    const struct
    {
        const char *Name;
        // A flat block has no value below its mean, and an empty one has no values at all; both
        // must give 0 and not a division by nothing. A value beyond the maximum is kept as it is,
        // 4094 counts or about 66.6 kOhm, and only the text is limited.
        std::vector<uint16_t> Samples;
        bool Type1;
        double Impedance;
        QString Text;
        TColor Colour;
    } cases[] = {
        {"flat", block({{2048, 500}}), false, 0, "< 2.0kOhm", kGreen},
        {"flat off mid-scale", block({{3000, 500}}), false, 0, "< 2.0kOhm", kGreen},
        {"150 either side", block({{2198, 250}, {1898, 250}}), false, 300 * digit, "4.88kOhm", kGreen},
        {"doubled by type 1", block({{2198, 250}, {1898, 250}}), true, 600 * digit, "9.76kOhm", kGreen},
        // Mean 2048 + 100: the upper values lie 300 above it, the lower ones 100 below.
        {"one high in four", block({{2448, 125}, {2048, 375}}), false, 400 * digit, "6.50kOhm", kGreen},
        {"400 either side", block({{2448, 250}, {1648, 250}}), false, 800 * digit, "13.01kOhm", clRed},
        {"beyond the maximum", block({{4095, 250}, {1, 250}}), false, 4094 * digit, "> 50.0kOhm", clRed},
        // Only the first 500 samples count.
        {"a longer block", block({{2198, 250}, {1898, 250}, {4095, 300}}), false, 300 * digit, "4.88kOhm", kGreen},
        {"no samples", {}, false, 0, "< 2.0kOhm", kGreen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TImpedanceReading reading = ImpedanceOfPeaks(c.Samples, TImpedanceLimits{}, c.Type1);
        EXPECT_NEAR(reading.Impedance, c.Impedance, 1e-9);
        EXPECT_EQ(reading.Text, c.Text);
        EXPECT_EQ(reading.Colour, c.Colour);
    }
    // At the good limit it is green, above red.
    TImpedanceLimits limits;
    limits.MinOKImp = 5;
    // Sets the correction so that 300 counts come as close to the limit as a whole number allows:
    // 5 / 0.004878 = 1025.02, rounded to 1025, gives 4.9999 and is green. One more gives 5.0048
    // and is red.
    limits.Correction = int(std::lround(5 / (300 * 0.0333 / 2048)));
    EXPECT_EQ(ImpedanceOfPeaks(block({{2198, 250}, {1898, 250}}), limits, false).Colour, kGreen);
    limits.Correction += 1;
    EXPECT_EQ(ImpedanceOfPeaks(block({{2198, 250}, {1898, 250}}), limits, false).Colour, clRed);
}

TEST(NextCountedImpedanceStep, EveryElectrodeIsMeasuredRepeatsTimes)
{
    const auto run = [](int Channels, int Repeats, bool Type1, int Polls) {
        std::vector<std::pair<int, int>> shown;
        TImpedanceStep step;
        // The start value comes from the same function that the rule reloads from, so the first
        // electrode gets as many polls as the later ones.
        step.Countdown = CountedImpedancePolls(Repeats);
        for (int p = 0; p < Polls; ++p) {
            shown.emplace_back(step.Index, step.Toggle);
            step = NextCountedImpedanceStep(step, Channels, Repeats, Type1);
        }
        return shown;
    };
    using TShown = std::vector<std::pair<int, int>>;
    EXPECT_EQ(run(2, 3, false, 7), (TShown{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(run(2, 2, true, 9), (TShown{{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}));
    // Zero and negative repetitions count as one, so each electrode still gets its poll and the
    // test moves on every time.
    for (const int repeats : {1, 0, -5}) {
        SCOPED_TRACE(repeats);
        EXPECT_EQ(CountedImpedancePolls(repeats), 1);
        EXPECT_EQ(run(3, repeats, false, 4), (TShown{{0, 0}, {1, 0}, {2, 0}, {0, 0}}));
        EXPECT_EQ(run(1, repeats, true, 3), (TShown{{0, 0}, {0, 1}, {0, 0}}));
    }

    // Here the last poll is the one at 1 and not at 0, which makes three polls for three
    // repetitions. The same countdown in NextImpedanceStep would leave one more poll to go.
    const TImpedanceStep last = NextCountedImpedanceStep({1, 0, 0, false, false}, 2, 3, false);
    EXPECT_TRUE(last.Switched && last.ChannelChanged);
    EXPECT_EQ(last.Countdown, 3);
    const TImpedanceStep before = NextCountedImpedanceStep({2, 0, 0, false, false}, 2, 3, false);
    EXPECT_FALSE(before.Switched || before.ChannelChanged);
    EXPECT_EQ(before.Countdown, 1);
}
