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

inline constexpr frame::TempFile kToolPathPointsFile{"reg44.dat"};
inline constexpr frame::TempFile kToolPathIndexFile{"regs44.dat"};
inline constexpr int kToolPathSlot = 83;  // both files

// A point of the path. The direction values are thousandths; type and state
// are the second and fourth whole numbers (a state of -2 removes the point).
struct ToolPathRecord {
  int16_t code = 0;  // negative: a text line; 29: a point with its direction
  float x = 0, y = 0, z = 0, i = 0, j = 0, k = 0;
  int16_t spare = 0, type = 0, third = 0, validity = 0;
  std::array<char, 47> text{};
  int16_t display = 0;  // in the two bytes after the 81 of the record proper
};
inline constexpr auto tool_path_point_layout = rt::record_layout<ToolPathRecord, kToolPathSlot>(
    rt::field(&ToolPathRecord::code, 0), rt::field(&ToolPathRecord::x, 2), rt::field(&ToolPathRecord::y, 6),
    rt::field(&ToolPathRecord::z, 10), rt::field(&ToolPathRecord::i, 14), rt::field(&ToolPathRecord::j, 18),
    rt::field(&ToolPathRecord::k, 22), rt::field(&ToolPathRecord::spare, 26), rt::field(&ToolPathRecord::type, 28),
    rt::field(&ToolPathRecord::third, 30), rt::field(&ToolPathRecord::validity, 32),
    rt::field(&ToolPathRecord::text, 34), rt::field(&ToolPathRecord::display, 81));

// A program line in the same slot.
struct ToolPathTextRecord {
  int16_t code = -1;
  rt::FixedText<81> text;
};
inline constexpr auto tool_path_text_layout = rt::record_layout<ToolPathTextRecord, kToolPathSlot>(
    rt::field(&ToolPathTextRecord::code, 0), rt::field(&ToolPathTextRecord::text, 2));

// A path element. a is the tool radius, b and c the two allowances: the
// offsets a point of code 29 is moved by.
struct ToolPathIndexRecord {
  int16_t kind = 0;  // 1 machining element, 2 re-pass element
  float a = 0;
  int32_t first = 0, last = 0;  // point records of reg44.dat
  int16_t flag = 0;             // state: 1 shown, 0 or -1 hidden
  int16_t completed = 0;
  int16_t selection_order = 0;  // order of the NC output, 0 not selected
  char mark = 0;
  int32_t contour = 0;  // the signed curve number of the contour
  float b = 0, c = 0;
  std::array<char, 8> reserved{};  // kept as found
  int16_t matrix = 0;              // entry of the axis matrix list, 0 none
  std::array<char, 40> text{};     // left empty by the writers
};
inline constexpr auto tool_path_index_layout = rt::record_layout<ToolPathIndexRecord, kToolPathSlot>(
    rt::field(&ToolPathIndexRecord::kind, 0), rt::field(&ToolPathIndexRecord::a, 2),
    rt::field(&ToolPathIndexRecord::first, 6), rt::field(&ToolPathIndexRecord::last, 10),
    rt::field(&ToolPathIndexRecord::flag, 14), rt::field(&ToolPathIndexRecord::completed, 16),
    rt::field(&ToolPathIndexRecord::selection_order, 18), rt::field(&ToolPathIndexRecord::mark, 20),
    rt::field(&ToolPathIndexRecord::contour, 21), rt::field(&ToolPathIndexRecord::b, 25),
    rt::field(&ToolPathIndexRecord::c, 29), rt::field(&ToolPathIndexRecord::reserved, 33),
    rt::field(&ToolPathIndexRecord::matrix, 41), rt::field(&ToolPathIndexRecord::text, 43));

}  // namespace machining
