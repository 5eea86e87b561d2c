#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The rules of the Record page's scopes: the time window, the scale and its caption, the
// artifact thresholds and the online-average window. The scopes show A/D counts centred on 0.

namespace mfwindows {

constexpr int kScopeFullScale = 2048;
// 10 % above full scale.
constexpr float kScopeSampleRange = 2252.8f;
constexpr int kArtLevelMax = 50;
constexpr int kMaxArtifactsLimit = 1000;
// Thresholds no sample reaches: artifact rejection off.
constexpr int kArtifactOff = 2049;
constexpr int kTimeWindowItems = 8;
constexpr int kTimeWindowDefault = 1;
// The zoom items of the popup menu; the factor is the tag / 100.
constexpr std::array<int, 7> kScopeZoomTags{50, 100, 200, 500, 1000, 2000, 5000};
// The scopes' marker lines: full scale, artifact thresholds, the zero line.
constexpr int kTagFullUp = 1;
constexpr int kTagFullDown = 2;
constexpr int kTagArtUp = 3;
constexpr int kTagArtDown = 4;
constexpr int kTagZero = 384;
constexpr int kTagLine = 3;
constexpr int kTagOff = 0;

// The captions of the time-window box.
QStringList TimeWindowItems();
// The item an index selects: 0 and 2..7 as they are, anything else the 250 ms item.
int TimeWindowIndex(int Index);
// The window in seconds of a valid item.
float TimeWindowSeconds(int Index);

// Samples the live scope shows over the window (rounded up).
int ScopeSampleCount(int SamplesPerFrame, float FrameFreq, float Seconds);

struct TArtifactThresholds
{
    int Upper = kArtifactOff;
    int Lower = -kArtifactOff;
};
// From the slider positions (0..50 each; 0 switches that side off); both 0 is rejection off.
TArtifactThresholds ArtifactThresholds(int UpperPos, int LowerPos);
// The slider's label: Word (translated "Upper" or "Lower") + ": " + position + "%".
QString ArtLevelCaption(const QString &Word, int Position);

// The slider positions that give a stored artifact level (the sum of both positions): half
// to each with linked sliders (an odd level's extra point to the upper one), else the upper
// one takes what the lower one leaves, the lower one moving only for what the upper one
// cannot take. Nothing for a level outside 0..100.
struct TArtLevelPositions
{
    int Upper = 0;
    int Lower = 0;
};
std::optional<TArtLevelPositions> ArtLevelPositionsFor(int Level, int LowerPos, bool Linked);

// A stored maximum artifact count; values outside 0..1000 give 1000.
int ClampMaxArtifacts(int Value);

// The scale of the live scope for the amplifier range VMax (volts) at a zoom factor.
struct TScopeScale
{
    double Range = 0;    // volts at the edge, VMax / zoom
    double Step = 0;     // volts per division
    float SampleMax = 0; // counts at the edge of the plot
    float GridY = 0;     // counts per division
    QString Caption;
};
TScopeScale ScopeScale(double VMax, double Zoom);
// "<step>/Div", and at a zoom other than 1 "  <zoom %>%" after it.
QString ScaleCaption(double Step, double Zoom);

// The online-average window: the whole m-steps that cover 80 ms.
struct TOnlineWindow
{
    int Steps = 0;
    int Samples = 0;
    float GridX = 0; // samples per division
    QString Caption; // "<step>s/div"
};
TOnlineWindow OnlineWindow(float SamplePeriod, int SamplesPerStep);

} // namespace mfwindows
