#include "view/projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/transforms.h"
#include "runtime/errors.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace view {

namespace {

// Sines and cosines this small are exact zeros, so that right angles built
// with the eight-decimal pi come out exact.
double snap(double v) { return std::fabs(v) < 1e-7 ? 0.0 : v; }

// The first of the n coefficients of `slot` (axis 0 of coefficient 1 at
// v index 1), the next one a v row further; the ranges are checked once.
const double* coefficient(const geometry::CoefficientArray& c, int slot, size_t n) {
  if (slot < 0 || slot > c.upper(0) || int(n) > c.upper(1) || c.upper(2) < 1 || c.upper(3) < 3)
    rt::raise(rt::kSubscriptOutOfRange, "segment outside the coefficient array");
  return c.data() + c.offset_unchecked(slot, 1, 1, 0);
}

}  // namespace

void calcwmat() {
  rt::Trap t("calcwmat ");
  auto& s = state();
  double ca = 0, sa = 0, cb = 0, sb = 0;
  t([&] {
    ca = snap(std::cos(s.view_angle_a));
    sa = snap(std::sin(s.view_angle_a));
  });
  s.rotation_axis = 1;
  t([&] {
    cb = snap(std::cos(s.view_angle_b));
    sb = snap(std::sin(s.view_angle_b));
  });
  s.rotation_axis = 2;
  t([&] {
    auto& m = s.view_matrix;
    m[1] = ca, m[2] = -sa, m[3] = 0, m[4] = 0;
    m[5] = cb * sa, m[6] = cb * ca, m[7] = -sb, m[8] = 0;
    m[9] = sb * sa, m[10] = sb * ca, m[11] = cb, m[12] = 0;
  });
}

void calcwmat_b(int axis, double angle) {
  rt::Trap t("calcwmat_b ");
  double c = 1, s = 0;
  t([&] {
    const double w = 2 * kPi / 360 * angle;
    c = snap(std::cos(w));
    s = snap(std::sin(w));
  });
  TransformMatrix r{};
  t([&] {
    switch (axis) {
      case 1: r = {0, 1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}; break;
      case 2: r = {0, c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0}; break;
      case 3: r = {0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}; break;
      default: rt::raise(rt::kSubscriptOutOfRange, "view axis");
    }
  });
  TransformMatrix turned{};
  const TransformMatrix old = state().view_matrix;
  produmat(old, r, turned);
  t([&] {
    for (size_t k = 1; k <= 12; ++k) state().view_matrix[k] = turned[k];
  });
}

std::array<double, 4> apply(const TransformMatrix& m, double x, double y, double z) {
  return {0.0, m[1] * x + m[2] * y + m[3] * z + m[4], m[5] * x + m[6] * y + m[7] * z + m[8],
          m[9] * x + m[10] * y + m[11] * z + m[12]};
}

SurfaceProjection::SurfaceProjection(const TransformMatrix& m)
    : SurfaceProjection(m, state().view_origin_x, state().view_origin_y, state().view_scale_x, state().view_scale_y,
                        state().view_screen_centre_x, state().view_screen_centre_y) {}

SurfacePoint project_through(const TransformMatrix& m, double x, double y, double z) {
  return SurfaceProjection(m)(x, y, z);
}

void widen_drawn_extents(const SurfacePoint& s) { widen_extents(geometry::model().drawn_extents, s); }

SurfacePoint project(double x, double y, double z) { return project_through(state().view_matrix, x, y, z); }

