#!/usr/bin/env python3
"""Reference values for the signal-layer tests, computed with scipy.signal.

Reads one JSON request from standard input and writes one JSON answer to standard output.
Each request list gives one answer list of the same length and order:
  windows:    {"func": name in scipy.signal.windows, "args": [...], "kwargs": {...}} -> samples
  firwin:     keyword arguments of scipy.signal.firwin -> taps
  freqz:      {"taps": [...], "freqs": [Hz...], "fs": Hz} -> |H| at each frequency
  kaiserord:  {"ripple_db": dB, "width_hz": Hz, "fs": Hz} -> [numtaps, beta]
  kaiser_beta: dB -> beta
  rfft:       {"data": [...], "n": length} -> [[re, im], ...]
Exits with 3 when scipy is missing, so the caller can skip.
"""
import json
import sys
import warnings

try:
    import numpy as np
    from scipy import signal
except ImportError:
    sys.exit(3)


def main():
    # chebwin warns about attenuations below 45 dB; the tests use 40 dB on purpose.
    warnings.simplefilter("ignore")
    request = json.load(sys.stdin)
    answer = {}
    answer["windows"] = [
        list(getattr(signal.windows, w["func"])(*w.get("args", []), **w.get("kwargs", {})))
        for w in request.get("windows", [])
    ]
    answer["firwin"] = []
    for f in request.get("firwin", []):
        if isinstance(f.get("window"), list):
            f["window"] = tuple(f["window"])  # ("kaiser", beta)
        answer["firwin"].append(list(signal.firwin(**f)))
    answer["freqz"] = [
        list(np.abs(signal.freqz(f["taps"], worN=f["freqs"], fs=f["fs"])[1])) for f in request.get("freqz", [])
    ]
    answer["kaiserord"] = []
    for k in request.get("kaiserord", []):
        numtaps, beta = signal.kaiserord(k["ripple_db"], k["width_hz"] / (0.5 * k["fs"]))
        answer["kaiserord"].append([int(numtaps), float(beta)])
    answer["kaiser_beta"] = [float(signal.kaiser_beta(a)) for a in request.get("kaiser_beta", [])]
    answer["rfft"] = [
        [[float(c.real), float(c.imag)] for c in np.fft.rfft(np.asarray(r["data"], dtype=float), n=r["n"])]
        for r in request.get("rfft", [])
    ]
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
