#pragma once
// The tool path of one machining operation (mecaniza): the lead-in, the
// pass placement along the contour point lines (mecaniza_1), the lead-out,
// the check of every path segment against the contour (veriseg_new) with
// the jumps over interferences and the re-pass zones they leave, then the
// preliminary path and its final assembly into reg44.dat.
//
// The path segments of one operation (tramos.dat), their checked copies
// (tramrep.dat) and the links from point lines to segments (curvmeca.rel)
// live in memory while the operation runs (operation_path()) and are
// written in blocks when it ends; the look-back (tramoprev) and the checks
// read them from there. The contour comes from contour_index().
//
//   double in = 10, out = 10; int zones = 0;
//   OperationOutcome o = mecaniza(in, out, 0, 1, zones, 0);

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "machining/path_records.h"
#include "runtime/text.h"

namespace geometry {
struct ReadPointLine;
}

namespace machining {

// The working records of one operation, record n at index n - 1.
struct OperationPath {
  std::vector<SegmentRecord> segments;  // tramos.dat
  std::vector<SegmentRecord> checked;   // tramrep.dat, fields up to origin_number
  std::vector<int16_t> checked_mark;    // 1 checked, -1 skipped by a jump, 0 never written
  std::vector<CurveMachiningLinkRecord> links;  // curvmeca.rel, record W

  // Record n (from 1), zeros when never written. The loops call these for
  // every record: the usual cases (a record that is there, the next one
  // appended) are made in line, the rest where they are defined.
  SegmentRecord segment(int n) const {
    return n >= 1 && size_t(n) <= segments.size() ? segments[size_t(n - 1)] : SegmentRecord{};
  }
  void put_segment(int n, const SegmentRecord& r) {
    if (n >= 1 && size_t(n) == segments.size() + 1) return segments.push_back(r);
    put_segment_elsewhere(n, r);
  }
  CurveMachiningLinkRecord link(int w) const {
    return w >= 1 && size_t(w) <= links.size() ? links[size_t(w - 1)] : CurveMachiningLinkRecord{};
  }
  void put_link(int w, const CurveMachiningLinkRecord& r) {
    if (w >= 1 && size_t(w) == links.size() + 1) return links.push_back(r);
    put_link_elsewhere(w, r);
  }
  // Returns the record as kept.
  SegmentRecord& put_checked(int n, const SegmentRecord& r, int16_t mark) {
    if (n >= 1 && size_t(n) == checked.size() + 1) {
      checked.push_back(r);
      checked_mark.push_back(mark);
      return checked.back();
    }
    return put_checked_elsewhere(n, r, mark);
  }
  SegmentRecord checked_record(int n) const {
    return n >= 1 && size_t(n) <= checked.size() ? checked[size_t(n - 1)] : SegmentRecord{};
  }
  void clear();

