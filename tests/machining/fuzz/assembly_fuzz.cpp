// A mutation fuzzer of the final path assembly's readers (regs44prev.dat,
// .tad and .pls through ponereg44_tri), built with gcc where the assembly,
// the grid check and the contour index are compiled under ASan and UBSan:
//   cmake -S . -B build -DKTR_ASSEMBLY_FUZZ=ON && cmake --build build --target assembly_fuzz
//   build/tests/machining/assembly_fuzz SECONDS OUT_DIR [SEED_DIR]
// Seeds are well-formed paths made here (written to OUT_DIR/seed-*) and the
// files of SEED_DIR; each run mutates one of them a few times (bytes,
// special reals at record fields, counts, lengths) and writes the input to
// OUT_DIR/current.bin first, so a crash leaves it there. Findings belong in
// tests/machining/fixtures/fuzz/assembly once mended; machining_tests
// replays them.

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assembly_input.h"
#include "frame/texts.h"
#include "runtime/trap.h"
#include "support/file_bytes.h"
#include "support/test_drive.h"
#include "view/canvas.h"
#include "view/painting.h"

namespace {

// A preliminary path round the square contour, R = 2 outside it, with gaps
// every `run` moves and, when asked, a leading run of negative side.
std::string seed_path(int moves, int run, bool leading, double inward) {
  std::string dat, tad, top;
  struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  } box;
  std::vector<machining::PathSampleRecord> groups;
  const double side = 22 - inward;
  auto at = [&](double s) {  // s from 0 to 4 round the square's offset
    const int e = int(s) % 4;
    const double t = s - std::floor(s);
    switch (e) {
      case 0: return std::pair{-side + 2 * side * t, -side};
      case 1: return std::pair{side, -side + 2 * side * t};
      case 2: return std::pair{side - 2 * side * t, side};
      default: return std::pair{-side, side - 2 * side * t};
    }
  };
  double s = 0;
  const double step = 3.5 / moves;
  for (int k = 1; k <= moves; ++k) {
    const auto [sx, sy] = at(s);
    s += step;
    const auto [ex, ey] = at(s);
    if (k % run == 0) s += 0.02;
    machining::ToolPathPrevRecord r;
    r.code = 29;
    const double nx = std::fabs(ex) > std::fabs(ey) ? (ex > 0 ? 1 : -1) : 0;
    const double ny = nx == 0 ? (ey > 0 ? 1 : -1) : 0;
    r.x = float(ex - 2 * nx), r.y = float(ey - 2 * ny);
    r.dir_x = float(1000 * nx), r.dir_y = float(1000 * ny);
    r.element_number = float(1 + k / 7);
    r.side = int16_t(leading && k <= 3 ? -1 : 1);
    r.second_x = float(sx), r.second_y = float(sy);
    dat += machining::tool_path_prev_layout.encode(r);
    if ((k - 1) % 10 == 0) groups.push_back({1e9f, 1e9f, -1e9f, -1e9f, k, k});
    auto& g = groups.back();
    g.last_record = k;
    for (auto [x, y] : {std::pair{sx, sy}, std::pair{ex, ey}}) {
      g.min_x = std::min(g.min_x, float(x)), g.max_x = std::max(g.max_x, float(x));
      g.min_y = std::min(g.min_y, float(y)), g.max_y = std::max(g.max_y, float(y));
    }
  }
  int tops = 0;
  for (size_t first = 0; first < groups.size(); first += 20) {
    machining::PathSampleRecord t{1e9f, 1e9f, -1e9f, -1e9f, int(first) + 1,
                                  int(std::min(first + 20, groups.size()))};
    for (int g = t.first_record; g <= t.last_record; ++g) {
      const auto& b = groups[size_t(g - 1)];
      t.min_x = std::min(t.min_x, b.min_x), t.max_x = std::max(t.max_x, b.max_x);
      t.min_y = std::min(t.min_y, b.min_y), t.max_y = std::max(t.max_y, b.max_y);
    }
    top += machining::path_sample_layout.encode(t);
    ++tops;
  }
  for (const auto& g : groups) tad += machining::path_sample_layout.encode(g);
  (void)box;
  return assembly_fuzz::encode(moves, tops, moves, dat, tad, top);
}

