/*
 * Converts between the control entries of a Ganzfeld page and the numbers and texts stored for a
 * step. The flash control word is built and decoded bit by bit, and the two directions share the
 * shifts below, so a change to one must be matched in the other. Rows of the multi-flash table
 * reuse the top byte of that layout. The remaining functions handle flicker texts, on-times and
 * luminance limits. None of them keeps state or talks to a device.
 */
#include "fullfield/recording/core/g380_words.h"

#include "devices/ganzfeld/g380_protocol.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kFlashIntensityShift = 24;
constexpr int kFlashColourShift = 28;
constexpr int kHalogenFilterShift = 16;
constexpr int kHalogenIntensityShift = 12;
constexpr int kBackgroundIntensityShift = 4;
constexpr int kHalogenFilters = 5;
constexpr int kMaxDistance = 9999;
constexpr int kDefaultDistance = 100;
constexpr int kMultiFlashRows = 10;
constexpr int kLuminanceScale = 10000;

uint32_t Nibble(uint32_t Word, int Shift)
{
    return (Word >> Shift) & 0xF;
}
} // namespace

uint32_t G380XenonFilterBits(int FilterEntry, bool NoColourFilter)
{
    if (NoColourFilter) return 0x6;
    switch (FilterEntry) {
    case 1: return 0x2;
    case 2: return 0x4;
    case 3: return 0x6;
    default: return 0;
    }
}

// Flash intensity, halogen filter and halogen intensity are stored as index + 1, so each index
// must stay at 14 or below or it spills into the next field. The default entries with default caps
// give 0x11111001: colour 1, intensity 1, fixation off, filter 1, halogen intensity 1, background
// 0 and colour 1.
int32_t BuildG380ControlWord(const TG380WordEntries &Entries, const TG380WordCaps &Caps)
{
    uint32_t word = uint32_t(Entries.FlashIntensity + 1) << kFlashIntensityShift;
    if (Caps.XenonTube && Entries.Xenon)
        word |=
            G380Word::XenonBit | (G380XenonFilterBits(Entries.FlashColour, Caps.NoColourFilter) << kFlashColourShift);
    else
        word |= uint32_t(Entries.FlashColour & 0x7) << kFlashColourShift;
    word |= Entries.FixationLed ? G380Word::FixationOnBit : G380Word::FixationOffBit;
    // Old models store the background level as index + 1 and no colour; newer ones store the index
    // itself with the colour in the lowest four bits.
    if (Caps.OldModel)
        word |= uint32_t(Entries.BackgroundIntensity + 1) << kBackgroundIntensityShift;
    else
        word |= (uint32_t(Entries.BackgroundIntensity & 0xF) << kBackgroundIntensityShift) |
                uint32_t(Entries.BackgroundColour & 0xF);
    word |= uint32_t(Entries.HalogenFilter + 1) << kHalogenFilterShift;
    word |= uint32_t(Entries.HalogenIntensity + 1) << kHalogenIntensityShift;
    if (Entries.IRLed) word |= G380Word::IRLedBit;
    return int32_t(word);
}

TG380WordEntries DecodeG380ControlWord(int32_t Word, const TG380WordCaps &Caps)
{
    const uint32_t word = uint32_t(Word);
    TG380WordEntries entries;
    entries.Xenon = (word & G380Word::XenonBit) != 0;
    if (entries.Xenon)
        entries.FlashColour = Caps.NoColourFilter ? 0 : int((word >> 29) & 0x3);
    else
        entries.FlashColour = int((word >> kFlashColourShift) & 0x7);
    // A field of 0 is no stored index, as index 0 is written as 1; it is shown as the first entry.
    entries.FlashIntensity = std::max(int(Nibble(word, kFlashIntensityShift)) - 1, 0);
    entries.FixationLed = (word & G380Word::FixationOnBit) != 0;
    const int filter = int(Nibble(word, kHalogenFilterShift));
    entries.HalogenFilter = Caps.HalogenBackground && filter >= 1 && filter <= kHalogenFilters ? filter - 1 : 0;
    entries.HalogenIntensity = std::max(int(Nibble(word, kHalogenIntensityShift)) - 1, 0);
    const int level = int(Nibble(word, kBackgroundIntensityShift));
    if (Caps.OldModel) {
        // Levels 2 to 4 stand for entries 1 to 3; level 1 and all values outside the range fall
        // back to entry 0.
        entries.BackgroundIntensity = level >= 2 && level <= 4 ? level - 1 : 0;
        entries.BackgroundColour = G380Word::White;
    } else {
        entries.BackgroundIntensity = level;
        const int colour = int(word & 0xF);
        entries.BackgroundColour =
            (word & G380Word::WhiteBackgroundBit) || colour < 2 || colour > 7 ? G380Word::White : colour;
    }
    entries.IRLed = (word & G380Word::IRLedBit) != 0;
    return entries;
}

