#include "cad_io/vda_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "geometry/vec3.h"
#include "runtime/memory.h"

namespace cad_io {

namespace {

constexpr int kVdaMaxOrder = 30;
constexpr double kDegree = 3.1415927 / 180.0;

using geometry::Vec3;
using namespace geometry::vector_operators;

// a scaled by 1 / |a| (a product, not geometry::unit's quotient, as the
// stored circles have always been computed); a zero vector stays.
Vec3 reciprocal_unit(const Vec3& a) {
  const double l = geometry::norm(a);
  return l > 0 ? (1.0 / l) * a : a;
}

// A count or order: a whole number rounded half to even, within bounds.
[[gnu::always_inline]] inline bool whole(double v, int lo, int64_t hi, int& out) {
  // Nearly always a whole number already, which rounds to itself.
  if (v >= lo && v <= double(hi)) {
    const int64_t t = int64_t(v);
    if (double(t) == v) {
      out = int(t);
      return true;
    }
  }
  if (!(v > lo - 1.0) || !(v < double(hi) + 1.0)) return false;
  const double r = std::nearbyint(v);
  if (r < lo || r > double(hi)) return false;
  out = int(r);
  return true;
}

// The names of one kind indexed so far; a lookup runs from the newest back.
struct NameTable {
  std::unordered_map<std::string, std::vector<int>> numbers;
  void add(std::string_view name, int number) { numbers[std::string(name)].push_back(number); }
  // The newest number with this name that is at most `upto`, or 0.
  int find(std::string_view name, int upto) const {
    const auto it = numbers.find(std::string(trim(name)));
    if (it == numbers.end()) return 0;
    for (auto n = it->second.rbegin(); n != it->second.rend(); ++n)
      if (*n <= upto) return *n;
    return 0;
  }
};

class Converter {
 public:
  Converter(const VdaStatements& st, const VdaIndex& idx, const VdaOptions& opt)
      : st_(st), idx_(idx), opt_(opt) {
    last_ = opt.start_record - 1;
    row_ = opt.first_row;
    level_finite_ = std::isfinite(opt.level);
    size_t rows = 0;  // at most one registered row per surface, curve or face
    for (const auto& e : idx.entries) {
      count_[size_t(e.kind)] = std::max(count_[size_t(e.kind)], e.number);
      rows += e.kind >= 1 && e.kind <= 3;
    }
    // A million rows grown by doubling would copy their names and bases
    // over and over; room never used is never touched.
    out_.row_bases.reserve(rows);
    // Names by row number: the rows before the read get empty ones, so that
    // the list can become the names of all rows without a second list.
    out_.row_names.reserve(size_t(opt.first_row) + 1 + rows);
    out_.row_names.resize(size_t(opt.first_row) + 1);
    // The name tables serve only CONS and FACE statements.
    if (count_[3] > 0 || count_[5] > 0)
      for (const auto& e : idx.entries) {
        if (e.kind == 1) surface_names_.add(e.name, e.number);
        if (e.kind == 2) curve_names_.add(e.name, e.number);
        if (e.kind == 5) cons_names_.add(e.name, e.number);
      }
    // Only a CONS asks for a curve's record (and a FACE through its CONS):
    // a file of a million curves alone keeps none.
    curve_records_ = count_[5] > 0;
    curve_record_.assign(curve_records_ ? size_t(count_[2] + 1) : 1, 0);
    surface_record_.assign(size_t(count_[1] + 1), 0);
    cons_record_.assign(size_t(count_[5] + 1), 0);
    cons_curve_.assign(size_t(count_[5] + 1), 0);
    // A curve takes at most one record per value (a value takes two
    // characters at least) and its header; a circle up to four blocks out
    // of twelve values. Room beyond what is used is never touched, while a
    // guess too small copies the whole block as it grows (a file of
    // surfaces may still grow it).
    size_t estimate = 4096;
    for (const VdaStatement t : st) estimate += t.params.size() / 2 + (t.keyword == opt.keywords.circle ? 112 : 32);
    // The records to lead the block with come first, in the room reserved
    // for the whole block.
    const size_t lead = opt.lead ? opt.lead->size() : 0;
    recs_.reserve(lead + estimate);
    if (opt.lead) recs_.assign(opt.lead->begin(), opt.lead->end());
    out_.lead = lead;
    zeroth_ = opt.start_record - int64_t(lead);
  }

