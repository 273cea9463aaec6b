#!/usr/bin/env python3
"""Independent check of the tool paths that path-run generates, with
pyclipper (offsets) and Shapely (distances).

    peer_tool_path.py PATH_RUN WORK_DIR [SHARE/SHARES]

SHARE/SHARES (e.g. 2/4) checks every SHARES-th contour of the table from the
SHARE-th on, so that the table can run as several tests side by side.

For each contour of the table (lines and arcs written as VDA-FS curves: convex
fillets, sharp and rounded concave corners, a concave arc tighter than the
tool, a slot narrower than it, open S-curves, both sides, an allowance) it runs path-run with a tool radius R and checks:
  gouge     every step between consecutive valid records of the job's
            elements lies at least R - 0.03 from the contour (the true lines
            and arcs, not our sampling);
  coverage  every point of the peer's offset (ClipperOffset, round joins, arc
            tolerance 0.0005) on the path's side lies within 0.05 of the path,
            away from the ends of an open contour;
  minimum   the trajectory check's minimum equals the independent one within
            0.015.
Prints "ok ..." or the first failure, and exits with 0 or 1."""
import json
import math
import os
import subprocess
import sys

import pyclipper
from shapely.geometry import LineString, Point

SCALE = 10000.0  # pyclipper works on integers


# ---------------------------------------------------------------- geometry

def line(a, b):
    return ("line", a, b)


def arc(c, r, a0, a1):
    """Arc about c of radius r from angle a0 to a1 (radians, either sense)."""
    return ("arc", c, r, a0, a1)


def end_points(p):
    if p[0] == "line":
        return p[1], p[2]
    _, c, r, a0, a1 = p
    return (c[0] + r * math.cos(a0), c[1] + r * math.sin(a0)), (c[0] + r * math.cos(a1), c[1] + r * math.sin(a1))


def sample(pieces, step=0.005):
    pts = []
    for p in pieces:
        if p[0] == "line":
            seg = [p[1], p[2]]  # exact as it stands
        else:
            _, c, r, a0, a1 = p
            n = max(2, int(abs(a1 - a0) * r / step))
            seg = [(c[0] + r * math.cos(a0 + (a1 - a0) * k / n), c[1] + r * math.sin(a0 + (a1 - a0) * k / n))
                   for k in range(n + 1)]
        pts.extend(seg if not pts else seg[1:])
    return pts


def vda_values(p):
    """Order and power-basis coefficients (x, y, z) of one piece."""
    if p[0] == "line":
        a, b = p[1], p[2]
        return [2.0, a[0], b[0] - a[0], a[1], b[1] - a[1], 0.0, 0.0]
    # An arc of at most 90 degrees as one cubic Bezier.
    _, c, r, a0, a1 = p
    th = a1 - a0
    k = 4.0 / 3.0 * math.tan(th / 4.0) * r
    p0 = (c[0] + r * math.cos(a0), c[1] + r * math.sin(a0))
    p3 = (c[0] + r * math.cos(a1), c[1] + r * math.sin(a1))
    t0 = (-math.sin(a0), math.cos(a0))
    t3 = (-math.sin(a1), math.cos(a1))
    p1 = (p0[0] + k * t0[0], p0[1] + k * t0[1])
    p2 = (p3[0] - k * t3[0], p3[1] - k * t3[1])
    out = [4.0]
    for i in range(2):
        a = [p0[i], 3 * (p1[i] - p0[i]), 3 * (p0[i] - 2 * p1[i] + p2[i]), -p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i]]
        out.extend(a)
    out.extend([0.0, 0.0, 0.0, 0.0])
    return out


def split_arcs(pieces):
    out = []
    for p in pieces:
        if p[0] == "arc" and abs(p[4] - p[3]) > math.pi / 2 + 1e-9:
            n = int(math.ceil(abs(p[4] - p[3]) / (math.pi / 2)))
            for k in range(n):
                out.append(("arc", p[1], p[2], p[3] + (p[4] - p[3]) * k / n, p[3] + (p[4] - p[3]) * (k + 1) / n))
        else:
            out.append(p)
    return out


