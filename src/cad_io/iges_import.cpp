#include "cad_io/iges_import.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "frame/state.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace cad_io {

namespace {

constexpr int kHeader = 15;  // a block count stands 15 records after the element's base

// Records gathered for the store, written in large runs.
class StoreWriter {
 public:
  StoreWriter() : first_(geometry::model().geo_last_record + 1) {}
  ~StoreWriter() = default;

  // The record the next value lands on.
  int next() const { return first_ + int(pending_.size()); }
  void put(int record, double v) {
    const size_t i = size_t(record - first_);
    if (i >= pending_.size()) pending_.resize(i + 1, 0.0);
    pending_[i] = v;
  }
  void reserve_to(int last_record) {
    if (last_record >= next()) pending_.resize(size_t(last_record - first_ + 1), 0.0);
  }
  // Drops what was written after `record` (a conversion that failed).
  void truncate(int record) { pending_.resize(size_t(std::max(record - first_, 0))); }
  void flush() {
    if (!pending_.empty()) geometry::geo_put_run(first_, pending_);
    geometry::model().geo_last_record = next() - 1;
    first_ = next();
    pending_.clear();
  }
  void maybe_flush() {
    if (pending_.size() > 400000) flush();
  }

  // A segment block at the next record; returns its record.
  int block(const PolyBlock& b, int owner) {
    const int r = next();
    reserve_to(r + 7 + 3 * b.nu * b.nv);
    put(r, b.nu);
    put(r + 1, b.nv);
    put(r + 2, b.u0);
    put(r + 3, b.v0);
    put(r + 4, b.u1);
    put(r + 5, b.v1);
    put(r + 7, owner);
    int k = r + 7;
    for (double c : b.c) put(++k, c);
    return r;
  }
  // A list: the count at the next record, the entries, then the blocks in
  // the order given by `order` (list positions from 1).
  int list(const std::vector<PolyBlock>& blocks, int owner, const std::vector<int>& order = {}) {
    const int g = next();
    const int m = int(blocks.size());
    put(g, m);
    reserve_to(g + m);
    if (order.empty()) {
      for (int k = 1; k <= m; ++k) put(g + k, block(blocks[size_t(k - 1)], owner));
    } else {
      for (int k : order) put(g + k, block(blocks[size_t(k - 1)], owner));
    }
    return g;
  }