  VdaResult run() {
    const bool reduced = opt_.app_mode == 17 || opt_.app_mode == 18 || opt_.app_mode == 20;
    size_t next_entry = 0;
    for (size_t s = 0; s < st_.size(); ++s) {
      if (opt_.stop && (s & 255) == 0 && opt_.stop(s)) {
        out_.stopped = true;
        return std::move(out_);
      }
      cur_ = st_[s];
      const VdaStatement& t = cur_;
      // The index lists statements in file order, each at most once.
      int e = -1;
      if (next_entry < idx_.entries.size() && idx_.entries[next_entry].statement == s) e = int(next_entry++);
      if (t.keyword == "POINT") {
        point();
        continue;
      }
      if (e < 0) continue;
      const VdaIndexEntry& entry = idx_.entries[size_t(e)];
      seen(entry);
      if (!opt_.import_flags.empty() && size_t(e) < opt_.import_flags.size() && opt_.import_flags[size_t(e)] == 0)
        continue;
      if (entry.kind == 4) continue;  // names are only read
      if (reduced && entry.kind != 2) continue;
      if (reduced && entry.flag == -1) continue;
      if (!t.complete) {
        bad();
        continue;
      }
      const Mark mark = marked(entry);
      const bool circle_statement = entry.kind == 2 && t.keyword == opt_.keywords.circle;
      switch (entry.kind) {
        case 1: surf(entry); break;
        case 2: circle_statement ? circle(entry) : curve(entry); break;
        case 3: face(entry); break;
        case 5: cons(entry); break;
        default: break;
      }
      // Only surfaces and circles compute values that may overflow: curves
      // and CONS keep the finite numbers read (and parameters scaled into
      // [0, 1] by a finite span), faces record numbers.
      if ((entry.kind == 1 || circle_statement || !level_finite_) && !finite_since(mark)) roll_back(mark);
    }
    recs_.resize(index(last_ + 1));
    ahead_.forget();
    bases_ahead_.forget();
    names_ahead_.forget();
    out_.records = std::move(recs_);
    return std::move(out_);
  }

 private:
  // Where record r lies in the block.
  size_t index(int64_t r) const { return size_t(r - zeroth_); }
  double& at(int64_t r) {
    const size_t i = index(r);
    if (i >= recs_.size()) [[unlikely]]
      grow(i);
    return recs_[i];
  }
  // Zeros up to record i and a stretch beyond, within the room reserved: one
  // growth every few curves, not one an element. The stretch stays below
  // 2 KB, which the C library zeroes with vector stores; larger ones it
  // zeroes a byte per step of a string instruction. The end of the read cuts
  // off what no element took; past the room, the vector grows geometrically
  // by itself.
  // The pages ahead are taken by a helper thread before the zeros reach
  // them: a file of a million curves fills hundreds of megabytes.
  void grow(size_t i) {
    const size_t n = std::max(i + 1, std::min(recs_.capacity(), i + 1 + 240));
    if (n <= recs_.capacity())
      ahead_.before_writing(recs_.data(), n * sizeof(double), recs_.capacity() * sizeof(double));
    else
      ahead_.forget();  // the block moves
    recs_.resize(n);
  }
  // What a statement may have changed, to take it back when it produced a
  // value that is not finite (coefficients beyond the range of a real).
  struct Mark {
    int64_t last;
    int row;
    size_t rows, messages;
    int curves, circles, surfaces, cons, faces;
    int* table_entry;
  };
  Mark marked(const VdaIndexEntry& e) {
    int* entry = e.kind == 2 ? (curve_records_ ? &curve_record_[size_t(e.number)] : nullptr)
                 : e.kind == 1 ? &surface_record_[size_t(e.number)]
                 : e.kind == 5 ? &cons_record_[size_t(e.number)]
                               : nullptr;
    return {last_, row_, out_.row_bases.size(), out_.messages.size(), out_.curves, out_.circles, out_.surfaces,
            out_.cons, out_.faces, entry};
  }
  bool finite_since(const Mark& m) {
    const double* const first = recs_.data() + index(m.last + 1);
    return std::all_of(first, first + (last_ - m.last), [](double v) { return std::isfinite(v); });
  }
  void roll_back(const Mark& m) {
    for (int64_t r = m.last + 1; r <= last_; ++r) recs_[index(r)] = 0.0;
    last_ = m.last;
    row_ = m.row;
    out_.row_bases.resize(m.rows);
    out_.row_names.resize(size_t(opt_.first_row) + 1 + m.rows);
    out_.messages.resize(m.messages);
    out_.curves = m.curves, out_.circles = m.circles, out_.surfaces = m.surfaces, out_.cons = m.cons,
    out_.faces = m.faces;
    if (m.table_entry) *m.table_entry = 0;
    bad();
  }

