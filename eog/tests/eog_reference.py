#!/usr/bin/env python3
"""A numpy model of the EOG analysis, written from its description, for the record tests.

Reads one JSON record from standard input and writes one JSON answer to standard output.

Record mode:
  in:  program sizes and switches (SamplesPerTick, TicksPerBlock, BlocksPerMinute, DarkBlocks,
       LightBlocks, SOEnabled, FOEnabled, SpikeFilter, AutoSmooth, ProtocolVersion, Cycles,
       FOTicksPerCycle, LAdapt, DarkTime), the arrays RawRight, RawLeft, MedianRight,
       MedianLeft (block median values), FOTickRight, FOTickLeft, and "ops", a list of
       "ReAnalyse" and "SmoothOnce".
  out: "steps", one state per op: levels (value and position lists per eye), the block
       amplitude curves, the FO curves and both results.
Examination mode, a whole stored examination checked apart from the program:
  in:  "Database" (the check table file rtcm.db), "CheckNo", "IntroTicks" (acquisitions before
       every sweep), "Csv" (the file to write) and "Formats", the program's date and time
       formats (ShortDateFormat, LongTimeFormat, DateSeparator, TimeSeparator) that the CSV
       header writes the examination date in. The patient and the examination rows are read
       from PATIENTS.DB and EXAMINS.DB beside the check table.
  out: the BLOB's settings and arrays as stored ("Stored"), the state recomputed from its raw
       samples ("Analysed", as a step above), "Cells" (the SO value table as the results page
       shows it, rows 0-5 of columns 0-2), "Ganzfeld" (how often the run sends each fixation
       target command), "BlobSha256" of the stored BLOB; and the CSV export written to "Csv".
Singles are float32; sums, means and products are taken in double and stored as float32.
Exits with 3 when numpy is missing.
"""
import datetime
import hashlib
import json
import math
import os
import re
import sqlite3
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP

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



# --- Examination mode -------------------------------------------------------------------------

CURRENT_VERSION = 0x20180310


