/*
 * Correlates each curve with cosines and sines of one, two and three cycles over n samples, and
 * forms an estimate from the second and third amplitudes. Both curves must hold n samples. The
 * amplitudes u come from curve1 and v from curve2, and both text layouts print the same figures.
 */
#include "common/math/noise_level.h"

#include "platform/delphi/format.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Amplitudes of harmonics 1..3 over one period of n samples, scaled for display.
std::array<double, 3> Harmonics(const float *x, int n)
{
    constexpr long double twoPi = 2.0L * std::numbers::pi_v<long double>;
    std::array<double, 3> u{};
    if (n < 1) return u;
    for (int k = 1; k <= 3; ++k) {
        long double a = 0, b = 0;
        for (int i = 1; i <= n; ++i) {
            const long double phase = twoPi * i * k / n;
            a += x[i - 1] * std::cos(phase);
            b += x[i - 1] * std::sin(phase);
        }
        // The factor 2 / n turns the sums into amplitudes: a sine of amplitude 3 at harmonic k
        // gives b = 3 once n exceeds 2k.
        a *= 2.0L / n;
        b *= 2.0L / n;
        u[k - 1] = static_cast<double>(std::sqrt(a * a + b * b));
    }
    return u;
}

} // namespace

QString NoiseLevelText(const float *curve1, const float *curve2, int n, bool oneLine)
{
    const std::array<double, 3> u = Harmonics(curve1, n);
    const std::array<double, 3> v = Harmonics(curve2, n);

    // Scaling either curve leaves this ratio unchanged, as v[1] / v[2] and u[2] / u[1] each stay
    // within one curve.
    const double a = 0.4 * (v[1] * u[2]) / (v[2] * u[1]) + 1.88;
    // A curve without a second or third harmonic gives no ratio and so no estimate.
    const double nl = (!std::isfinite(a) || a < 0) ? 0.0 : -1.0 / (1.09 + std::sqrt(a));
    // A finite a is at least 1.88, since amplitudes are not negative. At 1.88 nl is -1 / 2.46 =
    // -0.41 and percent is 81; a larger a moves both towards 0.
    const double percent = -200.0 * nl;
    constexpr double scale = 1e8;

    if (oneLine) {
        return Format(QStringLiteral("NL %0.2f(%0.0f%%), "), {nl, percent}) +
               Format(QStringLiteral("u1:%0.2f u2:%0.2f u3:%0.2f, "), {u[0] * scale, u[1] * scale, u[2] * scale}) +
               Format(QStringLiteral("u1\u00B4:%0.2f u2\u00B4:%0.2f u3\u00B4:%0.2f"),
                      {v[0] * scale, v[1] * scale, v[2] * scale});
    }
    const QString crlf = QStringLiteral("\r\n");
    return Format(QStringLiteral("## NL %0.2f(%0.0f%%) ##"), {nl, percent}) + crlf +
           Format(QStringLiteral("u1 %0.2f u2 %0.2f u3 %0.2f"), {u[0] * scale, u[1] * scale, u[2] * scale}) + crlf +
           Format(QStringLiteral("u1\u00B4 %0.2f u2\u00B4 %0.2f u3\u00B4 %0.2f"),
                  {v[0] * scale, v[1] * scale, v[2] * scale}) +
           crlf;
}
