#!/usr/bin/env python3
"""Signal-to-noise values of the best-of channel, computed apart from the program.

Reads a JSON request from stdin:
  {"h": samples per half, "segments": n,
   "curves": [channel][segment][sample] raw curves of the source channels in channel order}
and writes a JSON answer to stdout:
  {"S": [channel][segment], "N": [channel][segment],
   "ref2": [channel], "ref3": value,
   "snr": {"1": [channel][segment], "2": ..., "3": ...},
   "winners": {"1": [segment] (index into the source channels), "2": ..., "3": ...}}

S is the RMS about the mean of the first h samples, N that of the next h. The references are
N itself (1), the channel's mean N over the segments (2) and the mean N over all channels and
segments (3); SNR = S / reference, 0 for a reference of 0. A segment's winner is the first
channel with the largest SNR. Exits with 3 when numpy is missing.
"""

import json
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(3)


def ac_rms(x):
    x = np.asarray(x, dtype=np.float64)
    if x.size == 0:
        return 0.0
    if x.size == 1:
        return float(x[0])
    return float(np.sqrt(np.mean((x - x.mean()) ** 2)))


def main():
    request = json.load(sys.stdin)
    h = int(request["h"])
    segments = int(request["segments"])
    curves = request["curves"]
    channels = len(curves)
    s = np.zeros((channels, segments))
    n = np.zeros((channels, segments))
    for c in range(channels):
        for i in range(segments):
            curve = np.asarray(curves[c][i], dtype=np.float64)
            s[c, i] = ac_rms(curve[:h])
            n[c, i] = ac_rms(curve[h:2 * h])
    ref2 = n.sum(axis=1) / segments
    ref3 = n.sum() / segments / channels
    references = {"1": n, "2": np.repeat(ref2[:, None], segments, axis=1), "3": np.full_like(n, ref3)}
    snr = {}
    winners = {}
    for method, ref in references.items():
        table = np.where(ref != 0, s / np.where(ref != 0, ref, 1), 0.0)
        snr[method] = table.tolist()
        # argmax takes the first of equal values: the lower channel wins a tie.
        winners[method] = [int(k) for k in np.argmax(table, axis=0)]
    json.dump({"S": s.tolist(), "N": n.tolist(), "ref2": ref2.tolist(), "ref3": float(ref3),
               "snr": snr, "winners": winners}, sys.stdout)


if __name__ == "__main__":
    main()