class Blob:
    """The current BLOB layout of the EOG record, read field by field."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def f32s(self, n):
        a = np.frombuffer(self.data, dtype="<f4", count=n, offset=self.at).astype(F)
        self.at += 4 * n
        return a

    def ivs(self, n):
        pairs = [self.take("fi") for _ in range(n)]
        return [(float(F(v)), p) for v, p in pairs]


def derived_sizes(h):
    tick_ms = int(h["SaccadeTime"] * 1000)
    per_minute = ((60 - h["SOPause"]) * 1000) // tick_ms
    tpb, bpm = h["TicksPerBlock"], h["BlocksPerMinute"]
    if tpb == 0:
        tpb = per_minute // bpm
    else:
        bpm = per_minute // tpb
    per_minute = bpm * tpb
    h.update(TicksPerBlock=tpb, BlocksPerMinute=bpm, TicksPerMinute=per_minute,
             DarkTicks=h["DarkTime"] * per_minute, LightTicks=h["LightTime"] * per_minute,
             DarkBlocks=h["DarkTime"] * bpm, LightBlocks=h["LightTime"] * bpm,
             FOTicksPerCycle=(h["CycleTime"] * 1000) // tick_ms)
    h["BlockCount"] = h["DarkBlocks"] + h["LightBlocks"]
    h["FOTickCount"] = h["FOTicksPerCycle"] * h["Cycles"]
    h["RawSampleCount"] = (h["DarkTicks"] + h["LightTicks"] + 1) * h["SamplesPerTick"] if h["SOEnabled"] else 0


def parse_blob(data):
    b = Blob(data)
    h = {}
    (h["ProtocolVersion"], h["SaccadeTime"], h["SOPause"], h["DarkTime"], h["LightTime"], h["DAdapt"],
     h["LAdapt"], h["LPAdapt"], h["SOEnabled"], h["FOEnabled"], _, h["Cycles"], h["CycleTime"], h["Viewangle"],
     h["ShowVoltagePerDegree"], h["Stim"], h["FixOnBreak"], _, h["BKLight"]) = b.take("ifiiiiHHBBHiifBBBBi")
    h["SaccadeTime"], h["Viewangle"] = float(F(h["SaccadeTime"])), float(F(h["Viewangle"]))
    assert b.take("i") == -1, "no flags marker"
    flags = b.take("i")
    h.update(NRFilter=bool(flags & 1), SpikeFilter=bool(flags & 2), AutoSmooth=(flags >> 8) & 255,
             SmoothCount=(flags >> 16) & 255)
    assert b.take("i") == -2, "no channel marker"
    word = b.take("i")
    h["RightChannel"], h["LeftChannel"] = word & 255, (word >> 8) & 255
    h["SamplesPerTick"], h["BlocksPerMinute"], h["TicksPerBlock"] = b.take("iii")
    name_len = b.take("B")
    b.at += 10
    h["Enabled"], h["Range"], h["HPass"], h["LPass"] = b.take("Bfff")
    b.at += 4  # right/left code and padding
    derived_sizes(h)
    names = ("FOMin", "FOMax", "R1", "ArdenRatio", "R2", "R3", "PeakTime", "Peak", "Trough", "PeakIndex", "TroughIndex")
    for eye in ("Right", "Left"):
        values = b.take("ffffffffffii".replace("ffffffffffii", "f" * 9 + "ii"))
        h["Result" + eye] = {n: (float(F(v)) if i < 9 else v) for i, (n, v) in enumerate(zip(names, values))}
    del name_len
    if h["FOEnabled"]:
        assert b.take("i") == h["FOTickCount"]
        for name in ("FOTickRight", "FOTickLeft", "FOCurveRight", "FOCurveLeft"):
            h[name] = b.f32s(h["FOTickCount"])
    else:
        for name in ("FOTickRight", "FOTickLeft", "FOCurveRight", "FOCurveLeft"):
            h[name] = np.zeros(h["FOTickCount"], dtype=F)
    n = h["BlockCount"]
    assert b.take("i") == n
    h["TickAmpRight"], h["TickAmpLeft"] = b.ivs(n), b.ivs(n)
    assert b.take("i") == n
    h["BlockMedianRight"], h["BlockMedianLeft"] = b.ivs(n), b.ivs(n)
    assert b.take("i") == n
    h["BlockAmpRight"], h["BlockAmpLeft"] = b.f32s(n), b.f32s(n)
    assert b.take("i") == h["RawSampleCount"]
    h["RawRight"], h["RawLeft"] = b.f32s(h["RawSampleCount"]), b.f32s(h["RawSampleCount"])
    assert b.take("i") == 8 * n
    for name in ("LowLevelRight", "LowLevelLeft", "HighLevelRight", "HighLevelLeft"):
        h[name] = b.ivs(n)
    b.take("HH")
    assert b.at == len(data), "bytes after the BLOB's end"
    return h


# Numbers as the program writes them: a decimal of 15 significant digits, rounded half away
# from zero to the digits shown.
def decimal_of(x):
    return Decimal("%.14e" % x) if x != 0 else Decimal(0)


def round_sig(x, digits):
    d = decimal_of(x)
    if d == 0:
        return d
    exponent = d.adjusted()
    return d.quantize(Decimal(1).scaleb(exponent - digits + 1), rounding=ROUND_HALF_UP)


def general(x, digits):
    d = round_sig(x, digits)
    if d == 0:
        return "0"
    if d.adjusted() >= digits or d.adjusted() < -4:
        raise ValueError("no general fixed form for %r" % x)
    text = format(d, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def fixed(x, decimals):
    d = decimal_of(x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    return format(d, "f") if decimals > 0 else format(d, "f").split(".")[0]


def exponent_form(x, digits):
    d = round_sig(x, digits)
    if d == 0:
        return "0." + "0" * (digits - 1) + "E+0000"
    exponent = d.adjusted()
    mantissa = d.scaleb(-exponent)
    sign = "-" if exponent < 0 else "+"
    return "%s%sE%s%04d" % ("-" if mantissa < 0 else "", format(abs(mantissa), "f"), sign, abs(exponent))


def up_to(x, decimals):
    text = fixed(x, decimals)
    return text.rstrip("0").rstrip(".") if "." in text else text


MICRO = "\u00b5"


def si_text(digits, x):
    """A value scaled to its SI prefix, with the prefix letter."""
    if abs(x) < 1e-12:
        return fixed(0.0, max(digits, 0)) if digits > 0 else "0"
    decade = int(math.floor(math.log10(abs(x) * 1.001)))
    table = [(-12, "f", 15), (-9, "p", 12), (-6, "n", 9), (-3, MICRO, 6), (0, "m", 3)]
    prefix, factor, k = "", 0, decade
    for limit, p, f in table:
        if decade < limit:
            prefix, factor, k = p, f, decade + f
            break
    else:
        if decade > 2:
            raise ValueError("no such amplitude")
    kk = k - 1 if prefix else k
    decimals = max(digits - (kk + 2), 0) if digits > 2 else digits
    return fixed(x * 10.0 ** factor, decimals) + prefix


def minutes(seconds):
    return "%d'%d''" % (seconds // 60, seconds % 60)


def cell_texts(h, results):
    def amplitude(v):
        if h["ShowVoltagePerDegree"] and h["Viewangle"] != 0:
            return si_text(1, v / h["Viewangle"]) + "V/deg"
        return si_text(1, v) + "V"

    def block_seconds(i):
        return i * 60 // h["BlocksPerMinute"] if h["BlocksPerMinute"] > 0 else 0

    def peak_time(i):
        if i < 1:
            return minutes(block_seconds(i))
        t = (h["LAdapt"] - h["DarkTime"]) * 60 + block_seconds(i)
        return minutes(t) + " (" + minutes(t + h["DarkTime"] * 60) + ")"

    rows = [["SO Values", "Right", "Left"], ["Trough", "", ""], ["", "", ""], ["Peak", "", ""], ["", "", ""],
            ["Arden Ratio", "", ""]]
    for column, eye in ((1, "Right"), (2, "Left")):
        r = results[eye]
        rows[1][column] = amplitude(r["Trough"])
        rows[2][column] = minutes(block_seconds(r["TroughIndex"]))
        rows[3][column] = amplitude(r["Peak"])
        rows[4][column] = peak_time(r["PeakIndex"])
        rows[5][column] = general(r["ArdenRatio"], 2) if r["ArdenRatio"] != 0 else ""
    return rows


NUMBER = re.compile(r"[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?")


def csv_field(text):
    """A field that stays on its line and in its place: line breaks become blanks, a text that
    a spreadsheet would take for a formula (a sign or "=" or "@" first, more after it, not a
    number) gets a leading apostrophe, a field holding a separator or a quote is quoted."""
    text = text.replace("\r\n", " ").replace("\r", " ").replace("\n", " ")
    if len(text) > 1 and text[0] in "=+-@" and not NUMBER.fullmatch(text):
        text = "'" + text
    if "," in text or ";" in text or '"' in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def day_count_parts(value):
    """A day count from 1899-12-30 as (year, month, day, hour, minute, second), to the
    millisecond as the runtime decodes it."""
    whole = math.floor(value)
    ms = int(round((value - whole) * 86400000.0))
    if ms >= 86400000:
        whole, ms = whole + 1, ms - 86400000
    day = datetime.date(1899, 12, 30) + datetime.timedelta(days=int(whole))
    return day.year, day.month, day.day, ms // 3600000, ms // 60000 % 60, ms // 1000 % 60


def format_date_time(fmt, value, formats):
    """The tokens of the runtime's date and time formats that the program's formats use:
    d, dd, m, mm (minutes right after an hour), yy, yyyy, h, hh, n, nn, s, ss, "/" and ":"
    for the separators, quoted literals."""
    year, month, day, hour, minute, second = day_count_parts(value)
    out, i, after_hour = "", 0, False
    while i < len(fmt):
        c = fmt[i]
        run = len(fmt[i:]) - len(fmt[i:].lstrip(c))
        lower = c.lower()
        if c in "\"'":
            end = fmt.find(c, i + 1)
            end = len(fmt) if end < 0 else end
            out, i = out + fmt[i + 1:end], end + 1
            continue
        if lower == "y":
            out += "%04d" % year if run > 2 else "%02d" % (year % 100)
        elif lower == "d":
            out += "%02d" % day if run == 2 else "%d" % day
        elif lower == "m":
            v = minute if after_hour else month
            out += "%02d" % v if run >= 2 else "%d" % v
        elif lower == "h":
            out += "%02d" % hour if run >= 2 else "%d" % hour
        elif lower == "n":
            out += "%02d" % minute if run >= 2 else "%d" % minute
        elif lower == "s":
            out += "%02d" % second if run >= 2 else "%d" % second
        elif c == "/":
            out, run = out + formats["DateSeparator"], 1
        elif c == ":":
            out, run = out + formats["TimeSeparator"], 1
        else:
            out, run = out + c, 1
        if lower == "h":
            after_hour = True
        elif lower in "dmy":
            after_hour = False
        i += run
    return out


def date_time_text(value, formats):
    """DateTimeToStr: the short date, then the long time unless the time is midnight."""
    text = format_date_time(formats["ShortDateFormat"], value, formats)
    if value != math.floor(value):
        text += " " + format_date_time(formats["LongTimeFormat"], value, formats)
    return text.strip()


def age_text(birth, day):
    """The age on the day: the days under a year, else the whole years of the calendar."""
    days = math.floor(day - birth)
    if days < 365:
        return "%d days" % max(days, 0)
    later, earlier = day_count_parts(day), day_count_parts(birth)
    years = later[0] - earlier[0]
    if later[1] * 100 + later[2] < earlier[1] * 100 + earlier[2]:
        years -= 1
    return str(years)


def header_lines(patient, exam, formats):
    """The print base's five CSV header lines of the examination, composed with ";"."""
    clinic = exam["Clinic"] or ""
    clinic, _, address = clinic.partition("\r\n")
    operator = exam["Operator"] or ""
    if ": " in operator:
        operator = operator.split(": ", 1)[1][:100]
    name, first = patient["Name"] or "", patient["CName"] or ""
    full_name = name + ", " + first if first else name
    sex = (patient["Sex"] or " ")[0]
    birth = patient["BDate"] or 0
    birth_text = format_date_time("yyyy-mm-dd", birth, formats) if birth > 1 else ""
    exam_date = exam["CreationDate"] or 0
    age = age_text(birth, exam_date) if birth > 1 and exam_date > 1 else ""
    return ["Clinic;Address;Operator;",
            "".join(csv_field(t) + ";" for t in (clinic, address, operator)),
            "Patient;Sex;Age;DateOfBirth;TestDate;PatId",
            csv_field(full_name) + ";" + csv_field(sex) + ";" + csv_field(age) + ";" + csv_field(birth_text) + ";" +
            csv_field(date_time_text(exam["CreationDate"], formats)) + ";" + csv_field(patient["PatKey"] or ""),
            "Class;DAVIdidi32;ProtocolType;EOG;"]


