"""Writes reference fits from SciPy's splprep (the unconstrained parametric
smoothing spline of the same method) for the fitpack tests, to stdout.

Each case: a header line "case NAME K IDIM M S", then the parameters, the
points, scipy's "IER FP N", its knots, and points sampled along its curve at
evenly spaced parameters ("samples P" then the parameters and the points).
"""
import sys

import numpy as np
from scipy.interpolate import splev, splprep


def chord(points):
    steps = np.sqrt((np.diff(points, axis=0) ** 2).sum(axis=1))
    return np.concatenate(([0.0], np.cumsum(steps)))


def noisy_arc(rng, m, sigma):
    a = np.linspace(0.0, 0.5 * np.pi, m)
    p = np.column_stack((10.0 * np.cos(a), 10.0 * np.sin(a)))
    return p + rng.normal(0.0, sigma, p.shape)


def noisy_helix(rng, m, sigma):
    a = np.linspace(0.0, 4.0 * np.pi, m)
    p = np.column_stack((20.0 * np.cos(a), 20.0 * np.sin(a), 3.0 * a))
    return p + rng.normal(0.0, sigma, p.shape)


def noisy_wave(rng, m, sigma):
    a = np.linspace(0.0, 1.0, m)
    p = np.column_stack((100.0 * a, 8.0 * np.sin(6.0 * a) + 3.0 * a * a, 5.0 * np.cos(4.0 * a)))
    return p + rng.normal(0.0, sigma, p.shape)


def emit(out, name, points, k, s):
    m, idim = points.shape
    u = chord(points)
    (tck, _), fp, ier, _ = splprep(points.T, u=u, k=k, s=s, full_output=1, quiet=1)
    t, c, _ = tck
    n = len(t)
    out.write(f"case {name} {k} {idim} {m} {s!r}\n")
    out.write(" ".join(repr(v) for v in u) + "\n")
    out.write(" ".join(repr(v) for v in points.ravel()) + "\n")
    out.write(f"{ier} {float(fp)!r} {n}\n")
    out.write(" ".join(repr(float(v)) for v in t) + "\n")
    su = np.linspace(u[0], u[-1], 301)
    sx = np.column_stack(splev(su, tck))
    out.write(f"samples {len(su)}\n")
    out.write(" ".join(repr(v) for v in su) + "\n")
    out.write(" ".join(repr(v) for v in sx.ravel()) + "\n")


def emit_resumed(out, name, points, u, k, s0, s1):
    """A fit with s0 and then, from its knots and state, one with s1 (task 1).
    splprep's own task 1 cannot run in every SciPy release, so this calls the
    routine under it as splprep does."""
    from scipy.interpolate import _fitpack
    m, idim = points.shape
    x = np.ravel(points)
    w = np.ones(m)
    nest = m + 2 * k
    t, _, o = _fitpack._parcur(x, w, u, u[0], u[-1], k, 0, 1, s0, np.array([], float), nest,
                               np.array([], float), np.array([], dtype=np.int32), 0)
    first = (o["ier"], o["fp"])
    t, c, o = _fitpack._parcur(x, w, o["u"], o["ub"], o["ue"], k, 1, 1, s1, t, nest, o["wrk"], o["iwrk"], 0)
    n = len(t)
    tck = [t, list(np.reshape(c, (idim, n - k - 1))), k]
    out.write(f"resumed {name} {k} {idim} {m} {s0!r} {s1!r}\n")
    out.write(" ".join(repr(float(v)) for v in u) + "\n")
    out.write(" ".join(repr(float(v)) for v in x) + "\n")
    out.write(f"{first[0]} {float(first[1])!r}\n")
    out.write(f"{o['ier']} {float(o['fp'])!r} {n}\n")
    out.write(" ".join(repr(float(v)) for v in t) + "\n")
    su = np.linspace(u[0], u[-1], 101)
    sx = np.column_stack(splev(su, tck))
    out.write(" ".join(repr(float(v)) for v in sx.ravel()) + "\n")


def main():
    rng = np.random.default_rng(20240611)
    out = sys.stdout
    if sys.argv[1:] == ["resumed"]:
        # Ten zig-zag points: the first fit ends on the polynomial (ier -2).
        u = np.arange(10.0)
        emit_resumed(out, "zigzag", np.column_stack((u, u % 2)), u, 3, 100.0, 1.0)
        arc = noisy_arc(rng, 40, 0.05)
        emit_resumed(out, "arc", arc, chord(arc), 3, 1.0e6, 0.03)
        emit_resumed(out, "arc_finer", arc, chord(arc), 3, 0.05, 0.02)
        return
    arc = noisy_arc(rng, 40, 0.05)
    for k in (1, 3, 5):
        for s in (0.0, 0.01, 0.03, 0.05, 1.0e6):
            emit(out, f"arc{k}", arc, k, s)
    helix = noisy_helix(rng, 200, 0.02)
    for k in (3, 5):
        for s in (0.0, 0.05, 0.2, 1.0e8):
            emit(out, f"helix{k}", helix, k, s)
    wave = noisy_wave(rng, 1000, 0.01)
    for k in (3, 5):
        for s in (0.0, 0.3, 1.0, 1.0e8):
            emit(out, f"wave{k}", wave, k, s)


if __name__ == "__main__":
    main()