namespace {

// The power-basis coefficients of `slot` carried onto the surface as
// vectors (the projection is affine: its offset moves the constant one
// only, as a point).
void projected_coefficients(const geometry::CoefficientArray& c, int slot, size_t n, double* qx, double* qy) {
  const State& v = state();
  const auto& m = v.view_matrix;
  const double* at = coefficient(c, slot, n);
  const size_t step = size_t(c.upper(2) + 1) * size_t(c.upper(3) + 1);
  for (size_t i = 0; i < n; ++i, at += step) {
    qx[i] = (m[1] * at[1] + m[2] * at[2] + m[3] * at[3]) * v.view_scale_x;
    qy[i] = -(m[9] * at[1] + m[10] * at[2] + m[11] * at[3]) * v.view_scale_y;
  }
}

// Row k of the n x n table holds the weights of Bezier pole k over 0..1 of
// power-basis coefficients: C(k, j) / C(d, j) for j <= k. Made once for each
// order; the drawing reads them for every piece it measures.
const double* pole_weights(size_t n) {
  static std::vector<std::vector<double>> tables;
  if (tables.size() <= n) tables.resize(n + 1);
  std::vector<double>& w = tables[n];
  if (w.empty()) {
    std::vector<double> over_d(n), row(n);
    w.resize(n * n);
    detail::fill_pole_weights(n, w.data(), over_d.data(), row.data());
  }
  return w.data();
}

// The n Bezier poles over 0..1 of power-basis coefficients q (x, y), with
// the weights of pole_weights(n). N is n when known at compile time (0
// otherwise), so that the usual orders run unrolled.
template <size_t N>
[[gnu::always_inline]] inline void bezier_poles(size_t n, const double* weights, const double* qx, const double* qy, double* px, double* py) {
  if constexpr (N != 0) n = N;
#pragma GCC unroll 8
  for (size_t k = 0; k < n; ++k) {
    const double* w = weights + k * n;
    double x = 0, y = 0;
#pragma GCC unroll 8
    for (size_t j = 0; j <= k; ++j) {
      x += w[j] * qx[j];
      y += w[j] * qy[j];
    }
    px[k] = x;
    py[k] = y;
  }
}

// The reach of the piece of h parameter units whose power-basis coefficients
// over its own start are s (n x, then n y), for any order n.
SurfacePoint piece_reach_any(size_t n, const double* weights, const double* s, double h, double* work) {
  double *wx = work, *wy = work + n, *px = work + 2 * n, *py = work + 3 * n;
  double scale = 1.0;
  for (size_t i = 0; i < n; ++i, scale *= h) {
    wx[i] = s[i] * scale;
    wy[i] = s[n + i] * scale;
  }
  bezier_poles<0>(n, weights, wx, wy, px, py);
  SurfacePoint reach;
  for (size_t k = 1; k < n; ++k) reach.x += std::fabs(px[k] - px[k - 1]), reach.y += std::fabs(py[k] - py[k - 1]);
  return reach;
}

// Power-basis coefficients q (n x, then n y) shifted to start at a, in place.
template <size_t N>
void shift_to(size_t n, double a, double* q) {
  if constexpr (N != 0) n = N;
  const size_t d = n - 1;
#pragma GCC unroll 2
  for (size_t axis = 0; axis < 2; ++axis) {
    double* w = q + axis * n;
#pragma GCC unroll 8
    for (size_t k = 0; k < d; ++k)
#pragma GCC unroll 8
      for (size_t i = d; i > k; --i) w[i - 1] += a * w[i];
  }
}

}  // namespace

void ProjectedSegment::project() const {
  n_ = size_t(std::max(nu_, 1));
  weights_ = pole_weights(n_);
  if (n_ > kOnStack) heap_.resize(4 * n_);
  q_ = n_ > kOnStack ? heap_.data() : stack_;
  shifted_ = q_ + 2 * n_;
  projected_coefficients(c_, slot_, n_, q_, q_ + n_);
  projected_ = true;
  if (n_ == 4) {
    for (size_t i = 0; i < 4; ++i) cubic_on_surface_[i] = detail::Pair{q_[i], q_[4 + i]};
    cubic_ = cubic_on_surface_;
  }
}

SurfacePoint ProjectedSegment::reach_afresh(double a, double b) const {
  if (!projected_) project();
  if (cubic_) return reach(a, b);  // in line from now on
  const size_t n = n_;
  // The piece is measured on the surface, where the offset moves every pole
  // alike and so leaves the reach as it is.
  // Power-basis coefficients of the piece over its start (a Taylor shift
  // to a), kept for the next pieces from the same start: a drawing measures
  // several from each chord end.
  if (!shifted_valid_ || std::memcmp(&a, &shifted_at_, sizeof a) != 0) {
    std::copy(q_, q_ + 2 * n, shifted_);
    shift_to<0>(n, a, shifted_);
    shifted_at_ = a;
    shifted_valid_ = true;
  }
  const double h = b - a;
  switch (n) {
    case 3: return detail::piece_reach<3>(shifted_, h);
    case 6: return detail::piece_reach<6>(shifted_, h);
    default: {
      thread_local std::vector<double> work;
      work.resize(4 * n);
      return piece_reach_any(n, weights_, shifted_, h, work.data());
    }
  }
}