def write_vda(path, pieces):
    values = [float(len(pieces))] + [float(k) for k in range(len(pieces) + 1)]
    for p in pieces:
        values.extend(vda_values(p))
    # Values are never split across lines; a line ends after a comma.
    items = [repr(round(v, 10)) for v in values]
    lines = ["PEER    = HEADER / 1", "SENDING SYSTEM     : PEER TOOL PATH"]
    current = "C1      = CURVE/"
    for k, item in enumerate(items):
        piece = item + ("," if k + 1 < len(items) else "")
        if len(current) + len(piece) > 72:
            lines.append(current)
            current = " "
        current += piece
    lines.append(current)
    lines.append("PEER    = END")
    with open(path, "w", newline="\r\n") as f:
        for n, l in enumerate(lines, 1):
            f.write(l.ljust(72)[:72] + "%08d" % (10 * n) + "\n")


# ---------------------------------------------------------------- the table

def case_table():
    r = 5.0
    cases = []
    # Closed rectangle with convex fillets of 8.
    f = 8.0
    rect = [line((f, 0), (60 - f, 0)), arc((60 - f, f), f, -math.pi / 2, 0), line((60, f), (60, 40 - f)),
            arc((60 - f, 40 - f), f, 0, math.pi / 2), line((60 - f, 40), (f, 40)),
            arc((f, 40 - f), f, math.pi / 2, math.pi), line((0, 40 - f), (0, f)),
            arc((f, f), f, math.pi, 3 * math.pi / 2)]
    for side in (1, 2):
        cases.append(("filleted rectangle side %d" % side, rect, True, r, 0.0, side))
    cases.append(("filleted rectangle with allowance", rect, True, r - 1, 1.0, 1))
    # Open S-curve of two arcs of radius 20.
    s = [arc((0, 20), 20, -math.pi / 2, 0), arc((40, 20), 20, math.pi, math.pi / 2)]
    for side in (1, 2):
        cases.append(("open S-curve side %d" % side, s, False, r, 0.0, side))
    # Open step: a sharp concave and a sharp convex corner.
    step = [line((0, 0), (30, 0)), line((30, 0), (30, 20)), line((30, 20), (60, 20))]
    for side in (1, 2):
        cases.append(("open step side %d" % side, step, False, r, 0.0, side))
    # Open rounded concave corner wider than the tool.
    rc = [line((0, 0), (30, 0)), arc((30, 10), 10, -math.pi / 2, 0), line((40, 10), (40, 40))]
    for side in (1, 2):
        cases.append(("open rounded corner side %d" % side, rc, False, r, 0.0, side))
    # Closed outline with a slot 6 wide (narrower than the tool) in its top
    # edge: the path crosses the slot mouth.
    slot = [line((10, 0), (60, 0)), line((60, 0), (60, 40)), line((60, 40), (33, 40)), line((33, 40), (33, 25)),
            line((33, 25), (27, 25)), line((27, 25), (27, 40)), line((27, 40), (0, 40)), line((0, 40), (0, 0)),
            line((0, 0), (10, 0))]
    for side in (1, 2):
        cases.append(("outline with a narrow slot side %d" % side, slot, True, r, 0.0, side))
    # Open contour with a concave arc of radius 3, tighter than the tool.
    tight = [line((0, 0), (30, 0)), arc((30, 3), 3, -math.pi / 2, 0), line((33, 3), (33, 40))]
    for side in (1, 2):
        cases.append(("open tight concave arc side %d" % side, tight, False, r, 0.0, side))
    return cases


# ---------------------------------------------------------------- checks

