#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

// The Ganzfeld G380's flash control word of a step and the values of its other modes, as the
// program editor's page reads and writes them: plain functions over the controls' entries.

// What of the device the word depends on.
struct TG380WordCaps
{
    bool OldModel = false; // background levels instead of colours
    bool XenonTube = false;
    bool NoColourFilter = false; // xenon flash without filter wheel
    bool HalogenBackground = false;
};

// The entries of the flash panel's controls that make a control word.
struct TG380WordEntries
{
    int FlashIntensity = 0; // entry index
    bool Xenon = false;
    int FlashColour = 1; // LED colour code 1..7, or the xenon filter entry 0..3
    bool FixationLed = false;
    int BackgroundIntensity = 0; // entry index
    int BackgroundColour = 1;    // LED colour code; not on old models
    int HalogenFilter = 0;       // entry 0..4: "Off", "Blue", "Green", "Red", "No Filter"
    int HalogenIntensity = 0;    // entry index
    bool IRLed = false;

    bool operator==(const TG380WordEntries &) const = default;
};

namespace G380Word {
constexpr uint32_t XenonBit = 0x80000000u;
constexpr uint32_t FixationOnBit = 1u << 22;
constexpr uint32_t FixationOffBit = 1u << 20;
constexpr uint32_t IRLedBit = 1u << 9;
constexpr uint32_t WhiteBackgroundBit = 1u << 3;
constexpr int White = 1;
} // namespace G380Word

// The word stays the step's signed value: a xenon flash is negative.
[[nodiscard]] int32_t BuildG380ControlWord(const TG380WordEntries &Entries, const TG380WordCaps &Caps);
// The entries a word shows; indices may lie beyond their lists, which the page limits.
[[nodiscard]] TG380WordEntries DecodeG380ControlWord(int32_t Word, const TG380WordCaps &Caps);

// The LED colour codes in the order the device lists its colours: white, red and blue, amber
// and royal blue, green, ultraviolet.
[[nodiscard]] std::vector<int> G380LedColourCodes(bool RedBlue, bool Amber, bool RoyalBlue, bool Green, bool UV);
// Bits 28-30 of a xenon flash for the filter entry.
[[nodiscard]] uint32_t G380XenonFilterBits(int FilterEntry, bool NoColourFilter);

// One row of the multi-flash table; Mode 0 "Off", 1 "LED", 2 "Xenon".
enum TG380RowMode : int { g380RowOff = 0, g380RowLed = 1, g380RowXenon = 2 };
[[nodiscard]] int32_t G380MultiFlashRowWord(int Mode, int Colour, int IntensityEntry, bool NoColourFilter);
// The distance to the next flash in ms: 1..9999, 100 for a text that is no number; row 10 has
// no next flash and always gives 1.
[[nodiscard]] int G380MultiFlashDistance(int Row, const QString &Text);

// The flicker channel text: "W,S,090,100,0500" for colour W, sine, phase 90, brightness 100
// and contrast 50.0 %.
[[nodiscard]] QString G380FlickerChannelText(QChar Colour, QChar Waveform, int Phase, int Brightness,
                                             int ContrastTenths);
struct TG380FlickerParts
{
    QString Phase = QStringLiteral("0");
    QString Brightness = QStringLiteral("0");
    QString Contrast = QStringLiteral("100");
};
// The edit texts of a channel text; the defaults for a text without five parts.
[[nodiscard]] TG380FlickerParts SplitG380FlickerChannel(const QString &Text);
// "SRTUD": sine, rectangle, triangle, ramp up, ramp down by waveform index.
inline constexpr char G380WaveformLetters[] = "SRTUD";
// The flicker and full-colour channel order W, G, O, K, B, R, U.
inline constexpr char G380ChannelLetters[] = "WGOKBRU";

// The on-time of an on/off flash program: 100..500 ms in steps of 50, cut down.
[[nodiscard]] int G380OnTimeStep(int Ms);

// The low-intensity long stimulus: the luminance maximum (cd/m2) of an LED colour code.
[[nodiscard]] int G380LILSMaximum(int ColourCode);
// The stored luminance in cd/m2 x 10000.
[[nodiscard]] int G380LILSLuminance(double CdPerM2);
// "Device control data: Attenuation: %d, Luminance: %d".
[[nodiscard]] QString G380LILSDecodeText(double CdPerM2);

// The multistep luminance maximum of a colour letter at attenuation entry 0..3 ("1" .. "0.001").
[[nodiscard]] int G380MultistepMaximum(QChar Letter, int Attenuation);
// The luminance as the step list shows it: scaled by the attenuation.
[[nodiscard]] double G380MultistepLuminance(int Luminance, int Attenuation);