SurfacePoint segment_reach(const geometry::CoefficientArray& c, int slot, int nu, double a, double b) {
  return ProjectedSegment(c, slot, nu).reach(a, b);
}

namespace {

// The extents widened by the end poles of a segment of n coefficients per
// axis, whose projected coefficients (x, then y) are in q without the view's
// offsets, which are added here; false when a pole is not a finite number.
// The ends lie on the segment. N is n when known while compiling (0
// otherwise).
template <size_t N>
bool widen_by_whole_poles(const SurfaceProjection& view, size_t n, double* q, double* poles,
                          std::array<double, 4>& extents) {
  if constexpr (N != 0) n = N;
  q[0] += view.offset_x();
  q[n] += view.offset_y();
  if constexpr (N != 0)
    bezier_poles<N>(n, detail::kPoleWeights<N>.data(), q, q + n, poles, poles + n);
  else
    bezier_poles<0>(n, pole_weights(n), q, q + n, poles, poles + n);
  for (size_t k = 0; k < 2 * n; ++k)
    if (!std::isfinite(poles[k])) return false;
  const size_t d = n - 1;
  extents[0] = std::min(extents[0], std::min(poles[0], poles[d]));
  extents[1] = std::max(extents[1], std::max(poles[0], poles[d]));
  extents[2] = std::min(extents[2], std::min(poles[n], poles[n + d]));
  extents[3] = std::max(extents[3], std::max(poles[n], poles[n + d]));
  return true;
}

// widen_by_segment for a segment of N (1 or 2) coefficients per axis, the
// i-th (from 0) of an axis (1..3) read through at(i, axis): the same sums.
template <size_t N, class Coefficient>
bool widen_by_straight(const SurfaceProjection& view, Coefficient&& at, std::array<double, 4>& extents) {
  static_assert(N == 1 || N == 2);
  double q[2 * N], poles[2 * N];
  for (size_t i = 0; i < N; ++i) {
    const double x = at(i, 1), y = at(i, 2), z = at(i, 3);
    q[i] = view.linear_x(x, y, z);
    q[N + i] = view.linear_y(x, y, z);
  }
  return widen_by_whole_poles<N == 2 ? 2 : 0>(view, N, q, poles, extents);
}

}  // namespace

bool widen_by_straight_segment(const SurfaceProjection& view, const double* c, int nu,
                               std::array<double, 4>& extents) {
  if (nu == 2)
    return widen_by_straight<2>(view, [c](size_t i, size_t axis) { return c[(axis - 1) * 2 + i]; }, extents);
  if (nu == 1) return widen_by_straight<1>(view, [c](size_t, size_t axis) { return c[axis - 1]; }, extents);
  rt::raise(rt::kSubscriptOutOfRange, "not a straight segment");
}

