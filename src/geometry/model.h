#pragma once
// The geometry model's shared tables: the per-curve tables (grown with the
// curve count, keeping their content), the geometry store's mirror, the user
// coordinate systems, the axis matrices and the fitting matrices read at
// start-up.
//
// Numbers: 8-byte reals in memory and in geo.boe; 4-byte reals only where a
// file holds them (the parameters of curvas.par, the values of puntos.par,
// matrices.dat, the B-spline knot vectors), rounded on the way in. A result
// that is not finite (an overflow or an invalid operation) is raised as the
// overflow error (6), which the drawing routines pass over.
//
// Curve numbers: curves are numbered from 1; row 0 of the curve tables is
// not used. A positive number in picking and chaining names a registered
// curve (its record in curvas.par), zero or a negative one curve |n| of the
// curve table without its record.

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/arrays.h"
#include "runtime/memory.h"

namespace geometry {

// The chord points of the drawn curves (the curve cache, entries from 1),
// each with its pen flag (1 where a curve's drawing starts). Held in blocks
// that never move: a repaint of millions of chords neither copies what the
// pool holds as it grows nor keeps room twice its size.
class CurvePointPool {
 public:
  size_t size() const { return size_; }
  // Entries added are the origin with the pen flag 0.
  void resize(size_t n);
  // n entries of the origin with the pen flag 0, and no room beyond them.
  void assign(size_t n) {
    ahead_.forget();
    blocks_.clear();
    size_ = 0;
    resize(n);
  }
  // x y z in 1..3.
  std::array<double, 4> point(size_t i) const {
    const double* p = at(i);
    return {0.0, p[0], p[1], p[2]};
  }
  int pen(size_t i) const {
    at(i);
    return blocks_[i / kBlock]->pen[i % kBlock];
  }
  void set(size_t i, const std::array<double, 4>& p, int pen) {
    double* to = const_cast<double*>(at(i));
    to[0] = p[1], to[1] = p[2], to[2] = p[3];
    blocks_[i / kBlock]->pen[i % kBlock] = std::uint8_t(pen);
  }

 private:
  static constexpr size_t kBlock = size_t(1) << 16;
  struct Block {
    double xyz[3 * kBlock];
    std::uint8_t pen[kBlock];
  };
  const double* at(size_t i) const {
    if (i >= size_) rt::raise(rt::kSubscriptOutOfRange, "curve cache entry");
    return blocks_[i / kBlock]->xyz + 3 * (i % kBlock);
  }
  // Blocks are pages straight from the system, zero until written: calloc
  // would clear them again each time the heap hands one back (a repaint of
  // millions of chords fills dozens of blocks).
  struct Free {
    void operator()(Block* b) const { rt::give_back_pages(b, sizeof(Block)); }
  };
  std::vector<std::unique_ptr<Block, Free>> blocks_;
  size_t size_ = 0;
  // The chords of a repaint fill the last block's points one after the
  // other, its pages taken by a helper thread ahead of them.
  rt::PagesTakenAhead ahead_;
};

// A 3 x 4 affine transform, elements 1 to 12 row by row; element 0 unused.
using TransformMatrix = std::array<double, 13>;

// A table of fields 0..width for curves 0..curve_count, field index first.
//
// Each field's values lie together, over room for more curves than are in
// use, in zeroed memory that is not written until a value is: a million
// imported curves take memory only for the fields they set, growing one
// curve at a time copies the table only when its room runs out, and fewer
// curves zero the ones they drop (a curve that comes back starts at zero).
template <class T>
class CurveTable {
  static_assert(std::is_trivially_copyable_v<T>, "values are copied and zeroed as bytes");

 public:
  CurveTable() = default;
  CurveTable(const CurveTable& o) { *this = o; }
  CurveTable(CurveTable&& o) noexcept { swap(o); }
  CurveTable& operator=(const CurveTable& o) {
    if (this == &o) return *this;
    CurveTable copy;
    if (o.data_) {
      copy.data_ = zeroed(o.fields() * o.room_);
      for (size_t f = 0; f < o.fields(); ++f)
        std::memcpy(copy.data_.get() + f * o.room_, o.data_.get() + f * o.room_, o.rows() * sizeof(T));
    }
    copy.room_ = o.room_;
    copy.width_ = o.width_;
    copy.last_curve_ = o.last_curve_;
    swap(copy);
    return *this;
  }
  CurveTable& operator=(CurveTable&& o) noexcept {
    CurveTable gone;
    gone.swap(o);
    swap(gone);
    return *this;
  }