// The position in the result is the list index, so the order matters: all flags set give 1, 2, 3,
// 5, 4, 6, 7. Royal blue is listed only together with amber.
std::vector<int> G380LedColourCodes(bool RedBlue, bool Amber, bool RoyalBlue, bool Green, bool UV)
{
    std::vector<int> codes{1};
    if (RedBlue) codes.insert(codes.end(), {2, 3});
    if (Amber) {
        codes.push_back(5);
        if (RoyalBlue) codes.push_back(4);
    }
    if (Green) codes.push_back(6);
    if (UV) codes.push_back(7);
    return codes;
}

int32_t G380MultiFlashRowWord(int Mode, int Colour, int IntensityEntry, bool NoColourFilter)
{
    if (Mode == g380RowOff) return 0;
    // These factors equal the shifts by 24 and 28 of the control word. LED colour 2 with intensity
    // entry 4 gives 0x25000000; xenon filter 1 with entry 0 gives 0xA1000000, negative as a signed
    // value.
    uint32_t word = uint32_t(IntensityEntry + 1) * 0x1000000u;
    if (Mode == g380RowXenon)
        word += G380Word::XenonBit + (G380XenonFilterBits(Colour, NoColourFilter) << kFlashColourShift);
    else
        word += uint32_t(Colour & 0x7) * 0x10000000u;
    return int32_t(word);
}

int G380MultiFlashDistance(int Row, const QString &Text)
{
    if (Row >= kMultiFlashRows) return 1;
    return std::clamp(StrToIntDef(Text.trimmed(), kDefaultDistance), 1, kMaxDistance);
}

QString G380FlickerChannelText(QChar Colour, QChar Waveform, int Phase, int Brightness, int ContrastTenths)
{
    return Format(QStringLiteral("%s,%s,%3.3d,%3.3d,%4.4d"), {Colour, Waveform, Phase, Brightness, ContrastTenths});
}

TG380FlickerParts SplitG380FlickerChannel(const QString &Text)
{
    const QStringList parts = Text.split(QLatin1Char(','));
    TG380FlickerParts result;
    if (parts.size() != 5) return result;
    result.Phase = parts[2];
    result.Brightness = parts[3];
    // The last part counts tenths of a percent, so "0500" becomes 50.0. Phase and brightness keep
    // their padding, as in "090".
    result.Contrast = FormatFloat(QStringLiteral("##0.0"), StrToIntDef(parts[4].trimmed(), 0) / 10.0);
    return result;
}

int G380OnTimeStep(int Ms)
{
    // Integer division cuts down to the step: 275 gives 5 and so 250.
    const int n = Ms / 50;
    if (n <= 1) return 100;
    if (n >= 10) return 500;
    return n * 50;
}

int G380LILSMaximum(int ColourCode)
{
    switch (ColourCode) {
    case 2: return 400;
    case 3: return 300;
    case 4: return 100;
    case 5:
    case 6: return 750;
    default: return 2000;
    }
}

int G380LILSLuminance(double CdPerM2)
{
    // Even 2000 cd/m2, the highest LILS maximum, becomes 20000000 and fits an int.
    return int(Round(CdPerM2 * kLuminanceScale));
}

QString G380LILSDecodeText(double CdPerM2)
{
    const TG380Decade decade = SplitDecade(G380LILSLuminance(CdPerM2));
    return Format(QStringLiteral("Device control data: Attenuation: %d, Luminance: %d"),
                  {decade.Code, decade.Mantissa});
}

int G380MultistepMaximum(QChar Letter, int Attenuation)
{
    // With any attenuation the limit is 9 whatever the colour, so the letter matters only at entry
    // 0.
    if (Attenuation != 0) return 9;
    switch (Letter.toLatin1()) {
    case 'W': return 2000;
    case 'G':
    case 'O': return 750;
    case 'K': return 100;
    case 'B': return 250;
    case 'R': return 400;
    default: return 9;
    }
}

double G380MultistepLuminance(int Luminance, int Attenuation)
{
    // Each entry divides by ten: 5 at entry 2 gives 0.05. Entries outside 0 to 3 count as the
    // nearest one.
    return Luminance * std::pow(10.0, -std::clamp(Attenuation, 0, 3));
}
