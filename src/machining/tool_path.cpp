// The tool path of one machining operation: set-up, lead-in, pass
// placement, lead-out, the segment check loop with its jumps and re-pass
// zones, and the closing into the preliminary path and reg44.dat.

#include "machining/tool_path.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "commands/state.h"
#include "forms/forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/contour_points.h"
#include "geometry/fitting.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/records.h"
#include "geometry/store.h"
#include "machining/arc_tracing.h"
#include "machining/contour_index.h"
#include "machining/move_checks.h"
#include "machining/path_assembly.h"
#include "machining/path_writers.h"
#include "machining/progress_display.h"
#include "machining/state.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/canvas.h"
#include "view/painting.h"
#include "view/projection.h"
#include "view/state.h"

namespace cmd = frame::cmd;

namespace machining {

// texts: 852-861 864 867-871 874 877-883

namespace {

using Matrix = geometry::TransformMatrix;

// How often the segment check loop lets Esc through, in milliseconds.
constexpr qint64 kEscPollMs = 20;

void log_path_line(const rt::Bytes& text) {
  rt::FileTable& f = rt::files();
  if (f.is_open(frame::kMessageLog.channel)) f.print(frame::kMessageLog.channel, text);
}

Matrix path_drawing_matrix() {
  Matrix m = view::state().view_matrix;
  if (frame::state().transform_active == 1) view::produmat(geometry::model().axis_matrix, view::state().view_matrix, m);
  return m;
}

// The first CR or LF from `at` on, or `size`: a line ends at CR LF, LF or
// CR. Sixteen bytes are looked at a time where the instruction set has it.
size_t line_end(const char* base, size_t at, size_t size) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits != 0) return at + size_t(__builtin_ctz(unsigned(hits)));
  }
#endif
  for (; at < size; ++at)
    if (base[at] == '\n' || base[at] == '\r') return at;
  return size;
}

// The lines of paradib.num, read once, as views into `text`, and beside
// each the line the job driver's check read from these very bytes, if it
// kept it. A file that still holds the bytes the check kept is only
// compared with them, and the views go into the kept text. The caller's
// buffer keeps its room for the next operation: a fresh block of a megabyte
// would go back to the system and be faulted in again each time.
void read_point_lines(rt::Bytes& text, std::vector<std::string_view>& lines,
                      std::vector<const geometry::ReadPointLine*>& read) {
  lines.clear();
  read.clear();
  const std::filesystem::path host = rt::host_path(geometry::kContourDumpPath);
  std::string_view whole;
  const std::vector<geometry::ReadPointLine>* kept = geometry::kept_point_lines_of_file(host, whole);
  if (!kept) {
    std::ifstream in(host, std::ios::binary | std::ios::ate);
    // Read whole into the buffer, in one piece when the size is known. The
    // read goes over the last operation's text: only room beyond it is
    // cleared first (the same file again would be a megabyte cleared for
    // nothing).
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size > 0 && in.seekg(0)) {
      text.resize(size_t(size));
      in.read(text.data(), size);
      text.resize(size_t(in.gcount()));
    } else {
      text.clear();
    }
    char block[1 << 16];
    while (in && (in.read(block, sizeof block) || in.gcount() > 0)) text.append(block, size_t(in.gcount()));
    whole = text;
  }
  lines.reserve(whole.size() / 64 + 1);
  const char* const base = whole.data();
  const size_t length = whole.size();
  if (kept) read.reserve(lines.capacity());
  size_t at = 0, c = 0;
  while (at < length) {
    // A kept line starting here is this line: it holds no CR or LF and ends
    // at one or at the end of the text, so its end needs no search.
    const geometry::ReadPointLine* known = nullptr;
    if (kept) {
      while (c < kept->size() && (*kept)[c].offset < at) ++c;
      if (c < kept->size() && (*kept)[c].offset == at) {
        const size_t end = at + (*kept)[c].length;
        if (end == length || (end < length && (base[end] == '\r' || base[end] == '\n'))) known = &(*kept)[c];
      }
    }
    const size_t end = known ? at + known->length : line_end(base, at, length);
    lines.emplace_back(base + at, end - at);
    if (kept) read.push_back(known);
    at = end;
    if (at < length && base[at] == '\r') ++at;
    if (at < length && base[at] == '\n') ++at;
  }
}

// A failure the operation reports itself: int_settings 18 = 1 and nothing
// assembled.
struct OperationFailed {};
struct OperationCancelled {};

class Operation {
 public:
  Operation(double lead_in, double lead_out, int repass_run, int& repass_count, int placement_option)
      : lead_in_(lead_in), lead_out_(lead_out), repass_run_(repass_run), repass_count_(repass_count),
        option_(placement_option) {}
  void run();

