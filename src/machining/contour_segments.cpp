#include "machining/contour_segments.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>

#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/numerics.h"
#include "machining/contour_index.h"
#include "machining/job_messages.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/state.h"

namespace machining {

namespace {

constexpr int kStepSize = 20;
constexpr int kStepsPerBox = 3, kBoxesPerTopBox = 15;

// A 4-byte real field; values beyond its range are held at its ends.
float single(double v) { return std::isnan(v) ? 0.0f : float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX))); }

// A step's box. It starts at +/-9999, and a contour lying wholly beyond
// that (a part some 10 m across or more) would leave every box reaching
// from 9999 to its far corner: each box would hold every other one's
// segments and each check search them all. The box therefore starts at its
// first point; for any contour within +/-9999 it is the same box.
struct Box {
  double x1 = 9999, y1 = 9999, x2 = -9999, y2 = -9999;
  bool empty = true;
  void add(double x, double y) {
    if (empty) x1 = x2 = x, y1 = y2 = y, empty = false;
    x1 = std::min(x1, x), y1 = std::min(y1, y);
    x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
};

// Writes the encoded records over the start of a file, in one piece.
void write_block(const rt::Bytes& path, const rt::Bytes& block) {
  rt::FileTable& f = rt::files();
  const int ch = f.free_number();
  f.open_binary(ch, path);
  if (!block.empty()) f.put_bytes(ch, 1, block);
  f.close(ch);
}

// The running box of the grid build: starts at +/-99999 (at its first
// record's box, for the reason the step box does) and takes a record's
// value where the running value, as a 4-byte real, is beyond it.
struct GridBox {
  double x1 = 99999, y1 = 99999, x2 = -99999, y2 = -99999;
  bool empty = true;
  void merge(float a1, float b1, float a2, float b2) {
    if (empty) x1 = a1, y1 = b1, x2 = a2, y2 = b2, empty = false;
    if (float(x1) > a1) x1 = a1;
    if (float(y1) > b1) y1 = b1;
    if (float(x2) < a2) x2 = a2;
    if (float(y2) < b2) y2 = b2;
  }
  PathSampleRecord record(int first, int last) const {
    return {single(x1), single(y1), single(x2), single(y2), first, last};
  }
};

std::vector<PathSampleRecord> group(const std::vector<PathSampleRecord>& below, int size) {
  std::vector<PathSampleRecord> out;
  GridBox box;
  int first = 1, in_group = 0;
  for (int k = 1; k <= int(below.size()); ++k) {
    const auto& r = below[size_t(k - 1)];
    ++in_group;
    box.merge(r.min_x, r.min_y, r.max_x, r.max_y);
    if (in_group == size) {
      out.push_back(box.record(first, k));
      in_group = 0, first = k + 1, box = {};
    }
  }
  if (in_group != 0) out.push_back(box.record(first, int(below.size())));
  return out;
}

}  // namespace

void split_contour(const std::vector<ListPoint>& input) {
  rt::Trap t("tramossolo ");
  State& m = state();
  geometry::Numerics& nm = geometry::numerics();
  const bool whole = m.whole_curve_split == 1;
  rt::Bytes segments, steps;
  segments.reserve(input.size() * kContourSegmentSlot);
  Box box;
  int in_step = 0, step = 1, counted = 0, first = 1;
  ContourStepRecord written{};  // the last step record in `steps`
  if (!input.empty()) {
    ListPoint prev = input[0];
    for (size_t n = 1; n < input.size(); ++n) {
      ListPoint p = input[n];
      if (prev.c != 0 && p.c != prev.c) {
        if (std::sqrt((p.x - prev.x) * (p.x - prev.x) + (p.y - prev.y) * (p.y - prev.y) +
                      (p.z - prev.z) * (p.z - prev.z)) > 0.01) {
          // texts: 1046
          if (tell_once(1046)) t([&] {
            platform::InputBox b;
            b.prompt = frame::text(1046);
            b.x_twips = b.y_twips = 0;
            frame::state().message_text = platform::dialogs().input(b);
          });
        } else {
          p.x = prev.x, p.y = prev.y, p.z = prev.z;
        }
      }
      ContourSegmentRecord seg;
      seg.start_x = prev.x, seg.start_y = prev.y, seg.start_z = prev.z;
      seg.end_x = p.x, seg.end_y = p.y, seg.end_z = p.z;
      seg.element = p.c;
      seg.start_i = prev.i, seg.start_j = prev.j, seg.end_i = p.i, seg.end_j = p.j;
      seg.start_r = single(prev.r), seg.end_r = single(p.r);
      seg.start_u = single(prev.u), seg.end_u = single(p.u);
      seg.element_change = p.c != prev.c ? 1 : 0;
      const double length = std::hypot(p.x - prev.x, p.y - prev.y);
      const bool counts = !whole || length > 0.001;
      if (counts) segments += contour_segment_layout.encode(seg);
      nm.previous_point_u_signed = prev.u;
      prev = p;
      if (!counts) continue;
      ++in_step, ++counted;
      if (in_step >= kStepSize) {
        in_step = 0;
        box.add(seg.start_x, seg.start_y), box.add(seg.end_x, seg.end_y);
        written = {0, single(box.x1), single(box.y1), single(box.x2), single(box.y2), first, counted - 1};
        steps += contour_step_layout.encode(written);
        box = {};
        ++step;
        first = counted - 1;
      }
      box.add(seg.start_x, seg.start_y), box.add(seg.end_x, seg.end_y);
    }
  }
  if (in_step >= 1) {
    steps += contour_step_layout.encode(
        {0, single(box.x1), single(box.y1), single(box.x2), single(box.y2), first, counted});
  } else {
    --step;
    // With a multiple of twenty segments the last one would lie in no step's
    // range: the last step, whose box already holds it, takes it in.
    if (step >= 1 && written.last < counted) {
      written.last = counted;
      steps.replace(steps.size() - kContourStepSlot, kContourStepSlot, contour_step_layout.encode(written));
    }
  }
  rt::FileTable& f = rt::files();
  t([&] { f.close(kContourSegmentsFile.channel); });
  t([&] { write_block(kContourSegmentsFile, segments); });
  t([&] { write_block(kContourStepsFile, steps); });
  m.segment_count = step;
  contour_files_changed();
  // The segment readers find trms1.dat open on its channel.
  t([&] { f.open_random(kContourSegmentsFile.channel, kContourSegmentsFile, kContourSegmentSlot); });
}

