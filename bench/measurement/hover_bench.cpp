// The hover over the measured-points panel timed in the curve-correction
// application on a fresh drive, offscreen:
//   hover_bench [points] [moves]
// lays out a list of `points` measuring points (default 2,000) in both point
// files and the grid, then moves the pointer over `moves` rows (default
// 2,000), each move marking the row's point as the panel does, and prints
// the time of one move (target under 1 ms).

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/settings_files.h"
#include "frame/state.h"
#include "frame/working_files.h"
#include "measurement/misco_panel.h"
#include "startup/start.h"
#include "support/test_drive.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const int points = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int moves = argc > 2 ? std::atoi(argv[2]) : 2000;
  testing_support::TestDrive drive;
  drive.write_text(frame::kApplicationListPath.path(), "17 SI\n");
  try {
    startup::start_program();
  } catch (...) {
  }
  std::vector<correction::MeasuredPointRecord> records(static_cast<size_t>(points));
  forms::FlexGrid& g = *forms::misco().flex1;
  g.set_rows(1);
  g.set_cols(10);
  for (int i = 0; i < points; ++i) {
    auto& r = records[size_t(i)];
    r.nominal_x = r.current_x = float(i);
    r.direction_j = 1;
    const std::string n = std::to_string(i + 1);
    g.add_item(n + "\tP" + n + "\t0.5\t1\tSI\tSI");
  }
  correction::write_both_point_files(1, records);
  correction::state().correction_point_count = points;
  frame::state().app_mode = 17;
  g.resize(400, 30000);
  measurement::Flex1_MouseMove(0, 0, 10, g.row_pos(1) + 5);  // the first move reads the list
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < moves; ++k) {
    const int row = 1 + k % (points - 1);
    measurement::Flex1_MouseMove(0, 0, 10, g.row_pos(row) + 5);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("hover over %d points: %.4f ms a move (%d moves)\n", points, s * 1000 / moves, moves);
  std::fflush(stdout);
  // The forms go before the application object they live on.
  forms::unload_all_forms();
  return 0;
}