 private:
  void set_up();
  void working_box(double margin);
  void first_line();
  // The lead-in (in) or the lead-out arc at the current point line.
  void lead(bool in);
  void check_loop();
  int check_range_to(int from, int to);
  void zone_start(const ZonePoint& contact, const ZonePoint& p2);
  void zone_end_test(int dk, const SegmentRecord& rec, const ZonePoint& p1, const ZonePoint& p2);
  void zone_at_path_end();
  void closing();
  [[noreturn]] void fail(int box_text, int log_text, int icon = platform::kNoIcon);
  bool place_lead(double sx, double sy, double cx, double cy, double ex, double ey);
  void draw_line(double x1, double y1, double z1, double x2, double y2, double z2, int colour, bool dot);

  double lead_in_, lead_out_;
  int repass_run_;
  int& repass_count_;
  int option_;
  double r_ = 0;
  Matrix matrix_{};
  double box_min_x_ = 0, box_min_y_ = 0, box_min_z_ = 0, box_max_x_ = 0, box_max_y_ = 0, box_max_z_ = 0;
  int box_axis_flag_ = 0;
  int tool_side_flag_ = 0;
  int lead_arc_counter_ = 80000, corner_arc_counter_ = 20000;
  int count_ = 0;  // the path segment count
  int n0_ = 0;
  double px_ = 0, py_ = 0, pz_ = 0, ni_ = 0, nj_ = 0;
  int c_ = 0;
  std::vector<std::string_view> lines_;
  std::vector<const geometry::ReadPointLine*> read_lines_;
  // The check loop.
  bool first_run_done_ = false;
  int loop_end_ = 0;
  double separation_ = 0;
  int zone_count_ = 0;
  rt::Bytes entry_line_;
  double last_contact_x_ = 0, last_contact_y_ = 0, last_end_z_ = 0;
};

[[noreturn]] void Operation::fail(int box_text, int log_text, int icon) {
  frame::show_message(naming_curve(frame::text(box_text)), platform::kOkOnly + icon);
  log_path_line(frame::text(box_text) + frame::text(log_text));
  throw OperationFailed{};
}

void Operation::draw_line(double x1, double y1, double z1, double x2, double y2, double z2, int colour, bool dot) {
  view::Canvas* canvas = view::picture().canvas;
  if (!canvas) return;
  const auto a = view::project_through(matrix_, x1, y1, z1), b = view::project_through(matrix_, x2, y2, z2);
  if (dot) canvas->dot(a.x, a.y, colour);
  canvas->line(a.x, a.y, b.x, b.y, colour);
}

void Operation::set_up() {
  frame::State& f = frame::state();
  State& m = state();
  rt::FileTable& files = rt::files();
  r_ = geometry::model().current_radius;
  matrix_ = path_drawing_matrix();
  m.largest_skip_distance = 0;
  m.lookback_path_record = 0;
  m.repass_zone_open = 0;
  m.repass_zone_length = 0;
  operation_path().clear();
  if (f.int_settings[frame::kListCheckedSegments] != 0) {
    files.close(kCheckedListFile.channel);
    files.open_output(kCheckedListFile.channel, kCheckedListFile);
  }
  place_progress();
  show_step(852);
  log_path_line(frame::text(853) + frame::formato(2 * r_, "#####0.00##"));
  // regs44prev.dat, regs44prev.tad and the entry file entrer.<n>.
  begin_preliminary_path();
  m.previous_element_w = 0;
  m.path_box_min_x = m.path_box_min_y = 9999;
  m.path_box_max_x = m.path_box_max_y = -9999;
  m.lookback_first_record = 1;
  m.last_clear_record = 1;
  files.close(kZoneChannel);
  f.int_settings[frame::kArcDrawOnly] = 0;
  set_tool_side(m.tool_side);
  f.pi_value = 3.14159265;
  working_box(1);
  const double cell = f.real_settings[frame::kWorkingBoxCell];
  if (cell > 0) {
    const double nx = std::nearbyint((box_max_x_ - box_min_x_) / cell) + 1;
    const double ny = std::nearbyint((box_max_y_ - box_min_y_) / cell) + 1;
    box_axis_flag_ = nx >= ny ? 1 : 0;
  } else {
    box_axis_flag_ = 1;
  }
  ++f.int_settings[frame::kOperationRunCount];
  tool_side_flag_ = m.tool_side == 2 ? 1 : 0;
  static rt::Bytes text;
  // The lines the job driver's check read from these very bytes are taken
  // as it read them.
  read_point_lines(text, lines_, read_lines_);
  // Room for the path: a record or two per point line, a few arcs besides.
  OperationPath& op = operation_path();
  const size_t room = 2 * lines_.size() + 256;
  op.segments.reserve(room);
  op.checked.reserve(room);
  op.checked_mark.reserve(room);
  op.links.reserve(lines_.size() + 16);
}

