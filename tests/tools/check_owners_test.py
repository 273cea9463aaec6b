#!/usr/bin/env python3
"""The owner check on small trees: two folders' states, and each case adds
one file (or an allow-list) and expects the check to pass or to name the
field."""
import os
import sys

from small_trees import run

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-owners")

CLEAN = {
    "src/machining/state.h": (
        "namespace machining {\n"
        "struct State {\n"
        "  int tool_side = 1;\n"
        "  // 1 or -1\n"
        "  int tool_side_sign = 1, job_counter = 1;\n"
        "  std::vector<double> radii;\n"
        "  int twice() const;\n"
        "};\n"
        "State& state();\n"
        "}\n"),
    "src/machining/jobs.cpp": (
        "namespace machining {\n"
        "void run() { State& m = state(); m.tool_side_sign = -1; ++m.job_counter; m.radii.push_back(1); }\n"
        "}\n"),
    "src/geometry/model.h": (
        "namespace geometry {\n"
        "struct Model {\n"
        "  double current_radius = 0.0;\n"
        "};\n"
        "inline Model& model() {\n"
        "  static Model m;\n"
        "  return m;\n"
        "}\n"
        "}\n"),
    "src/geometry/arcs.cpp": "namespace geometry {\nvoid arc() { model().current_radius = 2; }\n}\n",
    # Reads only: a const reference, a comparison, a read into a local.
    "src/view/scene.cpp": (
        "namespace view {\n"
        "void draw(const machining::State& m) {\n"
        "  if (machining::state().tool_side_sign == 1 && m.job_counter) {}\n"
        "  const auto& g = geometry::model(); double r = g.current_radius;\n"
        "}\n"
        "}\n"),
}

# (file added, its text, the field the check must name, or None for a pass)
CASES = [
    ("src/commands/execution.cpp", "void f() { machining::state().tool_side_sign = 1; }\n",
     "machining::State::tool_side_sign"),
    ("src/commands/execution.cpp", "void f() { auto& s = machining::state();\n  s.job_counter += 2; }\n",
     "machining::State::job_counter"),
    ("src/commands/execution.cpp", "void f(machining::State& s) { s.radii.clear(); }\n",
     "machining::State::radii"),
    ("src/app/load.cpp", "void f() { geometry::Model& g = geometry::model(); g.current_radius = 3; }\n",
     "geometry::Model::current_radius"),
    ("src/commands/execution.cpp", "void f() { ++machining::state().job_counter; }\n",
     "machining::State::job_counter"),
    ("src/commands/execution.cpp",
     "void f() { auto& m = machining::state();\n  const frame::ScopedValue a(m.tool_side, 2), b(m.job_counter, 0); }\n",
     "machining::State::job_counter"),
    ("src/commands/execution.cpp", "void f() { double a[3]; a[0] = machining::state().tool_side_sign; }\n", None),
    ("src/commands/execution.cpp", "void f() { if (machining::state().tool_side != 2) {} }\n", None),
    # A comment that assigns is no write.
    ("src/commands/execution.cpp", "// machining::state().tool_side = 2;\n", None),
    # A function of the struct is not a field.
    ("src/commands/execution.cpp", "void f() { int t = machining::state().twice(); }\n", None),
    ("tools/check-owners.allow", "geometry::Model::current_radius the IGES reader's last circle radius\n", None),
    # An allowed field is no longer written from two folders: the line is stale.
    ("tools/check-owners.allow", "machining::State::tool_side the contour code\n", "machining::State::tool_side"),
]


def judge(case, r):
    rel, field = case
    if field and (r.returncode != 1 or field not in r.stdout):
        return f"{rel}: expected a failure naming {field}, got {r.returncode}:\n{r.stdout}"
    if not field and r.returncode != 0:
        return f"{rel}: expected a pass, got {r.returncode}:\n{r.stdout}"
    return None


def files_of(rel, text):
    # The allow-list cases stand on a tree whose radius has two owners.
    if rel.endswith(".allow"):
        return {rel: text, "src/app/load.cpp": "void f() { geometry::model().current_radius = 3; }\n"}
    return {rel: text}


def main():
    return run(CHECK, CLEAN, [(files_of(rel, text), (rel, field)) for rel, text, field in CASES], judge)


if __name__ == "__main__":
    sys.exit(main())
