#!/usr/bin/env python3
"""The side windows on a desktop with a window manager: the workbench runs
under Xvfb with openbox, one application at a time; every side window it
shows must be transient for the main window (WM_TRANSIENT_FOR), stacked above
it (xwininfo's stacking order of the frames) after a click in the main window
and after a message box, at a usable size on the screen, not lying over
another side window nor over the main window's menu bar. The correction
application runs on a small screen too, where its side windows must still
find room beside each other.

    desktop_windows_test.py WORKBENCH MAKE_INSTALLATION [APP]...

In the measurement application the surface-point windows open only after
the panel's command, which the test finds through the accessibility bus
(python3-gi, gir1.2-atspi-2.0, at-spi2-core, dbus) and clicks.

Exits 77 (skipped) when Xvfb, openbox, xdotool, xwininfo, xprop or the
accessibility bus is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN = (1600, 1000)
SMALL_SCREEN = (1024, 768)
MIN_SIDE = 100
# The side windows each application shows at start, by window title: the
# correction panel; the punch results (whose design title is "Form1"); the
# measurement shows only the box of its missing machine.
EXPECTED = {
    17: [r"^Correcci[oó]n de [Cc]urvas$"],
    20: [r"^Form1$"],
    22: [],
}
# The measurement's surface-point command: the general page's button, then
# the measuring page's (the installation's language is Spanish), and the
# windows it opens: the surface-point panel, the manual point entry and the
# read-out.
SURFACE_POINTS = ("Medici\u00f3n", "Puntos superficie")
SURFACE_WINDOWS = [r"^Punto Superficie$", r"^Sin M\u00e1quina$", r"^Resultados$"]
# In the correction application, after the user has moved the correction
# panel: the View menu's items that open the measured-points grid and the
# association panel, and the windows they open.
MOVED_PANEL_TO = (300, 200)
VIEW_ITEMS = ("Puntos medidos", "Asociaci\u00f3n de curvas")
VIEW_WINDOWS = [r"^Puntos de correcci\u00f3n$", r"^Asociar Curvas$"]
TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "dbus-run-session")
# Set once the test runs on a session bus of its own.
OWN_BUS = "DESKTOP_WINDOWS_OWN_BUS"


def accessibility():
    """The accessibility registry's desktop, the bus started; None without it."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError):
        return None
    desktop = Atspi.get_desktop(0)
    desktop.get_child_count()  # starts the accessibility bus before the program
    return Atspi, desktop


def push_button(a11y, pid, name):
    """The screen rectangle of the program's shown push button called `name`."""
    return extents(a11y, pid, "push button", name)


def choose_menu_item(a11y, pid, name):
    """Chooses the program's menu item called `name`, as a click on it would;
    True once done."""
    def chosen(o):
        o.do_action(0)
        return True
    return control(a11y, pid, "menu item", name, chosen)


def extents(a11y, pid, role, name=None):
    """The screen rectangle of the program's first shown control of `role`
    (called `name`, when given)."""
    Atspi = a11y[0]
    def shown(o):
        e = o.get_extents(Atspi.CoordType.SCREEN)
        return (e.x, e.y, e.width, e.height) if e.width > 0 and e.height > 0 else None
    return control(a11y, pid, role, name, shown)


def registered(a11y):
    """The processes of the applications the accessibility bus knows."""
    desktop = a11y[1]
    found = []
    for i in range(desktop.get_child_count()):
        try:
            found.append(desktop.get_child_at_index(i).get_process_id())
        except Exception as e:  # an application that went away
            found.append(str(e)[:60])
    return found


def control(a11y, pid, role, name, take):
    """What `take` makes of the program's first control of `role` called
    `name` (any, when None) for which it gives something."""
    desktop = a11y[1]
    def walk(o, depth):
        if depth > 14:
            return None
        try:
            if o.get_role_name() == role and name in (None, o.get_name()):
                found = take(o)
                if found:
                    return found
            for i in range(o.get_child_count()):
                found = walk(o.get_child_at_index(i), depth + 1)
                if found:
                    return found
        except Exception:  # a window that went away while it was walked
            return None
        return None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        found = walk(app, 0)
        if found:
            return found
    return None


def run(args, env, check=True):
    out = subprocess.run(args, env=env, capture_output=True, text=True, timeout=30)
    if check and out.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), out.stderr.strip()))
    return out.stdout


