#pragma once
// Points of the loaded geometry (the geometry menu's third measuring item):
// one point and its unit normal per element of the curve table, at the
// middle (u = v = 0.5) of the block that the element's loading leaves last
// (for a free surface, whose loop is its boundary, its own last patch),
// written to puntos.dib (drawn by the repaint while int_settings entry 62 is
// 1) and condist.dat (a point list for the user and other tools).
//
// condist.dat: two lines per element, its name, then x, y, z, nx, ny, nz
// three times over and 0, comma-separated. puntos.dib: x, y, z, 10.
// Numbers in the program's round-trip form, "." as the point.
// An element without blocks is skipped; one whose records are not valid is
// skipped and named in one message at the end.

#include <string>
#include <vector>

#include "geometry/vec3.h"

namespace measurement {

struct GeometryPoint {
  int element = 0;
  std::string name;
  geometry::Vec3 point{}, normal{};
};
struct GeometryPoints {
  std::vector<GeometryPoint> points;
  // Elements skipped for invalid records, with the reason.
  std::vector<std::pair<int, std::string>> skipped;
};
// The points of elements 1..curve_count, reading the store from memory.
GeometryPoints geometry_points();

// Writes both files from geometry_points(). Errors under "ptos_de_geom ".
void ptos_de_geom();
// The menu item: refused with text 2417 while a command waits on the panel
// (other than 38 and 44).
void ptos_de_geo_Click();

}  // namespace measurement
