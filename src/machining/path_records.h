#pragma once
// The working files of the tool-path generation that other folders read:
// the preliminary path regs44prev.dat with its group boxes regs44prev.tad
// and the re-pass entry files, the path segments tramos.dat, and the
// two-level box index over the contour (regs44prev.sss over regs44prev.rrr
// over the contour steps of curv1.trm, which box runs of the contour
// segments of trms1.dat).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace machining {

// One preliminary point of a machining run's path, in 91-byte slots; Z
// values are stored less active_param_11.
inline constexpr frame::TempFile kPrevMovesFile{"regs44prev.dat", 441};
inline constexpr int kPrevMoveSlot = 91;
struct ToolPathPrevRecord {
  int16_t code = 0;           // 29
  float x = 0, y = 0, z = 0;  // the contact point
  float dir_x = 0, dir_y = 0; // offset direction times 1000
  float element_number = 0;   // of the contour segment, a whole number
  int16_t check_flag_a = 0;   // the two flags of the run's new-segment check
  int16_t side = 0;           // +1 or -1; -30000 for -1 beyond element 30000
  int16_t check_flag_b = 0;
  std::array<char, 41> spare_text{};
  float second_z = 0;         // the path segment's second point
  int32_t segment_tag = 0;
  int16_t spare = 0;
  float second_x = 0, second_y = 0;
};
inline constexpr auto tool_path_prev_layout = rt::record_layout<ToolPathPrevRecord, kPrevMoveSlot>(
    rt::field(&ToolPathPrevRecord::code, 0), rt::field(&ToolPathPrevRecord::x, 2),
    rt::field(&ToolPathPrevRecord::y, 6), rt::field(&ToolPathPrevRecord::z, 10),
    rt::field(&ToolPathPrevRecord::dir_x, 14), rt::field(&ToolPathPrevRecord::dir_y, 18),
    rt::field(&ToolPathPrevRecord::element_number, 22), rt::field(&ToolPathPrevRecord::check_flag_a, 26),
    rt::field(&ToolPathPrevRecord::side, 28), rt::field(&ToolPathPrevRecord::check_flag_b, 30),
    rt::field(&ToolPathPrevRecord::spare_text, 32), rt::field(&ToolPathPrevRecord::second_z, 73),
    rt::field(&ToolPathPrevRecord::segment_tag, 77), rt::field(&ToolPathPrevRecord::spare, 81),
    rt::field(&ToolPathPrevRecord::second_x, 83), rt::field(&ToolPathPrevRecord::second_y, 87));

// What the final assembly takes of a preliminary point, the values as its
// record holds them: the run keeps these beside the records it writes, so
// the assembly reads no record back.
struct PreliminaryPoint {
  float x = 0, y = 0, z = 0, dir_x = 0, dir_y = 0, element_number = 0;
  float second_x = 0, second_y = 0, second_z = 0;
  int16_t check_flag_a = 0, check_flag_b = 0, side = 0;
};

// The boxes of the preliminary points: one record per group of eleven
// (first group) or ten, in the PathSampleRecord form below.
inline constexpr frame::TempFile kPrevGroupsFile{"regs44prev.tad", 442};

// The boxes over groups of twenty regs44prev.tad records, in the same
// PathSampleRecord form (prev_pls_record_count of them).
inline constexpr frame::TempFile kPrevGroupBoxesFile{"regs44prev.pls", 443};

// The re-pass entry file of re-pass n, entrer.<n>: a text copy of the
// preliminary path, one line of tool centre X, Y, Z, element and side.
inline constexpr int kRepassEntryChannel = 115;
inline rt::Bytes repass_entry_path(int n) { return frame::temp_path("entrer." + std::to_string(n)); }

