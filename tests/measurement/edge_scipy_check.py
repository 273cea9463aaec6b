#!/usr/bin/env python3
"""Independent check of the edge-point measurement and the geometry points.

edge_scipy_check.py MEASURE_DUMP WORKDIR

Writes trimmed faces as VDA-FS (a bicubic patch trimmed by cubic curves, a
plane trimmed by straight lines, a free cubic curve), runs
`measure-dump edge` on points near their edges and `measure-dump sample`,
and recomputes everything with SciPy and NumPy from the file's own numbers:
the nearest point N of the trimming curves, the surface foot F of N, the
surface normal Ns = unit(Su x Sv), the edge vector E, the axis
A = unit(Ns x E), DN = |(P - F).A| signed by (P - F).D less the probe
radius, d = DN A. Exits 1 naming the first value that differs by more
than 1e-6 mm.
"""
import json
import os
import subprocess
import sys

import numpy as np
from scipy import optimize

TOL = 1e-6
RADIUS = 0.25


def num(v):
    return "%.0f." % v if float(v).is_integer() else repr(float(v))


def cards(statements):
    out, seq = [], 0
    for s in ["CHECK   = HEADER / 1", "EDGE POINT CHECK", "SET1    = BEGINSET"] + statements + [
            "SET1    = ENDSET", "CHECK   = END"]:
        rest, first = s, True
        while rest:
            room = 72 if first else 71
            if len(rest) <= room:
                piece, rest = rest, ""
            else:
                cut = rest.rfind(",", 0, room)
                cut = room if cut < 0 else cut + 1
                piece, rest = rest[:cut], rest[cut:]
            text = piece if first else " " + piece
            seq += 10
            out.append(text.ljust(72) + "%08d" % seq)
            first = False
    return "\n".join(out) + "\n"


def name8(n):
    return n.ljust(8) + "= "


def joined(values):
    return ",".join(num(v) for v in values)


# The patch: x = 100 u, y = 80 v, z a cubic in u and v. a[axis][i][j]
# multiplies u^i v^j.
A = np.zeros((3, 4, 4))
A[0][1][0] = 100.0
A[1][0][1] = 80.0
A[2][0][0], A[2][1][0], A[2][0][1], A[2][1][1] = 2.0, 3.0, 1.5, 4.0
A[2][2][0], A[2][0][2], A[2][2][1], A[2][1][2], A[2][3][0], A[2][0][3] = -2.0, 0.5, 1.0, -0.7, 0.3, -0.2


def surface(a, u, v):
    up, vp = np.array([u ** i for i in range(4)]), np.array([v ** j for j in range(4)])
    du = np.array([i * u ** (i - 1) if i else 0.0 for i in range(4)])
    dv = np.array([j * v ** (j - 1) if j else 0.0 for j in range(4)])
    return (np.array([up @ a[k] @ vp for k in range(3)]), np.array([du @ a[k] @ vp for k in range(3)]),
            np.array([up @ a[k] @ dv for k in range(3)]))


def line_on_patch(a, p0, p1):
    """The cubic coefficients in t of the patch along (u, v) = p0 + t (p1 - p0)."""
    ts = np.linspace(0, 1, 7)
    pts = np.array([surface(a, *(np.array(p0) + t * (np.array(p1) - np.array(p0))))[0] for t in ts])
    return [np.polynomial.polynomial.polyfit(ts, pts[:, k], 3) for k in range(3)]


def surf_statement(name, a):
    # VDA-FS order: per axis, the u index runs fastest.
    body = [1, 1, 0, 1, 0, 1, 4, 4]
    for k in range(3):
        body += [a[k][i][j] for j in range(4) for i in range(4)]
    return name8(name) + "SURF/" + joined(body)


def curve_statement(name, segments):
    body = [len(segments)] + list(range(len(segments) + 1))
    for seg in segments:
        order = len(seg[0])
        body += [order] + list(seg[0]) + list(seg[1]) + list(seg[2])
    return name8(name) + "CURVE/" + joined(body)


def cons_statement(name, surf, curve, uv_corners):
    n = len(uv_corners)
    body = [0, n, n] + list(range(n + 1))
    for k in range(n):
        (u0, v0), (u1, v1) = uv_corners[k], uv_corners[(k + 1) % n]
        body += [2, u0, u1 - u0, v0, v1 - v0]
    return name8(name) + "CONS/" + surf + "," + curve + "," + joined(body)


corners = [(0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9)]
loop1 = [line_on_patch(A, corners[k], corners[(k + 1) % 4]) for k in range(4)]
P2 = np.zeros((3, 4, 4))
P2[0][0][0], P2[0][1][0], P2[1][0][0], P2[1][0][1], P2[2][0][0] = 200.0, 50.0, 0.0, 50.0, 20.0
# The plane's loop as exact straight lines (order 2).
loop2 = []
for k in range(4):
    (u0, v0), (u1, v1) = corners[k], corners[(k + 1) % 4]
    loop2.append([np.array([200 + 50 * u0, 50 * (u1 - u0)]), np.array([50 * v0, 50 * (v1 - v0)]),
                  np.array([20.0, 0.0])])
free = [[np.array([300.0, 40.0, 0.0, 0.0]), np.array([10.0, 5.0, -3.0, 1.0]), np.array([0.0, 2.0, 0.5, -0.25])]]

statements = [
    surf_statement("PAT", A), curve_statement("RAND1", loop1), cons_statement("K1", "PAT", "RAND1", corners),
    name8("F1") + "FACE/PAT,1,1,K1,0.,4.",
    surf_statement("PLANE", P2), curve_statement("RAND2", loop2), cons_statement("K2", "PLANE", "RAND2", corners),
    name8("F2") + "FACE/PLANE,1,1,K2,0.,4.",
    curve_statement("FREE", free),
]


