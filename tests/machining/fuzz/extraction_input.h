#pragma once
// One fuzzing input through the contour extraction: a curve parameter
// record (the first 152 bytes) and a point list (the rest) through the
// reader, the stretch (open, wrapping and closed), the radius estimate and
// both text forms; the loop's point lines must read back. Aborts on a
// broken invariant. Shared by the fuzzer and the replay of its findings.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/contour_points.h"
#include "geometry/records.h"
#include "geometry/sampling.h"
#include "machining/contour_extraction.h"

namespace extraction_fuzz {

inline void normal(double x, double y, double, double& nx, double& ny) { nx = x - y, ny = x + y; }

inline void run(std::string_view all) {
  const size_t size = all.size();
  const std::string_view slot = all.substr(0, std::min<size_t>(size, geometry::kCurveParameterSlot));
  const std::string_view text = all.substr(slot.size());
  geometry::CurveParameterRecord rec;
  try {
    rec = geometry::decode_curve_parameters(slot);
  } catch (...) {
    return;  // a bad record length is the record reader's own refusal
  }
  std::vector<machining::ListPoint> list;
  int64_t bad = 0;
  if (!machining::parse_point_list(text, list, bad)) {
    if (bad < 1) std::abort();
    return;
  }
  machining::ContourParameters p;
  if (!machining::contour_parameters(rec, p) || p.stretch.a > int64_t(list.size())) return;
  for (int closed = 0; closed < 2; ++closed) {
    machining::Stretch s = p.stretch;
    if (s.b < 0 || p.whole == 1 || closed) s.b = 999999999;
    machining::ExtractionRules rules;
    rules.reverse_normals = p.reverse == 1;
    rules.second_pass = closed ? (s.a > 1 || (s.a == 1 && s.fa > 0) ? 1 : 0)
                               : machining::open_second_pass(s, size % 2 == 1, p.whole == 1, false);
    std::vector<machining::ContourPointRecord> out;
    machining::ExtractionRefusal refusal;
    if (!machining::extract_points(list, s, rules, normal, out, refusal)) {
      if (out.size() > size_t(machining::kContourPointLimit)) std::abort();
      continue;
    }
    if (out.size() > 2 * list.size() + 2) std::abort();
    machining::estimate_radii(out);
    std::string loop;
    for (const auto& r : out) {
      (void)geometry::contour_point_line(machining::contour_text_point(r));
      // Every value of an accepted contour is finite, so every line is written.
      loop += geometry::point_line({0, r.x, r.y, r.z}, r.element, r.i, r.j, r.k, r.radius, r.further) + "\n";
    }
    std::vector<machining::ListPoint> back;
    if (!machining::parse_point_list(loop, back, bad) || back.size() != out.size()) std::abort();
  }
}

}  // namespace extraction_fuzz
