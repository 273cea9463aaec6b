#!/usr/bin/env python3
"""The trap check on one-file trees: each case is a source of src/ and whether
the check lists it."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-traps")

# (its text, whether the check lists it)
CASES = [
    ('connect(b, &QPushButton::clicked, this, [this] { Command1_Click(); });', True),
    ('connect(b, &QPushButton::clicked, this, rt::trapped("Command1_Click ", [this] { Command1_Click(); }));', False),
    ('connect(g, &QTableWidget::cellClicked, g,\n  rt::trapped<int, int>("flex1_Click ", [](int r, int c) { click(r, c); }));', False),
    ('connect(a, &QAction::triggered, &v, handler);', True),
    ('connect(a, &QAction::triggered, &v, rt::trapped(click_name(a), handler));', False),
    # The toolkit's own slots raise none of the program's errors.
    ('connect(t, &QTimer::timeout, w, &QWidget::close);', False),
    ('connect(t, &QTimer::timeout, w, &Form::Timer1_Timer);', True),
    ('// no trap: a flag the job reads\nconnect(box, &QDialog::rejected, [job] { job->stop = true; });', False),
    # A marker two lines up excuses nothing.
    ('// no trap: a flag\n\nconnect(box, &QDialog::rejected, [job] { job->stop = true; });', True),
    # Words in comments and texts are not code.
    ('// connect(a, &QAction::triggered, &v, handler);\nconst char* s = "connect(a, b, c)";', False),
    ('bool F::eventFilter(QObject* w, QEvent* e) {\n  if (e->type() == QEvent::MouseMove) Label1_MouseMove(1);\n  return false;\n}', True),
    ('bool F::eventFilter(QObject* w, QEvent* e) {\n  rt::trapped("Label1_MouseMove ", [] { Label1_MouseMove(1); })();\n  return false;\n}', False),
    ('bool eventFilter(QObject* w, QEvent* e) override {\n  rt::Trap t("Form_Event ");\n  t([&] { go(e); });\n  return false;\n}', False),
    ('// no trap: layout alone\nbool eventFilter(QObject* w, QEvent* e) override { fit(); return false; }', False),
]


def main():
    failures = []
    for text, listed in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "forms"))
            with open(os.path.join(root, "src", "forms", "panel.cpp"), "w") as f:
                f.write("void bind() {\n" + text + "\n}\n")
            r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            named = "src/forms/panel.cpp:" in r.stdout
            if named != listed or (r.returncode != 0) != listed:
                failures.append(f"{text!r}: listed {named}, exit {r.returncode}, expected listed {listed}\n{r.stdout}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
