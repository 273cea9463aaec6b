// The contour files as the index reads them, checked before any walk or
// check relies on them. Kept apart from the reading so that the fuzz target
// of the contour readers runs it without the program around it.

#include <cmath>

#include "machining/contour_index.h"

namespace machining {

namespace {

bool finite(double v) { return std::isfinite(v); }

template <class Box>
bool finite_box(const Box& b, float Box::*x1, float Box::*y1, float Box::*x2, float Box::*y2) {
  return finite(b.*x1) && finite(b.*y1) && finite(b.*x2) && finite(b.*y2);
}

bool finite_segment(const ContourSegmentRecord& s) {
  for (double v : {s.start_x, s.start_y, s.start_z, s.end_x, s.end_y, s.end_z, s.start_i, s.start_j, s.end_i, s.end_j})
    if (!finite(v)) return false;
  return true;
}

// One grid level over `below` records: consecutive ranges from 1, each
// within the level below, the last ending on it.
std::optional<ContourFileFault> grid_fault(const std::vector<PathSampleRecord>& level, int64_t count, int64_t below,
                                           std::string_view file) {
  if (int64_t(level.size()) < count) return ContourFileFault{file, int64_t(level.size()) + 1};
  int64_t next = 1;
  for (size_t k = 0; k < level.size(); ++k) {
    const PathSampleRecord& r = level[k];
    const bool last = k + 1 == level.size();
    if (!finite_box(r, &PathSampleRecord::min_x, &PathSampleRecord::min_y, &PathSampleRecord::max_x,
                    &PathSampleRecord::max_y) ||
        r.first_record != next || r.last_record < r.first_record || r.last_record > below ||
        (last && r.last_record != below))
      return ContourFileFault{file, int64_t(k) + 1};
    next = int64_t(r.last_record) + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ContourFileFault> contour_steps_fault(const std::vector<ContourStepRecord>& steps, int64_t step_count,
                                                    int64_t segment_records) {
  const std::string_view file = kContourStepsFile.name();
  if (int64_t(steps.size()) < step_count) return ContourFileFault{file, int64_t(steps.size()) + 1};
  for (size_t k = 0; k < steps.size(); ++k) {
    const ContourStepRecord& s = steps[k];
    bool bad = !finite_box(s, &ContourStepRecord::x1, &ContourStepRecord::y1, &ContourStepRecord::x2,
                           &ContourStepRecord::y2) ||
               s.first < 1 || s.last < s.first || s.last > segment_records;
    // In file order, each step starting at or before the end of the one
    // before: no segment between two steps goes unseen.
    if (!bad && k > 0) {
      const ContourStepRecord& p = steps[k - 1];
      bad = s.first < p.first || s.last < p.last || int64_t(s.first) > int64_t(p.last) + 1;
    }
    if (bad) return ContourFileFault{file, int64_t(k) + 1};
  }
  return std::nullopt;
}

std::optional<ContourFileFault> contour_files_fault(const std::vector<ContourStepRecord>& steps, int64_t step_count,
                                                    const std::vector<ContourSegmentRecord>& segments,
                                                    const std::vector<PathSampleRecord>& level1, int64_t level1_count,
                                                    const std::vector<PathSampleRecord>& level2, int64_t level2_count) {
  if (auto f = contour_steps_fault(steps, step_count, int64_t(segments.size()))) return f;
  for (size_t n = 0; n < segments.size(); ++n)
    if (!finite_segment(segments[n])) return ContourFileFault{kContourSegmentsFile.name(), int64_t(n) + 1};
  // A grid not built yet (no level-1 records) is no fault: the walk finds
  // nothing through it.
  if (auto f = grid_fault(level1, level1_count, int64_t(steps.size()), kBoxesFile.name())) return f;
  if (auto f = grid_fault(level2, level2_count, int64_t(level1.size()), kTopBoxesFile.name())) return f;
  return std::nullopt;
}

}  // namespace machining