  void message(int text) { out_.messages.push_back({text, std::string(cur_.name), cur_.line}); }
  void bad() { message(kVdaBadStatement); }

  // The orders of n segments from nums_[pos] on, each followed by `rows`
  // rows of coefficients, into orders_. False, with the statement's message,
  // when an order is not a count or a segment runs past the numbers (1509),
  // or when the statement is whole but an order is beyond what the store
  // holds (1519). The highest order is left in highest_order_.
  bool segment_orders(size_t pos, int n, size_t rows) {
    // Every order is set below before it is read: no zeros first.
    orders_.resize(size_t(n));
    int highest = 0;
    for (int i = 0; i < n; ++i) {
      int k = 0;
      if (pos >= nums_.size() || !whole(nums_[pos], 1, int64_t(nums_.size()), k) ||
          pos + 1 + rows * size_t(k) > nums_.size()) {
        bad();
        return false;
      }
      highest = std::max(highest, k);
      orders_[size_t(i)] = k;
      pos += 1 + rows * size_t(k);
    }
    highest_order_ = highest;
    if (highest > kVdaMaxOrder) message(kVdaOrderAbove30);
    return highest <= kVdaMaxOrder;
  }

  // Every field as a number from `from` on; false when one is not a number.
  bool numbers(size_t from) {
    // Files are mostly plain decimals: one pass; anything else field by field.
    if (from == 0 && parse_plain_numbers(cur_, nums_)) return true;
    split_fields(cur_.params, fields_);
    nums_.clear();
    for (size_t i = from; i < fields_.size(); ++i) {
      double v;
      if (!parse_number(fields_[i], v)) return false;
      nums_.push_back(v);
    }
    return true;
  }

  // Each element's room is zeroed once, up to its last record, before its
  // values are set: one growth of the records a statement, not one a value.
  int64_t header(int form, int m) {
    const int64_t b = last_ + 1;
    last_ = b + 15 + m;
    at(last_);
    at(b + 1) = 10;
    at(b + 2) = form;
    at(b + 3) = opt_.level;
    at(b + 15) = m;
    list_base_ = b + 15;
    return b;
  }
  int64_t group(int m) {
    const int64_t g = last_ + 1;
    last_ = g + m;
    at(last_);
    at(g) = m;
    list_base_ = g;
    return g;
  }
  // The next block's head, listed at `position` of the list being written,
  // with room for its coefficients, which follow the head's 8 records.
  double* block_head(int position, int nu, int nv, double u0, double v0, double u1, double v1) {
    const int64_t r = last_ + 1;
    at(list_base_ + position) = double(r);
    last_ = r + 7 + int64_t(3) * nu * nv;
    at(last_);  // room for the whole block
    double* p = &recs_[index(r)];
    p[0] = nu;
    p[1] = nv;
    p[2] = u0;
    p[3] = v0;
    p[4] = u1;
    p[5] = v1;
    p[7] = row_;
    return p;
  }
  // One block; coefficient (axis, i, j) from `coef`.
  template <class F>
  void block(int position, int nu, int nv, double u0, double v0, double u1, double v1, F coef) {
    double* p = block_head(position, nu, nv, u0, v0, u1, v1);
    size_t k = 8;
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) p[k++] = coef(a, i, j);
  }
  // The same for a block of a curve (v from 0 to 1, one row a coefficient)
  // whose three axes' coefficients lie end to end in `rows`, as a file gives
  // them: copied in one go.
  void curve_block(int position, int nu, double u0, double u1, const double* rows) {
    std::memcpy(block_head(position, nu, 1, u0, 0, u1, 1) + 8, rows, sizeof(double) * 3 * size_t(nu));
  }

  // A registered row of the element at `base`, named as the statement: a
  // million rows fill the lists' room from its start, its pages taken ahead.
  void add_row(int64_t base) {
    std::vector<int64_t>& bases = out_.row_bases;
    std::vector<std::string>& names = out_.row_names;
    if (bases.size() < bases.capacity())
      bases_ahead_.before_writing(bases.data(), (bases.size() + 1) * sizeof(int64_t), bases.capacity() * sizeof(int64_t));
    else
      bases_ahead_.forget();  // the list moves
    if (names.size() < names.capacity())
      names_ahead_.before_writing(names.data(), (names.size() + 1) * sizeof(std::string),
                                  names.capacity() * sizeof(std::string));
    else
      names_ahead_.forget();
    bases.push_back(base);
    names.emplace_back(cur_.name);
  }

