#pragma once

#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

namespace perimetry {

// Rules of the perimetry analysis window that do not depend on controls.

// Operating-mode word and mode-code bits the window tests.
inline constexpr uint32_t kOpModeHarmonics = 0x40000;
inline constexpr uint32_t kOpModeErgOnly = 0x1000000;
inline constexpr uint32_t kModeVep = 0x2;
inline constexpr uint32_t kModeCyclic = 0x800;
inline constexpr uint32_t kModeFlicker = 0x4000;
inline constexpr uint32_t kModeNonLinearity = 0x4811;

// The analysis kinds and processing steps a record does not offer.
struct THiddenItems
{
    std::bitset<32> Kinds;
    std::bitset<16> Steps;
    bool FormulaHidden = false; // "Channels Formula" of an ERG-only program
};
[[nodiscard]] THiddenItems ComputeHiddenItems(uint32_t OpModeWord, uint32_t ModeCode);
[[nodiscard]] std::vector<int> OfferedKinds(const THiddenItems &Hidden);
[[nodiscard]] std::vector<int> OfferedSteps(const THiddenItems &Hidden);

// The stimulator of the header by the record's device code, and whether the translation
// applies to it.
struct THeaderDevice
{
    QString Text;
    bool Translated = false;
    bool operator==(const THeaderDevice &) const = default;
};
[[nodiscard]] THeaderDevice HeaderDeviceText(int DeviceCode);
// The stimulator of the parameter page: the first row of the device table that shares a bit
// with a code above 15, "CRT Dartboard" when none does, "CRT Monitor" for the codes 0..15.
[[nodiscard]] QString ParameterDeviceName(int DeviceCode);
// The fixation type's name; "Unknown" for a type without one.
[[nodiscard]] QString FixationTypeText(int Type);

// The channel-1 name marked as a perimetry examination for storing: "OP$" before the name,
// the whole cut to the ten characters the record keeps; a name with "OP$" stays as it is.
inline constexpr int kChannelNameChars = 10;
[[nodiscard]] QString MarkedChannelName(const QString &Name);
// The name of a loaded channel 1 without its mark; none when it does not begin with "OP$", so
// the examination is not a perimetry one.
[[nodiscard]] std::optional<QString> UnmarkedChannelName(const QString &Name);

// The eye of a record by its first channel name: "R_"/"L_" (any first letter but "R" is left);
// a name without "_" in second place is right and wants the right-eye prefix.
struct TEyeOfName
{
    bool Right = true;
    bool NeedsPrefix = false;
    bool operator==(const TEyeOfName &) const = default;
};
[[nodiscard]] TEyeOfName EyeOfChannelName(const QString &FirstName);

// One line of the channel memo of the parameter page.
struct TChannelLine
{
    int Channel = 1;
    QString Name;
    bool Recorded = false;
    double RangeVolts = 0;
    double LowHz = 0;
    double HighHz = 0;
};
inline constexpr const char *kChannelMemoHeading = "Channel      Active Voltage/Bandpass [Hz]";
[[nodiscard]] QString ChannelMemoLine(const TChannelLine &Line);

// The groups a record is set up with: the sum, six rings, four quadrants, eight user groups.
inline constexpr int kGroupCount = 19;
inline constexpr int kFirstUserGroup = 12;

// Where a document of the Help menu is: Value is the ini's entry (a name relative to the
// program folder), empty when there is none; then docs/<Name> with the first existing of
// ".hlp", ".doc", ".txt" is taken. Path is the file inside the program folder, empty when
// there is none; Stored is the entry to keep for it; Missing the path looked for.
struct THelpDocument
{
    QString Path;
    QString Stored;
    QString Missing;
};
[[nodiscard]] THelpDocument FindHelpDocument(const QString &ProgramFolder, const QString &Name, const QString &Value);
// The first calculator program found on the search path, empty when none is.
[[nodiscard]] QString FindCalculator(const QStringList &Candidates = {QStringLiteral("gnome-calculator"),
                                                                      QStringLiteral("kcalc"),
                                                                      QStringLiteral("xcalc")});

} // namespace perimetry
