#pragma once

// The pulse train of an electrical stimulator: a single pulse, a double pulse or a train of up
// to SepMaxPulses, with the distance between pulses in ms.
inline constexpr int SepMaxPulses = 100;
inline constexpr int SepMaxPulseDistance = 1000;

struct TSepPulses
{
    int Count;  // 1..SepMaxPulses
    bool Train; // more than one pulse: the distance applies
};

// Count limited to 1..SepMaxPulses.
[[nodiscard]] TSepPulses CheckSepPulses(int Count);
// The distance a setting keeps: 0 for a single pulse, else Distance limited to
// 1..SepMaxPulseDistance.
[[nodiscard]] int SepPulseDistance(const TSepPulses &Pulses, int Distance);