def wait_for(what, probe, timeout=40.0, facts=None):
    end = time.time() + timeout
    while time.time() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what + ("; windows: %r" % (facts(),) if facts else ""))


def stop(p, grace):
    """Ends a process this test started, by its own handle."""
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(grace)
        except subprocess.TimeoutExpired:
            p.kill()


class Display:
    def __init__(self, work, screen):
        self.work = work
        self.screen = screen
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "%dx%dx24" % screen],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        number = b""
        with os.fdopen(rfd, "rb") as r:
            while not number.endswith(b"\n"):
                c = r.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            raise RuntimeError("Xvfb gave no display")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.env["XDG_RUNTIME_DIR"] = work
        # A settings store of the run's own: the placement a run keeps at its
        # end is neither read from nor left in the user's.
        self.env["XDG_CONFIG_HOME"] = os.path.join(work, "config%dx%d" % screen)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("openbox", lambda: "window id" in run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env, check=False))

    def close(self):
        for p in (self.wm, self.xvfb):
            stop(p, 5)


def prop(env, win, name):
    return run(["xprop", "-id", win, name], env, check=False)


def clients(env, pid):
    """The program's shown windows, bottom to top, with their facts; a
    message box is a dialog, a side window is not."""
    out = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env, check=False)
    found = []
    for win in re.findall(r"0x[0-9a-f]+", out):
        p = re.search(r"= (\d+)", prop(env, win, "_NET_WM_PID"))
        if not p or int(p.group(1)) != pid:
            continue
        info = run(["xwininfo", "-id", win], env, check=False)
        if "IsViewable" not in info:
            continue
        geo = {k: int(re.search(k + r":\s+(-?\d+)", info).group(1))
               for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        t = re.search(r'= "(.*)"', prop(env, win, "_NET_WM_NAME"))
        tr = re.search(r"window id # (0x[0-9a-f]+)", prop(env, win, "WM_TRANSIENT_FOR"))
        found.append({"id": int(win, 16), "title": t.group(1) if t else "",
                      "x": geo["Absolute upper-left X"], "y": geo["Absolute upper-left Y"],
                      "w": geo["Width"], "h": geo["Height"],
                      "box": "_NET_WM_WINDOW_TYPE_DIALOG" in prop(env, win, "_NET_WM_WINDOW_TYPE"),
                      "transient_for": int(tr.group(1), 16) if tr else None})
    return found


def geometry(env, win):
    info = run(["xwininfo", "-id", hex(win)], env, check=False)
    return {k: int(re.search(n + r":\s+(-?\d+)", info).group(1))
            for k, n in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                         ("w", "Width"), ("h", "Height"))}


def frame_rect(env, win):
    """A client's frame, title bar included, as (x, y, w, h)."""
    g = geometry(env, frame_of(env, win))
    return (g["x"], g["y"], g["w"], g["h"])


def frame_of(env, win):
    """The window manager's frame of a client: its ancestor just below the root."""
    while True:
        tree = run(["xwininfo", "-tree", "-id", hex(win)], env, check=False)
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        if not root or not parent or parent.group(1) == root.group(1):
            return win
        win = int(parent.group(1), 16)


def stacking(env):
    """The root's children bottom to top (xwininfo lists the top first)."""
    tree = run(["xwininfo", "-root", "-children"], env)
    return list(reversed([int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M)]))


def main_window(wins):
    own = [w for w in wins if w["transient_for"] is None and not w["box"]]
    return max(own, key=lambda w: w["w"] * w["h"]) if own else None