def run_case(path_run, work, name, pieces, closed, radius, allowance, side):
    pieces = split_arcs(pieces)
    vda = os.path.join(work, "peer.vda")
    write_vda(vda, pieces)
    total = radius + allowance
    args = [path_run, "--radius", repr(radius), "--allowance", repr(allowance), "--side", str(side),
            "--lead-in", "2", "--lead-out", "2", vda]
    out = subprocess.run(args, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        return "%s: path-run exited %d" % (name, out.returncode)
    lines = [json.loads(l) for l in out.stdout.splitlines() if l.strip()]
    result = lines[-1]
    if result.get("failed"):
        return "%s: the job failed" % name
    points = [l for l in lines if l["kind"] == "point" and l["code"] == 29 and l["state"] >= -1]
    if len(points) < 2:
        return "%s: no path" % name
    contour_pts = sample(pieces)
    contour = LineString(contour_pts)
    centres = [tuple(p["centre"][:2]) for p in points]
    # gouge and the trajectory check's minimum, element by element (the
    # moves between elements are no feed steps)
    minima = {l["element"]: l["min"] for l in lines if l["kind"] == "trajectory"}
    for element in sorted({p["element"] for p in points}):
        cs = [tuple(p["centre"][:2]) for p in points if p["element"] == element]
        steps = [LineString([a, b]) if a != b else Point(a) for a, b in zip(cs, cs[1:])] or [Point(cs[0])]
        worst = min(st.distance(contour) for st in steps)
        if worst < total - 0.03:
            return "%s: a step of element %d comes %.4f from the contour (R %.3f)" % (name, element, worst, total)
        if element in minima and abs(minima[element] - worst) > 0.015:
            return "%s: element %d: trajectory minimum %.4f, independent %.4f" % (name, element, minima[element],
                                                                                  worst)
    # coverage: the peer's offset on the path's side
    path = LineString(centres)
    pco = pyclipper.PyclipperOffset()
    pco.ArcTolerance = 0.0005 * SCALE
    scaled = [(int(round(x * SCALE)), int(round(y * SCALE))) for x, y in contour_pts]
    if closed:
        pco.AddPath(scaled[:-1], pyclipper.JT_ROUND, pyclipper.ET_CLOSEDPOLYGON)
        offsets = pco.Execute(total * SCALE) + pco.Execute(-total * SCALE)
    else:
        pco.AddPath(scaled, pyclipper.JT_ROUND, pyclipper.ET_OPENROUND)
        offsets = pco.Execute(total * SCALE)
    # The side of the path: where most of its centres lie from the contour.
    def side_of(q):
        d = contour.project(Point(q))
        a = contour.interpolate(max(d - 0.01, 0))
        b = contour.interpolate(min(d + 0.01, contour.length))
        return (b.x - a.x) * (q[1] - a.y) - (b.y - a.y) * (q[0] - a.x)
    path_side = 1 if sum(1 for c in centres if side_of(c) > 0) > len(centres) / 2 else -1
    checked = 0
    for poly in offsets:
        for x, y in poly:
            q = (x / SCALE, y / SCALE)
            d = contour.project(Point(q))
            if not closed and (d < total + 1 or d > contour.length - total - 1):
                continue  # the caps of an open contour
            if side_of(q) * path_side <= 0:
                continue
            if Point(q).distance(contour) < total - 0.01:
                continue  # not on the offset proper (a cut-off inner loop)
            checked += 1
            gap = Point(q).distance(path)
            if gap > 0.05:
                return "%s: the peer's offset point (%.3f, %.3f) lies %.4f from the path" % (name, q[0], q[1], gap)
    if checked == 0:
        return "%s: no offset point checked" % name
    return None


def main():
    path_run, work = sys.argv[1], sys.argv[2]
    share, shares = map(int, sys.argv[3].split("/")) if len(sys.argv) > 3 else (1, 1)
    os.makedirs(work, exist_ok=True)
    n = 0
    for k, case in enumerate(case_table()):
        if k % shares != share - 1:
            continue
        why = run_case(path_run, work, *case)
        if why:
            print(why)
            return 1
        n += 1
    if n == 0:
        print("share %d/%d holds no contour" % (share, shares))
        return 1
    print("ok %d contours" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