// The curve's box widened by `margin` on every side.
void Operation::working_box(double margin) {
  const geometry::Model& g = geometry::model();
  const int c = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
  double cx = 0, cy = 0, cz = 0, h = 0;
  if (c >= 1 && c <= g.curve_real_table.last_curve()) {
    cx = g.curve_real_table.at(1, c), cy = g.curve_real_table.at(2, c), cz = g.curve_real_table.at(3, c);
    h = g.curve_real_table.at(4, c);
  }
  box_min_x_ = cx - h - margin, box_max_x_ = cx + h + margin;
  box_min_y_ = cy - h - margin, box_max_y_ = cy + h + margin;
  box_min_z_ = cz - h - margin, box_max_z_ = cz + h + margin;
}


void Operation::first_line() {
  State& m = state();
  geometry::Numerics& nm = geometry::numerics();
  const int tss = tool_side_sign();
  for (std::string_view raw : lines_) {
    rt::Bytes line(raw);
    for (char& ch : line)
      if (ch == ',') ch = '.';
    if (rt::trim(line).empty()) continue;
    uint32_t letters = 0;
    const geometry::ContourPoint p = geometry::parse_contour_line(line, &letters);
    px_ = p.x, py_ = p.y, pz_ = p.z;
    c_ = p.c;
    ni_ = p.i * tss, nj_ = p.j * tss;
    if (geometry::names_letter(letters, 'W')) {
      m.previous_element_w = m.current_element_w;
      m.current_element_w = p.w;
    }
    m.contour_point_r = geometry::names_letter(letters, 'R') ? p.r : rt::read_number(line);
    m.contour_point_u_signed = p.u * tss;
    nm.previous_point_u_signed = m.contour_point_u_signed;
    const double rr = std::fabs(m.contour_point_r);
    if (rr < r_ && m.contour_point_u_signed > 0 && rr > 0.000001) {
      frame::show_message(naming_curve(frame::text(854, 855)));
      frame::state().message_text = frame::text(856, 857);
      log_path_line(frame::state().message_text + frame::text(858));
      throw OperationFailed{};
    }
    return;
  }
}

bool Operation::place_lead(double sx, double sy, double cx, double cy, double ex, double ey) {
  auto& is = frame::state().int_settings;
  State& m = state();
  is[frame::kArcTraceMode] = 1;
  is[frame::kArcSegmentCheck] = 1;
  is[frame::kArcDrawPoints] = 1;
  m.gouge_verdict = 0;
  ArcArgs a;
  a.start_x = sx, a.start_y = sy, a.arc_z = pz_;
  a.centre_x = cx, a.centre_y = cy;
  a.end_x = ex, a.end_y = ey;
  a.segment_record = count_;
  a.arc_element = lead_arc_counter_;
  a.clockwise = tool_side_flag_;
  a.segment_flag = repass_run_;
  a.segment_extra = c_;
  a.path = &operation_path();
  circulo1(a);
  count_ = a.segment_record;
  lead_arc_counter_ = a.arc_element;
  is[frame::kArcDrawPoints] = 0;
  return m.gouge_verdict == 0;
}

void Operation::lead(bool in) {
  State& m = state();
  const double d = in ? lead_in_ : lead_out_, tss = tool_side_sign();
  int& check = in ? m.lead_in_check : m.lead_out_check;
  const int title = in ? 859 : 869;
  // The anchor beside the contour and the tool position on it.
  const double ax = px_ + (r_ + d) * ni_, ay = py_ + (r_ + d) * nj_;
  const double tx = ax - d * ni_, ty = ay - d * nj_;
  if (repass_run_ != 1) {
    double t = 2;
    int seg = 0;
    m.gouge_verdict = 0;
    check = 1;
    verirect(px_, py_, tx, ty, t, seg);
    check = 0;
    if (m.gouge_verdict == 1) fail(title, in ? 861 : 871);
  }
  double ux = ay - py_, uy = -(ax - px_);
  const double ul = std::hypot(ux, uy);
  if (ul > 0) ux /= ul, uy /= ul;
  // The lead-in comes from before the anchor, the lead-out goes on past it.
  const double side = in ? -tss * d : tss * d;
  const double ox = ax + side * ux, oy = ay + side * uy;
  // The arc is traced whole and judged by its step away from the contour:
  // the lead-in's first, the lead-out's last. One that gouges there cannot
  // be placed clear; one clear there gouges next to the contour, which is
  // told apart, with the critical icon.
  check = 1;
  m.arc_check_first = in ? 1 : 0, m.arc_check_last = in ? 0 : 1;
  const bool ok = in ? place_lead(ox, oy, ax, ay, tx, ty) : place_lead(tx, ty, ax, ay, ox, oy);
  m.arc_check_first = m.arc_check_last = 0;
  check = 0;
  if (!ok && m.gouge_verdict == 2) fail(title, in ? 867 : 877, platform::kCritical);
  if (!ok) fail(title, in ? 864 : 874);
  if (in) {
    show_progress(1);
    show_step(868);
  }
}

