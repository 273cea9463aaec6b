#pragma once
// One fuzzing input through the reader of the previous re-pass's link list:
// the input is entres.1, followed by a blocked link to re-pass 2 from a path
// of one record. A refused list must leave reg44.dat and entrer.1 as they
// were; a read one adds at most one record and one line per point.
// Aborts on a broken invariant. Shared by the fuzzer and the replay of its
// findings, which both run on a drive with a temp folder.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/path_records.h"
#include "machining/repass_sets.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace link_points_fuzz {

inline size_t line_count(const rt::Bytes& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

inline void run(std::string_view all) {
  machining::state() = {};
  frame::State& s = frame::state();
  s = {};
  // No long link, and a tool wider than any clearance: the link is blocked.
  s.int_settings[frame::kCurrentCurve] = 0;
  s.active_param_1 = 1e9;
  geometry::model().current_radius = 1e5;
  machining::state().repass_count = 1;
  machining::ToolPathRecord r;
  r.code = 29;
  rt::replace_file(machining::kToolPathPointsFile, machining::tool_path_point_layout.encode(r));
  s.int_settings[frame::kToolPathRecordCount] = 1;
  const rt::Bytes kept = "kept\r\n";
  rt::replace_file(machining::repass_entry_path(1), kept);
  rt::replace_file(machining::repass_entry_copy_path(1), rt::Bytes(all));
  platform::ScopedScriptedDialogs boxes;
  // Without a message table its texts read empty: each lookup is answered Ignore.
  rt::set_reporter([](int&, std::string&) { return 5; });
  machining::entrerepasos(2, 50, 50, 0);
  rt::set_reporter(nullptr);
  size_t stopped = 0;
  const auto points = machining::parse_link_points(rt::Bytes(all), stopped);
  // Records in reg44.dat past the first, whatever the count says.
  const int64_t added =
      int64_t(rt::file_bytes(machining::kToolPathPointsFile).size() / size_t(machining::kToolPathSlot)) - 1;
  const rt::Bytes links = rt::file_bytes(machining::repass_entry_path(1));
  if (links.compare(0, kept.size(), kept) != 0) std::abort();
  const size_t lines = line_count(links) - 1;
  if (!points) {
    if (added != 0 || lines != 0) std::abort();
  } else if (added < 0 || size_t(added) > lines || lines > points->size()) {
    std::abort();
  }
}

}  // namespace link_points_fuzz
