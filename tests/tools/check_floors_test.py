#!/usr/bin/env python3
"""The floor check on small trees: each case adds one file to a clean tree
and expects the check to pass or to name that file."""
import os
import sys

from small_trees import run

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-floors")

# A clean tree: every floor, each including what it may.
CLEAN = {
    "src/main.cpp": '#include "app/startup.h"\n',
    "src/runtime/files.h": "",
    "src/platform/drive.h": '#include "runtime/files.h"\n',
    "src/frame/state.h": '#include "platform/drive.h"\n',
    "src/geometry/model.h": '#include "frame/state.h"\n',
    "src/forms/forms.h": '#include "frame/state.h"\n#include "platform/drive.h"\n#include <QWidget>\n',
    "src/commands/panel.h": '#include "forms/forms.h"\n#include "geometry/model.h"\n',
    "src/view/scene.h": '#include "commands/panel.h"\n#include "templates/grid.h"\n',
    "src/templates/grid.h": '#include "forms/forms.h"\n',
    "src/video/state.h": '#include "templates/grid.h"\n',
    "src/startup/start.h": '#include "view/scene.h"\n#include "forms/forms.h"\n',
    "src/app/startup.h": '#include "commands/panel.h"\n#include "startup/start.h"\n',
    "tools/toolkit/session.h": '#include "forms/forms.h"\n#include "commands/panel.h"\n',
    "tools/geo-dump/main.cpp": '#include "startup/start.h"\nint main(int argc, char** argv) { return 0; }\n',
    "bench/view/view_bench.cpp": '#include "commands/panel.h"\n',
}

# (file added, its text, whether the check fails)
CASES = [
    ("src/forms/side_forms.cpp", '#include "commands/panel.h"\n', True),
    ("src/forms/side_forms.cpp", '#include "geometry/model.h"\n', True),
    ("src/forms/side_forms.h", '#include "app/startup.h"\n', True),
    ("src/forms/side_forms.cpp", '#include "forms/forms.h"\n#include "runtime/files.h"\n', False),
    ("src/geometry/store.cpp", '#include "forms/forms.h"\n', True),
    ("src/commands/menus.cpp", '#include "app/startup.h"\n', True),
    ("tools/toolkit/session.cpp", '#include "app/startup.h"\n', True),
    ("tools/geo-dump/dump.h", '#include "app/startup.h"\n', True),
    ("bench/commands/commands_bench.cpp", '#include "app/startup.h"\nvoid run();\n', True),
    ("bench/view/scene_window.cpp", '#include "app/startup.h"\nint main(int argc, char** argv) { return 0; }\n', True),
    # A program's own main() beside src/ gets no exception: it starts the
    # program through startup/, which stands below app.
    ("tools/geo-dump/main.cpp", '#include "app/startup.h"\nint main(int argc, char** argv) { return 0; }\n', True),
    ("tools/geo-dump/main.cpp", '#include "startup/start.h"\n#include "view/zoom.h"\nint main() { return 0; }\n', False),
    ("src/startup/start.cpp", '#include "app/startup.h"\n', True),
    # The subsystems' ties: a tie they share passes, a new one fails, and a
    # folder no tie names may include any subsystem.
    ("src/commands/view_calls.cpp", '#include "view/scene.h"\n', False),
    ("src/view/video_call.cpp", '#include "video/state.h"\n', True),
    ("src/cad_io/video_call.cpp", '#include "video/state.h"\n', True),
    ("src/startup/commands_call.cpp", '#include "commands/panel.h"\n', True),
    # A tie back along one the subsystems have (view -> templates) makes it
    # two-way: it fails until it is decided on.
    ("src/templates/view_call.cpp", '#include "view/scene.h"\n', True),
    ("src/newfolder/calls.cpp", '#include "commands/panel.h"\n#include "video/state.h"\n', False),
    # The file dialog is frame's to show: a subsystem that builds one or
    # shows it itself fails; frame, platform and a mere mention pass.
    ("src/templates/lists.cpp", "void f() {\n  platform::FileDialog box;\n}\n", True),
    ("src/measurement/sets.cpp", "auto p = platform::dialogs().file(box);\n", True),
    ("src/app/open.cpp", "auto p = platform::dialogs ( ) . file(box);\n", True),
    ("src/view/print.cpp", "#include <QFileDialog>\nauto p = QFileDialog::getSaveFileName();\n", True),
    ("src/frame/file_chooser.cpp", "auto p = platform::dialogs().file(platform::FileDialog{});\n", False),
    ("src/platform/dialogs.cpp", "Bytes QtDialogs::file(const FileDialog& box) { return {}; }\n", False),
    ("src/video/frames.cpp", "// not a FileDialog of its own\n/* nor dialogs().file( */\nauto p = frame::choose_file(f);\n",
     False),
]


def judge(case, r):
    rel, fails = case
    named = rel.replace("/", os.sep) in r.stdout
    if fails and (r.returncode != 1 or not named):
        return f"{rel}: expected a failure naming it, got {r.returncode}:\n{r.stdout}"
    if not fails and r.returncode != 0:
        return f"{rel}: expected a pass, got {r.returncode}:\n{r.stdout}"
    return None


def main():
    return run(CHECK, CLEAN, [({rel: text}, (rel, fails)) for rel, text, fails in CASES], judge)


if __name__ == "__main__":
    sys.exit(main())
