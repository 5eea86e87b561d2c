/*
 * Turns the values of a step into what the stimulator pages show, and typed text back into usable
 * numbers. The functions keep no state, so each result depends on the arguments alone. Program
 * lists are built in table order, since a step stores its program as a position in the list;
 * FlashProgramIndex then brings a stored position into the list's range. Input that is out of
 * range or no number is mostly replaced by a default or limited, not reported.
 */
#include "fullfield/recording/core/stim_page_rules.h"

#include "common/dialogs/quiet_selection.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
constexpr int kFlashGrid = 10;            // ms
constexpr int kMinFlashGap = 5;           // ms
constexpr double kSweepShare = 995;       // 99.5 % of the sweep, in ms per s
constexpr int kDefaultDimension = 10;     // mm
constexpr int kDefaultDistance = 300;     // mm
constexpr int kDefaultEntryDistance = 10; // mm
constexpr int kMaxDistance = 999;         // mm
constexpr int kMaxExtSrc = 5;
constexpr int kMaxExtOut = 6;
constexpr int kNidluxOnOffSteps = 9;
constexpr int kNidluxOnOffFirst = 100; // ms
constexpr int kNidluxOnOffStep = 50;   // ms
} // namespace

TMultipleFlash ApplyMultipleFlashRules(int Flash2, int Flash3, float PlotTime)
{
    // For a sweep of 0.25 s this is 248.75, rounded to 249 ms.
    const int limit = int(Round(double(PlotTime) * kSweepShare));
    // A flash before the first one cannot be given: a negative time counts as none.
    const auto cut = [limit](int Ms) {
        // Cut to the grid first and compared with the limit afterwards: 256 becomes 250, which is
        // beyond 249 and so counts as no flash.
        const int value = std::max(Ms, 0) / kFlashGrid * kFlashGrid;
        return value > limit ? 0 : value;
    };
    TMultipleFlash result{cut(Flash2), cut(Flash3)};
    // A lone third flash moves to second place. Both are then equal for a moment, and the gap test
    // below clears the third: 0 and 40 end as 40 and 0.
    if (result.Flash2 == 0) result.Flash2 = result.Flash3;
    // The test for a third flash above 0 keeps an absent one from being swapped to the front.
    if (result.Flash3 > 0 && result.Flash3 < result.Flash2) std::swap(result.Flash2, result.Flash3);
    // Both times are multiples of 10 here, so among real pairs this catches equal ones. With no
    // third flash the difference is not positive and the 0 is just written again.
    if (result.Flash3 - result.Flash2 < kMinFlashGap) result.Flash3 = 0;
    return result;
}

int PatternAngleMinutes(double Dimension, double Distance)
{
    // The arc tangent goes from radians to degrees to minutes: 10 mm at 300 mm is about 1.909
    // degrees, or 114.55 minutes, rounded to 115.
    return int(Round(std::atan(Dimension / Distance) * 180 / std::numbers::pi * 60));
}

QStringList ProgramTableNames(const TProgramNameTable &Table)
{
    QStringList names;
    // The order must stay that of the table, because StepProgramCode uses the same index to find
    // the code to send.
    for (int i = 0; i < Table.Count; ++i)
        names << Table.Name(i);
    return names;
}

