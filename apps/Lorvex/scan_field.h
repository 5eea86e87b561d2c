#pragma once

#include "apps/Lorvex/scan_stimulator.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <optional>

// The field's place on a Size screen: the screen scaled by the zoom of 0x53 (25..100 %, else
// 100) about its centre and moved by the signed offsets, in pixels.
QRectF ScanFieldRect(const TScanState &State, const QSize &Size);

// The distortion factor of the block (bytes 18, 19 as whole and hundredths); 1 for the
// dartboard, the flash devices (whose bytes carry a flicker frequency) and a factor not above 0.
double ScanDistortion(const TScanState &State);
// The segment the hexagons are distorted about (byte 28 + 1); the centre segment when the byte
// points past the resolution's segments.
int ScanDistortionCentre(const TScanState &State);

// The stimulus field of the block's resolution on the screen: segment s is Segments[s - 1]
// with its centre Centres[s - 1], laid out as the field maps show it (segment 1 at the top).
// Hexagons of the resolution with the distortion, or the dartboard's ring sectors for pattern
// code 100. Empty without a block.
struct TScanField
{
    bool Dartboard = false;
    // The number of segments of the resolution (61 for the dartboard, which draws 60).
    int SegCount = 0;
    QList<QPolygonF> Segments;
    QList<QPointF> Centres;
    // The box round the field, which a free fixation position is a fraction of.
    QRectF Bounds;
};
TScanField ScanFieldOn(const TScanState &State, const QSize &Size);

// The fixation mark of the block: type (0 off, 1 cross, 2 dot, 3 lines, 4 text) with the blink
// flag 0x40, its size byte and its place: the centre of its segment (byte 27 + 1), the free
// position of bytes 32..35 (thousandths of the field's box) when byte 27 is the segment count,
// else the middle of the field.
struct TScanFixation
{
    uint8_t Type = 0;
    bool Blinking = false;
    uint8_t Size = 0;
    QPointF At;
};
std::optional<TScanFixation> ScanFixationOf(const TScanState &State, const TScanField &Field);
