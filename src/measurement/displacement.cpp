#include "measurement/displacement.h"

#include <QFont>
#include <cmath>
#include <optional>
#include <vector>

#include "commands/execution.h"
#include "correction/measured_points.h"
#include "correction/state.h"
#include "forms/corr_curv.h"
#include "forms/forms.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "measurement/list_files.h"
#include "measurement/points_state.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"
#include "view/projection.h"

namespace measurement {

namespace {

using correction::MeasuredPointRecord;

// While the program fills the fields it sets this "field" so that the
// coupling, which handles only the field it started on, stays out.
constexpr int kFilling = 99;
const char* const kFieldMask = " ######0.0## ";
const char* const kOffsetMask = "#####0.0##";

// Records 1..n of filepuun.dat in one block; nothing when unreadable.
std::optional<std::vector<MeasuredPointRecord>> read_points(rt::Trap& t, int n) {
  std::optional<std::vector<MeasuredPointRecord>> list;
  if (n <= 0) return std::vector<MeasuredPointRecord>{};
  t([&] { list = correction::read_point_file(correction::kEnteredPointsFile, n); });
  return list;
}

double field(DesplazamientosForm& d, int k) { return field_number(rt::from_qstring(d.Text1.at(k)->text())); }

// The value of field k when a 4-byte real of the point files holds it;
// otherwise nothing, after the message naming the field.
std::optional<double> held_field(rt::Trap& t, DesplazamientosForm& d, int k) {
  const rt::TypedValue v = rt::leading_value(field_text(rt::from_qstring(d.Text1.at(k)->text())), rt::Holds::kReal4);
  if (v.ok()) return v.value;
  t([&] { frame::tell_refused_number(frame::field_name(rt::from_qstring(d.Label1.at(k)->text())), rt::Holds::kReal4); });
  return std::nullopt;
}
void set_field(DesplazamientosForm& d, int k, const rt::Bytes& text) { d.Text1.at(k)->setText(rt::to_qstring(text)); }

// Fields enabled and the total's caption of `mode`.
void present(DesplazamientosForm& d, int mode, int caption) {
  d.Text1.at(0)->setEnabled(mode >= 1);
  d.Text1.at(1)->setEnabled(mode >= 1);
  d.Text1.at(2)->setEnabled(mode == 2);
  d.Text1.at(3)->setEnabled(true);
  d.Label1.at(3)->setText(rt::to_qstring(frame::text(caption)));
}

void mark_displaced_points() {
  frame::state().int_settings[frame::kRegisteredCurveCount] = 0;
  auto& panel = forms::Corr_Curv();
  if (panel.Command4.count(2)) {
    QFont f = panel.Command4.at(2)->font();
    f.setItalic(true);
    panel.Command4.at(2)->setFont(f);
  }
}

void repaint_points() {
  if (frame::upcalls().repaint) frame::upcalls().repaint();
}

void close_dialog() {
  Desplazamientos().hide();
  frame::command_state().command_panel_active = 0;
}

// The texts of a filled dialog: the offset of current from nominal, the
// total as `total`; the coupling stays out while they are written.
void fill(DesplazamientosForm& d, const MeasuredPointRecord& r, const rt::Bytes& total) {
  PointsState& ps = points_state();
  ps.displacement_edit_field = kFilling;
  set_field(d, 3, total);
  set_field(d, 0, frame::formato(double(r.current_x) - r.nominal_x, kOffsetMask));
  set_field(d, 1, frame::formato(double(r.current_y) - r.nominal_y, kOffsetMask));
  set_field(d, 2, frame::formato(double(r.current_z) - r.nominal_z, kOffsetMask));
  ps.displacement_edit_field = -1;
}

void focus(DesplazamientosForm& d, int mode) {
  const double x = field(d, 0), y = field(d, 1), z = field(d, 2);
  const double length = mode == 2 ? std::sqrt(x * x + y * y + z * z) : std::hypot(x, y);
  d.Text1.at(mode == 0 || length < 0.001 ? 3 : 0)->setFocus();
}

void switch_from_dialog(int index, const char* name, const int (&refusals)[3], const int (&captions)[3]) {
  choose_deviation_mode(name, index, points_state().displaced_point_row, refusals, captions, true);
}

}  // namespace

rt::Bytes field_text(const rt::Bytes& text) {
  rt::Bytes kept;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    kept += c == ',' ? '.' : c;
  }
  return kept;
}

