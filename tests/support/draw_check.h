#pragma once
// Reading an IGES or VDA-FS file back with OpenCASCADE's DRAW harness in
// batch mode (scripts/draw), and the distance of a point to a chain of Bezier segments
// for comparing what it read with what was written.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

using Point3 = std::array<double, 3>;
using BezierPoles = std::vector<Point3>;

inline bool draw_available() {
  return std::system("command -v DRAWEXE >/dev/null 2>&1 || command -v occt-draw >/dev/null 2>&1") == 0;
}

// What DRAW made of an IGES file: its check of the file, 11 points along
// each edge (ends included), and the dumps of its vertices.
struct DrawReading {
  bool ran = false;
  std::string log;
  std::vector<std::vector<Point3>> edges;
};

// Runs a DRAW script in batch mode; false when DRAW failed. `log` is all it
// printed.
inline bool run_draw(const std::string& script, std::string& log) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("draw_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "read.tcl") << script;
  const std::string out = (dir / "out.txt").string();
  const std::string draw = std::string(KTR_SOURCE_DIR) + "/scripts/draw";
  const bool ran = std::system((draw + " " + (dir / "read.tcl").string() + " > " + out + " 2>&1").c_str()) == 0;
  std::stringstream ss;
  ss << std::ifstream(out).rdbuf();
  log = ss.str();
  fs::remove_all(dir);
  return ran;
}

inline DrawReading draw_read_iges(const std::filesystem::path& iges) {
  DrawReading r;
  std::ostringstream script;
  script << "pload MODELING XSDRAW\n"
         << "igesread " << iges.string() << " checked *\n"
         << "puts [data c]\n"
         << "puts [tpstat c]\n"
         << "igesbrep " << iges.string() << " r *\n"
         << "explode r e\n"
         << "foreach e [directory r_*] {\n"
         << "  mkcurve c $e\n  bounds c t1 t2\n"
         << "  for {set i 0} {$i <= 10} {incr i} {\n"
         << "    cvalue c [expr {[dval t1] + $i * ([dval t2] - [dval t1]) / 10.0}] x y z\n"
         << "    puts [format \"EDGE %s %.17g %.17g %.17g\" $e [dval x] [dval y] [dval z]]\n"
         << "  }\n}\n"
         << "explode r v\n"
         << "foreach v [directory r_*] { puts \"VERTEX [dump $v]\" }\n";
  r.ran = run_draw(script.str(), r.log);
  std::istringstream lines(r.log);
  std::string l, last;
  while (std::getline(lines, l)) {
    if (l.rfind("EDGE ", 0) != 0) continue;
    std::istringstream ls(l.substr(5));
    std::string name;
    Point3 p{};
    ls >> name >> p[0] >> p[1] >> p[2];
    if (name != last) r.edges.emplace_back();
    last = name;
    r.edges.back().push_back(p);
  }
  return r;
}

// What DRAW made of a VDA-FS file (tests/support/vda_draw.tcl): per
// statement name its points in file order (a POINT's one, a CURVE's and a
// CONS's 11 a segment), and the FACE and MEMBER lines as printed.
struct DrawVdaReading {
  bool ran = false;
  std::string log;
  std::vector<std::string> order;  // "KIND NAME", first appearance
  std::map<std::string, std::vector<Point3>> points;  // by "KIND NAME"
  std::vector<std::string> faces, members;
};

inline DrawVdaReading draw_read_vda(const std::filesystem::path& vda) {
  DrawVdaReading r;
  r.ran = run_draw("set vda_file {" + vda.string() + "}\nsource {" + KTR_SOURCE_DIR + "/tests/support/vda_draw.tcl}\n",
                   r.log);
  std::istringstream lines(r.log);
  std::string l;
  while (std::getline(lines, l)) {
    std::istringstream ls(l);
    std::string kind, name;
    ls >> kind >> name;
    if (kind == "FACE") r.faces.push_back(l);
    if (kind == "MEMBER") r.members.push_back(l);
    if (kind != "POINT" && kind != "CURVE" && kind != "CONS") continue;
    std::string skip;
    if (kind == "CONS") ls >> skip >> skip;  // its surface and curve
    if (kind != "POINT") ls >> skip >> skip;  // segment and step
    Point3 p{};
    ls >> p[0] >> p[1] >> p[2];
    const std::string key = kind + " " + name;
    if (!r.points.count(key)) r.order.push_back(key);
    r.points[key].push_back(p);
  }
  return r;
}

inline Point3 bezier_point(const BezierPoles& p, double t) {
  BezierPoles q = p;
  for (size_t r = 1; r < q.size(); ++r)
    for (size_t i = 0; i + r < q.size(); ++i)
      for (size_t a = 0; a < 3; ++a) q[i][a] = (1 - t) * q[i][a] + t * q[i + 1][a];
  return q[0];
}

inline double point_distance(const Point3& a, const Point3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The distance from p to a chain of Bezier segments.
inline double distance_to(const std::vector<BezierPoles>& chain, const Point3& p) {
  double best = 1e300;
  for (const BezierPoles& s : chain) {
    int bi = 0;
    double bd = 1e300;
    for (int i = 0; i <= 400; ++i) {
      const double d = point_distance(bezier_point(s, i / 400.0), p);
      if (d < bd) bd = d, bi = i;
    }
    double lo = std::max(0, bi - 1) / 400.0, hi = std::min(400, bi + 1) / 400.0;
    for (int k = 0; k < 100; ++k) {
      const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      if (point_distance(bezier_point(s, a), p) < point_distance(bezier_point(s, b), p)) hi = b;
      else lo = a;
    }
    best = std::min(best, point_distance(bezier_point(s, 0.5 * (lo + hi)), p));
  }
  return best;
}

}  // namespace testing_support
