#!/usr/bin/env python3
"""Independent check of the ISO programs that job-run writes for a machining
job, with Shapely (distances) and rs274 (cutter radius compensation).

    peer_job_output.py JOB_RUN WORK_DIR [SHARE/SHARES]

SHARE/SHARES (e.g. 2/3) checks every SHARES-th contour of the table from the
SHARE-th on, so that the table can run as several tests side by side.

For each contour of the table (lines and arcs written as VDA-FS curves, as in
peer_tool_path.py) it machines the contour with job-run (tool diameter D,
allowance A, offset radius R = D / 2 + A), writes the ISO program and reads
its G0 / G01 moves back. It then checks:
  clearance  no feed move comes nearer the contour (the true lines and arcs)
             than R - 0.02;
  offset     every point of the boundary of the contour's Shapely buffer by R
             on the path's side lies within 0.05 of the feed moves, away from
             the ends of an open contour;
  rs274      rs274 runs the contour itself under G41 / G42 with a tool of
             radius R (its tool table in inches): every point of its
             compensated path, away from its entry and exit, lies within 0.05
             of the program's feed moves, and every feed point of the program
             that lies at R from the contour lies within 0.05 of rs274's path.
Prints "ok ..." or the first failure, and exits with 0 or 1. Without rs274 the
third check is left out and said so."""
import glob
import math
import os
import re
import shutil
import subprocess
import sys

from shapely.geometry import LineString, Point

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_tool_path import arc, line, sample, split_arcs, write_vda  # noqa: E402

# A move word: its G code (modal when left out), X and Y, and Z when it
# follows them (M118's Z100 is no move).
MOVE = re.compile(r"^(?: M03)?(?:G(\d+))?X(-?[0-9.]+)Y(-?[0-9.]+)(?:Z(-?[0-9.]+))?")


# Buffer points and rs274 points compared, over all cases.
COMPARED = [0, 0]


def case_table():
    cases = []
    f = 8.0
    rect = [line((f, 0), (60 - f, 0)), arc((60 - f, f), f, -math.pi / 2, 0), line((60, f), (60, 40 - f)),
            arc((60 - f, 40 - f), f, 0, math.pi / 2), line((60 - f, 40), (f, 40)),
            arc((f, 40 - f), f, math.pi / 2, math.pi), line((0, 40 - f), (0, f)),
            arc((f, f), f, math.pi, 3 * math.pi / 2)]
    cases.append(("filleted rectangle", rect, True, 10.0, 0.2, 2))
    s = [arc((0, 20), 20, -math.pi / 2, 0), arc((40, 20), 20, math.pi, math.pi / 2)]
    cases.append(("open S-curve", s, False, 8.0, 0.25, 1))
    rc = [line((0, 0), (30, 0)), arc((30, 10), 10, -math.pi / 2, 0), line((40, 10), (40, 40))]
    cases.append(("open rounded corner", rc, False, 10.0, 0.0, 2))
    return cases


def program_moves(text):
    out, code, z = [], 0, 0.0
    for l in text.splitlines():
        m = MOVE.search(l)
        if m:
            if m.group(1) is not None:
                code = 0 if int(m.group(1)) == 0 else 1
            if m.group(4) is not None:
                z = float(m.group(4))
            out.append((code, float(m.group(2)), float(m.group(3)), z))
    return out


def feed_segments(moves):
    segs = []
    for a, b in zip(moves, moves[1:]):
        if b[0] == 1:
            segs.append(((a[1], a[2]), (b[1], b[2])))
    return segs


def ngc_of(pieces, compensation, entry, leave):
    """The contour traced once under G41 / G42, entered from `entry`."""
    out = ["G21 G17 G90", "T1 M6", "G0 X%.6f Y%.6f Z5" % entry, "G1 Z0 F100"]
    first = True
    for p in pieces:
        if p[0] == "line":
            a, b = p[1], p[2]
            if first:
                out.append("%s D1 G1 X%.6f Y%.6f" % (compensation, a[0], a[1]))
                first = False
            out.append("G1 X%.6f Y%.6f" % b)
        else:
            _, c, r, a0, a1 = p
            s = (c[0] + r * math.cos(a0), c[1] + r * math.sin(a0))
            e = (c[0] + r * math.cos(a1), c[1] + r * math.sin(a1))
            if first:
                out.append("%s D1 G1 X%.6f Y%.6f" % (compensation, s[0], s[1]))
                first = False
            out.append("%s X%.6f Y%.6f I%.6f J%.6f" % ("G3" if a1 > a0 else "G2", e[0], e[1], c[0] - s[0],
                                                        c[1] - s[1]))
    out += ["G40 G1 X%.6f Y%.6f" % leave, "M2", ""]
    return "\n".join(out)


