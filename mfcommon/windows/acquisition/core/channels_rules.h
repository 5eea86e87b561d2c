#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace mfwindows {

// The rules of the acquisition window's Channels page: row geometry, defaults, the effective
// channel mask, the gains and the eye assignment box.

// The controls of one channel row, by column; the tag of a row control is channel x 10 + column.
enum TChannelColumn { ccName = 0, ccRange = 1, ccLowCut = 2, ccHighCut = 3, ccActive = 4, ccNumber = 5 };

constexpr int ChannelTag(int Channel, int Column)
{
    return Channel * 10 + Column;
}
constexpr int TagChannel(int Tag)
{
    return Tag / 10;
}

// The column headings above the first row, by column ccName .. ccActive, untranslated: the
// range and cut-off boxes list bare numbers.
inline constexpr const char *kChannelColumnCaptions[] = {"Name", "Range", "Low Cut [Hz]", "High Cut [Hz]", "Active"};

// Where the control of Column of channel 1..6 sits on the Channels page, with the height the
// control needs; the number label only as wide as its number.
QRect ChannelRowRect(int Channel, int Column, int Height);
// The channel's label on the live scope.
QRect ScopeLabelRect(int Channel);

// The mode code's operation type is mfVEP.
constexpr bool IsVepCode(uint16_t Code)
{
    return (Code & 2) != 0;
}
// Channels 1..4 in mfVEP modes, only channel 1 otherwise.
constexpr bool DefaultChannelSelect(int Channel, bool Vep)
{
    return Vep ? Channel <= 4 : Channel == 1;
}
constexpr int DefaultStimBsRes(bool Vep)
{
    return Vep ? 3 : 1;
}

// The mask recorded: channel 1 left out when it is taken for artifacts only.
constexpr uint32_t EffectiveChannelMask(uint32_t Checked, bool Artifact1Only)
{
    return Artifact1Only ? Checked & ~1u : Checked;
}

// Volts per A/D count of a range: the 12-bit converter spans -VMax .. VMax.
constexpr float kHalfScaleCounts = 2047.5f;
constexpr float kMidScale = 2048.0f;
inline float GainOfRange(float VMax)
{
    return VMax / kHalfScaleCounts;
}

// The eye assignment box.
constexpr int kEyeItemManual = 6;
// The item that the active channels (bit mask) and the names of channels 1 and 2 give.
int EyeItemFor(uint32_t Mask, const QString &Name1, const QString &Name2);

struct TEyeAssignment
{
    std::optional<QString> Name1; // unset: the names stay
    std::optional<QString> Name2;
    uint32_t Mask = 0;
    bool CopyChannel1 = false; // channel 2 takes range and cut-offs of channel 1
};
// What choosing the item does; nothing for an item outside the box.
std::optional<TEyeAssignment> EyeAssignment(int Item);

} // namespace mfwindows
