#pragma once
// One fuzzing input through the readers of curve correction, shared by the
// fuzzers and the replay of what they kept: a point file (the first two
// bytes the count asked for) through the decoding, the completion and the
// placing along the list; a sampled point file through its reader and the
// records the point creation makes of it; a curve text block through the
// store step's reading. Aborts on a broken invariant.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "correction/measured_points.h"
#include "correction/points.h"
#include "geometry/contour_points.h"
#include "geometry/text_block_read.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace correction_fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The completed list keeps its records and its ends fixed; every record
// written can be read back the same.
inline void complete_and_place(std::vector<correction::MeasuredPointRecord> list, int mode) {
  const size_t n = list.size();
  correction::CompletionInputs in;
  in.deviation_mode_3d = mode & 1;
  in.start_on_other_curve = mode & 2;
  in.end_on_other_curve = mode & 4;
  in.start_point = {1e39, -2, 3};
  in.end_point = {4, 5, -1e39};
  const auto before = list;
  correction::complete_list(list, in);
  check(list.size() == n);
  if (n == 0) return;
  check(list.front().fix_state == 1 && list.back().fix_state == 1);
  for (size_t i = 0; i < n; ++i) {
    check(list[i].nominal_x == before[i].nominal_x);
    check(list[i].fix_state == 1 || list[i].fix_state == 2 || i == 0 || i + 1 == n);
  }
  const auto at = correction::place_on_list(before, before[n / 2].nominal_x + 0.003, before[n / 2].nominal_y);
  check(at.place >= 0 && at.place <= int(n));
}

inline void point_file(std::string_view all) {
  if (all.size() < 2) return;
  const int count = int(uint8_t(all[0])) | int(uint8_t(all[1])) << 8;
  const std::string_view bytes = all.substr(2);
  int bad = 0;
  const auto list = correction::decode_point_list(bytes, count, bad);
  if (!list) {
    check(bad >= 1 && bad <= count);
    return;
  }
  check(int(list->size()) == std::max(count, 0));
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& r = (*list)[i];
    check(correction::note_text(r).size() <= 42);
    // Encoding gives back the slot it came from.
    check(correction::measured_point_layout.encode(r) == bytes.substr(i * correction::kMeasuredPointSlot,
                                                                      correction::kMeasuredPointSlot));
  }
  complete_and_place(*list, int(all.size() % 8));
}

inline void sampled_file(std::string_view text) {
  std::vector<geometry::ListPoint> points;
  int64_t bad_line = 0;
  if (!geometry::parse_point_list(text, points, bad_line)) {
    check(bad_line >= 1);
    return;
  }
  int bad = 0;
  double length = 0;
  const auto records = correction::sampled_records(points, bad, length);
  if (!records) {
    check(bad >= 1 && bad <= int(points.size()));
    return;
  }
  check(records->size() == points.size());
  float last = 0;
  for (const auto& r : *records) {
    check(r.curve_distance >= last);
    last = r.curve_distance;
    int b = 0;
    const auto again = correction::decode_point_list(correction::measured_point_layout.encode(r), 1, b);
    check(again && again->front().curve_distance == r.curve_distance);
  }
  complete_and_place(*records, int(text.size() % 8));
}

inline void text_block(std::string_view text) {
  // In the run's own temporary folder, and gone afterwards: replays run in every test run.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("text_block_fuzz." + std::to_string(getpid()))).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
  }
  // Without a reporter a failing statement throws: the reading ends there.
  rt::Trap t("text_block_fuzz ");
  try {
    const geometry::TextBlockRead block = geometry::read_text_block(t, 54, path);
    check(block.groups >= 0);
    for (const auto& g : block.read) {
      check(g.n <= 100);
      check(g.c.size() == size_t(g.n < 1 ? 1 : g.n));
    }
  } catch (const rt::Error&) {
  }
  rt::files().close(54);
  std::error_code gone;
  std::filesystem::remove(path, gone);
}

}  // namespace correction_fuzz