def csv_lines(h, curves, cells, header):
    """The CSV export with the default options: "," between fields, "." as decimal sign,
    beginning with the print base's five header lines."""
    lines = list(header) + [
             "Amplifier",
             "Range(+/-[V]);LowCut[Hz];HighCut[Hz];Chan R;Chan L",
             si_text(0, h["Range"]) + ";" + up_to(h["HPass"], 3) + ";" + up_to(h["LPass"], 1) + ";" +
             str(h["RightChannel"]) + ";" + str(h["LeftChannel"]) + ";",
             "Controls",
             csv_field("Adaption times: %d / %d,  Saccade time: %ssec, View angle: %sdeg" %
                       (h["DAdapt"], h["LAdapt"], general(h["SaccadeTime"], 2), general(h["Viewangle"], 3)))]
    if h["SOEnabled"]:
        for eye in ("Right", "Left"):
            lines.append(eye + " Result")
            lines.append("".join(exponent_form(float(v), 4) + ";" for v in curves[eye]))
        lines.append("Result Table")
        lines += ["".join(csv_field(t) + ";" for t in row) for row in cells]
    # The composed separator is the configured one ("," by default); quoted fields keep theirs.
    out = []
    for line in lines:
        text, quoted = "", False
        for c in line:
            if c == '"':
                quoted = not quoted
            text += "," if c == ";" and not quoted else c
        out.append(text)
    return "".join(l + "\r\n" for l in out)