void Operation::run() {
  frame::State& f = frame::state();
  State& m = state();
  set_up();
  first_line();
  lead(true);
  // The pass placement reads every point line from the first on.
  m.prev_path_record_count = 0;
  PassPlacement a;
  a.record_count = count_;
  a.prev_x = px_, a.prev_y = py_, a.prev_z = pz_;
  a.side_sign = tool_side_sign();
  a.tool_side_flag = tool_side_flag_;
  a.lead_arc_counter = lead_arc_counter_;
  a.box_axis_flag = box_axis_flag_;
  a.placement_option = option_;
  a.box_min_x = box_min_x_, a.box_min_y = box_min_y_;
  a.repass_run = repass_run_;
  a.corner_arc_counter = corner_arc_counter_;
  a.element_c = a.prev_element_c = c_;
  a.prev_normal_i = ni_, a.prev_normal_j = nj_;
  a.lead_out_distance = lead_out_;
  if (!read_lines_.empty()) a.read_lines = &read_lines_;
  // A pass that could not be placed ends the operation: nothing of it is
  // assembled.
  if (!mecaniza_1(a, lines_)) throw OperationFailed{};
  count_ = a.record_count;
  lead_arc_counter_ = a.lead_arc_counter;
  corner_arc_counter_ = a.corner_arc_counter;
  px_ = a.prev_x, py_ = a.prev_y, pz_ = a.prev_z;
  ni_ = a.prev_normal_i, nj_ = a.prev_normal_j;
  c_ = a.element_c;
  view::painting();
  lead(false);
  n0_ = count_;
  view::state().path_segment_count = count_;
  if (f.int_settings[frame::kDrawPassRecords] == 1) {
    platform::InputBox box;
    box.prompt = frame::text(878);
    platform::dialogs().input(box);
    for (int k = 1; k <= count_; ++k) {
      const SegmentRecord r = operation_path().segment(k);
      draw_line(r.start[0], r.start[1], r.start[2], r.end[0], r.end[1], r.end[2],
                decoded_kind(r.kind) > 0 ? 4 : 10, false);
    }
    box.prompt = frame::text(879);
    platform::dialogs().input(box);
  }
  {
    rt::FileTable& files = rt::files();
    // Emptied: an empty file stays as it is, which the system would empty
    // again at some cost.
    files.close(kIntersectionsFile.channel);
    files.open_rewrite(kIntersectionsFile.channel, kIntersectionsFile, rt::Mode::Output);
    files.close(kIntersectionsFile.channel);
  }
  show_progress(5);
  show_step(880);
  working_box(std::max(f.real_settings[frame::kCurveBoxMargin], r_) + 1);
  check_loop();
  closing();
}

void Operation::check_loop() {
  int from = 1, to = n0_;
  // About one preliminary point a path record.
  expect_preliminary_points(size_t(n0_) + 64);
  // Appended records left over are run again; each rerun starts beyond the
  // last, so the reruns end.
  for (int round = 0; round < 64 && from <= to; ++round) {
    const int next = check_range_to(from, to);
    if (!first_run_done_) {
      frame::state().int_settings[frame::kPreliminaryFirstRunCount] = state().prev_path_record_count;
      first_run_done_ = true;
    }
    if (state().repass_zone_open == 1) zone_at_path_end();
    if (!(loop_end_ >= next)) break;
    if (frame::state().int_settings[frame::kDrawPreliminaryPath] == 1)
      for (int k = next; k <= loop_end_; ++k) {
        const SegmentRecord r = operation_path().segment(k);
        draw_line(r.start[0], r.start[1], r.start[2], r.end[0], r.end[1], r.end[2], 10, true);
      }
    from = next;
    to = loop_end_;
  }
}

