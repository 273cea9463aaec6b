#!/usr/bin/env python3
"""Independent reach of the segment grid, with NumPy and Shapely.

    peer_grid.py TRMS1_DAT COUNT QUERIES

Reads the first COUNT 104-byte contour segment records of TRMS1_DAT and the
query lines of QUERIES ("min_x min_y max_x max_y margin" each) and prints,
for each query, one line with the numbers (from 1) of the segments whose
plane distance to the query box is at most margin - 0.005 - 1e-4 (the 1e-4
leaves room for the boxes the grid stores as 4-byte reals). Shapely measures
the distances; a bounding-box bound only spares it the far segments."""
import sys

import numpy as np
from shapely.geometry import LineString, Point, box

SEGMENT = np.dtype([("sx", "<f8"), ("sy", "<f8"), ("sz", "<f8"), ("ex", "<f8"), ("ey", "<f8"), ("ez", "<f8"),
                    ("element", "<i4"), ("si", "<f8"), ("sj", "<f8"), ("ei", "<f8"), ("ej", "<f8"),
                    ("reserved", "<i2"), ("sr", "<f4"), ("er", "<f4"), ("su", "<f4"), ("eu", "<f4"),
                    ("change", "<i2")])
assert SEGMENT.itemsize == 104


def shape(x0, y0, x1, y1):
    if x0 == x1 and y0 == y1:
        return Point(x0, y0)
    if x0 == x1 or y0 == y1:
        return LineString([(x0, y0), (x1, y1)])
    return box(x0, y0, x1, y1)


def main():
    seg = np.fromfile(sys.argv[1], dtype=SEGMENT, count=int(sys.argv[2]))
    lo_x, hi_x = np.minimum(seg["sx"], seg["ex"]), np.maximum(seg["sx"], seg["ex"])
    lo_y, hi_y = np.minimum(seg["sy"], seg["ey"]), np.maximum(seg["sy"], seg["ey"])
    lines = [LineString([(a, b), (c, d)]) if (a, b) != (c, d) else Point(a, b)
             for a, b, c, d in zip(seg["sx"], seg["sy"], seg["ex"], seg["ey"])]
    out = []
    for text in open(sys.argv[3]):
        x0, y0, x1, y1, margin = (float(v) for v in text.split())
        reach = margin - 0.005 - 1e-4
        gap_x = np.maximum(np.maximum(lo_x - x1, x0 - hi_x), 0)
        gap_y = np.maximum(np.maximum(lo_y - y1, y0 - hi_y), 0)
        near = np.nonzero(np.hypot(gap_x, gap_y) <= reach)[0]
        q = shape(x0, y0, x1, y1)
        out.append(" ".join(str(n + 1) for n in near if lines[n].distance(q) <= reach))
    print("\n".join(out))


if __name__ == "__main__":
    main()
