#include "correction/points.h"

#include <QTableWidget>
#include <cstring>

#include "correction/correction_menus.h"
#include "correction/measured_points.h"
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
constexpr int kFileA = kEnteredPointsFile.channel, kFileB = kCompletedPointsFile.channel;

}  // namespace

void anadir_punto(double x, double y, double z, double i, double j, double k, int known, double deviation,
                  double dx, double dy, double dz, double parameter) {
  rt::Trap t("anadir_punto ");
  State& cs = state();
  if (frame::state().int_settings[frame::kCurrentCurve] == 0) {
    // texts: 1524
    t([&] { platform::msgbox(frame::text(1524), platform::kOkOnly, forms::main_window_caption()); });
    return;
  }
  const double d = known == 0 ? 0.0 : deviation;
  MeasuredPointRecord p;
  p.nominal_x = float(x), p.nominal_y = float(y), p.nominal_z = float(z);
  if (cs.deviation_mode_3d == 1) {
    p.current_x = float(x + dx), p.current_y = float(y + dy), p.current_z = float(z + dz);
  } else {
    p.current_x = float(x + d * i), p.current_y = float(y + d * j), p.current_z = float(z + d * k);
  }
  p.curve_distance = float(parameter);
  p.deviation = float(d);
  p.direction_i = float(i), p.direction_j = float(j), p.direction_k = float(k);
  p.deviation_factor = 1.0f;
  p.in_fit = 1;
  const rt::Bytes r = measured_point_layout.encode(p);
  const int n = cs.correction_point_count + 1;
  for (const frame::TempFile& file : {kEnteredPointsFile, kCompletedPointsFile}) {
    t([&] {
      rt::FileTable& f = rt::files();
      f.close(file.channel);
      f.open_random(file.channel, file, kMeasuredPointSlot);
      f.put(file.channel, n, r);
      f.close(file.channel);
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
