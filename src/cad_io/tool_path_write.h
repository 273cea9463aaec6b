#pragma once
// NC program moves appended to the tool path through the tool-path writer
// (machining/path_writers.h): one ToolPathRecord per point (arcs broken into
// points), one ToolPathTextRecord per block without coordinates, one
// ToolPathIndexRecord per element, written in blocks at their real end
// (kToolPathRecordCount and kToolPathElementCount count their records).

#include <array>
#include <functional>
#include <vector>

#include "cad_io/nc_read.h"
#include "machining/tool_path_records.h"

namespace cad_io {

inline constexpr int kToolPathRecordLength = machining::kToolPathSlot;

struct ToolPathSettings {
  // The arc tracing's trace mode and four-point switch (the rest is the NC
  // road's own).
  machining::ArcSwitches arcs;
  int arc_code = 1;           // the code of arc points
  double tool_radius = 0.0;
  double offset = 0.0, offset_b = 0.0;
  // Called for every point of a straight block (stored points option).
  std::function<void(const std::array<double, 3>&)> point;
};

struct ToolPathAppend {
  int first_record = 0, last_record = 0;   // of reg44.dat
  int first_element = 0, last_element = 0; // of regs44.dat
};

ToolPathAppend append_tool_path(const NcProgram& program, const ToolPathSettings& settings);

}  // namespace cad_io