 private:
  void put_segment_elsewhere(int n, const SegmentRecord& r);
  void put_link_elsewhere(int w, const CurveMachiningLinkRecord& r);
  SegmentRecord& put_checked_elsewhere(int n, const SegmentRecord& r, int16_t mark);
};
OperationPath& operation_path();
// Writes what the operation holds to tramos.dat, tramrep.dat and
// curvmeca.rel, one block each (records beyond keep what the files held).
void write_operation_files();
// Starts that writing on a helper thread, from the records as they stand,
// while the caller goes on; write_operation_files then waits for it, and
// writes the files itself where the helper could not (reporting what
// failed). The records must not change meanwhile: clear() waits first.
void start_operation_files();

// The decoded kind of a path segment: arc numbers above 100000 and the
// re-pass offset of a billion fold back to the arc's own number. In line:
// the check loop decodes every record's kind.
inline int decoded_kind(int raw) {
  int64_t k = raw;
  if (k < -1000000000) k += 1000000000;
  if (k < -100000) k = -(std::llabs(k) % 100000);
  return int(k);
}

// ---------------------------------------------------------------- look-back

struct LookbackResult {
  double walked = 0;
  int found = 0;          // contour segment found; -1 below lookback_first_record
  int found_element = 0;
  int contour_record = 0;
  double parameter = 0;   // along that contour segment, 0 at its start
};
// Walks back from path record `path_record` over the checked copies until
// active_param_9 of path is used up; (x, y) is the contour position on the
// current record. found_count is raised on every find.
LookbackResult tramoprev(int path_record, double x, double y, int& found_count);

// ---------------------------------------------------------------- pass placement

// The by-reference arguments of the pass placement, in the Parts' roles.
struct PassPlacement {
  int record_count = 0;               // last tramos.dat record written
  double prev_x = 0, prev_y = 0, prev_z = 0;
  int in_g07 = 0;
  int side_sign = 1;
  int tool_side_flag = 0;
  int lead_arc_counter = 80000;
  int box_axis_flag = 0;
  int placement_option = 0;
  double box_min_x = 0, box_min_y = 0;
  int repass_run = 0;
  int corner_arc_counter = 20000;
  int g07_run = 0, g07_line = 0;
  int element_c = 0, prev_element_c = 0;
  double offset_radius = 0;
  int kind_sign = 1;
  double prev_normal_i = 0, prev_normal_j = 0;
  double lead_out_distance = 10;      // the arcs around a "G07" stretch
  // What each line reads as, where an earlier reader of the same text left
  // it (none for a line to be read here).
  const std::vector<const geometry::ReadPointLine*>* read_lines = nullptr;
};

// The text of a box that ends the operation, after the curve it was made
// for ("The tool path of curve N: "); as it stands when the contour is no
// curve (current_curve 0).
rt::Bytes naming_curve(const rt::Bytes& text);

// Places the tool along the point lines (paradib.num lines, blank ones
// count). False after an abort (int_settings 18 = 1, a box and a log line).
bool mecaniza_1(PassPlacement& a, const std::vector<rt::Bytes>& lines);
// The same over views of the lines, which it reads in place.
bool mecaniza_1(PassPlacement& a, const std::vector<std::string_view>& lines);

// Where two lines meet in the plane: t along A, u along B (2 and 2 when
// parallel), and the point.
struct PassMeeting {
  double t = 2, u = 2, x = 0, y = 0;
};
PassMeeting meet_pass_lines(double a0x, double a0y, double a1x, double a1y, double b0x, double b0y, double b1x,
                            double b1y);

// ---------------------------------------------------------------- new-segment check

struct NewSegmentCheck {
  int kind = 0;                 // decoded kind, copied to appended records
  int element = 0;              // the element of the record checked, for appended ones
  int degenerate = 0;           // 1 when the segment had no length
  int hit_cleared = 1;          // 0 when a hit was recorded
  int hit_segment = 0;
  double end_i = 0, end_j = 0;  // normal stored in appended records
  double hit_i = 0, hit_j = 0;  // side normal of the contour segment hit
  int record_count = 0;         // raised per appended record
  int loop_end = 0;             // raised per appended record
  double start_z = 0, end_z = 0;
};
// Checks the move of real_settings 3..6 (Z in 86, 87) and writes it back cut
// or moved; sets interfering_segment, interference_aborted and
// interference_at_segment_end.
void veriseg_new(NewSegmentCheck& c);

// The zone test of one contour segment A-B (n its side normal) against the
// path segment S-E, in the plane; S and E may move (with Z) when it cuts.
struct ZonePoint {
  double x = 0, y = 0, z = 0;
};
struct ZoneEntry {
  double t = 1.1;        // entry along S-E; -1 when S lies in a zone it does not leave
  bool swapped = false;
  int entry = 0;         // 1 circle around A, 2 line l1, 3 line l2, 4 circle around B
  bool start_moved = false;
  bool remainder = false;  // a remainder from `exit` on is to be appended
  double exit = 0;
  ZonePoint remainder_start, remainder_end;
};
ZoneEntry zone_entry(ZonePoint& s, ZonePoint& e, double ax, double ay, double bx, double by, double nx, double ny,
                     double radius, double tolerance);
// Whether segments S-E and A-B lie further apart than `reach` in the plane,
// with a margin for rounding (1e-3 and 1e-9 of the largest coordinate): they
// neither cross, touch nor lie in line, and every end lies beyond that from
// the other segment. Every entry zone_entry finds is a point of S-E within
// current_radius - 0.0025 of A-B, so the new-segment check passes over a pair
// further apart than that without it.
bool segments_apart(const ZonePoint& s, const ZonePoint& e, double ax, double ay, double bx, double by, double reach);

// ---------------------------------------------------------------- one operation

// The boxes over groups of twenty regs44prev.tad records (the last group
// may be shorter), as regs44prev.pls holds them.
std::vector<PathSampleRecord> group_boxes(const std::vector<PathSampleRecord>& tad);

enum class OperationOutcome { kDone, kFailed, kCancelled };

// The tool path of one operation (current_radius, tool_side, the prepared
// contour and paradib.num as the job driver left them). On kFailed nothing
// of the operation reached reg44.dat; on kCancelled (Esc) the files are
// closed and nothing was assembled either.
OperationOutcome mecaniza(double& lead_in_distance, double& lead_out_distance, int repass_run, int current_repass,
                          int& repass_count, int placement_option);

}  // namespace machining