  // A curve of m blocks: a registered element, or a group for the curve of
  // a CONS.
  void curve_element(const VdaIndexEntry& entry, int m) {
    int64_t base;
    if (entry.flag == 1) {
      ++row_;
      base = header(-1, m);
      add_row(base);
    } else {
      base = group(m);
    }
    if (curve_records_) curve_record_[size_t(entry.number)] = int(base);
  }

  void point() {
    if (!cur_.complete || !numbers(0) || nums_.size() < 3) return bad();
    out_.points.push_back({nums_[0], nums_[1], nums_[2]});
    out_.point_names.emplace_back(cur_.name);
  }

  void curve(const VdaIndexEntry& entry) {
    int n = 0;
    if (!numbers(0) || nums_.empty() || !whole(nums_[0], 1, int64_t(nums_.size()), n) ||
        nums_.size() < size_t(n) + 2)
      return bad();
    double tmin = 9999, tmax = -9999;
    for (int i = 1; i <= n + 1; ++i) {
      tmin = std::min(tmin, nums_[size_t(i)]);
      tmax = std::max(tmax, nums_[size_t(i)]);
    }
    const double span = tmax - tmin;
    if (!(span > 0) || !std::isfinite(span)) return bad();
    // Check every segment before anything is written.
    if (!segment_orders(size_t(n) + 2, n, 3)) return;
    if (highest_order_ > 10) message(kVdaCurveOrderAbove10);
    curve_element(entry, n);
    size_t pos = size_t(n) + 2;
    for (int i = 0; i < n; ++i) {
      const int k = orders_[size_t(i)];
      const double* c = &nums_[pos + 1];
      curve_block(i + 1, k, (nums_[size_t(i) + 1] - tmin) / span, (nums_[size_t(i) + 2] - tmin) / span, c);
      pos += 1 + 3 * size_t(k);
    }
    ++out_.curves;
  }

  void circle(const VdaIndexEntry& entry) {
    if (!numbers(0) || nums_.size() < 12) return bad();
    const Vec3 c{0.0, nums_[0], nums_[1], nums_[2]};
    const double r = nums_[3];
    const Vec3 v{0.0, nums_[4], nums_[5], nums_[6]};
    const Vec3 w{0.0, nums_[7], nums_[8], nums_[9]};
    double a1 = nums_[10], a2 = nums_[11];
    // An end angle before the start runs on through 360 degrees.
    if (a2 < a1) a2 += 360.0 * std::ceil((a1 - a2) / 360.0);
    const Vec3 nvec = geometry::cross(v, w);
    if (!(a2 - a1 > 1e-9) || !(r > 0) || !(geometry::norm(nvec) > 1e-12) || a2 - a1 > 3600.0) return bad();
    const Vec3 n = reciprocal_unit(nvec);
    int m = 1;
    for (double a = a1; a2 - a > 90; a += 90) ++m;
    curve_element(entry, m);
    auto at_angle = [&](double deg) {
      const double phi = deg * kDegree;
      return c + (r * std::cos(phi) * v + r * std::sin(phi) * w);
    };
    double a = a1;
    for (int j = 1; j <= m; ++j) {
      const double b = std::min(a2, a + 90.0);
      const Vec3 p0 = at_angle(a), p1 = at_angle(b), pm = at_angle((a + b) / 2);
      Vec3 t0 = reciprocal_unit(reciprocal_unit(geometry::cross(n, p0 - c)));
      Vec3 t1 = reciprocal_unit(reciprocal_unit(geometry::cross(n, p1 - c)));
      if (geometry::dot(p1 - p0, t0) < 0) t0 = -1 * t0;
      if (geometry::dot(p0 - p1, t1) < 0) t1 = -1 * t1;
      size_t big = 1;
      for (size_t k = 2; k <= 3; ++k)
        if (std::fabs(t0[k] - t1[k]) > std::fabs(t0[big] - t1[big])) big = k;
      Vec3 q;
      const double d = t0[big] - t1[big];
      if (std::fabs(d) > 0.001) q = p0 + (p1[big] - p0[big]) / d * t0;
      else q = 0.5 * (p0 + p1);
      for (size_t k = 1; k <= 3; ++k) {
        const double den = 6 * q[k] - 3 * p0[k] - 3 * p1[k];
        if (std::fabs(den) > 0.001) w_ = (8 * pm[k] - 4 * p0[k] - 4 * p1[k]) / den;
      }
      const Vec3 b1 = p0 + w_ * (q - p0), b2 = p1 + w_ * (q - p1);
      std::array<std::array<double, 4>, 3> coef;
      for (size_t k = 0; k < 3; ++k) {
        const double poles[4] = {p0[k + 1], b1[k + 1], b2[k + 1], p1[k + 1]};
        bezier_to_power(4, poles, coef[size_t(k)].data());
      }
      block(j, 4, 1, (a - a1) / (a2 - a1), 0, (b - a1) / (a2 - a1), 1,
            [&](int ax, int i, int) { return coef[size_t(ax)][size_t(i)]; });
      a = b;
    }
    out_.last_radius = r;
    out_.any_circle = true;
    ++out_.circles;
  }

