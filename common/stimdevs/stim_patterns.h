#pragma once

#include <QString>
#include <array>
#include <cstdint>

// A stimulus pattern of the monitor. The names keep their blanks: they line up in lists.
struct TStimPattern
{
    const char *Name;
    uint8_t Code;
};

constexpr int StimPatternCount = 13;

constexpr std::array<TStimPattern, StimPatternCount> StimPatternTable = {{
    {"Checkerbd. Patt-Rev.", 1},
    {"Checkerbd. Flash", 2},
    {"Checkerbd. On-Resp.", 3},
    {"Checkerbd. Off-Resp.", 4},
    {"Checkerbd. Seq. Stim.", 5},
    {"Dartboard  Patt-Rev.", 6},
    {"Dartboard  Flash", 9},
    {"Dartboard  On-Resp.", 7},
    {"Dartboard  Off-Resp.", 8},
    {"Dartboard  Movie", 80},
    {"Dartboard  Field Test", 83},
    {"Hexagon    Focal Spot", 81},
    {"Free Focal Spot      ", 84},
}};

// The table index of the pattern with that stimulus code, -1 when none has it.
int StimPatternIndex(int Code);
// The pattern's name, empty outside the table.
QString StimPatternName(int Index);
