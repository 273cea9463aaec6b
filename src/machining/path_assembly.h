#pragma once
// The final path assembly ponereg44_tri: the preliminary moves of one
// machining operation (regs44prev.dat with its group boxes regs44prev.tad
// and regs44prev.pls) walked in path order into the tool-path records of
// reg44.dat, gaps bridged by links that the grid check (verisegu) tests and
// detours where a link would gouge, an approach before the job's first pass
// and a retract after its last; then the element's records cleaned up:
// repeated points and turns back that the contour allows to be cut short are
// marked removed (check_state -2).

#include <vector>

#include "machining/path_records.h"
#include "machining/tool_path_records.h"
#include "runtime/text.h"

namespace machining {

// The preliminary moves are prev_path_record_count records of
// regs44prev.dat with prev_pls_record_count group boxes; the appended
// records follow int_settings 54 (raised with each), contour points with
// `path_code`, through `record` (fields not set keep what it holds); `last_x`
// and `last_y` receive the point of each record written. The element
// reviewed afterwards starts at the first record of index record
// int_settings 55 (at the first record appended when there is none).
// Progress: text 968 at 45 %, text 986 and 45 to 70 % in steps of at least 5.
// A review that finds no next move or no clear detour says so, marks the
// operation failed (int_settings 18 = 1) and keeps what it wrote. Malformed
// working files are refused before anything is written, with one message
// naming the file and record, and the operation marked failed. The files
// are read and written on their channels when the caller holds them open,
// else opened and closed here. `written_moves`, when given, are the points
// regs44prev.dat holds from record 1, as the caller has just written them:
// the moves are taken from them instead of the file.
void ponereg44_tri(ToolPathRecord& record, int path_code, double& last_x, double& last_y,
                   const std::vector<PreliminaryPoint>* written_moves = nullptr);

// The element number a preliminary record holds as a 4-byte real, as
// std::lround reads it (half away from zero), for a size below 2^31: in
// double, where adding the half is exact for every such float, without the
// library call made for every move.
inline int stored_element(float f) {
  const double d = f;
  return int(d < 0 ? d - 0.5 : d + 0.5);
}

}  // namespace machining
