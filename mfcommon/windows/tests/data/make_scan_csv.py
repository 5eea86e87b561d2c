#!/usr/bin/env python3
"""Writes the expected CSV exports of the scan record test (scan_csv_*.csv beside this script).

The files follow the export's line layout and the number forms of the original runtime,
computed here from the test's record alone: one segment, 64 curve samples 2^-10 s apart, the
curve in multiples of 2^-20 V. The program's copyright and version stand as @COPYRIGHT@ and
@VERSION@; the test puts in the running program's texts.

  make_scan_csv.py           write the files
  make_scan_csv.py --check   fail when a file differs from what this script writes
"""

import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

U = 2.0 ** -20          # curve unit in volts
PERIOD = 2.0 ** -10     # sample period in seconds (64 Hz frames, 16 samples per frame)
LENGTH = 64             # curve samples
# The segment curve: sample number -> multiple of U; every other sample is 0. The curve is free
# of a mean, so the scalar product leaves it as it is. 512 U = 2^-11 V = 4.8828125E-04 is an
# exact decimal tie at seven digits.
CURVE_POINTS = {16: -4, 26: 6, 36: -2, 44: -2, 54: 2, 60: 512, 62: -512}
SEGMENTS = 1
AREA = 1.0              # deg^2, as the test sets it
# Search windows of the marker search in samples (the program ini's defaults 0.01..0.03 s for
# N1, 0.02..0.05 s for P1, 0.08..0.16 s for N2, clamped to the curve), and the baseline: the
# median of the first round(0.01 s / period) + 1 samples.
WINDOW_N1 = (11, 32)
WINDOW_P1 = (21, 52)
WINDOW_N2 = (64, 64)
BASELINE_SAMPLES = 11
BASE_FREQUENCY = 30.0   # the Fourier kinds' base frequency of an mfERG mode
# Groups with members: the sum of all segments and the rings and quadrants the analysis window
# gives the one-segment field; the member masks show the stored sets.
GROUPS = {1: [1], 2: [1]}
# The normals database rows of the z-score case: P1 amplitude mean and deviation in volts, P1
# peak time mean and deviation in seconds.
NORMAL_AMP_MEAN, NORMAL_AMP_SDEV = 8 * U, 1 * U
NORMAL_LAT_MEAN, NORMAL_LAT_SDEV = 23 * PERIOD, 1 * PERIOD

HEADER = {
    "name": "Miller", "first": "Anna", "birth": "10/05/1960", "sex": "F", "key": "P-17",
    "insurance": "AOK", "notice": "Glaucoma suspect",
    "date": "17/05/2024", "time": "10:30:00", "operator": "Dr. Weiss",
    "clinic": "Eye Clinic, North", "result": "normal", "comment": 'patient said "fine"',
    "mode": "FOK 1", "distortion": 1.0, "view_angle": 16.0, "sync_freq": 64.0, "frames_per_step": 8,
    "channel": "OD", "takes": 1, "artifact_level": 25, "artifact_count": 3, "electrode": "DTL",
    "vmax": 5e-5, "flow": 5.0, "fhigh": 300.0, "mains": 50.0, "source": "FOK",
}

CASES = {
    "scan_csv_plain": {"decimal": ".", "digits": 3, "normalised": True, "zscores": False},
    "scan_csv_comma": {"decimal": ",", "digits": 3, "normalised": True, "zscores": False},
    "scan_csv_digits7": {"decimal": ".", "digits": 7, "normalised": False, "zscores": False},
    "scan_csv_zscores": {"decimal": ".", "digits": 3, "normalised": True, "zscores": True},
}

KIND_NAMES = {0: "Amplitude P1", 1: "Amplitude N1", 3: "Peak Time N1", 4: "Peak Time P1",
              6: "Scalar Prod.", 7: "DFT 1H Ampl"}