// The loop over records from..to; returns the record after the last one.
int Operation::check_range_to(int from, int to) {
  frame::State& f = frame::state();
  State& m = state();
  OperationPath& op = operation_path();
  auto& rs = f.real_settings;
  auto& is = f.int_settings;
  rt::FileTable& files = rt::files();
  const bool list = is[frame::kListCheckedSegments] != 0 && files.is_open(kCheckedListFile.channel);
  const bool draw_checked = is[frame::kDrawPreliminaryPath] == 1;
  const bool draw_contour = is[frame::kDrawPassRecords] == 1 || draw_checked;
  const bool closed = is[frame::kCurrentCurveClosed] == 1;
  const ContourIndex& contour = contour_index();
  const int last_element = contour.segment_records() > 0 ? contour.segment(contour.segment_records()).element : 0;
  loop_end_ = to;
  int n = n0_;  // records in tramos.dat
  bool loaded = false, appended = false;
  int prev_interfering = 0, jump_start = 0;
  double last_shown = 5;
  QElapsedTimer esc_poll;
  unsigned since_poll = 0;  // the clock is read every 32 records
  SegmentRecord buf;
  const int end0 = to;
  int i = from;
  // The share of the loop at record k, which grows with k: the next record
  // at which it has grown by 5 since it was last shown is found once, not
  // looked for at every record (the records only go forwards).
  auto share = [&](int k) { return end0 > from ? double(k - from) / double(end0 - from) * 35 + 5 : 40; };
  auto next_shown = [&](int k) {
    int lo = k, hi = end0 + 1;  // the first record from k on that shows, end0 + 1 for none
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (share(mid) - last_shown >= 5) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  int show_at = end0 > from ? next_shown(from) : from;
  for (; i <= end0; ++i) {
    for (int rounds = 0;; ++rounds) {
      // 1: progress; a loop of one record shows its end.
      if (i >= show_at) {
        const double pct = share(i);
        if (pct - last_shown >= 5) {
          show_progress(pct);
          last_shown = pct;
        }
        show_at = end0 > from ? next_shown(i + 1) : end0 + 1;
      }
      // 2: a round of pending events, for Esc: at the first record and then
      // every few milliseconds, which a user cannot tell from every record
      // while a round per record would cost a system call each (the clock
      // itself is looked at only every few records).
      if ((++since_poll & 31) == 1 && (!esc_poll.isValid() || esc_poll.hasExpired(kEscPollMs))) {
        esc_poll.start();
        commands::state().long_operation_state = 1;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (commands::state().long_operation_state == -1) throw OperationCancelled{};
        commands::state().long_operation_state = 0;
      }
      // 3.
      if (!loaded) buf = op.segment(i);
      loaded = false;
      const int raw = buf.kind;
      const int dk = decoded_kind(raw);
      ZonePoint p1{buf.start[0], buf.start[1], buf.start[2]}, p2{buf.end[0], buf.end[1], buf.end[2]};
      // 4.
      rs[frame::kCheckedMoveStart] = p1.x, rs[frame::kCheckedMoveStart + 1] = p1.y;
      rs[frame::kCheckedMoveEnd] = p2.x, rs[frame::kCheckedMoveEnd + 1] = p2.y;
      rs[frame::kCheckedMoveStartZ] = p1.z, rs[frame::kCheckedMoveEndZ] = p2.z;
      const int pn = std::abs(buf.point_number);
      is[frame::kCheckedContourSegment] = pn;
      m.preceding_contour_segment = buf.point_number == 0 ? 0 : buf.origin_number < 0 ? 1 - pn : pn - 1;
      m.interfering_segment = 0;
      m.interference_aborted = 0;
      if (buf.origin_number > 0 && draw_contour && pn - 1 >= 1 && pn - 1 <= contour.segment_records()) {
        const ContourSegmentRecord& s = contour.segment(pn - 1);
        draw_line(s.start_x, s.start_y, s.start_z, s.end_x, s.end_y, s.end_z, 10, true);
      }
      // 5.
      NewSegmentCheck c;
      c.kind = dk;
      c.element = buf.element;
      c.end_i = buf.end_normal[0], c.end_j = buf.end_normal[1];
      c.record_count = n;
      c.loop_end = loop_end_;
      c.start_z = buf.start[2], c.end_z = buf.end[2];
      if (std::fabs(r_) >= 0.01 && std::abs(dk) < 80000) {
        if (list) files.print(kCheckedListFile.channel, frame::text(881) + rt::trim(frame::formato(i, "")));
        veriseg_new(c);
        n = c.record_count;
        loop_end_ = c.loop_end;
      }
      // 6.
      p1 = {rs[frame::kCheckedMoveStart], rs[frame::kCheckedMoveStart + 1], rs[frame::kCheckedMoveStartZ]};
      p2 = {rs[frame::kCheckedMoveEnd], rs[frame::kCheckedMoveEnd + 1], rs[frame::kCheckedMoveEndZ]};
      const bool aborted = m.interference_aborted != 0;
      // 7.
      // The record's own ends are not read again below: the checked ends
      // are written over them.
      if (!aborted) {
        // Kept first and its ends then set in both: copied after the ends
        // were set, the copy's wide reads would wait on those stores.
        SegmentRecord& kept = op.put_checked(i, buf, 1);
        buf.start[0] = kept.start[0] = p1.x, buf.start[1] = kept.start[1] = p1.y;
        buf.end[0] = kept.end[0] = p2.x, buf.end[1] = kept.end[1] = p2.y;
        if (raw > 0 && files.is_open(kZonesChannel)) {
          const double si = buf.start_normal[0], sj = buf.start_normal[1];
          files.write(kZonesChannel, {{false, {}, p1.x - r_ * si}, {false, {}, p1.y - r_ * sj}, {false, {}, p1.z}});
          files.write(kZonesChannel, {{false, {}, p2.x - r_ * si}, {false, {}, p2.y - r_ * sj}, {false, {}, p2.z}});
        }
      }
      // 8.
      if (!aborted) {
        if (draw_checked) draw_line(p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, 14, true);
        const double ex = p2.x - r_ * buf.end_normal[0], ey = p2.y - r_ * buf.end_normal[1];
        int side = buf.origin_number > 0 ? 1 : -1;
        if (side == -1 && std::abs(int64_t(raw)) > 30000) side = -30000;
        m.segment_tag = buf.element;
        ponereg44_new(c.degenerate, c.degenerate, 29, ex, ey, p2.z, buf.end_normal[0] * 1000,
                      buf.end_normal[1] * 1000, raw, side, p1.x, p1.y, p1.z);
        last_contact_x_ = ex, last_contact_y_ = ey, last_end_z_ = p2.z;
        if (m.repass_zone_open == 1) zone_end_test(dk, buf, p1, p2);  // only an open zone can end
      }
      // 9, 10.
      if (appended && m.interfering_segment > 0 && prev_interfering > 0) {
        platform::InputBox box;
        box.prompt = frame::text(882);
        platform::dialogs().input(box);
      }
      prev_interfering = m.interfering_segment;
      const ZonePoint contact{p2.x - r_ * buf.end_normal[0], p2.y - r_ * buf.end_normal[1], p2.z};
      // 11: an appended record is checked next as the same i; a check that
      // keeps appending is stopped after as many rounds as the path has
      // records, each round having cut its segment shorter.
      if (n > n0_ && rounds < 100000) {
        if (list) files.print(kCheckedListFile.channel, frame::text(883) + rt::trim(frame::formato(n, "")));
        loaded = true;
        appended = true;
        buf = op.segment(n);
        --n;
        --loop_end_;
        continue;
      }
      n = n0_;
      // 12.
      appended = false;
      // 13: a jump over the records before the element met.
      bool jumped = false;
      if (prev_interfering > 0) {
        const CurveMachiningLinkRecord link = op.link(m.interfering_segment);
        bool held = false;
        if (closed) held = (dk == 1 && link.element == last_element) || (dk == last_element && link.element == 1);
        if ((link.first_record > i || link.last_record > i) && !held) {
          jump_start = i;
          i = std::max(link.first_record - 1, jump_start);
          jumped = true;
        }
      }
      if (jumped) {
        for (int k = jump_start + 1; k <= i - 1; ++k) op.put_checked(k, op.segment(k), -1);
        if (m.repass_zone_open == 0) zone_start(contact, p2);
      }
      // 14.
      if (dk > 0 && !aborted)
        separation_ += std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y) +
                                 (p2.z - p1.z) * (p2.z - p1.z));
      if (prev_interfering > 0) separation_ = 0;
      // 15.
      if (prev_interfering > 0) {
        m.lookback_first_record = 0;
      } else {
        if (m.lookback_first_record == 0) m.lookback_first_record = i;
        m.last_clear_record = i;
      }
      break;
    }
  }
  return i;
}


