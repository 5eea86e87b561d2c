/*
 * Computes the time base of the live traces, the zoom steps and the page sizes in whole pixels.
 * The functions hold no state, and their integer divisions drop the remainder.
 */
#include "eog/core/form_layout_rules.h"

#include "platform/delphi/delphi_math.h"

TEOGTimeBase EOGTimeBase(int Index, const QString &Entry, int SamplesPerTick, float SaccadeTime)
{
    TEOGTimeBase base;
    if (Index >= 0 && Index <= 3) {
        bool ok = false;
        const int seconds = Entry.trimmed().toInt(&ok);
        base.Seconds = ok ? seconds : 10;
    } else {
        base.SelectFirst = true;
    }
    // Scaled by 10000 so a saccade time of 1.5 s divides as whole numbers.
    const int64_t ticks = Round(double(SaccadeTime) * 10000);
    // With 300 samples per tick and 1.5 s this is 3000000 / 15000 = 200 points a second, so 10 s
    // give 2000 samples and a grid of 400. A saccade time that rounds to 0 gives 0 points instead
    // of a division by zero.
    base.PointsPerSecond = ticks != 0 ? int64_t(SamplesPerTick) * 10000 / ticks : 0;
    base.SampleCount = int64_t(base.Seconds) * base.PointsPerSecond;
    base.GridSize = base.SampleCount / 5;
    base.SecondsPerDiv = base.Seconds / 5;
    return base;
}

float EOGZoomStep(int Tag, float Zoom)
{
    switch (Tag) {
    case 1: return Zoom * 0.5f;
    case 2: return Zoom * 2.0f;
    case 3: return 1.0f;
    default: return Zoom;
    }
}

QSize EOGCameraPanelSize(int PageHeight)
{
    return PageHeight < 791 ? QSize(160, 120) : QSize(320, 240);
}

int EOGQuarter(int Extent)
{
    return Extent / 4;
}

int EOGSixtyPercent(int Extent)
{
    return Extent * 60 / 100;
}

int EOGThird(int Extent)
{
    return Extent / 3;
}

int EOGPhaseLabelWidth(int ResultGraphWidth)
{
    return EOGQuarter(ResultGraphWidth) - 4;
}

int EOGFOTableLeft(bool SOEnabled)
{
    return SOEnabled ? 288 : 0;
}

QSize EOGSmallestSize(const QSize &Available, const QSize &Frame)
{
    // The final step keeps both sides at 1 pixel or more, even when the frame is larger than the
    // area.
    return QSize(1024, 768).boundedTo(Available - Frame).expandedTo(QSize(1, 1));
}
