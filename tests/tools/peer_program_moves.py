#!/usr/bin/env python3
"""Independent check that the NC programs of machining jobs are safe to run:
every move read back by another reader stays clear of the part.

    peer_program_moves.py JOB_RUN GEO_DUMP WORK_DIR [GROUP]

For each job of the table (contours written as VDA-FS curves, as in
peer_tool_path.py; single operations, several operations of one tool in one
program, operation lists with re-passes, ISO with and without Z words and
TNC) it runs job-run, then reads every program it wrote: ISO programs
through rs274 (its canonical moves), TNC programs through geo-dump --tnc.
From the first point of a program on it checks, with Shapely:
  feed   every feed move keeps at least R - 0.02 from the contour on the
         tool's side and never enters the part (R from the TNC program's
         tool or the ISO program's automatic name);
  rapid  every rapid move runs at or above the safety plane, or clear of
         the part as a feed move must;
  tool   a TNC program declares one tool.
GROUP (single, repeated, listed, fixtures, zone or compensation) runs only
that group of jobs; the compensation jobs read their contour as a zero line
from an ISO program, as the tool compensation application does.
Prints "ok ..." or every failure, and exits with 0 or 1."""
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys

from shapely.geometry import LineString, Point, Polygon

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_tool_path import arc, line, sample, split_arcs, write_vda  # noqa: E402

SAFETY_PLANE = 150.0
TOLERANCE = 0.02


def rounded_rectangle(w, h, f):
    return [line((f, 0), (w - f, 0)), arc((w - f, f), f, -math.pi / 2, 0), line((w, f), (w, h - f)),
            arc((w - f, h - f), f, 0, math.pi / 2), line((w - f, h), (f, h)),
            arc((f, h - f), f, math.pi / 2, math.pi), line((0, h - f), (0, f)), arc((f, f), f, math.pi, 3 * math.pi / 2)]


def notched(w, h, nx, nw, nd):
    """A w x h outline with a notch nw wide and nd deep in its top edge."""
    return [line((w / 2, 0), (w, 0)), line((w, 0), (w, h)), line((w, h), (nx + nw, h)),
            line((nx + nw, h), (nx + nw, h - nd)), line((nx + nw, h - nd), (nx, h - nd)), line((nx, h - nd), (nx, h)),
            line((nx, h), (0, h)), line((0, h), (0, 0)), line((0, 0), (w / 2, 0))]


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def vda_points(path, steps=400):
    """The points of the first curve of a VDA-FS file of power-basis
    segments, each sampled at `steps` parameters."""
    with open(path, encoding="latin-1") as f:
        text = "".join(l[:72] for l in f.read().splitlines())
    values = [float(v) for v in text.split("CURVE/", 1)[1].split("=")[0].split(",")
              if v.strip() and re.match(r"^\s*-?[0-9.]+(E-?[0-9]+)?\s*$", v.strip())]
    n = int(values[0])
    at = 1 + n + 1
    pts = []
    for _ in range(n):
        k = int(values[at])
        c = values[at + 1:at + 1 + 3 * k]
        at += 1 + 3 * k
        for i in range(0 if not pts else 1, steps + 1):
            t = i / steps
            pts.append((sum(c[j] * t ** j for j in range(k)), sum(c[k + j] * t ** j for j in range(k))))
    return pts