def curve_point(seg, t):
    p = np.array([np.polynomial.polynomial.polyval(t, c) for c in seg])
    d = np.array([np.polynomial.polynomial.polyval(t, np.polynomial.polynomial.polyder(c)) for c in seg])
    return p, d


def nearest_on_loop(loop, p):
    best = None
    for seg in loop:
        cands = [0.0, 1.0]
        for lo in np.linspace(0, 1, 9)[:-1]:
            r = optimize.minimize_scalar(lambda t: np.sum((curve_point(seg, t)[0] - p) ** 2), bounds=(lo, lo + 0.125),
                                         method="bounded", options={"xatol": 1e-14})
            cands.append(r.x)
        for t in cands:
            q, d = curve_point(seg, t)
            dist = np.linalg.norm(p - q)
            if best is None or dist < best[0]:
                best = (dist, q, d / np.linalg.norm(d))
    return best


def foot_on_patch(a, q):
    best = None
    for u0 in np.linspace(0.05, 0.95, 4):
        for v0 in np.linspace(0.05, 0.95, 4):
            r = optimize.least_squares(lambda x: surface(a, x[0], x[1])[0] - q, [u0, v0], bounds=([0, 0], [1, 1]),
                                       xtol=1e-15, ftol=1e-15, gtol=1e-15)
            dist = np.linalg.norm(r.fun)
            if best is None or dist < best[0]:
                best = (dist, r.x)
    s, su, sv = surface(a, *best[1])
    n = np.cross(su, sv)
    return s, n / np.linalg.norm(n)


def expected(p, d):
    faces = [(1, A, loop1), (2, P2, loop2)]
    best = None
    for element, a, loop in faces:
        dist, q, e = nearest_on_loop(loop, p)
        if dist < 20 and (best is None or dist < best[0]):
            best = (dist, element, a, q, e)
    _, element, a, q, e = best
    f, ns = foot_on_patch(a, q)
    axis = np.cross(ns, e)
    axis /= np.linalg.norm(axis)
    dev = abs((p - f) @ axis)
    if (p - f) @ d < 0:
        dev = -dev
    dn = dev - RADIUS
    return {"element": element, "nominal": q, "foot": f, "axis": axis, "dn": dn, "d": dn * axis}


def fail(what):
    print("edge_scipy_check: " + what)
    sys.exit(1)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    vda = os.path.join(work, "check.vda")
    with open(vda, "w") as f:
        f.write(cards(statements))
    points = [
        (np.array([40.0, 7.2, 4.0]), np.array([0.0, 1.0, 0.0])),
        (np.array([92.5, 40.0, 6.0]), np.array([-1.0, 0.0, 0.2])),
        (np.array([50.0, 72.0, 2.0]), np.array([0.0, -1.0, 0.0])),
        (np.array([11.0, 30.0, 5.5]), np.array([1.0, 0.0, 0.0])),
        (np.array([230.0, 4.6, 20.3]), np.array([0.0, 1.0, 0.0])),
        (np.array([246.1, 30.0, 19.0]), np.array([-1.0, 0.0, 0.0])),
    ]
    pts = os.path.join(work, "points.txt")
    with open(pts, "w") as f:
        for p, d in points:
            f.write(" ".join(repr(float(v)) for v in list(p) + list(d)) + "\n")
    out = subprocess.run([tool, "edge", "--probe-radius", str(RADIUS), vda, pts], capture_output=True, text=True,
                         timeout=120)
    if out.returncode != 0:
        fail("measure-dump edge failed: " + out.stderr)
    got = [json.loads(line) for line in out.stdout.splitlines() if '"kind":"edge"' in line]
    if len(got) != len(points):
        fail("%d edge lines for %d points:\n%s" % (len(got), len(points), out.stdout))
    for (p, d), g in zip(points, got):
        if "error" in g:
            fail("point %s: %s" % (p, g["error"]))
        e = expected(p, d)
        if g["element"] != e["element"]:
            fail("point %s: element %s, SciPy %s" % (p, g["element"], e["element"]))
        for key in ("nominal", "foot", "axis", "d"):
            if np.max(np.abs(np.array(g[key]) - e[key])) > TOL:
                fail("point %s: %s %s, SciPy %s" % (p, key, g[key], e[key]))
        if abs(g["dn"] - e["dn"]) > TOL:
            fail("point %s: dn %r, SciPy %r" % (p, g["dn"], e["dn"]))
    # The points of the geometry: the last segment of the last curve named
    # by each element, at its middle (curves carry no normal).
    out = subprocess.run([tool, "sample", vda], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        fail("measure-dump sample failed: " + out.stderr)
    samples = {json.loads(l)["name"]: json.loads(l) for l in out.stdout.splitlines() if '"kind":"sample"' in l}
    for name, seg in (("F1", loop1[-1]), ("F2", loop2[-1]), ("FREE", free[-1])):
        if name not in samples:
            fail("no sample of %s:\n%s" % (name, out.stdout))
        q, _ = curve_point(seg, 0.5)
        if np.max(np.abs(np.array(samples[name]["xyz"]) - q)) > TOL:
            fail("sample %s: %s, NumPy %s" % (name, samples[name]["xyz"], q))
        if np.max(np.abs(np.array(samples[name]["normal"]))) != 0:
            fail("sample %s: normal %s of a curve" % (name, samples[name]["normal"]))
    print("edge_scipy_check: %d edge points and %d samples agree" % (len(points), len(samples)))


if __name__ == "__main__":
    main()
