// The tool path of one machining operation on a closed contour of 10,000
// segments of about 1 mm (a circle, tool radius 5 outside it), offscreen on
// a fresh drive, beside Clipper's offset of the same polygon (ClipperOffset,
// round joins, arc tolerance 0.0005) in the same binary:
//   tool_path_operation_bench [SEGMENTS [ROUNDS]]
// prints the best wall time of ROUNDS (15) runs of each phase of the job: the
// contour's segments, grid and point lines with the job driver's check of
// them, the tool path of the operation
// (mecaniza, from the prepared contour to the assembled reg44.dat element)
// and, inside it, the pass placement and the final assembly alone, then the
// trajectory check of the element; and what the operation wrote. The
// operation and Clipper's offset take turns, round by round, so that both
// meet the same load on a shared machine; the ratio is given of the best
// times and as the median of the rounds' own ratios. Every box the run
// shows is answered with its default, as the test tools answer it.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "clipper_offset.h"
#include "frame/command_state.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/contour_points.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/jobs.h"
#include "machining/path_assembly.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_path.h"
#include "machining/tool_path_records.h"
#include "machining/trajectory_check.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "support/test_drive.h"
#include "view/canvas.h"
#include "view/painting.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 5;

int rounds = 15;

double seconds(const std::function<void()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best_of(const std::function<void()>& before, const std::function<void()>& run) {
  double best = 1e300;
  for (int k = 0; k < rounds; ++k) {
    before();
    best = std::min(best, seconds(run));
  }
  return best;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  const int segments = argc > 1 ? std::max(std::atoi(argv[1]), 16) : 10'000;
  if (argc > 2) rounds = std::max(std::atoi(argv[2]), 1);
  testing_support::TestDrive drive;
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
  geometry::model().current_radius = kRadius;
  f.real_settings[frame::kGougeTolerance] = 0.01;
  f.real_settings[frame::kVanishingLength] = 0.001;
  f.real_settings[frame::kCornerJoinTolerance] = 0.5;
  f.real_settings[frame::kWorkingBoxCell] = 1;
  f.real_settings[frame::kCurveBoxMargin] = 5;
  f.active_param_9 = 2;
  f.active_param_10 = 5;
  m.tool_side = 1;
  geometry::numerics().tool_side_sign = 1;

  // The contour: a circle of `segments` chords of about 1 mm, normals out.
  const double cr = segments / (2 * kPi);
  std::vector<machining::ListPoint> list;
  std::vector<geometry::ContourPoint> points;
  for (int k = 0; k <= segments; ++k) {
    const double a = 2 * kPi * k / segments;
    list.push_back({cr * std::cos(a), cr * std::sin(a), 0, 1, std::cos(a), std::sin(a), 0, 0, 1});
    geometry::ContourPoint p;
    p.x = list.back().x, p.y = list.back().y, p.c = 1, p.s = 1, p.i = std::cos(a), p.j = std::sin(a), p.u = 1;
    p.w = k + 1;
    points.push_back(p);
  }

  const double prepare = best_of([] {}, [&] {
    machining::split_contour(list);
    machining::cuadricula();
    geometry::write_contour_points(points);
    // The job driver's check of the contour, which reads its point lines
    // before the generation does.
    machining::contour_refusal(kRadius);
  });

  // A closed contour: the lead lines start beside its first and last
  // segments, which their checks pass over (as the job driver sets them).
  f.int_settings[frame::kCurrentCurveClosed] = 1;
  m.active_range_first_segment = 1;
  m.active_range_last_segment = machining::contour_index().segment_records();

  auto fresh_output = [&] {
    f.int_settings[frame::kToolPathRecordCount] = 0;
    f.int_settings[frame::kToolPathElementCount] = 0;
    f.int_settings[frame::kMachiningFailed] = 0;
    drive.remove(machining::kToolPathPointsFile.path());
    m.repass_count = 0;
    canvas.ops.clear();
  };
  // Clipper's offset of the same polygon.
  const ClipperLib::Path poly = bench_clipper::polygon(list);
  size_t offset_points = 0;
  auto offset = [&] { offset_points = bench_clipper::first_path_points(bench_clipper::offset(poly, kRadius)); };

  // The operation and the offset in turns.
  machining::OperationOutcome outcome = machining::OperationOutcome::kFailed;
  double operation = 1e300, clipper = 1e300;
  std::vector<double> ratios;
  for (int k = 0; k < rounds; ++k) {
    fresh_output();
    const double o = seconds([&] {
      double in = 2, out = 2;
      int zones = 0;
      outcome = machining::mecaniza(in, out, 0, 1, zones, 0);
    });
    const double c = seconds(offset);
    operation = std::min(operation, o), clipper = std::min(clipper, c);
    ratios.push_back(o / c);
  }
  const int written = f.int_settings[frame::kToolPathRecordCount];
  const int path_records = int(machining::operation_path().segments.size());

  // The pass placement alone, on the same point lines after the lead-in's
  // last record.
  std::vector<rt::Bytes> text_lines;
  for (const auto& p : points)
    if (auto l = geometry::contour_point_line(p)) text_lines.push_back(*l);
  const double placement = best_of([&] {
    machining::operation_path().clear();
    machining::SegmentRecord lead;
    lead.end = {list[0].x + kRadius, list[0].y, 0};
    machining::operation_path().put_segment(1, lead);
  }, [&] {
    machining::PassPlacement a;
    a.record_count = 1;
    a.prev_x = list[0].x, a.prev_y = list[0].y;
    a.element_c = a.prev_element_c = 1;
    a.prev_normal_i = 1, a.prev_normal_j = 0;
    machining::mecaniza_1(a, text_lines);
  });

  // The final assembly alone, over the preliminary path the last operation
  // left.
  const double assembly = best_of(fresh_output, [&] {
    machining::ToolPathRecord rec;
    double x = 0, y = 0;
    machining::ponereg44_tri(rec, 29, x, y);
  });

  // The trajectory check of the element the assembly wrote, as the job
  // driver runs it (without the drawing).
  std::vector<machining::ToolPathRecord> records;
  {
    const std::string bytes = drive.read(machining::kToolPathPointsFile.path());
    for (size_t k = 0; k + machining::kToolPathSlot <= bytes.size(); k += machining::kToolPathSlot)
      records.push_back(
          machining::tool_path_point_layout.decode(std::string_view(bytes).substr(k, machining::kToolPathSlot)));
  }
  const std::vector<machining::ElementPoint> element = machining::element_points(records, 1, kRadius);
  const machining::TrajectoryLimits limits{kRadius, kRadius, kRadius + 1, f.real_settings[frame::kVanishingLength]};
  double least = 0;
  const double trajectory = best_of([] {}, [&] {
    least = machining::measure_trajectory(machining::contour_index(), element, limits).min;
  });

  // What a failed run said.
  if (outcome != machining::OperationOutcome::kDone)
    for (size_t k = 0; k < drive.boxes().count() && k < 3; ++k)
      std::printf("box: %s\n", drive.boxes().asked(k).text().c_str());
  const double job = prepare + operation + trajectory;
  const double loop = std::max(operation - placement - assembly, 0.0);
  std::printf("contour: %d segments, tool radius %g; operation %s, %d path records, %d reg44.dat records, "
              "trajectory minimum %.4f, %d boxes answered by default\n",
              segments, kRadius,
              outcome == machining::OperationOutcome::kDone ? "done"
              : outcome == machining::OperationOutcome::kFailed ? "FAILED" : "cancelled",
              path_records, written, least, drive.boxes().unanswered());
  std::printf("tool path of the operation  %9.2f ms  (%.2f x Clipper; median of the rounds %.2f x, of %d)\n",
              operation * 1e3, operation / clipper, median(ratios), rounds);
  std::printf("  pass placement            %9.2f ms\n", placement * 1e3);
  std::printf("  segment check loop        %9.2f ms  (the rest)\n", loop * 1e3);
  std::printf("  final assembly            %9.2f ms\n", assembly * 1e3);
  std::printf("Clipper offset              %9.2f ms  (%zu points)\n", clipper * 1e3, offset_points);
  std::printf("whole job                   %9.2f ms: contour %.0f %%, tool path %.0f %% (placement %.0f %%, "
              "check loop %.0f %%, assembly %.0f %%), trajectory check %.0f %%\n",
              job * 1e3, 100 * prepare / job, 100 * operation / job, 100 * placement / job, 100 * loop / job,
              100 * assembly / job, 100 * trajectory / job);
  return outcome == machining::OperationOutcome::kDone ? 0 : 1;
}
