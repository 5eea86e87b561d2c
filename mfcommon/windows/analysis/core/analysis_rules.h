#pragma once

#include "platform/delphi/datetime.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TExtInifile;

namespace mfwindows {

// Rules of the analysis window that do not depend on controls.

// Kinds 0..19 and, from element 32 on, the processing steps 0..11 that a record does not offer.
using THiddenItems = std::bitset<48>;
inline constexpr int kHiddenStepBase = 32;
inline constexpr int kStepDsp = 5;

// Operating-mode word and mode-code bits the analysis tests.
inline constexpr uint32_t kOpModeHarmonics = 0x40000;
inline constexpr uint32_t kOpModeErgOnly = 0x1000000;
inline constexpr uint32_t kModeErg = 0x1;
inline constexpr uint32_t kModeVep = 0x2;
inline constexpr uint32_t kModeLedFlicker = 0x800;
inline constexpr uint32_t kModeFlicker = 0x4000;
inline constexpr uint32_t kModeLedNonLinearity = 0x4811;

// What a record offers by the operating-mode word and its mode code; the DSP step is hidden
// only after the kind list is filled, so it is not part of this set.
[[nodiscard]] THiddenItems ComputeHiddenItems(uint32_t OpModeWord, uint32_t ModeCode);
// "Channels Formula/Background" is hidden for an ERG-only program.
[[nodiscard]] inline bool FormulaHidden(uint32_t OpModeWord)
{
    return (OpModeWord & kOpModeErgOnly) != 0;
}
[[nodiscard]] std::vector<int> OfferedKinds(const THiddenItems &Hidden);
[[nodiscard]] std::vector<int> OfferedSteps(const THiddenItems &Hidden);

// "0.#" above 99.9, "0.##" above 9.9, "0.###" above 0.99, else (and for negatives) "0.####".
[[nodiscard]] QString FormatValueByMagnitude(double Value);

// The marker search windows in seconds as the program ini keeps them per kind of recording.
struct TSearchRangeValues
{
    std::array<float, 7> Values{}; // StartA EndA StartB EndB StartC EndC Delta
    bool operator==(const TSearchRangeValues &) const = default;
};
inline constexpr std::array<const char *, 7> kSearchRangeKeys{"StartA", "EndA", "StartB", "EndB",
                                                              "StartC", "EndC", "Delta"};
[[nodiscard]] QString SearchRangeSection(uint32_t ModeCode);
[[nodiscard]] TSearchRangeValues SearchRangeDefaults(uint32_t ModeCode);
// Reads the section of the mode code; a missing, unreadable, zero or negative value takes its
// default, which is written back.
[[nodiscard]] TSearchRangeValues ReadSearchRanges(TExtInifile &Ini, uint32_t ModeCode);
void WriteSearchRanges(TExtInifile &Ini, uint32_t ModeCode, const TSearchRangeValues &Ranges);

// The description of a kind (untranslated); Frequency in Hz for the DFT kinds.
[[nodiscard]] QString AnalyseDescription(int Kind, const TSearchRangeValues &Ranges, double Frequency);

// The stimulator of the header by the record's stimulus-device code, and whether it is a text
// that the translation applies to.
struct TDeviceText
{
    QString Text;
    bool Translated = false;
    bool operator==(const TDeviceText &) const = default;
};
[[nodiscard]] TDeviceText CheckDeviceText(int DeviceCode);

// A multi-line diagnosis on one line: carriage return becomes ",", line feed a blank.
[[nodiscard]] QString DiagnosisOneLine(const QString &Text);
// Whole years from the birth date at a date; none for a birth date before 1 January 1900.
[[nodiscard]] std::optional<int> AgeAt(TDateTime BirthDate, TDateTime At);

// The state the caption's suffix depends on.
enum class TCaptionPage { Plots, Map2D3D, Other };
struct TCaptionState
{
    bool Empty = true;
    QString PageCaption;
    TCaptionPage Page = TCaptionPage::Other;
    bool RelativeToNormal = false;  // "2D/3D Relative To Normal "
    bool LimitCheckEnabled = false; // normals-database mode 1
    bool LimitCheck = false;        // "2D/3D Limit Check Against Min/Max Of Normal DB Record"
    bool DifferenceResult = false;  // "2D/3D Shows The Difference Result / Normal DB  Mean"
    bool NormalOnly = false;        // "Show Normal DB Record Only"
    bool RelativeToReference = false;
    bool ReferenceOnly = false;
    bool PlotsRelative = false; // "Plots Relative To Plots Normal Value"
};
// The suffix after the base caption; the view texts pass through Translate.
[[nodiscard]] QString CaptionSuffix(const TCaptionState &State, QString (*Translate)(const QString &));
[[nodiscard]] QString WindowCaption(const QString &Base, const QString &Suffix, const QString &Nickname);

// Decimals of result values: the smallest 2 - floor(log10 |v|) - floor(log10 |Scale|) over the
// segments, 0 when a value is 0 or the smallest comes out negative; 9999 without segments.
[[nodiscard]] int ValueDecimalsFor(std::span<const float> Results, double Scale);
// Decimals of marker amplitudes in µV, the same way.
[[nodiscard]] int MarkerDecimalsFor(std::span<const float> Amplitudes);

// The sum P1 amplitude of group 1: with area-normalised output times its main value, without
// group totals times its segment count.
[[nodiscard]] double SumAmplitude(double P1, bool Normalised, double MainValue, bool Totals, int SegmentCount);
// "Sum P1-wave: <A>V/<T>s" with the translated caption.
[[nodiscard]] QString SumLineText(const QString &Caption, double Amplitude, double PeakTime);

// The per-segment value chain of a field map.
enum class TCombPage { Map2D3D, Plots, Other };
enum class TPlotsDisplay { Keep, NormalMean, NormalMinima, NormalMaxima };
struct TCombRules
{
    TCombPage Page = TCombPage::Other;
    bool LimitCheck = false; // only on the 2D or 3D page
    bool DifferenceView = false;
    bool DifferenceAbsolute = false; // the 3D pop-up "Difference"
    bool NormalOnly = false;
    TPlotsDisplay PlotsDisplay = TPlotsDisplay::Keep;
    bool MarkBelow20 = false;
    bool CheckPeaks = false;
    double Lo = 0, Hi = 0;           // the limit-check range
    double ViewMin = 0, ViewMax = 0; // the view's value range
    double SumPeakTime = 0;          // P1 peak time of group 1
    double LatencyDelta = 0.1;
};
struct TCombInput
{
    double Value = 0; // the result already scaled for display
    double NormMin = 0, NormMax = 0, NormMean = 0;
    std::optional<double> Typical; // scaled typical value when typical values are loaded
    double PeakTime = 0;           // P1 peak time of the segment
};
// The displayed value of a segment; a difference view updates LargestDifference.
[[nodiscard]] double CombDisplayValue(const TCombRules &Rules, const TCombInput &In, double &LargestDifference);

// The caption of the filter-tree node of a step applied Count times to the current channel; only
// steps 0, 1 and 2 change their captions, every other step gives an empty text.
[[nodiscard]] QString FilterNodeCaption(int Step, int Count);

// The automatic processing of fresh data: the steps in the order they apply. A missing section
// AutoFiltering is created with its first five keys.
[[nodiscard]] std::vector<int> AutoFilterSteps(TExtInifile &Ini);

} // namespace mfwindows
