// 10^6 preliminary points of a machining run written through ponereg44_new
// on a fresh drive, between the run's opening and closing of its files:
//   preliminary_path_bench [COUNT]
// prints the wall time of the whole run and the files' sizes.

#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/command_state.h"
#include "geometry/model.h"
#include "machining/path_records.h"
#include "machining/path_writers.h"
#include "machining/state.h"
#include "support/test_drive.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication qapp(argc, argv);  // the drive's installation draws its pictures
  const long count = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  testing_support::TestDrive drive;
  frame::command_state().current_command = 39;
  geometry::model().current_radius = 6;
  const auto t0 = std::chrono::steady_clock::now();
  machining::begin_preliminary_path();
  for (long i = 0; i < count; ++i) {
    const double a = double(i) * 1e-4;
    machining::state().segment_tag = double(i / 100);
    machining::ponereg44_new(0, 0, 29, 100 * std::cos(a), 100 * std::sin(a), -1, 1000 * std::cos(a),
                             1000 * std::sin(a), int(i / 100) + 1, 1, 106 * std::cos(a + 1e-4),
                             106 * std::sin(a + 1e-4), -1);
  }
  machining::end_preliminary_path();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ld ponereg44_new calls: %.3f s; regs44prev.dat %zu bytes, regs44prev.tad %zu bytes\n", count, s,
              drive.read(machining::kPrevMovesFile.path()).size(), drive.read(machining::kPrevGroupsFile.path()).size());
  return 0;
}
