#pragma once
// The checks of one tool-path element (a regs44.dat record and its run of
// reg44.dat): the trajectory check veritray, which measures every feed step
// of the tool centre against the contour in memory through the segment grid
// and reports the steps that gouge, and the retract check veriretro, which
// marks where the path turns back. The geometry is kept apart from the
// files and the drawing so that tests, benchmarks and fuzzing reach it:
//   std::vector<ElementPoint> pts = element_points(records, first, radius);
//   TrajectoryReport r = measure_trajectory(contour_index(), pts, limits);

#include <optional>
#include <string>
#include <vector>

#include "machining/contour_index.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"

namespace machining {

// A record of an element that the checks walk: a point (code 1 or more) or
// a rapid (code 0), neither removed; the tool centre (a code-29 point moved
// by its direction times radius / 1000).
struct ElementPoint {
  int record = 0;
  int code = 0;
  double x = 0, y = 0, z = 0;
};

// The element's index record and its reg44.dat records, first .. last.
struct ElementRecords {
  ToolPathIndexRecord index;
  std::vector<ToolPathRecord> records;
  double radius() const { return offset_radius(index.tool_radius, index.allowance_a, index.allowance_b); }
};

// A path read from a program may carry anything: an index range outside
// reg44.dat or out of order, coordinates or directions that are not finite,
// or a code-29 direction far beyond a unit vector times 1000. The first such
// record, named by its file and number.
struct BadRecord {
  std::string file;
  long long record = 0;
};
std::optional<BadRecord> bad_element(const ElementRecords& e, int element, long long point_records);

// The points of the records (record numbers from `first_record`) in order.
std::vector<ElementPoint> element_points(const std::vector<ToolPathRecord>& records, int first_record,
                                         double radius);

// How a trajectory check judges: R, the element's radius, picks the step's
// gouging segment (below R - 0.02); the step gouges when that distance lies
// more than 0.02 inside `gouge_radius`; contour boxes within `margin` of a
// step are searched; `min_length` as real_settings 43.
struct TrajectoryLimits {
  double radius = 0, gouge_radius = 0, margin = 1, min_length = 0;
};

// A gouging step: its point (the record's tool centre), distance and the
// trms1.dat record that gave it; the segment's ends and normals (turned to
// the path) when it is longer than 0.003, for the drawing.
struct TrajectoryGouge {
  int record = 0;
  double x = 0, y = 0, z = 0;
  double distance = 0;
  int segment = 0;
  bool has_segment = false;
  double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
  double nax = 0, nay = 0, nbx = 0, nby = 0;
  ElementPoint from;  // the step's start
};

struct TrajectoryReport {
  double min = 9999;
  std::vector<TrajectoryGouge> gouges;
};

// What the trajectory check shows as it goes; the geometry alone calls none.
class TrajectoryWatcher {
 public:
  virtual ~TrajectoryWatcher() = default;
  // Before each point, its reg44.dat record.
  virtual void record(int) {}
  virtual void step(const ElementPoint&, const ElementPoint&) {}
  virtual void gouge(const TrajectoryGouge&) {}
};

// Every feed point is measured as the step from the point before it (the
// element's first point, and a one-point element, as the point alone); a
// rapid is not measured, but the next step starts at its point.
TrajectoryReport measure_trajectory(const ContourIndex& c, const std::vector<ElementPoint>& points,
                                    const TrajectoryLimits& limits, TrajectoryWatcher* watch = nullptr);

// Where the feed points turn back: W2 of each three consecutive points
// W1 W2 W3 with (W3 - W2).(W2 - W1) < 0 in the plane.
std::vector<ElementPoint> retract_turns(const std::vector<ElementPoint>& points);

// The trajectory check of path element `element` (command 169 while
// current_command is 169, else as the job driver runs it). Element 0 shows
// text 1064; a malformed element is refused once, naming file and record.
// Under command 169 an element whose contour curve is not the one the
// segment files hold has its own contour prepared first (asked for with
// text 1065 when it names none). Gouges are drawn, logged and shown
// (texts 1068-1071); the least distance goes on lastmensaje (1075) and a
// final gouge (1073, 1074) sets gouge_verdict to 1.
TrajectoryReport veritray(int element);

// The retract check of path element `element`: draws the path, marks each
// turn with a cross and the step after it in light red, and shows text 1080
// once when it found any. The turns found.
std::vector<ElementPoint> veriretro(int element);

// The job driver's checks after an operation wrote elements first .. last
// (int_settings 55): each of them when int_settings 33 is 0, then the last
// with the progress from 70 to 100 %.
void check_job_elements(int first_element);

}  // namespace machining
