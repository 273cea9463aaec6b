#pragma once
// The view model: the view matrix from the two view angles, step rotations
// of the view, and the parallel projection of world points onto the drawing
// surface (and its inverse for picking).

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "frame/slots.h"
#include "geometry/model.h"
#include "geometry/transforms.h"

namespace view {

using geometry::TransformMatrix;

using geometry::kPi;
using geometry::produmat;

// view_matrix from view_angle_a (about world Z) and then view_angle_b (about
// the view's x axis); rotation_axis is left at 2.
void calcwmat();
// Turns the view by `angle` degrees about its own axis 1 (x), 2 (depth) or
// 3 (up), after the current view.
void calcwmat_b(int axis, double angle);

using SurfacePoint = frame::SurfacePoint;

// Whether both points lie beyond the same edge of the -1000..1000 window, so
// that no chord between them can cross it.
inline bool beyond_same_edge(const SurfacePoint& p, const SurfacePoint& q) {
  return (p.x > 1000 && q.x > 1000) || (p.x < -1000 && q.x < -1000) || (p.y > 1000 && q.y > 1000) ||
         (p.y < -1000 && q.y < -1000);
}

// How far the piece [a, b] of the polynomial segment in `slot` of the
// coefficients (nu power-basis coefficients, the constant first) can reach on
// the surface: the sums of |dx| and of |dy| along its projected Bezier
// control polygon. The piece lies in that polygon's hull, so it never spans
// more, whatever its ends, and a piece that bulges or closes on itself is not
// taken for a short chord.
SurfacePoint segment_reach(const geometry::CoefficientArray& c, int slot, int nu, double a, double b);

namespace detail {

// Row k of the n x n table w holds the weights of Bezier pole k over 0..1 of
// power-basis coefficients: C(k, j) / C(d, j) for j <= k; over_d and row
// hold n values of work each. The same arithmetic whether it runs while
// compiling or at run time, so both tables are the same to the last bit.
constexpr void fill_pole_weights(size_t n, double* w, double* over_d, double* row) {
  const size_t d = n - 1;
  double cdj = 1.0;
  for (size_t j = 0; j <= d; ++j) {
    over_d[j] = 1.0 / cdj;
    cdj = cdj * double(d - j) / double(j + 1);
    row[j] = 0.0;  // C(k, j) for the current k
  }
  for (size_t k = 0; k < n * n; ++k) w[k] = 0.0;
  for (size_t k = 0; k <= d; ++k) {
    for (size_t j = k; j >= 1; --j) row[j] += row[j - 1];
    row[0] = 1.0;
    for (size_t j = 0; j <= k; ++j) w[k * n + j] = row[j] * over_d[j];
  }
}

// The weights of order N, known while compiling: the products with them
// that are exact (by 1) are then left out.
template <size_t N>
inline constexpr std::array<double, N * N> kPoleWeights = [] {
  std::array<double, N * N> w{};
  std::array<double, N> over_d{}, row{};
  fill_pole_weights(N, w.data(), over_d.data(), row.data());
  return w;
}();

// x and y side by side: each lane is the same sum of the same products.
using Pair = double __attribute__((vector_size(16)));

// The reach of the piece of h parameter units whose power-basis coefficients
// over its own start are s (x and y side by side): scaled to the piece's own
// 0..1, turned into Bezier poles with the weights of that order, and the
// polygon's legs summed. Here, where a drawing's loop can take it inline.
template <size_t N>
SurfacePoint piece_reach_of(const Pair* s, double h) {
  constexpr const std::array<double, N * N>& weights = kPoleWeights<N>;
  Pair w[N], p[N];
  double scale = 1.0;
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i, scale *= h) w[i] = s[i] * scale;
#pragma GCC unroll 8
  for (size_t k = 0; k < N; ++k) {
    Pair sum = {0.0, 0.0};
#pragma GCC unroll 8
    for (size_t j = 0; j <= k; ++j) sum += weights[k * N + j] * w[j];
    p[k] = sum;
  }
  Pair reach = {0.0, 0.0};
#pragma GCC unroll 8
  for (size_t k = 1; k < N; ++k) {
    const Pair leg = p[k] - p[k - 1];
    reach += Pair{std::fabs(leg[0]), std::fabs(leg[1])};
  }
  return {reach[0], reach[1]};
}

// The same for coefficients s held as N x, then N y.
template <size_t N>
SurfacePoint piece_reach(const double* s, double h) {
  Pair side_by_side[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) side_by_side[i] = Pair{s[i], s[N + i]};
  return piece_reach_of<N>(side_by_side, h);
}

}  // namespace detail

// A segment carried onto the surface once, for the many pieces that a
// drawing measures (the same reach as segment_reach, without projecting the
// coefficients again for every piece). It reads the view and the
// coefficients when the first piece is measured (a straight segment drawn
// as one chord never is), so both must stay as they are until then.
class ProjectedSegment {
 public:
  ProjectedSegment(const geometry::CoefficientArray& c, int slot, int nu) : c_(c), slot_(slot), nu_(nu) {}
  ProjectedSegment(const ProjectedSegment&) = delete;
  ProjectedSegment& operator=(const ProjectedSegment&) = delete;
  SurfacePoint reach(double a, double b) const {
    // The usual case, a cubic, in line: x and y side by side throughout.
    if (cubic_) [[likely]] {
      if (!shifted_valid_ || std::memcmp(&a, &shifted_at_, sizeof a) != 0) shift_cubic(a);
      return detail::piece_reach_of<4>(cubic_shifted_, b - a);
    }
    return reach_afresh(a, b);
  }

