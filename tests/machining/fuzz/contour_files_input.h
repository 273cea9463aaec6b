#pragma once
// One fuzzing input through the check of the contour files (trms1.dat,
// curv1.trm, regs44prev.rrr and .sss) as the contour index reads them: seven
// little-endian 16-bit numbers (records held of the four files, then the
// counts in force of the steps and the two grid levels), then the records of
// the four files one after the other. The files are cut to the counts as the
// index reads them; when the check accepts them, every range of every level
// must lie inside the level below and every coordinate reached be finite.
// Aborts on a broken invariant. Shared by the fuzzer and the replay of its
// findings.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "machining/contour_index.h"

namespace contour_files_fuzz {

inline void run(std::string_view all) {
  auto u16 = [&](size_t at) -> int64_t {
    return at + 2 <= all.size() ? int64_t(uint8_t(all[at]) | (uint8_t(all[at + 1]) << 8)) : 0;
  };
  const int64_t held_steps = u16(0) % 600, held_segments = u16(2) % 12000, held1 = u16(4) % 200, held2 = u16(6) % 20;
  const int64_t steps_count = u16(8) % 610, count1 = u16(10) % 210, count2 = u16(12) % 30;
  size_t at = 14;
  // Up to `n` records of `slot` bytes from the input, as a file holds them.
  auto records = [&](int64_t n, size_t slot, auto decode) {
    std::vector<decltype(decode(std::string_view()))> out;
    for (int64_t k = 0; k < n && at + slot <= all.size(); ++k, at += slot) out.push_back(decode(all.substr(at, slot)));
    return out;
  };
  using namespace machining;
  auto steps = records(held_steps, kContourStepSlot, [](std::string_view b) { return contour_step_layout.decode(b); });
  auto segments =
      records(held_segments, kContourSegmentSlot, [](std::string_view b) { return contour_segment_layout.decode(b); });
  auto level1 = records(held1, kPathSampleSlot, [](std::string_view b) { return path_sample_layout.decode(b); });
  auto level2 = records(held2, kPathSampleSlot, [](std::string_view b) { return path_sample_layout.decode(b); });
  // As the index reads them: each file up to its count, the segments up to
  // the largest last segment of a step.
  if (int64_t(steps.size()) > steps_count) steps.resize(size_t(steps_count));
  int64_t last = 0;
  for (const auto& s : steps) last = std::max<int64_t>(last, s.last);
  if (int64_t(segments.size()) > last) segments.resize(size_t(last));
  if (int64_t(level1.size()) > count1) level1.resize(size_t(count1));
  if (int64_t(level2.size()) > count2) level2.resize(size_t(count2));

  const auto fault = contour_files_fault(steps, steps_count, segments, level1, count1, level2, count2);
  if (fault) {
    if (fault->record < 1 || fault->file.empty()) std::abort();
    return;
  }
  if (int64_t(steps.size()) != steps_count) std::abort();
  auto finite = [](double v) {
    if (!std::isfinite(v)) std::abort();
  };
  // The walk of every box, unclamped: each range must hold.
  for (const auto& top : level2) {
    finite(top.min_x), finite(top.max_y);
    for (int64_t b = top.first_record; b <= top.last_record; ++b) {
      const auto& box = level1.at(size_t(b - 1));
      finite(box.min_y), finite(box.max_x);
      for (int64_t k = box.first_record; k <= box.last_record; ++k) {
        const auto& s = steps.at(size_t(k - 1));
        finite(s.x1), finite(s.y2);
        for (int64_t n = s.first; n <= s.last; ++n) {
          const auto& seg = segments.at(size_t(n - 1));
          finite(seg.start_x), finite(seg.end_y);
        }
      }
    }
  }
  // Every step's range alone, as the checks without the grid walk it.
  for (const auto& s : steps)
    for (int64_t n = s.first; n <= s.last; ++n) finite(segments.at(size_t(n - 1)).start_y);
}

}  // namespace contour_files_fuzz
