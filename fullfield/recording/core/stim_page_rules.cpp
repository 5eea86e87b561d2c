#include "fullfield/recording/core/stim_page_rules.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
constexpr int kFlashGrid = 10;      // ms
constexpr int kMinFlashGap = 5;     // ms
constexpr double kSweepShare = 995; // 99.5 % of the sweep, in ms per s
} // namespace

TMultipleFlash ApplyMultipleFlashRules(int Flash2, int Flash3, float PlotTime)
{
    const int limit = int(Round(double(PlotTime) * kSweepShare));
    // A flash before the first one cannot be given: a negative time counts as none.
    const auto cut = [limit](int Ms) {
        const int value = std::max(Ms, 0) / kFlashGrid * kFlashGrid;
        return value > limit ? 0 : value;
    };
    TMultipleFlash result{cut(Flash2), cut(Flash3)};
    if (result.Flash2 == 0) result.Flash2 = result.Flash3;
    if (result.Flash3 > 0 && result.Flash3 < result.Flash2) std::swap(result.Flash2, result.Flash3);
    if (result.Flash3 - result.Flash2 < kMinFlashGap) result.Flash3 = 0;
    return result;
}

int PatternAngleMinutes(double Dimension, double Distance)
{
    return int(Round(std::atan(Dimension / Distance) * 180 / std::numbers::pi * 60));
}
