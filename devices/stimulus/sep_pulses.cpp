/*
 * Limits pulse settings: Count 0 becomes a single pulse with distance 0, Count 150 a train of 100.
 */
#include "devices/stimulus/sep_pulses.h"

#include <algorithm>

TSepPulses CheckSepPulses(int Count)
{
    const int count = std::clamp(Count, 1, SepMaxPulses);
    return {count, count > 1};
}

int SepPulseDistance(const TSepPulses &Pulses, int Distance)
{
    return Pulses.Train ? std::clamp(Distance, 1, SepMaxPulseDistance) : 0;
}
