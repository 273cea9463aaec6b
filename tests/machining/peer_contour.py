#!/usr/bin/env python3
"""Independent check of an extracted closed contour with NumPy and Shapely.

    peer_contour.py PARADIB_MUN COUNT AREA RADIUS CX,CY [CX,CY ...]

Reads the first COUNT 76-byte contour point records of PARADIB_MUN, checks
that their XY points form a valid polygon whose area is within 0.2 % of AREA,
and that every record on an arc (its point within 10 to 80 degrees of the
quarter round the centre CX,CY, at RADIUS from it within 1 %) carries a
radius within 3 % of RADIUS. Prints "ok ..." or the first failure, and exits
with 0 or 1."""
import sys

import numpy as np
from shapely.geometry import Polygon

RECORD = np.dtype([("kind", "<i2"), ("x", "<f8"), ("y", "<f8"), ("z", "<f8"), ("c", "<i2"),
                   ("i", "<f8"), ("j", "<f8"), ("k", "<f8"), ("s", "<i4"), ("r", "<f8"),
                   ("u", "<f8"), ("w", "<i4")])
assert RECORD.itemsize == 76


def main():
    path, count, area, radius = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    centres = [tuple(float(v) for v in c.split(",")) for c in sys.argv[5:]]
    rec = np.fromfile(path, dtype=RECORD, count=count)
    if len(rec) != count or np.any(rec["kind"] != 1):
        return f"{len(rec)} records of kind 1, expected {count}"
    xy = np.column_stack([rec["x"], rec["y"]])
    poly = Polygon(xy)
    if not poly.is_valid:
        return "the records do not form a valid polygon"
    if abs(poly.area - area) > 0.002 * area:
        return f"polygon area {poly.area:.3f}, contour area {area:.3f}"
    checked = 0
    for cx, cy in centres:
        d = np.hypot(xy[:, 0] - cx, xy[:, 1] - cy)
        ang = np.degrees(np.arctan2(xy[:, 1] - cy, xy[:, 0] - cx)) % 90.0
        on_arc = (np.abs(d - radius) < 0.01 * radius) & (ang > 10) & (ang < 80)
        for n in np.nonzero(on_arc)[0]:
            checked += 1
            if abs(rec["r"][n] - radius) > 0.03 * radius:
                return f"record {n + 1} at ({xy[n, 0]:.3f}, {xy[n, 1]:.3f}) carries radius {rec['r'][n]:.4f}"
    if checked < 4 * len(centres):
        return f"only {checked} records found on the arcs"
    return f"ok area {poly.area:.4f} arc records {checked}"


if __name__ == "__main__":
    verdict = main()
    print(verdict)
    sys.exit(0 if verdict.startswith("ok") else 1)