void mutate(std::string& in, std::mt19937& gen) {
  std::uniform_int_distribution<int> pick(0, 7);
  auto pos = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); };
  const int edits = 1 + int(gen() % 6);
  for (int e = 0; e < edits && !in.empty(); ++e) {
    switch (pick(gen)) {
      case 0:
      case 1:
        in[pos(in.size())] = char(gen());
        break;
      case 2:
      case 3: {  // a special real or whole number at a 4-byte field
        static const float reals[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 3e38f, -3e38f,
                                      0.0f, -0.0f, 1e-30f, 99999.0f, 2.5e9f};
        static const int32_t wholes[] = {0, -1, 1, 2, 3, 11, 21, 1 << 30, -(1 << 30), INT32_MAX, INT32_MIN};
        if (in.size() < 4) break;
        const size_t at = pos(in.size() - 3);
        if (gen() % 2) std::memcpy(&in[at], &reals[gen() % std::size(reals)], 4);
        else std::memcpy(&in[at], &wholes[gen() % std::size(wholes)], 4);
        break;
      }
      case 4: {  // one of the counts
        static const int32_t counts[] = {0, 1, 2, -1, 5, 10, 11, 20, 21, 1000, INT32_MAX, INT32_MIN};
        const int32_t v = counts[gen() % std::size(counts)];
        if (in.size() >= 12) std::memcpy(&in[4 * (gen() % 3)], &v, 4);
        break;
      }
      case 5:  // cut short
        in.resize(pos(in.size()) + 1);
        break;
      case 6:  // a 2-byte field
        if (in.size() >= 2) {
          const int16_t v = int16_t(gen() % 3 == 0 ? -30000 : int(gen() % 5) - 2);
          std::memcpy(&in[pos(in.size() - 1)], &v, 2);
        }
        break;
      default:  // a run of bytes repeated
        if (in.size() > 48) {
          const size_t from = pos(in.size() - 24), to = pos(in.size() - 24);
          std::memmove(&in[to], &in[from], 24);
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);  // the drive's installation draws its pictures
  if (argc < 3) {
    std::fprintf(stderr, "usage: assembly_fuzz SECONDS OUT_DIR [SEED_DIR]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  testing_support::TestDrive drive;
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  {
    rt::Trap t("bench ");
    frame::open_message_table(t, 2);
  }
  rt::set_reporter([](int&, std::string&) { return 5; });  // Ignore, and go on
  assembly_fuzz::square_contour();
  std::vector<std::string> seeds = {seed_path(40, 9, false, 0), seed_path(250, 30, true, 0),
                                    seed_path(60, 12, false, 1.5), seed_path(3, 5, false, 0)};
  for (size_t k = 0; k < seeds.size(); ++k)
    std::ofstream(out / ("seed-" + std::to_string(k + 1)), std::ios::binary) << seeds[k];
  if (argc > 3)
    for (const auto& e : std::filesystem::directory_iterator(argv[3]))
      if (e.is_regular_file() && e.path().filename() != "README") seeds.push_back(file_bytes(e.path()));
  std::mt19937 gen(20261218);
  const auto t0 = std::chrono::steady_clock::now();
  long runs = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
    std::string in = seeds[gen() % seeds.size()];
    mutate(in, gen);
    std::ofstream(out / "current.bin", std::ios::binary | std::ios::trunc) << in;
    canvas.ops.clear();
    assembly_fuzz::run(in);
    ++runs;
  }
  std::printf("assembly_fuzz: %ld runs in %.0f s, no fault\n", runs, seconds);
  return 0;
}
