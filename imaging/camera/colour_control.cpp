/*
 * Adjusts an image pixel by pixel: each colour is split into luma and two chroma differences, the
 * luma is scaled and shifted, the chroma rotated and scaled, and the result is turned back into
 * RGB. The work is done in floating point and clamped to 0..255 only at the end.
 */
#include "imaging/camera/colour_control.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
int Clamp8(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}
} // namespace

QImage ApplyColourSettings(const QImage &Frame, const TColourSettings &Settings)
{
    // The early return keeps the frame's own pixel format; only an adjusted frame becomes RGB32.
    if (Settings.IsNeutral() || Frame.isNull()) return Frame;
    QImage out = Frame.convertToFormat(QImage::Format_RGB32);
    // The full range spans 255 grey levels: brightness 1750 adds 1000 * 255 / 10000 = 25.5, and 0
    // subtracts about 19.
    const double offset = double(Settings.Brightness - TColourSettings::BrightnessNeutral) * 255.0 / 10000.0;
    const double contrast = double(Settings.Contrast) / TColourSettings::Unity;
    const double saturation = double(Settings.Saturation) / TColourSettings::Unity;
    const double angle = double(Settings.Hue) * std::numbers::pi / 180.0;
    // Saturation is folded into the rotation terms, so 0 makes both vanish and leaves pure grey.
    const double c = std::cos(angle) * saturation, s = std::sin(angle) * saturation;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const double r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // Contrast pivots on mid-grey so that a factor alone keeps the mean level.
            const double luma = (0.299 * r + 0.587 * g + 0.114 * b - 128.0) * contrast + 128.0 + offset;
            const double u0 = (b - (0.299 * r + 0.587 * g + 0.114 * b)) * 0.492;
            const double v0 = (r - (0.299 * r + 0.587 * g + 0.114 * b)) * 0.877;
            const double u = u0 * c - v0 * s, v = u0 * s + v0 * c;
            line[x] = qRgb(Clamp8(luma + 1.140 * v), Clamp8(luma - 0.395 * u - 0.581 * v), Clamp8(luma + 2.032 * u));
        }
    }
    return out;
}
