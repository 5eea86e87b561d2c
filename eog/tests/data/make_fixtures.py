#!/usr/bin/env python3
"""Writes the golden EOG data BLOBs of the record tests, byte by byte with struct.

The layout comes from the tables of the BLOB alone: little-endian, int32 counts, f32 values,
IV = f32 value + int32 position, short strings as a length byte and their characters in
Windows-1252, zeros in padding and unused characters. Run it in this folder; the tests rebuild
the same records in C++ and compare.

Every fixture shares one compact program: 1.5 s ticks, a 20 s pause, 2 + 2 recorded minutes,
5 ticks per block, 2 samples per tick: 26 ticks a minute give 5 blocks of 5, so 50 + 50 ticks,
10 + 10 blocks and (100 + 1) x 2 = 202 raw samples per eye; FO 2 cycles of 6 s: 4 ticks a
cycle, 8 ticks.
"""
import struct

CURRENT = 0x20180310
ANALYSED = 0x20090927  # analysis trusted on loading, no FO curves yet
BETWEEN = 0x20090501   # re-analysed on every load
OLD = 0x20080101       # amplitudes from the medians

BLOCKS = 20
DARK_BLOCKS = 10
TICKS = 100
FO_TICKS = 8
RAW = 202
SAMPLES_PER_TICK = 2
TICKS_PER_BLOCK = 5
BLOCKS_PER_MINUTE = 5


def i32(v):
    return struct.pack("<i", v)


def u16(v):
    return struct.pack("<H", v)


def u8(v):
    return struct.pack("<B", v)


def f32(v):
    return struct.pack("<f", v)


def short_string(text, size):
    raw = text.encode("cp1252")[:size]
    return u8(len(raw)) + raw + b"\0" * (size - len(raw))


# The values of the arrays; the C++ side computes the same double expressions.
def value(kind, i):
    return (kind * 1000 + i) * 1e-7


def raw_value(eye, i):
    # Two fixation levels a few samples long, never summing to 0 over a block's first three.
    sign = 1 if (i // 3) % 2 == 0 else -1
    scale = 1.0 if eye == 0 else 0.5
    return (sign * (100 + (i * 37) % 11) + 7) * 1e-6 * scale


def header(version, so, fo, form="full", flags=None, channels=(2, 1)):
    h = i32(version) + f32(1.5) + i32(20) + i32(2) + i32(2) + i32(5)
    h += u16(5) + u16(10)  # LAdapt, LPAdapt
    h += u8(so) + u8(fo) + b"\0\0"
    h += i32(2) + i32(6)  # Cycles, CycleTime
    h += f32(30.0)  # Viewangle
    h += u8(1) + u8(2) + u8(1) + b"\0"  # ShowVoltagePerDegree, Stim, FixOnBreak
    h += i32(1)  # BKLight
    assert len(h) == 52
    if flags is None:
        flags = 1 | 2 | (3 << 8) | (4 << 16)  # NRFilter, SpikeFilter, AutoSmooth 3, SmoothCount 4
    if form == "full":
        h += i32(-1) + i32(flags) + i32(-2) + i32(channels[1] * 256 + channels[0]) + i32(SAMPLES_PER_TICK)
    elif form == "flags":
        h += i32(-1) + i32(flags) + i32(SAMPLES_PER_TICK)
    else:
        h += i32(SAMPLES_PER_TICK)
    return h + i32(BLOCKS_PER_MINUTE) + i32(TICKS_PER_BLOCK)


def channel(form):
    if form == 28:
        c = short_string("Rö", 10) + u8(1) + f32(0.002) + f32(0.05) + f32(30.0) + short_string("OD", 2) + b"\0"
    elif form == 16:
        c = u8(1) + b"\0\0\0" + f32(0.001) + f32(0.1) + f32(20.0)
    else:
        c = short_string("ignored", 10) + u8(1) + f32(0.001) + f32(0.1) + f32(20.0) + b"\xAA" * 8
    assert len(c) == form
    return c


def result(eye, peak, trough):
    r = b"".join(f32(value(40 + eye, k)) for k in range(3))  # FOMin, FOMax, reserved
    r += f32(1.5 + eye) + f32(0) + f32(0) + f32(600 + eye)  # ArdenRatio, reserved x2, PeakTime
    r += f32(value(42 + eye, 1)) + f32(value(42 + eye, 2)) + i32(peak) + i32(trough)
    assert len(r) == 44
    return r


def floats(kind, n):
    return b"".join(f32(value(kind, i)) for i in range(n))


def pairs(kind, n):
    return b"".join(f32(value(kind, i)) + i32(i * 2 + 1) for i in range(n))


def record(version=CURRENT, so=1, fo=0, form="full", chan=28, fo_curves=True, raw=True, levels=True,
           cut_after_amps=False):
    b = header(version, so, fo, form) + channel(chan) + result(0, 15, 4) + result(1, 16, 3)
    if fo:
        b += i32(FO_TICKS) + floats(1, FO_TICKS) + floats(2, FO_TICKS)
        if fo_curves:
            b += floats(3, FO_TICKS) + floats(4, FO_TICKS)
    b += i32(BLOCKS) + pairs(5, BLOCKS) + pairs(6, BLOCKS)  # the first BLOCKS tick amplitudes
    b += i32(BLOCKS) + pairs(7, BLOCKS) + pairs(8, BLOCKS)  # block medians
    b += i32(BLOCKS) + floats(9, BLOCKS) + floats(10, BLOCKS)  # block amplitudes
    if cut_after_amps:
        return b
    if raw:
        b += i32(RAW) + b"".join(f32(raw_value(0, i)) for i in range(RAW))
        b += b"".join(f32(raw_value(1, i)) for i in range(RAW))
    else:
        b += i32(0)
    if levels:
        b += i32(8 * BLOCKS) + pairs(11, BLOCKS) + pairs(12, BLOCKS) + pairs(13, BLOCKS) + pairs(14, BLOCKS)
        b += u16(0x1234) + u16(0xBEEF)  # ReservedB, ReservedA
    return b


FIXTURES = {
    "so_compact.bin": record(),
    "so_fo.bin": record(fo=1),
    "old_header_flags.bin": record(version=ANALYSED, form="flags"),
    "old_header_plain.bin": record(version=ANALYSED, form="plain"),
    "old_channel16.bin": record(version=ANALYSED, chan=16),
    "old_channel32.bin": record(version=ANALYSED, chan=32),
    "old_channel16_fo.bin": record(version=ANALYSED, chan=16, fo=1, fo_curves=False),
    "old_fo_no_curves.bin": record(version=ANALYSED, fo=1, fo_curves=False),
    "old_no_raw.bin": record(version=ANALYSED, cut_after_amps=True),
    "old_no_levels.bin": record(version=ANALYSED, levels=False),
    "old_medians.bin": record(version=OLD, form="plain", levels=False),
    "old_between.bin": record(version=BETWEEN, form="flags", levels=False),
}

if __name__ == "__main__":
    for name, data in FIXTURES.items():
        with open(name, "wb") as f:
            f.write(data)