 private:
  SurfacePoint reach_afresh(double a, double b) const;
  void project() const;
  // The cubic's coefficients shifted to start at a (a Taylor shift), kept
  // for the next pieces from the same start: a drawing measures several
  // from each chord end. Each lane as the other orders shift one axis.
  void shift_cubic(double a) const {
    detail::Pair w[4] = {cubic_[0], cubic_[1], cubic_[2], cubic_[3]};
    const detail::Pair at = {a, a};
#pragma GCC unroll 4
    for (size_t k = 0; k < 3; ++k)
#pragma GCC unroll 4
      for (size_t i = 3; i > k; --i) w[i - 1] += at * w[i];
    for (size_t i = 0; i < 4; ++i) cubic_shifted_[i] = w[i];
    shifted_at_ = a;
    shifted_valid_ = true;
  }
  // The usual orders work on the stack, a longer segment on the heap.
  static constexpr size_t kOnStack = 32;
  const geometry::CoefficientArray& c_;
  int slot_, nu_;
  mutable bool projected_ = false;
  mutable size_t n_ = 0;
  mutable const double* weights_ = nullptr;  // of the Bezier poles of this order
  mutable std::vector<double> heap_;
  mutable double stack_[4 * kOnStack];
  mutable double* q_ = nullptr;  // n x, then n y
  // The coefficients shifted to the start of the last piece measured.
  mutable double* shifted_ = nullptr;
  mutable double shifted_at_ = 0;
  mutable bool shifted_valid_ = false;
  // A cubic, once projected: its coefficients on the surface (x and y side
  // by side) and those shifted to shifted_at_; null for the other orders.
  mutable const detail::Pair* cubic_ = nullptr;
  mutable detail::Pair cubic_on_surface_[4];
  mutable detail::Pair cubic_shifted_[4];
};

// The widest the whole segment in `slot` (nu power-basis coefficients) lies
// on the surface, widened into `extents` (least x, most x, least y, most y):
// its Bezier poles are split until a piece's hull lies within the extents or
// is narrower than `resolution`. False, with nothing widened, when a pole
// is not a finite number.
bool widen_by_segment(const geometry::CoefficientArray& c, int slot, int nu, double resolution,
                      std::array<double, 4>& extents);
class SurfaceProjection;
// The same for a straight segment (nu 1 or 2) whose coefficients lie at c,
// x, then y, then z, as the store holds them, in the view that `view`
// carries points into (the current view when it was made).
bool widen_by_straight_segment(const SurfaceProjection& view, const double* c, int nu,
                               std::array<double, 4>& extents);

// The parallel projection through a 3 x 4 matrix onto the drawing surface of
// the current view, its numbers read once for the many points a drawing
// carries over (the view must not change while it is used).
class SurfaceProjection {
 public:
  explicit SurfaceProjection(const TransformMatrix& m);
  // The same with the view's origin, scale and surface centre given, for a
  // caller that holds them (a repaint projects through a million drawings).
  SurfaceProjection(const TransformMatrix& m, double origin_x, double origin_y, double scale_x, double scale_y,
                    double centre_x, double centre_y)
      : m1_(m[1]), m2_(m[2]), m3_(m[3]), m4_(m[4]), m9_(m[9]), m10_(m[10]), m11_(m[11]), m12_(m[12]),
        origin_x_(origin_x), origin_y_(origin_y), scale_x_(scale_x), scale_y_(scale_y), centre_x_(centre_x),
        centre_y_(centre_y) {}
  SurfacePoint operator()(double x, double y, double z) const {
    const double xv = m1_ * x + m2_ * y + m3_ * z + m4_;
    const double zv = m9_ * x + m10_ * y + m11_ * z + m12_;
    return {(xv - origin_x_) * scale_x_ + centre_x_, -(zv - origin_y_) * scale_y_ + centre_y_};
  }
  // The two parts a segment's coefficients are carried in: the linear part
  // of x and of y on the surface, which every coefficient takes, and the
  // offsets, which only the first one takes.
  double linear_x(double x, double y, double z) const { return (m1_ * x + m2_ * y + m3_ * z) * scale_x_; }
  double linear_y(double x, double y, double z) const { return -(m9_ * x + m10_ * y + m11_ * z) * scale_y_; }
  double offset_x() const { return (m4_ - origin_x_) * scale_x_ + centre_x_; }
  double offset_y() const { return -(m12_ - origin_y_) * scale_y_ + centre_y_; }

 private:
  double m1_, m2_, m3_, m4_, m9_, m10_, m11_, m12_;
  double origin_x_, origin_y_, scale_x_, scale_y_, centre_x_, centre_y_;
};

// A world point on the drawing surface through view_matrix.
SurfacePoint project(double x, double y, double z);
// The same through another 3 x 4 matrix in place of view_matrix.
SurfacePoint project_through(const TransformMatrix& m, double x, double y, double z);
// The world point under a surface point, at a view depth (0 the plane of
// the view).
std::array<double, 4> unproject(double sx, double sy, double depth = 0.0);

// Widens drawn_extents (minimum x, maximum x, minimum y, maximum y) with a
// drawn surface point.
void widen_drawn_extents(const SurfacePoint& s);
// The same for extents of that form held by the caller.
inline void widen_extents(std::array<double, 4>& e, const SurfacePoint& s) {
  if (s.x < e[0]) e[0] = s.x;
  if (s.y < e[2]) e[2] = s.y;
  if (s.x > e[1]) e[1] = s.x;
  if (s.y > e[3]) e[3] = s.y;
}

// The image of (x, y, z) under a 3 x 4 matrix, in 1..3.
std::array<double, 4> apply(const TransformMatrix& m, double x, double y, double z);

}  // namespace view
