#!/usr/bin/python3
"""The trajectory check's minima from Shapely through an STR tree, timed:
the same circles of 1,000, 10,000 and 30,000 chords of about 1 mm and the
same 10,000-step element on the offset circle (R = 5) as trajectory_bench."""
import math
import time

from shapely.strtree import STRtree
from shapely.geometry import LineString

R = 5
STEPS = 10000
for segments in (1000, 10000, 30000):
    r = segments / (2 * math.pi)
    pts = [(r * math.cos(2 * math.pi * k / segments), r * math.sin(2 * math.pi * k / segments))
           for k in range(segments + 1)]
    pieces = [LineString([pts[k], pts[k + 1]]) for k in range(segments)]
    e = r + R + 0.05
    path = [(e * math.cos(2 * math.pi * k / STEPS), e * math.sin(2 * math.pi * k / STEPS)) for k in range(STEPS + 1)]
    start = time.perf_counter()
    tree = STRtree(pieces)
    steps = [LineString([path[k], path[k + 1]]) for k in range(STEPS)]
    least = 9999.0
    for s in steps:
        n = tree.nearest(s)
        # Shapely 1.8 gives the geometry, 2.x its index.
        least = min(least, s.distance(n if hasattr(n, "geom_type") else pieces[int(n)]))
    took = time.perf_counter() - start
    print(f"{segments} segments: min {least:.9f}, {took * 1000:.1f} ms, {took / STEPS * 1e6:.2f} us per step")
