#pragma once
// The benchmark scene of curves: a store of 10,000 curves of four cubic
// segments each, laid out on a 100 x 100 grid 10 units apart in the XY
// plane, registered, and a top view of the whole grid on the drawing
// surface. Built once per process in a folder of its own under the system's
// temporary folder.

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frame/state.h"
#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/conversions.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace bench_scene {

inline constexpr int kCurves = 10000;

// A top view of the whole grid on the drawing surface.
inline void top_view() {
  view::State& v = view::state();
  v.view_matrix = {};
  v.view_matrix[1] = 1, v.view_matrix[10] = 1;
  v.view_scale_x = v.view_scale_y = 1.9;
  v.view_origin_x = v.view_origin_y = 500;
  v.view_screen_centre_x = v.view_screen_centre_y = 0;
}

// An empty geometry store and curve tables in a folder of its own under the
// system's temporary folder, every working file of the run landing there.
inline std::filesystem::path open_empty_store(const std::string& folder, int rows) {
  const auto dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(dir);
  rt::set_path_resolver([dir](const std::string& p) { return dir / p.substr(p.find_last_of('\\') + 1); });
  rt::set_reporter([](int&, std::string&) { return 5; });  // no message tables here
  rt::files().close_all();
  std::filesystem::remove(dir / "geo.boe");
  std::filesystem::remove(dir / "curvas.par");
  rt::files().open_random(frame::kGeoStoreFile, frame::kGeoStore, 8);
  rt::files().open_binary(frame::kGeoStoreBytesFile, frame::kGeoStore);

  frame::State& s = frame::state();
  s.geo_header_length = 15;
  s.real_settings[frame::kVanishingLength] = 1e-6;
  geometry::Model& g = geometry::model();
  g = geometry::Model();
  g.curve_table_width = 15, g.curve_real_width = 10, g.curve_state_width = 26, g.curve_end_width = 26;
  geometry::set_curve_rows(rows);
  geometry::crea_vmatri();
  return dir;
}

inline void build_curve_grid(const std::string& folder) {
  static bool built = false;
  if (built) return;
  built = true;
  open_empty_store(folder, kCurves);
  geometry::Model& g = geometry::model();

  std::mt19937 gen(3);
  std::uniform_real_distribution<double> wobble(-2, 2);
  geometry::PoleArray poles(35, 1, 3), coef(35, 1, 3);
  std::vector<double> run;
  for (int c = 1; c <= kCurves; ++c) {
    const double ox = 10.0 * ((c - 1) % 100), oy = 10.0 * ((c - 1) / 100);
    const int base = g.geo_last_record + 1;
    run.assign(15 + 4, 0.0);
    run[0] = 10, run[1] = -1, run[2] = 0, run[14] = 4;
    int last = base + 15 + 4;
    std::vector<double> blocks;
    double joint_y = oy + 4;  // the segments join end to end
    for (int k = 1; k <= 4; ++k) {
      for (int i = 1; i <= 4; ++i) {
        const double t = ((k - 1) * 3 + (i - 1)) / 12.0;
        poles(i, 1, 1) = ox + 8 * t;
        poles(i, 1, 2) = i == 1 ? joint_y : oy + 4 + wobble(gen);
        poles(i, 1, 3) = 0;
      }
      joint_y = poles(4, 1, 2);
      geometry::polos_a_coef(4, poles, coef);
      run[size_t(14 + k)] = last + 1;
      const double head[8] = {4, 1, (k - 1) / 4.0, 0, k / 4.0, 1, 0, double(c)};
      blocks.insert(blocks.end(), head, head + 8);
      for (int a = 1; a <= 3; ++a)
        for (int i = 1; i <= 4; ++i) blocks.push_back(coef(i, 1, a));
      last += 20;
    }
    run.insert(run.end(), blocks.begin(), blocks.end());
    geometry::geo_put_run(base + 1, run);
    g.geo_last_record = last;
    g.curve_count = g.store_curve_count = c;
    g.curve_table.at(10, c) = base;
    geometry::nuevacurva(c);
  }

  top_view();
}

}  // namespace bench_scene
