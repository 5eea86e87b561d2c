#pragma once

#include <QSize>
#include <QString>

#include <cstdint>

// The numbers of the EOG main window's display modes and page layout that need no widget: the
// time base of the live traces, the zoom steps and the sizes the resize layout gives.

// The time base of the live traces for the entry at Index of the time-base list.
struct TEOGTimeBase
{
    int Seconds = 10;
    int64_t PointsPerSecond = 0;
    int64_t SampleCount = 0;
    // Five divisions across the trace.
    int64_t GridSize = 0;
    // The caption's seconds per division, before "s/Div ".
    int SecondsPerDiv = 2;
    // The list's selection must go back to entry 0.
    bool SelectFirst = false;
};
// Entries 0..3 give their integer (10 when not a number); any other index gives 10 seconds.
TEOGTimeBase EOGTimeBase(int Index, const QString &Entry, int SamplesPerTick, float SaccadeTime);

// The zoom buttons' Tag: 1 "+" halves the factor, 2 "-" doubles it, 3 "1:1" resets it; any
// other tag keeps it.
float EOGZoomStep(int Tag, float Zoom);

// The infrared camera panel: small on a page lower than 791 pixels.
QSize EOGCameraPanelSize(int PageHeight);

// Shares of the resize layout: a quarter (the live traces, the phase labels), 60 % (the result
// graphs) and a third (the complete responses).
int EOGQuarter(int Extent);
int EOGSixtyPercent(int Extent);
int EOGThird(int Extent);

// The phase labels "Dark"/"Light" of both eyes under the result graphs.
int EOGPhaseLabelWidth(int ResultGraphWidth);

// The FO value table stands beside the SO table when both are shown.
int EOGFOTableLeft(bool SOEnabled);

// The smallest size of the main window on a screen whose working area is Available, Frame the
// room its window frame takes: 1024 x 768, or what the area leaves for it when that is less,
// so the window with its frame never reaches beyond a 1024 x 768 screen.
[[nodiscard]] QSize EOGSmallestSize(const QSize &Available, const QSize &Frame);