def single(x):
    """The value stored as a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def digits15(x):
    """15 significant digits of |x| (correctly rounded) and the decimal exponent of the first."""
    mantissa, exponent = ("%.14e" % abs(x)).split("e")
    return mantissa.replace(".", ""), int(exponent)


def round_away(digits, count):
    """The first count digits, the rest rounded half away from zero; a carry adds a digit."""
    kept = int(digits[:count])
    if len(digits) > count and digits[count] >= "5":
        kept += 1
    text = str(kept)
    return (text[:count], 1) if len(text) > count else (text.rjust(count, "0"), 0)


def exponent_form(x, precision, sep):
    """FloatToStrF(x, ffExponent, precision, 2)."""
    if x == 0:
        return "0" + sep + "0" * (precision - 1) + "E+00"
    digits, exponent = digits15(x)
    kept, carry = round_away(digits, precision)
    exponent += carry
    text = kept[0] + (sep + kept[1:] if precision > 1 else "")
    return ("-" if x < 0 else "") + text + "E" + ("-" if exponent < 0 else "+") + "%02d" % abs(exponent)


def general(x, sep):
    """FloatToStr(x): 15 significant digits, trailing zeros dropped, exponent unpadded."""
    if x == 0:
        return "0"
    digits, exponent = digits15(x)
    digits = digits.rstrip("0")
    sign = "-" if x < 0 else ""
    if exponent + 1 > 15 or exponent + 1 < -3:
        text = digits[0] + (sep + digits[1:] if len(digits) > 1 else "")
        return sign + text + "E" + ("-" if exponent < 0 else "") + str(abs(exponent))
    if exponent < 0:
        return sign + "0" + sep + "0" * (-exponent - 1) + digits
    whole = digits[:exponent + 1].ljust(exponent + 1, "0")
    rest = digits[exponent + 1:]
    return sign + whole + (sep + rest if rest else "")


def fixed1(x, sep):
    """FloatToStrF(x, ffFixed, 15, 1) for a value of a few digits."""
    digits, exponent = digits15(x)
    kept, carry = round_away(digits, exponent + 2)
    whole = kept[:-1] if len(kept) > 1 else "0"
    return whole + sep + kept[-1]


def text_cell(text, sep):
    text = text.replace("\r\n", " ").replace("\r", " ").replace("\n", " ")
    if sep in text or ";" in text or '"' in text:
        text = '"' + text.replace('"', '""') + '"'
    return text + sep


class Curve:
    """One response curve with its markers placed as the record's search places them."""

    def __init__(self, samples):
        self.x = samples  # index 1..LENGTH, 0 unused

    def _search(self, start, end, better):
        position = start
        for i in range(start + 1, end + 1):
            if better(self.x[i], self.x[position]):
                position = i
        return position

    def markers(self):
        ordered = sorted(range(1, BASELINE_SAMPLES + 1), key=lambda i: (self.x[i], i))
        baseline = self.x[ordered[BASELINE_SAMPLES // 2]]
        p1 = self._search(WINDOW_P1[0], WINDOW_P1[1], lambda a, b: a > b)
        n1 = self._search(WINDOW_N1[0], min(WINDOW_N1[1], p1), lambda a, b: a < b)
        n2 = self._search(max(WINDOW_N2[0], p1), WINDOW_N2[1], lambda a, b: a < b)
        return baseline, (n1, self.x[n1]), (p1, self.x[p1]), (n2, self.x[n2])

    def waves(self):
        """Wave values 10, 1, 11, 2: N1 peak time, N1 amplitude, P1 peak time, P1 amplitude."""
        baseline, n1, p1, _ = self.markers()
        return [single((n1[0] - 1) * single(PERIOD)), single(abs(n1[1] - baseline)),
                single((p1[0] - 1) * single(PERIOD)), single(abs(p1[1] - n1[1]))]

    def rms(self):
        return single(math.sqrt(sum(v * v for v in self.x[1:]) / LENGTH))

    def kind(self, kind, factor, sum_curve):
        baseline, n1, p1, _ = self.markers()
        if kind == 0:
            return single(abs(p1[1] - n1[1]) / factor)
        if kind == 1:
            return single(abs(baseline - n1[1]) / factor)
        if kind == 6:
            total = sum(a * b for a, b in zip(self.x[1:], sum_curve.x[1:]))
            return single(total / LENGTH / sum_curve.rms() / factor)
        if kind == 7:
            return single(2 * self.harmonic_amplitude() / factor)
        raise ValueError(kind)

    def harmonic_amplitude(self):
        rate = 1 / single(PERIOD)
        step = 2 * math.pi * (BASE_FREQUENCY / rate)
        re = im = 0.0
        for j in range(LENGTH):
            re += math.cos(step * j) * self.x[j + 1]
            im += math.sin(step * j) * self.x[j + 1]
        return math.hypot(2 * im / LENGTH, 2 * re / LENGTH)


def scale(kind, normalised):
    if kind in (3, 4):
        return 1e3
    return 1e9 if normalised else 1e6


def unit(normalised):
    return "nV/deg\u00b2" if normalised else "\u00b5V"


def export(case):
    sep = ";" if case["decimal"] == "," else ","
    dec = case["decimal"]
    digits = case["digits"]
    normalised = case["normalised"]
    zscores = case["zscores"]
    h = HEADER

    def q(text):
        return text_cell(text, sep)

    def v(x):
        return exponent_form(x, digits, dec) + sep

    def heads(names):
        return "".join(sep + name for name in names)

    lines = []
    lines.append(heads(["Name", "First Name", "Date of Birth", "Sex", "ID", "Insurance", "Exam. Res.",
                        "CSV Version", "@COPYRIGHT@"]) + sep)
    sex = q("Female") if h["sex"] == "F" else q("Male") if h["sex"] == "M" else sep
    lines.append("Patient" + sep + q(h["name"]) + q(h["first"]) + q(h["birth"]) + sex + q(h["key"]) +
                 q(h["insurance"]) + q(h["notice"]) + "201" + sep + "Version @VERSION@")
    lines.append("")
    lines.append(heads(["Date", "Time", "Operator", "Clinic", "Result", "Comment"]))
    lines.append("Examination" + sep + q(h["date"]) + q(h["time"]) + q(h["operator"]) + q(h["clinic"]) +
                 q(h["result"]) + q(h["comment"]))
    lines.append("")
    lines.append(heads(["Device", "Mode", "Resolution", "Distortion", "View Angle [deg]", "Frame Freq [Hz]",
                        "Frames per MStep"]))
    lines.append("Stimulation" + sep + q("CRT Monitor") + q(h["mode"]) + q("1") +
                 q(general(single(h["distortion"]), dec)) + q(fixed1(single(h["view_angle"]), dec)) +
                 q(general(single(h["sync_freq"]), dec)) + q(str(h["frames_per_step"])))
    lines.append("")
    lines.append(heads(["Channel", "Sample Freq [Hz]", "Curve Length [s]", "Averages", "Artifact Level [%]",
                        "Artifact Count", "Electrodes Type", "Amplifier Range [V]", "Low-cut [Hz]",
                        "High-cut [Hz]", "Mains Freq [Hz]"]))
    lines.append("Derivation" + sep + q(h["channel"]) + q(str(round(1 / single(PERIOD)))) +
                 q(general(LENGTH * single(PERIOD), dec)) + q(str(h["takes"])) + q(str(h["artifact_level"])) +
                 q(str(h["artifact_count"])) + q(h["electrode"]) + q(general(single(h["vmax"]), dec)) +
                 q(general(single(h["flow"]), dec)) + q(general(single(h["fhigh"]), dec)) +
                 q(general(single(h["mains"]), dec)))
    lines.append("")
    lines.append(heads(["Type", "Smooth Count", "Filter Mains", "Filter 1st Harmonic", "Inversion"]))
    lines.append("Analysis" + sep + q(h["source"]) + q("?") * 4)
    lines.append("")

    samples = [0.0] * (LENGTH + 1)
    for point, multiple in CURVE_POINTS.items():
        samples[point] = single(multiple * U)
    segment = Curve(samples)
    group = Curve(list(samples))  # every group holds the one segment, with its area
    factor = AREA if normalised else 1.0
    columns = [0, 1, 7, 6]

    line = heads(["Area [deg^2]", KIND_NAMES[3] + " [s]", KIND_NAMES[1] + " [V]", KIND_NAMES[4] + " [s]",
                  KIND_NAMES[0] + " [V]"]) + sep
    for kind in columns:
        line += KIND_NAMES[kind] + " [" + unit(normalised) + "]" + sep
    if zscores:
        for name in ["Z-Score LatP1", "Z-Score AmplP1", "Mean LatP1", "Mean AmplP1", "SDev LatP1",
                     "SDev AmplP1"]:
            line += name + sep
    lines.append(line + "Members")

    names = {1: "Sum", 2: "Ring 1"}
    for g in sorted(GROUPS):
        line = q(names[g]) + v(AREA) + "".join(v(w) for w in group.waves())
        for kind in columns:
            line += v(group.kind(kind, factor, group) * scale(kind, normalised))
        if zscores:
            line += sep * 6
        line += q("".join("+" if s in GROUPS[g] else "-" for s in range(1, SEGMENTS + 1)))
        lines.append(line)

    waves = segment.waves()
    line = q("Segment 1") + v(AREA) + "".join(v(w) for w in waves)
    p1 = waves[3] / (AREA if normalised and AREA > 0 else 1.0) * scale(0, normalised)
    line += v(p1)
    for kind in columns[1:]:
        line += v(segment.kind(kind, factor, group) * scale(kind, normalised))
    if zscores:
        mean_amp = single(NORMAL_AMP_MEAN) * scale(0, normalised)
        sdev_amp = single(NORMAL_AMP_SDEV) * scale(0, normalised)
        mean_lat = single(NORMAL_LAT_MEAN) * 1e3 / 1e3
        sdev_lat = single(NORMAL_LAT_SDEV) * 1e3 / 1e3
        z_amp = (p1 - mean_amp) / sdev_amp
        z_lat = (waves[2] - mean_lat) / sdev_lat
        line += "".join(v(x) for x in [z_lat, z_amp, mean_lat, mean_amp, sdev_lat, sdev_amp])
    lines.append(line)
    lines.append("")

    lines.append("Sum Curves, Col: Group, Row: Curve Point [V]")
    lines.append("Point" + sep + "".join(q(names[g]) for g in sorted(GROUPS)))
    for p in range(1, LENGTH + 1):
        lines.append(str(p) + sep + "".join(v(group.x[p]) for _ in sorted(GROUPS)))
    lines.append("Segment Curves, Col: Segment, Row: Curve Point [V]")
    lines.append("Point" + sep + q("S1"))
    for p in range(1, LENGTH + 1):
        lines.append(str(p) + sep + v(segment.x[p]))
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    check = "--check" in sys.argv[1:]
    failed = False
    for name, case in CASES.items():
        path = os.path.join(HERE, name + ".csv")
        expected = export(case)
        if check:
            with open(path, "rb") as f:
                if f.read() != expected:
                    print("differs from the script: " + path)
                    failed = True
        else:
            with open(path, "wb") as f:
                f.write(expected)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