 private:
  int first_;
  std::vector<double> pending_;
};

void grow_rows(int row) {
  geometry::Model& g = geometry::model();
  if (row > g.curve_state_table.last_curve() || row > g.curve_table.last_curve()) geometry::set_curve_rows(row + 30);
}

// The element header of a curve or surface at the next record; returns B.
int header(StoreWriter& w, int row, int form, int level) {
  grow_rows(row);
  const int b = w.next();
  geometry::model().curve_table.at(10, row) = b;
  w.put(b + 1, 10);
  w.put(b + 2, form);
  w.put(b + 3, level);
  w.reserve_to(b + kHeader);
  return b;
}

// A curve of its own (header, list, blocks) or as a member (the list
// alone); returns the first record written.
int write_curve(StoreWriter& w, const PolyCurve& c, bool member, int level) {
  geometry::Model& g = geometry::model();
  if (member) return w.list(c.blocks, g.store_curve_count);
  const int row = ++g.store_curve_count;
  const int b = header(w, row, -1, level);
  w.truncate(b + kHeader);
  w.list(c.blocks, row);
  return b;
}

geometry::SegmentCoefficients column_of(const PolyBlock& b, bool at_u, int fixed_end) {
  // at_u: the edge at u = fixed_end (a polynomial in v); else at v = fixed_end.
  // Coefficient x of the edge sums the coefficients across it (all at the
  // end 1, the first alone at 0).
  const int along = at_u ? b.nv : b.nu, across = at_u ? b.nu : b.nv;
  geometry::SegmentCoefficients c;
  for (int x = 1; x <= along; ++x) {
    std::array<double, 3> s{0, 0, 0};
    for (int y = 1; y <= across; ++y)
      if (fixed_end == 1 || y == 1)
        for (int a = 0; a < 3; ++a) s[size_t(a)] += at_u ? b.at(a + 1, y, x) : b.at(a + 1, x, y);
    c.push_back(s);
  }
  return c;
}

PolyBlock edge_block(const geometry::SegmentCoefficients& c, int m, int count) {
  PolyBlock e(int(c.size()), 1);
  for (int i = 1; i <= e.nu; ++i)
    for (int a = 0; a < 3; ++a) e.at(a + 1, i) = c[size_t(i - 1)][size_t(a)];
  e.u0 = double(m - 1) / count;
  e.v0 = 0;
  e.u1 = double(m) / count;
  e.v1 = 0;
  return e;
}

// A surface: patch list, patches, the two patch counts, then (not a member)
// the header and the four boundary lists. Returns the patch list's record.
int write_surface(StoreWriter& w, const PolySurface& s, bool member, int level) {
  geometry::Model& g = geometry::model();
  if (!member) ++g.store_curve_count;
  const int owner = g.store_curve_count;
  const int list = w.list(s.patches, owner);
  const int l = s.patches_u, n = s.patches_v;
  w.put(w.next(), l);
  w.put(w.next(), n);
  if (member) return list;
  const int b = header(w, owner, 1, level);
  w.put(b + 15, 1);
  w.put(b + 16, b + 19);
  w.put(b + 17, list);
  w.put(b + 18, -1234);
  w.reserve_to(b + 22);
  auto patch = [&](int k) -> const PolyBlock& { return s.patches[size_t(k - 1)]; };
  for (int side = 1; side <= 4; ++side) {
    const int count = (side % 2 == 1) ? l : n;
    const int g0 = w.next();
    w.put(b + 18 + side, side == 4 ? g0 : -g0);
    w.put(g0, count);
    w.reserve_to(g0 + count);
    for (int step = 1; step <= count; ++step) {
      // Lists 3 and 4 run backwards along their edge.
      const int m = (side <= 2) ? step : count + 1 - step;
      geometry::SegmentCoefficients c;
      switch (side) {
        case 1: c = column_of(patch(m), false, 0); break;
        case 2: c = column_of(patch(m * l), true, 1); break;
        case 3: c = reverse_power(column_of(patch((n - 1) * l + m), false, 1)); break;
        default: c = reverse_power(column_of(patch((m - 1) * l + 1), true, 0)); break;
      }
      w.put(g0 + m, w.block(edge_block(c, m, count), owner));
    }
  }
  return list;
}

struct Driver {
  const IgesPreRead& pre;
  const std::vector<int>& selected;
  int app_mode;
  const std::function<void(const IgesNote&)>& note;
  IgesConverter conv;
  StoreWriter w;
  std::vector<int> map;
  std::vector<char> converted;
  std::set<int> reported_types;
  IgesImportReport report;
  std::vector<geometry::Vec3> points;

  Driver(const IgesPreRead& p, const std::vector<int>& s, int mode, double tol,
         const std::function<void(const IgesNote&)>& n)
      : pre(p), selected(s), app_mode(mode), note(n), conv(p.file, tol, n), map(p.marks), converted(p.marks.size(), 0) {}

  const IgesDirectoryEntry* entry(int seq) const { return pre.file.entry(seq); }
  int map_of(double ptr) const {
    if (!(ptr >= 1 && ptr < double(map.size()))) return 0;
    return map[size_t(ptr + 0.5)];
  }
  void set_map(double ptr, int v) {
    if (ptr >= 1 && ptr < double(map.size())) map[size_t(ptr + 0.5)] = v;
  }

  // Converts one curve, surface or point entity; returns false when it was
  // refused (the message is given).
  bool convert(int seq, bool member) {
    const IgesDirectoryEntry* e = entry(seq);
    if (!e) throw IgesFormatError{"pointer " + std::to_string(seq) + " names no entity"};
    const int mark = w.next();
    try {
      switch (e->type) {
        case 100: case 102: case 110: case 112: case 126: {
          const PolyCurve c = conv.curve(seq, identity_matrix(), !member);
          set_map(seq, write_curve(w, c, member, e->level));
          if (!member) ++report.curves;
          geometry::model().current_radius = conv.last_radius();
          break;
        }
        case 114: case 118: case 128: {
          const PolySurface s = conv.surface(seq);
          set_map(seq, write_surface(w, s, member, e->level));
          if (!member) {
            ++report.curves;
            ++report.surfaces;
          }
          break;
        }
        case 116: {
          points.push_back(conv.point(seq));
          ++report.points;
          break;
        }
        default:
          break;
      }
    } catch (const IgesRefused& r) {
      w.truncate(mark);
      if (r.text == 1373) {
        unsupported(std::atoi(r.detail.c_str()));
      } else {
        note({r.text, r.detail.empty() ? std::to_string(seq) : std::to_string(seq) + " (" + r.detail + ")"});
        ++report.refused;
      }
      converted[size_t(seq)] = 1;
      return false;
    } catch (...) {
      w.truncate(mark);
      throw;
    }
    converted[size_t(seq)] = 1;
    return true;
  }

