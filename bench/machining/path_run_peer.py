#!/usr/bin/env python3
"""What the whole job road (path-run on one contour) is timed against: a
closed polygon read from a VDA-FS file, offset by the tool radius with
pyclipper (round joins, arc tolerance 0.0005 mm) and checked as a job checks
its path: no piece of it may lie within R - 0.01 of the contour (clipped
against the contour grown by that much), in one process.

    path_run_peer.py write FILE.vda [SEGMENTS]
        writes a circle of SEGMENTS (10,000) chords of about 1 mm as one
        VDA-FS curve of line segments;
    path_run_peer.py run FILE.vda RADIUS
        reads the curve back, offsets it outwards and checks it; prints the
        offset's vertex count and the pieces that came too near.

Side by side with the job road on the same file:
    path-run --radius 5 --side 2 FILE.vda
    path_run_peer.py run FILE.vda 5"""
import math
import os
import re
import sys

import pyclipper

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "tools"))
from peer_tool_path import line, write_vda  # noqa: E402

SCALE = 10000.0  # integer units per mm


def circle(segments):
    r = segments / (2 * math.pi)
    return [(r * math.cos(2 * math.pi * k / segments), r * math.sin(2 * math.pi * k / segments))
            for k in range(segments)]


def write(path, segments):
    pts = circle(segments)
    write_vda(path, [line(pts[k], pts[(k + 1) % segments]) for k in range(segments)])


def read(path):
    """The start points of the line segments of the file's first curve."""
    with open(path) as f:
        text = "".join(l[:72] for l in f.read().splitlines())
    values = [float(v) for v in text.split("CURVE/", 1)[1].split("=")[0].split(",")
              if re.match(r"^\s*-?[0-9.]+(E-?[0-9]+)?\s*$", v.strip())]
    n = int(values[0])
    at = 1 + n + 1
    pts = []
    for _ in range(n):
        k = int(values[at])
        pts.append((values[at + 1], values[at + 1 + k]))
        at += 1 + 3 * k
    return pts


def grown(pts, distance):
    offset = pyclipper.PyclipperOffset(2.0, 0.0005 * SCALE)
    offset.AddPath([(round(x * SCALE), round(y * SCALE)) for x, y in pts], pyclipper.JT_ROUND,
                   pyclipper.ET_CLOSEDPOLYGON)
    return offset.Execute(distance * SCALE)


def run(path, radius):
    pts = read(path)
    out = grown(pts, radius)
    # The check: no part of the path comes nearer the contour than R - 0.01,
    # that is none of it lies inside the contour grown by that much.
    band = grown(pts, radius - 0.01)
    clip = pyclipper.Pyclipper()
    for path in out:
        clip.AddPath(path + path[:1], pyclipper.PT_SUBJECT, False)
    clip.AddPaths(band, pyclipper.PT_CLIP, True)
    inside = pyclipper.OpenPathsFromPolyTree(clip.Execute2(pyclipper.CT_INTERSECTION))
    vertices = sum(len(path) for path in out)
    print("offset %d vertices, %d pieces nearer than R - 0.01" % (vertices, len(inside)))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 10000)
    elif len(sys.argv) == 4 and sys.argv[1] == "run":
        run(sys.argv[2], float(sys.argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
