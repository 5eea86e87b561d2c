#pragma once

#include "apps/Lorvex/stimulator.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPainter;

// A 24-bit colour of the block, low byte red.
QColor BlockColor(const TStimState &State, int At);
// The pattern's size in pixels: byte 1 + 256 x (byte 30 & 0x7F).
int BlockPatternSize(const TStimState &State);
// The part of a Size screen that location code Code (low nibble of byte 28) leaves to the
// pattern: full, a half, a quadrant or the centre.
QRect LocationRect(uint8_t Code, const QSize &Size);

// The centre of the EOG dot on a Size screen (at 10, 50 and 90 % of the width), and its
// diameter in pixels.
QPoint EOGDotCentre(TEOGDot Dot, const QSize &Size);
int EOGDotDiameter(const TStimState &State);

// The calibration screen: eight grey steps from black to white for the luminance meter.
void PaintCalibration(QPainter &Painter, const QSize &Size);

// Paints the stimulus screen as it stands at NowMs of the clock, at FrameHz refreshes a
// second (frames within a period count on the refresh).
void RenderStimulus(QPainter &Painter, const QSize &Size, const TStimState &State, qint64 NowMs, double FrameHz);
