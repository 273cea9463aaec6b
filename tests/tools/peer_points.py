#!/usr/bin/env python3
"""Independent check of the points that correction-run created on a curve.

    peer_points.py VDA_FILE POINTS_JSON TOLERANCE

Reads the first CURVE of the VDA-FS file itself (segment count, parameters,
then per segment its order and the power-basis coefficients of x, y and z
over a local parameter 0..1) and, for every point of POINTS_JSON (a list of
[x, y, z]), finds the nearest point of the exact curve: a dense scan of each
segment, then a bounded scalar minimisation around the best sample. Names
every point farther than TOLERANCE and exits with 1 when there is any."""
import json
import re
import sys

import numpy as np
from scipy.optimize import minimize_scalar


def curve_segments(path):
    text = open(path).read()
    body = text[text.index("CURVE") :].split("/", 1)[1]
    # The statement ends where the next one starts (a name and "=").
    body = re.split(r"\n\s*\w+\s*=", body)[0]
    values = [float(v) for v in re.findall(r"[-+]?\d*\.?\d+(?:[eE][-+]?\d+)?", body)]
    n = int(values[0])
    at = 1 + n + 1
    segments = []
    for _ in range(n):
        order = int(values[at])
        at += 1
        coefficients = np.array(values[at : at + 3 * order]).reshape(3, order)
        at += 3 * order
        segments.append(coefficients)
    return segments


def point_at(coefficients, s):
    # Power basis: c0 + c1 s + c2 s^2 + ...
    return np.array([np.polynomial.polynomial.polyval(s, c) for c in coefficients])


def distance(segments, p):
    best = np.inf
    for coefficients in segments:
        scan = np.linspace(0.0, 1.0, 2001)
        samples = np.array([np.polynomial.polynomial.polyval(scan, c) for c in coefficients]).T
        i = int(np.argmin(np.sum((samples - p) ** 2, axis=1)))
        lo, hi = scan[max(i - 1, 0)], scan[min(i + 1, len(scan) - 1)]
        found = minimize_scalar(lambda s: np.sum((point_at(coefficients, s) - p) ** 2), bounds=(lo, hi),
                                method="bounded", options={"xatol": 1e-12})
        best = min(best, float(np.sqrt(found.fun)), float(np.sqrt(np.sum((samples[i] - p) ** 2))))
    return best


def main():
    segments = curve_segments(sys.argv[1])
    points = np.array(json.load(open(sys.argv[2])), dtype=float)
    tolerance = float(sys.argv[3])
    if len(points) == 0:
        print("no points to check")
        return 1
    distances = np.array([distance(segments, p) for p in points])
    # Every point too far is named, not only the first.
    for n in np.nonzero(distances > tolerance)[0]:
        print(f"point {n + 1} {points[n].tolist()} lies {distances[n]:.6f} from the curve")
    far = int(np.count_nonzero(distances > tolerance))
    print(f"{'ok ' if far == 0 else ''}{len(points)} points, {far} beyond {tolerance}, the farthest {distances.max():.2e}")
    return 1 if far else 0


if __name__ == "__main__":
    sys.exit(main())
