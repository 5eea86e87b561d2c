#pragma once

#include <QString>

#include <array>

class TPortData;

// One analysis group of an examination: up to 16 steps whose curves are analysed, shown and
// printed together, led by a master step whose settings the group shares.
class TEvalGrp
{
public:
    static constexpr int MaxSteps = 16;
    static constexpr int MaxCurves = 24;

    explicit TEvalGrp(TPortData *Owner) : Owner(Owner) {}

    // Step numbers packed from index 0; 0 = empty.
    std::array<int, MaxSteps> StepNo{};
    int StepCount = 0;
    int MasterStep = -1; // -1 or 0: none
    // Curve numbers by display position; 0 = empty.
    std::array<int, MaxCurves> SplitR{};
    std::array<int, MaxCurves> SplitL{};
    QString Description;
    TPortData *Owner = nullptr;
};
