/*
 * Builds, combines, inverts and applies rigid 3 x 4 matrices, and uses them to define coordinate
 * systems and to move points between them. Three picked points are collected in the model, checked
 * and squared up by eje_por_3_ptos, passed as text through lisdepun.txt, and turned by
 * crea_transfo into a matrix and its inverse at index ucs_count. That count must therefore be
 * raised, and both tables be large enough, before crea_transfo runs. Moving a point from one
 * system to another chains the source matrix with the target's inverse.
 */
#include "geometry/transforms.h"

#include <cmath>

#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/evaluation.h"
#include "geometry/messages.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

// Multiplies b by a, so a acts first. The result is written element by element while both inputs
// are still being read, which is why it needs its own storage. With a the translation (1, 0, 0)
// and b a quarter turn about Z, out[4] is 0 and out[8] is 1: the origin goes to (1, 0, 0) and then
// to (0, 1, 0).
void produmat(const TransformMatrix& a, const TransformMatrix& b, TransformMatrix& out) {
  rt::Trap t("produmat ");
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) {
      t([&] {
        const size_t r = size_t(4 * (i - 1));
        double v = b[r + 1] * a[size_t(j)] + b[r + 2] * a[size_t(4 + j)] + b[r + 3] * a[size_t(8 + j)];
        // Only the last column of a has a 1 in the implicit fourth row, so only there does b's own
        // translation enter.
        if (j == 4) v += b[r + 4];
        out[r + size_t(j)] = v;
      });
    }
  }
}

namespace {
// eje_por_3_ptos writes and crea_transfo reads through this same number, so each closes it before
// opening and again after use.
constexpr int kPointListFile = 56;
constexpr int kPointReadFile = 36;


size_t e(int i) { return size_t(i); }

void show_ok(int number) { frame::tell(number); }
}  // namespace

void cross(const Vec3& a, const Vec3& b, Vec3& c) {
  rt::Trap t("cross ");
  Vec3 w{};
  double n = 0;
  t([&] { w = cross(a, b); });
  t([&] { n = norm(w); });
  t([&] {
    // Parallel or zero vectors have no usable length, so the configured one stands in; if that is
    // 0 too, the next step raises a division by zero and c keeps its old value.
    if (std::fabs(n) < 1e-50) n = frame::state().real_settings[frame::kVanishingLength];
  });
  t([&] {
    if (n == 0.0) rt::raise(rt::kDivisionByZero);
    c = {c[0], rt::finite(w[1] / n), rt::finite(w[2] / n), rt::finite(w[3] / n)};
  });
}

void transformar(double& x, double& y, double& z, const TransformMatrix& m) {
  rt::Trap t("transformar ");
  t([&] {
    // All three images are computed before any is stored, since each needs the old x, y and z.
    const double xn = m[1] * x + m[2] * y + m[3] * z + m[4];
    const double yn = m[5] * x + m[6] * y + m[7] * z + m[8];
    const double zn = m[9] * x + m[10] * y + m[11] * z + m[12];
    x = rt::finite(xn), y = rt::finite(yn), z = rt::finite(zn);
  });
}

void mattra(TransformMatrix& m, double tx, double ty, double tz) {
  rt::Trap t("mattra ");
  t([&] {
    for (int i = 1; i <= 12; ++i) m[e(i)] = 0.0;
    m[1] = m[6] = m[11] = 1.0;
    m[4] = tx, m[8] = ty, m[12] = tz;
  });
}

void matrot(int k, double angle, TransformMatrix& m) {
  rt::Trap t("matrot ");
  double c = 1.0, s = 0.0;
  t([&] {
    for (int i = 1; i <= 12; ++i) m[e(i)] = 0.0;
  });
  t([&] {
    const double w = 2 * kPi / 360 * angle;
    c = rt::finite(std::cos(w));
    s = rt::finite(std::sin(w));
    // With the eight-decimal pi, the cosine of 90 degrees comes out near 1.8e-9 rather than 0;
    // snapping it keeps quarter turns exact and stops residues from building up in chained
    // products.
    if (std::fabs(c) < 1e-7) c = 0.0;
    if (std::fabs(s) < 1e-7) s = 0.0;
  });
  t([&] {
    switch (k) {
      case 1: m[1] = c, m[2] = -s, m[5] = s, m[6] = c, m[11] = 1.0; break;
      case 2: m[1] = 1.0, m[6] = c, m[7] = -s, m[10] = s, m[11] = c; break;
      case 3: m[1] = c, m[3] = s, m[6] = 1.0, m[9] = -s, m[11] = c; break;
      default: rt::raise(rt::kSubscriptOutOfRange, "axis code");
    }
  });
}

