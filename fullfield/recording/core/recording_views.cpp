/*
 * Turns a channel mask and the view switches into plain values: whether the page splits, which
 * plot draws which channel, and the correlation's percent, text and colour. The functions keep no
 * state between calls; the split decision and the percent come in again as arguments.
 */
#include "fullfield/recording/core/recording_views.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>

bool IsSplitView(int RecSplit, bool DefaultSplit, int Mask)
{
    const bool wanted = RecSplit == 1 || (RecSplit == 0 && DefaultSplit);
    // Only complete pairs counted from channel 1 split, so mask 5 (channels 1 and 3) stays in one
    // column.
    return wanted && (Mask == 3 || Mask == 15 || Mask == 63);
}

TShowFlags ComputeShowFlags(int Mask, int ChannelCount, bool Split, bool AvgShown, bool BioShown)
{
    TShowFlags flags{};
    for (int c = 1; c <= std::min(ChannelCount, kRecordingChannels); ++c) {
        if ((Mask & (1 << (c - 1))) == 0) continue;
        // With a split, odd channels go left and even ones right: channel 4 (index 3) lands in
        // rpAvg2 and rpBio2.
        const bool left = !Split || c % 2 == 1;
        // The right plots exist only in the split view, so both pairs show there.
        flags[left ? rpAvg1 : rpAvg2][size_t(c - 1)] = AvgShown;
        flags[left ? rpBio1 : rpBio2][size_t(c - 1)] = BioShown;
    }
    return flags;
}

int CorrelationPercent(float Coefficient)
{
    // Only the top is capped; a negative correlation keeps its sign, so -0.25 gives -25.
    return int(std::min<int64_t>(Round(100.0 * double(Coefficient)), 100));
}

QString CorrelationCaption(int Percent)
{
    return QStringLiteral("Correlation: %1%").arg(Percent);
}

TColor CorrelationColor(int Percent, int Threshold)
{
    return Percent < Threshold ? TColor(0x0000FF) : TColor(0x008000);
}