namespace {

// The last line of a text file, empty when it has none or is missing.
rt::Bytes last_line_of(const rt::Bytes& path) {
  const rt::Bytes text = rt::file_bytes(path);
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  size_t start = end;
  while (start > 0 && text[start - 1] != '\r' && text[start - 1] != '\n') --start;
  return text.substr(start, end - start);
}

void write_value(int channel, double v) { rt::files().write(channel, {{false, {}, v}}); }

}  // namespace

void Operation::zone_start(const ZonePoint& contact, const ZonePoint& p2) {
  frame::State& f = frame::state();
  State& m = state();
  rt::FileTable& files = rt::files();
  ++repass_count_;
  ++zone_count_;
  files.close(kZoneChannel);
  files.open_output(kZoneChannel, repass_path(repass_count_));
  int found_count = 0;
  const LookbackResult lb = tramoprev(m.last_clear_record + 1, contact.x, contact.y, found_count);
  if (lb.found < 0) {
    write_value(kZoneChannel, m.contour_start_point);
    write_value(kZoneChannel, m.contour_start_param);
  } else {
    write_value(kZoneChannel, lb.contour_record);
    write_value(kZoneChannel, lb.parameter);
  }
  m.repass_zone_open = 1;
  m.repass_zone_length = 0;
  // The new zone's entry file starts from the last line of the one before.
  files.close(kRepassEntryChannel);
  const rt::Bytes last = last_line_of(repass_entry_path(repass_count_ - 1));
  if (!last.empty()) entry_line_ = last;
  files.open_output(kRepassEntryChannel, repass_entry_path(repass_count_));
  files.print(kRepassEntryChannel, entry_line_);
  // Too little machined since the last zone: the two become one.
  if (separation_ < f.active_param_10 && zone_count_ >= 2) {
    files.close(kZoneChannel);
    const int before = repass_count_ - 1;
    files.open_input(kZoneChannel, repass_path(before));
    const double seg = std::round(files.input_number(kZoneChannel));
    const double param = files.input_number(kZoneChannel);
    files.close(kZoneChannel);
    files.open_output(kZoneChannel, repass_path(before));
    write_value(kZoneChannel, seg);
    write_value(kZoneChannel, param);
    files.close(kRepassEntryChannel);
    files.open_output(kRepassEntryChannel, repass_entry_path(before));
    files.print(kRepassEntryChannel, entry_line_);
    --repass_count_;
    --zone_count_;
  }
  // How deep the skipped material lies.
  const SegmentRecord from = operation_path().segment(m.lookback_path_record);
  const ContourIndex& contour = contour_index();
  const int deepest = std::min(m.interfering_segment - 1, contour.segment_records());
  for (int k = std::max(std::abs(from.point_number), 1); k <= deepest; ++k) {
    const ContourSegmentRecord& s = contour.segment(k);
    const double d = std::hypot(s.end_x - p2.x, s.end_y - p2.y);
    if (d > m.largest_skip_distance) m.largest_skip_distance = d;
  }
  files.close(kZoneChannel);
  m.interference_at_segment_end = 0;
  // Too shallow: the zone is dropped and closed.
  if (m.largest_skip_distance - r_ < f.active_param_14) {
    files.close(kRepassEntryChannel);
    files.open_append(kRepassEntryChannel, repass_entry_path(repass_count_ - 1));
    --repass_count_;
    --zone_count_;
    m.repass_zone_open = 0;
  }
}

