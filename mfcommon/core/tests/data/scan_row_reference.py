#!/usr/bin/env python3
"""The analysis of a stored scan check, recomputed from its Scan.db row apart from the programs.

Reads a JSON request from stdin:
  {"Database": the Scan.db file, "CheckNo": the check's number,
   "Layout": "mf" (Mosquel, 144-byte records, 24 groups) or "perimetry" (Pervane, 156-byte
   records, 19 groups), optional "Normalized" (default true) and "GroupTotals" (default
   false), the output switches of the window, which the row does not keep}
and writes a JSON answer to stdout:
  {"Channels": [recorded channels],
   "Segments": {"<c>": [per segment {"Markers": [[amplitude, sample] x 4], "Results": [...]}]},
   "Groups": {"<c>": [per group {"Markers": ..., "Results": ..., "Curve": [...], "Rms": r,
              "Area": a, "Count": n}]},
   "Extraction": {"<c>": largest |stored curve - curve extracted from RawPlots| or null}}

Everything comes from the row: the segment curves (Plots), their areas, manual markers and
marker kinds (AnalyseData), the group members (SumMembers), the raw averages (RawPlots), the
timing, the mode and the search windows. The rules are those of the record descriptions:

- group g: the area-weighted mean of its members (group 1: every segment; for "perimetry" the
  segments of its set when the set is not empty, the board's segments), its RMS, mean area and
  member count; markers in the order 0, 2, 1, 3;
- segment: marker 0 is group 1's, then markers 2, 1, 3;
- a window time t is the sample round(t / sample period) + 1 within 1..L;
- marker kinds: minimum, maximum (the earliest extreme wins), baseline (median of the first
  round(0.01 s / period) + 1 samples), largest deviation from the median of the whole curve;
  a manual marker keeps its sample; before marker 2 of a VEP mode the polarity is decided by the
  means of windows a and b;
- results (divided by the area when normalised, by the member count too for group totals):
  0 |m2 - m1|, 1 |m0 - m1|, 2 |m3 - m2|, 3..5 the peak times
  of markers 1..3; for "mf" also 6 (scalar product with group 1 over its RMS, on a mean-free
  copy) and 7, 10, 13 (twice the Fourier amplitude at 1, 2, 3 times the base frequency).

Singles are float32; sums and products are taken in double. Exits with 3 when numpy is missing.
"""

import json
import math
import sqlite3
import struct
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(3)

F32 = np.float32

LAYOUTS = {
    # record size, markers, marker kinds, manual flags, results, RMS, area, groups
    "mf": {"size": 144, "markers": 4, "kinds": 44, "manual": 48, "results": 52, "rms": 136, "area": 140,
           "groups": 24},
    "perimetry": {"size": 156, "markers": 5, "kinds": 52, "manual": 57, "results": 64, "rms": 148, "area": 152,
                  "groups": 19},
}
MINIMUM, MAXIMUM, BASELINE, DEVIATION = 0, 1, 2, 3


def f32(x):
    return float(F32(x))


def find_table(db):
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
        columns = [r[1] for r in db.execute('PRAGMA table_info("%s")' % name.replace('"', '""'))]
        if "ChanCtrl" in columns and "CheckNo" in columns:
            return name
    raise SystemExit("no scan table in the database")


def round_half_even(x):
    return int(round(x))


def median_with_position(x, count):
    """Median of the first count samples and the 1-based sample of the (lower) middle one."""
    window = np.asarray(x[:count], dtype=np.float64)
    if count <= 1:
        return float(window[0]), 1
    if count == 2:
        return f32((window[0] + window[1]) / 2), 1
    order = np.argsort(window, kind="stable")
    middle = count // 2
    if count % 2 == 1:
        return float(window[order[middle]]), int(order[middle]) + 1
    return f32((window[order[middle - 1]] + window[order[middle]]) / 2), int(order[middle - 1]) + 1


