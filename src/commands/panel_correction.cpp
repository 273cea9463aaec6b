// The curve-correction stages of the panel: confirming a correction range
// pick (38, 44, 50) and deleting picked correction points (-134). The
// correction points keep their marks in point_highlight, apart
// from the blanking records of curves and paths.
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "correction/measured_points.h"
#include "forms/designed_captions.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "commands/panel_correction.h"
#include "commands/panel_parts.h"
#include "commands/panel_selection.h"
#include "commands/state.h"
#include "correction/asociar.h"
#include "correction/points.h"
#include "correction/state.h"
#include "frame/formatting.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/nearest.h"
#include "geometry/numerics.h"
#include "platform/dialogs.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace commands {

namespace {

constexpr int kPointFileA = 277, kPointFileB = 287, kCorrectionCurveParamFile = 33;
constexpr int kMeasuredSlot = correction::kMeasuredPointSlot;

// Keeps the records of one point file whose point is not deleted, in order,
// from record 1 on; the file is compacted from its own records.
void compact(int number, const frame::TempFile& file, const std::vector<int>& keep) {
  rt::FileTable& f = rt::files();
  f.close(number);
  f.open_random(number, file, kMeasuredSlot);
  int j = 0;
  for (int i : keep) {
    ++j;
    if (i != j) f.put(number, j, f.get(number, i));
  }
  f.close(number);
}

}  // namespace

void borrar_puntos() {
  State& c = state();
  c.current_command = c.pending_command = cmd::kDeleteCorrectionPoints;
  clear_correction_selection();
  c.command_panel_active = 1;
  hide_all_buttons();
  // texts: 4512-4515
  show_button(13, 4512);
  show_button(14, 4513);
  show_button(16, 4514);
  show_button(17, 4515);
  mark_confirm_buttons(14, 7);
}

Flow range_stage(int16_t& index) {
  if (index != 15) return Flow::End;
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  c.command_panel_active = 0;
  t([&] { forms::Stipo().hide(); });
  correction::take_other_curve_ends();
  if (int& add_mode = geometry::numerics().point_add_mode; add_mode != 0) {
    add_mode = 0;
  } else if (c.pick_origin_start == 1 || c.pick_origin_end == 1 || c.pick_destination_start == 1 ||
             c.pick_destination_end == 1) {
    set_association_pick(AssociationPick::kNone);
    correction::asociar_parameter_pick_ended();
  } else {
    const int n = std::abs(s.int_settings[frame::kCurrentCurve]);
    t([&] {
      rt::FileTable& f = rt::files();
      f.close(kCorrectionCurveParamFile);
      f.open_random(kCorrectionCurveParamFile, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
      geometry::CurveParameterRecord r = geometry::decode_curve_parameters(f.get(kCorrectionCurveParamFile, n));
      r.tail.whole_curve = int16_t(c.whole_curve_flag);
      s.int_settings[frame::kContourPointsCurrent] = 0;
      f.put(kCorrectionCurveParamFile, n, geometry::encode_curve_parameters(r));
      f.close(kCorrectionCurveParamFile);
    });
  }
  return end_stage(t, index, s.app_mode == 17 ? 7 : 3, false);
}

Flow point_deletion_stage(int16_t& index) {
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& cs = correction::state();
  if (index == 13 || index == 14) {
    t([&] { choose_selection_mode(index); });
    return Flow::End;
  }
  if (index != 16 && index != 17) return Flow::End;
  c.selection_mode = 0;
  c.command_panel_active = 0;
  t([&] { forms::Selem().hide(); });
  const int n = cs.correction_point_count;
  correction::clear_point_highlights();
  t([&] {
    set_face(13, 0);
    set_face(14, 0);
  });
  if (index == 16) {
    std::vector<int32_t> sel;
    t([&] { sel = read_selection(SelectionFile::Corrections, n); });
    QTableWidget* grid = forms::misco().flex1;
    std::vector<int> keep;
    for (int i = n; i >= 1; --i) {
      if (size_t(i) < sel.size() && sel[size_t(i)] != 0) {
        if (grid && i < grid->rowCount()) grid->removeRow(i);
      }
    }
    for (int i = 1; i <= n; ++i)
      if (size_t(i) >= sel.size() || sel[size_t(i)] == 0) keep.push_back(i);
    if (grid) {
      t([&] {
        for (int r = 1; r < grid->rowCount(); ++r) {
          grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("P%1").arg(r)));
          grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        }
      });
    }
    t([&] { compact(kPointFileA, correction::kEnteredPointsFile, keep); });
    t([&] { compact(kPointFileB, correction::kCompletedPointsFile, keep); });
    cs.correction_point_count = int(keep.size());
  }
  return end_stage(t, index, 7, true);
}

