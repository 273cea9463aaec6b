/*
 * Turns a press on the drawing surface into a stored point number, and a point number into the six
 * figures of the results panel. A pick sets the label and remembers the point, while the figures
 * come from a separate call to visualiza_datos. Both share PunchState: the chosen point lets a
 * change of reference system redraw the same punch, and the cached positions spare a file read at
 * each pick.
 */
#include "measurement/punch_panel.h"

#include <QAction>
#include <QListWidget>

#include <cmath>
#include <cstring>
#include <limits>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/formatting.h"
#include "frame/message_list.h"
#include "frame/numbered_settings.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "geometry/transforms.h"
#include "measurement/exchange_state.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/pick_state.h"
#include "view/projection.h"

namespace measurement {

PunchState& punch() {
  static PunchState p;
  return p;
}

namespace {

// The first (and second) positions of puntos.par records 1..n, read in one go.
std::vector<geometry::Vec3> stored_positions(int n, bool second) {
  // Slot 0 is a filler, so a point's number is also its index.
  std::vector<geometry::Vec3> out(size_t(std::max(0, n)) + 1);
  if (n < 1) return out;
  const rt::Bytes all = rt::file_bytes(geometry::kStoredPointsPath);
  const size_t at = second ? 18 : 0;
  for (int i = 1; i <= n; ++i) {
    const size_t base = size_t(i - 1) * geometry::kPointParamRecord + at;
    // A file shorter than the count ends the loop; the slots not reached keep their initial value.
    if (base + 12 > all.size()) break;
    float v[3];
    std::memcpy(v, all.data() + base, sizeof v);
    out[size_t(i)] = {0, v[0], v[1], v[2]};
  }
  return out;
}

}  // namespace

int nearest_punch(const std::vector<geometry::Vec3>& firsts, double x, double y) {
  const auto& table = geometry::model().point_state_table;
  int best = -1;
  // Starting at the limit makes it strict: a punch at exactly 10.0 is not taken. Of two at equal
  // distance, the lower number wins.
  double nearest = 10.0;
  for (size_t i = 1; i < firsts.size(); ++i) {
    if (i >= table.size() || table[i][3] != 1) continue;
    const view::SurfacePoint p = view::project(firsts[i][1], firsts[i][2], firsts[i][3]);
    const double d = std::hypot(p.x - x, p.y - y);
    if (d < nearest) nearest = d, best = int(i);
  }
  return best;
}

void selecciona_punto(int& point) {
  rt::Trap t("selecciona_punto");
  point = -1;
  // Stored points are only ever appended: the positions read for a count
  // serve every pick until the count changes.
  PunchState& st = punch();
  const int count = frame::state().int_settings[frame::kStoredPointCount];
  if (count != st.positions_count) {
    // Marked unread first, so that a read that fails is tried again at the next pick.
    st.positions_count = -1;
    t([&] {
      st.positions = stored_positions(count, false);
      st.positions_count = count;
    });
  }
  const std::vector<geometry::Vec3>& firsts = st.positions;
  const view::SurfaceXY at = view::pick().mouse_position;
  point = nearest_punch(firsts, at.x, at.y);
  forms::ResulpunzonesForm& f = forms::resulpunzones();
  if (point > 0) {
    const auto& labels = exchange().punch_labels;
    const auto it = labels.find(point);
    t([&] { f.Text2->setText(rt::to_qstring(it == labels.end() ? rt::Bytes() : it->second)); });
  } else {
    // texts: 2005
    t([&] {
      frame::state().message_text = frame::text(2005);
      frame::ges_masinfo(1);
    });
    // Nothing chosen: the panel shows no punch.
    t([&] {
      f.Text2->clear();
      for (int i = 0; i <= 5; ++i) f.Text1.at(i)->clear();
    });
  }
  // A miss is stored too, as -1, which keeps Sist_Ref_Click from redrawing.
  punch().chosen_punch_point = point;
}

void visualiza_datos(int point) {
  rt::Trap t("visualiza_datos");
  if (point < 0) return;
  geometry::Vec3 p{}, q{};
  t([&] {
    const auto firsts = stored_positions(point, false), seconds = stored_positions(point, true);
    p = firsts.at(size_t(point));
    q = seconds.at(size_t(point));
  });
  const int system = punch().punch_ref_system;
  if (system > 0) {
    t([&] {
      // Entry 1 uses matrix 2. Both positions are transformed before they are subtracted, so the
      // deviation is also along the axes of the chosen system.
      const geometry::TransformMatrix& m = geometry::model().ucs_matrices.at(size_t(system + 1));
      geometry::transformar(p[1], p[2], p[3], m);
      geometry::transformar(q[1], q[2], q[3], m);
    });
  }
  forms::ResulpunzonesForm& f = forms::resulpunzones();
  const double values[] = {p[1], p[2], p[3], p[1] - q[1], p[2] - q[2], p[3] - q[3]};
  for (int i = 0; i <= 5; ++i)
    t([&] { f.Text1.at(i)->setText(rt::to_qstring(rt::trim(frame::formato(values[i], "######0.0##")))); });
}

void Sist_Ref_Click() {
  rt::Trap t("Sist_Ref_Click");
  // With no current row Qt returns -1, which becomes the base system here.
  t([&] { punch().punch_ref_system = std::max(0, forms::resulpunzones().Sist_Ref->currentRow()); });
  if (punch().chosen_punch_point > 0) visualiza_datos(punch().chosen_punch_point);
}

void resulpunzones_closed() {
  rt::Trap t("Form_QueryUnload");
  t([&] {
    // The count test comes first because at would throw on a missing menu entry.
    if (forms::vorlan_loaded() && forms::Vorlan().ver_menu.count(3)) forms::Vorlan().ver_menu.at(3)->setChecked(false);
  });
}

}  // namespace measurement
