#!/usr/bin/env python3
"""The corrected fit of correction_bench beside SciPy on the same 1 000 points
of the wave (k = 5, s = 0.5):

  splprep alone                  against ConcurAlone1000
  splprep and a KD-tree distance against CorrectedFit1000WithMeasuring
  of every point from the curve  ("Calcula curva" with its distances)

    splprep_side_by_side.py [CORRECTION_BENCH]

Without the bench's path only SciPy's times are printed; with it the bench
runs its two fits too and the ratios are printed beside them."""
import json
import subprocess
import sys
import time

import numpy as np
from scipy.interpolate import splev, splprep
from scipy.spatial import cKDTree

i = np.arange(1000)
x = 2000.0 * i / 999
y = 50 * np.sin(2 * np.pi * x / 500) + 0.05 * np.sin(0.7 * i)
z = np.zeros_like(x)
points = np.column_stack([x, y, z])
u = np.concatenate([[0], np.cumsum(np.sqrt(np.diff(x) ** 2 + np.diff(y) ** 2))])


def fit():
    return splprep([x, y, z], u=u, k=5, s=0.5)


def fit_and_distances():
    (t, c, k), _ = fit()
    # Twenty samples a point: the nearest sample is then within 1e-4 mm of
    # the nearest point of the curve on this wave.
    samples = np.column_stack(splev(np.linspace(u[0], u[-1], 20 * len(u) + 1), (t, c, k)))
    distances, _ = cKDTree(samples).query(points)
    return distances


def milliseconds(call, runs=20):
    call()
    start = time.perf_counter()
    for _ in range(runs):
        call()
    return (time.perf_counter() - start) / runs * 1000


scipy_times = {"ConcurAlone1000": milliseconds(fit), "CorrectedFit1000WithMeasuring": milliseconds(fit_and_distances)}
print(f"splprep 1000 points:                 {scipy_times['ConcurAlone1000']:8.2f} ms")
print(f"splprep and KD-tree distances:       {scipy_times['CorrectedFit1000WithMeasuring']:8.2f} ms")
if len(sys.argv) > 1:
    run = subprocess.run([sys.argv[1], "--benchmark_filter=CorrectedFit1000WithMeasuring|ConcurAlone1000",
                          "--benchmark_format=json", "--benchmark_min_time=1"],
                         capture_output=True, text=True, check=True)
    for b in json.loads(run.stdout)["benchmarks"]:
        ours = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        theirs = scipy_times[b["name"]]
        print(f"{b['name']:36s} {ours:8.2f} ms, {ours / theirs:5.2f} x SciPy's {theirs:.2f} ms")
