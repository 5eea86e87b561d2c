/*
 * Arithmetic behind the curve plots: reading row tags back, evening out unlike amplifier ranges,
 * row offsets, zoom steps and plot widths. No state is shared; each function works from its
 * arguments alone. EvalTagPoint and EvalTagRow undo the inline tag builders of the header, so they
 * need the same Block the tags were built with.
 */
#include "fullfield/recording/core/analysis_layout.h"

#include "common/convert/scale_steps.h"
#include "common/math/scale_steps.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>

int EvalTagPoint(int Block, int NumPoints, int Tag)
{
    if (Block <= 0 || Tag < 1 || Tag > EvalRowTagLimit) return 0;
    // With 3 points and a Block of 5, row 2 owns tags 6 to 10: tag 6 gives 0 (label), tag 8 gives
    // point 2, and tag 10 gives 4, which is above NumPoints and so counts as no point.
    const int n = (Tag - 1) % Block; // 0 label, 1..NumPoints markers
    return n >= 1 && n <= NumPoints ? n : 0;
}

int EvalTagRow(int Block, int Tag)
{
    if (Block <= 0 || Tag < 1 || Tag > EvalRowTagLimit) return 0;
    return (Tag - 1) / Block + 1;
}

TCurveScales ComputeCurveScales(const std::vector<std::optional<float>> &Ranges)
{
    TCurveScales result;
    result.Scale.fill(1.0f);
    std::vector<float> range(Ranges.size(), 0.0f);
    std::optional<float> minimum;
    for (size_t i = 0; i < Ranges.size(); ++i) {
        // The minimum grows along with the loop, so an empty entry copies the smallest range
        // before it, and a leading one gets 0. Ranges of empty, 0.1, empty, 0.05 yield scales 1,
        // 0.5, 0.5, 1; the test for > 0 below keeps the leading 0 from being divided by.
        if (Ranges[i]) minimum = minimum ? std::min(*minimum, *Ranges[i]) : *Ranges[i];
        range[i] = Ranges[i] ? *Ranges[i] : minimum.value_or(0.0f);
    }
    if (!minimum) return result;
    for (size_t i = 0; i < range.size() && i < result.Scale.size(); ++i) {
        if (range[i] != *minimum && range[i] > 0) {
            result.Scale[i] = *minimum / range[i];
            result.Differ = true;
        }
    }
    return result;
}

float EvalRowOffset(int RowsPerPlot, int Row, float H, float Max, float Units)
{
    // Offsets count upwards while rows count downwards: of 4 rows, row 1 lies at 4 H and row 4 at
    // 1 H.
    const int fromBottom = RowsPerPlot - Row + 1;
    return float(double(fromBottom) * H + double(Max) / EvalOffsetUnits * Units);
}

int EvalShownSamples(int SampleCount, int Perc)
{
    if (Perc >= 30 && Perc <= 99) return std::max(1, int(int64_t(SampleCount) * Perc / 100));
    return SampleCount;
}

float EvalXGridStep(float ShownTime, int Perc)
{
    const int parts = Perc / 10;
    if (parts <= 1) return ShownTime;
    return NiceStepSize(parts, ShownTime);
}

int EdgeTimeMs(int S, float SampleInterval, float TimeOffset)
{
    // Samples are 1-based, so sample 1 lies TimeOffset before the stimulus. Sample 51 at 1 ms with
    // an offset of 20 ms gives 30.
    return int(Round((double(S - 1) * SampleInterval - TimeOffset) * 1000.0));
}

float StepZoom(bool Smaller, float Zoom)
{
    return StepScaleValue(Smaller, Zoom);
}

float LimitStoredZoom(float Zoom)
{
    if (!(Zoom >= EvalMinZoom)) Zoom = EvalMinZoom; // also a value that is no number
    if (Zoom > EvalMaxZoom) Zoom = EvalMaxZoom;
    // One step smaller and one larger again replaces an off-scale value by one of the scale. The
    // limits come first so that the steps start from a finite, positive number.
    return StepScaleValue(false, StepScaleValue(true, Zoom));
}

QString ZoomKey(const QString &ShortName, int Group)
{
    QString name = ShortName;
    for (QChar &c : name)
        if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') || c.unicode() < 32)
            c = QLatin1Char('_');
    return name + QLatin1Char('_') + QString::number(Group);
}

int NextCurveWithData(const std::vector<bool> &HasData, int Selected)
{
    const int n = int(HasData.size());
    if (n == 0) return -1;
    const int start = Selected >= 0 && Selected < n ? Selected : n - 1;
    // Stopping at n - 1 leaves out the selected entry itself: with 4 entries and 2 selected, the
    // search visits 3, 0 and 1.
    for (int k = 1; k < n; ++k) {
        const int i = (start + k) % n;
        if (HasData[size_t(i)]) return i;
    }
    return -1;
}

TEvalArrangement ArrangeEvalPlots(int W, bool Typical, bool Split)
{
    TEvalArrangement a;
    if (Typical && Split) {
        a.EvalWidth = a.Eval2Width = a.RefWidth = W / 3 - 3;
        a.Eval2Left = W / 3 + 3;
        // Placing the last plot from the right edge absorbs the remainder of the division. A width
        // of 300 gives three plots of 97 at 0, 103 and 203.
        a.RefLeft = W - a.RefWidth;
    } else if (Typical) {
        a.EvalWidth = a.RefWidth = W / 2 - 3;
        a.RefLeft = W - a.RefWidth;
    } else if (Split) {
        a.EvalWidth = a.Eval2Width = W / 2 - 3;
        a.Eval2Left = W - a.Eval2Width;
    } else {
        a.EvalWidth = W;
    }
    return a;
}
