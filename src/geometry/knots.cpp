/*
 * Walks the knot vector one run of equal values at a time and writes the Bezier poles of each
 * segment as its closing value is reached. A value repeated too few times is first inserted into
 * knots and poles, which grow together with A, so later runs are read from the refined arrays.
 */
#include "geometry/knots.h"

#include "frame/slots.h"
#include "frame/texts.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "runtime/trap.h"

namespace geometry {

void crea_knots(int K, int& A, int M) {
  (void)K;
  rt::Trap t("crea_knots ");
  Model& g = model();
  auto knot = [&](int i) -> float& { return g.bspline_knots.at(size_t(i)); };
  auto pole = [&](int i) -> PolePoint& { return g.pole_points.at(size_t(i)); };
  int l = 0;
  auto ensure_rows = [&](int last) {
    if (g.bezier_pole_list.upper(1) < last) g.bezier_pole_list.redim_preserve(4, last);
  };
  auto append = [&](const PolePoint& p) {
    ++l;
    g.bezier_pole_list(1, l) = M + 1;
    g.bezier_pole_list(2, l) = p.x;
    g.bezier_pole_list(3, l) = p.y;
    g.bezier_pole_list(4, l) = p.z;
  };

  t([&] {
    g.bezier_pole_list.redim(4, 100);
    g.segment_breaks.assign(size_t(A + 31), 0.0f);
  });
  int b = -1, m = 1, k = 1;
  bool started = false, at_end = false;
  for (;;) {
    ++k;
    // Exact comparison: knots differing in the last bit count as separate values.
    if (k <= A + 1 && t.value([&] { return knot(k) == knot(k - 1); })) {
      ++m;
      continue;
    }
    if (k > A + 1) {
      if (m != M + 1)
        t([&] { frame::tell(1476); });
      at_end = true;
    }
    const int kl = k - 1;
    float u = 0.0f;
    t([&] { u = knot(kl); });
    ++b;
    t([&] { g.segment_breaks.at(size_t(b)) = u; });

    // A last value too short to close a segment has nothing left to insert
    // into: the list ends there.
    if (m < M && at_end) break;
    if (m < M) {
      // Insert u until it occurs M times.
      int s = 1;
      // s is the multiplicity u already has, r what it lacks: M = 3 with a single 0.5 gives s = 1,
      // r = 2.
      t([&] {
        for (int i = 1; i <= kl - 1; ++i) s += knot(i) == u ? 1 : 0;
        for (int i = kl + 1; i <= A; ++i) s += knot(i) == u ? 1 : 0;
      });
      const int r = M - s;
      const int e = kl - 1;
      std::vector<double> U(size_t(A + 1));
      t([&] {
        for (int i = 1; i <= A + 1; ++i) U[size_t(i - 1)] = knot(i);
      });
      t([&] { g.insertion_points.redim(std::max(e, 0), std::max(r, 0)); });
      for (int i = e; i >= e - M; --i) t([&] { g.insertion_points(i, 0) = pole(i); });
      for (int j = 1; j <= r; ++j) {
        for (int i = e - M + j; i <= e - s; ++i) {
          t([&] {
            const double den = U.at(size_t(i + M - j + 1)) - U.at(size_t(i));
            // A zero-length span keeps the earlier pole instead of dividing by zero.
            const double alpha = den == 0.0 ? 0.0 : (double(u) - U.at(size_t(i))) / den;
            const PolePoint& a = g.insertion_points(i - 1, j - 1);
            const PolePoint& c = g.insertion_points(i, j - 1);
            g.insertion_points(i, j) = {(1 - alpha) * a.x + alpha * c.x, (1 - alpha) * a.y + alpha * c.y,
                                        (1 - alpha) * a.z + alpha * c.z};
          });
        }
      }
      t([&] {
        const int upper = int(g.pole_points.size()) - 1 + r;
        g.pole_points.resize(size_t(upper + 1));
        // Runs downward so that each pole is read before it is overwritten.
        for (int i = upper; i >= e - s + r; --i) pole(i) = pole(i - r);
      });
      t([&] { ensure_rows(l + M + 1); });
      // The segment's M + 1 rows are M + 1 - r untouched poles, then r from the triangle's left
      // edge; its right edge goes only into pole_points, for the next segment.
      for (int i = e - 2 * M + r; i <= e - M; ++i) t([&] { append(pole(i)); });
      for (int j = 1; j <= r; ++j)
        t([&] {
          const PolePoint p = g.insertion_points(e - M + j, j);
          append(p);
          pole(e - M + j) = p;
        });
      int n = e - M + r + 1;
      for (int j = r - 1; j >= 1; --j, ++n) t([&] { pole(n) = g.insertion_points(e - s, j); });
      t([&] {
        g.bspline_knots.resize(g.bspline_knots.size() + size_t(r));
        for (int i = A + 1; i >= kl + 1; --i) knot(i + r) = knot(i);
        for (int i = kl + 1; i <= kl + r; ++i) knot(i) = u;
      });
      // k rests on the first knot of the next value, which m = 1 already counts.
      k = kl + r + 1;
      A += r;
      m = 1;
      continue;
    }
    // The first value only opens a segment, so no poles are due yet.
    if (!started) {
      if (at_end) break;
      started = true;
      m = 1;
      continue;
    }
    // With M = 3 and knots 0 0 0 0 1 1 1 1, the end has k = 9 and m = 4, so e = 6 and poles 0 to 3
    // are taken.
    const int e = m == M ? k - 2 : k - 3;
    t([&] { ensure_rows(l + M + 1); });
    for (int i = e - 2 * M; i <= e - M; ++i) t([&] { append(pole(i)); });
    if (at_end) break;
    m = 1;
  }
  t([&] {
    ++l;
    ensure_rows(l);
    g.bezier_pole_list(1, l) = -1;
  });
}

}  // namespace geometry
