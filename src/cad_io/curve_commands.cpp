/*
 * Builds new curves from the polynomial segments of stored ones. Each command reads the source
 * segments into memory, cuts, reverses or strings them together there, and passes the resulting
 * lists to store_curve, whose nonzero return is the new curve's number. Cutting and reversing work
 * on Bezier poles, one axis at a time, then convert back to power coefficients. The zero-line
 * writer stands apart: it turns a text file of points into numbered program blocks.
 */
#include "cad_io/curve_commands.h"

#include <cmath>

#include "frame/scoped_value.h"
#include "frame/state.h"
#include "frame/kept_files.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "cad_io/output_writers.h"
#include "cad_io/vda_convert.h"
#include "commands/state.h"
#include "geometry/chaining.h"
#include "geometry/messages.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/sampling.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace cad_io {

namespace {

using geometry::SegmentCoefficients;
// Largest distance between two chained curves that still counts as joined; the comparison is
// strict.
constexpr double kGap = 0.01;

std::array<double, 3> value_at(const SegmentCoefficients& s, double t) {
  std::array<double, 3> p{};
  // Horner's rule from the highest power down: coefficients 1, 2, 3 at t = 2 give 3, then 8, then
  // 17.
  for (size_t i = s.size(); i-- > 0;)
    for (size_t a = 0; a < 3; ++a) p[a] = p[a] * t + s[i][a];
  return p;
}

// One curve text block with these segments, stored and registered under
// `command`, which the store step accepts while no panel command runs.
int store_curve(const CurveSegments& segments, int command) {
  auto& cs = commands::state();
  auto& s = frame::state();
  const frame::ScopedValue under(cs.current_command, command), panel_off(cs.command_panel_active, 0);
  const frame::ScopedValue granted(s.int_settings[frame::kRegisteredCurveCount], std::max(1, geometry::model().curve_count));
  // The count after a successful store is the new curve's number; 0 tells the callers that nothing
  // was made.
  return geometry::store_segments(segments) ? geometry::model().curve_count : 0;
}

}  // namespace

void split_segment(const SegmentCoefficients& seg, double t, SegmentCoefficients& first, SegmentCoefficients& second) {
  const int n = int(seg.size());
  first.assign(seg.size(), {});
  second.assign(seg.size(), {});
  for (size_t a = 0; a < 3; ++a) {
    // These buffers limit a segment to 30 coefficients per axis.
    double c[30], p[30], work[30], left[30], right[30];
    for (int i = 0; i < n; ++i) c[i] = seg[size_t(i)][a];
    power_to_bezier(n, c, p);
    // de Casteljau: the left poles are the first of each level, the right
    // ones the last.
    for (int i = 0; i < n; ++i) work[i] = p[i];
    for (int level = 0; level < n; ++level) {
      // Both ends must be taken before the blend below overwrites them. Poles 0 and 4 cut at t =
      // 0.25 give left 0, 1 and right 1, 4, so the halves share the pole at the cut.
      left[level] = work[0];
      right[n - 1 - level] = work[n - 1 - level];
      for (int i = 0; i < n - 1 - level; ++i) work[i] = (1 - t) * work[i] + t * work[i + 1];
    }
    bezier_to_power(n, left, c);
    for (int i = 0; i < n; ++i) first[size_t(i)][a] = c[i];
    bezier_to_power(n, right, c);
    for (int i = 0; i < n; ++i) second[size_t(i)][a] = c[i];
  }
}

SegmentCoefficients reversed_segment(const SegmentCoefficients& seg) {
  const int n = int(seg.size());
  SegmentCoefficients out(seg.size());
  for (size_t a = 0; a < 3; ++a) {
    double c[30], p[30], q[30];
    for (int i = 0; i < n; ++i) c[i] = seg[size_t(i)][a];
    power_to_bezier(n, c, p);
    // Reversed poles run the same shape from its other end: 2 + 3t has poles 2, 5, which become 5,
    // 2, that is 5 - 3t.
    for (int i = 0; i < n; ++i) q[i] = p[n - 1 - i];
    bezier_to_power(n, q, c);
    for (int i = 0; i < n; ++i) out[size_t(i)][a] = c[i];
  }
  return out;
}

std::vector<int> explode_curve(int c) {
  const CurveSegments segs = geometry::read_segments(geometry::model().curve_table.at(10, std::abs(c)));
  std::vector<int> made;
  // A curve that yields no segments also ends here with the message.
  if (segs.size() <= 1) {
    frame::tell(4318);
    return made;
  }
  // A segment that fails to store is left out of the result and the others still go on.
  for (const SegmentCoefficients& s : segs)
    if (const int n = store_curve({s}, 133)) made.push_back(n);
  return made;
}

