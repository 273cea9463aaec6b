#include "geometry/registration.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/command_codes.h"
#include "frame/formatting.h"
#include "frame/scoped_value.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/conversions.h"
#include "geometry/evaluation.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "frame/command_state.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "frame/slots.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

namespace geometry {

namespace {
constexpr int kCurveParametersFile = 433;
constexpr int kStoredPointsFile = 35;
}  // namespace

namespace {

// Record and parameter range of a curve's block (and its order, where a
// caller keeps it).
struct HeldBlock {
  int index = 0, record = 0;
  double u0 = 0.0, u1 = 0.0;
  int order = 0;
};

// The block among m that holds parameter t: the first whose range holds it,
// else the first or the last. `block(i)` gives block i, from the store or
// from blocks already read. False when the curve has no block.
template <class Block>
bool block_holding(rt::Trap& t, double t_param, int m, Block&& block, HeldBlock& b) {
  for (int i = 1; i <= m; ++i) {
    HeldBlock h;
    if (t([&] { h = block(i); }) && h.u0 <= t_param && t_param <= h.u1) {
      b = h;
      return true;
    }
  }
  // An element without blocks has no point to give.
  return t([&] {
    if (m < 1) rt::raise(rt::kDivisionByZero, "curve without blocks");
    b = block(t_param >= 0.5 ? m : 1);
  });
}

// The same for curve c, its blocks read from the store.
bool block_at(rt::Trap& t, double t_param, int c, HeldBlock& b) {
  Model& g = model();
  int base = 0, m = 0;
  const int h = frame::state().geo_header_length;
  t([&] { base = g.curve_table.at(10, c); });
  t([&] { m = geo_int(int64_t(base) + h); });
  return block_holding(t, t_param, m, [&](int i) {
    const int rr = geo_int(int64_t(base) + h + i);
    return HeldBlock{i, rr, geo_get(int64_t(rr) + 2), geo_get(int64_t(rr) + 4)};
  }, b);
}

// Point and direction at parameter t of the curve, on its block `b` whose
// coefficients are block `block` of `coefficients`.
void point_in_block(rt::Trap& t, double t_param, const HeldBlock& b, int nu, int nv,
                    const CoefficientArray& coefficients, int block, double& x, double& y, double& z, double& vx,
                    double& vy, double& vz) {
  Model& g = model();
  double s = 0.0;
  if (!t([&] {
        if (b.u1 == b.u0) rt::raise(rt::kDivisionByZero, "block with an empty range");
        s = (t_param - b.u0) / (b.u1 - b.u0);
      }))
    return;
  Vec3 point{}, direction{};
  double speed = 0;
  t([&] {
    PTosce_icoef(g.contour_point_r, s, 0.0, nu, nv, point, coefficients, block, direction, g.contour_point_u_signed,
                 speed);
  });
  x = point[1], y = point[2], z = point[3];
  vx = direction[1], vy = direction[2], vz = direction[3];
}

// Working arrays kept from one row to the next: an import registers
// thousands of curves.
struct RowScratch {
  std::vector<int> lists;
  CoefficientArray coefficients;
  PoleArray poles;
  std::vector<int> nu, nv;
  std::vector<HeldBlock> held;  // record and range of each block read
  PoleWeights weights;          // of the last order seen
};

// Row c of a curve table up to field `last`, checked once: a registration
// fills a few dozen fields of each of a million rows.
template <class T>
class RowFields {
 public:
  // `blank`: the row holds zeros in every field set here, as rows past a
  // table's last row do when it grows.
  RowFields(CurveTable<T>& table, int c, int last, bool blank = false)
      : first_(table.row(c)), step_(table.field_step()), blank_(blank) {
    if (last > table.width()) throw std::out_of_range("curve table");
  }
  T operator[](int field) const { return first_[size_t(field) * step_]; }
  // A zero is written only over a value that is not zero: the fields most
  // rows leave zero then never touch the fresh memory of a grown table. In
  // a blank row they are not even read, which would map a page for each.
  void set(int field, T value) const {
    T& slot = first_[size_t(field) * step_];
    static constexpr T kZero{};
    if (std::memcmp(&value, &kZero, sizeof(T)) != 0 || (!blank_ && std::memcmp(&slot, &kZero, sizeof(T)) != 0))
      slot = value;
  }

