#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>

#include <array>

// The rules of the recording views without widgets: the two-column split, which plot draws
// which channel, the curve numbers of cycles and shadows, and the correlation caption.

constexpr int kRecordingChannels = 6;

// The plots of the recording page in the order of the show flags.
enum TRecordingPlot { rpAvg1, rpAvg2, rpBio1, rpBio2 };

// Per plot and channel 1..6 (index c - 1): the channel is drawn there.
using TShowFlags = std::array<std::array<bool, kRecordingChannels>, 4>;

// RecSplit 1 splits; 0 splits when the default switch is on; only for channels 1-2, 1-4, 1-6.
bool IsSplitView(int RecSplit, bool DefaultSplit, int Mask);

// Mask holds the active channels without the muted ones.
TShowFlags ComputeShowFlags(int Mask, int ChannelCount, bool Split, bool AvgShown, bool BioShown);

// Cycle K (1..4) of channel C, and the shadow of channel C with N system channels.
constexpr int CycleCurve(int C, int K)
{
    return C + 6 * K;
}
constexpr int ShadowCurve(int N, int C)
{
    return 32 - N + C;
}

// The correlation of two cycles in whole percent (at most 100), its caption and colour.
int CorrelationPercent(float Coefficient);
QString CorrelationCaption(int Percent);
TColor CorrelationColor(int Percent, int Threshold);
