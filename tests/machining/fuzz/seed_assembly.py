#!/usr/bin/env python3
"""Seeds of the path assembly's fuzzer (format in assembly_input.h): paths
round the square contour of -20..20, tool centres R = 2 outside it (one of
them 1.5 inside its reach, so its links need detours), with gaps, a leading
run of negative side, and a few spoilt copies.
    seed_assembly.py OUT_DIR
"""
import math
import os
import struct
import sys

PREV = 91


def prev_record(end, normal, start, element, side):
    ex, ey = end
    nx, ny = normal
    rec = bytearray(PREV)
    struct.pack_into("<h", rec, 0, 29)
    struct.pack_into("<fff", rec, 2, ex - 2 * nx, ey - 2 * ny, 0.0)
    struct.pack_into("<fff", rec, 14, 1000 * nx, 1000 * ny, float(element))
    struct.pack_into("<hhh", rec, 26, 0, side, 0)
    struct.pack_into("<f", rec, 73, 0.0)
    struct.pack_into("<ff", rec, 83, *start)
    return bytes(rec)


def box(points, first, last):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return struct.pack("<ffffii", min(xs), min(ys), max(xs), max(ys), first, last)


def path(moves, run, leading, inward):
    side = 22 - inward

    def at(s):
        e, t = int(s) % 4, s - math.floor(s)
        return [(-side + 2 * side * t, -side), (side, -side + 2 * side * t),
                (side - 2 * side * t, side), (-side, side - 2 * side * t)][e]

    def normal(p):
        x, y = p
        return ((1 if x > 0 else -1), 0) if abs(x) > abs(y) else (0, (1 if y > 0 else -1))

    dat, pts, s, step = b"", [], 0.0, 3.5 / moves
    for k in range(1, moves + 1):
        a = at(s)
        s += step
        e = at(s)
        if k % run == 0:
            s += 0.02
        dat += prev_record(e, normal(e), a, 1 + k // 7, -1 if leading and k <= 3 else 1)
        pts.append((a, e))
    groups = []
    for first in range(1, moves + 1, 10):
        last = min(first + 9, moves)
        groups.append(([p for pair in pts[first - 1:last] for p in pair], first, last))
    tad = b"".join(box(*g) for g in groups)
    tops = []
    for first in range(1, len(groups) + 1, 20):
        last = min(first + 19, len(groups))
        tops.append(box([p for g in groups[first - 1:last] for p in g[0]], first, last))
    return moves, len(tops), moves, dat, tad, b"".join(tops)


def encode(prev, pls, first_run, dat, tad, top):
    out = struct.pack("<iii", prev, pls, first_run)
    for b in (dat, tad, top):
        out += struct.pack("<i", len(b)) + b
    return out


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "seed-round": path(40, 9, False, 0),
        "seed-leading": path(250, 30, True, 0),
        "seed-detours": path(60, 12, False, 1.5),
        "seed-three": path(3, 5, False, 0),
    }
    prev, pls, first_run, dat, tad, top = seeds["seed-round"]
    spoilt = {
        "spoilt-count": (prev + 7, pls, first_run, dat, tad, top),
        "spoilt-nan": (prev, pls, first_run, dat[:PREV * 5 + 2] + struct.pack("<f", math.nan) + dat[PREV * 5 + 6:],
                       tad, top),
        "spoilt-range": (prev, pls, first_run, dat, tad[:20] + struct.pack("<i", 99) + tad[24:], top),
        "spoilt-first-run": (prev, pls, -5, dat, tad, top),
    }
    for name, parts in {**seeds, **spoilt}.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(encode(*parts))


if __name__ == "__main__":
    main(sys.argv[1])
