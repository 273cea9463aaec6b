/*
 * Holds the one shared correction state and the small operations that keep its marks, range ends,
 * counters and association table in step.
 */
#include "correction/state.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace correction {

State& state() {
  // Built on the first call and kept until the program ends, so references to it stay valid.
  static State s;
  return s;
}

void set_point_highlight(int k, int value) {
  std::vector<int>& marks = state().point_highlight;
  if (k < 0) return;
  if (marks.size() <= size_t(k)) marks.resize(size_t(k) + 1, 0);
  marks[size_t(k)] = value;
}

void clear_point_highlights() {
  State& cs = state();
  const int n = cs.correction_point_count;
  // Marks are numbered from 1, so n points need n + 1 entries.
  if (cs.point_highlight.size() < size_t(n) + 1) cs.point_highlight.resize(size_t(n) + 1, 0);
  for (int i = 1; i <= n; ++i) cs.point_highlight[size_t(i)] = 0;
}

void take_other_curve_ends() {
  State& cs = state();
  if (cs.start_on_other_curve == 1) cs.start_on_other_curve = 2;
  if (cs.end_on_other_curve == 1) cs.end_on_other_curve = 2;
}

void reset_added_point_counts() { state().added_point_count = state().taken_point_count = 0; }

int add_association_point(double x, double y, double z, double deviation, int kind) {
  State& cs = state();
  // Points count from 1. The table starts with 3 rows, so the first call widens it to 6, making
  // room for deviation and kind, and to 101 columns.
  const int n = ++cs.association_point_count;
  // Never cut below the count.
  if (cs.association_points.upper(1) < n || cs.association_points.upper(0) < 6)
    cs.association_points.redim_preserve(6, std::max(cs.association_points.upper(1), n + 100));
  cs.association_points(1, n) = x, cs.association_points(2, n) = y, cs.association_points(3, n) = z;
  cs.association_points(4, n) = deviation;
  cs.association_points(6, n) = kind;
  return n;
}

bool asociar_visible() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Asociar") && w->isVisible()) return true;
  return false;
}

}  // namespace correction
