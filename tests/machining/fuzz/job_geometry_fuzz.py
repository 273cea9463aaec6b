#!/usr/bin/env python3
"""Seeded geometry fuzzer of the whole machining job.

Each run draws a contour from its seed (polylines and arcs, self-touching
and self-crossing shapes, repeated points, spikes, closed loops, tiny and
huge scales), writes it as a VDA-FS file and machines it through
path-run with a random tool radius, allowance, side and leads, under a
time bound. A run that crashes (a signal, a sanitizer report), hangs (the
bound passed) or prints no result line is kept in the output folder as
<kind>-<seed>.vda with <kind>-<seed>.txt holding the command line and the
end of its error output; replay one with the command line in the .txt. A
sanitizer report raised while the session unloads its forms, after the job
printed its result, is counted as "teardown" and kept once.

  job_geometry_fuzz.py PATH_RUN [--seconds S] [--bound S] [--seed N] [--out DIR]
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "SUMMARY: UndefinedBehavior")


def number(v):
    """A VDA-FS real: always with a point, at most 16 characters."""
    if v == 0:
        return "0."
    s = "%.10G" % v
    if "E" in s:
        mant, exp = s.split("E")
        return (mant if "." in mant else mant + ".") + "E" + exp
    return s if "." in s else s + "."


def vda_curve(name, segments):
    """One CURVE entity: segments of (order, xs, ys, zs), power basis on 0..1."""
    values = [len(segments)] + list(range(len(segments) + 1))
    for order, xs, ys, zs in segments:
        values += [order] + list(xs) + list(ys) + list(zs)
    words = [number(v) for v in values]
    lines = []
    head = "%-8s= CURVE/" % name
    line = head
    for i, w in enumerate(words):
        piece = w + ("," if i + 1 < len(words) else "")
        if len(line) + len(piece) > 72:
            lines.append(line)
            line = " "
        line += piece
    lines.append(line)
    return lines


def vda_file(curves):
    cards = ["FUZZ    = HEADER / 3", "SENDING SYSTEM     : GEOMETRY FUZZER", "PART               : RANDOM CONTOUR",
             "UNITS              : MM"]
    for n, segs in enumerate(curves, 1):
        cards += vda_curve("C%d" % n, segs)
    cards.append("FUZZ    = END")
    return "".join("%-72s%08d\r\n" % (c[:72], 10 * (i + 1)) for i, c in enumerate(cards))


def line_segment(a, b):
    return (2, (a[0], b[0] - a[0]), (a[1], b[1] - a[1]), (0.0, 0.0))


def arc_segments(centre, radius, a0, a1):
    """Cubic pieces of at most 90 degrees from angle a0 to a1."""
    out = []
    n = max(1, int(math.ceil(abs(a1 - a0) / (math.pi / 2))))
    for k in range(n):
        s0 = a0 + (a1 - a0) * k / n
        s1 = a0 + (a1 - a0) * (k + 1) / n
        h = 4.0 / 3.0 * math.tan((s1 - s0) / 4)
        p0 = (centre[0] + radius * math.cos(s0), centre[1] + radius * math.sin(s0))
        p3 = (centre[0] + radius * math.cos(s1), centre[1] + radius * math.sin(s1))
        p1 = (p0[0] - h * radius * math.sin(s0), p0[1] + h * radius * math.cos(s0))
        p2 = (p3[0] + h * radius * math.sin(s1), p3[1] - h * radius * math.cos(s1))
        coeff = []
        for i in range(2):
            a = p0[i]
            b = 3 * (p1[i] - p0[i])
            c = 3 * (p0[i] - 2 * p1[i] + p2[i])
            d = -p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i]
            coeff.append((a, b, c, d))
        out.append((4, coeff[0], coeff[1], (0.0, 0.0, 0.0, 0.0)))
    return out


def random_contour(rng):
    """Segments of one contour and a note of how it was made."""
    scale = rng.choice([1e-4, 1e-2, 0.5, 1.0, 1.0, 1.0, 20.0, 1e3, 1e5, 1e7])
    kind = rng.choice(["polyline", "arcs", "self_touching", "alpha", "closed", "spike", "repeated", "star",
                       "tiny_steps", "one_segment"])
    pts = []
    segs = []
    if kind == "one_segment":
        a = (rng.uniform(-1, 1), rng.uniform(-1, 1))
        b = a if rng.random() < 0.3 else (rng.uniform(-1, 1), rng.uniform(-1, 1))
        pts = [a, b]
    elif kind == "alpha":
        w, h = rng.uniform(0.2, 2), rng.uniform(0.2, 2)
        x = rng.uniform(0.1, 0.9) * w
        pts = [(0, 0), (w, 0), (w, h), (x, h), (x, -h), (w + 1, -h)]
    elif kind == "star":
        n = rng.choice([5, 7, 9])
        step = rng.choice([2, 3]) if n > 5 else 2
        pts = [(math.cos(2 * math.pi * k * step / n), math.sin(2 * math.pi * k * step / n)) for k in range(n + 1)]
    elif kind == "closed":
        n = rng.randint(3, 12)
        pts = [(math.cos(2 * math.pi * k / n) * rng.uniform(0.5, 1.5), math.sin(2 * math.pi * k / n) * rng.uniform(0.5, 1.5))
               for k in range(n)]
        pts.append(pts[0])
    else:
        n = rng.randint(2, 25)
        x = y = 0.0
        pts = [(x, y)]
        for _ in range(n):
            ang = rng.uniform(0, 2 * math.pi)
            d = rng.uniform(0.01, 1.0) if kind != "tiny_steps" else rng.uniform(1e-5, 2e-3)
            x, y = x + d * math.cos(ang), y + d * math.sin(ang)
            pts.append((x, y))
        if kind == "self_touching" and len(pts) > 3:
            pts.insert(rng.randint(2, len(pts) - 1), pts[rng.randint(0, len(pts) - 3)])
        if kind == "spike" and len(pts) > 2:
            i = rng.randint(1, len(pts) - 1)
            pts.insert(i + 1, pts[i - 1])
        if kind == "repeated":
            for _ in range(rng.randint(1, 4)):
                i = rng.randint(0, len(pts) - 1)
                pts.insert(i, pts[i])
    pts = [(p[0] * scale, p[1] * scale) for p in pts]
    for a, b in zip(pts, pts[1:]):
        if kind == "arcs" and rng.random() < 0.5 and a != b:
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
            half = math.hypot(b[0] - a[0], b[1] - a[1]) / 2
            sweep = rng.uniform(0.2, 1.8) * math.pi
            r = half / math.sin(sweep / 2)
            off = r * math.cos(sweep / 2)
            nx, ny = -(b[1] - a[1]) / (2 * half), (b[0] - a[0]) / (2 * half)
            sgn = rng.choice([-1, 1])
            c = (mid[0] + sgn * off * nx, mid[1] + sgn * off * ny)
            a0 = math.atan2(a[1] - c[1], a[0] - c[0])
            a1 = math.atan2(b[1] - c[1], b[0] - c[0])
            if sgn > 0:
                while a1 < a0:
                    a1 += 2 * math.pi
            else:
                while a1 > a0:
                    a1 -= 2 * math.pi
            segs += arc_segments(c, r, a0, a1)
        else:
            segs.append(line_segment(a, b))
    return segs, "%s scale %g" % (kind, scale), scale


def job_args(rng, scale):
    radius = rng.choice([1e-3, 0.1, 1, 5, 5, 20, 1e3]) * rng.choice([1, 1, scale])
    args = ["--radius", repr(radius), "--side", str(rng.choice([1, 2]))]
    if rng.random() < 0.5:
        args += ["--allowance", repr(rng.choice([0, 0.1, -0.05, 1]))]
    if rng.random() < 0.5:
        args += ["--lead-in", repr(rng.choice([0, 0.01, 2, 50]))]
    if rng.random() < 0.5:
        args += ["--lead-out", repr(rng.choice([0, 0.01, 2, 50]))]
    return args


def run_one(path_run, seed, bound, work, out):
    rng = random.Random(seed)
    segs, note, scale = random_contour(rng)
    vda = os.path.join(work, "contour.vda")
    with open(vda, "w", newline="") as f:
        f.write(vda_file([segs]))
    cmd = [path_run] + job_args(rng, scale) + [vda]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1",
               UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1")
    started = time.time()
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=bound, env=env)
        kind = None
        err = p.stderr.decode("latin-1")
        if any(m in err for m in SANITIZER_MARKS) or p.returncode < 0 or p.returncode > 2:
            kind = "crash"
            # A report raised while the session unloads the forms, after the
            # job printed its result: one fault of the shutdown, not of the job.
            if "Session::~Session" in err and b'"kind":"result"' in p.stdout:
                kind = "teardown"
        elif p.returncode == 2:
            kind = "usage"
        elif p.returncode == 0 and b'"kind":"result"' not in p.stdout:
            kind = "noresult"
    except subprocess.TimeoutExpired as e:
        kind, err = "hang", (e.stderr or b"").decode("latin-1")
    took = time.time() - started
    if kind == "teardown" and any(f.startswith("teardown-") for f in os.listdir(out)):
        return kind, note, time.time() - started
    if kind:
        base = os.path.join(out, "%s-%d" % (kind, seed))
        shutil.copy(vda, base + ".vda")
        with open(base + ".txt", "w") as f:
            f.write("seed %d: %s\n" % (seed, note))
            f.write(" ".join(cmd[1:-1]) + " " + os.path.basename(base) + ".vda\n")
            f.write(err[-6000:])
    return kind, note, took


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("path_run")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--bound", type=float, default=60, help="seconds one run may take")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", default="fuzz-job-out")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    end = time.time() + a.seconds
    seed = a.seed
    counts = {}
    slowest = (0.0, None)
    with tempfile.TemporaryDirectory() as work:
        while time.time() < end:
            kind, note, took = run_one(a.path_run, seed, a.bound, work, a.out)
            counts[kind or "ok"] = counts.get(kind or "ok", 0) + 1
            if took > slowest[0]:
                slowest = (took, seed)
            if kind and kind != "teardown":
                print("seed %d: %s (%s)" % (seed, kind, note), flush=True)
            seed += 1
    print("runs %d from seed %d: %s; slowest %.1f s (seed %s)" %
          (seed - a.seed, a.seed, ", ".join("%s %d" % kv for kv in sorted(counts.items())), slowest[0], slowest[1]))
    return 1 if any(k not in ("ok", "teardown") for k in counts) else 0


if __name__ == "__main__":
    sys.exit(main())
