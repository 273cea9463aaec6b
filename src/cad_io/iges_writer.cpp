/*
 * Builds the parameter lines as curves and points come in and assembles the whole file only in
 * finish. curve cuts its segments into smooth runs and hands each to entity_126; that method and
 * point fill a buffer which line empties into param_lines_, then record the entity's first line
 * and line count. Entity numbers come from the size of entities_, so one entity must be complete
 * before the next begins. The largest coordinate seen is kept for the global section.
 */
#include "cad_io/iges_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cad_io/iges_convert.h"
#include "geometry/vec3.h"
#include "runtime/text.h"

namespace cad_io {

namespace {

// 64 text columns, 8 for the directory number and 8 for the letter and line number make the 80
// columns.
constexpr size_t kParamText = 64;

std::string right(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(s.size() - width) : std::string(width - s.size(), ' ') + s;
}

std::string sequence(char letter, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%07d", letter, n);
  return buf;
}

std::string hollerith(const std::string& s) { return std::to_string(s.size()) + "H" + s; }

std::string coordinate(double v) { return rt::format_mask(v, "########0.0000000000") + ","; }

}  // namespace

// The pole count never falls below the number of coefficients: 4 coefficients with a target of 3
// still give 4 poles, with a target of 6 they give 6.
SegmentPoles sube_clase_a_n(const std::vector<std::array<double, 3>>& coefficients, int target) {
  return raise_degree(power_to_bezier(coefficients), std::max(target, int(coefficients.size())));
}

IgesWriter::IgesWriter(IgesWriterTexts texts) : texts_(std::move(texts)) {}

void IgesWriter::line(std::string& buffer, int entity) {
  std::string kept;
  // A full buffer is cut after a comma so that a number is not split over two lines, and the rest
  // goes back to the caller in buffer. The search starts one character early because a comma at
  // the very end would leave nothing to carry over.
  if (buffer.size() > kParamText) {
    // Cut after the last "," before the buffer's last character.
    const size_t cut = buffer.rfind(',', buffer.size() - 2);
    if (cut != std::string::npos) {
      kept = buffer.substr(cut + 1);
      buffer.resize(cut + 1);
    }
  }
  std::string out = buffer;
  out.resize(kParamText, ' ');
  out += right(std::to_string(2 * entity - 1), 8);
  out += sequence('P', int(param_lines_.size()) + 1);
  param_lines_.push_back(std::move(out));
  buffer = kept;
}

namespace {

using namespace geometry::vector_operators;
using geometry::vec3_of;

// A knot value as a plain decimal with its point.
std::string knot_text(double v) {
  std::string t = rt::trim(rt::print_number(v));
  if (t.find_first_of(".eE") == std::string::npos) t += ".";
  return t + ",";
}

}  // namespace

void IgesWriter::curve(const std::vector<SegmentPoles>& segments) {
  if (segments.empty()) return;
  // The gap tolerance grows with the largest coordinate but never falls below that for 1:
  // coordinates up to 500 allow a gap of 0.00005.
  double scale = 1.0;
  for (const SegmentPoles& s : segments)
    for (const auto& p : s)
      for (double x : p) scale = std::max(scale, std::fabs(x));
  // Runs of segments that meet end to end with one tangent direction: a
  // corner or a gap starts a new entity, so no gap is closed and no reader
  // has to split a curve at a kink. Within a run each segment's knot span
  // follows its speed at the joint, which makes the curve C1 there and lets
  // the joint's pole go.
  std::vector<SegmentPoles> run;
  std::vector<double> spans;
  for (const SegmentPoles& s : segments) {
    if (!run.empty()) {
      const SegmentPoles& a = run.back();
      const double gap = geometry::point_distance(vec3_of(a.back()), vec3_of(s.front()));
      bool smooth = false;
      double ratio = 1.0;
      // entity_126 takes the pole count from the run's first segment, so a different count must
      // start a new run.
      if (gap <= 1e-7 * scale && a.size() == s.size() && a.size() >= 2) {
        const geometry::Vec3 da = vec3_of(a[a.size() - 1]) - vec3_of(a[a.size() - 2]),
                             db = vec3_of(s[1]) - vec3_of(s[0]);
        const double la = geometry::norm(da), lb = geometry::norm(db);
        if (la > 0 && lb > 0) {
          const double cosine = geometry::dot(da, db) / (la * lb);
          // The cross product is also zero for a curve that turns straight back, so the cosine
          // must be positive.
          smooth = cosine > 0 && geometry::norm(geometry::cross(da, db)) / (la * lb) < 1e-9;
          ratio = lb / la;
        }
      }
      if (!smooth) {
        entity_126(run, spans);
        run.clear();
        spans.clear();
      } else {
        // Speed at the joint goes as pole distance over span: end distances of 1 and 2 make the
        // next span twice as long, and the speeds agree.
        spans.push_back(spans.back() * ratio);
        run.push_back(s);
        continue;
      }
    }
    run.push_back(s);
    spans.push_back(1.0);
  }
  entity_126(run, spans);
}

void IgesWriter::entity_126(const std::vector<SegmentPoles>& segments, std::vector<double> spans) {
  const int n = int(segments.size());
  const int m = int(segments[0].size());
  const int M = m - 1;
  // Knot spans scaled so that the curve runs from 0 to n.
  double total = 0;
  for (double d : spans) total += d;
  // Spans 1 and 3 become 0.5 and 1.5, which puts the joints at 0, 0.5 and 2.
  for (double& d : spans) d *= double(n) / total;
  std::vector<double> joints{0.0};
  for (double d : spans) joints.push_back(joints.back() + d);
  joints.back() = n;
  const int entity = int(entities_.size()) + 1;
  const int first = int(param_lines_.size()) + 1;
  // Every interior joint has multiplicity M - 1; the joint poles go.
  const int K = M * n - (n - 1);
  // Two cubic segments give M = 3 and K = 5: six poles and weights, and 4 + 2 + 4 = 10 knots,
  // which is K + M + 2.
  std::string buf = "126," + rt::format_mask(K, "#####0") + "," + rt::format_mask(M, "#####0") + ",0,0,1,0,";
  line(buf, entity);
  auto put_short = [&](const std::string& v) {
    if (buf.size() > 60) line(buf, entity);
    buf += v;
  };
  for (int i = 0; i < m; ++i) put_short("0.,");
  for (int j = 1; j < n; ++j)
    for (int i = 0; i < M - 1; ++i) put_short(knot_text(joints[size_t(j)]));
  for (int i = 0; i < m; ++i) put_short(std::to_string(n) + ".,");
  for (int i = 0; i <= K; ++i) put_short("1.,");
  // Every segment but the last leaves out its end pole and every one but the first its start pole,
  // so two cubic segments write three poles each.
  for (int s = 0; s < n; ++s)
    for (int p = (s == 0 ? 0 : 1); p < (s + 1 < n ? m - 1 : m); ++p)
      for (double x : segments[size_t(s)][size_t(p)]) {
        max_coordinate_ = std::max(max_coordinate_, std::fabs(x));
        const std::string t = coordinate(x);
        if (buf.size() + t.size() >= kParamText) {
          line(buf, entity);
          buf = t;
        } else {
          buf += t;
        }
      }
  put_short("0.,");
  put_short(std::to_string(n) + ".;");
  while (!buf.empty()) line(buf, entity);
  entities_.push_back({126, first, int(param_lines_.size()) - first + 1});
}

void IgesWriter::point(double x, double y, double z) {
  const int entity = int(entities_.size()) + 1;
  const int first = int(param_lines_.size()) + 1;
  std::string buf = "116,";
  for (double v : {x, y, z}) {
    max_coordinate_ = std::max(max_coordinate_, std::fabs(v));
    buf += rt::format_mask(v, "########0.0##") + ",";
    if (buf.size() > 60) line(buf, entity);
  }
  buf += "0;";
  while (!buf.empty()) line(buf, entity);
  entities_.push_back({116, first, int(param_lines_.size()) - first + 1});
}

std::string IgesWriter::finish() const {
  std::vector<std::string> out;
  // Start section.
  std::string start = texts_.start.empty() ? std::string(" ") : texts_.start;
  int s_count = 0;
  // A text of 100 characters gives two lines, the second padded from 28 to 72.
  for (size_t i = 0; i < start.size(); i += 72) {
    std::string l = start.substr(i, 72);
    l.resize(72, ' ');
    out.push_back(l + sequence('S', ++s_count));
  }
  // Global section: every field a strict reader looks for, wrapped at 72.
  const std::string name = texts_.file_name.empty() ? std::string("iges") : texts_.file_name;
  const std::string date = texts_.date.empty() ? std::string("20000101.000000") : texts_.date;
  const std::vector<std::string> fields = {
      "1H,", "1H;", hollerith(name), hollerith(name), hollerith("ktr-workbench"), hollerith("IGES 5.1"),
      "32", "38", "6", "308", "15", hollerith(name), "1.", "2", "2HMM", "1", "0.35", hollerith(date),
      "1.D-05", rt::format_mask(std::max(max_coordinate_, 1.0), "0.0###"), hollerith(" "), hollerith(" "), "11", "0",
      hollerith(date)};
  std::vector<std::string> g_lines;
  std::string cur;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string item = fields[i] + (i + 1 == fields.size() ? ";" : ",");
    if (cur.size() + item.size() > 72) {
      g_lines.push_back(cur);
      cur.clear();
    }
    cur += item;
  }
  g_lines.push_back(cur);
  int g_count = 0;
  for (std::string l : g_lines) {
    l.resize(72, ' ');
    out.push_back(l + sequence('G', ++g_count));
  }
  // Directory entries.
  int d_count = 0;
  // The order of entities_ fixes the directory numbers, which must match those that line has
  // already put on the parameter lines.
  for (size_t k = 0; k < entities_.size(); ++k) {
    const Entity& e = entities_[k];
    auto f = [](int v) { return right(std::to_string(v), 8); };
    std::string a = f(e.type) + f(e.first) + f(0) + f(0) + f(1) + f(0) + f(0) + f(0) + "00000000";
    std::string label = texts_.entity_label.substr(0, 8);
    std::string b = f(e.type) + f(0) + f(0) + f(e.count) + f(0) + f(0) + f(0) + right(label, 8) + f(int(k + 1));
    out.push_back(a + sequence('D', ++d_count));
    out.push_back(b + sequence('D', ++d_count));
  }
  for (const std::string& l : param_lines_) out.push_back(l);
  // The last line counts the lines of each section, so it is made after them all.
  std::string t = sequence('S', s_count) + sequence('G', g_count) + sequence('D', d_count) +
                  sequence('P', int(param_lines_.size()));
  t.resize(72, ' ');
  out.push_back(t + sequence('T', 1));
  std::string text;
  for (const std::string& l : out) text += l + "\r\n";
  return text;
}

}  // namespace cad_io
