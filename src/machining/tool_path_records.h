#pragma once
// The tool path on disk: reg44.dat holds one ToolPathRecord per point (or a
// ToolPathTextRecord for a program line, code negative), regs44.dat one
// ToolPathIndexRecord per path element naming its range of reg44.dat. Both
// are random files of 83-byte slots numbered from 1; int_settings 54 and 55
// count their records. Every reader and writer of the two files goes
// through these declarations.

#include <array>
#include <cstdint>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace machining {

// Written on 44; the NC readers write the index on 5, the machining stage
// on 44 (after closing the points).
inline constexpr frame::TempFile kToolPathPointsFile{"reg44.dat", 44};
inline constexpr frame::TempFile kToolPathIndexFile{"regs44.dat", 5};
inline constexpr int kToolPathSlot = 83;  // both files

// A point of the path. Code 29 is a generated point: its tool centre is the
// point plus the direction (thousandths) times the element's total radius;
// readers move no other code.
struct ToolPathRecord {
  int16_t code = 0;  // 0 rapid, 1 feed, 29 generated, 77 re-pass; negative: a text line
  float x = 0, y = 0, z = 0;
  float dir_x = 0, dir_y = 0, dir_z = 0;  // unit offset direction times 1000
  int16_t dir_z_absent = 0;               // -1 when the writer was given -1 for dir_z
  int16_t path_state = 0;                 // 1 NC points; 2, 3 arcs; negative: not drawn
  int16_t marker = 0;                     // always 0
  int16_t check_state = 0;                // -2: cancelled by the interference check
  std::array<char, 47> spare_text{};      // never filled
  int16_t display = 0;  // the two bytes after the fields: colour 6 (2) or 7 (3) on screen
};
inline constexpr auto tool_path_point_layout = rt::record_layout<ToolPathRecord, kToolPathSlot>(
    rt::field(&ToolPathRecord::code, 0), rt::field(&ToolPathRecord::x, 2), rt::field(&ToolPathRecord::y, 6),
    rt::field(&ToolPathRecord::z, 10), rt::field(&ToolPathRecord::dir_x, 14), rt::field(&ToolPathRecord::dir_y, 18),
    rt::field(&ToolPathRecord::dir_z, 22), rt::field(&ToolPathRecord::dir_z_absent, 26),
    rt::field(&ToolPathRecord::path_state, 28), rt::field(&ToolPathRecord::marker, 30),
    rt::field(&ToolPathRecord::check_state, 32), rt::field(&ToolPathRecord::spare_text, 34),
    rt::field(&ToolPathRecord::display, 81));

// What no reader draws, picks or outputs: a text line, a point whose path
// state is -2 or below, or one the interference check cancelled (-2; a
// check state of -1 still counts).
inline bool removed_point(const ToolPathRecord& p) { return p.code < 0 || p.path_state <= -2 || p.check_state < -1; }

// A program line in the same slot.
struct ToolPathTextRecord {
  int16_t code = -1;
  rt::FixedText<81> text;
};
inline constexpr auto tool_path_text_layout = rt::record_layout<ToolPathTextRecord, kToolPathSlot>(
    rt::field(&ToolPathTextRecord::code, 0), rt::field(&ToolPathTextRecord::text, 2));

// A path element: its run of reg44.dat and the total radius of its code-29
// points, tool_radius + allowance_a + allowance_b.
struct ToolPathIndexRecord {
  int16_t element_kind = 0;  // 1 tool diameter zero or more, 2 negative
  float tool_radius = 0;     // without the allowances
  int32_t first_record = 0, last_record = 0;
  int16_t element_flag = 0;  // 1 shown; 0 or -1 hidden
  int16_t job_flag = 0;      // 1 while the job driver builds the element
  int16_t output_order = 0;  // order of the NC output, 0 not chosen
  char output_mark = 0;      // ' ' or '*' while the post-processor groups by tool
  int32_t contour_curve = 0; // the contour's curve (setting 19), 0 for a program read
  float allowance_a = 0, allowance_b = 0;
  // 1 when the job driver closed the element after its operation gave up
  // (failed or stopped): what it holds is no path to machine, so no NC
  // program is made of it, shown or hidden. 0 otherwise, as in files that
  // have never held such an element.
  int16_t given_up = 0;
  std::array<char, 6> reserved{};  // zero
  int16_t transform_number = 0;    // entry of the axis matrix list, 0 none
  int16_t text_length = 0;         // of element_text: always 0
  std::array<char, 38> element_text{};
};
inline constexpr auto tool_path_index_layout = rt::record_layout<ToolPathIndexRecord, kToolPathSlot>(
    rt::field(&ToolPathIndexRecord::element_kind, 0), rt::field(&ToolPathIndexRecord::tool_radius, 2),
    rt::field(&ToolPathIndexRecord::first_record, 6), rt::field(&ToolPathIndexRecord::last_record, 10),
    rt::field(&ToolPathIndexRecord::element_flag, 14), rt::field(&ToolPathIndexRecord::job_flag, 16),
    rt::field(&ToolPathIndexRecord::output_order, 18), rt::field(&ToolPathIndexRecord::output_mark, 20),
    rt::field(&ToolPathIndexRecord::contour_curve, 21), rt::field(&ToolPathIndexRecord::allowance_a, 25),
    rt::field(&ToolPathIndexRecord::allowance_b, 29), rt::field(&ToolPathIndexRecord::given_up, 33),
    rt::field(&ToolPathIndexRecord::reserved, 35),
    rt::field(&ToolPathIndexRecord::transform_number, 41), rt::field(&ToolPathIndexRecord::text_length, 43),
    rt::field(&ToolPathIndexRecord::element_text, 45));

}  // namespace machining
