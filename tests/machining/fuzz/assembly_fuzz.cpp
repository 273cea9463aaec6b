// A mutation fuzzer of the final path assembly's readers (regs44prev.dat,
// .tad and .pls through ponereg44_tri), built with gcc where the assembly,
// the grid check and the contour index are compiled under ASan and UBSan:
//   cmake -S . -B build -DKTR_ASSEMBLY_FUZZ=ON && cmake --build build --target assembly_fuzz
//   build/tests/machining/assembly_fuzz SECONDS OUT_DIR SEED_DIR
// Seeds are the files of SEED_DIR (tests/machining/fixtures/fuzz/assembly,
// written by fuzz/seed_assembly.py); each run mutates one of them a few times (bytes,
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
  if (argc < 4) {
    std::fprintf(stderr, "usage: assembly_fuzz SECONDS OUT_DIR SEED_DIR\n");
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
  std::vector<std::string> seeds;
  for (const auto& e : std::filesystem::directory_iterator(argv[3]))
    if (e.is_regular_file() && e.path().filename() != "README") seeds.push_back(file_bytes(e.path()));
  if (seeds.empty()) return 2;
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