  void surf(const VdaIndexEntry& entry) {
    int nps = 0, npt = 0;
    if (!numbers(0) || nums_.size() < 2 || !whole(nums_[0], 1, int64_t(nums_.size()), nps) ||
        !whole(nums_[1], 1, int64_t(nums_.size()), npt) || int64_t(nps) * npt > int64_t(nums_.size()) ||
        nums_.size() < size_t(nps + npt + 4))
      return bad();
    const double* s = &nums_[2];
    const double* t = &nums_[size_t(nps) + 3];
    auto range = [](const double* v, int n, double& lo, double& hi) {
      lo = 9999, hi = -9999;
      for (int i = 0; i <= n; ++i) lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
    };
    double smin, smax, tmin, tmax;
    range(s, nps, smin, smax);
    range(t, npt, tmin, tmax);
    const int patches = nps * npt;
    std::vector<std::array<int, 2>> orders(static_cast<size_t>(patches));
    std::vector<size_t> at_coef(static_cast<size_t>(patches));
    size_t pos = size_t(nps + npt + 4);
    bool above10 = false, above30 = false;
    for (int p = 0; p < patches; ++p) {
      int ku = 0, kv = 0;
      const int64_t most = int64_t(nums_.size());
      if (pos + 2 > nums_.size() || !whole(nums_[pos], 1, most, ku) || !whole(nums_[pos + 1], 1, most, kv) ||
          pos + 2 + 3 * size_t(ku) * size_t(kv) > nums_.size())
        return bad();
      above30 = above30 || ku > kVdaMaxOrder || kv > kVdaMaxOrder;
      above10 = above10 || ku > 10 || kv > 10;
      orders[size_t(p)] = {ku, kv};
      at_coef[size_t(p)] = pos + 2;
      pos += 2 + 3 * size_t(ku * kv);
    }
    if (above30) return message(kVdaOrderAbove30);
    if (above10) message(kVdaSurfaceOrderAbove10);
    // File order: per axis, v index outer, u index fastest.
    auto coef = [&](int p, int a, int i, int j) {
      const int ku = orders[size_t(p)][0], kv = orders[size_t(p)][1];
      return nums_[at_coef[size_t(p)] + size_t(a * ku * kv + j * ku + i)];
    };
    const int64_t sr = group(patches);
    surface_record_[size_t(entry.number)] = int(sr);
    for (int p = 0; p < patches; ++p) {
      const int col = p % nps, rw = p / nps;
      block(p + 1, orders[size_t(p)][0], orders[size_t(p)][1], s[col] - smin, t[rw] - tmin, s[col + 1] - smin,
            t[rw + 1] - tmin, [&](int a, int i, int j) { return coef(p, a, i, j); });
    }
    at(last_ + 1) = nps;
    at(last_ + 2) = npt;
    last_ += 2;
    ++out_.surfaces;
    if (entry.flag != 1) return;

    ++row_;
    const int64_t b = header(1, 1);
    add_row(b);
    at(b + 5) = npt;
    at(b + 16) = double(b + 18);
    at(b + 17) = double(sr);
    last_ = b + 21;
    at(last_);
    // The pole net of patch p, (axis, i, j).
    auto poles_of = [&](int p) {
      const int ku = orders[size_t(p)][0], kv = orders[size_t(p)][1];
      std::vector<double> net(size_t(3 * ku * kv));
      double in[kVdaMaxOrder], outv[kVdaMaxOrder];
      for (int a = 0; a < 3; ++a) {
        auto cell = [&](int i, int j) -> double& { return net[size_t(a * ku * kv + i * kv + j)]; };
        for (int i = 0; i < ku; ++i)
          for (int j = 0; j < kv; ++j) cell(i, j) = coef(p, a, i, j);
        for (int j = 0; j < kv; ++j) {
          for (int i = 0; i < ku; ++i) in[i] = cell(i, j);
          power_to_bezier(ku, in, outv);
          for (int i = 0; i < ku; ++i) cell(i, j) = outv[i];
        }
        for (int i = 0; i < ku; ++i) {
          for (int j = 0; j < kv; ++j) in[j] = cell(i, j);
          power_to_bezier(kv, in, outv);
          for (int j = 0; j < kv; ++j) cell(i, j) = outv[j];
        }
      }
      return net;
    };
    for (int list = 1; list <= 4; ++list) {
      const int count = (list % 2 == 1) ? nps : npt;
      const int64_t e = last_ + 1;
      at(b + 17 + list) = list < 4 ? -double(e) : double(e);
      group(count);
      for (int q = 1; q <= count; ++q) {
        const int p = list == 1 ? q - 1 : list == 2 ? (q - 1) * nps + nps - 1 : list == 3 ? (npt - 1) * nps + q - 1 : (q - 1) * nps;
        const int ku = orders[size_t(p)][0], kv = orders[size_t(p)][1];
        double edge[3][kVdaMaxOrder];
        int k;
        if (list == 1) {
          k = ku;
          for (int a = 0; a < 3; ++a)
            for (int i = 0; i < ku; ++i) edge[a][i] = coef(p, a, i, 0);
        } else {
          const std::vector<double> net = poles_of(p);
          k = list == 3 ? ku : kv;
          for (int a = 0; a < 3; ++a) {
            double pl[kVdaMaxOrder];
            for (int x = 0; x < k; ++x) {
              const int i = list == 2 ? ku - 1 : list == 4 ? 0 : x;
              const int j = list == 3 ? kv - 1 : x;
              pl[x] = net[size_t(a * ku * kv + i * kv + j)];
            }
            bezier_to_power(k, pl, edge[a]);
          }
        }
        block(q, k, 1, double(q - 1) / count, 0, double(q) / count, 0,
              [&](int a, int i, int) { return edge[a][i]; });
      }
    }
  }