def case_table():
    """(group, name, contour (pieces or a fixture file), closed, side,
    job-run arguments)."""
    z_words = ["--set", "active_param_13=0"]
    iso = ["--answer", "c:\\K_T_R\\temp\\P", "--post", "3"]
    tnc = ["--answer", "c:\\K_T_R\\temp\\T", "--post", "2"]
    rect = rounded_rectangle(60, 40, 8)
    notch = notched(60, 40, 27, 6, 20)
    box = [line((50, 0), (100, 0)), line((100, 0), (100, 60)), line((100, 60), (0, 60)), line((0, 60), (0, 0)),
           line((0, 0), (50, 0))]
    corner_box = [line((0, 0), (80, 0)), line((80, 0), (80, 50)), line((80, 50), (0, 50)), line((0, 50), (0, 0))]
    slot = notched(60, 40, 27, 6, 15)
    s_curve = [arc((0, 20), 20, -math.pi / 2, 0), arc((40, 20), 20, math.pi, math.pi / 2)]
    corner = [line((0, 0), (30, 0)), arc((30, 10), 10, -math.pi / 2, 0), line((40, 10), (40, 40))]
    cases = []
    for label, extra in (("2D", []), ("3D", z_words)):
        cases.append(("single", "filleted rectangle %s" % label, rect, True, 2,
                      extra + ["--job", "39:10,0.2"] + iso + tnc))
        # Inside from a corner, where the tool cannot start: the start moves.
        cases.append(("single", "rectangle inside from its corner %s" % label, corner_box, True, 1,
                      extra + ["--job", "39:10,0"] + iso + tnc))
        # Two operations of one tool: one program, the second element lifted to.
        cases.append(("repeated", "notched outline twice %s" % label, notch, True, 2,
                      extra + ["--job", "39:10,0", "--job", "39:10,0"] + iso + tnc))
        cases.append(("repeated", "notched outline outside twice %s" % label, notch, True, 1,
                      extra + ["--job", "39:10,0", "--job", "39:10,0"] + iso))
        # A machining operation and a re-pass of the zones it left.
        cases.append(("listed", "rectangle with a re-pass %s" % label, box, True, 1,
                      extra + ["--job", "-67:20,0.5,-8,0.5"] + iso + tnc))
        cases.append(("listed", "outline with a slot and a re-pass %s" % label, slot, True, 2,
                      extra + ["--job", "-67:10,0,-4,0"] + iso + tnc))
        # The second element starts back at the contour's start, across the corner.
        cases.append(("repeated", "open rounded corner twice %s" % label, corner, False, 2,
                      extra + ["--job", "39:10,0", "--job", "39:10,0"] + iso + tnc))
        # The contours of the job tools' own tests.
        cases.append(("zone", "fillet and a re-pass %s" % label, "fillet.vda", None, 1,
                      extra + ["--job", "39:10,0", "--answer", "3,5", "--job", "45"] + iso + tnc))
        cases.append(("fixtures", "fillet and a listed re-pass %s" % label, "fillet.vda", None, 1,
                      extra + ["--job", "-67:10,0.2,-6,0.2"] + iso + tnc))
        cases.append(("fixtures", "slot outline and a re-pass %s" % label, "slot.vda", None, 2,
                      extra + ["--job", "-67:6,0,-3,0"] + iso + tnc))
    # Tool compensation: the contour is a zero line read from an ISO program.
    for label, extra in (("2D", []), ("3D", z_words)):
        cases.append(("compensation", "zero line inside from its corner and a re-pass %s" % label, corner_box, True, 1,
                      ["--app", "3"] + extra + ["--job", "-67:10,0,-6,0"] + iso + tnc))
        cases.append(("compensation", "notched zero line outside %s" % label, notch, True, 2,
                      ["--app", "3"] + extra + ["--job", "39:10,0"] + iso + tnc))
    cases.append(("single", "open S-curve", s_curve, False, 1, ["--job", "39:8,0.25"] + iso))
    # Tools of 10.4 and 9.6 under one work-folder name.
    cases.append(("single", "two tools", rect, True, 2,
                  ["--job", "39:10.4,0", "--job", "39:9.6,0", "--post", "2", "--base", "W"]))
    return cases


# ---------------------------------------------------------------- readers

CANON = re.compile(r"(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\)")


def rs274_moves(work, text):
    """(rapid, x, y, z) of each canonical move rs274 reads from the motion
    lines of an ISO program (the element head lines are left out: they are
    the control's setup, not moves)."""
    keep = []
    for l in text.splitlines():
        l = l.strip()
        if not l.startswith("G") or "G15" in l or "G16" in l:
            continue
        keep.append(re.sub(r" M(118 Z100|03|107)", "", l))
    keep.append("M2")
    path = os.path.join(work, "program.ngc")
    with open(path, "w") as f:
        f.write("\n".join(keep) + "\n")
    cmd = ("cd '%s' && flock \"${TMPDIR:-/tmp}/ktr-rs274.lock\" timeout 120 sh -c "
           "'rs274 -n 0 -g program.ngc 2>&1 | (sed \"/^File ended/q;/^Program ended/q\"; "
           "kill $(pgrep -P $$ -x rs274) 2>/dev/null)'" % work)
    out = subprocess.run(["sh", "-c", cmd], capture_output=True, text=True).stdout
    moves = []
    for m in CANON.finditer(out):
        nums = [float(v) for v in m.group(2).split(",")]
        if m.group(1) == "ARC_FEED":
            return None, "an arc move"
        moves.append((m.group(1) == "STRAIGHT_TRAVERSE", nums[0], nums[1], nums[2]))
    return moves, out


