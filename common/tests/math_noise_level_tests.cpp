/*
 * Feeds NoiseLevelText two synthetic curves of known harmonic amplitudes and compares the whole
 * text, so one string covers the analysis, the estimate and the layout. Each test first asks
 * FormatReady and skips itself if number formatting does not work as needed.
 */
#include "common/math/noise_level.h"

#include "platform/delphi/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One period of n samples holding harmonics 1..3 of the given amplitudes (in units of 1e-8).
std::vector<float> Period(int n, double u1, double u2, double u3)
{
    std::vector<float> x(n);
    for (int i = 1; i <= n; ++i) {
        const double w = 2 * std::numbers::pi * i / n;
        // The three harmonics have different phases, so an analysis that used only the sine or
        // only the cosine part would miss amplitudes.
        x[i - 1] = float(1e-8 * (u1 * std::cos(w) + u2 * std::sin(2 * w) + u3 * std::cos(3 * w + 0.5)));
    }
    return x;
}

bool FormatReady()
{
    return Format(QStringLiteral("%0.2f"), {1.0}) == QStringLiteral("1.00");
}

// A = 0.4 * (5 * 3) / (6 * 2) + 1.88 = 2.38; NL = -1 / (1.09 + sqrt(2.38)) = -0.37984.
TEST(MathNoiseLevel, OneLineText)
{
    if (!FormatReady()) GTEST_SKIP() << "needs the runtime-compatible Format";
    const auto c1 = Period(16, 1, 2, 3);
    const auto c2 = Period(16, 4, 5, 6);
    EXPECT_EQ(NoiseLevelText(c1.data(), c2.data(), 16, true),
              QString::fromUtf8("NL -0.38(76%), u1:1.00 u2:2.00 u3:3.00, u1´:4.00 u2´:5.00 u3´:6.00"));
}

TEST(MathNoiseLevel, ThreeLineText)
{
    if (!FormatReady()) GTEST_SKIP() << "needs the runtime-compatible Format";
    const auto c1 = Period(16, 1, 2, 3);
    const auto c2 = Period(16, 4, 5, 6);
    EXPECT_EQ(NoiseLevelText(c1.data(), c2.data(), 16, false),
              QString::fromUtf8("## NL -0.38(76%) ##\r\nu1 1.00 u2 2.00 u3 3.00\r\nu1´ 4.00 u2´ 5.00 u3´ 6.00\r\n"));
}

TEST(MathNoiseLevel, NoHarmonicsGiveNoEstimate)
{
    if (!FormatReady()) GTEST_SKIP() << "needs the runtime-compatible Format";
    const auto c1 = Period(16, 1, 2, 3);
    // The 6 in the formula above is the third harmonic of the second curve. Here it is 0 and the
    // division has no result, so the text shows zeros for the estimate but still lists the
    // amplitudes of the first curve.
    const std::vector<float> flat(16, 0.0f);
    EXPECT_EQ(NoiseLevelText(c1.data(), flat.data(), 16, true),
              QString::fromUtf8("NL 0.00(0%), u1:1.00 u2:2.00 u3:3.00, u1´:0.00 u2´:0.00 u3´:0.00"));
}

} // namespace