  void cons(const VdaIndexEntry& entry) {
    split_fields(cur_.params, fields_);
    if (fields_.size() < 5) return bad();
    const std::string_view surface = fields_[0], curve = fields_[1];
    if (!numbers(2) || nums_.size() < 3) return bad();
    int n = 0;
    if (!whole(nums_[2], 1, int64_t(nums_.size()), n) || nums_.size() < size_t(n) + 4) return bad();
    if (!segment_orders(size_t(n) + 4, n, 2)) return;
    // A curve on a surface needs both, as read: a CONS without them would
    // leave references to nothing in the store.
    const int sn = surface_names_.find(surface, surfaces_seen_);
    const bool surface_missing = sn == 0 || surface_record_[size_t(sn)] == 0;
    if (surface_missing) message(kVdaConsSurfaceMissing);
    const int cn = curve_names_.find(curve, curves_seen_);
    const bool curve_missing = cn == 0 || curve_record_[size_t(cn)] == 0;
    if (curve_missing) message(kVdaConsCurveMissing);
    if (surface_missing || curve_missing) return;
    cons_curve_[size_t(entry.number)] = cn;
    const int64_t g = group(n);
    cons_record_[size_t(entry.number)] = int(g);
    size_t pos = size_t(n) + 4;
    for (int i = 0; i < n; ++i) {
      const int k = orders_[size_t(i)];
      const double* c = &nums_[pos + 1];
      block(i + 1, k, 1, 0, 0, 1, 1, [&](int a, int j, int) { return a < 2 ? c[size_t(a * k + j)] : 0.0; });
      pos += 1 + 2 * size_t(k);
    }
    ++out_.cons;
  }

