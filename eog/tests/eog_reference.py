#!/usr/bin/env python3
"""A numpy model of the EOG analysis, written from its description, for the record tests.

Reads one JSON record from standard input and writes one JSON answer to standard output:
  in:  program sizes and switches (SamplesPerTick, TicksPerBlock, BlocksPerMinute, DarkBlocks,
       LightBlocks, SOEnabled, FOEnabled, SpikeFilter, AutoSmooth, ProtocolVersion, Cycles,
       FOTicksPerCycle, LAdapt, DarkTime), the arrays RawRight, RawLeft, MedianRight,
       MedianLeft (block median values), FOTickRight, FOTickLeft, and "ops", a list of
       "ReAnalyse" and "SmoothOnce".
  out: "steps", one state per op: levels (value and position lists per eye), the block
       amplitude curves, the FO curves and both results.
Singles are float32; sums, means and products are taken in double and stored as float32.
Exits with 3 when numpy is missing, so the caller can skip.
"""
import json
import math
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(3)

F = np.float32
LEVELS_VERSION = 0x20090128
SMOOTH_WIDTH = 5


def f32(x):
    return float(F(x))


def median_window(values):
    """FindMedian: value of the median of a window (even: mean of the middle two)."""
    n = len(values)
    if n <= 1:
        return f32(values[0])
    if n == 2:
        return f32((float(values[0]) + float(values[1])) / 2.0)
    s = sorted(float(v) for v in values)
    m = n // 2
    if n % 2 == 1:
        return s[m]
    return f32((s[m - 1] + s[m]) / 2.0)


def median_pairs(pairs):
    """FindMedianPairs: pairs in order of value, then position; (0, 0) for none."""
    n = len(pairs)
    if n == 0:
        return (0.0, 0)
    if n == 1:
        return pairs[0]
    if n == 2:
        return (f32((pairs[0][0] + pairs[1][0]) / 2.0), pairs[0][1])
    s = sorted(pairs)
    m = n // 2
    if n % 2 == 1:
        return s[m]
    return (f32((s[m - 1][0] + s[m][0]) / 2.0), s[m - 1][1])


def spike_filter(a, tol):
    n = len(a)
    if n <= 10:
        return
    for i in range(n):
        lo, hi = max(0, i - 5), min(i + 5, n - 1)
        m = median_window(a[lo:hi + 1])
        x = float(a[i])
        if x < (1.0 - tol) * m or x > (1.0 + tol) * m:
            a[i] = F(m)


def moving_average(src, width, tol, keep_range):
    """One pass: odd window, ends copied, optional tolerance band, optional range keeping."""
    n = len(src)
    h = max(width, 0) // 2
    w = 2 * h + 1
    if w - h >= n:
        return np.zeros(n, dtype=F)
    prefix = np.concatenate(([0.0], np.cumsum(src.astype(np.float64))))
    dst = np.zeros(n, dtype=F)
    dst[0], dst[-1] = src[0], src[-1]
    for i in range(1, n - 1):
        lo, hi = max(i - h, 0), min(i + h, n - 1)
        mean = (prefix[hi + 1] - prefix[lo]) / (hi - lo + 1)
        if tol == 0:
            dst[i] = F(mean)
            continue
        window = [float(v) for v in src[lo:hi + 1]]
        nearest = min(window, key=lambda v: abs(v - mean))  # the first of equal distances
        a, b = (1.0 - tol) * nearest, (1.0 + tol) * nearest
        band = [v for v in window if min(a, b) <= v <= max(a, b)]
        dst[i] = F(sum(band) / len(band) if band else mean)
    if keep_range:
        s_min, s_range = float(src.min()), abs(float(src.max()) - float(src.min()))
        d_min, d_range = float(dst.min()), abs(float(dst.max()) - float(dst.min()))
        if d_range != 0:
            ratio = s_range / d_range
            dst = np.array([F((float(v) - d_min) * ratio + s_min) for v in dst], dtype=F)
    return dst


