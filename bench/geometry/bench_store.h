#pragma once
// A fresh store for a curve-numerics benchmark in a folder of its own under
// the system's temporary folder: the working files map there, no message
// tables (every error is ignored), the store and the point cache open, the
// settings at their defaults and the curve tables sized.

#include <filesystem>
#include <string>

#include "frame/state.h"
#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/sampling.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace bench_store {

inline void open_fresh_store(const std::string& folder) {
  const auto dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  rt::set_path_resolver([dir](const std::string& p) { return dir / p.substr(p.find_last_of('\\') + 1); });
  rt::set_reporter([](int&, std::string&) { return 5; });  // no message tables here
  rt::files().close_all();
  rt::files().open_random(frame::kGeoStoreFile, "c:\\K_T_R\\temp\\geo.boe", 8);
  rt::files().open_binary(frame::kGeoStoreBytesFile, "c:\\K_T_R\\temp\\geo.boe");
  rt::files().open_random(frame::kFicheFile, "c:\\K_T_R\\temp\\fiche1mm.dat", geometry::kCacheRecord);
  frame::State& s = frame::state();
  s.geo_header_length = 15;
  s.real_settings[13] = 5.0;
  s.real_settings[43] = 1e-6;
  s.int_settings[20] = 1;
  geometry::Model& g = geometry::model();
  g.curve_table_width = 15, g.curve_real_width = 10, g.curve_state_width = 26, g.curve_end_width = 26;
  g.picked_points.assign(1001, {});
  geometry::set_curve_rows(10);
  geometry::crea_vmatri();
}

}  // namespace bench_store
