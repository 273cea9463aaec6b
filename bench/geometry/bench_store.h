#pragma once
// A fresh store for a curve-numerics benchmark in a folder of its own under
// the system's temporary folder: the empty store of the curve grid with the
// folder emptied first, the point cache open as well and the settings the
// curve numerics read.

#include <filesystem>
#include <string>

#include "curve_grid.h"
#include "frame/working_files.h"
#include "geometry/sampling.h"

namespace bench_store {

inline void open_fresh_store(const std::string& folder) {
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / folder);
  bench_scene::open_empty_store(folder, 10);
  rt::files().open_random(frame::kFicheFile, frame::kCurveCache, geometry::kCacheRecord);
  frame::State& s = frame::state();
  s.real_settings[frame::kLongestPointStep] = 5.0;
  s.int_settings[frame::kRegisteredCurveCount] = 1;
  geometry::model().picked_points.assign(1001, {});
}

}  // namespace bench_store
