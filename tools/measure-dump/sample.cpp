// measure-dump sample GEOMETRY
//
// Reads GEOMETRY, runs the geometry menu's item 2 (the points of the loaded
// geometry) and prints one line per element sampled:
//   {"kind":"sample","element":n,"name":...,"xyz":[..],"normal":[..],"colour":10}
// and one per element skipped: {"kind":"skipped","element":n,"error":...}.

#include <cstdio>
#include <string>

#include "cad_io/file_menu.h"
#include "geometry_input.h"
#include "measurement/geometry_points.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"

int run_sample(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: measure-dump sample GEOMETRY\n");
    return 2;
  }
  toolkit::Session run(argc, argv);
  if (!run.start(22, startup::start_program)) return 1;
  if (!read_geometry(run, argv[2])) return 1;
  if (!run.run("the geometry points", [] { cad_io::opci_medicion_Click(2); })) return 1;
  const measurement::GeometryPoints found = measurement::geometry_points();
  for (const measurement::GeometryPoint& p : found.points)
    toolkit::Line("sample")
        .integer("element", p.element)
        .text("name", p.name)
        .point("xyz", geometry::triple_of(p.point))
        .point("normal", geometry::triple_of(p.normal))
        .integer("colour", 10)
        .print();
  for (const auto& [n, why] : found.skipped) toolkit::Line("skipped").integer("element", n).text("error", why).print();
  return 0;
}