// One path segment, in 122-byte slots (path_segment_count of them).
inline constexpr frame::TempFile kSegmentsFile{"tramos.dat"};
inline constexpr int kSegmentSlot = 122;
struct SegmentRecord {
  std::array<double, 3> start{}, end{};
  int32_t kind = 0;  // negative: drawn in the second colour
  // The contour normal (x, y) at either end; an arc chord carries the radial
  // direction at its end in both.
  std::array<double, 2> start_normal{}, end_normal{};
  int16_t repass_run_mark = 0, fixed_mark = 0;
  int32_t pass_index = 0, element = 0;
  int16_t corner_mark = 0;
  int32_t origin_number = 0;
  float start_r = 0, end_r = 0, start_u = 0, end_u = 0;
  int32_t point_number = 0;
};
inline constexpr auto segment_layout = rt::record_layout<SegmentRecord, kSegmentSlot>(
    rt::field(&SegmentRecord::start, 0), rt::field(&SegmentRecord::end, 24), rt::field(&SegmentRecord::kind, 48),
    rt::field(&SegmentRecord::start_normal, 52), rt::field(&SegmentRecord::end_normal, 68),
    rt::field(&SegmentRecord::repass_run_mark, 84), rt::field(&SegmentRecord::fixed_mark, 86),
    rt::field(&SegmentRecord::pass_index, 88), rt::field(&SegmentRecord::element, 92),
    rt::field(&SegmentRecord::corner_mark, 96), rt::field(&SegmentRecord::origin_number, 98),
    rt::field(&SegmentRecord::start_r, 102), rt::field(&SegmentRecord::end_r, 106),
    rt::field(&SegmentRecord::start_u, 110), rt::field(&SegmentRecord::end_u, 114),
    rt::field(&SegmentRecord::point_number, 118));

// A box over a run of records of the level below (regs44prev.tad: of
// regs44prev.dat; the grid index: of the contour steps).
inline constexpr frame::TempFile kTopBoxesFile{"regs44prev.sss", 445};
inline constexpr frame::TempFile kBoxesFile{"regs44prev.rrr", 444};
inline constexpr int kPathSampleSlot = 24;
struct PathSampleRecord {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  int32_t first_record = 0, last_record = 0;
};
inline constexpr auto path_sample_layout = rt::record_layout<PathSampleRecord, kPathSampleSlot>(
    rt::field(&PathSampleRecord::min_x, 0), rt::field(&PathSampleRecord::min_y, 4),
    rt::field(&PathSampleRecord::max_x, 8), rt::field(&PathSampleRecord::max_y, 12),
    rt::field(&PathSampleRecord::first_record, 16), rt::field(&PathSampleRecord::last_record, 20));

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

// ---- The tool path of one operation: the checked copies of the path
// segments (only their first 104 bytes written, a mark at offset 102), the
// link from each contour point line (record number W) to its path segments,
// the empty intersection file and the optional listing of what was checked.
namespace machining {
inline constexpr frame::TempFile kCheckedSegmentsFile{"tramrep.dat", 112};
inline constexpr frame::TempFile kPointLinksFile{"curvmeca.rel", 355};
inline constexpr int kPointLinkSlot = 12;
struct CurveMachiningLinkRecord {
  int32_t first_record = 0, last_record = 0;
  int32_t element = 0;  // C of the point line
};
inline constexpr auto point_link_layout = rt::record_layout<CurveMachiningLinkRecord, kPointLinkSlot>(
    rt::field(&CurveMachiningLinkRecord::first_record, 0), rt::field(&CurveMachiningLinkRecord::last_record, 4),
    rt::field(&CurveMachiningLinkRecord::element, 8));
inline constexpr frame::TempFile kIntersectionsFile{"intersec.mec", 111};
inline constexpr frame::TempFile kCheckedListFile{"trusados.lis", 98};
inline constexpr int kZoneChannel = 45;
inline constexpr int kZonesChannel = 74;  // zonasmec.1, held open by the job driver
// The copies the job driver reads a zone from (repasp.<n>, entres.<n>).
inline rt::Bytes repass_copy_path(int n) { return frame::temp_path("repasp." + std::to_string(n)); }
inline rt::Bytes repass_entry_copy_path(int n) { return frame::temp_path("entres." + std::to_string(n)); }
}  // namespace machining
