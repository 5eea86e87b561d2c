/*
 * Prepares analysis results for display: number texts and digits, the value and range of each
 * segment, the heights of stacked curves and the line describing an analysis. ComputeSegmentValues
 * chooses between the views that compare with normal values and the plain one, with
 * DifferenceRange giving the limits for differences. SafeIniName, SpecialGroupText and
 * ParseSpecialGroup fix the form in which special groups are stored and read back. Data comes in
 * through the arguments, and nothing is kept between calls.
 */
#include "perimetry/analysis/core/result_rules.h"

#include "common/translate/translate.h"
#include "platform/delphi/format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace perimetry {

namespace {

// Marks that no finite value was seen; no digit count from a float comes near it.
constexpr int kNoDigits = 9999;

// A missing entry counts as 0, so lists shorter than the results are not read past their end.
float At(const std::vector<float> &Values, size_t Index)
{
    return Index < Values.size() ? Values[Index] : 0.0f;
}

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

QString Ms(float Seconds)
{
    return FormatFloat(QStringLiteral("0.#"), double(Seconds) * 1000.0);
}

QString RangeText(float Start, float End)
{
    return Ms(Start) + QStringLiteral(" - ") + Ms(End) + QStringLiteral("ms");
}

} // namespace

QString FixedText(double Value, int Digits)
{
    // Rounding can leave a minus before a zero: -0.04 with one digit gives "-0.0", which becomes
    // "0.0". Negative Digits count as 0.
    QString text = QString::number(Value, 'f', std::max(Digits, 0));
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')) == QLatin1String("."))
        text.remove(0, 1);
    else if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Finds the decimals that show the largest value, times Factor, with about three significant
// digits. For 0.0000123 and factor 1000000 this is 2 + 5 - 6 = 1, so 12.3. A single zero among the
// results gives 0 at once; infinite and NaN values are passed over.
int ValueDigits(std::span<const float> Results, double Factor)
{
    int digits = kNoDigits;
    const double factorExp = Factor != 0 ? std::floor(std::log10(std::fabs(Factor))) : 0;
    for (float v : Results) {
        if (v == 0) return 0;
        if (!std::isfinite(v)) continue;
        digits = std::min(digits, int(2 - std::floor(std::log10(std::fabs(double(v)))) - factorExp));
    }
    return digits == kNoDigits ? 0 : std::max(digits, 0);
}

int MarkerDigits(std::span<const float> Amplitudes)
{
    int digits = kNoDigits;
    for (float a : Amplitudes) {
        if (a == 0) return 0;
        if (!std::isfinite(a)) continue;
        // The largest amplitude decides, as it needs the fewest decimals: 0.00000025 has exponent
        // -7 and gives 7 - 4 = 3, while from 0.0001 upwards the result is 0.
        digits = std::min(digits, int(-std::floor(std::log10(std::fabs(double(a))))) - 4);
    }
    return digits == kNoDigits ? 0 : std::max(digits, 0);
}

// The relative modes are limits in percent, the others in the unit of HighestMean. The 2x modes
// narrow the range, so the same difference shows more strongly.
TValueRange DifferenceRange(TDifferenceMode Mode, float HighestMean)
{
    switch (Mode) {
    case TDifferenceMode::Relative: return {0, 125};
    case TDifferenceMode::Relative2x: return {60, 125};
    case TDifferenceMode::Difference: return {-HighestMean, HighestMean};
    case TDifferenceMode::Difference2x: return {-HighestMean / 2, HighestMean / 2};
    }
    return {0, 125};
}

TSegmentValues ComputeSegmentValues(const TSegmentValueInput &In)
{
    TSegmentValues out;
    const size_t count = In.Results.size();
    const float f = float(In.Factor);
    out.Values.resize(count);
    // The caller's range stays in force unless a normal view sets its own and says so with
    // RangeSet.
    out.RangeMin = In.RangeMin;
    out.RangeMax = In.RangeMax;
    const TNormalSet *n = In.Normals;
    // Without the normal page or without normal values, even a normal view falls through to the
    // plain values at the end.
    const bool normalView = In.NormalPage && n &&
                            (In.View == TRelativeView::LimitCheck || In.View == TRelativeView::Difference ||
                             In.View == TRelativeView::NormalOnly);
    if (normalView && In.View == TRelativeView::LimitCheck) {
        const float low = f * n->LowestMin, high = f * n->HighestMax;
        // Written as a negation so that a NaN limit is refused as well as an empty or reversed
        // range.
        if (!(low < high)) {
            out.Valid = false;
            return out;
        }
        out.RangeSet = true;
        out.RangeMin = low;
        out.RangeMax = high;
        for (size_t s = 0; s < count; ++s) {
            const float m = f * In.Results[s];
            // The result is one of three fixed places in the range, not the measured value. With a
            // range of 0 to 100, a segment under its minimum gets 1, one within limits 25 and one
            // over its maximum 60.
            float at = 0.25f;
            if (m < f * At(n->Min, s))
                at = 0.01f;
            else if (m > f * At(n->Max, s))
                at = 0.6f;
            out.Values[s] = low + (high - low) * at;
        }
        return out;
    }
    if (normalView && In.View == TRelativeView::Difference) {
        const bool difference =
            In.Difference == TDifferenceMode::Difference || In.Difference == TDifferenceMode::Difference2x;
        for (size_t s = 0; s < count; ++s) {
            const float m = f * In.Results[s];
            const float mean = f * At(n->Mean, s);
            // For a value of 8 and a mean of 10 this is -2 as a difference or 80 percent as a
            // ratio; a mean of 0 gives 0 instead of a division by zero.
            out.Values[s] = difference ? m - mean : mean == 0 ? 0.0f : m / mean * 100.0f;
        }
        // The highest mean is scaled by the same factor as the values, so that limits and values
        // share a unit.
        const TValueRange range = DifferenceRange(In.Difference, f * n->HighestMean);
        out.RangeSet = true;
        out.RangeMin = range.Min;
        out.RangeMax = range.Max;
        return out;
    }
    if (normalView && In.View == TRelativeView::NormalOnly) {
        // This view shows the normal means alone; the results only set the number of segments.
        const float low = f * n->LowestMean, high = f * n->HighestMean;
        if (!(low < high)) {
            out.Valid = false;
            return out;
        }
        out.RangeSet = true;
        out.RangeMin = low;
        out.RangeMax = high;
        for (size_t s = 0; s < count; ++s)
            out.Values[s] = f * At(n->Mean, s);
        return out;
    }
    for (size_t s = 0; s < count; ++s) {
        float m = f * In.Results[s];
        // Works on the scaled value, so the range must be in scaled units too: with RangeMax 50,
        // values under 10 drop to RangeMin.
        if (In.MarkLow && m < 0.2f * In.RangeMax) m = In.RangeMin;
        // LatencyDelta is a fraction of the sum's peak time: with 0.04 s and 0.1, a segment more
        // than 0.004 s off is set to RangeMin, however large its amplitude.
        if (In.CheckPeaks && std::fabs(At(In.PeakTimes, s) - In.SumPeakTime) > In.LatencyDelta * In.SumPeakTime)
            m = In.RangeMin;
        out.Values[s] = m;
    }
    return out;
}

float StackOffset(float Top, float Span, float Peak, int Row, int Rows)
{
    const float first = Top - 0.1f * Span - Peak;
    // Also keeps the division by Rows - 1 from being one by zero.
    if (Rows <= 1) return first;
    return first - (Top - 1.2f * Span) * float(Row - 1) / float(Rows - 1);
}

float UserGroupOffset(float Top, float Peak, float Trough, int Row, int Rows)
{
    // Half a row is kept above and below even for flat curves. With Top 100, five rows, Peak 4 and
    // Trough -2, both are widened to 10 and -10, so the rows lie at 90, 70, 50, 30 and 10.
    const float room = Rows > 0 ? Top / (2.0f * float(Rows)) : Top / 2;
    Peak = std::max(Peak, room);
    Trough = std::min(Trough, -room);
    const float first = Top - Peak;
    if (Rows <= 1) return first;
    const float last = -Trough;
    return first + (last - first) * float(Row - 1) / float(Rows - 1);
}

QString AnalyseInfoText(int Kind, const TSearchWindows &R, double Frequency)
{
    const QString hz = QStringLiteral(" ") + FormatFloat(QStringLiteral("0.#"), Frequency) + QStringLiteral("Hz");
    switch (Kind) {
    case 0: return T("Find Maximum in Range: ") + RangeText(R.StartB, R.EndB);
    case 1: return T("Find Minimum in Range: ") + RangeText(R.StartA, R.EndA);
    case 2: return T("Find Minimum in Range: ") + RangeText(R.StartC, R.EndC);
    case 3: return T("Find Peak-Time for Minimum in Range:\r\n") + RangeText(R.StartA, R.EndA);
    case 4: return T("Find Peak-Time for Maximum in Range:\r\n") + RangeText(R.StartB, R.EndB);
    case 5: return T("Find Peak-Time for Minimum in Range:\r\n") + RangeText(R.StartC, R.EndC);
    case 6: return T("SNR of Best-Of curve");
    case 7: return T("Calculate amplitude of base wave") + hz;
    case 8:
    case 9: return T("Calculate phase of base wave") + hz;
    case 10: return T("Calculate amplitude of 1st harmonic of") + hz;
    case 11:
    case 12: return T("Calculate phase of 1st harmonic of") + hz;
    case 13: return T("Calculate amplitude of 2nd harmonic of") + hz;
    case 14:
    case 15: return T("Calculate phase of 2nd harmonic of") + hz;
    case 16: return T("Calculate the Ouotient of\n\r(ampl. 1st harm./ampl. basewave)");
    case 18: return T("Calculate the nonlinearity in percent from maximum nonlinearity");
    // A kind without a text of its own, such as 17, gets just the frequency with its leading
    // blank.
    default: return hz;
    }
}

// Replaces what would break an ini line or the group keys; the length stays the same. With Blanks,
// "Ring 1;a" becomes "Ring_1_a". Different names can end up equal, so compare names only after
// this step.
QString SafeIniName(const QString &Name, bool Blanks)
{
    QString out = Name;
    for (QChar &ch : out)
        if (ch == u'=' || ch == u'[' || ch == u']' || ch == u';' || ch == u'$' || ch == u'\r' || ch == u'\n' ||
            (Blanks && ch == u' '))
            ch = u'_';
    return out;
}

// Skips entries that are no number or lie outside 1 to Segments: "3; 7;x;99;" with 61 segments
// gives 3 and 7. Order and duplicates are kept as stored.
std::vector<int> ParseSpecialGroup(const QString &Value, int Segments)
{
    std::vector<int> members;
    for (const QString &entry : Value.split(u';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int s = entry.trimmed().toInt(&ok);
        if (ok && s >= 1 && s <= Segments) members.push_back(s);
    }
    return members;
}

QString SpecialGroupText(std::vector<int> Members)
{
    std::sort(Members.begin(), Members.end());
    Members.erase(std::unique(Members.begin(), Members.end()), Members.end());
    QString text;
    for (int s : Members) {
        const QString entry = QString::number(s) + QLatin1Char(';');
        // Stops before an entry that would pass 240 characters, so no number is cut in two.
        // Counting from segment 1 without gaps, 1 to 83 fill exactly 240 and higher ones are left
        // out.
        if (text.size() + entry.size() > 240) break;
        text += entry;
    }
    return text;
}

} // namespace perimetry