TGanzfeldPage GanzfeldPageFor(int StimCode, const TProgramNameTables &Tables, bool DualUnits, bool OnOffFlash,
                              const QString &HighFlashCaption)
{
    // Starts from the defaults of the struct, and each case changes only what differs. An unknown
    // code therefore returns no caption and no programs, but keeps the default groups.
    TGanzfeldPage page;
    switch (StimCode) {
    case StepCode::GanzfeldIntensity:
        page.Caption = QStringLiteral("GF K27");
        page.Programs = {QStringLiteral("0dB"), QStringLiteral("-25dB")};
        break;
    case StepCode::MiniGanzfeld:
        page.Caption = QStringLiteral("Mini GF");
        // Without the on/off flash its entry turns blank instead of going away, so that "Super
        // Flash" stays at index 5.
        page.Programs = {QStringLiteral("Off"),
                         QStringLiteral("-25dB"),
                         QStringLiteral("Standard Flash"),
                         QStringLiteral("Standard Flash + Backgr."),
                         OnOffFlash ? QStringLiteral("On/Off Flash") : QStringLiteral(" "),
                         QStringLiteral("Super Flash")};
        page.Backlight = false;
        break;
    case StepCode::GanzfeldFlash:
        page.Caption = QStringLiteral("GF G370");
        page.Programs = {QStringLiteral("OFF"),
                         QStringLiteral("-25dB Flash"),
                         QStringLiteral("-20dB Flash"),
                         QStringLiteral("-15dB Flash"),
                         QStringLiteral("-10dB Flash"),
                         QStringLiteral("- 5dB Flash"),
                         QStringLiteral("0db Standard Flash"),
                         QStringLiteral("On/Off Flash")};
        page.CameraIR = true;
        break;
    case StepCode::HighFlashGanzfeld:
    case StepCode::HighFlashGanzfeld + 2:
        page.Caption = HighFlashCaption;
        page.Programs = ProgramTableNames(Tables.HighFlash);
        page.CameraIR = true;
        break;
    case StepCode::HandFlash:
        page.Caption = QStringLiteral("Flash HH");
        page.Programs = ProgramTableNames(Tables.HandFlash);
        page.DeviceControls = false;
        break;
    case StepCode::MiniGanzfeld2:
        page.Caption = QStringLiteral("Mini GF U8");
        page.Programs = ProgramTableNames(Tables.MGF2);
        page.MultiFlash = false;
        page.DeviceControls = false;
        break;
    case StepCode::Led:
        page.Caption = QStringLiteral("LED-Flash 4W");
        // StepProgramCode looks the index up in one of these same two tables; the name shown fits
        // the code sent only when both choose the same one.
        page.Programs = ProgramTableNames(DualUnits ? Tables.Led : Tables.LedSystem);
        page.MultiFlash = false;
        page.DeviceControls = false;
        page.DeviceMode = DualUnits;
        page.Backlight = DualUnits;
        break;
    default: break;
    }
    return page;
}

QStringList FlashPagePrograms(int StimCode, const TProgramNameTables &Tables)
{
    if (StimCode == StepCode::FlashGoggles) return ProgramTableNames(Tables.FlashGoggle);
    return {QStringLiteral("OFF"),
            QStringLiteral("Right Eye,   0dB"),
            QStringLiteral("Left  Eye,   0dB"),
            QStringLiteral("Both Eyes,   0dB"),
            QStringLiteral("Right Eye, -25dB"),
            QStringLiteral("Left  Eye, -25dB"),
            QStringLiteral("Both Eyes, -25dB")};
}

int FlashProgramIndex(int FlashProgram, int Count)
{
    // Also gives 0 for an empty list.
    return FlashProgram >= 0 && FlashProgram < Count ? FlashProgram : 0;
}

int ExternalSourceIndex(int ExtSrc)
{
    return ExtSrc >= 1 && ExtSrc <= kMaxExtSrc ? ExtSrc : 0;
}

int ExternalOutIndex(int ExtOut)
{
    return ExtOut >= 1 && ExtOut <= kMaxExtOut ? ExtOut : 0;
}

TPatternAngle PatternAngleOfEntries(const QString &Dimension, const QString &Distance)
{
    TPatternAngle angle;
    angle.Dimension = StrToIntDef(Dimension.trimmed(), kDefaultDimension);
    angle.Distance = StrToIntDef(Distance.trimmed(), kDefaultDistance);
    const int minutes = PatternAngleMinutes(angle.Dimension, angle.Distance);
    // Taken from the rounded minutes: the default entries give 115 minutes, so 1 degree 55 minutes
    // and 6900 seconds. Seconds is the whole angle again, not a remainder.
    angle.Degrees = minutes / 60;
    angle.Minutes = minutes % 60;
    angle.Seconds = minutes * 60;
    return angle;
}

int PatternDistanceOfEntry(const QString &Text)
{
    // The default applies to text that is no number, the limits to numbers: "0" gives 1 and "1500"
    // gives 999.
    return std::clamp(StrToIntDef(Text.trimmed(), kDefaultEntryDistance), 1, kMaxDistance);
}

QStringList NidluxOnOffItems()
{
    QStringList items;
    for (int n = 0; n < kNidluxOnOffSteps; ++n)
        items << QString::number(kNidluxOnOffFirst + n * kNidluxOnOffStep);
    return items;
}

int NidluxOnOffIndex(uint32_t OnOffTime, int Count)
{
    // The time is made signed before the subtraction, as a time below 100 would otherwise wrap to
    // a huge value. Times between two items take the lower one: 275 gives index 3, the 250 ms
    // item.
    return ClampIndex((int(OnOffTime) - kNidluxOnOffFirst) / kNidluxOnOffStep, Count);
}

uint32_t NidluxOnOffTimeOfItem(const QString &Item)
{
    return uint32_t(StrToIntDef(Item, kNidluxOnOffFirst));
}
