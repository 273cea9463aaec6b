#!/usr/bin/env python3
"""The command-code check on one-file trees: each case is a source of src/
and the codes the check lists in it."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-command-codes")

# (its text, the codes listed)
CASES = [
    ("if (c.current_command == 39) run();", [39]),
    ("c.pending_command = -151;", [-151]),
    ("if (39 == state().current_command) run();", [39]),
    ("c.current_command = index == 13 ? -141 : index == 14 ? -149 : -150;", [-141, -149, -150]),
    ("c.current_command = (s.app_mode == 34 || s.active_param_8 == 1) ? 3 : 2;", [3, 2]),
    ("if (c.current_command >= 164 && c.current_command <= 178) check();", [164, 178]),
    ("if (view::is_code(c.pending_command, {139, -140, -147})) mark();", [139, -140, -147]),
    ("bool picks(int c) { return view::is_code(c, {51, -123}); }", [51, -123]),
    ("switch (c.current_command) {\n  case 115: a(); break;\n  case -67: b(); break;\n}", [115, -67]),
    # A copy of the armed code is a code wherever the file names it.
    ("const int code = c.current_command;\nif (code == 187) copy();\nvoid f(int code) { if (code == 2) g(); }", [187, 2]),
    # A one-letter copy only up to the end of its block.
    ("void f() {\n  const int p = c.pending_command;\n  if (p == 197) axis();\n}\n"
     "void g() { for (int p = 1; p <= 20; ++p) h(p); }", [197]),
    # A code handed to a function that takes one, and what a busy panel lets
    # through.
    ("commands::arm_side_step(-127, {{14, \"<<<<<<\"}});\narm_side_step(code, {});", [-127]),
    ("if (commands::panel_busy({31, -150})) return;", [31, -150]),
    # A parameter `int code` holds a code in its function's body; a lambda
    # that takes one is called with one.
    ("bool bar_code(int code) {\n  switch (code) {\n    case 217: return true;\n    default: return false;\n  }\n}",
     [217]),
    ("auto held = [&](int code) { return c.view_command == code; };\nif (held(223)) redraw();", [223]),
    ("void f() {\n  const int c = frame::command_state().current_command;\n  if (c != -135) g();\n}", [-135]),
    # A tool-path record's code is no command's.
    ("void text_line(int code, std::string_view t) { if (code == -1) t2(); }\ntext_line(-1, \"\");", []),
    # Named codes, no command, flags, other tables and words are not listed.
    ("if (c.current_command == cmd::kChain || c.pending_command == -cmd::kZoomWindowIn) go();", []),
    ("c.current_command = c.pending_command = 0;", []),
    ("if (c.command_panel_active == 1 && m.curve_pick_command == 1) go();", []),
    ("if (is_code(a.app_mode, {17, 18, 20}) && s.int_settings[19] == 3) go();", []),
    ("// current_command == 39\nconst char* t = \"current_command == 39\";", []),
    ("switch (index) {\n  case 13: a(); break;\n}", []),
]


def listed(output):
    return sorted(int(line.rsplit(" ", 1)[1]) for line in output.splitlines() if "bare command code" in line)


def main():
    failures = []
    for text, codes in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "commands"))
            os.makedirs(os.path.join(root, "src", "frame"))
            with open(os.path.join(root, "src", "commands", "panel.cpp"), "w") as f:
                f.write(text + "\n")
            # The header itself holds the numbers.
            with open(os.path.join(root, "src", "commands", "panel.h"), "w") as f:
                f.write("void arm_side_step(int code, std::vector<int> buttons);\n")
            with open(os.path.join(root, "src", "frame", "command_codes.h"), "w") as f:
                f.write("constexpr int kChain = 139;\nbool f(int command) { return command == 139; }\n")
            r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            got = listed(r.stdout)
            if got != sorted(codes) or r.returncode != (1 if codes else 0):
                failures.append(f"{text!r}: expected {sorted(codes)}, got {got} (exit {r.returncode}):\n{r.stdout}")
    for f in failures:
        print(f)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
