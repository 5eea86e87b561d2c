#pragma once

#include <vector>

// The values an amplifier model offers in its lists, lowest first: ranges in volts, corners in
// Hz.
struct TAmplValues
{
    std::vector<float> Ranges;
    // The gain of each range; empty where the gain is the A/D range over the range.
    std::vector<float> Gains;
    std::vector<float> HighPasses;
    std::vector<float> LowPasses;
    // The values answer for any channel number, not only for the configured channels.
    bool AnyChannel = false;
};

// The built-in values of model 1 (the tunable board, whose file may replace them) and model 2
// (the fixed board); any other model number gets model 1's.
const TAmplValues &AmplModelValues(int Model);
