#!/usr/bin/env python3
"""Independent check of the grid check's move-to-contour distances.

Reads a table written by the test: "R tolerance" on the first line, then
"contour N" and N lines "x y" (a closed polyline contour), then "moves M" and
M lines "x1 y1 x2 y2 distance verdict" as the program measured them. Shapely
(GEOS) gives the distance between the move (a point when both ends agree)
and the contour; the program's value must agree:
  - crossing or touching the contour: verdict 1, and 0 unless the check
    stopped at an earlier step that already came within R - tolerance (it
    ends at the first such step); at least some crossings must come out 0;
  - clear (at least R - tolerance) and nearer than R + 1 - 0.01: equal within
    1e-6, verdict 0; farther: no smaller than Shapely's;
  - closer than R - tolerance: between Shapely's and R - tolerance, verdict 1.
Prints "ok N" or the disagreements, and exits 1 on any.
"""
import sys

from shapely.geometry import LineString, Point


def main(path):
    with open(path) as f:
        radius, tolerance = map(float, f.readline().split())
        n = int(f.readline().split()[1])
        pts = [tuple(map(float, f.readline().split())) for _ in range(n)]
        m = int(f.readline().split()[1])
        moves = [list(map(float, f.readline().split())) for _ in range(m)]
    contour = LineString(pts)
    bad = []
    crossings = zeros = 0
    for k, (x1, y1, x2, y2, ours, verdict) in enumerate(moves, 1):
        move = Point(x1, y1) if (x1, y1) == (x2, y2) else LineString([(x1, y1), (x2, y2)])
        d = contour.distance(move)
        if d < 1e-9:
            ok = verdict == 1 and (ours <= 1e-6 or ours < radius - tolerance)
            crossings += 1
            zeros += ours <= 1e-6
        elif d >= radius - tolerance:
            if d <= radius + 1 - 0.01:
                ok = abs(ours - d) <= 1e-6 and verdict == 0
            else:
                ok = ours >= d - 1e-6 and verdict == 0
        else:
            ok = d - 1e-6 <= ours < radius - tolerance and verdict == 1
        if not ok:
            bad.append(f"move {k}: ({x1}, {y1}) to ({x2}, {y2}): ours {ours} verdict {int(verdict)}, shapely {d!r}")
    if crossings and not zeros:
        bad.append(f"none of the {crossings} crossings came out 0")
    if bad:
        print(f"{len(bad)} of {len(moves)} disagree")
        print("\n".join(bad[:20]))
        return 1
    print(f"ok {len(moves)} moves, {crossings} crossing the contour, {zeros} of them at 0")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