double field_number(const rt::Bytes& text) { return number_or_zero(field_text(text)); }

int& displacement_edit_point() { return points_state().displaced_point_row; }

int deviation_mode() {
  const correction::State& c = correction::state();
  return c.deviation_mode_3d == 1 ? 2 : (c.deviation_mode_2d_xy == 1 ? 1 : 0);
}

bool deviation_applied_elsewhere(const char* name, int editing) {
  rt::Trap t(name);
  const auto points = read_points(t, correction::state().correction_point_count);
  if (!points) return false;
  for (size_t i = 0; i < points->size(); ++i)
    if (int(i) + 1 != editing && (*points)[i].fix_state == 1) return true;
  return false;
}

bool choose_deviation_mode(const char* name, int index, int editing, const int (&refusals)[3],
                           const int (&captions)[3], bool show) {
  if (index < 0 || index > 2) return false;
  rt::Trap t(name);
  if (index != deviation_mode() && deviation_applied_elsewhere(name, editing)) {
    t([&] { frame::tell(refusals[index]); });
    return false;
  }
  correction::State& c = correction::state();
  // 3D outranks the 2D-XY flag and leaves it as it was.
  c.deviation_mode_3d = index == 2 ? 1 : 0;
  if (index != 2) c.deviation_mode_2d_xy = index == 1 ? 1 : 0;
  forms::VorlanForm& v = forms::Vorlan();
  t([&] {
    for (int i = 0; i <= 2; ++i) v.verdosu.at(i)->setChecked(i == index);
  });
  DesplazamientosForm& d = Desplazamientos();
  t([&] { d.Option1.at(index)->setChecked(true); });
  if (show) t([&] { present(d, index, captions[index]); });
  return true;
}

bool choose_deviation_mode(const char* name, int index, int editing) {
  // texts: 270-272 3088-3090
  return choose_deviation_mode(name, index, editing, {272, 271, 270}, {3088, 3089, 3090}, false);
}

void desplazamientosOption1_MouseDown(int index) {
  // texts: 270-275
  switch_from_dialog(index, "Option1_MouseDown", {272, 271, 270}, {273, 274, 275});
}

void desplazamientosLabel1_Click(int index) {
  const int mode = index == 6 ? 0 : index == 7 ? 1 : index == 5 ? 2 : -1;
  // texts: 264-269
  if (mode >= 0) switch_from_dialog(mode, "Label1_Click", {264, 266, 268}, {265, 267, 269});
}

void desplazamientosText1_Change(int k) {
  rt::Trap t("Text1_Change");
  PointsState& ps = points_state();
  DesplazamientosForm& d = Desplazamientos();
  double x = field(d, 0), y = field(d, 1), z = field(d, 2);
  const double total = field(d, 3);
  const double r2 = std::hypot(x, y), r3 = std::sqrt(x * x + y * y + z * z);
  if (ps.displacement_edit_field < 0) ps.displacement_edit_field = k;
  if (k != ps.displacement_edit_field) return;
  // A typed value the point files cannot hold (1e39, or 1e400, which would
  // read as 0) moves no other field; Accept then refuses it by its name.
  if (!rt::leading_value(field_text(rt::from_qstring(d.Text1.at(k)->text())), rt::Holds::kReal4).ok()) {
    ps.displacement_edit_field = -1;
    return;
  }
  const int mode = deviation_mode();
  auto put = [&](int i, double v) { t([&] { set_field(d, i, frame::formato(v, kFieldMask)); }); };
  if (mode == 2) {
    if (k <= 2) {
      put(3, r3);
    } else if (r3 > 0.0001) {
      x = x * total / r3, y = y * total / r3, z = z * total / r3;
      put(0, x), put(1, y), put(2, z);
    } else {
      t([&] { set_field(d, 3, "0"); });
    }
  } else if (mode == 1) {
    if (k <= 1) {
      put(3, r2);
    } else if (k == 3) {
      if (r2 > 0.0001) {
        x = x * total / r2, y = y * total / r2;
        put(0, x), put(1, y);
      } else {
        t([&] { set_field(d, 3, "0"); });
      }
    }
  }
  ps.displacement_edit_field = -1;
}