  void face(const VdaIndexEntry&) {
    split_fields(cur_.params, fields_);
    if (fields_.size() < 2) return bad();
    double v;
    int m = 0;
    if (!parse_number(fields_[1], v) || !whole(v, 0, int64_t(fields_.size()), m)) return bad();
    // Loops: a member count, then per member a CONS name and two numbers.
    std::vector<std::vector<int>> loops(static_cast<size_t>(m));
    size_t pos = 2;
    for (int i = 0; i < m; ++i) {
      int n = 0;
      if (pos >= fields_.size() || !parse_number(fields_[pos], v) || !whole(v, 1, int64_t(fields_.size()), n) ||
          pos + 1 + 3 * size_t(n) > fields_.size())
        return bad();
      ++pos;
      for (int j = 0; j < n; ++j) {
        double d;
        if (!parse_number(fields_[pos + 1], d) || !parse_number(fields_[pos + 2], d)) return bad();
        const int c = cons_names_.find(fields_[pos], cons_seen_);
        loops[size_t(i)].push_back(c);
        pos += 3;
      }
    }
    // Every reference must lead to what was stored: a face with a hole in
    // its lists would be read back as records that are no curve.
    bool missing = false;
    for (const auto& members : loops)
      for (int c : members) missing = missing || c == 0 || cons_record_[size_t(c)] == 0;
    if (missing) message(kVdaFaceConsMissing);
    const int sn = surface_names_.find(fields_[0], surfaces_seen_);
    if (sn == 0 || surface_record_[size_t(sn)] == 0) {
      message(kVdaFaceSurfaceMissing);
      missing = true;
    }
    if (missing) return;
    if (m == 0) message(kVdaFaceNoLoop);
    ++row_;
    const int64_t b = header(1, m);
    add_row(b);
    at(b + 16 + m) = surface_record_[size_t(sn)];
    last_ = b + 16 + 2 * int64_t(m);
    at(last_);
    for (int i = 0; i < m; ++i) {
      const auto& members = loops[size_t(i)];
      at(b + 15 + i + 1) = double(last_ + 1);
      for (size_t j = 0; j < members.size(); ++j) {
        const int c = members[j];
        const double rec = curve_record_[size_t(cons_curve_[size_t(c)])];
        at(++last_) = j + 1 == members.size() ? rec : -rec;
      }
      at(b + 16 + m + i + 1) = double(last_ + 1);
      for (size_t j = 0; j < members.size(); ++j) {
        const int c = members[j];
        const double rec = cons_record_[size_t(c)];
        at(++last_) = j + 1 == members.size() ? rec : -rec;
      }
    }
    ++out_.faces;
  }

 public:
  // The numbers of each kind indexed before the statement being converted.
  void seen(const VdaIndexEntry& e) {
    if (e.kind == 1) surfaces_seen_ = e.number;
    if (e.kind == 2) curves_seen_ = e.number;
    if (e.kind == 5) cons_seen_ = e.number;
  }

 private:
  const VdaStatements& st_;
  const VdaIndex& idx_;
  const VdaOptions& opt_;
  VdaStatement cur_;
  VdaResult out_;
  std::vector<double> recs_;
  rt::PagesTakenAhead ahead_;  // after recs_: gone before the block is
  rt::PagesTakenAhead bases_ahead_, names_ahead_;  // after out_, as ahead_
  int64_t zeroth_ = 0;  // the record at recs_[0], the lead values' first
  int64_t last_ = 0;
  int64_t list_base_ = 0;
  bool level_finite_ = true;  // the level every element header takes
  int row_ = 0;
  double w_ = 0.0;
  std::array<int, 6> count_{};
  NameTable surface_names_, curve_names_, cons_names_;
  int surfaces_seen_ = 0, curves_seen_ = 0, cons_seen_ = 0;
  std::vector<int> curve_record_, surface_record_, cons_record_, cons_curve_;
  bool curve_records_ = false;  // whether curve_record_ is kept, by curve number
  std::vector<std::string_view> fields_;
  std::vector<int> orders_;  // per curve, kept to spare an allocation per statement
  int highest_order_ = 0;    // of orders_
  VdaNumbers nums_;
};

}  // namespace

namespace {

// The CONS names of a FACE's loops (fields from the third on: per loop a
// member count, then per member a name and two numbers); false when the
// loops do not parse, which the conversion reports.
bool face_members(const std::vector<std::string_view>& fields, std::vector<std::string_view>& names) {
  names.clear();
  double v;
  int m = 0;
  if (fields.size() < 2 || !parse_number(fields[1], v) || !whole(v, 0, int64_t(fields.size()), m)) return false;
  size_t pos = 2;
  for (int i = 0; i < m; ++i) {
    int n = 0;
    if (pos >= fields.size() || !parse_number(fields[pos], v) || !whole(v, 1, int64_t(fields.size()), n) ||
        pos + 1 + 3 * size_t(n) > fields.size())
      return false;
    ++pos;
    for (int j = 0; j < n; ++j, pos += 3) names.push_back(fields[pos]);
  }
  return true;
}

}  // namespace

