/*
 * Turns stored settings and amplifier or sampling parameters into values and captions for the
 * scopes. The functions keep no state and can be called in any order. Several of them replace an
 * out-of-range input with a default instead of reporting it, whereas an artifact level outside its
 * range yields no result.
 */
#include "mfcommon/windows/acquisition/core/scope_rules.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {
constexpr std::array<float, kTimeWindowItems> kTimeWindowSeconds{0.1f, 0.25f, 0.5f, 1, 2, 5, 10, 20};
constexpr float kOnlineSpan = 0.08f;

// A higher position lowers the threshold: 0 gives 2048 counts, 10 gives 1843 (from 1843.2) and 50
// gives 1024.
int Threshold(int Position)
{
    return int(Round((100.0 - Position) * kScopeFullScale / 100.0));
}
} // namespace

QStringList TimeWindowItems()
{
    return {QStringLiteral("100ms  (10ms/Div)"),  QStringLiteral("250ms  (25ms/Div)"),
            QStringLiteral("500ms  (50ms/Div)"),  QStringLiteral("  1 s  (100ms/Div)"),
            QStringLiteral("  2 s  (200ms/Div)"), QStringLiteral("  5 s  (500ms/Div)"),
            QStringLiteral(" 10 s  (1s/Div)"),    QStringLiteral(" 20 s  (2s/Div)")};
}

int TimeWindowIndex(int Index)
{
    return Index == 0 || (Index >= 2 && Index < kTimeWindowItems) ? Index : kTimeWindowDefault;
}

float TimeWindowSeconds(int Index)
{
    // Going through TimeWindowIndex keeps the table access in bounds for every index, negative
    // ones included.
    return kTimeWindowSeconds[size_t(TimeWindowIndex(Index))];
}

int ScopeSampleCount(int SamplesPerFrame, float FrameFreq, float Seconds)
{
    return int(std::ceil(double(SamplesPerFrame) * double(FrameFreq) * double(Seconds)));
}

TArtifactThresholds ArtifactThresholds(int UpperPos, int LowerPos)
{
    // With just one slider at 0, that side gets 2048 rather than the off value 2049.
    if (UpperPos + LowerPos == 0) return {};
    return {Threshold(UpperPos), -Threshold(LowerPos)};
}

QString ArtLevelCaption(const QString &Word, int Position)
{
    return Word + QStringLiteral(": ") + QString::number(Position) + QLatin1Char('%');
}

std::optional<TArtLevelPositions> ArtLevelPositionsFor(int Level, int LowerPos, bool Linked)
{
    if (Level < 0 || Level > 2 * kArtLevelMax) return std::nullopt;
    // An odd level of 7 splits into 4 and 3.
    if (Linked) return TArtLevelPositions{Level - Level / 2, Level / 2};
    // The lower bar moves only as far as the upper one cannot take the level alone.
    const int upper = std::clamp(Level - LowerPos, 0, int(kArtLevelMax));
    // Unlinked, level 60 with the lower bar at 5 gives 50 and 10; level 3 with it at 10 gives 0
    // and 3.
    return TArtLevelPositions{upper, Level - upper};
}

int ClampMaxArtifacts(int Value)
{
    // A negative value becomes the upper limit, not 0.
    return Value < 0 || Value > kMaxArtifactsLimit ? kMaxArtifactsLimit : Value;
}

QString ScaleCaption(double Step, double Zoom)
{
    const QString text = FormatVolts(3, Step) + QStringLiteral("/Div");
    if (Zoom == 1.0) return text;
    return text + QStringLiteral("  ") + FormatFloat(QStringLiteral("0"), Zoom * 100) + QLatin1Char('%');
}

TScopeScale ScopeScale(double VMax, double Zoom)
{
    TScopeScale scale;
    if (Zoom <= 0) Zoom = 1;
    scale.Range = VMax / Zoom;
    scale.Step = double(NiceStepSize(4, float(scale.Range)));
    scale.SampleMax = float(double(kScopeSampleRange) / Zoom);
    // VMax corresponds to 2048 counts whatever the zoom, so a 1 V step at 10 V gives 204.8; zoom
    // acts only through Step.
    scale.GridY = VMax > 0 ? float(scale.Step * kScopeFullScale / VMax) : 0.0f;
    scale.Caption = ScaleCaption(scale.Step, Zoom);
    return scale;
}

TOnlineWindow OnlineWindow(float SamplePeriod, int SamplesPerStep)
{
    TOnlineWindow window;
    if (SamplesPerStep <= 0 || SamplePeriod <= 0) return window;
    const int points = PointCount(SamplePeriod, kOnlineSpan);
    // Rounds up to whole steps: 81 points at 30 samples per step are 80 intervals, so 3 steps and
    // 90 samples.
    window.Steps = int(std::ceil(double(points - 1) / SamplesPerStep));
    window.Samples = SamplesPerStep * window.Steps;
    const double span = double(window.Samples) * double(SamplePeriod);
    // Zero steps leave no span to divide by below; Caption and GridX keep their defaults.
    if (span <= 0) return window;
    const double step = double(NiceStepSize(4, float(span * 1000))) / 1000;
    window.Caption = FloatToFixedStr(3, step) + QStringLiteral("s/div");
    window.GridX = float(Round(window.Samples * step / span));
    return window;
}

} // namespace mfwindows