void Operation::zone_end_test(int dk, const SegmentRecord& rec, const ZonePoint& p1, const ZonePoint& p2) {
  frame::State& f = frame::state();
  State& m = state();
  if (m.repass_zone_open != 1 || dk <= 0 || rec.point_number <= 0) return;
  const double l = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (m.repass_zone_length + l < f.active_param_9) {
    m.repass_zone_length += l;
    return;
  }
  const double t = l > 0 ? (f.active_param_9 - m.repass_zone_length) / l : 1.0;
  const double qx = p1.x + t * (p2.x - p1.x), qy = p1.y + t * (p2.y - p1.y);
  if (view::Canvas* canvas = view::picture().canvas) {
    const auto a = view::project_through(view::state().view_matrix, p1.x, p1.y, 0);
    const auto b = view::project_through(view::state().view_matrix, qx, qy, 0);
    canvas->line(a.x, a.y, b.x, b.y, 4);
  }
  rt::FileTable& files = rt::files();
  files.close(kZoneChannel);
  files.open_append(kZoneChannel, repass_path(repass_count_));
  const int c = rec.point_number - 1;
  double t2 = 0;
  const ContourIndex& contour = contour_index();
  if (c >= 1 && c <= contour.segment_records()) {
    const ContourSegmentRecord& s = contour.segment(c);
    const double cx = qx - r_ * rec.end_normal[0], cy = qy - r_ * rec.end_normal[1];
    const double ab = std::hypot(s.end_x - s.start_x, s.end_y - s.start_y);
    t2 = ab > 0 ? std::hypot(cx - s.start_x, cy - s.start_y) / ab : 0;
  }
  write_value(kZoneChannel, c);
  write_value(kZoneChannel, t2);
  m.repass_zone_length = 0;
  m.repass_zone_open = 0;
}

// A zone still open at the end of the path ends at the end of the range
// machined, and is closed. A re-pass run machines its zone's range (its
// contour was extracted as the zone job extracts one), not the curve's.
void Operation::zone_at_path_end() {
  State& m = state();
  rt::FileTable& files = rt::files();
  double seg = 0, param = 0;
  if (frame::command_state().current_command == cmd::kMachineNewContour || repass_run_ == 1) {
    seg = m.contour_end_point, param = m.contour_end_param;
  } else {
    const int c = std::abs(frame::state().int_settings[frame::kCurrentCurve]);
    const int ch = files.free_number();
    files.open_random(ch, geometry::kCurveParametersPath, geometry::kCurveParameterSlot);
    rt::Bytes slot;
    try {
      slot = files.get(ch, std::max(c, 1));
    } catch (...) {
      files.close(ch);
      throw;
    }
    files.close(ch);
    const geometry::CurveParameterRecord rec = geometry::decode_curve_parameters(slot);
    seg = rec.head.last_segment, param = rec.head.end_parameter;
  }
  files.close(kZoneChannel);
  files.open_append(kZoneChannel, repass_path(repass_count_));
  files.print(kZoneChannel, rt::trim(frame::formato(seg, "")));
  files.print(kZoneChannel, rt::trim(frame::formato(param, "")));
  files.close(kZoneChannel);
  m.repass_zone_open = 0;
}