  // The points read, appended to the stored points as point creation
  // stores them (value 0, named "0.0", no directions), the point file opened
  // once: a file of a million points would otherwise open it a million times.
  void store_points() {
    if (points.empty()) return;
    geometry::Model& g = geometry::model();
    auto& s = frame::state();
    const int first = s.int_settings[70] + 1;
    const size_t need = size_t(first) + points.size() + 1;
    if (g.point_state_table.size() < need) g.point_state_table.resize(need + 100, {});
    geometry::PointParamRecord rec;
    rec.point_present = 1;
    rec.point_name.set("0.0");
    // A channel of its own: the point file may be held open by a command.
    // Written in runs of records, so that a million points never stand in
    // memory twice.
    rt::FileTable& f = rt::files();
    const int n = f.free_number();
    f.open_binary(n, geometry::kStoredPointsPath);
    constexpr size_t kRun = 1 << 16;
    rt::Bytes block;
    block.reserve(std::min(points.size(), kRun) * geometry::kPointParamRecord);
    for (size_t k0 = 0; k0 < points.size(); k0 += kRun) {
      block.clear();
      for (size_t k = k0; k < points.size() && k < k0 + kRun; ++k) {
        rec.point_x = rt::single(points[k][1]);
        rec.point_y = rt::single(points[k][2]);
        rec.point_z = rt::single(points[k][3]);
        block += geometry::point_param_layout.encode(rec);
        g.point_state_table[size_t(first) + k] = {0, 0, 0, 1};
      }
      f.put_bytes(n, (int64_t(first) - 1 + int64_t(k0)) * geometry::kPointParamRecord + 1, block);
    }
    f.close(n);
    s.int_settings[70] = first - 1 + int(points.size());
    points.clear();
  }

  void unsupported(int type) {
    if (reported_types.insert(type).second) note({1373, std::to_string(type)});
  }

  // The first pass: a trimmed surface switched off takes its parts with it.
  void exclude_switched_off() {
    for (size_t row = 0; row < pre.listed.size(); ++row) {
      if (row < selected.size() && selected[row]) continue;
      const IgesWorkEntry& we = pre.work[size_t(pre.listed[row])];
      if (we.type != 144) continue;
      const int r = -int(row + 1);
      IgesParams p;
      if (!pre.file.parameters(we.sequence, p)) continue;
      std::vector<double> bounds;
      if (p.has(1)) set_map(p.values[1], r);
      if (p.has(4) && p.values[4] != 0) {
        set_map(p.values[4], r);
        bounds.push_back(p.values[4]);
      }
      const double n2 = p.has(3) ? p.values[3] : 0;
      for (size_t i = 5; double(i) <= 4 + n2 && p.has(i); ++i) {
        set_map(p.values[i], r);
        bounds.push_back(p.values[i]);
      }
      for (size_t k = 0; k < bounds.size() && k < 100000; ++k) {
        const IgesDirectoryEntry* e = (bounds[k] >= 1 && bounds[k] < 2e9) ? entry(int(bounds[k] + 0.5)) : nullptr;
        IgesParams q;
        if (!e || !pre.file.parameters(e->sequence, q)) continue;
        if (e->type == 102 && q.has(1)) {
          for (size_t i = 2; double(i) <= q.values[1] + 1 && q.has(i); ++i) set_map(q.values[i], r);
        } else if (e->type == 142) {
          for (size_t i = 2; i <= 4; ++i)
            if (q.has(i)) set_map(q.values[i], r);
          if (q.has(3)) bounds.push_back(q.values[3]);
          if (q.has(4)) bounds.push_back(q.values[4]);
        }
      }
    }
  }

  // A part of a trimmed surface, converted now when its own line has not
  // come yet; its record, or 0 when it cannot be had.
  int part(double ptr) {
    if (!(ptr >= 1 && ptr < double(map.size()))) return 0;
    const int seq = int(ptr + 0.5);
    if (converted[size_t(seq)]) return map[size_t(seq)] > 0 ? map[size_t(seq)] : 0;
    if (map[size_t(seq)] < 0) return 0;
    return convert(seq, true) ? map[size_t(seq)] : 0;
  }