def rs274_path(work, pieces, compensation, radius, entry, leave):
    """rs274's compensated moves between its 'compensation on' and 'off'
    comments, arcs sampled; None when rs274 fails."""
    with open(os.path.join(work, "tool.tbl"), "w") as f:
        f.write("T1 P1 D%.9f ;\n" % (2 * radius / 25.4))
    with open(os.path.join(work, "contour.ngc"), "w") as f:
        f.write(ngc_of(pieces, compensation, entry, leave))
    cmd = ("cd '%s' && flock \"${TMPDIR:-/tmp}/ktr-rs274.lock\" timeout 60 sh -c "
           "'rs274 -t tool.tbl -n 0 -g contour.ngc 2>&1 | (sed \"/^File ended/q\"; "
           "kill $(pgrep -P $$ -x rs274) 2>/dev/null)'" % work)
    text = subprocess.run(["sh", "-c", cmd], capture_output=True, text=True).stdout
    pts, on, at = [], False, None
    for l in text.splitlines():
        if "compensation on" in l:
            on = True
            continue
        if "compensation off" in l:
            break
        nums = [float(v) for v in re.findall(r"-?\d+\.\d+|-?\d+", l.split("(", 1)[-1])] if "(" in l else []
        if "STRAIGHT_FEED" in l or "STRAIGHT_TRAVERSE" in l:
            at = (nums[0], nums[1])
            if on:
                pts.append(at)
        elif "ARC_FEED" in l and at is not None:
            ex, ey, cx, cy, rot = nums[:5]
            r = math.hypot(at[0] - cx, at[1] - cy)
            a0 = math.atan2(at[1] - cy, at[0] - cx)
            a1 = math.atan2(ey - cy, ex - cx)
            if rot > 0 and a1 <= a0:
                a1 += 2 * math.pi
            if rot < 0 and a1 >= a0:
                a1 -= 2 * math.pi
            n = max(2, int(abs(a1 - a0) * r / 0.01))
            for k in range(1, n + 1):
                a = a0 + (a1 - a0) * k / n
                q = (cx + r * math.cos(a), cy + r * math.sin(a))
                if on:
                    pts.append(q)
            at = (ex, ey)
    return pts if len(pts) >= 2 else None