void desplazamientosText1_KeyPress(int, int key) {
  if (key == 13) desplazamientos_command_Click(0);
}

void desplazamientos_close_box() { close_dialog(); }

void desplazamientos_command_Click(int index) {
  rt::Trap t("desplazamientos_command_Click ");
  if (index != 0) {
    t([] { close_dialog(); });
    return;
  }
  const PointsState& ps = points_state();
  const int n = ps.displaced_point_number;
  const int count = correction::state().correction_point_count;
  DesplazamientosForm& d = Desplazamientos();
  const auto read = read_points(t, n);
  if (n < 1 || !read || int(read->size()) < n) {
    t([] { close_dialog(); });
    return;
  }
  MeasuredPointRecord r = read->back();
  const int mode = deviation_mode();
  // Every value goes into 4-byte reals of both point files: one they cannot
  // hold is refused before either file is written.
  // The total too where it follows the offsets: one typed past the range
  // left the offsets as they were.
  for (int k : mode == 0 ? std::vector<int>{3} : std::vector<int>{0, 1, 2, 3})
    if (!held_field(t, d, k)) return;
  double x = field(d, 0), y = field(d, 1), z = field(d, 2), total = 0;
  const double nominal[3] = {r.nominal_x, r.nominal_y, r.nominal_z};
  double moved[3];
  if (mode == 2 || mode == 1) {
    total = mode == 2 ? std::sqrt(x * x + y * y + z * z) : std::hypot(x, y);
    moved[0] = nominal[0] + x, moved[1] = nominal[1] + y, moved[2] = nominal[2] + z;
  } else {
    total = field(d, 3);
    double dir[3] = {r.direction_i, r.direction_j, r.direction_k};
    if (n == 1 || n == count) {
      // The ends move across the curve in the XY plane.
      const double length = std::hypot(dir[0], dir[1]);
      const double i = dir[0], j = dir[1];
      dir[0] = length > 0.00001 ? -j / length : 0.0;
      dir[1] = length > 0.00001 ? i / length : 0.0;
      dir[2] = 0.0;
    }
    for (int k = 0; k < 3; ++k) moved[k] = nominal[k] + total * dir[k];
    x = total * dir[0], y = total * dir[1];
  }
  const bool held = rt::holds(rt::Holds::kReal4, total) && rt::holds(rt::Holds::kReal4, moved[0]) &&
                    rt::holds(rt::Holds::kReal4, moved[1]) && rt::holds(rt::Holds::kReal4, moved[2]);
  if (!held) {
    t([&] { frame::tell_refused_number(frame::field_name(rt::from_qstring(d.Label1.at(3)->text())), rt::Holds::kReal4); });
    return;
  }
  r.deviation = float(total);
  r.fix_state = 1;
  r.current_x = float(moved[0]), r.current_y = float(moved[1]), r.current_z = float(moved[2]);
  r.in_fit = 1;
  // Both files first: the grid never shows what the files do not hold.
  if (!t([&] { correction::write_both_point_files(n, {r}); })) return;
  t([&] {
    forms::FlexGrid& g = *forms::misco().flex1;
    if (g.columnCount() < 10) g.set_cols(10);
    const rt::Bytes row = rt::trim(frame::formato(n, "######0")) + "\t" + g.text(n, 1) + "\t" +
                          frame::formato(total, kOffsetMask) + "\t" + g.text(n, 3) + "\tSI\tSI\t" + g.text(n, 6) +
                          "\t" + frame::formato(x, kOffsetMask) + "\t" + frame::formato(y, kOffsetMask) + "\t" +
                          frame::formato(z, kOffsetMask);
    if (g.rows() <= n) g.set_rows(n);
    else g.remove_item(n);
    g.add_item(row, n);
  });
  mark_displaced_points();
  t([] { repaint_points(); });
  t([] { close_dialog(); });
}