  void trimmed(const IgesWorkEntry& we) {
    IgesParams p;
    if (!pre.file.parameters(we.sequence, p)) throw IgesFormatError{p.error};
    const int pts = p.whole(1), n1 = p.floor_of(2), n2 = p.floor_of(3), pto = p.whole(4);
    if (n2 < 0 || size_t(n2) + 4 > p.count() || n1 < 0 || n1 > 1) throw IgesFormatError{"boundary counts"};
    // Where surfaces are not imported, their trimmed surfaces go with them.
    if (direct_mode_without_surfaces(app_mode)) return;
    const IgesDirectoryEntry* se = entry(pts);
    const bool surface_ok = se && (se->type == 128 || se->type == 118 || se->type == 114);
    const int surface = surface_ok ? part(pts) : 0;
    if (!surface) {
      note({1378, std::to_string(we.sequence)});
      ++report.refused;
      return;
    }
    std::vector<int> bounds;
    if (pto != 0) bounds.push_back(pto);
    for (int i = 1; i <= n2; ++i) bounds.push_back(p.whole(size_t(4 + i)));
    std::vector<int> model_refs, param_refs;
    for (int bptr : bounds) {
      const IgesDirectoryEntry* be = entry(bptr);
      IgesParams q;
      if (!be || !pre.file.parameters(bptr, q)) throw IgesFormatError{"boundary " + std::to_string(bptr)};
      if (be->type == 142) {
        param_refs.push_back(q.has(3) ? part(q.values[3]) : 0);
        model_refs.push_back(q.has(4) ? part(q.values[4]) : 0);
      } else {
        param_refs.push_back(0);
        model_refs.push_back(part(bptr));
      }
    }
    geometry::Model& g = geometry::model();
    const int row = ++g.store_curve_count;
    const int m = int(bounds.size());
    const int b = header(w, row, 1, we.level);
    w.put(b + 15, m);
    w.put(b + 16 + m, surface);
    for (int k = 1; k <= m; ++k) {
      w.put(b + 15 + k, b + 16 + 2 * m + k);
      w.put(b + 16 + m + k, b + 16 + 3 * m + k);
      w.put(b + 16 + 2 * m + k, model_refs[size_t(k - 1)]);
      w.put(b + 16 + 3 * m + k, param_refs[size_t(k - 1)]);
    }
    w.reserve_to(b + 16 + 4 * m);
    ++report.curves;
  }

  // The references of a composite (its members) or a ruled surface (its
  // rails); nothing for other entities.
  std::vector<int> references(const IgesWorkEntry& we) const {
    std::vector<int> out;
    if (we.type != 102 && we.type != 118) return out;
    IgesParams p;
    if (!pre.file.parameters(we.sequence, p)) return out;
    const size_t first = we.type == 102 ? 2 : 1;
    const size_t last = we.type == 102 ? (p.has(1) && p.values[1] >= 0 && p.values[1] < 1e9 ? size_t(p.values[1]) + 1 : 0) : 2;
    for (size_t i = first; i <= last && p.has(i); ++i)
      if (p.values[i] >= 1 && p.values[i] < double(map.size())) out.push_back(int(p.values[i] + 0.5));
    return out;
  }

  // Composites and ruled surfaces that refer to themselves, directly or in
  // a cycle: the pre-read marks each as a member of the next, so none would
  // be converted and nothing said. Each is named once and passed over.
  void report_cycles() {
    std::vector<int> index_of(map.size(), -1);
    std::vector<int> nodes;
    for (size_t i = 0; i < pre.work.size(); ++i) {
      const IgesWorkEntry& we = pre.work[i];
      if ((we.type == 102 || (we.type == 118 && !direct_mode_without_surfaces(app_mode))) && we.sequence > 0 &&
          size_t(we.sequence) < map.size()) {
        index_of[size_t(we.sequence)] = int(nodes.size());
        nodes.push_back(int(i));
      }
    }
    if (nodes.empty()) return;
    std::vector<std::vector<int>> next(nodes.size());
    std::vector<char> self(nodes.size(), 0);
    for (size_t k = 0; k < nodes.size(); ++k)
      for (int r : references(pre.work[size_t(nodes[k])])) {
        const int j = index_of[size_t(r)];
        if (j < 0) continue;
        next[k].push_back(j);
        if (size_t(j) == k) self[k] = 1;
      }
    // Strongly connected components (Tarjan, without recursion): a node is
    // in a cycle when its component has more than one node or it refers to
    // itself.
    const int n = int(nodes.size());
    std::vector<int> low(size_t(n), 0), order(size_t(n), -1), stack;
    std::vector<char> on_stack(size_t(n), 0), cyclic(size_t(n), 0);
    std::vector<std::pair<int, size_t>> walk;
    int counter = 0;
    for (int root = 0; root < n; ++root) {
      if (order[size_t(root)] >= 0) continue;
      walk.push_back({root, 0});
      while (!walk.empty()) {
        auto& [v, edge] = walk.back();
        if (edge == 0 && order[size_t(v)] < 0) {
          order[size_t(v)] = low[size_t(v)] = counter++;
          stack.push_back(v);
          on_stack[size_t(v)] = 1;
        }
        if (edge < next[size_t(v)].size()) {
          const int w2 = next[size_t(v)][edge++];
          if (order[size_t(w2)] < 0) walk.push_back({w2, 0});
          else if (on_stack[size_t(w2)]) low[size_t(v)] = std::min(low[size_t(v)], order[size_t(w2)]);
          continue;
        }
        const int done = v;
        walk.pop_back();
        if (!walk.empty()) low[size_t(walk.back().first)] = std::min(low[size_t(walk.back().first)], low[size_t(done)]);
        if (low[size_t(done)] != order[size_t(done)]) continue;
        std::vector<int> component;
        int x;
        do {
          x = stack.back();
          stack.pop_back();
          on_stack[size_t(x)] = 0;
          component.push_back(x);
        } while (x != done);
        for (int c : component)
          if (component.size() > 1 || self[size_t(c)]) cyclic[size_t(c)] = 1;
      }
    }
    for (int k = 0; k < n; ++k) {
      if (!cyclic[size_t(k)]) continue;
      const int seq = pre.work[size_t(nodes[size_t(k)])].sequence;
      note({kSelfReference, std::to_string(seq)});
      converted[size_t(seq)] = 1;
      ++report.refused;
    }
  }