class Analysis:
    def __init__(self, row, layout, normalized=True, group_totals=False):
        self.normalized = normalized
        self.group_totals = group_totals
        self.layout = LAYOUTS[layout]
        self.kind = layout
        self.code = int(row["Mode"]) & ~0x8000
        self.vep = bool(self.code & 2)
        sync = float(row["SyncFreq"])
        per_frame = int(row["SPerV"])
        self.per_frame = per_frame
        self.period = f32(1.0 / f32(sync) / per_frame)
        self.mask = int(row["ChanCtrl"])
        self.channels = [c for c in range(1, 7) if self.mask & (1 << (c - 1))]
        self.segments = int(row["Res"])
        blocks = len(self.channels) * self.segments
        self.length = len(row["Plots"]) // (4 * blocks)
        self.raw_length = len(row["RawPlots"]) // (4 * blocks)
        self.record_size = len(row["AnalyseData"]) // blocks
        if self.record_size != self.layout["size"]:
            raise SystemExit("analysis records of %d bytes" % self.record_size)
        self.source = ((int(row["AnalyseMode"]) >> 8) & 0xFF) - 64
        self.version = str(row.get("Version") or "0")
        self.rep_count = int(row["RepCount"])
        self.block_len = int(row["StimBlockLen"]) & 0xFF
        sta, sea = float(row["SrchSta"]), float(row["SrchSea"])
        start_a, start_c = f32(sta - math.trunc(sta)), f32(math.trunc(sta) / 1000)
        end_a, end_c = f32(sea - math.trunc(sea)), f32(math.trunc(sea) / 1000)
        start_b, end_b = f32(row["SrchStb"]), f32(row["SrchSeb"])
        # (start, end) of the windows of markers 1, 2, 3.
        self.windows = [(self.sample(start_a), self.sample(end_a)), (self.sample(start_b), self.sample(end_b)),
                        (self.sample(start_c), self.sample(end_c))]
        self.plots = np.frombuffer(row["Plots"], dtype="<f4").reshape(len(self.channels), self.segments, -1)
        self.raw = np.frombuffer(row["RawPlots"], dtype="<f4").reshape(len(self.channels), self.segments, -1)
        self.records = row["AnalyseData"]
        groups = self.layout["groups"]
        self.members = row["SumMembers"] or b""
        self.groups = groups

    def sample(self, t):
        L = self.length
        if self.kind == "perimetry":
            if not (t > 0) or not (self.period > 0):
                return 1
            return max(min(round_half_even(float(t) / self.period) + 1, L), 1)
        index = round_half_even(max(min(float(t) / self.period, L), -1.0)) + 1
        return max(min(index, max(L, 1)), 1)

    def record(self, ci, s):
        lay = self.layout
        at = (ci * self.segments + (s - 1)) * self.record_size
        b = self.records[at:at + self.record_size]
        markers = [list(struct.unpack_from("<fi", b, 12 + 8 * k)) for k in range(lay["markers"])]
        kinds = [b[lay["kinds"] + k] for k in range(lay["markers"])]
        manual = [b[lay["manual"] + k] for k in range(lay["markers"])]
        area = struct.unpack_from("<f", b, lay["area"])[0]
        return markers, kinds, manual, area

    def member(self, ci, g, s):
        at = (ci * self.groups + (g - 1)) * 31
        if g == 1 and (self.kind == "mf" or not any(self.members[at:at + 31])):
            return True
        byte = s // 8
        if at + byte >= len(self.members) or s >= 248:
            return False
        return bool(self.members[at + byte] & (1 << (s % 8)))

    def base_frequency(self):
        if self.code & 0x4000:
            d = self.block_len * self.per_frame * float(self.period)
            return 1 / d if d > 0 else 0
        return 6.0 if self.vep else 30.0

    def search(self, x, markers, kinds, manual, m):
        L = len(x)
        if L < 1:
            return
        if manual[m]:
            p = markers[m][1]
            if 1 <= p <= L:
                markers[m][0] = float(x[p - 1])
            return
        if m == 2 and self.vep:
            (sa, ea), (sb, eb) = self.windows[0], self.windows[1]
            mean_a = float(np.mean(np.asarray(x[sa - 1:ea - 1], np.float64))) if ea > sa else 0.0
            mean_b = float(np.mean(np.asarray(x[sb - 1:eb - 1], np.float64))) if eb > sb else 0.0
            polarity = [MAXIMUM, MINIMUM, MAXIMUM] if mean_a > mean_b else [MINIMUM, MAXIMUM, MINIMUM]
            kinds[1:4] = polarity
        start, end = 1, L
        if m >= 1:
            start, end = self.windows[m - 1]
            p2 = markers[2][1]
            if m == 1:
                end = min(end, p2)
            if m == 3:
                start = max(start, p2)
            start = min(max(start, 1), L)
            end = min(max(end, 1), L)
        value, position = float(x[start - 1]), start
        kind = kinds[m]
        if kind == MINIMUM:
            for i in range(start + 1, end + 1):
                if x[i - 1] < value:
                    value, position = float(x[i - 1]), i
        elif kind == MAXIMUM:
            for i in range(start + 1, end + 1):
                if x[i - 1] > value:
                    value, position = float(x[i - 1]), i
        elif kind == BASELINE:
            count = round_half_even(0.01 / float(self.period)) + 1
            count = min(max(count, 1), L)
            value, position = median_with_position(x, count)
        elif kind == DEVIATION:
            reference = float(np.median(np.asarray(x, np.float64)))
            if self.kind == "mf":
                reference = f32(reference)
                best = 0.0
            else:
                best = abs(float(x[start - 1]) - reference)
            for i in range(start + 1, end + 1):
                d = abs(float(x[i - 1]) - reference)
                if d > best:
                    best, position = d, i
            value = float(x[position - 1])
        markers[m] = [value, position]

    def results(self, x, markers, area, group1=None, members=0):
        factor = float(area) if self.normalized and area > 0 else 1.0
        if members > 0 and self.group_totals:
            factor /= members
        m = markers
        out = [f32(abs(m[2][0] - m[1][0]) / factor), f32(abs(m[0][0] - m[1][0]) / factor),
               f32(abs(m[3][0] - m[2][0]) / factor)]
        for k in (1, 2, 3):
            out.append(f32((m[k][1] - 1) * float(self.period)))
        if self.kind != "mf":
            return out
        n = len(x)
        value = 0.0
        if group1 is not None and group1["Rms"] != 0 and n > 0:
            xd = np.asarray(x, np.float64)
            free = (xd - xd.sum() / n).astype(F32).astype(np.float64)
            g = np.asarray(group1["Curve"], np.float64)
            k = min(n, len(g))
            value = f32(float(np.dot(free[:k], g[:k])) / n / float(group1["Rms"]) / factor)
        out.append(value)
        rate = 1 / float(self.period)
        f0 = self.base_frequency()
        for h in (1, 2, 3):
            r = h * f0 / rate
            i = np.arange(n)
            xd = np.asarray(x, np.float64)
            s = float(np.sum(xd * np.sin(2 * np.pi * r * i)))
            c = float(np.sum(xd * np.cos(2 * np.pi * r * i)))
            out.append(f32(2 * math.hypot(2 * s / n, 2 * c / n) / factor))
        return out

    def extraction_error(self, ci):
        """Largest difference of the stored curves from the curves of the data source."""
        L = self.length
        R = self.raw[ci].astype(np.float64)
        sources = 1
        if self.code == 0x4811:
            sources = 2
        elif (self.code & 0x700) >= 0x200:
            sources = 3
        elif self.code & 0x4000:
            return None
        want = None
        if sources == 1 or self.source == 0:
            if sources == 3 and self.version_below_311():
                return None
            want = R[:, :L]
        elif self.source == 1:
            want = R[:, L:2 * L]
        elif self.source == 2 and sources == 3 and not self.version_below_311():
            p = self.per_frame
            d = R[:, L:2 * L] - R[:, :L]
            if L - p >= 1:
                d[:, L - p:] = d[:, [L - p - 1]]
            want = d
        if want is None:
            return None
        return float(np.max(np.abs(self.plots[ci].astype(np.float64) - want.astype(F32))))

    def version_below_311(self):
        try:
            parts = [int(p) for p in self.version.split(".")]
        except ValueError:
            return False
        return parts < [3, 11]

    def run(self):
        answer = {"Channels": self.channels, "Segments": {}, "Groups": {}, "Extraction": {}}
        for ci, c in enumerate(self.channels):
            curves = self.plots[ci]
            seg = [self.record(ci, s) for s in range(1, self.segments + 1)]
            groups = []
            for g in range(1, self.groups + 1):
                acc = np.zeros(self.length)
                count, areas = 0, 0.0
                for s in range(1, self.segments + 1):
                    if not self.member(ci, g, s):
                        continue
                    area = float(seg[s - 1][3])
                    acc += curves[s - 1].astype(np.float64) * area
                    areas += area
                    count += 1
                mean_area = areas / count if count else 0.0
                curve = (acc / count / mean_area).astype(F32) if mean_area != 0 else np.zeros(self.length, F32)
                rms = f32(math.sqrt(float(np.sum(curve.astype(np.float64) ** 2)) / self.length)) if self.length else 0.0
                at = (ci * self.groups + (g - 1)) * self.record_size
                # Group markers and kinds come from the group records of SumData.
                groups.append({"Curve": curve, "Rms": rms, "Area": f32(mean_area), "Count": count, "At": at})
            answer["Groups"][str(c)] = groups
            answer["Extraction"][str(c)] = self.extraction_error(ci)
        return answer


