#pragma once

// Rules of the program editor's stimulator pages that do not depend on controls.

// The multiple-flash sequence of a step: the second and third flash in ms after the first,
// each cut to 10 ms, 0 beyond 99.5 % of the sweep (PlotTime in s), the earlier one first,
// and a third flash within 5 ms of the second dropped.
struct TMultipleFlash
{
    int Flash2 = 0;
    int Flash3 = 0;
    bool operator==(const TMultipleFlash &) const = default;
};
[[nodiscard]] TMultipleFlash ApplyMultipleFlashRules(int Flash2, int Flash3, float PlotTime);

// The portable pattern stimulator's pattern angle in whole minutes of arc.
[[nodiscard]] int PatternAngleMinutes(double Dimension, double Distance);

// The flash goggles keep their program in the low four bits.
[[nodiscard]] inline int GoggleProgram(int FlashProgram)
{
    return FlashProgram & 0xF;
}
