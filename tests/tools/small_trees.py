"""Small source trees for the checks of tools/: a clean tree that must pass,
and cases that each add files to it and judge what the check says."""
import os
import subprocess
import sys
import tempfile


def write(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def check(tool, root):
    return subprocess.run([sys.executable, tool, root], capture_output=True, text=True)


def run(tool, clean, cases, judge):
    """cases: (files added to the clean tree, case); judge(case, result) is
    the text of a failure, or None when the case holds. Returns the exit code."""
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "clean")
        write(root, clean)
        r = check(tool, root)
        if r.returncode != 0:
            failures.append(f"clean tree refused:\n{r.stdout}")
        for n, (files, case) in enumerate(cases):
            root = os.path.join(tmp, f"case{n}")
            write(root, {**clean, **files})
            why = judge(case, check(tool, root))
            if why:
                failures.append(why)
    for f in failures:
        print(f)
    print(f"{len(cases) + 1 - len(failures)} of {len(cases) + 1} cases hold")
    return 1 if failures else 0