void tramossolo() {
  rt::Trap t("tramossolo ");
  const bool loop = frame::state().int_settings[frame::kCurrentCurveClosed] == 1 && state().whole_curve_split == 0;
  const rt::Bytes path = loop ? kCoordinateListFile : geometry::kSampledPath;
  rt::FileTable& f = rt::files();
  rt::Bytes text;
  int ch = 0;
  if (!t([&] {
        ch = f.free_number();
        f.open_binary(ch, path, true);
      }))
    return;
  const bool read = t([&] { text = f.get_bytes(ch, 1, size_t(f.length(ch))); });
  t([&] { f.close(ch); });
  if (!read) return;
  std::vector<ListPoint> points;
  int64_t bad = 0;
  if (!parse_point_list(text, points, bad)) {
    // texts: 6909 6910
    t([&] {
      platform::msgbox(frame::text(6909) + path + frame::text(6910) + std::to_string(bad), platform::kOkOnly);
    });
    return;
  }
  split_contour(points);
}

void cuadricula() {
  rt::Trap t("cuadricula ");
  State& m = state();
  rt::FileTable& f = rt::files();
  const int count = std::max(m.segment_count, 0);
  std::vector<ContourStepRecord> steps;
  if (count > 0) {
    rt::Bytes block;
    const int ch = t.value([&] { return f.free_number(); });
    if (!t([&] { f.open_random(ch, kContourStepsFile, kContourStepSlot); })) return;
    const bool read = t([&] {
      const int64_t held = std::min<int64_t>(count, f.record_count(ch));
      if (held > 0) block = f.get_block(ch, 1, held);
    });
    t([&] { f.close(ch); });
    if (!read) return;
    steps.reserve(size_t(count));
    for (size_t at = 0; at + kContourStepSlot <= block.size(); at += kContourStepSlot)
      steps.push_back(contour_step_layout.decode(std::string_view(block).substr(at, kContourStepSlot)));
  }
  // A step file shorter than its count, or steps out of order or with no
  // numbers for a box, give no grid: refused once, the grid left empty.
  if (auto fault = contour_steps_fault(steps, count, INT32_MAX)) {
    m.last_contour_segment = 0;
    view::state().grid_rrr_count = 0;
    frame::state().grid_sss_count = 0;
    contour_files_changed();
    t([&] { report_contour_fault(*fault); });
    return;
  }
  // An empty contour has no last step to read: the counts end at 0.
  m.last_contour_segment = steps.empty() ? 0 : steps.back().last;
  std::vector<PathSampleRecord> as_boxes;
  as_boxes.reserve(steps.size());
  for (const auto& s : steps) as_boxes.push_back({s.x1, s.y1, s.x2, s.y2, s.first, s.last});
  const auto level1 = group(as_boxes, kStepsPerBox);
  const auto level2 = group(level1, kBoxesPerTopBox);
  rt::Bytes b1, b2;
  for (const auto& r : level1) b1 += path_sample_layout.encode(r);
  for (const auto& r : level2) b2 += path_sample_layout.encode(r);
  t([&] { write_block(kBoxesFile, b1); });
  t([&] { write_block(kTopBoxesFile, b2); });
  view::state().grid_rrr_count = int(level1.size());
  frame::state().grid_sss_count = int(level2.size());
  contour_files_changed();
}

std::vector<ContourStepRecord> steps_near(double x1, double y1, double x2, double y2, double margin) {
  std::vector<ContourStepRecord> out;
  contour_index().walk_grid({x1, y1, x2, y2}, margin, [&](const ContourStepRecord& s) {
    out.push_back(s);
    return true;
  });
  return out;
}

}  // namespace machining
