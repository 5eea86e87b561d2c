#pragma once

#include "platform/delphi/exceptions.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace delphi_detail {
// The result must lie inside int64; the original raised EInvalidOp otherwise.
inline int64_t ToInt64(double value)
{
    if (!(std::fabs(value) < 9223372036854775808.0))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return static_cast<int64_t>(value);
}
} // namespace delphi_detail

// Rounding as the original runtime did it: halves go to the even neighbour.
inline int64_t Round(double value)
{
    return delphi_detail::ToInt64(std::nearbyint(value)); // default FE_TONEAREST: ties to even
}

// Cuts towards zero.
inline int64_t Trunc(double value)
{
    return delphi_detail::ToInt64(std::trunc(value));
}

// Integer "div" and "mod": the quotient cut towards zero, the remainder with the sign of `a`.
inline int64_t DelphiDiv(int64_t a, int64_t b)
{
    if (b == 0) throw EDivByZero(QStringLiteral("Division by zero"));
    if (b == -1) return int64_t(uint64_t(0) - uint64_t(a)); // wraps for the lowest value instead of trapping
    return a / b;
}

inline int64_t DelphiMod(int64_t a, int64_t b)
{
    if (b == 0) throw EDivByZero(QStringLiteral("Division by zero"));
    if (b == -1) return 0;
    return a % b;
}
