#pragma once

#include "common/stimdevs/stim_patterns.h"

#include <array>

// The fixed program tables of the stimulators: a name shown in lists and the code sent to the
// device. The names keep their blanks: they line up in lists.
using TStimTableEntry = TStimPattern;

// Location of a pattern on the monitor (or of the LED stimulus: 0 both, 1 right, 2 left, 3 both sides).
constexpr std::array<TStimTableEntry, 10> PatternLocationTable = {{
    {"Full Field", 0},
    {"Center", 3},
    {"Left Half", 2},
    {"Right Half", 1},
    {"Left Top", 5},
    {"Left Bottom", 7},
    {"Right Top", 4},
    {"Right Bottom", 6},
    {"Upper Half", 8},
    {"Lower Half", 9},
}};

// Modes of the dartboard movie.
constexpr std::array<TStimTableEntry, 4> MovieModeTable = {{
    {"Alternating", 0},
    {"Inward", 1},
    {"Outward", 2},
    {"Random", 3},
}};

constexpr std::array<TStimTableEntry, 2> GanzfeldIntensityTable = {{
    {"0dB", 0},
    {"-25dB", 1},
}};

constexpr std::array<TStimTableEntry, 6> MiniGanzfeldTable = {{
    {"Off", 15},
    {"-25dB", 14},
    {"Standard Flash", 13},
    {"Standard Flash + Backgr.", 12},
    {"On/Off Flash", 11},
    {"Super Flash", 10},
}};

constexpr std::array<TStimTableEntry, 8> GanzfeldFlashTable = {{
    {"OFF", 0},
    {"-25dB Flash", 1},
    {"-20dB Flash", 2},
    {"-15dB Flash", 3},
    {"-10dB Flash", 4},
    {"- 5dB Flash", 5},
    {"0db Standard Flash", 6},
    {"On/Off Flash", 7},
}};

constexpr std::array<TStimTableEntry, 7> GoggleEyeLevelTable = {{
    {"OFF", 0},
    {"Right Eye,   0dB", 1},
    {"Left  Eye,   0dB", 2},
    {"Both Eyes,   0dB", 3},
    {"Right Eye, -25dB", 5},
    {"Left  Eye, -25dB", 6},
    {"Both Eyes, -25dB", 7},
}};

// The built-in programs of the mini-Ganzfeld 2, the LED stimulator and the flash goggles,
// which the configuration files may rename.
constexpr std::array<TStimTableEntry, 11> DefaultMGF2Table = {{
    {"Off", 0},
    {"-35dB", 1},
    {"-30dB", 2},
    {"-25dB", 3},
    {"-20dB", 4},
    {"-15dB", 5},
    {"-10dB", 6},
    {"- 5dB", 7},
    {"0dB Standard Flash", 8},
    {"+ 5dB", 9},
    {"On/Off ERG", 10},
}};

constexpr std::array<TStimTableEntry, 7> DefaultLedTable = {{
    {"Off", 0},
    {"-25dB", 1},
    {"  0dB", 2},
    {" +5dB", 3},
    {"  0dB + Backl.", 4},
    {" +5dB + Backl.", 5},
    {"On/Off 80cd/m2, 250ms", 6},
}};

constexpr std::array<TStimTableEntry, 4> DefaultGoggleTable = {{
    {"OFF", 0},
    {"Right Eye", 1},
    {"Left Eye", 2},
    {"Both Eyes", 3},
}};
