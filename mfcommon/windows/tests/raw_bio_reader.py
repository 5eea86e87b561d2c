#!/usr/bin/env python3
"""An independent reader of the raw bio files for the acquisition tests.

Reads one JSON request from standard input, writes one JSON answer to standard output:
  {"srb": path}  -> the header fields of the raw bio file's table and the first and last
                    float of every signal block (python struct)
  {"bio": path}  -> the variables of a MAT level 4 file (scipy.io.loadmat): name, shape, the
                    first and last row
Exits with 3 when scipy is missing, so the caller can skip.
"""
import json
import struct
import sys


def read_srb(path):
    data = open(path, "rb").read()
    magic, size, takes, working, _zero, mask, count, length = struct.unpack_from("<4sIBBHIII", data, 0)
    stim = list(data[24:72])
    rate100, = struct.unpack_from("<I", data, 72)
    name = data[76:92].rstrip(b"\0").decode("cp1252")
    code, spf, ctime_ms, segs = struct.unpack_from("<IIII", data, 92)
    shifts = list(data[108:108 + segs])
    blocks = []
    at = size
    while at < len(data):
        values = struct.unpack_from("<%df" % length, data, at)
        blocks.append([values[0], values[-1]])
        at += 4 * length
    return {"magic": magic.decode("ascii"), "size": size, "takes": takes, "working": working, "mask": mask,
            "count": count, "length": length, "stim": stim, "rate100": rate100, "name": name, "code": code,
            "spf": spf, "ctime_ms": ctime_ms, "segs": segs, "shifts": shifts,
            "rest_zero": all(b == 0 for b in data[108 + segs:size]), "blocks": blocks}


def read_bio(path):
    try:
        from scipy.io import loadmat
    except ImportError:
        sys.exit(3)
    mat = loadmat(path)
    out = []
    for key, value in mat.items():
        if key.startswith("__"):
            continue
        out.append({"name": key, "rows": value.shape[0], "columns": value.shape[1],
                    "first": [float(v) for v in value[0]], "last": [float(v) for v in value[-1]]})
    return out


def main():
    request = json.load(sys.stdin)
    answer = {}
    if "srb" in request:
        answer["srb"] = read_srb(request["srb"])
    if "bio" in request:
        answer["bio"] = read_bio(request["bio"])
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