void matrizinversa(const TransformMatrix& m, TransformMatrix& inv) {
  rt::Trap t("matrizinversa ");
  for (int i = 1; i <= 3; ++i) {
    t([&] { inv[e(4 * i)] = 0.0; });
    for (int j = 1; j <= 3; ++j) {
      t([&] {
        inv[e(4 * (i - 1) + j)] = m[e(4 * (j - 1) + i)];
        // Accumulates -R^T t one term per column, which is why the element is zeroed before the
        // inner loop. For a quarter turn about Z with translation (1, 0, 0), inv[5] is -1 and
        // inv[8] becomes 1.
        inv[e(4 * i)] -= inv[e(4 * (i - 1) + j)] * m[e(4 * j)];
      });
    }
  }
}

// The axis codes here differ from those of matrot. For k = 1 and v with y = 1, z = 1 the base
// angle is 45 and the result -45; matrot code 2 with that angle brings z to 0 and leaves y
// positive.
void calculagiro(const Vec3& v, int k, double& angle) {
  rt::Trap t("calculagiro ");
  t([&] {
    double a = 0, b = 0;
    switch (k) {
      case 1: a = v[3], b = v[2]; break;
      case 2: a = v[3], b = v[1]; break;
      case 3: a = v[2], b = v[1]; break;
      default: rt::raise(rt::kSubscriptOutOfRange, "axis code");
    }
    // The reference component b is tested before the division, and a vanishing one means 90
    // degrees. The next line then overrides this with 0 when a vanishes as well, so a zero vector
    // gives no rotation.
    double base = std::fabs(b) >= 1e-13 ? std::atan(std::fabs(a / b)) * 180 / kPi : 90.0;
    if (std::fabs(a) < 1e-13) base = 0.0;
    const bool bp = b >= 0, ap = a >= 0;
    // Code 2 has the opposite signs because matrot's rotation about Y turns z towards x, while the
    // other two turn the first coordinate of their plane towards the second.
    if (k == 2) {
      angle = bp ? (ap ? base : -base) : (ap ? 180 - base : 180 + base);
    } else {
      angle = bp ? (ap ? -base : base) : (ap ? 180 + base : 180 - base);
    }
  });
}

void matrizeje(double a, double b, AxisMatrixUse use) {
  rt::Trap t("matrizeje ");
  Model& g = model();
  int axis = 0;
  TransformMatrix ra{}, rb{}, c{};
  t([&] { axis = 3; });
  t([&] { matrot(axis, b, ra); });
  t([&] { axis = 1; });
  t([&] { matrot(axis, a, rb); });
  t([&] { produmat(ra, rb, c); });
  t([&] {
    for (int i = 1; i <= 12; ++i) g.axis_matrix[e(i)] = c[e(i)];
  });
  t([&] { matrizinversa(c, g.axis_matrix_inverse); });
  // A preview has already overwritten axis_matrix and its inverse by this point; only the
  // numbering and the list are spared. axis_matrix_preview restores the two matrices.
  if (use == AxisMatrixUse::Preview) return;
  t([&] { ++g.axis_matrix_count; });
  t([&] {
    if (size_t(g.axis_matrix_count) >= g.axis_matrix_list.size()) g.axis_matrix_list.resize(g.axis_matrix_list.size() + 100);
  });
  t([&] { g.axis_matrix_list.at(size_t(g.axis_matrix_count)) = g.axis_matrix; });
}

TransformMatrix axis_matrix_preview(double a, double b) {
  Model& g = model();
  const frame::ScopedValue keep(g.axis_matrix), keep_inverse(g.axis_matrix_inverse);
  matrizeje(a, b, AxisMatrixUse::Preview);
  // The return value is copied out before the two scoped keepers put the former matrices back.
  return g.axis_matrix;
}

void start_base_system() {
  Model& g = model();
  g.ucs_count = 1;
  g.ucs_matrices.at(1).fill(0.0);
  g.ucs_matrices[1][1] = g.ucs_matrices[1][6] = g.ucs_matrices[1][11] = 1.0;
  matrizinversa(g.ucs_matrices[1], g.ucs_matrices_inverse.at(1));
}

void start_axis_points() {
  Model& g = model();
  g.axis_point_step = 1;
  g.axis_point_taken = {};
}

int take_axis_point(const Vec3& p) {
  Model& g = model();
  // A step outside 1..3, such as the 0 that eje_por_3_ptos leaves, counts as 1. After point 3 the
  // step wraps to 1, so a fourth pick replaces the first point.
  const int step = g.axis_point_step >= 1 && g.axis_point_step <= 3 ? g.axis_point_step : 1;
  g.axis_points[size_t(step)] = p;
  g.axis_point_taken[size_t(step)] = 1;
  g.axis_point_step = step % 3 + 1;
  return g.axis_point_step;
}

