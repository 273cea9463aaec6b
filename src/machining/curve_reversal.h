#pragma once
// The reversal of a contour curve's running direction, computed whole in
// memory before anything is written: the curve's sampled lists in
// fiche1mm.dat read back to front with their elements renumbered in the new
// running order and their normals and U negated, the side lists exchanged,
// the ends exchanged and turned, and the stretch and element pair of the
// curve's parameter record seen from the other end. invcurv (jobs.h) reads
// the inputs, calls reverse_curve and writes what it returns; whatever cannot
// be reversed is refused here, naming the file and record, so that a refusal
// leaves every file and table as it was.
//
//   const auto [first, last] = reversal_span(in.state, file_records);
//   in.block = f.get_block(ch, first, last - first + 1);
//   const CurveReversal r = reverse_curve(std::move(in));  // throws ReversalRefused
//   f.put_block(ch, first, r.block);
//
// Relies on the curvas.par record declaration (geometry/records.h) and the
// point-line form of the sampling (geometry/sampling.h); no file channel.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "frame/working_files.h"
#include "geometry/records.h"
#include "runtime/text.h"

namespace machining {

// Scratch copy of the last list reversed, in reversed record order.
inline constexpr frame::TempFile kReversedListPath{"curv1.mm1"};

// The curve's fields that the reversal reads, by field number 0..20:
// curve_state_table (5 line count, 9..16 the list ranges and side flags,
// 17 segment files current, 20 tool side) and curve_end_table (9..20 the
// ends and their directions).
using CurveStateRow = std::array<int, 21>;
using CurveEndRow = std::array<double, 21>;

struct ReversalInput {
  CurveStateRow state{};
  CurveEndRow ends{};
  geometry::CurveParameterRecord record{};
  int curve = 0;
  // Records block_first .. of fiche1mm.dat as read (reversal_span's range).
  int64_t block_first = 0;
  rt::Bytes block;
};

struct CurveReversal {
  CurveStateRow state{};
  CurveEndRow ends{};
  geometry::CurveParameterRecord record{};
  // The records to write back from block_first on.
  rt::Bytes block;
  // curv1.1mm: the list of the new side; curv1.mm1: the last list reversed,
  // in reversed record order before its renumbering. Whole records, CR LF.
  rt::Bytes working_list, last_reversed;
  int tool_side = 1, tool_side_sign = 1;
  // The normal-reversal option of the contour extraction: 1 when the side
  // before the reversal was 2.
  int normals_reversed = 0;
};

// Why a curve is not reversed: it has no main list (record 0), or `file`
// holds something at `record` that cannot be reversed.
struct ReversalRefused : std::runtime_error {
  enum Kind { kNoMainList, kBadRecord };
  ReversalRefused(Kind k, std::string_view f, int64_t r)
      : std::runtime_error("reversal refused"), kind(k), file(f), record(r) {}
  Kind kind;
  std::string_view file;
  int64_t record;
};

// The records of fiche1mm.dat (file_records long) that the curve's lists
// occupy, first and last. Throws ReversalRefused when the curve has no main
// list, or a list runs outside the file, backwards or into another.
std::pair<int64_t, int64_t> reversal_span(const CurveStateRow& state, int64_t file_records);

// The curve reversed; throws ReversalRefused for a point line that is not
// nine finite numbers (or whose reversal outgrows its record), and for a
// parameter record with a fraction that is not a number, an index beyond
// the line count, an element pair out of range, or a line count beyond the
// main list.
CurveReversal reverse_curve(ReversalInput in);

}  // namespace machining
