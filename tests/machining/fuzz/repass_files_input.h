#pragma once
// One fuzzing input through the reader of the re-pass files repasu.<n> (the
// drawing of the finishing passes, dibrepaso): the first byte gives the
// number of passes (1 to 4) and whether the contour is closed (bit 7, the
// point list then being curv1.crd), the rest is cut at NUL bytes into
// repasu.1 .. repasu.<n> and the point list they point into. Every failure
// the reader traps is answered Ignore, as a user may; the drawing goes to a
// recording canvas. Shared by the fuzzer and the replay of its findings,
// which both run on a drive with a temp folder and no error reporter.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/fitting.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/elements.h"
#include "view/painting.h"

namespace repass_files_fuzz {

inline void run(std::string_view all) {
  if (all.empty()) return;
  const int passes = 1 + (uint8_t(all[0]) & 3);
  const bool closed = (uint8_t(all[0]) & 0x80) != 0;
  std::vector<std::string_view> parts;
  for (size_t at = 1; parts.size() < size_t(passes);) {
    const size_t end = all.find('\0', at);
    parts.push_back(all.substr(std::min(at, all.size()), end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? all.size() : end + 1;
    if (parts.size() == size_t(passes)) {
      parts.push_back(all.substr(std::min(at, all.size())));
      break;
    }
  }
  while (parts.size() < size_t(passes) + 1) parts.push_back({});
  for (int n = 1; n <= passes; ++n) rt::replace_file(machining::repass_path(n), parts[size_t(n - 1)]);
  rt::replace_file(closed ? machining::kCoordinateListFile.path() : geometry::kSampledPath.path(), parts.back());
  machining::state() = {};
  frame::state().int_settings[frame::kCurrentCurve] = 0;
  frame::state().int_settings[frame::kCurrentCurveClosed] = closed ? 1 : 0;
  machining::state().repass_count = passes;
  view::RecordingCanvas canvas;
  std::map<int, view::LineControl> lines;
  view::PictureRedirect redirect({&canvas, &lines, nullptr});
  rt::set_reporter([](int&, std::string&) { return 5; });
  view::dibrepaso();
  rt::set_reporter(nullptr);
}

}  // namespace repass_files_fuzz
