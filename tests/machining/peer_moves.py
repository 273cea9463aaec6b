#!/usr/bin/env python3
"""Independent distances of tool moves to a polyline contour, with Shapely.

    peer_moves.py TABLE

TABLE holds, one item a line:
    radius R
    contour N          then N lines "x y": the contour's points in order
    move x1 y1 x2 y2 repass veriseg verdict
    element N min      then N lines "record x y": an element's feed points
    gouge record       a step that the trajectory check reported

For every move: check_repass_path's distance equals Shapely's distance from
the move (a point when it has no length) to the contour within 1e-6, or the
move lies beyond the search margin R + 1 (less the 0.005 shrink of the
boxes) and the check found 9999 or no less than Shapely; on a clear move
(verdict 0) veriseg's distance equals the same. For the element: the least
distance over its steps (each feed point from the one before, the first as
a point) equals the trajectory check's minimum, and the steps closer than
R - 0.02 are exactly those reported. Prints "ok ..." or the failures, and
exits with 0 or 1."""
import sys
import warnings

from shapely.strtree import STRtree
from shapely.geometry import LineString, Point


def geometry(x1, y1, x2, y2):
    if x1 == x2 and y1 == y2:
        return Point(x1, y1)
    return LineString([(x1, y1), (x2, y2)])


def main():
    warnings.simplefilter("ignore")
    lines = open(sys.argv[1]).read().split("\n")
    radius = None
    contour = []
    moves = []
    element = []
    element_min = None
    gouges = set()
    k = 0
    while k < len(lines):
        words = lines[k].split()
        k += 1
        if not words:
            continue
        if words[0] == "radius":
            radius = float(words[1])
        elif words[0] == "contour":
            n = int(words[1])
            contour = [tuple(float(v) for v in lines[k + i].split()) for i in range(n)]
            k += n
        elif words[0] == "move":
            moves.append([float(v) for v in words[1:7]] + [int(words[7])])
        elif words[0] == "element":
            n = int(words[1])
            element_min = float(words[2])
            element = [tuple(float(v) for v in lines[k + i].split()) for i in range(n)]
            k += n
        elif words[0] == "gouge":
            gouges.add(int(words[1]))
    line = LineString(contour)
    reach = radius + 1 - 0.006
    failures = []
    clear = 0
    for x1, y1, x2, y2, repass, veriseg, verdict in moves:
        d = geometry(x1, y1, x2, y2).distance(line)
        for name, ours in (("repass", repass),) + ((("veriseg", veriseg),) if verdict == 0 else ()):
            if d < reach:
                ok = abs(ours - d) <= 1e-6
            else:
                ok = ours == 9999 or ours >= d - 1e-6
            if not ok:
                failures.append(f"{name} {x1} {y1} {x2} {y2}: ours {ours!r} shapely {d!r}")
        clear += verdict == 0
    if element:
        # The element against the contour's segments through an STR tree.
        pieces = [LineString([contour[i], contour[i + 1]]) for i in range(len(contour) - 1)]
        tree = STRtree(pieces)
        least = 9999.0
        near = set()
        for i, (record, x, y) in enumerate(element):
            px, py = (element[i - 1][1], element[i - 1][2]) if i > 0 else (x, y)
            step = geometry(px, py, x, y)
            nearest = tree.nearest(step)
            # Shapely 1.8 gives the geometry, 2.x its index.
            d = step.distance(nearest if hasattr(nearest, "geom_type") else pieces[int(nearest)])
            least = min(least, d)
            if radius - d > 0.02:
                near.add(int(record))
        if abs(least - element_min) > 1e-6:
            failures.append(f"trajectory minimum: ours {element_min!r} shapely {least!r}")
        if near != gouges:
            failures.append(f"gouging steps: only ours {sorted(gouges - near)[:5]} only shapely {sorted(near - gouges)[:5]}")
    if failures:
        print("\n".join(failures[:20]))
        return 1
    print(f"ok {len(moves)} moves, {clear} clear, element of {len(element)} points")
    return 0


if __name__ == "__main__":
    sys.exit(main())