std::vector<int> chop_curve(int c, double p) {
  std::vector<std::array<double, 2>> ranges;
  const CurveSegments segs = geometry::read_segments(geometry::model().curve_table.at(10, std::abs(c)), &ranges);
  std::vector<int> made;
  CurveSegments pending;
  auto flush = [&] {
    // A cut on a joint is met twice, as the end of one segment and the start of the next. The
    // second flush finds nothing pending, so no empty curve is stored.
    if (pending.empty()) return;
    if (const int n = store_curve(pending, -135)) made.push_back(n);
    pending.clear();
  };
  for (size_t k = 0; k < segs.size(); ++k) {
    const double u0 = ranges[k][0], u1 = ranges[k][1];
    // A parameter outside a segment's range, or on its edge, leaves that segment whole. If no
    // segment is cut, the result is one copy of the source curve.
    if (p <= u0 || p >= u1) {
      if (p == u0) flush();
      pending.push_back(segs[k]);
      if (p == u1) flush();
    } else {
      SegmentCoefficients a, b;
      // The split wants a parameter local to the segment: p = 0.6 in the range 0.5 to 1 becomes
      // 0.2.
      split_segment(segs[k], (p - u0) / (u1 - u0), a, b);
      pending.push_back(a);
      flush();
      pending.push_back(b);
    }
  }
  flush();
  return made;
}

std::vector<int> join_chain(int& gaps) {
  gaps = 0;
  rt::FileTable& f = rt::files();
  f.close(38);
  geometry::open_chain(38);
  // Record 1 is the head: its order_number says how many entry records follow, starting at record
  // 2.
  const auto head = geometry::chain_layout.decode(f.get(38, 1));
  std::vector<geometry::ChainRecord> entries;
  if (head.curve_number != 0)
    for (int r = 2; r <= head.order_number + 1; ++r) {
      const auto e = geometry::chain_layout.decode(f.get(38, r));
      if (e.order_number != 0) entries.push_back(e);
    }
  f.close(38);
  CurveSegments joined;
  bool have_end = false;
  std::array<double, 3> end{};
  for (const auto& e : entries) {
    // Only entries with a negative curve number are joined; the sign is then dropped to index the
    // curve table.
    if (e.curve_number > 0) continue;
    const int c = std::abs(e.curve_number);
    if (commands::state().hide_chained_curves == 1) {
      geometry::Model& g = geometry::model();
      if (c <= g.curve_table.last_curve()) g.curve_table.at(4, c) = 0;
      int& current = frame::state().int_settings[frame::kCurrentCurve];
      // A curve being hidden must not remain the current one.
      if (std::abs(current) == c) current = 0;
    }
    CurveSegments segs = geometry::read_segments(geometry::model().curve_table.at(10, c));
    // Running a curve backwards takes both steps: the segments in reverse order, and each segment
    // itself reversed.
    if (e.direction < 0) {
      CurveSegments back;
      for (auto s = segs.rbegin(); s != segs.rend(); ++s) back.push_back(reversed_segment(*s));
      segs = std::move(back);
    }
    if (segs.empty()) continue;
    const auto start = value_at(segs.front(), 0);
    // A gap is only counted; the curves are joined regardless. A curve without segments was
    // skipped above, so the next one is measured against the last end found.
    if (have_end && std::hypot(start[0] - end[0], start[1] - end[1], start[2] - end[2]) > kGap) ++gaps;
    end = value_at(segs.back(), 1);
    have_end = true;
    for (auto& s : segs) joined.push_back(std::move(s));
  }
  std::vector<int> made;
  if (!joined.empty())
    if (const int n = store_curve(joined, 139)) made.push_back(n);
  return made;
}

void fin_encadenado() {
  int gaps = 0;
  join_chain(gaps);
  if (gaps > 0) frame::show_message(frame::text(4319) + std::to_string(gaps));
}

bool write_zero_line_program(const std::string& path) {
  rt::FileTable& f = rt::files();
  f.close(33);
  f.open_input(33, geometry::kDensePointsPath);
  // Without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // the name.
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  std::string out = "N1" + frame::text(4315) + name + ")\r\nN2" + frame::text(4316) + "\r\n";
  // N1 and N2 are the heading blocks, so the points start at N3.
  int block = 3;
  while (!f.eof(33)) {
    const rt::Bytes line = f.line_input(33);
    std::vector<std::string_view> fields;
    split_fields(line, fields);
    // Lines with too few fields or an unreadable number are passed over without using up a block
    // number. G01 is modal, so the first point alone carries it.
    if (fields.size() < 3) continue;
    double v[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) ok = ok && parse_number(fields[size_t(i)], v[i]);
    if (!ok) continue;
    auto num = [](double x) { return rt::trim(rt::format_mask(x, "#######0.0##")); };
    out += "N" + rt::trim(rt::format_mask(block, "#######0")) + " X" + num(v[0]) + " Y" + num(v[1]) + " Z" + num(v[2]) +
           (block == 3 ? " G01" : "") + "\r\n";
    ++block;
  }
  f.close(33);
  return frame::write_kept_file(path, out);
}

}  // namespace cad_io
