#pragma once

#include "devices/adc/sim/sim_responses.h"

class TTestSet;

// What the simulated eye of the A/D simulation is shown for a step: the response kind of its
// stimulus code, the flash strength from the "dB" of its flash program's name (0 dB is the
// standard flash of 3 cd.s/m2), light adaptation from its background, and its check size.
// A pattern or flash step whose names or channels point at the occiput ("VEP", "Oz", "O1",
// "O2") gets a cortical response; flashes faster than 15 Hz are a flicker. Codes without a
// visual stimulus give none, so the simulation keeps its test waves.
[[nodiscard]] TSimStimulus SimStimulusOf(const TTestSet &Step);

// The band of amplifier channel 1..8 of the step, which the simulated response passes.
[[nodiscard]] TSimBand SimBandOf(const TTestSet &Step, int Channel);
