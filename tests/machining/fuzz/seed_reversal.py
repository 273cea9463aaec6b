#!/usr/bin/env python3
"""Writes seed inputs of the reversal fuzz target into the folder given:
a curvas.par slot, the ten table fields and a few point lines (see
reversal_bytes.h)."""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def slot(a, fa, b, fb, m=9, e1=1, e2=4):
    head = struct.pack("<ifif", a, fa, b, fb) + struct.pack("<h", 0) + b"\0" * 48
    label = struct.pack("<H", 0)
    tail = struct.pack("<h", -1) + b"\0" * 8 + struct.pack("<iii", m, e1, e2) + b"\0" * 40 + struct.pack("<ii", 1, 0)
    rec = head + label + tail + struct.pack("<H", 0)
    return rec + b"\0" * (152 - len(rec))


def fields(n, f9, f10, f11=0, f12=0, f13=0, f14=0, f15=0, f16=0, f20=1):
    return struct.pack("<10i", n, f9, f10, f11, f12, f13, f14, f15, f16, f20)


def lines(count, start=1):
    return b"".join(b"%d,2.5,-%d,%d,0,1,0.125,5,0.25\n" % (k, k, 1 + k // 3) for k in range(start, start + count))


seeds = {
    "main": slot(2, 0.25, 7, 0.5) + fields(10, 1, 10) + lines(10),
    "sides": slot(3, 0.5, -1, 1.0) + fields(5, 1, 5, 1, 1, 6, 10, 11, 15, 2) + lines(15),
    "offset": slot(0, 0.0, 4, 0.75) + fields(4, 3, 6) + lines(8),
}
for name, data in seeds.items():
    with open(os.path.join(out, "seed-" + name), "wb") as f:
        f.write(data)