def run_case(job_run, work, name, pieces, closed, diameter, allowance, side, use_rs274):
    pieces = split_arcs(pieces)
    case_dir = os.path.join(work, re.sub(r"\W+", "_", name))
    shutil.rmtree(case_dir, ignore_errors=True)
    os.makedirs(case_dir)
    vda = os.path.join(case_dir, "peer.vda")
    write_vda(vda, pieces)
    radius = diameter / 2 + allowance
    out_dir = os.path.join(case_dir, "out")
    args = [job_run, "--out", out_dir, "--contour", vda, "--side", str(side), "--job",
            "39:%r,%r" % (diameter, allowance), "--answer", "c:\\K_T_R\\temp\\P", "--post", "3"]
    run = subprocess.run(args, capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        return "%s: job-run exited %d: %s" % (name, run.returncode, run.stderr[-300:])
    programs = glob.glob(os.path.join(out_dir, "P_*.h"))
    if len(programs) != 1:
        return "%s: %d programs written" % (name, len(programs))
    with open(programs[0], encoding="latin-1") as f:
        moves = program_moves(f.read())
    segs = feed_segments(moves)
    if len(segs) < 2:
        return "%s: no feed move" % name
    contour_pts = sample(pieces)
    contour = LineString(contour_pts)
    path = LineString([segs[0][0]] + [b for _, b in segs])
    steps = [LineString([a, b]) if a != b else Point(a) for a, b in segs]
    # clearance
    worst = min(st.distance(contour) for st in steps)
    if worst < radius - 0.02:
        return "%s: a feed move comes %.4f from the contour (R %.3f)" % (name, worst, radius)

    def along(q):
        return contour.project(Point(q))

    def side_of(q):
        d = along(q)
        a = contour.interpolate(max(d - 0.01, 0))
        b = contour.interpolate(min(d + 0.01, contour.length))
        return (b.x - a.x) * (q[1] - a.y) - (b.y - a.y) * (q[0] - a.x)

    def away_from_ends(q, margin):
        return closed or margin < along(q) < contour.length - margin

    feed_points = [b for _, b in segs]
    path_side = 1 if sum(1 for c in feed_points if side_of(c) > 0) > len(feed_points) / 2 else -1
    # offset: the buffer's boundary on the path's side
    buffered = contour.buffer(radius, resolution=256)
    rings = [buffered.exterior] + list(buffered.interiors)
    checked = 0
    for ring in rings:
        for q in ring.coords:
            if not away_from_ends(q, radius + 1) or side_of(q) * path_side <= 0:
                continue
            if Point(q).distance(contour) < radius - 0.01:
                continue
            checked += 1
            gap = Point(q).distance(path)
            if gap > 0.05:
                return "%s: the buffer's point (%.3f, %.3f) lies %.4f from the program's path" % (name, q[0], q[1],
                                                                                                    gap)
    if checked == 0:
        return "%s: no buffer point checked" % name
    COMPARED[0] += checked
    if not use_rs274:
        return None
    # rs274: G41 keeps the tool left of the direction of travel.
    start, after = contour_pts[0], contour_pts[1]
    tx, ty = after[0] - start[0], after[1] - start[1]
    t = math.hypot(tx, ty)
    left = (-ty / t, tx / t)
    compensation = "G41" if path_side > 0 else "G42"
    sgn = 1 if path_side > 0 else -1
    entry = (start[0] + sgn * left[0] * (radius + 5) - tx / t * 5, start[1] + sgn * left[1] * (radius + 5) - ty / t * 5)
    end, before = contour_pts[-1], contour_pts[-2]
    ux, uy = end[0] - before[0], end[1] - before[1]
    u = math.hypot(ux, uy)
    leave = (end[0] - sgn * uy / u * (radius + 5) + ux / u * 5, end[1] + sgn * ux / u * (radius + 5) + uy / u * 5)
    comp = rs274_path(case_dir, pieces, compensation, radius, entry, leave)
    if comp is None:
        return "%s: rs274 gave no compensated path" % name
    comp_line = LineString(comp)
    n = 0
    for q in comp:
        if not away_from_ends(q, radius + 1) or abs(Point(q).distance(contour) - radius) > 0.01:
            continue
        n += 1
        gap = Point(q).distance(path)
        if gap > 0.05:
            return "%s: rs274's point (%.3f, %.3f) lies %.4f from the program's path" % (name, q[0], q[1], gap)
    for q in feed_points:
        if not away_from_ends(q, radius + 1) or abs(Point(q).distance(contour) - radius) > 0.01:
            continue
        n += 1
        gap = Point(q).distance(comp_line)
        if gap > 0.05:
            return "%s: the program's point (%.3f, %.3f) lies %.4f from rs274's path" % (name, q[0], q[1], gap)
    if n == 0:
        return "%s: no point compared with rs274" % name
    COMPARED[1] += n
    return None


def main():
    job_run, work = sys.argv[1], sys.argv[2]
    share, shares = map(int, sys.argv[3].split("/")) if len(sys.argv) > 3 else (1, 1)
    os.makedirs(work, exist_ok=True)
    use_rs274 = shutil.which("rs274") is not None
    n = 0
    for k, case in enumerate(case_table()):
        if k % shares != share - 1:
            continue
        why = run_case(job_run, work, *case, use_rs274)
        if why:
            print(why)
            return 1
        n += 1
    if n == 0:
        print("share %d/%d holds no contour" % (share, shares))
        return 1
    print("ok %d contours, %d buffer and %d rs274 points compared%s" %
          (n, COMPARED[0], COMPARED[1], "" if use_rs274 else " (rs274 not installed: its check left out)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
