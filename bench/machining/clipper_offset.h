#pragma once
// Clipper's offset of a closed polygon, the figure the tool path of one
// operation is measured against: ClipperOffset with round joins and an arc
// tolerance of 0.0005 mm, in integer units of 0.1 micrometre.

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstddef>
#include <vector>

#include "machining/contour_segments.h"

namespace bench_clipper {

constexpr double kScale = 10000;  // Clipper's integer units per mm

// The polygon of a closed contour's points, the closing point (the first
// again) left out.
inline ClipperLib::Path polygon(const std::vector<machining::ListPoint>& points) {
  ClipperLib::Path poly;
  for (size_t k = 0; k + 1 < points.size(); ++k)
    poly.push_back({ClipperLib::cInt(std::llround(points[k].x * kScale)),
                    ClipperLib::cInt(std::llround(points[k].y * kScale))});
  return poly;
}

// The polygon offset outwards by `radius` mm.
inline ClipperLib::Paths offset(const ClipperLib::Path& poly, double radius) {
  ClipperLib::ClipperOffset co;
  co.ArcTolerance = 0.0005 * kScale;
  co.AddPath(poly, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths out;
  co.Execute(out, radius * kScale);
  return out;
}

// The number of points of an offset's first path.
inline size_t first_path_points(const ClipperLib::Paths& out) { return out.empty() ? 0 : out[0].size(); }

}  // namespace bench_clipper
