#pragma once

class QImage;

// The renderer's colour control, done on each frame: brightness 0..10000 (750 leaves the
// frame as it is), contrast 0..20000 and saturation 0..20000 as factors of 10000, hue
// -180..180 degrees of chroma rotation.
struct TColourSettings
{
    static constexpr int BrightnessMin = 0, BrightnessMax = 10000, BrightnessNeutral = 750;
    static constexpr int ContrastMin = 0, ContrastMax = 20000;
    static constexpr int HueMin = -180, HueMax = 180;
    static constexpr int SaturationMin = 0, SaturationMax = 20000;
    static constexpr int Unity = 10000;

    int Brightness = BrightnessNeutral;
    int Contrast = Unity;
    int Hue = 0;
    int Saturation = Unity;

    bool IsNeutral() const
    {
        return Brightness == BrightnessNeutral && Contrast == Unity && Hue == 0 && Saturation == Unity;
    }
};

// The frame in RGB32 with the settings applied on luma and chroma (BT.601); untouched when the
// settings are neutral.
QImage ApplyColourSettings(const QImage &Frame, const TColourSettings &Settings);