class Record:
    def __init__(self, r):
        self.r = r
        self.spt, self.tpb, self.bpm = r["SamplesPerTick"], r["TicksPerBlock"], r["BlocksPerMinute"]
        self.dark, self.light = r["DarkBlocks"], r["LightBlocks"]
        self.blocks = self.dark + self.light
        self.raw = {e: np.array(r["Raw" + e], dtype=F) for e in ("Right", "Left")}
        self.medians = {e: np.array(r["Median" + e], dtype=F) for e in ("Right", "Left")}
        self.fo_ticks = {e: np.array(r["FOTick" + e], dtype=F) for e in ("Right", "Left")}
        self.fo_curve = {e: np.zeros(len(self.fo_ticks[e]), dtype=F) for e in ("Right", "Left")}
        self.high = {e: [(0.0, 0)] * self.blocks for e in ("Right", "Left")}
        self.low = {e: [(0.0, 0)] * self.blocks for e in ("Right", "Left")}
        self.amp = {e: np.zeros(self.blocks, dtype=F) for e in ("Right", "Left")}
        self.result = {e: {} for e in ("Right", "Left")}
        self.smooth_count = 0

    def block_levels(self, eye, b):
        n = self.spt * self.tpb
        start = (b - 1) * n
        block = self.raw[eye][start:start + n]
        lo, hi = float(block.min()), float(block.max())
        if not (hi - lo >= 1e-9):
            return (0.0, 0), (0.0, 0)
        mean = f32(np.sum(block.astype(np.float64)) / n)
        upper = median_pairs([(float(x), i + 1) for i, x in enumerate(block) if mean <= x <= hi])
        lower = median_pairs([(float(x), i + 1) for i, x in enumerate(block) if lo <= x <= mean])
        return (lower, upper) if lower[0] > upper[0] else (upper, lower)

    def reanalyse(self):
        raw = self.raw["Right"]
        n = self.spt * self.tpb

        def has_data(b):
            s = (b - 1) * n
            return len(raw) > 0 and float(np.sum(raw[s:s + 3].astype(np.float64))) != 0

        dark_valid = light_valid = 0
        if self.r["SOEnabled"]:
            while dark_valid < self.dark and has_data(dark_valid + 1):
                dark_valid += 1
            while self.dark + light_valid < self.blocks and has_data(self.dark + light_valid + 1):
                light_valid += 1
        for e in ("Right", "Left"):
            self.high[e] = [(0.0, 0)] * self.blocks
            self.low[e] = [(0.0, 0)] * self.blocks
        if dark_valid > 0 and light_valid > 0:
            last_light = self.dark + light_valid
            for b in range(1, self.blocks + 1):
                for e in ("Right", "Left"):
                    if b <= dark_valid or self.dark < b <= last_light:
                        high, low = self.block_levels(e, b)
                    else:
                        src = dark_valid if b <= self.dark else last_light
                        high, low = self.high[e][src - 1], self.low[e][src - 1]
                    self.high[e][b - 1], self.low[e][b - 1] = high, low
        self.compute_curves()

    def smooth_parts(self, tol, keep_range):
        # The dark and the light part apart; a part too short for the window stays.
        for e in ("Left", "Right"):
            for first, count in ((0, self.dark), (self.dark, self.light)):
                if count <= SMOOTH_WIDTH - SMOOTH_WIDTH // 2:
                    continue
                part = self.amp[e][first:first + count].copy()
                self.amp[e][first:first + count] = moving_average(part, SMOOTH_WIDTH, tol, keep_range)

    def compute_curves(self):
        for e in ("Right", "Left"):
            if self.r["ProtocolVersion"] < LEVELS_VERSION:
                self.amp[e] = self.medians[e].copy()
            else:
                self.amp[e] = np.array([F(self.high[e][b][0] - self.low[e][b][0]) for b in range(self.blocks)],
                                       dtype=F)
        if self.r["SpikeFilter"]:
            for e in ("Left", "Right"):
                dark = self.amp[e][:self.dark]
                spike_filter(dark, 1.5)
                self.amp[e][:self.dark] = dark
            for e in ("Left", "Right"):
                light = self.amp[e][self.dark:]
                spike_filter(light, 1.5)
                self.amp[e][self.dark:] = light
        for _ in range(self.r["AutoSmooth"]):
            self.smooth_parts(0.0, True)
        self.smooth_count = self.r["AutoSmooth"]
        self.calc_results()

    def smooth_once(self):
        self.smooth_parts(float(F(0.2)), False)
        self.smooth_count += 1
        self.calc_results()

    def analyse_fo(self, e):
        res = {"FOMin": 0.0, "FOMax": 0.0}
        if not self.r["FOEnabled"]:
            return res
        curve = self.fo_ticks[e].copy()
        spike_filter(curve, 1.5)
        if len(curve) > 0:
            curve = moving_average(curve, SMOOTH_WIDTH, 0.0, True)
        self.fo_curve[e] = curve
        h, p = self.r["Cycles"] // 2, self.r["FOTicksPerCycle"]
        if h < 1:
            return res
        maxima = [float(curve[p * k + 1:p * k + p - 1].max()) for k in range(h)]
        minima = [float(curve[p * (k + 1) + 1:p * (k + 1) + p - 1].min()) for k in range(h)]
        res["FOMax"], res["FOMin"] = median_window(maxima), median_window(minima)
        return res

    def so_result(self, e, t, p):
        curve = self.amp[e]
        trough = float(curve[t - 1]) if 1 <= t <= self.blocks else 0.0
        peak = float(curve[p - 1]) if 1 <= p <= self.blocks else 0.0
        ratio = f32(peak / trough) if peak != 0 and trough != 0 else 0.0
        peak_time = (self.r["LAdapt"] - self.r["DarkTime"]) * 60 + p * 60 // self.bpm if self.bpm > 0 else 0
        return {"Trough": trough, "Peak": peak, "TroughIndex": t, "PeakIndex": p, "ArdenRatio": ratio,
                "PeakTime": float(peak_time)}

    def calc_results(self):
        fo = {e: self.analyse_fo(e) for e in ("Left", "Right")}
        for e in ("Right", "Left"):
            light = self.amp[e][self.dark:]
            dark = self.amp[e][:self.dark]
            p = self.dark + 1 + int(np.argmax(light)) if len(light) else 0  # first occurrence
            t = 1 + int(np.argmin(dark)) if len(dark) else 0
            self.result[e] = {**fo[e], **self.so_result(e, t, p)}

    def state(self):
        out = {"SmoothCount": self.smooth_count}
        for e in ("Right", "Left"):
            out["High" + e] = [[v, p] for v, p in self.high[e]]
            out["Low" + e] = [[v, p] for v, p in self.low[e]]
            out["BlockAmp" + e] = [float(v) for v in self.amp[e]]
            out["FOCurve" + e] = [float(v) for v in self.fo_curve[e]]
            out["Result" + e] = self.result[e]
        return out


def main():
    request = json.load(sys.stdin)
    record = Record(request)
    steps = []
    for op in request["ops"]:
        {"ReAnalyse": record.reanalyse, "SmoothOnce": record.smooth_once}[op]()
        steps.append(record.state())
    json.dump({"steps": steps}, sys.stdout)


if __name__ == "__main__":
    main()
