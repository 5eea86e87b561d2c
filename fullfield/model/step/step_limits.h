#pragma once

// The limits of a step's settings: the step keeps its values inside them, reading a step file
// brings a value from outside to the nearest limit and says so, and the program editor refuses
// entries beyond them.
namespace StepLimits {
constexpr int MinPlotMs = 2;
constexpr int MaxPlotMs = 8000;
constexpr float MinPlotTime = MinPlotMs / 1000.0f; // s
constexpr float MaxPlotTime = MaxPlotMs / 1000.0f; // s
constexpr float MinStimRate = 0.005f;              // Hz
constexpr float MaxStimRate = 100;                 // Hz
// The cycle time entered in place of the rate.
constexpr float MinStimInterval = 1 / MaxStimRate; // s
constexpr float MaxStimInterval = 1 / MinStimRate; // s
constexpr int MaxAverages = 10000;
// A repeated average runs 2..4 cycles, an alternating one two.
constexpr int MinRepeatCycles = 2;
constexpr int MaxRepeatCycles = 4;
constexpr int AlternateSlots = 2;
constexpr int MaxSmooths = 100;
constexpr int MaxAlarmMinutes = 600;
constexpr int MaxBlinds = 99;
} // namespace StepLimits
