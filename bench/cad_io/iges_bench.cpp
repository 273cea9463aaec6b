// Importing an IGES file of 20,000 cubic B-spline curves written by
// OpenCASCADE, into an empty geometry store with every curve registered,
// beside OpenCASCADE's own reader (igesread in its DRAW harness, batch mode)
// on the same file. Needs DRAW to write the file; skips without it.
//   build/bench/cad_io/iges_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cad_io/iges_import.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/curve_grid.h"

namespace {

// A stand-in message table of empty texts, as registration fetches a label
// by number.
constexpr frame::TempFile kStandInTexts{"texts.dat", frame::kMessageTableFile};

constexpr int kCurves = 20000;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

struct Reference {
  std::string bytes;
  double draw_ms = -1;
};

// Writes the file with DRAW once and times DRAW's own reading of it.
const Reference& reference() {
  static Reference ref = [] {
    Reference r;
    const auto dir = std::filesystem::temp_directory_path() / "cad_io_bench_ref";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "curves.igs").string();
    const std::string draw = (std::filesystem::path(KTR_SOURCE_DIR) / "scripts" / "draw").string();
    if (!std::filesystem::exists(file)) {
      std::ofstream(dir / "write.tcl") << "pload MODELING XSDRAW\nset names {}\n"
                                       << "for {set i 0} {$i < " << kCurves << "} {incr i} {\n"
                                       << "  set x [expr {($i % 200) * 10.0}]; set y [expr {($i / 200) * 10.0}]\n"
                                       << "  bsplinecurve c 3 5 0 4 1 1 2 1 3 1 4 4 "
                                          "$x $y 0 1 [expr {$x+1}] [expr {$y+2}] 0 1 [expr {$x+2}] [expr {$y-1}] 1 1 "
                                          "[expr {$x+3}] [expr {$y+3}] 0 1 [expr {$x+4}] $y 2 1 [expr {$x+5}] [expr {$y+1}] 0 1 "
                                          "[expr {$x+6}] [expr {$y-2}] 1 1\n"
                                       << "  mkedge e$i c\n  lappend names e$i\n}\n"
                                       << "eval compound $names all\nbrepiges all " << file << "\n";
      run(draw + " " + (dir / "write.tcl").string() + " 2>&1");
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    r.bytes = ss.str();
    if (r.bytes.empty()) return r;
    std::ofstream(dir / "read.tcl") << "pload MODELING XSDRAW\nset t0 [clock microseconds]\n"
                                    << "igesread " << file << " r *\n"
                                    << "puts \"READ_US [expr {[clock microseconds] - $t0}]\"\n";
    const std::string out = run(draw + " " + (dir / "read.tcl").string() + " 2>&1");
    const size_t at = out.find("READ_US ");
    if (at != std::string::npos) r.draw_ms = std::atof(out.c_str() + at + 8) / 1000.0;
    return r;
  }();
  return ref;
}

void BM_ImportIgesCurves(benchmark::State& state) {
  const Reference& ref = reference();
  if (ref.bytes.empty()) {
    state.SkipWithError("OpenCASCADE DRAW is not installed: no reference file");
    return;
  }
  int curves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench_scene::open_empty_store("cad_io_bench", 100);
    // A message table of empty texts, as registration fetches a label by number.
    rt::files().open_random(kStandInTexts.channel, kStandInTexts, 90);
    for (int r = 1; r <= 500; ++r) rt::files().put(kStandInTexts.channel, r, "#" + std::string(89, ' '));
    state.ResumeTiming();
    cad_io::IgesImportReport report;
    cad_io::iges_import_all(ref.bytes, 2, 0.01, nullptr, report);
    curves = report.curves;
  }
  state.counters["curves"] = curves;
  state.counters["draw_igesread_ms"] = ref.draw_ms;
}
BENCHMARK(BM_ImportIgesCurves)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