def over(a, b):
    """Whether two rectangles given as (x, y, w, h) share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_windows(env, wins, where, expected, screen=SCREEN, menu_bar=None):
    """What is wrong with the side windows and boxes among `wins`; a side
    window's frame must not lie over `menu_bar`, the main window's menu bar
    as (x, y, w, h)."""
    main = main_window(wins)
    if not main:
        return ["%s: no main window" % where]
    others = [w for w in wins if w is not main]
    sides = [w for w in others if not w["box"]]
    problems = []
    for pattern in expected:
        if not any(re.search(pattern, w["title"]) for w in sides):
            problems.append("no side window titled like %r among %s" % (pattern, [w["title"] for w in sides]))
    order = stacking(env)
    main_at = order.index(frame_of(env, main["id"]))
    for w in others:
        name = "%r" % w["title"]
        if w["transient_for"] != main["id"]:
            problems.append("%s transient for %s, not the main window %s"
                            % (name, w["transient_for"] and hex(w["transient_for"]), hex(main["id"])))
        if order.index(frame_of(env, w["id"])) < main_at:
            problems.append(name + " is below the main window")
        if w["x"] < 0 or w["y"] < 0 or w["x"] + w["w"] > screen[0] or w["y"] + w["h"] > screen[1]:
            problems.append("%s at %d,%d %dx%d is off the screen" % (name, w["x"], w["y"], w["w"], w["h"]))
        f = geometry(env, frame_of(env, w["id"]))
        if f["y"] < 0 or f["x"] < 0:
            problems.append("%s has its frame at %d,%d: its title bar is off the screen" % (name, f["x"], f["y"]))
    for w in sides:
        name = "%r" % w["title"]
        if w["w"] < MIN_SIDE or w["h"] < MIN_SIDE:
            problems.append("%s is %dx%d" % (name, w["w"], w["h"]))
        if w["title"] in ("", "workbench", "ktr-workbench"):
            problems.append("a side window has the raw title %r" % w["title"])
        if menu_bar:
            f = frame_rect(env, w["id"])
            if over(f, menu_bar):
                problems.append("%s, its frame at %r, lies over the main window's menu bar at %r"
                                % (name, f, menu_bar))
    for i, a in enumerate(sides):
        for b in sides[i + 1:]:
            if over(*[(v["x"], v["y"], v["w"], v["h"]) for v in (a, b)]):
                problems.append("%r lies over %r" % (a["title"], b["title"]))
    return ["%s: %s" % (where, p) for p in problems]


def click(env, x, y):
    run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env)
    time.sleep(0.7)


def key_to(env, win, key):
    run(["xdotool", "windowactivate", "--sync", str(win)], env, check=False)
    time.sleep(0.3)
    run(["xdotool", "key", key], env)


def pointer_window(env, x, y):
    """The window under the screen point x, y: a client or its frame."""
    out = run(["xdotool", "mousemove", "--sync", str(x), str(y), "getmouselocation", "--shell"], env)
    return int(re.search(r"WINDOW=(\d+)", out).group(1))


def one_application(bin_path, make_inst, app, display, work, a11y):
    size = "%dx%d" % display.screen
    drive = os.path.join(work, "drive_c%d_%s" % (app, size))
    run([make_inst, drive], display.env)
    with open(os.path.join(drive, "K_T_R", "data", "lisdeapli.dat"), "wb") as f:
        f.write(b"%d SI 'desktop\r\n" % app)
    env = dict(display.env, KTR_DRIVE_C=drive, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(os.path.join(work, "run%d_%s.log" % (app, size)), "w")
    prog = subprocess.Popen([bin_path], env=env, stdout=log, stderr=log)
    now = lambda: clients(env, prog.pid)
    problems = []
    try:
        def ready():
            wins = now()
            main = main_window(wins)
            if not main or main["w"] < 400:
                return None
            sides = [w for w in wins if w is not main and not w["box"]]
            return main if len(sides) >= len(EXPECTED[app]) else None
        main = wait_for("the main window of application %d" % app, ready)
        time.sleep(1.5)  # the start-up's last moves
        where = lambda what: "app %d on %s, %s" % (app, size, what)
        bar = wait_for(where("the main window's menu bar"), lambda: extents(a11y, prog.pid, "menu bar"), 20,
                       lambda: (prog.pid, registered(a11y)))
        check = lambda what, expected: check_windows(env, now(), where(what), expected, display.screen, bar)
        problems += check("at start", EXPECTED[app])

        # A box the start-up shows (the measurement's missing machine) is
        # clicked and answered first.
        for b in [w for w in now() if w["box"]]:
            click(env, b["x"] + b["w"] // 2, b["y"] + 8)
            problems += check("start-up box clicked", EXPECTED[app])
            key_to(env, b["id"], "Return")
            wait_for("the start-up box to close", lambda: all(w["id"] != b["id"] for w in now()), 15)

        # The first menu answers a click at once: no side window covers it.
        first = wait_for("the menu 'Ficheros'", lambda: extents(a11y, prog.pid, "menu item", "Ficheros"), 20)
        under = pointer_window(env, first[0] + first[2] // 2, first[1] + first[3] // 2)
        if under not in (main["id"], frame_of(env, main["id"])):
            problems.append(where("'Ficheros' lies under %r, not the main window" % next(
                (w["title"] for w in now() if w["id"] == under), hex(under))))

        expected = EXPECTED[app]
        if app == 22:
            for name in SURFACE_POINTS:
                at = wait_for("the panel button %r" % name, lambda: push_button(a11y, prog.pid, name), 20)
                click(env, at[0] + at[2] // 2, at[1] + at[3] // 2)
            expected = EXPECTED[app] + SURFACE_WINDOWS
            wait_for("the surface-point windows", lambda: all(
                any(re.search(p, w["title"]) for w in now()) for p in SURFACE_WINDOWS), 20, now)
            time.sleep(1)
            print("app 22, surface points: %s" % sorted(w["title"] for w in now()))
            problems += check("surface points", expected)

        if app == 17:
            # The user moves the correction panel, then opens the grid and the
            # association panel: they open framed, beside it, below the menus.
            # The panel, not the main window, whose title differs only in a capital.
            wins = now()
            panel = next(w for w in wins if w is not main_window(wins) and re.search(EXPECTED[17][0], w["title"]))
            run(["xdotool", "windowmove", "--sync", str(panel["id"])] + [str(c) for c in MOVED_PANEL_TO], env)
            time.sleep(0.5)
            for name in VIEW_ITEMS:
                wait_for("the menu item %r" % name, lambda: choose_menu_item(a11y, prog.pid, name), 20)
            expected = EXPECTED[app] + VIEW_WINDOWS
            wait_for("the windows of the View menu", lambda: all(
                any(re.search(p, w["title"]) for w in now()) for p in VIEW_WINDOWS), 20, now)
            time.sleep(1)
            problems += check("the View menu's windows", expected)

        # A click in the main window's drawing area raises it, never over its side windows.
        click(env, main["x"] + main["w"] // 2, main["y"] + main["h"] // 2)
        problems += check("main window clicked", expected)

        # The window manager's close asks a question; a click in the box and
        # its No leave everything as it was.
        key_to(env, main["id"], "alt+F4")
        b = wait_for("the question of the close", lambda: next((w for w in now() if w["box"]), None), 15, now)
        click(env, b["x"] + b["w"] // 2, b["y"] + 8)
        problems += check("question clicked", expected)
        key_to(env, b["id"], "Escape")
        wait_for("the question to close", lambda: all(w["id"] != b["id"] for w in now()), 15, now)
        time.sleep(0.5)
        assert prog.poll() is None, "app %d ended on a No" % app
        problems += check("question answered", expected)
    finally:
        stop(prog, 20)
        log.close()
    return problems


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("skipped: missing " + " ".join(missing))
        return 77
    if not os.environ.get(OWN_BUS):
        # A session bus of the test's own, which the accessibility bus needs,
        # and a runtime folder of its own, where the accessibility bus keeps
        # its socket: in the shared default folder another session's bus
        # took the socket's place, or removed it when it ended, and the
        # program then spoke to a bus the test did not hear.
        runtime = tempfile.mkdtemp(prefix="desktop-windows-bus-")
        env = dict(os.environ, **{OWN_BUS: "1", "XDG_RUNTIME_DIR": runtime})
        try:
            return subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env).returncode
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    apps = [int(a) for a in sys.argv[3:]] or sorted(EXPECTED)
    work = tempfile.mkdtemp(prefix="desktop-windows-")
    problems = []
    # The correction application again on a small screen, where its three
    # side windows and the main window's menus leave little room.
    runs = [(SCREEN, apps)] + ([(SMALL_SCREEN, [17])] if 17 in apps else [])
    a11y = None
    for screen, on_it in runs:
        display = Display(work, screen)
        try:
            os.environ["DISPLAY"] = display.env["DISPLAY"]
            a11y = a11y or accessibility()
            if not a11y:
                print("skipped: no accessibility bus (python3-gi, gir1.2-atspi-2.0, at-spi2-core)")
                return 77
            for app in on_it:
                problems += one_application(sys.argv[1], sys.argv[2], app, display, work, a11y)
        finally:
            display.close()
    for p in problems:
        print(p)
    if not problems:
        shutil.rmtree(work, ignore_errors=True)
        print("side windows of %s: transient for the main window, above it, usable" % apps)
        return 0
    print("logs kept in " + work)
    return 1


if __name__ == "__main__":
    sys.exit(main())
