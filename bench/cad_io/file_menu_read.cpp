// An NC program read through the File menu as the user reads it (dialog
// answer, reader, tool-path files, repaint fitted to the result, marks) in
// the general application on a fresh drive, offscreen:
//   file_menu_read iso|tnc PROGRAM
// prints the read's own wall time; the process as a whole sets it beside
// the standalone interpreter (rs274 -g PROGRAM) on the same file. Without
// PROGRAM it writes the 10^6-line ISO program of cad_io_bench to
// million_menu.ngc under the system's temporary folder and reads that.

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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const bool tnc = argc > 1 && std::string(argv[1]) == "tnc";
  const std::string program = argc > 2 ? argv[2] : million_lines();
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "2 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  drive.boxes().queue(rt::Bytes(program));
  const auto t0 = std::chrono::steady_clock::now();
  cad_io::leevda_Click(tnc ? 4 : 3);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("read through the menu: %.3f s, %d tool-path records, %zu boxes\n", s, frame::state().int_settings[54],
              drive.boxes().records().size());
  std::fflush(stdout);
  // The forms are static and outlive the application object: leave without
  // running their destructors.
  std::_Exit(0);
}
