#!/usr/bin/env python3
"""splprep on the 1 000 points of correction_bench's ConcurAlone1000, to set
beside it: the same wave, k = 5, s = 0.5, no end conditions."""
import time

import numpy as np
from scipy.interpolate import splprep

i = np.arange(1000)
x = 2000.0 * i / 999
y = 50 * np.sin(2 * np.pi * x / 500) + 0.05 * np.sin(0.7 * i)
z = np.zeros_like(x)
u = np.concatenate([[0], np.cumsum(np.sqrt(np.diff(x) ** 2 + np.diff(y) ** 2))])
runs = 20
start = time.perf_counter()
for _ in range(runs):
    splprep([x, y, z], u=u, k=5, s=0.5)
print(f"splprep 1000 points: {(time.perf_counter() - start) / runs * 1000:.2f} ms")