Flow stored_points_stage(int16_t& index) {
  if (index != 16 && index != 17) return Flow::NotTaken;
  rt::Trap t("uno_Click ");
  State& c = state();
  auto& s = frame::state();
  auto& cs = correction::state();
  geometry::Model& g = geometry::model();
  const int last = s.int_settings[frame::kStoredPointCount];
  c.command_panel_active = 0;
  auto end = [&] { return end_stage(t, index, 7, true); };
  if (index == 17) {
    for (int i = 1; i <= last && size_t(i) < g.point_state_table.size(); ++i) g.point_state_table[size_t(i)][2] = 0;
    return end();
  }
  const bool association = cs.association_point_select == 1;
  const int curve = association ? cs.origin_curve : s.int_settings[frame::kCurrentCurve];
  correction::reset_added_point_counts();
  int rejected = 0;
  std::vector<int32_t> sel;
  t([&] { sel = read_selection(SelectionFile::Points, last); });
  bool any = false;
  for (int i = 1; i <= last && size_t(i) < sel.size(); ++i) any = any || sel[size_t(i)] != 0;
  // Without a curve nothing can be carried over: one message, not one a point.
  if (any && curve == 0) {
    // texts: 1524
    t([&] { frame::tell(1524); });
    any = false;
  }
  constexpr int kPointFile = 89;
  if (any) {
    t([&] {
      rt::files().close(kPointFile);
      rt::files().open_random(kPointFile, geometry::kStoredPointsPath, geometry::kPointParamRecord);
    });
  }
  // Every marked record is read and checked before one is carried: a record
  // beyond the file's end or holding what is no number is told once, and
  // none is carried.
  std::vector<std::pair<int, geometry::PointParamRecord>> marked;
  if (any) {
    int64_t held = 0;
    t([&] { held = rt::files().record_count(kPointFile); });
    int bad = 0;
    for (int i = 1; i <= last && size_t(i) < sel.size() && bad == 0; ++i) {
      if (sel[size_t(i)] == 0) continue;
      geometry::PointParamRecord r;
      if (i <= held) t([&] { r = geometry::point_param_layout.decode(rt::files().get(kPointFile, i)); });
      const int kind = size_t(i) < g.point_state_table.size() ? g.point_state_table[size_t(i)][1] : 0;
      const auto& other = kind == 1 ? r.first_vector : kind == 2 ? r.second_vector : std::array<float, 3>{};
      const bool numbers = std::isfinite(r.point_x) && std::isfinite(r.point_y) && std::isfinite(r.point_z) &&
                           std::isfinite(r.label_value) && std::isfinite(other[0]) && std::isfinite(other[1]) &&
                           std::isfinite(other[2]);
      if (i > held || !numbers) bad = i;
      marked.emplace_back(i, r);
    }
    if (bad != 0) {
      t([&] { correction::report_bad_record(geometry::kStoredPointsPath, bad); });
      marked.clear();
    }
  }
  for (const auto& [i, r] : marked) {
    // The mark goes as the point is carried, so a refused set keeps its marks.
    if (size_t(i) < g.point_state_table.size()) g.point_state_table[size_t(i)][2] = 0;
    const int kind = size_t(i) < g.point_state_table.size() ? g.point_state_table[size_t(i)][1] : 0;
    // The reference point projected onto the curve, and where it was
    // measured from: kind 1 from its position towards its reference, kind 2
    // from its second position towards its position, kind 0 nowhere.
    double px = r.point_x, py = r.point_y, pz = r.point_z, mx = px, my = py, mz = pz;
    if (kind == 1) px = r.first_vector[0], py = r.first_vector[1], pz = r.first_vector[2];
    if (kind == 2) mx = r.second_vector[0], my = r.second_vector[1], mz = r.second_vector[2];
    double v = r.label_value, parameter = 0, distance = 0, nx = 0, ny = 0, nz = 0;
    geometry::CoefficientArray cache(1, 1, 1, 1);
    std::vector<int> orders(2, 0);
    t([&] { geometry::pto_sobre_curv(px, py, pz, curve, parameter, distance, 0.1, cache, orders, 0, nx, ny, nz); });
    if (distance > 0.3) {
      ++rejected;
      continue;
    }
    const auto& rs = s.real_settings;
    const double fx = rs[frame::kFootPoint], fy = rs[frame::kFootPoint + 1], fz = rs[frame::kFootPoint + 2];
    const double dx = rs[frame::kFootNormal], dy = rs[frame::kFootNormal + 1], dz = rs[frame::kFootNormal + 2];
    if (association) {
      correction::add_association_point(fx, fy, fz, v, kind);
      continue;
    }
    const double ox = px - mx, oy = py - my, oz = pz - mz;
    int flag = 0;
    if (kind != 0) {
      double size = cs.deviation_mode_3d == 1 ? std::sqrt(ox * ox + oy * oy) : std::abs(v);
      const double step = ox * dx + oy * dy;
      // A kind-1 point deviates against the step from its position to its
      // reference, a kind-2 point along the step from its second position.
      v = (kind == 1) == (step > 0) ? -size : size;
      flag = kind;
    } else {
      v = 0;
    }
    t([&] { correction::anadir_punto(fx, fy, fz, dx, dy, dz, flag, v, ox, oy, oz); });
  }
  if (any) t([&] { rt::files().close(kPointFile); });
  // The association's new count stands in its box before the box about the
  // points left out is read.
  if (association) {
    cs.association_point_select = 0;
    // texts: 3416
    t([&] {
      forms::set_fitted_text(correction::Asociar().Text12.at(1),
                             rt::to_qstring(frame::text(3416) + frame::formato(cs.association_point_count, "######0")));
    });
  }
  // texts: 3417 3418
  if (rejected > 0) t([&] { frame::tell(3417); });
  if (!association && cs.taken_point_count != 0) {
    t([&] { frame::show_message("  " + frame::formato(cs.taken_point_count, "#####0") + frame::text(3418)); });
  }
  return end();
}

}  // namespace commands