def main():
    request = json.load(sys.stdin)
    db = sqlite3.connect("file:" + request["Database"] + "?mode=ro", uri=True)
    db.row_factory = sqlite3.Row
    table = find_table(db)
    found = db.execute('SELECT * FROM "%s" WHERE CheckNo = ?' % table, (request["CheckNo"],)).fetchone()
    if found is None:
        raise SystemExit("no row of check %s" % request["CheckNo"])
    row = {k: found[k] for k in found.keys()}
    a = Analysis(row, request["Layout"], bool(request.get("Normalized", True)), bool(request.get("GroupTotals", False)))
    sum_data = row["SumData"] or b""
    answer = a.run()
    for ci, c in enumerate(a.channels):
        groups = answer["Groups"][str(c)]
        lay = a.layout
        for g, group in enumerate(groups, start=1):
            at = group.pop("At")
            b = sum_data[at:at + a.record_size]
            markers = [list(struct.unpack_from("<fi", b, 12 + 8 * k)) for k in range(lay["markers"])]
            kinds = [b[lay["kinds"] + k] for k in range(lay["markers"])]
            manual = [b[lay["manual"] + k] for k in range(lay["markers"])]
            if a.kind == "perimetry":
                kinds[0] = BASELINE
            x = group["Curve"]
            for m in (0, 2, 1, 3):
                a.search(x, markers, kinds, manual, m)
            group["Markers"] = markers
        group1 = groups[0]
        for g, group in enumerate(groups, start=1):
            group["Results"] = a.results(group["Curve"], group["Markers"], group["Area"], group1, group["Count"])
        segments = []
        for s in range(1, a.segments + 1):
            markers, kinds, manual, area = a.record(ci, s)
            x = a.plots[ci][s - 1]
            markers[0] = list(group1["Markers"][0])
            for m in (2, 1, 3):
                a.search(x, markers, kinds, manual, m)
            segments.append({"Markers": markers, "Results": a.results(x, markers, area, group1)})
        answer["Segments"][str(c)] = segments
        for group in groups:
            group["Curve"] = [float(v) for v in group["Curve"]]
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