void Operation::closing() {
  State& m = state();
  rt::FileTable& files = rt::files();
  end_preliminary_path();
  // The group left open holds the records after the last closed group
  // (eleven in the first, ten in each later one); when the last record closed
  // a group it holds none and is not counted.
  const int covered = m.prev_tad_record >= 1 ? 11 + 10 * (m.prev_tad_record - 1) : 0;
  if (m.prev_tad_record == 0 || m.prev_path_record_count > covered) ++m.prev_tad_record;
  // Boxes over groups of twenty regs44prev.tad records.
  {
    const int ch = files.free_number();
    files.open_random(ch, kPrevGroupsFile, kPathSampleSlot);
    rt::Bytes tad;
    try {
      tad = files.get_block(ch, 1, std::max(m.prev_tad_record, 0));
    } catch (...) {
      files.close(ch);
      throw;
    }
    files.close(ch);
    std::vector<PathSampleRecord> boxes;
    for (int k = 1; k <= m.prev_tad_record; ++k)
      boxes.push_back(
          path_sample_layout.decode(std::string_view(tad).substr(size_t(k - 1) * kPathSampleSlot, kPathSampleSlot)));
    rt::Bytes pls;
    for (const PathSampleRecord& g : group_boxes(boxes)) pls += path_sample_layout.encode(g);
    m.prev_pls_record_count = int(pls.size() / kPathSampleSlot);
    files.close(kPrevGroupBoxesFile.channel);
    files.open_random(kPrevGroupBoxesFile.channel, kPrevGroupBoxesFile, kPathSampleSlot);
    if (!pls.empty()) files.put_block(kPrevGroupBoxesFile.channel, 1, pls);
    files.close(kPrevGroupBoxesFile.channel);
  }
  show_progress(40);
  // The path's records are complete: their files are written beside the
  // assembly, which reads none of them.
  start_operation_files();
  ToolPathRecord work;
  double lx = last_contact_x_, ly = last_contact_y_;
  // The moves just written are handed over as they stand.
  ponereg44_tri(work, 29, lx, ly, written_preliminary_points());
  // The zone files are hand-overs to the job driver: none stays half written.
  for (int ch : {444, 445, 442, 443, 441, kZoneChannel, kCheckedListFile.channel}) files.close(ch);
}

void close_operation_files() {
  rt::Trap t("mecaniza ");
  rt::FileTable& f = rt::files();
  // Each is closed whatever the one before said (a file being rewritten is
  // cut as it closes).
  for (int ch : {kZoneChannel, kRepassEntryChannel, kPrevMovesFile.channel, kPrevGroupsFile.channel,
                 kPrevGroupBoxesFile.channel, kCheckedListFile.channel, 11})
    t([&] { f.close(ch); });
}

}  // namespace

std::vector<PathSampleRecord> group_boxes(const std::vector<PathSampleRecord>& tad) {
  std::vector<PathSampleRecord> out;
  PathSampleRecord g;
  for (size_t k = 0; k < tad.size(); ++k) {
    const PathSampleRecord& r = tad[k];
    if (k % 20 == 0) g = {99999, 99999, -99999, -99999, int(k) + 1, 0};
    g.min_x = std::min(g.min_x, r.min_x), g.min_y = std::min(g.min_y, r.min_y);
    g.max_x = std::max(g.max_x, r.max_x), g.max_y = std::max(g.max_y, r.max_y);
    if (k % 20 == 19 || k + 1 == tad.size()) {
      g.last_record = int(k) + 1;
      out.push_back(g);
    }
  }
  return out;
}

OperationOutcome mecaniza(double& lead_in_distance, double& lead_out_distance, int repass_run, int current_repass,
                          int& repass_count, int placement_option) {
  (void)current_repass;
  rt::Trap t("mecaniza ");
  State& m = state();
  frame::State& f = frame::state();
  OperationOutcome outcome = OperationOutcome::kDone;
  auto end_leads = [&] {
    m.lead_in_check = m.lead_out_check = 0;
    f.int_settings[frame::kArcDrawPoints] = 0;
  };
  const bool ran = t([&] {
    Operation op(lead_in_distance, lead_out_distance, repass_run, repass_count, placement_option);
    try {
      op.run();
    } catch (const OperationFailed&) {
      outcome = OperationOutcome::kFailed;
    } catch (const OperationCancelled&) {
      outcome = OperationOutcome::kCancelled;
    }
  });
  if (!ran) outcome = OperationOutcome::kFailed;
  end_leads();
  if (outcome != OperationOutcome::kDone) {
    close_operation_files();
    if (outcome == OperationOutcome::kFailed) f.int_settings[frame::kMachiningFailed] = 1;
  }
  t([&] { write_operation_files(); });
  return outcome;
}

}  // namespace machining
