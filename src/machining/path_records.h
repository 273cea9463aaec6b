#pragma once
// The working files of the tool-path generation that other folders read:
// the preliminary moves regs44prev.dat, the path segments tramos.dat, and the
// two-level box index over the contour (regs44prev.sss over regs44prev.rrr
// over the contour steps of curv1.trm, which box runs of the contour
// segments of trms1.dat).

#include <array>
#include <cstdint>
#include <string>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace machining {

// One preliminary tool move, in 91-byte slots.
inline constexpr frame::TempFile kPrevMovesFile{"regs44prev.dat"};
inline constexpr int kPrevMoveSlot = 91;
struct ToolPathPrevRecord {
  float x = 0, y = 0, z = 0;  // the point
  float dir_x = 0, dir_y = 0;
  float end_z = 0, end_x = 0, end_y = 0;
};
inline constexpr auto tool_path_prev_layout = rt::record_layout<ToolPathPrevRecord, kPrevMoveSlot>(
    rt::field(&ToolPathPrevRecord::x, 2), rt::field(&ToolPathPrevRecord::y, 6), rt::field(&ToolPathPrevRecord::z, 10),
    rt::field(&ToolPathPrevRecord::dir_x, 14), rt::field(&ToolPathPrevRecord::dir_y, 18),
    rt::field(&ToolPathPrevRecord::end_z, 73), rt::field(&ToolPathPrevRecord::end_x, 83),
    rt::field(&ToolPathPrevRecord::end_y, 87));

// One path segment, in 122-byte slots (path_segment_count of them).
inline constexpr frame::TempFile kSegmentsFile{"tramos.dat"};
inline constexpr int kSegmentSlot = 122;
struct SegmentRecord {
  std::array<double, 3> start{}, end{};
  int32_t kind = 0;  // negative: drawn in the second colour
};
inline constexpr auto segment_layout = rt::record_layout<SegmentRecord, kSegmentSlot>(
    rt::field(&SegmentRecord::start, 0), rt::field(&SegmentRecord::end, 24), rt::field(&SegmentRecord::kind, 48));

// A box of the index and the records of the level below that it covers.
inline constexpr frame::TempFile kTopBoxesFile{"regs44prev.sss", 445};
inline constexpr frame::TempFile kBoxesFile{"regs44prev.rrr", 444};
inline constexpr int kPathSampleSlot = 24;
struct PathSampleRecord {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t first = 0, last = 0;
};
inline constexpr auto path_sample_layout = rt::record_layout<PathSampleRecord, kPathSampleSlot>(
    rt::field(&PathSampleRecord::x1, 0), rt::field(&PathSampleRecord::y1, 4), rt::field(&PathSampleRecord::x2, 8),
    rt::field(&PathSampleRecord::y2, 12), rt::field(&PathSampleRecord::first, 16),
    rt::field(&PathSampleRecord::last, 20));

// A contour step and its box.
inline constexpr frame::TempFile kContourStepsFile{"curv1.trm", 3};
inline constexpr int kContourStepSlot = 26;
struct ContourStepRecord {
  int16_t kind = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t first = 0, last = 0;
};
inline constexpr auto contour_step_layout = rt::record_layout<ContourStepRecord, kContourStepSlot>(
    rt::field(&ContourStepRecord::kind, 0), rt::field(&ContourStepRecord::x1, 2),
    rt::field(&ContourStepRecord::y1, 6), rt::field(&ContourStepRecord::x2, 10),
    rt::field(&ContourStepRecord::y2, 14), rt::field(&ContourStepRecord::first, 18),
    rt::field(&ContourStepRecord::last, 22));

// A straight piece of the contour between two consecutive points of its
// point list, in 104-byte records of trms1.dat; the contour steps above name
// their runs of these records.
inline constexpr frame::TempFile kContourSegmentsFile{"trms1.dat", 55};
inline constexpr int kContourSegmentSlot = 104;
struct ContourSegmentRecord {
  double start_x = 0, start_y = 0, start_z = 0;
  double end_x = 0, end_y = 0, end_z = 0;
  int32_t element = 0;  // C of the end point
  double start_i = 0, start_j = 0, end_i = 0, end_j = 0;
  int16_t reserved = 0;
  float start_r = 0, end_r = 0, start_u = 0, end_u = 0;
  int16_t element_change = 0;  // 1 when the two points lie on different elements
};
inline constexpr auto contour_segment_layout = rt::record_layout<ContourSegmentRecord, kContourSegmentSlot>(
    rt::field(&ContourSegmentRecord::start_x, 0), rt::field(&ContourSegmentRecord::start_y, 8),
    rt::field(&ContourSegmentRecord::start_z, 16), rt::field(&ContourSegmentRecord::end_x, 24),
    rt::field(&ContourSegmentRecord::end_y, 32), rt::field(&ContourSegmentRecord::end_z, 40),
    rt::field(&ContourSegmentRecord::element, 48), rt::field(&ContourSegmentRecord::start_i, 52),
    rt::field(&ContourSegmentRecord::start_j, 60), rt::field(&ContourSegmentRecord::end_i, 68),
    rt::field(&ContourSegmentRecord::end_j, 76), rt::field(&ContourSegmentRecord::reserved, 84),
    rt::field(&ContourSegmentRecord::start_r, 86), rt::field(&ContourSegmentRecord::end_r, 90),
    rt::field(&ContourSegmentRecord::start_u, 94), rt::field(&ContourSegmentRecord::end_u, 98),
    rt::field(&ContourSegmentRecord::element_change, 102));

// The machined stretches of the last job (each two point lines one
// stretch), its finishing passes repasu.1, repasu.2 ..., and the contour's
// point list when the contour came from coordinates, or the whole loop of a
// closed contour as its extraction wrote it.
inline constexpr frame::TempFile kZonesFile{"zonasmec.1"};
inline rt::Bytes repass_path(int n) { return frame::temp_path("repasu." + std::to_string(n)); }
inline constexpr frame::TempFile kCoordinateListFile{"curv1.crd"};

}  // namespace machining
