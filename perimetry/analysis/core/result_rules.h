#pragma once

#include <QString>

#include <span>
#include <vector>

namespace perimetry {

// Rules of the analysis window's result pages that do not depend on controls.

// Fixed-notation digits of the segment values: 2 - floor(log10 |v|) - floor(log10 |Factor|)
// at most over the non-zero results, 0 as soon as one result is 0, never below 0.
[[nodiscard]] int ValueDigits(std::span<const float> Results, double Factor);
// Digits of the marker amplitudes in microvolts: -floor(log10 |a|) - 4 at most, 0 for a zero
// amplitude, never below 0.
[[nodiscard]] int MarkerDigits(std::span<const float> Amplitudes);

// Value in fixed notation with Digits decimals; a value that shows as zero shows no sign.
[[nodiscard]] QString FixedText(double Value, int Digits);

// The check states of "Relative Views"; the first two show the plain values.
enum class TRelativeView { InternalNormal, ReferenceOff, LimitCheck, Difference, NormalOnly };
// The four items of the 2D popup for the difference view.
enum class TDifferenceMode { Relative, Relative2x, Difference, Difference2x };

// The normal set of the current kind as the normals database gives it, unscaled: per segment
// (index s - 1) mean, minimum and maximum; the extremes over the set.
struct TNormalSet
{
    std::vector<float> Mean, Min, Max;
    float LowestMean = 0, HighestMean = 0;
    float LowestMin = 0, HighestMax = 0;
};

// What the board shows of one channel for one kind.
struct TSegmentValueInput
{
    double Factor = 1;
    std::vector<float> Results;   // segment s at index s - 1, unscaled
    std::vector<float> PeakTimes; // P1 peak times of the segments, seconds
    float SumPeakTime = 0;        // P1 peak time of the sum group
    bool MarkLow = false;         // "Mark < 20%" applied to the channel
    bool CheckPeaks = false;      // "Check Peaks" applied to the channel
    float LatencyDelta = 0.1f;
    TRelativeView View = TRelativeView::ReferenceOff;
    TDifferenceMode Difference = TDifferenceMode::Relative;
    bool NormalPage = false; // the 2D page, where the normal views apply
    const TNormalSet *Normals = nullptr;
    float RangeMin = 0, RangeMax = 0; // the board's value range before
};

struct TSegmentValues
{
    bool Valid = true;     // false: the normal set's minimum is not below its maximum
    bool RangeSet = false; // the normal views replace the board's range
    float RangeMin = 0, RangeMax = 0;
    std::vector<float> Values;
};
inline constexpr const char *kMinAboveMaxText = "cannot use normal database: values for min > max!";
inline constexpr const char *kLimitCheckHint = "Black: Below Normal Min, Green: OK, RED: Above Normal Max.";
[[nodiscard]] TSegmentValues ComputeSegmentValues(const TSegmentValueInput &In);

// The range of the difference view: -g..g (half of it for "Difference 2x") with g the highest
// normal mean, 0..125 and 60..125 for the relative modes.
struct TValueRange
{
    float Min = 0, Max = 0;
    bool operator==(const TValueRange &) const = default;
};
[[nodiscard]] TValueRange DifferenceRange(TDifferenceMode Mode, float HighestMean);

// The offset of row Row of Rows stacked curves in a plot of height Top whose curves span Span
// and reach Peak above their zero: row 1 ends 0.1 Span below the top, the last 1.1 Span above
// the bottom.
[[nodiscard]] float StackOffset(float Top, float Span, float Peak, int Row, int Rows);
// The same for user groups: the first curve's maximum Peak under the top, the last one's
// minimum Trough above the bottom, each kept at least Top / (2 Rows) from the zero line.
[[nodiscard]] float UserGroupOffset(float Top, float Peak, float Trough, int Row, int Rows);

// The search description of a kind for the analysis label. Ranges are seconds (A, B, C
// start/end), Frequency in hertz.
struct TSearchWindows
{
    float StartA = 0, EndA = 0, StartB = 0, EndB = 0, StartC = 0, EndC = 0;
};
[[nodiscard]] QString AnalyseInfoText(int Kind, const TSearchWindows &Ranges, double Frequency);

// A name from outside text made fit for an ini section or key: "=", "[", "]", ";", "$" and
// line breaks become "_"; with Blanks also blanks.
[[nodiscard]] QString SafeIniName(const QString &Name, bool Blanks);
// The segments of a saved special group: whole numbers 1..Segments of the ";" list; others
// are skipped.
[[nodiscard]] std::vector<int> ParseSpecialGroup(const QString &Value, int Segments);
// The saved form of a member list: ascending numbers, each followed by ";", at most 240
// characters (whole entries).
[[nodiscard]] QString SpecialGroupText(std::vector<int> Members);

} // namespace perimetry