bool eje_por_3_ptos() {
  rt::Trap t("eje_por_3_ptos");
  Model& g = model();
  NeighbourState& nb = neighbours();
  t([&] { g.axis_point_step = 0; });
  if (g.axis_point_taken[1] == 0 || g.axis_point_taken[2] == 0 || g.axis_point_taken[3] == 0) {
    t([&] { show_ok(4516); });
    return false;
  }
  t([&] {
    frame::command_state().command_panel_active = 0;
    frame::hide_point_bar();
  });
  const auto p1 = g.axis_points[1], p2 = g.axis_points[2], p3 = g.axis_points[3];
  const double d12 = point_distance(p1, p2), d13 = point_distance(p1, p3), d23 = point_distance(p2, p3);
  if (d12 < 0.01 || d13 < 0.01 || d23 < 0.01) {
    t([&] { show_ok(4517); });
    return true;
  }
  // Takes the longest side as v-w and the remaining point as x, so that the height h below is the
  // smallest of the triangle and measures how close the points are to one line.
  std::array<double, 4> v = p1, w = p2, x = p3;
  if (d12 >= d13 && d12 >= d23) v = p1, w = p2, x = p3;
  if (d13 >= d12 && d13 >= d23) v = p1, w = p3, x = p2;
  if (d23 >= d12 && d23 >= d13) v = p3, w = p2, x = p1;
  double h = 0.0;
  t([&] {
    const double l = point_distance(v, w);
    const double p = ((x[1] - v[1]) * (w[1] - v[1]) + (x[2] - v[2]) * (w[2] - v[2]) + (x[3] - v[3]) * (w[3] - v[3])) / l;
    // Pythagoras on the projection p of x - v; rounding can make r slightly negative, hence the
    // clamp. For (0, 0, 0), (10, 0, 0) and (4, 3, 0), p is 4, r is 25 - 16 = 9 and h is 3.
    const double r = point_distance(x, v) * point_distance(x, v) - p * p;
    h = r > 0 ? std::sqrt(r) : 0.0;
  });
  if (h < 0.01) {
    t([&] { show_ok(4518); });
    return true;
  }
  Vec3 u{0, p2[1] - p1[1], p2[2] - p1[2], p2[3] - p1[3]}, vv{0, p3[1] - p1[1], p3[2] - p1[2], p3[3] - p1[3]}, n{},
      wy{};
  // Replaces point 3 by one 100 units from point 1, square to the line from point 1 to point 2, in
  // the same plane and on the side of the picked point. Points 1 and 2 thus fix the X axis and the
  // new point 3 fixes Y.
  t([&] { cross(u, vv, n); });
  t([&] { cross(n, u, wy); });
  t([&] {
    for (int k = 1; k <= 3; ++k) g.axis_points[3][e(k)] = p1[e(k)] + 100 * wy[e(k)];
  });
  rt::FileTable& f = rt::files();
  t([&] { f.close(kPointListFile); });
  t([&] { f.open_output(kPointListFile, kPointListPath); });
  frame::list_for_deletion(kPointListPath);
  for (int i = 1; i <= 3; ++i)
    t([&] {
      auto num = number_text;
      const auto& p = g.axis_points[e(i)];
      f.print(kPointListFile, num(p[1]) + "," + num(p[2]) + "," + num(p[3]));
    });
  t([&] { f.close(kPointListFile); });
  // Reserves the index crea_transfo will fill; cancelling the name prompt has to give it back.
  t([&] { ++g.ucs_count; });
  if (frame::state().app_mode == 20) {
    for (;;) {
      rt::Bytes answer;
      t([&] { answer = platform::dialogs().input({frame::text(4519), frame::main_caption(), {}, -1, -1}); });
      frame::state().message_text = answer;
      // Cancel (an empty answer) abandons the new system; blanks ask again.
      if (answer.empty()) {
        t([&] { --g.ucs_count; });
        return true;
      }
      if (rt::trim(answer).empty()) continue;
      bool duplicate = false;
      // Names are compared without regard to case, so "Top" is refused when "TOP" exists and the
      // prompt comes up again.
      for (const auto& name : nb.sist_ref)
        if (rt::upper(name) == rt::upper(answer)) duplicate = true;
      if (duplicate) {
        t([&] { show_ok(4520); });
        continue;
      }
      nb.sist_ref.push_back(answer);
      break;
    }
  }
  t([&] {
    // The count is used directly as an index, so the size must exceed it; both tables grow
    // together because crea_transfo writes the same entry in each.
    if (size_t(g.ucs_count) >= g.ucs_matrices.size()) {
      g.ucs_matrices.resize(size_t(g.ucs_count) + 101);
      g.ucs_matrices_inverse.resize(size_t(g.ucs_count) + 101);
    }
  });
  t([&] { crea_transfo(); });
  return true;
}

