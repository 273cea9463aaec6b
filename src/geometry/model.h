#pragma once
// The geometry model's shared tables: the per-curve tables (grown with the
// curve count, keeping their content), the user coordinate systems and the
// fitting matrices read at start-up.

#include <array>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace geometry {

// A 3 x 4 affine transform, elements 1 to 12 row by row; element 0 unused.
using TransformMatrix = std::array<double, 13>;

// A table of fields 0..width for curves 0..curve_count, field index first.
template <class T>
class CurveTable {
 public:
  void resize(int width, int last_curve) {
    std::vector<T> grown(size_t(width + 1) * size_t(last_curve + 1), T{});
    const int keep_curves = std::min(last_curve, last_curve_);
    const int keep_width = std::min(width, width_);
    for (int c = 0; c <= keep_curves && !data_.empty(); ++c)
      for (int f = 0; f <= keep_width; ++f) grown[size_t(c) * size_t(width + 1) + size_t(f)] = at(f, c);
    data_ = std::move(grown);
    width_ = width;
    last_curve_ = last_curve;
  }
  T& at(int field, int curve) { return data_.at(index(field, curve)); }
  const T& at(int field, int curve) const { return data_.at(index(field, curve)); }
  int width() const { return width_; }
  int last_curve() const { return last_curve_; }
  size_t rows() const { return size_t(last_curve_ + 1); }

 private:
  size_t index(int field, int curve) const {
    if (field < 0 || field > width_ || curve < 0 || curve > last_curve_) throw std::out_of_range("curve table");
    return size_t(curve) * size_t(width_ + 1) + size_t(field);
  }
  std::vector<T> data_;
  int width_ = -1;
  int last_curve_ = -1;
};

// The fitting matrices: order 0..30, row 0..31, column 0..31, 4-byte reals.
class FittingMatrices {
 public:
  FittingMatrices() : values_(31 * 32 * 32, 0.0f) {}
  float& operator()(int order, int row, int column) { return values_.at(index(order, row, column)); }
  float operator()(int order, int row, int column) const { return values_.at(index(order, row, column)); }

 private:
  static size_t index(int n, int i, int j) {
    if (n < 0 || n > 30 || i < 0 || i > 31 || j < 0 || j > 31) throw std::out_of_range("fitting matrix");
    return size_t(n) + 31 * size_t(i) + 992 * size_t(j);
  }
  std::vector<float> values_;
};

struct Model {
  int curve_count = 0;
  int curve_table_width = 0, curve_real_width = 0, curve_state_width = 0, curve_end_width = 0;
  CurveTable<int> curve_table;
  CurveTable<double> curve_real_table;
  CurveTable<int> curve_state_table;
  CurveTable<double> curve_end_table;

  int ucs_count = 0;
  // One matrix per user coordinate system, 0..100.
  std::vector<TransformMatrix> ucs_matrices;
  std::vector<TransformMatrix> ucs_matrices_inverse;
  std::vector<TransformMatrix> axis_matrix_history;
  std::vector<TransformMatrix> axis_matrix_history_inverse;

  FittingMatrices coefficient_matrices;
  FittingMatrices coefficient_matrices_b;

  // Further start-up tables.
  std::vector<std::array<double, 4>> drawn_curve_points;  // 0..1000, x y z in 1..3
  std::vector<int> drawn_curve_point_flags;
  std::vector<std::array<int, 4>> point_state_table;      // fields 0..3 per stored point
  std::vector<int> measuring_point_flags;
  std::vector<std::array<double, 4>> work_point_list;
  std::vector<std::array<double, 4>> picked_points;
  std::vector<int> drawn_curve_segments;
  std::vector<double> iges_parameter_data;
  std::array<std::array<double, 4>, 7> iges_extent_table{};
  std::array<double, 4> drawn_extents{};  // minimum x, maximum x, minimum y, maximum y
  double view_max_scale = 0.0;
};

Model& model();

}  // namespace geometry