  void run(const std::function<void(int)>& progress) {
    exclude_switched_off();
    report_cycles();
    std::vector<int> row_of(pre.work.size(), 0);
    for (size_t r = 0; r < pre.listed.size(); ++r) row_of[size_t(pre.listed[r])] = int(r + 1);
    int count = 0;
    for (size_t i = 0; i < pre.work.size(); ++i) {
      const IgesWorkEntry& we = pre.work[i];
      const int seq = we.sequence;
      if (map[size_t(seq)] < 0 || we.type == 314 || we.type == 406 || we.type == 124 || we.type == 142) continue;
      if (converted[size_t(seq)]) continue;
      const int row = row_of[i];
      if (row > 0) {
        if (size_t(row - 1) >= selected.size() || !selected[size_t(row - 1)]) continue;
        if (progress) progress(++count);
      } else if (pre.marks[size_t(seq)] <= 0) {
        continue;
      }
      geometry::neighbours().current_level = we.level;
      try {
        switch (we.type) {
          case 100: case 102: case 110: case 112: case 116: case 126:
            convert(seq, map[size_t(seq)] > 0);
            break;
          case 114: case 118: case 128:
            if (!direct_mode_without_surfaces(app_mode)) convert(seq, map[size_t(seq)] > 0);
            break;
          case 144:
            trimmed(we);
            break;
          default:
            unsupported(we.type);
            break;
        }
      } catch (const IgesFormatError& e) {
        report.failed_sequence = seq;
        report.failure = e.what;
        note({1376, std::to_string(seq)});  // what went wrong stays in the report
        break;
      }
      w.maybe_flush();
    }
    w.flush();
    store_points();
    geometry::Model& g = geometry::model();
    geometry::nuevacurvas(g.curve_count + 1, g.store_curve_count);
    g.curve_count = g.store_curve_count;
  }
};

}  // namespace

IgesImportReport iges_import(const IgesPreRead& pre, const std::vector<int>& selected, int app_mode,
                             double tolerance, const std::function<void(const IgesNote&)>& note,
                             const std::function<void(int)>& progress) {
  static const std::function<void(const IgesNote&)> quiet = [](const IgesNote&) {};
  Driver d(pre, selected, app_mode, tolerance, note ? note : quiet);
  if (pre.refusal != 0) return d.report;
  geometry::Model& g = geometry::model();
  g.store_curve_count = g.curve_count;
  // Every listed row takes at most one curve row: size the tables once.
  const int rows = g.curve_count + int(pre.listed.size()) + 30;
  if (rows > g.curve_table.last_curve() || rows > g.curve_state_table.last_curve()) geometry::set_curve_rows(rows);
  d.run(progress);
  return d.report;
}

bool iges_import_all(const std::string& bytes, int app_mode, double tolerance,
                     const std::function<void(const IgesNote&)>& note, IgesImportReport& report,
                     IgesPreRead* pre_out) {
  IgesPreRead pre = iges_preread(bytes, app_mode);
  if (pre.refusal != 0) {
    report = {};
    report.failure = "refused";
    if (note) note({pre.refusal, ""});
    if (pre_out) *pre_out = std::move(pre);
    return false;
  }
  const std::vector<int> all(pre.listed.size(), 1);
  report = iges_import(pre, all, app_mode, tolerance, note);
  if (pre_out) *pre_out = std::move(pre);
  return true;
}

}  // namespace cad_io