  void resize(int width, int last_curve) {
    const size_t rows = size_t(std::max(last_curve, -1) + 1);
    if (width == width_ && rows <= room_) {
      for (size_t f = 0; rows < this->rows() && f < fields(); ++f)
        std::memset(data_.get() + f * room_ + rows, 0, (this->rows() - rows) * sizeof(T));
      last_curve_ = last_curve;
      return;
    }
    // Room grows by half again, so curves added one at a time copy rarely.
    const size_t room = width == width_ ? std::max(rows, room_ + room_ / 2) : rows;
    const size_t new_fields = size_t(std::max(width, -1) + 1);
    auto grown = zeroed(new_fields * room);
    const size_t keep_rows = std::min(rows, this->rows());
    for (size_t f = 0; f < std::min(new_fields, fields()) && keep_rows > 0; ++f)
      std::memcpy(grown.get() + f * room, data_.get() + f * room_, keep_rows * sizeof(T));
    data_ = std::move(grown);
    room_ = room;
    width_ = width;
    last_curve_ = last_curve;
  }
  T& at(int field, int curve) { return data_[index(field, curve)]; }
  const T& at(int field, int curve) const { return data_[index(field, curve)]; }
  // Field 0 of a curve's row, checked once, and the step from one field of
  // the row to the next: a routine that fills many fields of a million
  // rows checks each row once. Good until the table is resized.
  T* row(int curve) { return &at(0, curve); }
  size_t field_step() const { return room_; }
  int width() const { return width_; }
  int last_curve() const { return last_curve_; }
  size_t rows() const { return size_t(last_curve_ + 1); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  using Buffer = std::unique_ptr<T[], Free>;
  // Large blocks come straight from the system, already zero: calloc writes
  // none of them.
  static Buffer zeroed(size_t n) {
    if (n == 0) return nullptr;
    T* p = static_cast<T*>(std::calloc(n, sizeof(T)));
    if (!p) throw std::bad_alloc();
    return Buffer(p);
  }
  size_t fields() const { return size_t(width_ + 1); }
  size_t index(int field, int curve) const {
    if (field < 0 || field > width_ || curve < 0 || curve > last_curve_) throw std::out_of_range("curve table");
    return size_t(field) * room_ + size_t(curve);
  }
  void swap(CurveTable& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(room_, o.room_);
    std::swap(width_, o.width_);
    std::swap(last_curve_, o.last_curve_);
  }
  Buffer data_;
  size_t room_ = 0;  // curves each field has room for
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

// The in-memory image of the geometry store geo.boe (see geometry/store.h).
struct GeoStoreMirror {
  std::vector<double> records;  // index = record number; 0 unused
  std::string path;             // the file it mirrors, empty until loaded
  bool loaded = false;
  uint64_t channels_seen = ~uint64_t(0);  // the file table's generation when last checked
  // The image stands for the store as it is: loaded, and no channel opened
  // or closed since (the file table at `generation`). Otherwise the store
  // is looked at again.
  bool current(uint64_t generation) const { return loaded && channels_seen == generation; }
};

// A pole of a B-spline's control polygon.
struct PolePoint {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct Model {
  // The highest curve number in use, and the table row a writer of the store
  // fills (importers set it from curve_count and copy it back).
  int curve_count = 0;
  int store_curve_count = 0;
  // Raised by 6 for every curve the store step appends, lowered by 6 when
  // the last one is withdrawn.
  int stored_entity_counter = 0;
  int curve_count_before_import = 0;
  // 1 once a curve is registered or a geometry is loaded; the repaint draws
  // stored curves only then.
  int geometry_loaded = 0;
  // The last record of the store in use; elements are appended after it.
  int geo_last_record = 0;
  // While an element is written, the record of its block count.
  int geo_block_list_base = 0;
  GeoStoreMirror geo_store;

  int curve_table_width = 0, curve_real_width = 0, curve_state_width = 0, curve_end_width = 0;
  CurveTable<int> curve_table;
  CurveTable<double> curve_real_table;
  CurveTable<int> curve_state_table;
  CurveTable<double> curve_end_table;

  int ucs_count = 0;
  // One matrix per user coordinate system, 0..upper bound: column k of
  // ucs_matrices maps world coordinates into system k, column k of
  // ucs_matrices_inverse maps them back. System 1 is the base system.
  std::vector<TransformMatrix> ucs_matrices;
  std::vector<TransformMatrix> ucs_matrices_inverse;

  // The part (axis) coordinate system from two angles, and every axis matrix
  // that was put in force, numbered from 1 by axis_matrix_count, so that a
  // tool path written while the system was active can be drawn with its own
  // matrix later. A preview of typed angles does not add an entry. The count
  // is a 32-bit number; a record field that keeps it must be wide enough.
  TransformMatrix axis_matrix{};
  TransformMatrix axis_matrix_inverse{};
  int axis_matrix_count = 0;
  std::vector<TransformMatrix> axis_matrix_list;

  // Command 197: the three picked points (point 1..3, coordinate 1..3), which
  // one the next pick stores (0 none) and which have been taken.
  std::array<std::array<double, 4>, 4> axis_points{};
  int axis_point_step = 0;
  std::array<int, 4> axis_point_taken{};
  // Command 187: source and target system (0 not chosen, 1 being picked,
  // -k system k chosen).
  int ucs_source = 0, ucs_target = 0;

  // C(i-1, j-1) at (i, j), i and j 1..35.
  std::array<std::array<double, 36>, 36> binomial_table{};

  FittingMatrices coefficient_matrices;
  FittingMatrices coefficient_matrices_b;

  // Further start-up tables.
  CurvePointPool drawn_curve_points;  // 0..1000 at the start
  // Per stored point: field 1 kind, 2 selected, 3 visible; grown by 100.
  std::vector<std::array<int, 4>> point_state_table;
  // The current point list (point 1..point_count, coordinate 1..3).
  std::vector<std::array<double, 4>> point_table = std::vector<std::array<double, 4>>(101);
  int point_count = 0;
  int points_present = 0;
  int picked_point_count = 0;
  // The poles of the last portion cut out of a Bezier segment (0..100, 0..3).
  Array<double, 2> portion_poles{100, 3};
  std::vector<int> measuring_point_flags;
  std::vector<std::array<double, 4>> work_point_list;
  std::vector<std::array<double, 4>> picked_points;
  std::vector<int> drawn_curve_segments;
  std::vector<double> iges_parameter_data;
  // Rows 5 and 6: the minimum and maximum x, y, z of an IGES conversion,
  // started inverted so that its first point replaces them.
  std::array<std::array<double, 4>, 7> iges_extent_table{
      {{}, {}, {}, {}, {}, {0.0, 9999.0, 9999.0, 9999.0}, {0.0, -9999.0, -9999.0, -9999.0}}};
  std::array<double, 4> drawn_extents{-1000.0, 1000.0, -1000.0, 1000.0};  // minimum x, maximum x, minimum y, maximum y
  double view_max_scale = 4000.0;

  // B-spline splitting: the knot vector (4-byte reals from index 1), the
  // control polygon, the segment boundaries and the Bezier pole list
  // (column 1 pole count or -1 at the end row, 2..4 x y z; rows from 1).
  std::vector<float> bspline_knots;
  std::vector<PolePoint> pole_points;
  Array<PolePoint, 2> insertion_points;
  std::vector<float> segment_breaks;
  Array<double, 2> bezier_pole_list;

  // Results of the curve evaluation.
  std::array<double, 4> evaluated_tangent{};
  double contour_point_r = 0.0;
  double contour_point_u_signed = 0.0;
  double current_radius = 0.0;

  // Nearest-point search hand-over.
  std::array<int, 3> smoothing_limit_segments{};
  int zone_search_active = 0;
  int projection_readout_off = 0;

  // Curve chaining (command 139).
  int chain_candidate = 0;
  int chain_quiet = 0;
  std::string chain_text;
  int chain_curve_count = 0;
  int chain_state = 0;
};

// In line: a repaint of a million curves asks for it at every one.
inline Model& model() {
  static Model m;
  return m;
}
// Sizes the tables that later code fills and grows, as the start-up does.
void size_model_tables();

}  // namespace geometry
