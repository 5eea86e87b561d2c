#!/usr/bin/env python3
"""Writes the levels file that the simulated USB logger plays for a whole EOG examination.

The file is JSON. "Starts" holds, for every acquisition the program starts in the order of the
run, the fixation level of each eye in A/D counts ([right, left], signed): the FO ticks after
their intro ticks, then every SO minute with its intro ticks. "Blocks" is the table of SO block
amplitudes the levels come from ([right, left] in counts, peak to peak), "FOTicks" the same for
the FO ticks. The logger gives the analysed part of each acquisition (its last SamplesPerTick
samples) the level of its start, the first OvershootSamples of them Overshoot counts beyond it,
and the part before the level of the start before: the saccade.

The table: the dark phase falls to a trough with one spike block early on, the light phase
rises to a peak and falls a little; the left eye is LeftFraction of the right, its light onset
below its own dark minimum. The levels alternate between +A/2 and -A/2 with the target, left
first after every pause, so that every block's levels lie A apart.

Usage: make_eog_levels.py OUT.json --ticks-per-block 5 --blocks-per-minute 10 --dark 2 --light 2
       [--intro 6] [--samples-per-tick 50] [--fo-cycles 0 --fo-ticks-per-cycle 0]
"""
import argparse
import json
import math

OVERSHOOT = 10
OVERSHOOT_SAMPLES = 3
LEFT_FRACTION = 0.8
SPIKE_BLOCK = 2  # 0-based dark block
SPIKE_FACTOR = 3


def even(x):
    return int(round(x / 2.0)) * 2


def block_table(dark, light):
    """[right, left] amplitudes in counts for every SO block."""
    right = []
    trough = int(0.7 * dark)
    reach = max(trough, dark - 1 - trough, 1)
    for d in range(dark):
        right.append(even(100 + 100 * abs(d - trough) / reach))
    if dark > SPIKE_BLOCK + 1:
        right[SPIKE_BLOCK] *= SPIKE_FACTOR
    peak = int(0.6 * light)
    reach = max(peak, light - 1 - peak, 1)
    for l in range(light):
        right.append(even(260 - 150 * abs(l - peak) / reach))
    left = [even(LEFT_FRACTION * a) for a in right]
    if dark > 0 and light > 0:
        dark_min = min(a for i, a in enumerate(left[:dark]) if i != SPIKE_BLOCK or dark <= SPIKE_BLOCK + 1)
        left[dark] = dark_min - 10
    return [[r, l] for r, l in zip(right, left)]


def fo_table(cycles, per_cycle):
    """[right, left] amplitudes of every FO tick: low in the dark cycles, high in the light ones."""
    ticks = []
    for c in range(cycles):
        for i in range(per_cycle):
            swing = 40 * math.sin(math.pi * (i + 0.5) / per_cycle)
            a = even(150 + (swing if c % 2 == 1 else -swing))
            ticks.append([a, even(LEFT_FRACTION * a)])
    return ticks


def sweep(amplitudes, intro):
    """The starts of one sweep: intro starts at the first amplitude, then one per amplitude."""
    starts = []
    for j, (r, l) in enumerate([amplitudes[0]] * intro + amplitudes):
        sign = 1 if j % 2 == 0 else -1
        starts.append([sign * r // 2, sign * l // 2])
    return starts


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--ticks-per-block", type=int, required=True)
    p.add_argument("--blocks-per-minute", type=int, required=True)
    p.add_argument("--dark", type=int, required=True, help="recorded dark minutes")
    p.add_argument("--light", type=int, required=True, help="recorded light minutes")
    p.add_argument("--intro", type=int, default=6)
    p.add_argument("--samples-per-tick", type=int, default=50)
    p.add_argument("--fo-cycles", type=int, default=0)
    p.add_argument("--fo-ticks-per-cycle", type=int, default=0)
    a = p.parse_args()

    blocks = block_table(a.dark * a.blocks_per_minute, a.light * a.blocks_per_minute)
    fo = fo_table(a.fo_cycles, a.fo_ticks_per_cycle)
    starts = sweep(fo, a.intro) if fo else []
    per_minute = a.blocks_per_minute
    for minute in range(a.dark + a.light):
        ticks = []
        for b in blocks[minute * per_minute:(minute + 1) * per_minute]:
            ticks += [b] * a.ticks_per_block
        starts += sweep(ticks, a.intro)
    with open(a.out, "w", encoding="utf-8") as f:
        json.dump({"SamplesPerTick": a.samples_per_tick, "Overshoot": OVERSHOOT,
                   "OvershootSamples": OVERSHOOT_SAMPLES, "Starts": starts, "Blocks": blocks, "FOTicks": fo}, f)
        f.write("\n")


if __name__ == "__main__":
    main()