bool open_point_under(double x, double y, int end_points) {
  rt::Trap t("Picture1_DblClick ");
  const int count = correction::state().correction_point_count;
  const auto points = read_points(t, count);
  if (!points) return false;
  auto near = [&](double px, double py, double pz) {
    const view::SurfacePoint s = view::project(px, py, pz);
    return std::hypot(s.x - x, s.y - y) < 10.0;
  };
  int hit = 0;
  for (size_t i = 0; i < points->size() && hit == 0; ++i) {
    const MeasuredPointRecord& p = (*points)[i];
    if (std::abs(p.in_fit) != 1) continue;
    const double factor = p.fix_state == 1 ? p.deviation_factor : 1.0;
    const double shown[3] = {p.nominal_x + p.deviation * factor * p.direction_i,
                             p.nominal_y + p.deviation * factor * p.direction_j,
                             p.nominal_z + p.deviation * factor * p.direction_k};
    if (near(p.nominal_x, p.nominal_y, p.nominal_z) || near(shown[0], shown[1], shown[2])) hit = int(i) + 1;
  }
  if (hit == 0) return false;
  if ((hit == 1 || hit == count) && end_points == 0) {
    // texts: 3085
    t([] { frame::tell(3085); });
    return true;
  }
  const MeasuredPointRecord& p = (*points)[size_t(hit - 1)];
  DesplazamientosForm& d = Desplazamientos();
  PointsState& ps = points_state();
  ps.displaced_point_row = ps.displaced_point_number = hit;
  const int mode = deviation_mode();
  // texts: 3086-3090
  t([&] {
    d.setWindowTitle(rt::to_qstring(frame::text(3087) + frame::text(3086) + frame::formato(hit, " ######0 ")));
    rt::Bytes total = frame::formato(p.deviation, kOffsetMask);
    if (mode == 2) {
      const double dx = double(p.current_x) - p.nominal_x, dy = double(p.current_y) - p.nominal_y,
                   dz = double(p.current_z) - p.nominal_z;
      total = frame::formato(std::sqrt(dx * dx + dy * dy + dz * dz), kFieldMask);
    }
    fill(d, p, total);
    present(d, mode, 3088 + mode);
    d.Option1.at(mode)->setChecked(true);
  });
  t([&] { forms::show_owned(&d); });
  t([&] { focus(d, mode); });
  frame::command_state().command_panel_active = 1;
  t([] { repaint_points(); });
  return true;
}

bool open_point_from_grid(int row, int end_points) {
  rt::Trap t("flex1_DblClick ");
  const int count = correction::state().correction_point_count;
  forms::miscoForm& panel = forms::misco();
  forms::FlexGrid& g = *panel.flex1;
  t([] { repaint_points(); });
  if ((row == 1 || row == count) && end_points == 0) {
    // texts: 1288
    t([] { frame::tell(1288); });
    t([] { repaint_points(); });
    return false;
  }
  PointsState& ps = points_state();
  ps.displaced_point_row = row;
  const auto read = read_points(t, row);
  if (!read || int(read->size()) < row) return false;
  const MeasuredPointRecord& p = read->back();
  t([&] { g.set_current(row, 2); });
  ps.displaced_point_number = row;
  const rt::Bytes deviation = rt::trim(g.text(row, 2));
  DesplazamientosForm& d = Desplazamientos();
  const int mode = deviation_mode();
  // texts: 1289-1293
  t([&] {
    d.setWindowTitle(rt::to_qstring(frame::text(1290) + frame::text(1289) + frame::formato(row, " ######0 ")));
    fill(d, p, deviation);
    if (mode >= 1) {
      // The total shows the length of the offset, as the coupling gives it.
      const double x = field(d, 0), y = field(d, 1), z = field(d, 2);
      ps.displacement_edit_field = kFilling;
      set_field(d, 3, frame::formato(mode == 2 ? std::sqrt(x * x + y * y + z * z) : std::hypot(x, y), kFieldMask));
      ps.displacement_edit_field = -1;
    }
    present(d, mode, 1291 + mode);
    d.Option1.at(mode)->setChecked(true);
  });
  t([&] { forms::show_owned(&d); });
  t([&] { focus(d, mode); });
  frame::command_state().command_panel_active = 1;
  t([] { repaint_points(); });
  return true;
}

}  // namespace measurement