bool widen_by_segment(const geometry::CoefficientArray& c, int slot, int nu, double resolution,
                      std::array<double, 4>& extents) {
  const size_t n = size_t(std::max(nu, 1));
  const size_t d = n - 1;
  const SurfaceProjection view(state().view_matrix);
  const auto widen = [&](double x0, double x1, double y0, double y1) {
    extents[0] = std::min(extents[0], x0);
    extents[1] = std::max(extents[1], x1);
    extents[2] = std::min(extents[2], y0);
    extents[3] = std::max(extents[3], y1);
  };
  // The n poles (x, then y) of the whole segment, its ends widening the
  // extents; false when one is not a finite number.
  const auto whole_poles = [&](double* q, double* poles) {
    projected_coefficients(c, slot, n, q, q + n);
    // The usual orders (a measure of a million straight segments, or of
    // every cubic of a large scene) unrolled.
    switch (n) {
      case 2: return widen_by_whole_poles<2>(view, n, q, poles, extents);
      case 3: return widen_by_whole_poles<3>(view, n, q, poles, extents);
      case 4: return widen_by_whole_poles<4>(view, n, q, poles, extents);
      case 6: return widen_by_whole_poles<6>(view, n, q, poles, extents);
      default: return widen_by_whole_poles<0>(view, n, q, poles, extents);
    }
  };
  // A straight segment's poles are its ends: nothing more to look at, and
  // no work memory (a measure of a million straight curves asks for it a
  // million times).
  if (n <= 2) {
    double q[4], poles[4];
    return whole_poles(q, poles);
  }
  // Work memory for the usual orders on the stack: the measure of a large
  // scene looks at every segment.
  constexpr size_t kOnStack = 32;
  double stack_work[8 * kOnStack];
  thread_local std::vector<double> heap_work;
  if (n > kOnStack) heap_work.resize(8 * n);
  double* const work = n > kOnStack ? heap_work.data() : stack_work;
  double* const left = work + 4 * n;  // the halves of a piece being halved
  double* const right = left + 2 * n;
  // Most segments of a scene lie within what the segments before them
  // reached: settled here, without the pieces' stack.
  if (!whole_poles(work, left)) return false;
  {
    const auto [x0, x1] = std::minmax_element(left, left + n);
    const auto [y0, y1] = std::minmax_element(left + n, left + 2 * n);
    if (*x0 >= extents[0] && *x1 <= extents[1] && *y0 >= extents[2] && *y1 <= extents[3]) return true;
  }
  // Pieces to look at, each as its n poles (x then y).
  thread_local std::vector<double> pieces;
  thread_local std::vector<int> depths;
  pieces.assign(left, left + 2 * n);
  depths.assign(1, 0);
  constexpr int kDeepest = 48;
  // Poles of a high order taken from far-off coefficients carry rounding
  // noise wider than the resolution, and halving would never settle them:
  // past this many halvings the pieces left widen the extents as they stand.
  constexpr int kMostHalvings = 2000;
  int halvings = 0;
  while (!depths.empty()) {
    const int depth = depths.back();
    depths.pop_back();
    const size_t at = pieces.size() - 2 * n;
    const double* px = &pieces[at];
    const double* py = px + n;
    // A piece's end poles lie on the segment: widening by them first leaves
    // only the pieces near an extreme to be halved.
    widen(std::min(px[0], px[d]), std::max(px[0], px[d]), std::min(py[0], py[d]), std::max(py[0], py[d]));
    const auto [x0, x1] = std::minmax_element(px, px + n);
    const auto [y0, y1] = std::minmax_element(py, py + n);
    const double lx = *x0, hx = *x1, ly = *y0, hy = *y1;
    if (lx >= extents[0] && hx <= extents[1] && ly >= extents[2] && hy <= extents[3]) {
      pieces.resize(at);
      continue;
    }
    if ((hx - lx <= resolution && hy - ly <= resolution) || depth >= kDeepest || ++halvings > kMostHalvings) {
      widen(lx, hx, ly, hy);
      pieces.resize(at);
      continue;
    }
    // Halved at 0.5 (de Casteljau); the middle point lies on the segment.
    for (size_t axis = 0; axis < 2; ++axis) {
      double* w = work;
      std::copy(px + axis * n, px + axis * n + n, w);
      for (size_t r = 0; r <= d; ++r) {
        left[axis * n + r] = w[0];
        right[axis * n + d - r] = w[d - r];
        for (size_t i = 0; i + r < d; ++i) w[i] = 0.5 * (w[i] + w[i + 1]);
      }
    }
    pieces.resize(at);
    pieces.insert(pieces.end(), left, left + 2 * n);
    depths.push_back(depth + 1);
    pieces.insert(pieces.end(), right, right + 2 * n);
    depths.push_back(depth + 1);
  }
  return true;
}

std::array<double, 4> unproject(double sx, double sy, double depth) {
  const auto& s = state();
  const double xv = s.view_origin_x + (sx - s.view_screen_centre_x) / s.view_scale_x;
  const double zv = s.view_origin_y - (sy - s.view_screen_centre_y) / s.view_scale_y;
  TransformMatrix inv{};
  geometry::matrizinversa(s.view_matrix, inv);
  return apply(inv, xv, depth, zv);
}

}  // namespace view
