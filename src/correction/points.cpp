#include "correction/points.h"

#include <QTableWidget>
#include <cstring>

#include "correction/correction_menus.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/numerics.h"
#include "geometry/sampling.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace correction {

namespace {
constexpr int kFileA = 277, kFileB = 287;

void put_float(std::string& r, size_t at, double v) {
  const float f = float(v);
  std::memcpy(r.data() + at, &f, 4);
}
void put_int16(std::string& r, size_t at, int16_t v) { std::memcpy(r.data() + at, &v, 2); }

}  // namespace

void anadir_punto(double x, double y, double z, double i, double j, double k, int known, double deviation,
                  double dx, double dy, double dz, double parameter) {
  rt::Trap t("anadir_punto ");
  State& cs = state();
  if (frame::state().int_settings[19] == 0) {
    // texts: 1524
    t([&] { platform::msgbox(frame::text(1524), platform::kOkOnly, forms::main_window_caption()); });
    return;
  }
  const double d = known == 0 ? 0.0 : deviation;
  std::string r(100, '\0');
  put_float(r, 0, x), put_float(r, 4, y), put_float(r, 8, z);
  if (cs.deviation_mode_3d == 1) {
    put_float(r, 12, x + dx), put_float(r, 16, y + dy), put_float(r, 20, z + dz);
  } else {
    put_float(r, 12, x + d * i), put_float(r, 16, y + d * j), put_float(r, 20, z + d * k);
  }
  put_float(r, 24, parameter);
  put_float(r, 28, d);
  put_float(r, 32, i), put_float(r, 36, j), put_float(r, 40, k);
  put_float(r, 52, 1.0);
  put_int16(r, 56, 1);
  const int n = cs.correction_point_count + 1;
  for (auto [number, name] : {std::pair{kFileA, "filepuun.dat"}, std::pair{kFileB, "filepunt.dat"}}) {
    t([&] {
      rt::FileTable& f = rt::files();
      f.close(number);
      f.open_random(number, frame::temp_path(name), 100);
      f.put(number, n, r);
      f.close(number);
    });
  }
  cs.correction_point_count = n;
  if (cs.correction_point_selected.size() <= size_t(n)) cs.correction_point_selected.resize(size_t(n) + 100, 0);
  ++cs.added_point_count;
  t([&] {
    QTableWidget* grid = forms::misco().flex1;
    if (!grid) return;
    if (grid->columnCount() < 2) grid->setColumnCount(2);
    grid->setRowCount(std::max(grid->rowCount(), n + 1));
    grid->setItem(n, 0, new QTableWidgetItem(QString::number(n)));
    grid->setItem(n, 1, new QTableWidgetItem(QStringLiteral("P%1").arg(n)));
  });
}

void crear_puntos() {
  rt::Trap t("crear_puntos ");
  if (frame::command_state().current_command != -139) return;
  geometry::Numerics& nm = geometry::numerics();
  t([&] { nm.point_step_value = zero_line_tolerance(); });
  int status = 0;
  t([&] { geometry::recoef_puntos(status); });
  if (status >= 0) return;
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kFileA);
    f.open_output(kFileA, geometry::kThinnedPointsPath);
    f.close(kFileA);
  });
}

}  // namespace correction
