/*
 * Picks round axis steps and converts between step, span and number of points. The step functions
 * split a magnitude into its power of ten and a factor, then choose a round factor by thresholds.
 * The count functions share RoundedQuotient and add one, because a span includes both its end
 * points.
 */
#include "common/convert/scale_steps.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double DecadeOf(double a)
{
    return std::pow(10.0, std::floor(std::log10(a)));
}

// Round(Span / Step) in single precision, held within the range of a count (an overflowing
// quotient is a huge count); false when there is no quotient (zero step, not a number).
bool RoundedQuotient(float Step, float Span, int64_t &q)
{
    const float quotient = Span / Step;
    if (Step == 0 || std::isnan(quotient)) return false;
    // Half the int range leaves room for the + 1 of the callers, so the count still fits an int.
    constexpr float kLimit = float(std::numeric_limits<int>::max() / 2);
    q = Round(std::clamp(quotient, -kLimit, kLimit));
    return true;
}

} // namespace

float NiceStepSize(int N, float X)
{
    if (N <= 1 || X == 0) return X;
    const double c = std::fabs(double(X) / N);
    if (!std::isfinite(c)) return float(c);
    const double e = DecadeOf(c);
    // X = 12 in N = 5 parts gives c = 2.4 and e = 1; that is above 2.25 and up to 3.75, so the
    // step is 2.5.
    if (c <= 1.5 * e) return float(e);
    if (c <= 2.25 * e) return float(2 * e);
    if (c <= 3.75 * e) return float(2.5 * e);
    if (c <= 7.5 * e) return float(5 * e);
    return float(10 * e);
}

float NextRangeValue(bool Up, float X)
{
    const double a = std::fabs(double(X));
    if (a == 0 || !std::isfinite(a)) return float(a);
    const double e = DecadeOf(a);
    if (Up) {
        // The 1 percent margin absorbs single-precision error: 0.1f is slightly above 0.1 as a
        // double and must still count as 0.1, so that the next value up is 0.2 and not 0.5.
        if (a <= 1.01 * e) return float(2 * e);
        if (a <= 2.51 * e) return float(5 * e);
        if (a <= 7.5 * e) return float(10 * e);
        return float(20 * e);
    }
    if (a <= 1.01 * e) return float(0.5 * e);
    if (a <= 2.51 * e) return float(e);
    if (a <= 5.01 * e) return float(2 * e);
    return float(5 * e);
}

double RoundTo125(double X)
{
    const double a = std::fabs(X);
    if (a == 0 || !std::isfinite(a)) return a; // log10 has no fractional part to pick from
    const double l = std::log10(a);
    const double c = std::floor(l);
    const double m = l - c;
    double mantissa = 10;
    // The thresholds apply to the logarithm's fraction: 30 has 0.477 and becomes 20, 40 has 0.602
    // and becomes 50.
    if (m < 0.15)
        mantissa = 1;
    else if (m < 0.5)
        mantissa = 2;
    else if (m < 0.85)
        mantissa = 5;
    return mantissa * std::pow(10.0, c);
}

int PointCount(float Step, float Span)
{
    int64_t q = 0;
    if (!RoundedQuotient(Step, Span, q)) return 1;
    return int(q + 1);
}

int PointCountLimited(int Max, float Step, float Span)
{
    int64_t q = 0;
    // A span running against the step counts as one point, or fewer if Max is below 1.
    if (!RoundedQuotient(Step, Span, q) || q < 0) return std::min(Max, 1);
    return int(std::min<int64_t>(Max, q + 1));
}

float SpanFromCount(int Count, float Step)
{
    return float(Count - 1) * Step;
}

float StepFromCount(int Count, float Span)
{
    // The inverse of SpanFromCount: 5 points over a span of 10 give a step of 2.5. Fewer than two
    // points have no step.
    if (Count > 1 && Span != 0) return Span / float(Count - 1);
    return 0;
}