VdaIndex index_vda(const VdaStatements& statements, const VdaKeywords& kw) {
  VdaIndex idx;
  std::array<int, 6> count{};
  NameTable curves, surfaces, cons;
  // Entry of curve / surface number k at [k], listed from the first CONS or
  // FACE on: a file of curves alone never needs them.
  std::vector<size_t> curve_entry{0}, surface_entry{0};
  bool listing = false;
  size_t curves_named = 0, surfaces_named = 0;
  std::vector<std::string_view> fields, members;
  idx.entries.reserve(statements.size());
  // Names never outgrow the statements' names and keywords, and each takes
  // a byte more: the buffer never moves, and room not used is not touched.
  idx.names.reserve(statements.head_bytes() + statements.size());
  // Both fill their room from its start: the pages are taken ahead.
  rt::PagesTakenAhead entries_ahead, names_ahead;
  const auto ahead = [](auto& list, size_t more, rt::PagesTakenAhead& taker) {
    using Value = typename std::decay_t<decltype(list)>::value_type;
    if (list.size() + more <= list.capacity())
      taker.before_writing(list.data(), (list.size() + more) * sizeof(Value), list.capacity() * sizeof(Value));
    else
      taker.forget();  // the list moves
  };
  auto add = [&](int kind, size_t s, std::string_view name) -> VdaIndexEntry& {
    ahead(idx.entries, 1, entries_ahead);
    if (!name.empty()) ahead(idx.names, name.size() + 1, names_ahead);
    VdaIndexEntry& e = idx.entries.emplace_back();
    e.kind = int8_t(kind);
    e.number = ++count[size_t(kind)];
    e.statement = uint32_t(s);
    if (!name.empty()) {
      idx.names.push_back(char(uint8_t(name.size())));
      e.name = VdaName(idx.names.data() + idx.names.size());
      idx.names.insert(idx.names.end(), name.begin(), name.end());
    }
    return e;
  };
  // The names of the curves and surfaces so far, taken into the tables when
  // a CONS or FACE first needs them.
  auto name_all = [&] {
    if (!listing) {
      listing = true;
      for (size_t e = 0; e < idx.entries.size(); ++e) {
        if (idx.entries[e].kind == 1) surface_entry.push_back(e);
        if (idx.entries[e].kind == 2) curve_entry.push_back(e);
      }
    }
    for (; curves_named + 1 < curve_entry.size(); ++curves_named)
      curves.add(idx.entries[curve_entry[curves_named + 1]].name, int(curves_named + 1));
    for (; surfaces_named + 1 < surface_entry.size(); ++surfaces_named)
      surfaces.add(idx.entries[surface_entry[surfaces_named + 1]].name, int(surfaces_named + 1));
  };
  for (size_t s = 0; s < statements.size(); ++s) {
    const VdaStatement st = statements[s];
    const std::string_view k = st.keyword;
    if (k == "SURF") {
      add(1, s, st.name);
      if (listing) surface_entry.push_back(idx.entries.size() - 1);
    } else if (k == kw.curve || k == kw.circle) {
      add(2, s, st.name);
      if (listing) curve_entry.push_back(idx.entries.size() - 1);
    } else if (k == "CONS") {
      name_all();
      const int number = add(5, s, st.name).number;
      split_fields(st.params, fields);
      const int c = fields.size() > 1 ? curves.find(fields[1], count[2]) : 0;
      if (!c) idx.messages.push_back({kVdaConsCurveUnknown, std::string(st.name), st.line});
      // Only a CONS that will be stored takes its curve: one skipped for a
      // missing surface leaves the curve a curve of its own.
      if (c && surfaces.find(fields[0], count[1])) {
        idx.entries[curve_entry[size_t(c)]].flag = -1;
        cons.add(std::string(st.name), number);
      }
    } else if (k == "FACE") {
      name_all();
      add(3, s, st.name);
      split_fields(st.params, fields);
      const int f = surfaces.find(fields[0], count[1]);
      if (!f) idx.messages.push_back({kVdaFaceSurfaceUnknown, std::string(st.name), st.line});
      // The same for a face: its surface is its own element unless the face
      // will be stored.
      bool whole_face = f && face_members(fields, members);
      for (size_t i = 0; whole_face && i < members.size(); ++i) whole_face = cons.find(members[i], count[5]) != 0;
      if (whole_face) idx.entries[surface_entry[size_t(f)]].flag = -1;
    } else if (k == kw.names) {
      add(4, s, st.name);
    }
  }
  return idx;
}

VdaResult convert_vda(const VdaStatements& statements, const VdaIndex& index, const VdaOptions& options) {
  Converter c(statements, index, options);
  return c.run();
}

VdaStatements read_vda_statements(LineReader& in, std::string& error, int64_t& error_line,
                                  std::vector<VdaMessage>* notes) {
  VdaStatements out;
  VdaTokenizer tok(in);
  out.reserve_for_file(in.size());
  while (tok.next(out)) {
  }
  error = tok.error();
  error_line = tok.error_line();
  if (notes) *notes = tok.notes();
  return out;
}

}  // namespace cad_io
