#pragma once
// The selection files of the working folder: one 4-byte whole number per
// record, record n for element n of the file's kind, 0 not selected, any
// other value selected (the pick handling writes the element's place in the
// order of selection). The arming step clears them when a command that
// starts a new selection is armed; clearing recreates the file with exactly
// the counted zero records in one write, so that no mark of an earlier, longer
// selection survives past the count.

#include <cstdint>
#include <vector>

#include "runtime/text.h"

namespace commands {

enum class SelectionFile { Curves, CurvesB, Points, Paths, Corrections, Guides };

// The file's path in the temp folder.
rt::Bytes selection_path(SelectionFile f);

// Recreates the file with `count` zero records (none for a count of 0 or
// less).
void clear_selection_file(SelectionFile f, int64_t count);

// selec.cur (kRegisteredCurveCount records), selecb.cur (curve_count), selec.pnt
// (kStoredPointCount); selection_mode := 1.
void clear_curve_and_point_selection();
// selec.mec (kToolPathElementCount); selection_mode := 1.
void clear_path_selection();
// selec.cor (correction_point_count) while -134 is armed, selec.gui
// otherwise; selection_mode := 1.
void clear_correction_selection();

// Records 1..count of a selection file in one read (0 past its end).
std::vector<int32_t> read_selection(SelectionFile f, int64_t count);

}  // namespace commands
