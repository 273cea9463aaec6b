#!/usr/bin/env python3
"""Independent check of a corrected fit that correction-run printed, with SciPy.

    peer_correction.py MODE FIT_JSON

FIT_JSON is the file holding the {"kind":"fit"} line. MODE:
  interpolation  tangents clear, tolerance 0: splprep(u=..., k, s=0) gives the
                 same knots and the same curve within 1e-9;
  tangents       tangents on, tolerance 0, 8 or more points: the collocation
                 system on our knots with the two end-derivative rows gives
                 our coefficients;
  smoothing      s > 0: the residual sum on our knots equals fp, lies within
                 0.1 % of s at ier 0, the ends and end derivatives hold to
                 1e-9 and the distances agree with an independent search
                 within 1e-4.
Prints "ok ..." or the first failure, and exits with 0 or 1."""
import json
import sys

import numpy as np
from scipy.interpolate import BSpline, splev, splprep


def spline(fit):
    t = np.array(fit["knots"])
    n, k = len(t), fit["k"]
    c = np.array(fit["coefficients"]).reshape(3, n)[:, : n - k - 1]
    return t, c, k, BSpline(t, c.T, k)


def interpolation(fit, pts, u):
    t, c, k, curve = spline(fit)
    (tt, cc, kk), _ = splprep(pts.T, u=u, k=fit["k"], s=0)
    if len(tt) != len(t) or np.max(np.abs(tt - t)) > 1e-9:
        return f"knots differ: {tt} against {t}"
    at = np.linspace(u[0], u[-1], 2001)
    theirs = np.array(splev(at, (tt, cc, kk))).T
    worst = np.max(np.abs(theirs - curve(at)))
    if worst > 1e-9:
        return f"curves differ by {worst}"
    return f"ok interpolation {len(t)} knots, {worst:.2e}"


def tangents(fit, pts, u):
    t, c, k, curve = spline(fit)
    m, nc = len(u), len(t) - k - 1
    rows = BSpline.design_matrix(u, t, k).toarray()
    basis = np.eye(nc)
    d_start = np.array([BSpline(t, basis[j], k).derivative()(u[0]) for j in range(nc)])
    d_end = np.array([BSpline(t, basis[j], k).derivative()(u[-1]) for j in range(nc)])
    a = np.vstack([rows, d_start, d_end])
    if a.shape[0] != a.shape[1]:
        return f"{a.shape[0]} conditions for {a.shape[1]} coefficients"
    db, de = np.array(fit["db"]), np.array(fit["de"])
    rhs = np.vstack([pts, db[3:6], de[3:6]])
    mine = np.linalg.solve(a, rhs)
    worst = np.max(np.abs(mine.T - c)) / max(1.0, np.max(np.abs(c)))
    if worst > 1e-9:
        return f"coefficients differ by {worst}"
    return f"ok tangents {nc} coefficients, {worst:.2e}"


def smoothing(fit, pts, u):
    t, c, k, curve = spline(fit)
    fp = float(np.sum((curve(u) - pts) ** 2))
    if abs(fp - fit["fp"]) > 1e-6 * max(1.0, fit["fp"]):
        return f"residual sum {fp}, fit says {fit['fp']}"
    if fit["ier"] == 0 and abs(fp - fit["s"]) > 0.001 * fit["s"]:
        return f"residual sum {fp} not within 0.1 % of s = {fit['s']}"
    db, de = np.array(fit["db"]), np.array(fit["de"])
    if np.max(np.abs(curve(u[0]) - db[:3])) > 1e-9 or np.max(np.abs(curve(u[-1]) - de[:3])) > 1e-9:
        return "the ends do not hold"
    d, dd = curve.derivative(), curve.derivative(2)
    if len(db) == 6 and np.max(np.abs(d(u[0]) - db[3:6])) > 1e-9:
        return "the start derivative does not hold"
    if len(de) == 6 and np.max(np.abs(d(u[-1]) - de[3:6])) > 1e-9:
        return "the end derivative does not hold"
    # The distance of each point from the curve by a search of our own.
    dense = np.linspace(u[0], u[-1], 20001)
    samples = curve(dense)
    worst = 0.0
    for p, given in zip(pts, fit["distances"]):
        s = dense[int(np.argmin(np.sum((samples - p) ** 2, axis=1)))]
        # Newton on (C(s) - p) . C'(s) = 0 from the nearest sample.
        for _ in range(30):
            r, r1, r2 = curve(s) - p, d(s), dd(s)
            step = np.dot(r, r1) / (np.dot(r1, r1) + np.dot(r, r2))
            s = min(max(s - step, u[0]), u[-1])
            if abs(step) < 1e-14 * max(1.0, u[-1]):
                break
        worst = max(worst, abs(np.linalg.norm(curve(s) - p) - given))
    if worst > 1e-4:
        return f"distances differ by {worst}"
    return f"ok smoothing fp {fp:.6g}, distances within {worst:.2e}"


def main():
    mode, path = sys.argv[1], sys.argv[2]
    fit = json.load(open(path))
    pts = np.array(fit["points"], dtype=float)
    u = np.array(fit["u"], dtype=float)
    return {"interpolation": interpolation, "tangents": tangents, "smoothing": smoothing}[mode](fit, pts, u)


if __name__ == "__main__":
    result = main()
    print(result)
    sys.exit(0 if result.startswith("ok") else 1)
