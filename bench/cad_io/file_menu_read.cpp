// An NC program or a VDA-FS file read through the File menu as the user
// reads it (dialog answer, reader, store or tool-path files, repaint fitted
// to the result, marks) in the general application on a fresh drive,
// offscreen:
//   file_menu_read iso|tnc|vda [FILE]
// prints the read's own wall time (and for VDA-FS the rate in MB/s); for a
// program the process as a whole sets it beside the standalone interpreter
// (rs274 -g PROGRAM) on the same file. Without FILE it writes the 10^6-line
// ISO program of cad_io_bench, or a VDA-FS file of 10^6 short curves (one
// straight segment each, fixed 80-column records), under the system's
// temporary folder and reads that.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "startup/start.h"
#include "cad_io/file_menu.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "frame/settings_files.h"
#include "frame/working_files.h"
#include "million_iso.h"
#include "support/test_drive.h"

namespace {

std::string million_lines() {
  const auto p = std::filesystem::temp_directory_path() / "million_menu.ngc";
  bench_cad_io::write_million_line_program(p);
  return p.string();
}

// 10^6 curves of one straight segment each, in 80-column records.
std::string million_curves() {
  const auto p = std::filesystem::temp_directory_path() / "million_curves.vda";
  if (std::filesystem::exists(p)) return p.string();
  std::ofstream out(p, std::ios::binary);
  long seq = 0;
  auto card = [&](const std::string& text) {
    char line[96];
    std::snprintf(line, sizeof line, "%-72s%08ld\r\n", text.c_str(), ++seq * 10);
    out << line;
  };
  card("MILLION = HEADER / 1");
  card("SENDING SYSTEM     : BENCHMARK");
  for (int k = 1; k <= 1000000; ++k) {
    const double x = k % 1000, y = k / 1000;
    char name[16], body[96];
    std::snprintf(name, sizeof name, "C%07d", k);
    std::snprintf(body, sizeof body, "%s= CURVE/1,0.,1.,2,%.1f,0.5,%.1f,0.25,0.,0.", name, x, y);
    card(body);
  }
  card("MILLION = END");
  return p.string();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const std::string kind = argc > 1 ? argv[1] : "iso";
  const bool tnc = kind == "tnc", vda = kind == "vda";
  const std::string program = argc > 2 ? argv[2] : vda ? million_curves() : million_lines();
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  drive.boxes().queue(rt::Bytes(program));
  const auto t0 = std::chrono::steady_clock::now();
  cad_io::leevda_Click(vda ? 1 : tnc ? 4 : 3);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (vda) {
    const double mb = double(std::filesystem::file_size(program)) / 1e6;
    std::printf("VDA-FS read through the menu: %.3f s for %.1f MB, %.1f MB/s, %d curves\n", s, mb, mb / s,
                geometry::model().curve_count);
  }
  std::printf("read through the menu: %.3f s, %d tool-path records, %zu boxes\n", s, frame::state().int_settings[54],
              drive.boxes().records().size());
  std::fflush(stdout);
  // The forms are static and outlive the application object: leave without
  // running their destructors.
  std::_Exit(0);
}
