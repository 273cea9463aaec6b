#include "measurement/geometry_points.h"

#include <cstdlib>

#include "cad_io/file_menu.h"
#include "commands/panel.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "measurement/patch_search.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "templates/list_dialogs.h"
#include "view/painting.h"
#include "view/scene.h"

namespace measurement {

namespace {

std::string point_element_name(int n) {
  const auto& names = cad_io::state().curve_names;
  return size_t(n) < names.size() ? names[size_t(n)] : std::string();
}

// The patch list of a free surface, 0 for any other element. The loading
// of a free surface names its patch list at B+17 and, as its one loop, its
// four boundary curves from B+18 (or B+19, after the marker -1234): the
// last block of that loop is a boundary curve, which has no normal, so the
// surface stands for itself with its own last patch.
int64_t free_surface_patches(const StoreRecords& s, int64_t base) {
  if (s.whole(base + 2) <= 0 || s.whole(base + 15) != 1) return 0;
  const int64_t first = s.whole(base + 16), list = s.whole(base + 17);
  const bool surface = list > 0 && (first == base + 18 || (first == base + 19 && s.whole(base + 18) == -1234));
  return surface ? s.record_number(base + 17) : 0;
}

}  // namespace

GeometryPoints geometry_points() {
  GeometryPoints out;
  const geometry::Model& g = geometry::model();
  const StoreRecords s = store_records();
  BlockCoefficients block;
  const int count = std::min(g.curve_count, g.curve_table.last_curve());
  for (int n = 1; n <= count; ++n) {
    try {
      const int64_t base = g.curve_table.at(10, n);
      const int64_t patches = free_surface_patches(s, base);
      const int count = patches > 0 ? s.whole(patches) : 0;
      const int64_t g_record = count > 0 ? s.record_number(patches + count) : last_block_record(s, base);
      if (g_record == 0) continue;
      read_block(s, g_record, block);
      const BlockPoint p = ptosbe(0.5, 0.5, block);
      out.points.push_back({n, point_element_name(n), p.point, p.normal});
    } catch (const rt::Error& e) {
      out.skipped.emplace_back(n, e.what());
    }
  }
  return out;
}

void ptos_de_geom() {
  rt::Trap t("ptos_de_geom ");
  GeometryPoints found;
  t([&] { found = geometry_points(); });
  rt::Bytes list, drawn;
  auto number = [](double v) { return rt::round_trip_number(v); };
  for (const GeometryPoint& p : found.points) {
    list += p.name + "\r\n";
    rt::Bytes line;
    for (int copy = 0; copy < 3; ++copy)
      for (const geometry::Vec3* v : {&p.point, &p.normal})
        for (size_t a = 1; a <= 3; ++a) line += number((*v)[a]) + ",";
    list += line + "0\r\n";
    drawn += number(p.point[1]) + "," + number(p.point[2]) + "," + number(p.point[3]) + ",10\r\n";
  }
  t([&] { rt::replace_file(templates::kComparisonFile, list); });
  t([&] { rt::replace_file(view::kDrawingPointsPath, drawn); });
  if (!found.skipped.empty()) {
    // texts: 7340
    rt::Bytes names;
    for (const auto& [n, why] : found.skipped) {
      const std::string name = point_element_name(n);
      names += (names.empty() ? "" : ", ") + (name.empty() ? std::to_string(n) : name);
    }
    t([&] { frame::show_message(frame::text(7340) + names); });
  }
}

void ptos_de_geo_Click() {
  // texts: 2417
  if (commands::panel_busy()) {
    frame::tell(2417);
    return;
  }
  ptos_de_geom();
  // The points are drawn from now on.
  frame::state().int_settings[frame::kDrawDrawingPoints] = 1;
  view::painting();
}

}  // namespace measurement
