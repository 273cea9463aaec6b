#pragma once
// One fuzzing input through the final path assembly: the preliminary path
// regs44prev.dat, its group boxes regs44prev.tad and regs44prev.pls and the
// two counts, laid out on the drive in use and run through ponereg44_tri
// against a small square contour. The input is
//   int32 prev_path_record_count, int32 prev_pls_record_count, int32 first run,
//   then three blocks, each int32 length and its bytes: .dat, .tad, .pls.
// Aborts on a broken invariant (the record count naming records the file
// lacks). Shared by the fuzz driver and the replay of its findings.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "geometry/model.h"
#include "machining/contour_extraction.h"
#include "machining/contour_segments.h"
#include "machining/path_assembly.h"
#include "machining/path_records.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "platform/drive.h"
#include "runtime/files.h"

namespace assembly_fuzz {

inline int32_t take32(std::string_view& in) {
  int32_t v = 0;
  const size_t n = std::min<size_t>(4, in.size());
  std::memcpy(&v, in.data(), n);
  in.remove_prefix(n);
  return v;
}
inline std::string take_block(std::string_view& in) {
  const int32_t len = take32(in);
  const size_t n = len < 0 ? 0 : std::min<size_t>(size_t(len), in.size());
  std::string out(in.substr(0, n));
  in.remove_prefix(n);
  return out;
}

// The square contour the links are checked against, once per drive.
inline void square_contour() {
  std::vector<machining::ListPoint> p;
  for (auto [x, y] : {std::pair{-20.0, -20.0}, {20, -20}, {20, 20}, {-20, 20}, {-20, -20}})
    p.push_back({x, y, 0, 1, 0, 1, 0, 0, 0});
  machining::split_contour(p);
  machining::cuadricula();
  rt::files().close(machining::kContourSegmentsFile.channel);
}

inline std::string encode(int32_t prev, int32_t pls, int32_t first_run, const std::string& dat, const std::string& tad,
                          const std::string& top) {
  std::string out;
  auto put = [&](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(prev), put(pls), put(first_run);
  for (const std::string* b : {&dat, &tad, &top}) {
    put(int32_t(b->size()));
    out += *b;
  }
  return out;
}

// Written plainly: the driver runs this thousands of times a minute.
inline void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream(platform::map_path(path), std::ios::binary | std::ios::trunc) << bytes;
}

inline void run(std::string_view in) {
  auto& f = frame::state();
  auto& m = machining::state();
  m.prev_path_record_count = take32(in);
  m.prev_pls_record_count = take32(in);
  f.int_settings[frame::kPreliminaryFirstRunCount] = take32(in);
  put_file(machining::kPrevMovesFile.path(), take_block(in));
  put_file(machining::kPrevGroupsFile.path(), take_block(in));
  put_file(machining::kPrevGroupBoxesFile.path(), take_block(in));
  put_file(machining::kToolPathPointsFile.path(), "");
  f.int_settings[frame::kToolPathRecordCount] = 0;
  f.int_settings[frame::kToolPathElementCount] = 0;
  f.int_settings[frame::kMachiningFailed] = 0;
  geometry::model().current_radius = 2;
  f.real_settings[frame::kGougeTolerance] = 0.01;
  f.real_settings[frame::kVanishingLength] = 1e-6;
  machining::ToolPathRecord rec;
  double x = 0, y = 0;
  try {
    machining::ponereg44_tri(rec, 29, x, y);
  } catch (...) {
    // A run-time error the trap reported: nothing may be half-written.
  }
  rt::files().close(machining::kToolPathPointsFile.channel);
  const int64_t held = int64_t(rt::file_bytes(machining::kToolPathPointsFile.path()).size()) / machining::kToolPathSlot;
  if (f.int_settings[frame::kToolPathRecordCount] != held) std::abort();
}

}  // namespace assembly_fuzz