 private:
  T* first_;
  size_t step_;
  bool blank_;
};

// What every registered row holds: its form and its box as a sphere.
void write_row_tables(rt::Trap& t, int c, int form, const double* lo, const double* hi, bool blank) {
  Model& g = model();
  t([&] {
    if (c > g.curve_state_table.last_curve()) set_curve_rows(c);
  });
  t([&] {
    g.geometry_loaded = 1;
    const RowFields<int> table(g.curve_table, c, 13, blank);
    const int fields[8] = {0, 0, 0, 10, 1, 0, form > 0 ? 1 : 2, 0};
    for (int f = 1; f <= 7; ++f) table.set(f, fields[f]);
    // A number reused after a discard must not replay the old curve's points.
    table.set(12, 0);
    table.set(13, 0);
    const RowFields<double> real(g.curve_real_table, c, 5, blank);
    real.set(5, 0.0);
    double d2 = 0.0;
    for (int axis = 1; axis <= 3; ++axis) {
      real.set(axis, (lo[axis] + hi[axis]) / 2);
      d2 += (hi[axis] - lo[axis]) * (hi[axis] - lo[axis]);
    }
    real.set(4, std::sqrt(d2) / 2);
    RowFields<int>(g.curve_state_table, c, 1, blank).set(1, 1);
  });
}

// The record of a simple element, as far as the registration writes it.
// `deferred` leaves the record to the caller, who knows it only from the
// block count and closing: an import's rows start from one blank record, and
// the rows alike take the bytes of the last one encoded.
struct RowRecord {
  CurveParameterRecord& rec;
  bool deferred = false;
  int block_count = 0;
  int closed = 0;
  bool blank = false;  // the row's table fields are all zero before
};

void fill_record(int block_count, int closed, const rt::Bytes& label, CurveParameterRecord& rec) {
  rec.head.first_segment = 1;
  rec.head.start_parameter = 0.0f;
  rec.head.last_segment = block_count - 1;
  rec.head.end_parameter = 1.0f;
  rec.head.contour_option = 0;
  rec.curve_label.value = label;
  rec.tail.registered = -1;
  rec.tail.block_count = block_count;
  rec.tail.start_option = 1;
  rec.tail.end_option = 0;
  rec.tail.usable = 1;
  rec.tail.whole_curve = int16_t(closed);
  rec.tail.reserved_130 = 1;
  rec.tail.reserved_134 = 0;
}

// The ends of a simple element, whether it is closed, and its record.
void write_row_ends(rt::Trap& t, int c, const double* p0, const double* v0, const double* p1, const double* v1,
                    int block_count, const rt::Bytes& label, RowRecord& out) {
  Model& g = model();
  int closed = 0;
  t([&] {
    const RowFields<double> end(g.curve_end_table, c, 20, out.blank);
    for (int k = 1; k <= 3; ++k) {
      end.set(k, p0[k]);
      end.set(8 + k, p0[k]);
      end.set(11 + k, v0[k]);
      end.set(3 + k, p1[k]);
      end.set(14 + k, p1[k]);
      end.set(17 + k, v1[k]);
    }
    const RowFields<int> state(g.curve_state_table, c, 20, out.blank);
    for (int k : {8, 9, 10}) state.set(k, 0);
    state.set(20, 1);
    // The ends as just set, taken from the values rather than read back:
    // a blank row's zeros are never read.
    double d2 = 0.0;
    for (int k = 1; k <= 3; ++k) {
      const double d = p0[k] - p1[k];
      d2 += d * d;
    }
    closed = std::sqrt(d2) < 0.02 ? 1 : 0;
    state.set(7, closed);
  });
  out.block_count = block_count;
  out.closed = closed;
  if (!out.deferred) fill_record(block_count, closed, label, out.rec);
}

// write_row_tables and write_row_ends for a simple element's row that holds
// zeros before (an import's new row) and lies inside every table: the same
// fields, written straight, each that may be zero only when it is not (a
// zero column then maps no page). False, with nothing written, for any
// other row; the caller then writes it field by field.
bool write_blank_row(int c, int form, const double* lo, const double* hi, const double* p0, const double* v0,
                     const double* p1, const double* v1, int block_count, const rt::Bytes& label, RowRecord& out) {
  Model& g = model();
  const auto inside = [c](const auto& table, int last_field) {
    return c >= 0 && c <= table.last_curve() && last_field <= table.width();
  };
  if (!out.blank || form > 0 || !inside(g.curve_table, 13) || !inside(g.curve_real_table, 5) ||
      !inside(g.curve_state_table, 20) || !inside(g.curve_end_table, 20))
    return false;
  const auto unless_zero = [](double& slot, double value) {
    if (std::bit_cast<uint64_t>(value) != 0) slot = value;
  };
  g.geometry_loaded = 1;
  // The curve table: fields 1, 2, 5, 7, 12 and 13 stay zero.
  int* const table = g.curve_table.row(c);
  const size_t table_step = g.curve_table.field_step();
  table[3 * table_step] = 10;
  table[4 * table_step] = 1;
  table[6 * table_step] = 2;
  // The box as a sphere; field 5 stays zero.
  double* const real = g.curve_real_table.row(c);
  const size_t real_step = g.curve_real_table.field_step();
  double d2 = 0.0;
  for (int axis = 1; axis <= 3; ++axis) {
    unless_zero(real[size_t(axis) * real_step], (lo[axis] + hi[axis]) / 2);
    d2 += (hi[axis] - lo[axis]) * (hi[axis] - lo[axis]);
  }
  unless_zero(real[4 * real_step], std::sqrt(d2) / 2);
  // The ends: fields 7 and 8 are not the registration's.
  double* const end = g.curve_end_table.row(c);
  const size_t end_step = g.curve_end_table.field_step();
  for (int k = 1; k <= 3; ++k) {
    unless_zero(end[size_t(k) * end_step], p0[k]);
    unless_zero(end[size_t(8 + k) * end_step], p0[k]);
    unless_zero(end[size_t(11 + k) * end_step], v0[k]);
    unless_zero(end[size_t(3 + k) * end_step], p1[k]);
    unless_zero(end[size_t(14 + k) * end_step], p1[k]);
    unless_zero(end[size_t(17 + k) * end_step], v1[k]);
  }
  double e2 = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double d = p0[k] - p1[k];
    e2 += d * d;
  }
  const int closed = std::sqrt(e2) < 0.02 ? 1 : 0;
  // The state: fields 8, 9 and 10 stay zero.
  int* const state = g.curve_state_table.row(c);
  const size_t state_step = g.curve_state_table.field_step();
  state[state_step] = 1;
  state[20 * state_step] = 1;
  if (closed != 0) state[7 * state_step] = closed;
  out.block_count = block_count;
  out.closed = closed;
  if (!out.deferred) fill_record(block_count, closed, label, out.rec);
  return true;
}

// Fills row c of the curve tables; for a simple element also `rec`, its
// record of curvas.par, and returns true (the caller writes it).
bool register_row(rt::Trap& t, int c, const rt::Bytes& label, RowRecord& rec, RowScratch& w) {
  Model& g = model();
  double lo[4] = {0, 9000, 9000, 9000}, hi[4] = {0, -9000, -9000, -9000};
  int base = 0, form = 0;
  t([&] { base = g.curve_table.at(10, c); });
  t([&] { form = geo_int(int64_t(base) + 2); });

  std::vector<int>& lists = w.lists;
  // A list cut short by an error counts as none.
  if (!t([&] { block_lists(base, lists); })) lists.clear();
  int block_count = 0;
  // Whether the blocks of the element's one list were all read: its end
  // points are then taken from them instead of reading them again.
  bool blocks_read = lists.size() == 1 && lists[0] == base + frame::state().geo_header_length;
  CoefficientArray& coefficients = w.coefficients;
  PoleArray& poles = w.poles;
  for (int list : lists) {
    const int k = t.value([&] { return geo_int(list); });
    block_count = k;
    // Sized to the largest block of the list, not to the 30 x 30 limit: a
    // long import registers thousands of curves.
    int max_nu = 1, max_nv = 1;
    for (int i = 1; i <= k; ++i)
      t([&] {
        const int r = geo_int(int64_t(list) + i);
        max_nu = std::max(max_nu, std::min(geo_int(r), 30));
        max_nv = std::max(max_nv, std::min(geo_int(int64_t(r) + 1), 30));
      });
    coefficients.redim(std::max(k, 0), max_nu, max_nv, 3);
    poles.redim(max_nu, max_nv, 3);
    w.nu.assign(size_t(std::max(k, 0)) + 1, 0);
    w.nv.assign(size_t(std::max(k, 0)) + 1, 0);
    w.held.assign(size_t(std::max(k, 0)) + 1, {});
    for (int i = 1; i <= k; ++i) {
      int nu = 0, nv = 0;
      blocks_read = t([&] {
        const int r = geo_int(int64_t(list) + i);
        read_block(r, nu, nv, coefficients, i);
        w.held[size_t(i)] = {i, r, geo_get(int64_t(r) + 2), geo_get(int64_t(r) + 4)};
      }) && blocks_read;
      w.nu[size_t(i)] = nu, w.nv[size_t(i)] = nv;
      t([&] { coef_a_polos_iges(nu, nv, poles, coefficients, i); });
      for (int a = 1; a <= nu; ++a)
        t([&] {
          for (int axis = 1; axis <= 3; ++axis) {
            const double p = poles(a, 1, axis);
            if (p < lo[axis]) lo[axis] = p;
            if (p > hi[axis]) hi[axis] = p;
          }
        });
    }
  }

  write_row_tables(t, c, form, lo, hi, rec.blank);
  if (form > 0) return false;

  double p0[4] = {}, v0[4] = {}, p1[4] = {}, v1[4] = {};
  const auto end_point = [&](double at, double* p, double* v) {
    if (!blocks_read) return punto_fijo(at, c, p[1], p[2], p[3], v[1], v[2], v[3]);
    rt::Trap pt("punto_fijo ");
    HeldBlock b;
    if (!block_holding(pt, at, block_count, [&](int i) { return w.held[size_t(i)]; }, b)) return;
    const size_t i = size_t(b.index);
    point_in_block(pt, at, b, w.nu[i], w.nv[i], coefficients, b.index, p[1], p[2], p[3], v[1], v[2], v[3]);
  };
  t([&] { end_point(0.0, p0, v0); });
  t([&] { end_point(1.0, p1, v1); });
  write_row_ends(t, c, p0, v0, p1, v1, block_count, label, rec);
  return true;
}

// The last end evaluated without PTosce_icoef's settings. It is evaluated
// through PTosce_icoef before any other evaluation and when the rows are
// done, so the settings left are those of the last end, as when every end
// went through it.
struct PendingEnd {
  int curve = 0;
  double at = 0.0;
};

void settle(PendingEnd& pending) {
  if (pending.curve == 0) return;
  double x, y, z, vx, vy, vz;
  punto_fijo(pending.at, pending.curve, x, y, z, vx, vy, vz);
  pending.curve = 0;
}

// The box of a segment's nu coefficients per axis (x, then y, then z) as
// far as its poles reach, in the order coef_a_polos_iges gives them; N is nu
// when known while compiling (0 otherwise).
template <int N>
void widen_box_by_poles(const PoleWeights& weights, int nu, const double* coefficient, double* lo, double* hi) {
  if constexpr (N != 0) nu = N;
  for (int axis = 1; axis <= 3; ++axis, coefficient += nu) {
    // The bounds kept aside while the poles are summed: written through,
    // they would be read back after every store the coefficients may alias.
    double low = lo[axis], high = hi[axis];
    for (int a = 1; a <= nu; ++a) {
      const double p = weights.pole(a, [&](int j) { return coefficient[j - 1]; });
      if (p < low) low = p;
      if (p > high) high = p;
    }
    lo[axis] = low, hi[axis] = high;
  }
}

// Row c of a simple element whose blocks are all curve segments (nv 1,
// order 1..30) lying whole in the store, registered from the store's memory:
// the values register_row gives, without copying the blocks into arrays or
// evaluating every end through PTosce_icoef. False, with nothing written,
// for any other element or anything register_row would have to report; it
// then registers the row. h is the store's header length, `store` its
// records in memory (nullptr: none to read).
bool register_segments_row(rt::Trap& t, int c, int h, const std::vector<double>* store, const rt::Bytes& label,
                           RowRecord& rec, RowScratch& w, PendingEnd& pending) {
  Model& g = model();
  double lo[4] = {0, 9000, 9000, 9000}, hi[4] = {0, -9000, -9000, -9000};
  // The ends and their normals, as the evaluation gives them (entry 0 unused).
  Vec3 p0{}, v0{}, p1{}, v1{};
  int form = 0, k = 0;
  try {
    if (!store) return false;
    const std::vector<double>& records = *store;
    struct Outside {};
    const auto record = [&](int64_t r) {
      if (r < 1 || size_t(r) >= records.size()) throw Outside{};
      return records[size_t(r)];
    };
    const auto whole = [&](int64_t r) { return rt::round_half_even(record(r)); };
    const int base = g.curve_table.at(10, c);
    form = whole(int64_t(base) + 2);
    k = whole(int64_t(base) + h);
    if (form > 0 || k < 1) return false;
    w.held.resize(size_t(k) + 1);
    for (int i = 1; i <= k; ++i) {
      const int r = whole(int64_t(base) + h + i);
      const int nu = whole(r);
      if (nu < 1 || nu > kMaxStoredOrder || whole(int64_t(r) + 1) != 1) return false;
      record(int64_t(r) + 7 + 3 * nu);  // its last coefficient
      w.held[size_t(i)] = {i, r, records[size_t(r) + 2], records[size_t(r) + 4], nu};
      if (w.weights.order != nu) pole_weights(nu, w.weights);
      const double* coefficient = &records[size_t(r) + 8];
      if (nu == 2) widen_box_by_poles<2>(w.weights, nu, coefficient, lo, hi);
      else widen_box_by_poles<0>(w.weights, nu, coefficient, lo, hi);
    }
    if (k == 1) {
      // One block holds both ends: both are evaluated at once.
      const HeldBlock& b = w.held[1];
      if (b.u1 == b.u0) return false;
      if (!segment_ends_and_normals((0.0 - b.u0) / (b.u1 - b.u0), (1.0 - b.u0) / (b.u1 - b.u0), b.order,
                                    &records[size_t(b.record) + 8], p0, v0, p1, v1))
        return false;
    } else {
      const auto end_point = [&](double at, double* p, double* v) {
        HeldBlock b;
        block_holding(t, at, k, [&](int i) { return w.held[size_t(i)]; }, b);
        if (b.u1 == b.u0) return false;
        Vec3 point, normal;
        if (!segment_point_and_normal((at - b.u0) / (b.u1 - b.u0), b.order, &records[size_t(b.record) + 8], point,
                                      normal))
          return false;
        std::copy(point.begin() + 1, point.end(), p + 1);
        std::copy(normal.begin() + 1, normal.end(), v + 1);
        return true;
      };
      if (!end_point(0.0, p0.data(), v0.data()) || !end_point(1.0, p1.data(), v1.data())) return false;
    }
  } catch (...) {
    return false;
  }
  // Every check passed: nothing below differs from register_row.
  pending = {c, 1.0};
  if (write_blank_row(c, form, lo, hi, p0.data(), v0.data(), p1.data(), v1.data(), k, label, rec)) return true;
  write_row_tables(t, c, form, lo, hi, rec.blank);
  write_row_ends(t, c, p0.data(), v0.data(), p1.data(), v1.data(), k, label, rec);
  return true;
}

// Pages a read kept (its statements, given up) put where rows c + 1 .. last
// will be written: in each field the registration set in row c, over those
// rows, which hold zeros until then. The system then hands out that many
// fewer fresh pages, and the helper thread takes the rest of them ahead of
// the rows (`taken` keeps a taker a field until the rows are done).
void reuse_kept_pages_for_rows(int c, int last, std::vector<rt::PagesTakenAhead>& taken) {
  if (last <= c) return;
  Model& g = model();
  taken.reserve(64);
  const auto cover = [&](auto& table, std::initializer_list<int> fields) {
    for (int f : fields)
      if (table.at(f, c) != 0) {
        void* const at = &table.at(f, c + 1);
        const size_t bytes = size_t(last - c) * sizeof(table.at(f, c));
        if (rt::kept_page_bytes() != 0) rt::reuse_kept_pages(at, bytes);
        if (taken.size() < taken.capacity()) taken.emplace_back().before_writing(at, bytes, bytes);
      }
  };
  cover(g.curve_table, {1, 2, 3, 4, 5, 6, 7, 12, 13});
  cover(g.curve_real_table, {1, 2, 3, 4, 5});
  cover(g.curve_state_table, {1, 7, 8, 9, 10, 20});
  cover(g.curve_end_table, {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
}

}  // namespace

void nuevacurva(int n) {
  nuevacurvas(std::abs(n), std::abs(n));
}

void nuevacurvas(int first, int last, int blank_from) {
  rt::Trap t("nuevacurva ");
  if (last < first) return;
  rt::FileTable& f = rt::files();
  // The records are read and written a run of rows at a time, each run in
  // one piece: a long import registers a million curves, and the run's
  // buffer stays small. A row whose registration fails keeps its old
  // record; the others are written all the same. Once a run cannot be read,
  // the rows after it are registered without their records.
  constexpr int kRun = 8192;
  bool open = t([&] { f.close(kCurveParametersFile); }) &&
              t([&] { f.open_binary(kCurveParametersFile, kCurveParametersPath); });
  rt::Bytes label;
  t([&] { label = frame::text(442); });
  RowScratch scratch;
  PendingEnd pending;
  CurveParameterRecord rec, zero_record;
  bool zero_decoded = false;
  // The bytes of the last record filled from the blank one, with what they
  // were filled from.
  struct Alike {
    bool valid = false;
    int block_count = 0, closed = 0;
    char bytes[kCurveParameterSlot];
  } alike;
  static constexpr char kZeroSlot[kCurveParameterSlot] = {};
  // Slots past the file's end as it was opened read as zeros: an import's
  // runs are not read from the file, only set to zeros in the same buffer.
  int64_t length = INT64_MAX;
  if (open) t([&] { length = f.length(kCurveParametersFile); });
  // A write of the records that fails while the store is written meanwhile
  // (a read's records) waits for the store: a full disk stops the read
  // once, as the store's failure, and the records' channel is closed
  // before the read puts the file back.
  const auto written = [&](auto&& write) {
    t([&] {
      try {
        write();
      } catch (const std::exception&) {
        try {
          geo_finish_writing_past_traps();
        } catch (const StoreWriteFailed&) {
          f.close(kCurveParametersFile);
          throw;
        }
        throw;
      }
    });
  };
  // A run is filled in one buffer while the run before goes to the file
  // from the other on a helper thread.
  rt::Bytes block, writing;
  // An error that ends this routine early leaves no helper writing from
  // `writing` once it is gone.
  struct WriterWait {
    rt::FileTable& f;
    ~WriterWait() { f.wait_writing(kCurveParametersFile); }
  } writer_wait{f};
  std::vector<rt::PagesTakenAhead> taken;
  // The first blank row, once registered, tells which fields the rows after
  // it fill.
  const int first_blank = std::max(first, blank_from);
  // The store's header length and its records in memory, which nothing
  // here changes: asked once, with curvas.par open. A row that reads the
  // store otherwise looks at its file again itself; the store's own channel
  // is never opened or closed here, so the records stay the same.
  const int header_length = frame::state().geo_header_length;
  const std::vector<double>* store = nullptr;
  try {
    store = &geo_records();
  } catch (...) {
  }
  for (int from = first;; from += kRun) {
    const int to = last - from < kRun ? last : from + kRun - 1;
    const int64_t position = int64_t(from - 1) * kCurveParameterSlot + 1;
    const size_t bytes = size_t(to - from + 1) * kCurveParameterSlot;
    const bool past_end = position > length;
    // A run past the end keeps the buffer of the run before: a slot is
    // zeroed below unless the bytes of the last record alike fill it whole.
    if (open && !past_end) written([&] { f.finish_writing(kCurveParametersFile); });
    open = open && t([&] {
      if (past_end) block.resize(bytes);
      else block = f.get_bytes(kCurveParametersFile, position, bytes);
    });
    bool changed = false;
    for (int c = from; c <= to; ++c) {
      if (c - 1 == first_blank) t([&] { reuse_kept_pages_for_rows(c - 1, last, taken); });
      const size_t at = size_t(c - from) * kCurveParameterSlot;
      const std::string_view slot = open ? std::string_view(block).substr(at, kCurveParameterSlot) : std::string_view();
      // An import's new curves lie past the end of the file, in slots of
      // zeros: those decode once for the whole read, and their records are
      // filled once the row tells how.
      const bool unwritten = open && (past_end || (slot.size() == size_t(kCurveParameterSlot) &&
                                                std::memcmp(slot.data(), kZeroSlot, sizeof kZeroSlot) == 0));
      RowRecord row{rec, unwritten && zero_decoded};
      row.blank = c >= blank_from;
      char* const into = open ? block.data() + at : nullptr;
      if (past_end && open && !row.deferred) std::memset(into, 0, kCurveParameterSlot);
      if (row.deferred) {
      } else if (!open || !t([&] { decode_curve_parameters(slot, rec); })) {
        // A slot that cannot be read leaves a blank record, not half of one.
        rec = {};
      } else if (unwritten) {
        zero_record = rec;
        zero_decoded = true;
      }
      bool simple = register_segments_row(t, c, header_length, store, label, row, scratch, pending);
      if (!simple) {
        settle(pending);
        simple = register_row(t, c, label, row, scratch);
      }
      const bool as_alike =
          simple && row.deferred && alike.valid && alike.block_count == row.block_count && alike.closed == row.closed;
      if (past_end && open && row.deferred && !as_alike) std::memset(into, 0, kCurveParameterSlot);
      if (!simple || !open) continue;
      if (as_alike) {
        std::memcpy(into, alike.bytes, sizeof alike.bytes);
        changed = true;
        continue;
      }
      t([&] {
        if (row.deferred) {
          rec = zero_record;
          fill_record(row.block_count, row.closed, label, rec);
        }
        encode_curve_parameters(rec, into);
        changed = true;
        if (row.deferred) {
          alike = {true, row.block_count, row.closed, {}};
          std::memcpy(alike.bytes, into, sizeof alike.bytes);
        }
      });
    }
    if (open && changed) {
      written([&] { f.finish_writing(kCurveParametersFile); });
      std::swap(block, writing);
      written([&] { f.put_bytes_meanwhile(kCurveParametersFile, position, writing); });
    }
    if (to == last) break;
  }
  written([&] { f.finish_writing(kCurveParametersFile); });
  settle(pending);
  t([&] { f.close(kCurveParametersFile); });
}

void punto_fijo(double t_param, int n, double& x, double& y, double& z, double& vx, double& vy, double& vz) {
  rt::Trap t("punto_fijo ");
  HeldBlock b;
  if (!block_at(t, t_param, std::abs(n), b)) return;
  // One block is read, of at most 100 coefficients.
  CoefficientArray coefficients(1, std::clamp(t.value([&] { return geo_int(b.record); }), 1, 100), 1, 3);
  int nu = 0, nv = 0;
  t([&] { coef_de_curv(b.record, nu, nv, coefficients, 1); });
  point_in_block(t, t_param, b, nu, nv, coefficients, 1, x, y, z, vx, vy, vz);
}

void nuevacurvas_keeping_tables(int first, int last) {
  Model& g = model();
  const frame::ScopedValue t0(g.curve_table), t2(g.curve_state_table);
  const frame::ScopedValue t1(g.curve_real_table), t3(g.curve_end_table);
  nuevacurvas(first, last);
}

void inicializa_curvas() {
  rt::Trap t("inicializa_curvas");
  Model& g = model();
  for (int i = 1; i <= g.curve_count; ++i)
    t([&] {
      for (int f : {1, 11, 12, 8, 17}) g.curve_state_table.at(f, i) = 0;
    });
}

void render_geo() { render_geo(model().curve_count_before_import); }

void render_geo(int old_curves) {
  rt::Trap t("render_geo ");
  Model& g = model();
  if (g.geometry_loaded != 1) return;
  t([&] { set_curve_rows(g.curve_count); });
  // Without the store every row goes statement by statement, each failure
  // reported there.
  const std::vector<double>* records = nullptr;
  try {
    if (g.curve_count >= 1) records = &geo_records();
  } catch (const std::exception&) {
  }
  for (int i = 1; i <= g.curve_count; ++i) {
    // A row is set straight from the store's memory (a read sets a million);
    // one that fails on the way is set again statement by statement, so
    // every failure is reported where it was.
    if (records) try {
        const RowFields<int> row(g.curve_table, i, 10);
        const int base = row[10];
        if (i > old_curves) row.set(4, 1);
        row.set(5, 0);
        const double form = geo_get(*records, int64_t(base) + 2);
        row.set(6, form < 0 ? 2 : rt::round_half_even(form));
        row.set(3, geo_int(*records, int64_t(base) + 1));
        row.set(7, 0);
        continue;
      } catch (const std::exception&) {
      }
    int base = 0;
    t([&] { base = g.curve_table.at(10, i); });
    t([&] {
      if (i > old_curves) g.curve_table.at(4, i) = 1;
    });
    t([&] { g.curve_table.at(5, i) = 0; });
    t([&] {
      const double form = geo_get(int64_t(base) + 2);
      g.curve_table.at(6, i) = form < 0 ? 2 : rt::round_half_even(form);
    });
    t([&] { g.curve_table.at(3, i) = geo_int(int64_t(base) + 1); });
    t([&] { g.curve_table.at(7, i) = 0; });
  }
  // It opens no file, so it closes none: the readers that call it close their
  // own files, and nothing another procedure holds open is cut off.
}

void crea_linea() {
  rt::Trap t("crea_linea ");
  Model& g = model();
  frame::State& s = frame::state();
  rt::FileTable& f = rt::files();
  // A polyline needs two points; anything less would hand over an element
  // without segments.
  if (g.picked_point_count < 2) return;
  auto num = number_text;
  t([&] { f.close(kTextBlockFile); });
  t([&] { f.open_output(kTextBlockFile, kTextBlockPath); });
  for (int i = 2; i <= g.picked_point_count; ++i) {
    t([&] {
      const auto& p = g.picked_points.at(size_t(i - 1));
      const auto& q = g.picked_points.at(size_t(i));
      f.print(kTextBlockFile, "CURVA VDA");
      f.print(kTextBlockFile, "2," + num(p[1]) + "," + num(p[2]) + "," + num(p[3]));
      f.print(kTextBlockFile, "2," + num(q[1] - p[1]) + "," + num(q[2] - p[2]) + "," + num(q[3] - p[3]));
    });
  }
  t([&] {
    f.print(kTextBlockFile, "CURVA VDA");
    f.print(kTextBlockFile, " -1    3.45   3.45   3.45  ");
    f.print(kTextBlockFile, " fin de curva ");
  });
  const frame::ScopedValue saved20(s.int_settings[frame::kRegisteredCurveCount]);
  const frame::ScopedValue saved19(s.int_settings[frame::kCurrentCurve]);
  bool stored = false;
  t([&] { stored = store_text_block(); });
  if (stored) t([&] { nuevacurva(-g.curve_count); });
}

void clear_point_list(bool marked) {
  Model& g = model();
  g.point_count = 0;
  if (marked) g.points_present = 1;
}

void append_list_point(double x, double y, double z) {
  Model& g = model();
  ++g.point_count;
  if (size_t(g.point_count) >= g.point_table.size()) g.point_table.resize(size_t(g.point_count) + 100);
  g.point_table[size_t(g.point_count)] = {0.0, x, y, z};
}

void crea_punto(double x, double y, double z, double label, int kind, double a1, double a2, double a3, double b1,
                double b2, double b3, std::string& name) {
  rt::Trap t("crea_punto ");
  Model& g = model();
  frame::State& s = frame::state();
  const int command = frame::command_state().current_command;
  using rt::single;
  t([&] {
    if (s.int_settings[frame::kStoredPointCount] + 1 > int(g.point_state_table.size()) - 1)
      g.point_state_table.resize(g.point_state_table.size() + 100, {});
  });
  switch (command) {
    case cmd::kPoints:
    case cmd::kPointsOnCurve:
    case cmd::kSurfacePointsByHand:
    case cmd::kMachine:
    case cmd::kCurveChoiceStep:
    case cmd::kStoredPointReadout:
    case cmd::kPopupStoredPoint:
    case cmd::kReadPointsStore: {
      rt::FileTable& f = rt::files();
      PointParamRecord rec;
      int k = 0;
      t([&] { f.close(kStoredPointsFile); });
      t([&] { f.open_random(kStoredPointsFile, kStoredPointsPath, kPointParamRecord); });
      t([&] { k = ++s.int_settings[frame::kStoredPointCount]; });
      t([&] {
        rec.point_x = single(x), rec.point_y = single(y), rec.point_z = single(z);
        rec.point_present = 1;
        rec.label_value = single(label);
        g.point_state_table.at(size_t(k))[3] = 1;
      });
      t([&] {
        name = rt::trim(frame::formato(label, "#######0.0##"));
        rec.point_name.set(name.substr(0, 8));
      });
      t([&] {
        g.point_state_table.at(size_t(k))[1] = kind;
        rec.second_vector_set = 0;
        if (kind == 1) rec.first_vector = {single(a1), single(a2), single(a3)};
        if (kind == 2) {
          rec.second_vector = {single(b1), single(b2), single(b3)};
          rec.second_vector_set = 1;
        }
      });
      t([&] { f.put(kStoredPointsFile, k, point_param_layout.encode(rec)); });
      t([&] { f.close(kStoredPointsFile); });
      break;
    }
    default:
      break;
  }
  // The collecting commands take each point once into the list.
  if (command == cmd::kLinesThroughPoints || command == cmd::kCurveThroughPoints ||
      command == cmd::kCurveThroughPoles) {
    t([&] {
      append_list_point(x, y, z);
      if (command != cmd::kLinesThroughPoints) g.points_present = 1;
    });
  }
  if ((command == cmd::kLinesThroughPoints || command == cmd::kCurveThroughPoints) && g.point_count > 1) {
    t([&] {
      auto screen = [&](const std::array<double, 4>& p, float& sx, float& sy) {
        const frame::SurfacePoint sp = frame::project(p[1], p[2], p[3]);
        sx = single(sp.x);
        sy = single(sp.y);
      };
      float x1, y1, x2, y2;
      screen(g.point_table[size_t(g.point_count - 1)], x1, y1);
      screen(g.point_table[size_t(g.point_count)], x2, y2);
      frame::surface_line(x1, y1, x2, y2, 7);
    });
  }
}

}  // namespace geometry
