#pragma once

#include "platform/delphi/tcolor.h"

#include <Qt>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QObject;
class TGraph2D;

// How samples are drawn.
enum TLineType { ltPlot, ltUniPeek, ltBiPeek, ltDot, ltUniPeekRoof };

enum TGridStyle { gsLines, gsDots, gsCross, gsAxis, gsOff };

// Capacities of the plot; channels and tags are numbered from 1, captions from 0.
constexpr int Graph2DMaxChannels = 32;
constexpr int Graph2DMaxTags = 384;
constexpr int Graph2DCaptionCount = 8;
constexpr int Graph2DSegmentCount = 8;
// The largest block one write may copy.
constexpr int Graph2DMaxWriteCount = 1000000;

// The channel colour table of the system, 16 entries (two rounds of eight).
constexpr std::array<TColor, 16> Graph2DChannelColors = {clGreen, clRed,    clOlive, 0x0080FF, clTeal,  clMaroon,
                                                         clAqua,  clPurple, clGreen, clRed,    clOlive, 0x0080FF,
                                                         clTeal,  clMaroon, clAqua,  clPurple};

// One normal-range box, filled in by the owner's OnGetNTagVals handler.
struct TNormalTagVals
{
    bool Valid = false; // box idx exists
    bool More = false;  // ask for idx + 1
    int FromIndex = 0;  // sample indices of the left and right edges
    int ToIndex = 0;
    float Value1 = 0; // the two value bounds, either order
    float Value2 = 0;
};

// A set of tag kinds 0..31, bit k for kind k.
using TTagKinds = uint32_t;

constexpr TTagKinds TagKinds(std::initializer_list<int> Kinds)
{
    TTagKinds set = 0;
    for (int k : Kinds)
        if (k >= 0 && k < 32) set |= TTagKinds(1) << k;
    return set;
}

// Index is a sample index 1..SampleCount, Value the value under the mouse.
using TGraph2DEvent = std::function<void(TGraph2D *Sender, Qt::MouseButton Button, int Index, float Value)>;
// Called with idx = 1, 2, ... while the handler leaves data.More set.
using TGraph2DGetNTag = std::function<void(TGraph2D *Sender, int idx, TNormalTagVals &data)>;

// The framework's mouse and click events of a control.
using TMouseEvent =
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent =
    std::function<void(QObject *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;
