/*
 * Places the controls of the channel rows and the scope labels in pixels, and translates between
 * the eye assignment box and the state it stands for, the channel mask with the names of channels
 * 1 and 2. EyeAssignment goes from item to state and EyeItemFor back from state to item. Their two
 * tables must agree, or the box would jump to another item after a choice.
 */
#include "mfcommon/windows/acquisition/core/channels_rules.h"

namespace mfwindows {

namespace {
constexpr int kRowStep = 45;
constexpr int kRowTop = 10;
constexpr int kColumnStep = 90;
constexpr int kColumnLeft = 40;
constexpr int kControlWidth = 80;
constexpr int kCheckWidth = 40;
constexpr int kCheckDrop = 4;
constexpr int kNumberLeft = 10;
// Wide enough for "6" and clear of the name edit at 40.
constexpr int kNumberWidth = 25;
} // namespace

// Channel 2 in column 1 gives left 1 x 90 + 40 = 130 and top 2 x 45 + 10 = 100. The number label
// has its own case, as column 5 by the formula would land right of the check box.
QRect ChannelRowRect(int Channel, int Column, int Height)
{
    const int top = Channel * kRowStep + kRowTop;
    switch (Column) {
    case ccNumber: return {kNumberLeft, top, kNumberWidth, Height};
    case ccActive: return {Column * kColumnStep + kColumnLeft, top + kCheckDrop, kCheckWidth, Height};
    default: return {Column * kColumnStep + kColumnLeft, top, kControlWidth, Height};
    }
}

QRect ScopeLabelRect(int Channel)
{
    // Labels 40 wide at a pitch of 41 leave one pixel between neighbours: channel 1 starts at 5,
    // channel 2 at 46.
    return {(Channel - 1) * 41 + 5, 25, 40, 15};
}

int EyeItemFor(uint32_t Mask, const QString &Name1, const QString &Name2)
{
    const QString od = QStringLiteral("OD");
    const QString os = QStringLiteral("OS");
    // With one active channel the other name is ignored; names must match exactly, else the item
    // is manual.
    switch (Mask) {
    case 1:
        if (Name1 == od) return 0;
        if (Name1 == os) return 1;
        break;
    case 2:
        if (Name2 == od) return 2;
        if (Name2 == os) return 3;
        break;
    case 3:
        if (Name1 == od && Name2 == os) return 4;
        if (Name1 == os && Name2 == od) return 5;
        break;
    default: break;
    }
    return kEyeItemManual;
}

std::optional<TEyeAssignment> EyeAssignment(int Item)
{
    const QString od = QStringLiteral("OD");
    const QString os = QStringLiteral("OS");
    switch (Item) {
    case 0: return TEyeAssignment{od, os, 1, true};
    case 1: return TEyeAssignment{os, od, 1, true};
    case 2: return TEyeAssignment{os, od, 2, true};
    case 3: return TEyeAssignment{od, os, 2, true};
    case 4: return TEyeAssignment{od, os, 3, true};
    case 5: return TEyeAssignment{os, od, 3, true};
    // Manual activates both channels but keeps their names and filters.
    case kEyeItemManual: return TEyeAssignment{std::nullopt, std::nullopt, 3, false};
    default: return std::nullopt;
    }
}

} // namespace mfwindows
