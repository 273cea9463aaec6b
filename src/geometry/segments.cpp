/*
 * Carries curves both ways between the store's numeric records and the text block that the store
 * step takes in. Reading copies coefficients out of the store, so a caller can change them freely
 * before writing them back as a new curve.
 */
#include "geometry/segments.h"

#include <algorithm>
#include <string>

#include "frame/state.h"
#include "geometry/arcs.h"
#include "geometry/messages.h"
#include "geometry/registration.h"
#include "geometry/smoothing.h"
#include "geometry/store.h"

namespace geometry {

rt::Bytes text_block_segment(const SegmentCoefficients& segment) {
  rt::Bytes out = "CURVA VDA\r\n";
  const std::string n = std::to_string(segment.size());
  for (const auto& c : segment)
    out += n + "," + number_text(c[0]) + "," + number_text(c[1]) + "," + number_text(c[2]) + "\r\n";
  return out;
}

rt::Bytes curve_text_block(const CurveSegments& curve) {
  rt::Bytes out;
  for (const SegmentCoefficients& segment : curve) out += text_block_segment(segment);
  return out + kTextBlockEnd;
}

CurveSegments read_segments(int base, std::vector<std::array<double, 2>>* ranges) {
  CurveSegments out;
  for (int list : block_lists(base)) {
    const int n = geo_int(list);
    for (int j = 1; j <= n; ++j) {
      const int b = geo_int(list + j);
      // A second count of 0 is taken as 1; otherwise the offsets below would collapse onto one
      // record.
      const int nu = geo_int(b), nv = std::max(1, geo_int(b + 1));
      // Skipped before either push, so `ranges` stays parallel to the result.
      if (nu < 1) continue;
      SegmentCoefficients seg(static_cast<size_t>(nu));
      // Takes the first of each nv values: with nu = 4, nv = 1, x starts at b + 8, y at b + 12, z
      // at b + 16.
      for (int k = 0; k < nu; ++k)
        for (int axis = 0; axis < 3; ++axis)
          seg[size_t(k)][size_t(axis)] = geo_get(b + 8 + int64_t(axis) * nu * nv + int64_t(k) * nv);
      if (ranges) ranges->push_back({geo_get(b + 2), geo_get(b + 4)});
      out.push_back(std::move(seg));
    }
  }
  return out;
}

bool store_segments(const CurveSegments& curve) {
  write_file(kTextBlockPath, curve_text_block(curve));
  return store_and_register();
}

}  // namespace geometry