def ganzfeld_counts(h, intro):
    """The fixation commands of the run: the target alternates from the left after every pause
    (and at the start), one start a tick; FO runs its cycles without a pause."""
    counts = {"R=L": 0, "R=R": 0}

    def sweep(starts):
        counts["R=L"] += (starts + 1) // 2
        counts["R=R"] += starts // 2

    if h["FOEnabled"]:
        sweep(intro + h["FOTickCount"])
    if h["SOEnabled"]:
        for _ in range(h["DarkTime"] + h["LightTime"]):
            sweep(intro + h["TicksPerMinute"])
    return counts


def table_with(db, column):
    """The table of a table file that has the column."""
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
        if column in [r[1] for r in db.execute('PRAGMA table_info("%s")' % name.replace('"', '""'))]:
            return name
    raise LookupError("no table with a column " + column)


def exam_mode(request):
    db = sqlite3.connect("file:" + request["Database"] + "?mode=ro", uri=True)
    db.row_factory = sqlite3.Row
    table = table_with(db, "Data")
    exam = db.execute('SELECT * FROM "%s" WHERE CheckNo = ?' % table, (request["CheckNo"],)).fetchone()
    if exam is None:
        raise LookupError("no check %d in %s" % (request["CheckNo"], request["Database"]))
    blob = bytes(exam["Data"])
    h = parse_blob(blob)
    record = Record({**h, "MedianRight": [v for v, _ in h["BlockMedianRight"]],
                     "MedianLeft": [v for v, _ in h["BlockMedianLeft"]]})
    record.reanalyse()
    analysed = record.state()
    cells = cell_texts(h, record.result)
    folder = os.path.dirname(request["Database"])

    def row(file_name, key, value):
        # Each table file holds one table named after the file in lower case.
        other = sqlite3.connect("file:" + os.path.join(folder, file_name) + "?mode=ro", uri=True)
        other.row_factory = sqlite3.Row
        table = os.path.splitext(file_name)[0].lower()
        found = other.execute('SELECT * FROM "%s" WHERE %s = ?' % (table, key), (value,)).fetchone()
        if found is None:
            raise LookupError("no %s %d in %s" % (key, value, file_name))
        return found

    exam_row = row("EXAMINS.DB", "CheckNo", request["CheckNo"])
    patient_row = row("PATIENTS.DB", "PatNo", exam_row["PatNo"])
    header = header_lines(patient_row, exam_row, request["Formats"])
    text = csv_lines(h, record.amp, cells, header)
    with open(request["Csv"], "w", encoding="utf-8", newline="") as f:
        f.write(text)
    stored = {k: v for k, v in h.items() if isinstance(v, (int, float, bool, dict))}
    for name in ("BlockAmpRight", "BlockAmpLeft", "FOCurveRight", "FOCurveLeft"):
        stored[name] = [float(v) for v in h[name]]
    for name in ("HighLevelRight", "HighLevelLeft", "LowLevelRight", "LowLevelLeft"):
        stored[name] = [[v, p] for v, p in h[name]]
    return {"Stored": stored, "Analysed": analysed, "Cells": cells,
            "Ganzfeld": ganzfeld_counts(h, request["IntroTicks"]), "BlobSha256": hashlib.sha256(blob).hexdigest()}


def main():
    request = json.load(sys.stdin)
    if "Database" in request:
        json.dump(exam_mode(request), sys.stdout)
        return
    record = Record(request)
    steps = []
    for op in request["ops"]:
        {"ReAnalyse": record.reanalyse, "SmoothOnce": record.smooth_once}[op]()
        steps.append(record.state())
    json.dump({"steps": steps}, sys.stdout)


if __name__ == "__main__":
    main()