// Moves point 1 to the origin, then turns about Y and Z to lay point 2 on the positive X axis, and
// about X to bring point 3 into the XY plane with y non-negative. The accumulated matrix takes
// base coordinates to coordinates in the new system.
void crea_transfo() {
  rt::Trap t("crea_transfo ");
  Model& g = model();
  rt::FileTable& f = rt::files();
  std::array<Vec3, 4> q{};
  t([&] { f.close(kPointListFile); });
  t([&] { f.open_input(kPointListFile, kPointListPath); });
  for (int i = 1; i <= 3; ++i)
    t([&] {
      for (int k = 1; k <= 3; ++k) q[e(i)][e(k)] = f.input_number(kPointListFile);
    });
  t([&] { f.close(kPointListFile); });
  TransformMatrix m{}, step{}, next{};
  auto move_all = [&](const TransformMatrix& r) {
    for (int i = 1; i <= 3; ++i) transformar(q[e(i)][1], q[e(i)][2], q[e(i)][3], r);
  };
  int axis = 0;
  t([&] { mattra(m, -q[1][1], -q[1][2], -q[1][3]); });
  t([&] { move_all(m); });
  const int codes[3][2] = {{2, 3}, {3, 1}, {1, 2}};  // calculagiro code, matrot code
  const int which[3] = {2, 2, 3};
  for (int r = 0; r < 3; ++r) {
    double angle = 0.0;
    // Each angle is measured on points already moved by the earlier steps, so the order of the
    // table matters. A point 2 at (0, 5, 0) gives 0 about Y, then -90 about Z, and lands on (5, 0,
    // 0).
    t([&] { calculagiro(q[e(which[r])], codes[r][0], angle); });
    t([&] { axis = codes[r][1]; });
    t([&] { matrot(axis, angle, step); });
    t([&] { produmat(m, step, next); });
    t([&] { m = next; });
    t([&] { move_all(step); });
  }
  t([&] {
    g.ucs_matrices.at(size_t(g.ucs_count)) = m;
    matrizinversa(m, g.ucs_matrices_inverse.at(size_t(g.ucs_count)));
  });
}

namespace {
// Source matrix first, then the target's inverse: a point keeps its coordinates but has them in
// the target system. From the base system to one shifted by 10 along X, (1, 0, 0) becomes (11, 0,
// 0). The sign of either system number is ignored.
TransformMatrix ucs_motion() {
  const Model& g = model();
  const int s = std::abs(g.ucs_source), tt = std::abs(g.ucs_target);
  TransformMatrix c{};
  produmat(g.ucs_matrices.at(size_t(s)), g.ucs_matrices_inverse.at(size_t(tt)), c);
  return c;
}
}  // namespace

void transforma_coor(double& x, double& y, double& z) {
  rt::Trap t("transforma_coor ");
  TransformMatrix c{};
  t([&] { c = ucs_motion(); });
  t([&] { transformar(x, y, z, c); });
}

void transforma_puntos(int point) {
  rt::Trap t("transforma_puntos ");
  Model& g = model();
  TransformMatrix c{};
  PointParamRecord rec;
  t([&] { c = ucs_motion(); });
  // Read through a number of its own: storing the copy reopens puntos.par
  // under the stored-point number.
  t([&] { rt::files().close(kPointReadFile); });
  t([&] { rt::files().open_random(kPointReadFile, kStoredPointsPath, kPointParamRecord); });
  t([&] { rec = point_param_layout.decode(rt::files().get(kPointReadFile, point)); });
  t([&] { rt::files().close(kPointReadFile); });
  double x = rec.point_x, y = rec.point_y, z = rec.point_z;
  t([&] { transformar(x, y, z, c); });
  int kind = 0;
  // The state table, not the record, decides which vector is carried over; for kinds other than 1
  // and 2 the copy is stored as kind 0 with zero vectors and label.
  t([&] { kind = g.point_state_table.at(size_t(point))[1]; });
  double a[3] = {}, b[3] = {}, label = 0.0;
  if (kind == 1) {
    a[0] = rec.first_vector[0], a[1] = rec.first_vector[1], a[2] = rec.first_vector[2];
    t([&] { transformar(a[0], a[1], a[2], c); });
    label = rec.label_value;
  } else if (kind == 2) {
    b[0] = rec.second_vector[0], b[1] = rec.second_vector[1], b[2] = rec.second_vector[2];
    t([&] { transformar(b[0], b[1], b[2], c); });
    label = rec.label_value;
  } else {
    kind = 0;
  }
  // current_command holds the stored-point code while crea_punto runs, and gets its former value
  // back on return.
  const frame::ScopedValue stored_point(frame::command_state().current_command, cmd::kPopupStoredPoint);
  std::string name;
  t([&] { crea_punto(x, y, z, label, kind, a[0], a[1], a[2], b[0], b[1], b[2], name); });
}

}  // namespace geometry
