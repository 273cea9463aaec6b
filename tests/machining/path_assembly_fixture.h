#pragma once
// A started general application with a recording canvas in a top view at
// scale 1, and helpers that lay out hand-made preliminary paths
// (regs44prev.dat with its .tad and .pls boxes), tool-path records and
// contours (split into segments and gridded by the program's own routines).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../geometry/geo_fixture.h"
#include "../view/view_fixture.h"
#include "frame/numbered_settings.h"
#include "machining/contour_extraction.h"
#include "machining/contour_index.h"
#include "machining/contour_segments.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "runtime/files.h"
#include "view/state.h"

class PathAssemblyTest : public GeoTest, protected RecordingPicture {
 protected:
  PathAssemblyTest() {
    machining::state() = {};
    machining::contour_files_changed();
    geometry::model().current_radius = 1;
    auto& f = frame::state();
    f.real_settings[frame::kGougeTolerance] = 0.01;
    f.real_settings[frame::kVanishingLength] = 1e-6;
    f.int_settings[frame::kCurrentCurve] = 0;
    f.int_settings[frame::kToolPathRecordCount] = 0;
    f.int_settings[frame::kToolPathElementCount] = 0;
    f.int_settings[frame::kMachiningFailed] = 0;
    f.active_param_5 = 0;
    for (auto k : {frame::kDrawPreliminaryPath, frame::kMarkClearLinks, frame::kMarkReversalPoints,
                   frame::kShowCleanupCounts, frame::kShowReversals})
      f.int_settings[k] = 0;
    top_view_at_scale_1();
  }

  static double radius() { return geometry::model().current_radius; }

  // A preliminary move: tool centre from start to end, the contour normal
  // (thousandths) at its end.
  struct Prev {
    double sx, sy, ex, ey;
    double ni = 0, nj = 1000;
    int element = 1, sign = 1, mark_a = 0, mark_b = 0;
    double z = 0;
  };

  // The three preliminary files as the path generation leaves them: groups
  // of ten records, boxes of twenty groups. first_run is int_settings 82
  // (the last record when not given).
  void preliminary(const std::vector<Prev>& moves, int first_run = -1) {
    std::string records, groups, tops;
    const double r = radius();
    for (const Prev& p : moves) {
      machining::ToolPathPrevRecord rec;
      rec.code = 29;
      rec.x = float(p.ex - r * p.ni / 1000), rec.y = float(p.ey - r * p.nj / 1000), rec.z = float(p.z);
      rec.dir_x = float(p.ni), rec.dir_y = float(p.nj);
      rec.element_number = float(p.element);
      rec.check_flag_a = int16_t(p.mark_a), rec.check_flag_b = int16_t(p.mark_b);
      rec.side = int16_t(p.sign);
      rec.second_x = float(p.sx), rec.second_y = float(p.sy), rec.second_z = float(p.z);
      records += machining::tool_path_prev_layout.encode(rec);
    }
    const int n = int(moves.size());
    std::vector<machining::PathSampleRecord> g;
    for (int first = 1; first <= n; first += 10) {
      machining::PathSampleRecord b{1e9f, 1e9f, -1e9f, -1e9f, first, std::min(first + 9, n)};
      for (int k = first; k <= b.last_record; ++k) {
        const Prev& p = moves[size_t(k - 1)];
        for (auto [x, y] : {std::pair{p.sx, p.sy}, std::pair{p.ex, p.ey}}) {
          b.min_x = std::min(b.min_x, float(x)), b.max_x = std::max(b.max_x, float(x));
          b.min_y = std::min(b.min_y, float(y)), b.max_y = std::max(b.max_y, float(y));
        }
      }
      g.push_back(b);
      groups += machining::path_sample_layout.encode(b);
    }
    int top_count = 0;
    for (size_t first = 0; first < g.size(); first += 20) {
      machining::PathSampleRecord t{1e9f, 1e9f, -1e9f, -1e9f, int(first) + 1, int(std::min(first + 20, g.size()))};
      for (int k = t.first_record; k <= t.last_record; ++k) {
        const auto& b = g[size_t(k - 1)];
        t.min_x = std::min(t.min_x, b.min_x), t.max_x = std::max(t.max_x, b.max_x);
        t.min_y = std::min(t.min_y, b.min_y), t.max_y = std::max(t.max_y, b.max_y);
      }
      tops += machining::path_sample_layout.encode(t);
      ++top_count;
    }
    rt::replace_file(machining::kPrevMovesFile.path(), records);
    rt::replace_file(machining::kPrevGroupsFile.path(), groups);
    rt::replace_file(machining::kPrevGroupBoxesFile.path(), tops);
    machining::state().prev_path_record_count = n;
    machining::state().prev_pls_record_count = top_count;
    frame::state().int_settings[frame::kPreliminaryFirstRunCount] = first_run < 0 ? n : first_run;
  }

  // A contour through the points (one element), split and gridded.
  static void contour(const std::vector<std::array<double, 2>>& points) {
    std::vector<machining::ListPoint> list;
    for (const auto& p : points) list.push_back({p[0], p[1], 0, 1, 0, 1, 0, 0, 0});
    machining::split_contour(list);
    machining::cuadricula();
    rt::files().close(machining::kContourSegmentsFile.channel);
  }

  // The records of reg44.dat.
  std::vector<machining::ToolPathRecord> output() const {
    const std::string bytes = drive.read(machining::kToolPathPointsFile.path());
    std::vector<machining::ToolPathRecord> out;
    for (size_t k = 0; k + machining::kToolPathSlot <= bytes.size(); k += machining::kToolPathSlot)
      out.push_back(machining::tool_path_point_layout.decode(std::string_view(bytes).substr(k, machining::kToolPathSlot)));
    return out;
  }
  // The tool centre of a record: its point plus R along its direction.
  static std::array<double, 3> centre(const machining::ToolPathRecord& r) {
    return {r.x + r.dir_x * radius() / 1000, r.y + r.dir_y * radius() / 1000, r.z + r.dir_z * radius() / 1000};
  }
  // Tool-path records (code 29) at these tool centres with their normals,
  // as an element starting at record 1.
  void tool_path(const std::vector<std::array<double, 5>>& centres) {
    std::string bytes;
    for (const auto& c : centres) {
      machining::ToolPathRecord r;
      r.code = 29;
      r.x = float(c[0] - radius() * c[3] / 1000), r.y = float(c[1] - radius() * c[4] / 1000), r.z = float(c[2]);
      r.dir_x = float(c[3]), r.dir_y = float(c[4]);
      bytes += machining::tool_path_point_layout.encode(r);
    }
    rt::replace_file(machining::kToolPathPointsFile.path(), bytes);
    machining::ToolPathIndexRecord idx;
    idx.first_record = 1;
    idx.last_record = int(centres.size());
    rt::replace_file(machining::kToolPathIndexFile.path(), machining::tool_path_index_layout.encode(idx));
    frame::state().int_settings[frame::kToolPathRecordCount] = int(centres.size());
    frame::state().int_settings[frame::kToolPathElementCount] = 1;
  }
};
