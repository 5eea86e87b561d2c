#pragma once

#include "apps/Lorvex/scan_stimulator.h"

#include <QSize>
#include <QtGlobal>

class QPainter;

// The blink of a blinking fixation mark: shown for this long, then hidden as long.
constexpr int ScanBlinkMs = 500;

// Paints the multifocal screen as the programmed state shows it at NowMs of the clock, at
// FrameHz refreshes a second: the background, the field (segments lit or dark by the sequence
// while a run steps it, else dark; the dark set dark or, with the white-off flag, white) and the
// fixation mark; or the calibration screen.
void RenderScanStimulus(QPainter &Painter, const QSize &Size, const TScanState &State, qint64 NowMs, double FrameHz);
