// Reading throughput of the file readers: a generated 100 MB VDA-FS file of
// curves into the geometry store, and a 10^6-line ISO program beside the
// standalone interpreter rs274 on the same file (when it is installed).
// Files are made under the system's temporary folder; the VDA-FS file is kept
// for later runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "frame/state.h"
#include "cad_io/nc_read.h"
#include "cad_io/vda_import.h"
#include "frame/working_files.h"
#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "support/long_iso_program.h"
#include "runtime/trap.h"

namespace {

// A stand-in message table of empty texts, as registration fetches a label
// by number.
constexpr frame::TempFile kStandInTexts{"texts.dat", frame::kMessageTableFile};

namespace fs = std::filesystem;

fs::path folder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "cad_io_bench";
    fs::create_directories(d);
    rt::set_path_resolver([d](const std::string& p) { return d / p.substr(p.find_last_of('\\') + 1); });
    rt::set_reporter([](int&, std::string&) { return 5; });
    return d;
  }();
  return dir;
}

// Curves of four cubic segments on 80-column cards with sequence numbers.
const fs::path& vda_file() {
  static const fs::path f = [] {
    const fs::path p = folder() / "curves.vda";
    // Made once; later runs read the same file.
    std::error_code ec;
    if (fs::file_size(p, ec) >= 100'000'000 && !ec) return p;
    std::ofstream o(p, std::ios::binary);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> v(-500, 500);
    long seq = 1;
    auto card = [&](const std::string& text) {
      std::string c = text;
      c.resize(72, ' ');
      char s[16];
      std::snprintf(s, sizeof s, "%08ld", (seq++) * 10 % 100000000);
      o << c << s << "\r\n";
    };
    card("H = HEADER / 1");
    card("generated for the benchmark");
    for (long n = 1; fs::file_size(p) < 100'000'000 || n % 1000 != 1; ++n) {
      card("C" + std::to_string(n) + " = CURVE / 4, 0., 1., 2., 3., 4.,");
      for (int s = 0; s < 4; ++s) {
        std::string line = " 4,";
        for (int a = 0; a < 3; ++a) {
          for (int i = 0; i < 4; ++i) {
            char b[32];
            std::snprintf(b, sizeof b, "%.6f,", v(gen) / (i + 1));
            if (line.size() + std::strlen(b) > 72) {
              card(line);
              line = " ";
            }
            line += b;
          }
        }
        if (s == 3) line.pop_back();
        card(line);
      }
      if (n % 1000 == 0) o.flush();
    }
    return p;
  }();
  return f;
}

void fresh_store() {
  rt::files().close_all();
  fs::remove(folder() / "geo.boe");
  fs::remove(folder() / "curvas.par");
  rt::files().open_random(frame::kGeoStoreFile, frame::kGeoStore, 8);
  rt::files().open_binary(frame::kGeoStoreBytesFile, frame::kGeoStore);
  // A message table of empty texts, as registration fetches a label by number.
  rt::files().open_random(kStandInTexts.channel, kStandInTexts, 90);
  for (int r = 1; r <= 500; ++r) rt::files().put(kStandInTexts.channel, r, "#" + std::string(89, ' '));
  frame::state().geo_header_length = 15;
  frame::state().real_settings[frame::kVanishingLength] = 1e-6;
  geometry::model() = {};
  geometry::Model& g = geometry::model();
  g.curve_table_width = 15, g.curve_real_width = 10, g.curve_state_width = 26, g.curve_end_width = 26;
  geometry::set_curve_rows(10);
  geometry::crea_vmatri();
}

void BM_VdaIntoStore(benchmark::State& state) {
  const fs::path f = vda_file();
  const double bytes = double(fs::file_size(f));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_store();
    state.ResumeTiming();
    cad_io::LineReader in(f);
    std::string error;
    int64_t line = 0;
    auto statements = cad_io::read_vda_statements(in, error, line);
    cad_io::VdaImport out;
    cad_io::VdaImportSettings s;
    if (state.range(0) == 0) {
      // Records into the store in one write; no registration of the rows.
      out.index = cad_io::index_vda(statements, s.keywords);
      cad_io::VdaOptions o;
      o.start_record = 1;
      out.result = cad_io::convert_vda(statements, out.index, o);
      geometry::geo_put_run(1, out.result.records);
    } else {
      cad_io::store_vda(std::move(statements), s, out);
    }
    benchmark::DoNotOptimize(out.result.curves);
  }
  state.counters["MB/s"] = benchmark::Counter(bytes * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_VdaIntoStore)->Arg(0)->Arg(1)->ArgNames({"registered"})->Unit(benchmark::kMillisecond)->Iterations(2);

const fs::path& iso_file() {
  static const fs::path f = [] {
    const fs::path p = folder() / "million.ngc";
    testing_support::write_long_iso_program(p);
    return p;
  }();
  return f;
}

void BM_Iso1MLines(benchmark::State& state) {
  const fs::path f = iso_file();
  size_t moves = 0;
  for (auto _ : state) {
    cad_io::LineReader in(f);
    const cad_io::NcProgram p = cad_io::read_iso(in, {});
    moves = p.moves.size();
    benchmark::DoNotOptimize(moves);
  }
  state.counters["moves"] = double(moves);
  // The interpreter on the same file, wall time of one run.
  if (std::system("command -v rs274 >/dev/null 2>&1") == 0) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("rs274 -g '" + f.string() + "' > /dev/null 2>&1").c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc == 0) state.counters["rs274_ms"] = s * 1000;
  }
}
BENCHMARK(BM_Iso1MLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same read with every arc traced into its points (chord tolerance
// 0.005), as the tool-path writer takes them.
void BM_Iso1MLinesTraced(benchmark::State& state) {
  const fs::path f = iso_file();
  size_t points = 0;
  for (auto _ : state) {
    cad_io::LineReader in(f);
    const cad_io::NcProgram p = cad_io::read_iso(in, {});
    std::vector<geometry::Vec3> arc;
    std::array<double, 3> at{};
    points = 0;
    for (const cad_io::NcMove& m : p.moves) {
      if (m.code >= 2) {
        arc.clear();
        cad_io::arc_move_points(cad_io::vec3(at), m, {}, arc);
        points += arc.size();
      }
      if (m.code >= 0) at = m.xyz;
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["arc points"] = double(points);
}
BENCHMARK(BM_Iso1MLinesTraced)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
