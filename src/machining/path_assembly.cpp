#include "machining/path_assembly.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "machining/contour_index.h"
#include "machining/grid_check.h"
#include "machining/path_records.h"
#include "machining/progress_display.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace machining {

namespace {

// texts: 968 978-992 6909 6911

struct Point3 {
  double x = 0, y = 0, z = 0;
};

double plan_distance(const Point3& a, const Point3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether the root of a sum of squares lies below 0.001: the sum settles it
// unless it lies within rounding of the bound squared, where the root is
// taken (the same answer, without a root at nearly every point).
bool nearer_than_thousandth(double squares) {
  if (squares < 1e-6 * (1 - 1e-9)) return true;
  if (squares > 1e-6 * (1 + 1e-9)) return false;
  return std::sqrt(squares) < 0.001;
}

// One preliminary move as the review reads it: tool centres at its start and
// end, the contour normal (thousandths) and what the search compares.
struct Move {
  Point3 start, end;
  double ni = 0, nj = 0;
  int element = 0;
  int mark_a = 0, mark_b = 0, sign = 0;
};

// A malformed working file: what the one message names.
struct Refused {
  rt::Bytes file;
  int64_t record;
};

// The channel of a working file: the caller's when it holds the file open,
// else one opened here and closed when this goes.
class Channel {
 public:
  Channel(const frame::TempFile& file, int slot) : number_(file.channel) {
    rt::FileTable& f = rt::files();
    if (f.is_open(number_)) return;
    f.open_random(number_, file, slot);
    owned_ = true;
  }
  ~Channel() {
    if (owned_) rt::files().close(number_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  int number() const { return number_; }

 private:
  int number_;
  bool owned_ = false;
};

// Records 1 to count of a file, refused when the file holds fewer.
template <class Layout>
auto read_all(const frame::TempFile& file, int slot, int64_t count, const Layout& layout) {
  std::vector<decltype(layout.decode(std::string_view()))> out;
  if (count <= 0) return out;
  Channel ch(file, slot);
  rt::FileTable& f = rt::files();
  const int64_t held = f.record_count(ch.number());
  if (held < count) throw Refused{rt::Bytes(file.view()), held + 1};
  const rt::Bytes block = f.get_block(ch.number(), 1, count);
  out.reserve(size_t(count));
  for (int64_t k = 0; k < count; ++k)
    out.push_back(layout.decode(std::string_view(block).substr(size_t(k) * size_t(slot), size_t(slot))));
  return out;
}

// Whether every number is finite, without a branch each: a finite number
// times zero is a zero, an infinite one or one that is no number gives no
// number, which the sum keeps.
template <class... V>
bool all_finite(V... values) {
  return ((values * V(0)) + ...) == 0;
}

// The boxes of one level, each naming a run of 1..below records of the
// level below, in order and finite.
void check_boxes(const std::vector<PathSampleRecord>& boxes, int64_t below, const frame::TempFile& file) {
  for (size_t k = 0; k < boxes.size(); ++k) {
    const PathSampleRecord& b = boxes[k];
    if (!all_finite(b.min_x, b.min_y, b.max_x, b.max_y) || b.first_record < 1 || b.last_record < b.first_record ||
        b.last_record > below)
      throw Refused{rt::Bytes(file.view()), int64_t(k) + 1};
  }
}

// The preliminary path, read and checked whole before anything is written.
struct Preliminary {
  std::vector<Move> moves;  // moves[n - 1] is record n
  std::vector<PathSampleRecord> groups, tops;
};

Preliminary read_preliminary(double radius, const std::vector<PreliminaryPoint>* written) {
  const State& m = state();
  Preliminary p;
  const int64_t count = std::max(m.prev_path_record_count, 0);
  p.moves.reserve(size_t(count));
  // A record's values, from the points handed over or decoded from the
  // file, checked and taken as a move alike.
  auto take = [&](const auto& r, size_t k) {
    if (!all_finite(r.x, r.y, r.z, r.dir_x, r.dir_y, r.second_x, r.second_y, r.second_z) ||
        !(std::fabs(r.element_number) < 2e9f))
      throw Refused{rt::Bytes(kPrevMovesFile.view()), int64_t(k) + 1};
    const Point3 end{r.x + radius * r.dir_x / 1000, r.y + radius * r.dir_y / 1000, r.z};
    if (!all_finite(end.x, end.y)) throw Refused{rt::Bytes(kPrevMovesFile.view()), int64_t(k) + 1};
    // Filled where it is kept: built aside and copied on, the copy's wide
    // reads would wait on the narrower stores of its marks.
    Move& mv = p.moves.emplace_back();
    mv.end = end;
    mv.start = {r.second_x, r.second_y, r.second_z};
    mv.ni = r.dir_x, mv.nj = r.dir_y;
    mv.element = stored_element(r.element_number);
    mv.mark_a = r.check_flag_a, mv.mark_b = r.check_flag_b, mv.sign = r.side;
  };
  if (count > 0 && written) {
    const int64_t held = int64_t(written->size());
    if (held < count) throw Refused{rt::Bytes(kPrevMovesFile.view()), held + 1};
    for (size_t k = 0; k < size_t(count); ++k) take((*written)[k], k);
  } else if (count > 0) {
    rt::Bytes read;
    {
      Channel ch(kPrevMovesFile, kPrevMoveSlot);
      rt::FileTable& f = rt::files();
      const int64_t held = f.record_count(ch.number());
      if (held < count) throw Refused{rt::Bytes(kPrevMovesFile.view()), held + 1};
      read = f.get_block(ch.number(), 1, count);
    }
    // Each record is decoded straight from the file's block: no second copy
    // of the whole path. Every field is read from each slot: the record is
    // not cleared first.
    const std::string_view block(read);
    ToolPathPrevRecord r;
    for (size_t k = 0; k < size_t(count); ++k) {
      tool_path_prev_layout.decode_into(block.substr(k * size_t(kPrevMoveSlot), size_t(kPrevMoveSlot)), r);
      take(r, k);
    }
  }
  if (p.moves.empty()) return p;
  p.tops = read_all(kPrevGroupBoxesFile, kPathSampleSlot, std::max(m.prev_pls_record_count, 0), path_sample_layout);
  int64_t groups = 0;
  for (const PathSampleRecord& t : p.tops) groups = std::max<int64_t>(groups, t.last_record);
  // Only the groups the boxes above name are read; each must lie in the file.
  {
    Channel ch(kPrevGroupsFile, kPathSampleSlot);
    const int64_t held = rt::files().record_count(ch.number());
    check_boxes(p.tops, held, kPrevGroupBoxesFile);
  }
  p.groups = read_all(kPrevGroupsFile, kPathSampleSlot, groups, path_sample_layout);
  check_boxes(p.groups, int64_t(p.moves.size()), kPrevGroupsFile);
  return p;
}

// The element's records already in reg44.dat, from its first record on.
struct Element {
  int first = 0;  // record number of records[0]
  std::vector<ToolPathRecord> records;
};

Element read_element(int appended_from) {
  const auto& is = frame::state().int_settings;
  Element e;
  e.first = appended_from;
  const int elements = is[frame::kToolPathElementCount];
  state().element_first_record = state().element_last_record = appended_from;
  if (elements >= 1) {
    ToolPathIndexRecord r;
    {
      Channel ch(kToolPathIndexFile, kToolPathSlot);
      if (rt::files().record_count(ch.number()) < elements)
        throw Refused{rt::Bytes(kToolPathIndexFile.view()), elements};
      r = tool_path_index_layout.decode(rt::files().get(ch.number(), elements));
    }
    if (r.first_record < 1 || r.first_record > appended_from)
      throw Refused{rt::Bytes(kToolPathIndexFile.view()), elements};
    e.first = r.first_record;
    state().element_first_record = r.first_record;
    state().element_last_record = r.last_record;
  }
  if (e.first < appended_from) {
    const auto points = read_all(kToolPathPointsFile, kToolPathSlot, appended_from - 1, tool_path_point_layout);
    e.records.assign(points.begin() + (e.first - 1), points.end());
  }
  return e;
}

// The assembly leaves its last percentage in message_text.
void show_assembly_progress(double percent) {
  frame::state().message_text = frame::formato(percent, "##0");
  show_progress(percent);
}

class Assembly {
 public:
  Assembly(ToolPathRecord& record, int path_code, double& last_x, double& last_y,
           const std::vector<PreliminaryPoint>* written_moves)
      : record_(record), code_(path_code), last_x_(last_x), last_y_(last_y), written_moves_(written_moves) {
    radius_ = geometry::model().current_radius;
    matrix_ = view::state().view_matrix;
    if (frame::state().transform_active == 1)
      view::produmat(geometry::model().axis_matrix, view::state().view_matrix, matrix_);
    canvas_ = view::picture().canvas;
    projection_ = view::SurfaceProjection(matrix_);
  }

  void run() {
    auto& is = frame::state().int_settings;
    if (code_ < -32768 || code_ > 32767) rt::raise(rt::kOverflow);
    Preliminary p = read_preliminary(radius_, written_moves_);
    // The preliminary records are all in memory: their channel is free for
    // whoever comes next.
    rt::files().close(kPrevMovesFile.channel);
    if (p.moves.empty()) return;
    const int appended_from = is[frame::kToolPathRecordCount] + 1;
    element_ = read_element(appended_from);
    appended_from_ = appended_from;
    // About one record per preliminary move: grown once, not by doubling.
    element_.records.reserve(element_.records.size() + p.moves.size() + 64);
    prev_ = std::move(p);
    review();
    clean_up();
    write_out();
  }

 private:
  // ---------------------------------------------------------------- output
  void draw_point(const Point3& at, int colour) {
    if (!canvas_) return;
    const auto q = projection_(at.x, at.y, at.z);
    if (!pen_) canvas_->dot(q.x, q.y, colour);
    else canvas_->line(drawn_.x, drawn_.y, q.x, q.y, colour);
    drawn_ = q;
    pen_ = true;
  }
  void dot(const Point3& at) {
    if (!canvas_) return;
    const auto q = projection_(at.x, at.y, at.z);
    canvas_->dot(q.x, q.y, 4);
    drawn_ = q;
    pen_ = true;
  }
  void circle(const Point3& at, double r, int colour) {
    if (!canvas_) return;
    const auto q = projection_(at.x, at.y, at.z);
    canvas_->circle(q.x, q.y, r, colour);
  }
  void append() {
    int& count = record_count_;
    if (count == std::numeric_limits<int>::max()) rt::raise(rt::kOverflow);
    ++count;
    element_.records.push_back(record_);
    last_x_ = record_.x;
    last_y_ = record_.y;
  }
  // A contour point: the tool centre less R along the normal (thousandths),
  // which a reader adds back.
  void emit_contour_point(const Point3& centre, double ni, double nj) {
    at_ = centre, at_ni_ = ni, at_nj_ = nj;
    draw_point(centre, 4);
    record_.code = int16_t(code_);
    record_.x = rt::single(centre.x - radius_ * ni / 1000);
    record_.y = rt::single(centre.y - radius_ * nj / 1000);
    record_.z = rt::single(centre.z);
    record_.dir_x = rt::single(ni);
    record_.dir_y = rt::single(nj);
    record_.check_state = 0;
    append();
  }
  void emit_tool_point(int code, const Point3& centre) {
    at_ = centre;
    draw_point(centre, 4);
    record_.code = int16_t(code);
    record_.x = rt::single(centre.x);
    record_.y = rt::single(centre.y);
    record_.z = rt::single(centre.z);
    record_.dir_x = record_.dir_y = 0;
    record_.check_state = 0;
    append();
  }
  double safety_height(double z) const {
    const auto& f = frame::state();
    return f.active_param_2 == 1 ? f.safety_plane_z : z + f.active_param_3;
  }
  // One finding that ends the review: the input box, the log line, the
  // marker, and the operation marked failed so the job does not go on as if
  // the path were whole.
  void fail(int box_text, int log_text, const Point3* marker) {
    auto& f = frame::state();
    platform::InputBox box;
    box.prompt = frame::text(box_text);
    box.x_twips = box.y_twips = 0;
    f.message_text = platform::dialogs().input(box);
    refresh_projection();
    auto& files = rt::files();
    if (files.is_open(frame::kMessageLog.channel)) files.print(frame::kMessageLog.channel, frame::text(log_text));
    if (marker) circle(*marker, 5, 4);
    f.int_settings[frame::kMachiningFailed] = 1;
  }

  // ---------------------------------------------------------------- checks
  double clearance(const Point3& p, const Point3& q) {
    auto& f = frame::state();
    auto& rs = f.real_settings;
    rs[frame::kCheckedMoveStart] = p.x, rs[frame::kCheckedMoveStart + 1] = p.y;
    rs[frame::kCheckedMoveEnd] = q.x, rs[frame::kCheckedMoveEnd + 1] = q.y;
    state().silent_check = 1;
    verisegu();
    state().silent_check = 0;
    return rs[frame::kCheckedMoveClearance];
  }
  // A link comes more than 0.015 inside the radius.
  bool blocked(const Point3& p, const Point3& q) {
    last_clearance_ = clearance(p, q);
    return last_clearance_ < radius_ && std::fabs(last_clearance_ - radius_) > 0.015;
  }

  // ---------------------------------------------------------------- review
  const Move& move(int n) const { return prev_.moves[size_t(n - 1)]; }

  static bool overlaps(const PathSampleRecord& b, double x0, double y0, double x1, double y1) {
    return x1 + 10 >= b.min_x && x0 - 10 <= b.max_x && y1 + 10 >= b.min_y && y0 - 10 <= b.max_y;
  }

  struct Next {
    int index = 0;
    double distance = 9999;
  };

  Next find_next() {
    const int count = int(prev_.moves.size());
    Next best;
    direct_ = false;
    if (last_mark_a_ == 0 && last_mark_b_ == 0 && current_ < count) {
      const Move& c = move(current_ + 1);
      // The next move starting within 0.005: its distance is then compared
      // only with bounds far above that, so a distance within rounding of
      // the true one serves, and the sum of squares settles the bound
      // wherever it can.
      const double dx = c_.x - c.start.x, dy = c_.y - c.start.y;
      if (c.mark_a == 0 && c.mark_b == 0 && !longer_than(dx, dy, 0.005)) {
        best = {current_ + 1, std::sqrt(dx * dx + dy * dy)};
        used_[size_t(current_ + 1)] = 1;
        last_mark_a_ = c.mark_a, last_mark_b_ = c.mark_b;
        last_ni_ = c.ni, last_nj_ = c.nj;
        direct_ = true;
        return best;
      }
    }
    const double x0 = std::min(a_.x, c_.x), x1 = std::max(a_.x, c_.x);
    const double y0 = std::min(a_.y, c_.y), y1 = std::max(a_.y, c_.y);
    double ref_i = last_ni_, ref_j = last_nj_;
    for (const PathSampleRecord& top : prev_.tops) {
      if (!overlaps(top, x0, y0, x1, y1)) continue;
      for (int g = top.first_record; g <= top.last_record; ++g) {
        const PathSampleRecord& group = prev_.groups[size_t(g - 1)];
        if (!overlaps(group, x0, y0, x1, y1)) continue;
        for (int n = std::max(group.first_record, current_ + 1); n <= group.last_record; ++n) {
          if (n == previous_ || used_[size_t(n)]) continue;
          const Move& c = move(n);
          if (element_code_ < -80001 && c.element != element_code_) continue;
          if (plan_distance(c.start, c.end) < 0.01) continue;
          const double d = plan_distance(c_, c.start);
          if (d < best.distance && (c.ni * ref_i + c.nj * ref_j >= 0 || d <= radius_ || radius_ <= 0.02)) {
            best = {n, d};
            ref_i = c.ni, ref_j = c.nj;
          }
        }
      }
    }
    if (best.index == 0) return best;
    const Move& c = move(best.index);
    used_[size_t(best.index)] = 1;
    element_code_ = c.element;
    last_mark_a_ = c.mark_a, last_mark_b_ = c.mark_b;
    last_ni_ = c.ni, last_nj_ = c.nj;
    return best;
  }

  // The side of a leg from `from` to `to`, turned towards `towards`.
  static std::pair<double, double> side_of(const Point3& from, const Point3& to, double ti, double tj) {
    const double dx = from.x - to.x, dy = from.y - to.y, l = std::hypot(dx, dy);
    double nx = dy / l, ny = -dx / l;
    if (nx * ti + ny * tj < 0) nx = -nx, ny = -ny;
    return {nx, ny};
  }

  enum class Link { kClear, kEndsAtDetour, kFailed };

  // The link from A to the next start; a blocked one goes round one or two
  // detour points pushed to the next move's tool side.
  Link link(const Point3& next, double next_i, double next_j) {
    const auto& is = frame::state().int_settings;
    if (!blocked(a_, next)) {
      if (is[frame::kMarkClearLinks] == 1) circle(next, 10, 10);
      return Link::kClear;
    }
    const Point3 from = a_;
    const auto [nx, ny] = side_of(from, next, next_i, next_j);
    Point3 mid{(from.x + next.x) / 2, (from.y + next.y) / 2, (from.z + next.z) / 2};
    double offset = 0;
    std::optional<Point3> d;
    for (int stage = 1; stage <= 3 && !d; ++stage)
      for (int k = 0; k < stage * stage && !d; ++k) {
        offset += 1.1 * (radius_ - last_clearance_);
        const Point3 at{mid.x + offset * nx, mid.y + offset * ny, mid.z};
        if (!blocked(from, at)) d = at;
      }
    if (!d) {
      fail(978, 979, &from);
      return Link::kFailed;
    }
    const auto [n1x, n1y] = side_of(from, *d, next_i, next_j);
    emit_contour_point(*d, n1x * 1000, n1y * 1000);
    a_ = *d;
    if (!blocked(*d, next)) return Link::kClear;
    offset = 0;
    for (int stage = 1; stage <= 3; ++stage)
      for (int k = 0; k < stage * stage; ++k) {
        offset += 1.1 * (radius_ - last_clearance_);
        const Point3 e{next.x + offset * n1x, next.y + offset * n1y, next.z};
        if (blocked(*d, e)) continue;
        // The second leg's side; where it has no length the first leg's
        // direction serves, but not in the last stage.
        const bool vanishing = plan_distance(*d, e) < 1e-7;
        if (vanishing && stage == 3) {
          fail(980, 981, &*d);
          return Link::kFailed;
        }
        const auto [n2x, n2y] = vanishing ? side_of(from, *d, n1x, n1y) : side_of(*d, e, n1x, n1y);
        emit_contour_point(e, n2x * 1000, n2y * 1000);
        a_ = e;
        return Link::kEndsAtDetour;
      }
    fail(982, 983, &*d);
    return Link::kFailed;
  }

  void review() {
    auto& f = frame::state();
    const auto& is = f.int_settings;
    const State& m = state();
    const int count = int(prev_.moves.size());
    used_.assign(size_t(count) + 1, 0);
    if (is[frame::kDrawPreliminaryPath] == 1 && canvas_)
      for (const Move& mv : prev_.moves) {
        const auto e = projection_(mv.end.x, mv.end.y, mv.end.z);
        const auto s = projection_(mv.start.x, mv.start.y, mv.start.z);
        canvas_->dot(e.x, e.y, 10);
        canvas_->line(e.x, e.y, s.x, s.y, 10);
      }

    // The approach from the safety height before the job's first pass.
    const Move& first = move(1);
    if (f.active_param_5 == 1 && m.current_repass == 1) {
      const double z1 = first.end.z, zsafe = safety_height(z1);
      dot({first.end.x, first.end.y, zsafe});
      emit_tool_point(0, {first.end.x, first.end.y, zsafe});
      emit_tool_point(1, {first.end.x, first.end.y, z1 + 10});
      dot(first.end);
    }
    emit_contour_point(first.end, first.ni, first.nj);
    used_[1] = 1;
    // The leading run: record 1 again and every record after it that keeps
    // a negative side, up to the first that does not.
    int n = 1;
    for (;; ++n) {
      const Move& mv = move(n);
      emit_contour_point(mv.end, mv.ni, mv.nj);
      previous_ = count;
      current_ = n;
      if (mv.sign >= 0 || n == count) break;
      used_[size_t(n)] = 1;
    }
    a_ = move(n).start;
    c_ = move(n).end;
    element_code_ = move(n).element;
    show_step(968);
    show_assembly_progress(45);

    const int first_run = is[frame::kPreliminaryFirstRunCount];
    bool was_direct = false;
    for (;;) {
      const double keep_i = at_ni_, keep_j = at_nj_;
      if (current_ >= first_run && was_direct) break;
      const Next next = find_next();
      was_direct = direct_;
      if (next.distance >= 1000) {
        fail(984, 985, nullptr);
        break;
      }
      const Move& nm = move(next.index);
      Link l = Link::kClear;
      if (next.distance > 0.01) {
        emit_contour_point(c_, keep_i, keep_j);
        a_ = c_;
        l = link(nm.start, nm.ni, nm.nj);
        if (l == Link::kFailed) break;
      }
      if (l == Link::kClear) {
        emit_contour_point(nm.start, nm.ni, nm.nj);
        a_ = nm.start;
      }
      c_ = nm.end;
      previous_ = current_;
      current_ = next.index;
    }

    // The retract to the safety height after the job's last pass.
    if (f.active_param_5 == 1 && m.current_repass == m.job_pass_count) {
      const Point3 last = at_;
      emit_tool_point(1, {last.x, last.y, last.z + 10});
      const double zsafe = safety_height(last.z);
      dot({last.x, last.y, zsafe});
      emit_tool_point(0, {last.x, last.y, zsafe});
    }
  }

  // ---------------------------------------------------------------- clean-up
  struct PathPoint {
    Point3 at;
    double i = 0, j = 0;
  };

  static bool valid(const ToolPathRecord& r) { return r.code >= 1 && r.path_state >= 0 && r.check_state >= -1; }
  PathPoint point_of(const ToolPathRecord& r) const {
    return {{r.x + r.dir_x * radius_ / 1000, r.y + r.dir_y * radius_ / 1000, r.z + r.dir_z * radius_ / 1000},
            r.dir_x,
            r.dir_y};
  }
  ToolPathRecord& at_record(int n) { return element_.records[size_t(n - element_.first)]; }
  void remove(int n) {
    at_record(n).check_state = -2;
    if (n < appended_from_) changed_.push_back(n);
  }
  view::SurfacePoint screen(const Point3& p) const { return projection_(p.x, p.y, p.z); }
  void line6(const Point3& to) {
    const auto q = screen(to);
    if (canvas_) canvas_->line(shown_.x, shown_.y, q.x, q.y, 6);
    shown_ = q;
  }
  void circle_at(const Point3& p, double r, int colour) {
    if (!canvas_) return;
    const auto q = screen(p);
    canvas_->circle(q.x, q.y, r, colour);
  }
  // A shortcut keeps the tool on the contour: its clearance and that of its
  // midpoint lie at the radius, within the tolerance below and 0.01 above.
  bool touches(double d) const {
    const double t = frame::state().real_settings[frame::kGougeTolerance];
    return (d >= radius_ || std::fabs(d - radius_) <= t) && d <= radius_ + 0.01;
  }
  bool shortcut_passes(const Point3& p, const Point3& q, double* mid_out = nullptr, double* seg_out = nullptr) {
    const Point3 mid{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    const double m = clearance(mid, mid);
    const double d = clearance(p, q);
    if (mid_out) *mid_out = m;
    if (seg_out) *seg_out = d;
    return touches(m) && touches(d);
  }

  void clean_up() {
    auto& f = frame::state();
    const auto& is = f.int_settings;
    const int last = is[frame::kToolPathRecordCount];
    const int first = element_.first;
    show_step(986);
    // The first two valid records; an element with fewer is left as written.
    int ia = first;
    while (ia <= last && !valid(at_record(ia))) ++ia;
    if (ia > last) return;
    int ib = ia + 1;
    while (ib <= last && !valid(at_record(ib))) ++ib;
    if (ib > last) return;
    PathPoint a = point_of(at_record(ia)), b = point_of(at_record(ib)), c = b;
    if (canvas_) {
      shown_ = screen(a.at);
      canvas_->dot(shown_.x, shown_.y, 6);
    }
    line6(b.at);
    const int start = ib + 1;
    int previous = ib;
    int reversals = 0, removed = 0;
    double shown_percent = 45;
    const double r = radius_;
    auto next_valid = [&](int i) {
      for (int k = i + 1; k <= last; ++k)
        if (valid(at_record(k))) return k;
      return 0;
    };
    const bool mark = is[frame::kMarkReversalPoints] == 1;
    int i = start;
    while (i <= last) {
      if (last > start) {
        const double p = double(i - start) / double(last - start) * 25 + 45;
        if (p - shown_percent >= 5) {
          show_assembly_progress(p);
          shown_percent = p;
        }
      }
      const ToolPathRecord& rec = at_record(i);
      if (valid(rec)) {
        c = point_of(rec);
        const double dx = b.at.x - c.at.x, dy = b.at.y - c.at.y, dz = b.at.z - c.at.z;
        if (nearer_than_thousandth(dx * dx + dy * dy + dz * dz)) {
          remove(i - 1);
          ++removed;
          previous = i;
          ++i;
          continue;
        }
        line6(c.at);
        const double turn = (c.at.x - b.at.x) * (b.at.x - a.at.x) + (c.at.y - b.at.y) * (b.at.y - a.at.y);
        if (turn < 0) {
          if (is[frame::kShowReversals] == 1) show_reversal(a, b, c);
          ++reversals;
          const double behind = (c.at.x - a.at.x) * (b.at.x - a.at.x) + (c.at.y - a.at.y) * (b.at.y - a.at.y);
          if (behind < 0) {
            const int d = next_valid(i);
            if (d != 0 && shortcut_passes(b.at, point_of(at_record(d)).at)) {
              remove(d - 1);
              if (mark) circle_at(c.at, 5, 10);
              i = d;
              continue;
            }
          } else {
            double m = 0, d = 0;
            if (shortcut_passes(a.at, c.at, &m, &d)) {
              if (std::hypot(b.at.x - c.at.x, b.at.y - c.at.y) < 0.00001) {
                b = c;
                remove(previous);
                ++removed;
                ++i;
                continue;
              }
              if (a.i * c.i + a.j * c.j < 0) {
                if (mark) circle_at(b.at, 10, 10);
              } else {
                ++removed;
                const Point3 was = b.at;
                b = c;
                remove(previous);
                if (mark) circle_at(was, 5, 10);
                ++i;
                continue;
              }
            } else {
              if (mark) circle_at(b.at, (d > r + 0.02 || m > r + 0.02) ? 10 : 5, 4);
              const int dn = next_valid(i);
              if (dn != 0 && shortcut_passes(b.at, point_of(at_record(dn)).at)) {
                remove(dn - 1);
                if (mark) circle_at(b.at, 5, 10);
                i = dn;
                continue;
              }
            }
          }
        }
      }
      // A and B move on (after a record that is not valid both become the
      // last valid point, so the next one cannot turn back).
      a = b;
      b = c;
      previous = i;
      ++i;
    }
    if (is[frame::kShowCleanupCounts] == 1) {
      f.message_text = frame::text(988) + "0" + frame::text(989) + frame::formato(double(last - start + 1), "") +
                       frame::text(990) + frame::formato(double(removed), "") + frame::text(991) +
                       frame::formato(double(reversals), "") + frame::text(992);
      platform::InputBox box;
      box.prompt = f.message_text;
      box.x_twips = box.y_twips = 0;
      f.message_text = platform::dialogs().input(box);
      refresh_projection();
    }
  }

  // The turn at B drawn step by step, then the picture as it was.
  void show_reversal(const PathPoint& a, const PathPoint& b, const PathPoint& c) {
    auto& f = frame::state();
    if (canvas_) {
      const auto pa = screen(a.at), pb = screen(b.at), pc = screen(c.at);
      const auto pd = screen({a.at.x + 0.01 * a.i, a.at.y + 0.01 * a.j, a.at.z});
      canvas_->line(pa.x, pa.y, pb.x, pb.y, 8);
      canvas_->line(pb.x, pb.y, pc.x, pc.y, 4);
      canvas_->circle(pb.x, pb.y, 3, 4);
      canvas_->circle(pc.x, pc.y, 5, 4);
      canvas_->line(pa.x, pa.y, pd.x, pd.y, 4);
    }
    f.message_text = std::to_string(frame::tell(987));
    frame::request_repaint();
    refresh_projection();
  }

  // ---------------------------------------------------------------- files
  // The appended records in one block, and the earlier records of the
  // element whose state the clean-up changed.
  void write_out() {
    Channel ch(kToolPathPointsFile, kToolPathSlot);
    rt::FileTable& f = rt::files();
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    for (int n : changed_) f.put(ch.number(), n, tool_path_point_layout.encode(at_record(n)));
    // The block's room stays for the next element: fresh megabytes would be
    // faulted in page by page on every operation. It is sized once for each
    // write (up to 4 MB of records) and each record encoded where its slot
    // lies, rather than grown a slot at a time.
    static rt::Bytes block;
    constexpr int kBlockRecords = int((size_t(1) << 22) / kToolPathSlot) + 1;
    const int last = frame::state().int_settings[frame::kToolPathRecordCount];
    for (int from = appended_from_; from <= last; from += kBlockRecords) {
      const int to = std::min(last, from + kBlockRecords - 1);
      block.resize(size_t(to - from + 1) * kToolPathSlot);
      for (int n = from; n <= to; ++n)
        tool_path_point_layout.encode_into(at_record(n), block.data() + size_t(n - from) * kToolPathSlot);
      f.put_block(ch.number(), from, block);
    }
  }

  ToolPathRecord& record_;
  // int_settings 54, found once: it grows with every record.
  int& record_count_ = frame::state().int_settings[frame::kToolPathRecordCount];
  int code_;
  double& last_x_;
  double& last_y_;
  double radius_ = 0;
  geometry::TransformMatrix matrix_{};
  // The projection of matrix_ with the view's origin and scale, taken once
  // rather than for every point drawn, and again after a dialog, while
  // which the view may have changed.
  view::SurfaceProjection projection_{geometry::TransformMatrix{}};
  void refresh_projection() { projection_ = view::SurfaceProjection(matrix_); }
  view::Canvas* canvas_ = nullptr;
  const std::vector<PreliminaryPoint>* written_moves_ = nullptr;
  bool pen_ = false;
  view::SurfacePoint drawn_{}, shown_{};

  Preliminary prev_;
  Element element_;
  int appended_from_ = 1;
  std::vector<int> changed_;
  std::vector<char> used_;

  // The working point: the last point written, its normal.
  Point3 at_;
  double at_ni_ = 0, at_nj_ = 0;
  // The current move from A to C, its record, the one before, its element.
  Point3 a_, c_;
  int current_ = 0, previous_ = 0, element_code_ = 0;
  // The move chosen last: its marks and normal; whether it continued the
  // current one directly.
  int last_mark_a_ = 0, last_mark_b_ = 0;
  double last_ni_ = 0, last_nj_ = 0;
  bool direct_ = false;
  double last_clearance_ = 0;
};

}  // namespace

void ponereg44_tri(ToolPathRecord& record, int path_code, double& last_x, double& last_y,
                   const std::vector<PreliminaryPoint>* written_moves) {
  rt::Trap t("ponereg44_tri ");
  // Everything is written at the end: a run that fails half way writes
  // nothing, and the count goes back to name only what the file holds.
  struct Count {
    int& count;
    int before;
    bool kept = false;
    ~Count() {
      if (!kept) count = before;
    }
  } count{frame::state().int_settings[frame::kToolPathRecordCount],
          frame::state().int_settings[frame::kToolPathRecordCount]};
  count.kept = t([&] {
    Assembly a(record, path_code, last_x, last_y, written_moves);
    try {
      a.run();
    } catch (const Refused& r) {
      frame::state().int_settings[frame::kMachiningFailed] = 1;
      frame::show_message(frame::text(6909) + r.file + frame::text(6911) + std::to_string(r.record));
    }
  });
}

}  // namespace machining