def tnc_moves(geo_dump, path):
    run = subprocess.run([geo_dump, "--tnc", path], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        return None, run.stderr
    moves = []
    for l in run.stdout.splitlines():
        o = json.loads(l)
        if o.get("kind") == "path":
            if o["code"] >= 2:
                return None, "an arc move"
            moves.append((bool(o["rapid"]), o["xyz"][0], o["xyz"][1], o["xyz"][2]))
    return moves, ""


# ---------------------------------------------------------------- checks

class Part:
    def __init__(self, pts, closed):
        self.line = LineString(pts)
        self.polygon = Polygon(pts) if closed else None

    def tool_inside(self, points):
        if self.polygon is None:
            return False
        inside = sum(1 for q in points if self.polygon.contains(Point(q)))
        return inside * 2 > len(points)

    def clearance(self, a, b, inside):
        """How far the move a-b keeps from the part on the tool's side: 0
        when it enters the part."""
        seg = LineString([a, b]) if a != b else Point(a)
        if self.polygon is not None:
            if inside and not self.polygon.contains(seg):
                return 0.0
            if not inside and seg.intersects(self.polygon):
                return 0.0
        return seg.distance(self.line)


def program_radius(path, text):
    m = re.search(r"TOOL DEF 41 L0 R(-?[0-9.]+)", text)
    if m:
        return float(m.group(1))
    m = re.search(r"_R_(\d+)_(\d+)_OF_(\d+)_(\d+)\.h$", os.path.basename(path))
    if m:
        return float(m.group(1) + "." + m.group(2)) / 2 + float(m.group(3) + "." + m.group(4))
    return None


def check_program(case, geo_dump, work, path, part):
    with open(path, encoding="latin-1") as f:
        text = f.read()
    name = "%s: %s" % (case, os.path.basename(path))
    radius = program_radius(path, text)
    if radius is None:
        return ["%s: no tool radius" % name], 0
    tnc = "BEGIN PGM" in text
    if tnc and text.count("TOOL DEF") != 1:
        return ["%s: %d tools declared" % (name, text.count("TOOL DEF"))], 0
    moves, why = tnc_moves(geo_dump, path) if tnc else rs274_moves(work, text)
    if not moves:
        return ["%s: no move read (%s)" % (name, why[-300:])], 0
    feeds = [(x, y) for rapid, x, y, _ in moves if not rapid]
    inside = part.tool_inside(feeds)
    failures = []
    for k, (a, b) in enumerate(zip(moves, moves[1:])):
        rapid = b[0]
        if rapid and min(a[3], b[3]) >= SAFETY_PLANE - 1e-3:
            continue
        gap = part.clearance(a[1:3], b[1:3], inside)
        if gap < radius - TOLERANCE:
            failures.append("%s: %s move %d (%.3f, %.3f, %.3f) -> (%.3f, %.3f, %.3f) keeps %.4f from the part (R %.3f)" %
                            (name, "rapid" if rapid else "feed", k + 2, a[1], a[2], a[3], b[1], b[2], b[3], gap,
                             radius))
            if len(failures) >= 3:
                break
    return failures, len(moves) - 1


def main():
    job_run, geo_dump, work = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    if shutil.which("rs274") is None:
        print("rs274 is not installed")
        return 1
    failures, programs, checked = [], 0, 0
    group = sys.argv[4] if len(sys.argv) > 4 else None
    for kind, case, contour, closed, side, args in case_table():
        if group is not None and kind != group:
            continue
        case_dir = os.path.join(work, re.sub(r"\W+", "_", case))
        shutil.rmtree(case_dir, ignore_errors=True)
        os.makedirs(case_dir)
        if isinstance(contour, str):
            vda = os.path.join(FIXTURES, contour)
            pts = vda_points(vda)
            closed = math.dist(pts[0], pts[-1]) < 1e-6
        else:
            pieces = split_arcs(contour)
            vda = os.path.join(case_dir, "peer.vda")
            write_vda(vda, pieces)
            pts = sample(pieces)
        source = ["--contour", vda]
        if "--app" in args:
            zero = os.path.join(case_dir, "zero.iso")
            with open(zero, "w", newline="") as f:
                for k, (x, y) in enumerate(pts):
                    f.write("%sX%.4fY%.4fZ0.0\r\n" % ("G0" if k == 0 else "G1", x, y))
                f.write("M30\r\n")
            source = ["--program", zero]
        out = os.path.join(case_dir, "out")
        run = subprocess.run([job_run, "--out", out] + source + ["--side", str(side)] + args,
                             capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            failures.append("%s: job-run exited %d: %s" % (case, run.returncode, run.stderr[-300:]))
            continue
        written = [json.loads(l)["file"] for l in run.stdout.splitlines() if '"program"' in l]
        files = sorted(set(glob.glob(os.path.join(out, "**", "*.h"), recursive=True) +
                           glob.glob(os.path.join(out, "**", "*.iso"), recursive=True)))
        if not written or not files:
            failures.append("%s: no program written" % case)
            continue
        part = Part(pts, closed)
        for path in files:
            why, n = check_program(case, geo_dump, case_dir, path, part)
            failures += why
            checked += n
            programs += 1
    if failures:
        print("\n".join(failures))
        return 1
    print("ok %d programs, %d moves checked" % (programs, checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
