#pragma once

#include <QRect>
#include <QString>

class TTestSet;

// The rules of the fundus overlay and of the stimulus variants that need no widget.

constexpr int kSpotHexagonCode = 81;
constexpr int kFreeSpotCode = 84;
// The overlay's colours in the program ini, section OVL: keys Color and GridColor.
constexpr int kOverlayCurveColor = 255;    // red
constexpr int kOverlayGridColor = 8421504; // grey

// The stimulus and fixation variant of a step: the hexagon layout with its fixation for a
// spot hexagon, the fixation of a free spot, empty for every other stimulus.
QString StepVariantText(const TTestSet &Step);

// Where the stimulus grid lies on a picture drawn in Image (its width and height count every
// pixel): Size percent of the picture, moved by Left and Top percent of it from the centred
// place; halves round to even.
QRect OverlayRectIn(const QRect &Image, int Size, int Left, int Top);

// The plot range of the overlay curves: a flat or empty range is widened to the smallest one
// the view takes, Min .. Min + 1e-9 (or the next float above Min where that is no wider).
void FitOverlayPlotRange(float Min, float &Max);
