#!/usr/bin/env python3
"""Writes the golden files of the scan record's stored and exported layouts.

The bytes follow the documented layouts of the Scan.db row and of the export data stream,
written out here field by field with the standard library alone, so that the tests compare the
record's own writers and readers with an independent rendering. Run it in this folder:

    python3 make_scan_fixtures.py
"""

import struct

TAG = 0x29031999
CHUNK_TAG = 0x67883415


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def u32(*values):
    return b"".join(struct.pack("<I", v) for v in values)


def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def result(length, markers=((0.0, 1),) * 4, kinds=(2, 0, 1, 0), manual=(0, 0, 0, 0),
           results=(0.0,) * 20, reserved=0.0, rms=0.0, area=1.0):
    """The 144-byte analysis record: tag, curve reference 0, length, four markers, kinds,
    manual flags, twenty results, reserved, RMS, area."""
    out = i32(TAG, 0, length)
    for amp, pos in markers:
        out += f32(amp) + i32(pos)
    out += bytes(kinds) + bytes(manual)
    out += f32(*results) + f32(reserved, rms, area)
    assert len(out) == 144
    return out


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Reset records of a six-sample curve: marker 0 the baseline, then minimum, maximum, minimum
# (mfERG) or the largest deviation three times (mfVEP).
write("scan_reset_mferg.bin", result(6))
write("scan_reset_mfvep.bin", result(6, kinds=(2, 3, 3, 3)))

# The 156-byte layout: five markers, kinds at 52, manual flags at 57, results at 64.
rec156 = i32(TAG) + u32(0xDEADBEEF) + i32(6)
for k in range(5):
    rec156 += f32(k + 0.5) + i32(k + 2)
rec156 += bytes((2, 1, 0, 3, 9)) + bytes((0, 1, 0, 1, 1)) + bytes(2)
results156 = tuple(j * 1.25 for j in range(20))
rec156 += f32(*results156) + f32(0.75, 2.5, 3.0)
assert len(rec156) == 156
write("scan_record_156.bin", rec156)
write("scan_record_156_loaded.bin",
      result(6, markers=tuple((k + 0.5, k + 2) for k in range(4)), kinds=(2, 1, 0, 3), manual=(0, 1, 0, 1),
             results=results156, reserved=0.75, rms=2.5, area=3.0))


def oldest(m0, m1, m2, rms, area, man1, man2, pad):
    """The oldest layouts: 8 unused bytes, marker 0 amplitude, markers 1 and 2 with position,
    4 unused bytes, RMS, area, the manual flags of markers 1 and 2 (44: two pad bytes)."""
    out = b"\xaa" * 8 + f32(m0) + f32(m1[0]) + i32(m1[1]) + f32(m2[0]) + i32(m2[1]) + b"\xbb" * 4
    out += f32(rms, area) + bytes((man1, man2)) + (b"\xcc\xcc" if pad else b"")
    return out


write("scan_record_44.bin", oldest(1.5, (-2.25, 5), (3.5, 6), 0.125, 4.5, 1, 0, True))
write("scan_record_44_loaded.bin",
      result(6, markers=((1.5, 1), (-2.25, 5), (3.5, 6), (0.0, 1)), manual=(0, 1, 0, 0), rms=0.125, area=4.5))
write("scan_record_42.bin", oldest(-0.5, (6.75, 4), (-8.0, 6), 0.25, 2.0, 0, 1, False))
write("scan_record_42_loaded.bin",
      result(6, markers=((-0.5, 1), (6.75, 4), (-8.0, 6), (0.0, 1)), manual=(0, 0, 1, 0), rms=0.25, area=2.0))


def chunk(kind, payload=b""):
    return i32(len(payload), kind, CHUNK_TAG) + payload


# The two-channel record of the storage tests (channels 1 and 2, no scanning-laser option).
stim = bytearray(48)
stim[0:2] = struct.pack("<H", 0x0102)  # stimulator version
stim[2:4] = struct.pack("<H", 0x000F)  # monitor hexagons
stim[4:8] = f32(30.0)                  # view angle
stim[8:12] = f32(1.0)                  # distortion
stim[12] = 100
stim[28:32] = u32(0xFFFFFF)            # on colour
stim[32:36] = u32(0)                   # off colour
stim[36:40] = u32(0x808080)            # background
stim[44] = 21
counters1 = bytes((2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0))
counters2 = bytes((0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
formula = "C1*2+\u00e9".encode("cp1252")
bio = chunk(1, bytes(stim))
bio += chunk(2, i32(1) + counters1) + chunk(2, i32(2) + counters2)
bio += chunk(3, i32(2) + bytes((len(formula),)) + formula)
bio += chunk(5)
bio += chunk(4, struct.pack("<6H", 0, 0x0102, 0, 0, 0, 0))
bio += chunk(0)
write("scan_bio_two_channels.bin", bio)

# Electrodes: "OD" (used), "GND" (not used), "OS" (used); configuration "DTL 2".
width = 1 + max(len("DTL 2"), len("OD"), len("OS"))


def slot(text):
    raw = text.encode("cp1252")
    return bytes((len(raw),)) + raw + bytes(width - 1 - len(raw))


elec = i32(2, width, 7, 1, 2, 3) + i32(10, -20, 30) + i32(-10, -20, 31)
elec += slot("DTL 2") + slot("OD") + slot("OS")
write("scan_electrodes_two_channels.bin", elec)


# The export data stream of a small record: channels 1 and 2, 7 segments, raw and curve length
# 6, bio length 160, two valid takes of three (the middle one invalid).
def stream(with_takes):
    channels, segments, length, bio_length = (1, 2), 7, 6, 160
    out = i32(0x12340001)
    out += bytes(range(1, segments + 1)) + bytes(256 - segments)
    if with_takes:
        takes = (0, 2)
        out += i32(len(takes), 3, bio_length)
        for t in takes:
            for c in channels:
                out += f32(*(t * 1000 + c * 10 + i / 8 for i in range(bio_length)))
                out += f32(*(-(t * 1000 + c * 10 + i / 8) for i in range(bio_length)))
    else:
        out += i32(0)
    out += i32(0x12340002, 3, length)
    for c in channels:
        for s in range(1, segments + 1):
            out += f32(*(c * 10 + s + i / 2 for i in range(length)))
    out += i32(0x12340003, 144)
    for c in channels:
        for s in range(1, segments + 1):
            res = [0.0] * 20
            res[0] = c * 10 + s
            res[7] = s / 4
            out += result(length, markers=((0.0, 1), (c + s / 4, s), (0.0, 1), (0.0, 1)),
                          manual=(0, 1, 0, 0) if s == 2 else (0, 0, 0, 0), results=res)
    out += i32(0x12340004, length)
    for c in channels:
        for s in range(1, segments + 1):
            out += f32(*(c * 100 + s + i / 4 for i in range(length)))
    out += i32(0x12340010, 24, 31)
    for c in channels:
        for g in range(1, 25):
            out += result(length, rms=g / 2)
            out += f32(*(-(c * 100 + g) - i / 2 for i in range(length)))
            members = bytearray(31)
            if g == 14:
                for s in (1, c + 1):
                    members[s // 8] |= 1 << (s % 8)
            out += bytes(members)
    return out


write("scan_stream_takes.bin", stream(True))
write("scan_stream_no_takes.bin", stream(False))
