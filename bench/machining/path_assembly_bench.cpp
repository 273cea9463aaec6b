// The final path assembly over a preliminary path of 20,000 moves with 200
// gaps, on a fresh drive, around a circular contour of 10,000 segments:
//   path_assembly_bench [MOVES] [GAPS]
// prints the best wall time of ponereg44_tri over five runs and what it
// wrote.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/contour_extraction.h"
#include "machining/contour_segments.h"
#include "machining/path_assembly.h"
#include "machining/path_records.h"
#include "machining/path_writers.h"
#include "machining/state.h"
#include "frame/texts.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "support/test_drive.h"
#include "view/canvas.h"
#include "view/painting.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);  // the drive's installation draws its pictures
  const int moves = argc > 1 ? std::atoi(argv[1]) : 20'000;
  const int gaps = argc > 2 ? std::atoi(argv[2]) : 200;
  testing_support::TestDrive drive;
  // The drawing goes to a recording canvas, as Picture1 stands in tests
  // (the main window is never loaded here).
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  {
    rt::Trap t("bench ");
    frame::open_message_table(t, 2);
  }
  auto& f = frame::state();
  auto& m = machining::state();
  frame::command_state().current_command = 39;
  const double contour_r = 100, r = 5;
  geometry::model().current_radius = r;
  f.real_settings[frame::kGougeTolerance] = 0.01;
  f.real_settings[frame::kVanishingLength] = 1e-6;

  // The contour: a circle of 10,000 segments.
  std::vector<machining::ListPoint> circle;
  for (int k = 0; k <= 10'000; ++k) {
    const double a = 2 * M_PI * k / 10'000;
    circle.push_back({contour_r * std::cos(a), contour_r * std::sin(a), 0, 1, std::cos(a), std::sin(a), 0, 0, 0});
  }
  machining::split_contour(circle);
  machining::cuadricula();
  rt::files().close(machining::kContourSegmentsFile.channel);

  // The moves run round the circle outside it, tool centres R away; every
  // moves / gaps moves the next one starts 0.5 further on; with the gaps
  // they stay short of a whole turn, so no start lies near another move.
  const double step = 1.5 * M_PI / moves, gap = 0.5 / (contour_r + r);
  machining::begin_preliminary_path();
  double a = 0;
  for (int k = 1; k <= moves; ++k) {
    const double a0 = a, a1 = a + step;
    const double ci = std::cos(a1), sj = std::sin(a1);
    m.segment_tag = k;
    machining::ponereg44_new(0, 0, 29, contour_r * ci, contour_r * sj, 0, 1000 * ci, 1000 * sj, 1, 1,
                             (contour_r + r) * std::cos(a0), (contour_r + r) * std::sin(a0), 0);
    a = a1 + (k % (moves / gaps) == 0 ? gap : 0);
  }
  machining::end_preliminary_path();
  // The boxes over twenty groups, as the path generation writes them.
  {
    const std::string groups = drive.read(machining::kPrevGroupsFile.path());
    const size_t n = groups.size() / machining::kPathSampleSlot;
    std::string tops;
    int count = 0;
    for (size_t first = 0; first < n; first += 20) {
      const size_t last = std::min(first + 20, n);
      machining::PathSampleRecord t{1e9f, 1e9f, -1e9f, -1e9f, int(first) + 1, int(last)};
      for (size_t g = first; g < last; ++g) {
        const auto b = machining::path_sample_layout.decode(
            std::string_view(groups).substr(g * machining::kPathSampleSlot, machining::kPathSampleSlot));
        t.min_x = std::min(t.min_x, b.min_x), t.max_x = std::max(t.max_x, b.max_x);
        t.min_y = std::min(t.min_y, b.min_y), t.max_y = std::max(t.max_y, b.max_y);
      }
      tops += machining::path_sample_layout.encode(t);
      ++count;
    }
    rt::replace_file(machining::kPrevGroupBoxesFile.path(), tops);
    m.prev_pls_record_count = count;
  }
  f.int_settings[frame::kPreliminaryFirstRunCount] = moves;
  double best = 1e9;
  int written = 0, removed = 0;
  for (int run = 0; run < 5; ++run) {
    f.int_settings[frame::kToolPathRecordCount] = 0;
    f.int_settings[frame::kToolPathElementCount] = 0;
    f.int_settings[frame::kMachiningFailed] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    canvas.ops.clear();
    machining::ToolPathRecord rec;
    double x = 0, y = 0;
    const auto t0 = std::chrono::steady_clock::now();
    machining::ponereg44_tri(rec, 29, x, y);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    written = f.int_settings[frame::kToolPathRecordCount];
    const std::string out = drive.read(machining::kToolPathPointsFile.path());
    removed = 0;
    for (size_t k = 0; k + machining::kToolPathSlot <= out.size(); k += machining::kToolPathSlot)
      removed += machining::tool_path_point_layout.decode(std::string_view(out).substr(k, machining::kToolPathSlot))
                         .check_state == -2;
  }
  std::printf("ponereg44_tri, %d preliminary moves with %d gaps: %.1f ms (best of 5); %d records written, %d removed, "
              "failed %d, %zu boxes\n",
              moves, gaps, best * 1000, written, removed, f.int_settings[frame::kMachiningFailed], drive.boxes().count());
  return 0;
}
