#pragma once

#include "devices/ganzfeld/g380_modes.h"
#include "platform/delphi/tcolor.h"

#include <QString>

#include <optional>

class TG380Ctrl;
class TTestSet;

// The Ganzfeld G380's mode tables from a step's settings of that mode.
[[nodiscard]] TG380FlickerSettings G380FlickerOf(const TTestSet &Step);
[[nodiscard]] TG380FullColourTable G380FullColourOf(const TTestSet &Step);
[[nodiscard]] TG380MultiflashTable G380MultiflashOf(const TTestSet &Step);
[[nodiscard]] TG380LILSSettings G380LILSOf(const TTestSet &Step);
[[nodiscard]] TG380MultistepTable G380MultistepOf(const TTestSet &Step);

// Programs the G380 in the step's Ganzfeld mode; false unless the step is a G380 step (code
// 26) and the device accepted it. Force (also the step's flash word bit 0x200) asks the
// device to take the setting over at once.
[[nodiscard]] bool ProgramG380StepMode(TG380Ctrl &Ganzfeld, const TTestSet &Step, bool Force);

// The front notification after the G380 took a setting with ultraviolet light: the warning
// to wear glasses (the LED configuration's Messages/UV) with UV LEDs, else that the device
// cannot show it. Nothing for a device not connected or a setting without ultraviolet.
struct TG380Notice
{
    QString Caption;
    QString Text;
    TColor Colour = clBlack;
};
[[nodiscard]] std::optional<TG380Notice> G380UltravioletNotice(const TG380Ctrl &Ganzfeld);
